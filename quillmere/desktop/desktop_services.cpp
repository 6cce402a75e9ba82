#include "quillmere/desktop/desktop_services.hpp"

#include <pwd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "quillmere/desktop/bus_call.hpp"
#include "quillmere/desktop/file_texts.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace desktop_services_detail {

// sd-bus's own default: the file manager may take its time to start when the bus activates it.
constexpr std::chrono::seconds kFileManagerTimeout{25};

bool file_manager_shows(const std::string& path, const EnvLookup& env) {
  auto bus = SessionBus::open(env, kFileManagerTimeout);
  if (!bus) return false;
  const std::string uri = "file://" + percent_encode(path);
  BusCall call;
  return sd_bus_call_method(bus->get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                            "org.freedesktop.FileManager1", "ShowItems", &call.error, &call.reply, "ass", 1,
                            uri.c_str(), "") >= 0;
}

bool is_text(const std::string& bytes) { return replace_invalid_utf8(bytes) == bytes; }

}  // namespace desktop_services_detail

void show_in_file_manager(const std::string& path, const EnvLookup& env) {
  if (desktop_services_detail::file_manager_shows(path, env)) return;
  const std::filesystem::path file(path);
  if (file == file.root_path() || !file.has_parent_path()) return;
  // Nothing is said when the opener cannot start either: the folder is the user's to find then.
  (void)desktop_open(file.parent_path().string());
}

void show_in_file_manager(const std::string& path) { show_in_file_manager(path, process_environment()); }

void open_character_map() {
  const std::optional<std::filesystem::path> program = find_program("gnome-characters");
  std::string failure;
  if (!program) {
    failure = std::strerror(ENOENT);
  } else if (auto started = start_program({program->string()}); !started) {
    failure = started.error();
  }
  if (!failure.empty()) std::fprintf(stderr, "Cannot open the character map: %s\n", failure.c_str());
}

std::string author_name_from(const std::optional<std::string>& gecos, const std::optional<std::string>& login,
                             const std::optional<std::string>& user_variable) {
  if (gecos) {
    const std::string full = replace_invalid_utf8(std::string_view(*gecos).substr(0, gecos->find(',')));
    if (full.find_first_not_of(" \t\n\r\f\v") != std::string::npos) return full;
  }
  if (login) return replace_invalid_utf8(*login);
  if (user_variable && desktop_services_detail::is_text(*user_variable)) return *user_variable;
  return {};
}

std::string default_author_name() {
  std::vector<char> buffer(16 * 1024);
  passwd entry{};
  passwd* found = nullptr;
  std::optional<std::string> gecos, login;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    if (found->pw_gecos != nullptr) gecos = found->pw_gecos;
    if (found->pw_name != nullptr) login = found->pw_name;
  }
  return author_name_from(gecos, login, process_environment()("USER"));
}

}  // namespace quillmere
