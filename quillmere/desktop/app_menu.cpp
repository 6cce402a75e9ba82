#include "quillmere/desktop/app_menu.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "draw/draw.hpp"
#include "quillmere/desktop/app_icon.hpp"
#include "quillmere/desktop/desktop_entry.hpp"
#include "quillmere/desktop/file_texts.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/watch/replace_file.hpp"

namespace quillmere {

namespace app_menu_detail {

constexpr std::string_view kNotFound = "entity not found";
constexpr std::string_view kPortableKey = "X-Quillmere-Portable";

struct Shared {
  std::mutex lock;
  AppMenuState state = AppMenuState::NotInstalled;
  // The places of the portable entry this process wrote, for its removal at exit.
  std::optional<AppMenuPlaces> portable;
};
Shared& shared() {
  static Shared* one = new Shared;  // outlives the at-exit handler
  return *one;
}

std::string id() { return std::string(kAppId); }

std::expected<void, std::string> made_parent(const std::filesystem::path& path) {
  if (!path.has_parent_path()) return std::unexpected(std::string(kNotFound));
  std::error_code failed;
  std::filesystem::create_directories(path.parent_path(), failed);
  if (failed) return std::unexpected(failed.message());
  return {};
}

std::expected<void, std::string> write_plain(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return std::unexpected(std::string(std::strerror(errno != 0 ? errno : EIO)));
  return {};
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Copies the program beside its destination and renames the copy over it, keeping its permission bits.
std::expected<void, std::string> copy_program(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (auto made = made_parent(to); !made) return made;
  std::filesystem::path partial = to;
  partial.replace_extension("partial");
  std::error_code failed;
  std::filesystem::copy_file(from, partial, std::filesystem::copy_options::overwrite_existing, failed);
  if (!failed) std::filesystem::permissions(partial, std::filesystem::status(from).permissions(), failed);
  if (!failed) std::filesystem::rename(partial, to, failed);
  if (failed) return std::unexpected(failed.message());
  return {};
}

std::expected<void, std::string> write_icons(const AppMenuPlaces& places) {
  const draw::IconImage icon = decode_app_icon();
  for (const std::uint32_t size : kAppIconSizes) {
    const std::filesystem::path file = icon_path(places, size);
    if (auto made = made_parent(file); !made) return made;
    if (size == icon.width) {
      if (auto written = write_plain(file, app_icon_png()); !written) return written;
      continue;
    }
    const draw::IconImage scaled = scaled_app_icon(icon, size);
    auto png = draw::encode_rgba_png(size, size, scaled.pixels);
    if (!png) return std::unexpected("The icon at " + std::to_string(size) + " pixels cannot be written as a PNG");
    if (auto written = write_plain(file, *png); !written) return written;
  }
  return {};
}

// Removes the file; a missing one is no failure.
std::optional<std::string> removal_failure(const std::filesystem::path& path) {
  std::error_code failed;
  std::filesystem::remove(path, failed);
  if (failed && failed != std::errc::no_such_file_or_directory) return failed.message();
  return std::nullopt;
}

bool process_is_gone(std::int32_t pid) { return ::kill(pid, 0) != 0; }

void remove_portable_entry_at_exit() {
  std::optional<AppMenuPlaces> places;
  {
    const std::lock_guard held(shared().lock);
    places = shared().portable;
  }
  if (places) remove_portable_entry(*places, static_cast<std::int32_t>(::getpid()));
}

std::expected<void, std::string> write_portable_entry(const AppMenuPlaces& places) {
  const std::optional<std::filesystem::path> icon = runtime_icon_path(places);
  if (!icon) return std::unexpected(std::string(kNotFound));
  if (auto written = write_plain(*icon, app_icon_png()); !written) return written;
  auto program = running_executable();
  if (!program) return std::unexpected(program.error());
  auto text = render_desktop_entry(*program, icon->string());
  if (!text) return std::unexpected(text.error());
  *text += "NoDisplay=true\n" + std::string(kPortableKey) + "=" + std::to_string(::getpid()) + "\n";
  return write_desktop_file(app_entry_path(places), *text);
}

}  // namespace app_menu_detail

using namespace app_menu_detail;

AppMenuState app_menu_state() {
  const std::lock_guard held(shared().lock);
  return shared().state;
}

void set_app_menu_state(AppMenuState state) {
  const std::lock_guard held(shared().lock);
  shared().state = state;
}

std::filesystem::path installed_program(const AppMenuPlaces& places) { return places.home / ".local/bin/quillmere"; }
std::filesystem::path app_entry_path(const AppMenuPlaces& places) {
  return places.data / "applications" / (id() + ".desktop");
}
std::filesystem::path mime_package_path(const AppMenuPlaces& places) {
  return places.data / "mime/packages" / (id() + ".xml");
}
std::filesystem::path icon_path(const AppMenuPlaces& places, std::uint32_t size) {
  const std::string s = std::to_string(size);
  return places.data / "icons/hicolor" / (s + "x" + s) / "apps" / (id() + ".png");
}
std::optional<std::filesystem::path> runtime_icon_path(const AppMenuPlaces& places) {
  if (places.runtime.empty()) return std::nullopt;
  return places.runtime / (id() + ".png");
}

std::string mime_package_text() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"application/onenote\">\n"
         "    <comment>Notebook file</comment>\n"
         "    <alias type=\"application/msonenote\"/>\n"
         "    <glob pattern=\"*.one\"/>\n"
         "    <glob pattern=\"*.onetoc2\"/>\n"
         "    <glob pattern=\"*.onepkg\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

std::expected<std::string, std::string> render_desktop_entry(const std::filesystem::path& program,
                                                             std::string_view icon) {
  return desktop_entry_text(program, kAppId, icon);
}

std::expected<void, std::string> write_desktop_file(const std::filesystem::path& path, std::string_view text) {
  if (auto made = made_parent(path); !made) return made;
  std::filesystem::path partial = path;
  partial.replace_extension("partial");
  return replace_file(path, text, partial);
}

void update_desktop_caches(const std::filesystem::path& data) {
  const std::pair<const char*, std::filesystem::path> runs[] = {
      {"gtk-update-icon-cache", data / "icons/hicolor"},
      {"update-mime-database", data / "mime"},
      {"update-desktop-database", data / "applications"},
  };
  for (const auto& [name, folder] : runs) {
    const std::optional<std::filesystem::path> program = find_program(name);
    if (!program) continue;
    (void)run_program_quietly({program->string(), folder.string()});  // the caches are the desktop's own
  }
}

std::expected<void, std::string> install_app_menu_files(const AppMenuPlaces& places,
                                                        const std::filesystem::path& program) {
  if (places.data.empty() || places.home.empty()) return std::unexpected(std::string(kNotFound));
  const std::filesystem::path installed = installed_program(places);
  std::error_code failed;
  const std::filesystem::path from = std::filesystem::canonical(program, failed);
  if (failed) return std::unexpected(failed.message());
  std::error_code absent;
  const std::filesystem::path to = std::filesystem::canonical(installed, absent);
  if (absent || to != from) {
    if (auto copied = copy_program(from, installed); !copied) return copied;
  }
  if (auto icons = write_icons(places); !icons) return icons;
  const std::filesystem::path mime = mime_package_path(places);
  if (auto made = made_parent(mime); !made) return made;
  if (auto written = write_plain(mime, bytes_of(mime_package_text())); !written) return written;
  auto text = render_desktop_entry(installed, kAppId);
  if (!text) return std::unexpected(text.error());
  if (auto written = write_desktop_file(app_entry_path(places), *text); !written) return written;
  if (const auto icon = runtime_icon_path(places)) {
    std::error_code ignored;
    std::filesystem::remove(*icon, ignored);
  }
  update_desktop_caches(places.data);
  set_app_menu_state(AppMenuState::Installed);
  return {};
}

std::expected<void, std::string> uninstall_app_menu_files(const AppMenuPlaces& places) {
  if (places.data.empty() || places.home.empty()) return std::unexpected(std::string(kNotFound));
  std::vector<std::filesystem::path> files{app_entry_path(places), mime_package_path(places),
                                           installed_program(places)};
  for (const std::uint32_t size : kAppIconSizes) files.push_back(icon_path(places, size));
  std::optional<std::string> kept;
  for (const std::filesystem::path& file : files) {
    std::optional<std::string> failure = removal_failure(file);
    if (failure && !kept) kept = std::move(failure);
  }
  // The icon folders go only when empty: a shared hicolor folder keeps other programs' icons.
  for (const std::uint32_t size : kAppIconSizes) {
    std::filesystem::path folder = icon_path(places, size).parent_path();
    for (int level = 0; level < 3; ++level, folder = folder.parent_path()) {
      std::error_code ignored;
      if (std::filesystem::is_directory(folder, ignored) && std::filesystem::is_empty(folder, ignored))
        std::filesystem::remove(folder, ignored);
    }
  }
  update_desktop_caches(places.data);
  if (kept) return std::unexpected(*kept);
  set_app_menu_state(AppMenuState::NotInstalled);
  return {};
}

void install_app_menu_entry(const AppMenuPlaces& places) {
  auto program = running_executable();
  auto done = program ? install_app_menu_files(places, *program) : std::unexpected(program.error());
  if (!done) {
    show_message_detached(MessageKind::Warning, "Couldn't install Quillmere", done.error());
    return;
  }
  show_message_detached(MessageKind::Info, "Quillmere is in your app menu",
                        "To uninstall it, open Options from the notebook menu. Uninstall is under Updates.");
}

void uninstall_app_menu_entry(const AppMenuPlaces& places) {
  if (places.data.empty() || places.home.empty()) return;
  const std::string text = "Quillmere leaves the app menu and " + replace_invalid_utf8(installed_program(places).native()) +
                           " is deleted. Your notebooks stay where they are.";
  if (!ask_to_continue("Uninstall Quillmere?", text, "Cancel", "Uninstall")) return;
  if (auto done = uninstall_app_menu_files(places); !done)
    show_message_detached(MessageKind::Warning, "Couldn't uninstall Quillmere", done.error());
}

std::optional<std::int32_t> portable_entry_pid(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with(kPortableKey) || line.size() == kPortableKey.size() || line[kPortableKey.size()] != '=')
      continue;
    std::string_view value = trim_white_space(line.substr(kPortableKey.size() + 1));
    if (value.starts_with('+')) value.remove_prefix(1);
    std::int32_t pid = 0;
    const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), pid);
    if (error != std::errc() || rest != value.data() + value.size() || value.empty()) return std::nullopt;
    return pid;
  }
  return std::nullopt;
}

void remove_portable_entry(const AppMenuPlaces& places, std::int32_t pid) {
  const std::filesystem::path entry = app_entry_path(places);
  std::ifstream in(entry, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || portable_entry_pid(text) != pid) return;
  std::error_code ignored;
  std::filesystem::remove(entry, ignored);
  if (const auto icon = runtime_icon_path(places)) std::filesystem::remove(*icon, ignored);
}

void check_app_menu_entry(const AppMenuPlaces& places, bool window_takes_icon) {
  if (places.data.empty()) return;
  const std::filesystem::path entry = app_entry_path(places);
  std::ifstream in(entry, std::ios::binary);
  const bool readable = in.is_open();
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::optional<std::int32_t> portable = readable ? portable_entry_pid(text) : std::nullopt;

  std::string_view folders = places.system_data_dirs;
  if (folders.empty()) folders = "/usr/local/share:/usr/share";
  bool system_has_it = false;
  while (!system_has_it) {
    const std::size_t colon = folders.find(':');
    const std::filesystem::path folder(folders.substr(0, colon));
    std::error_code ignored;
    system_has_it = std::filesystem::exists(folder / "applications" / (id() + ".desktop"), ignored);
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  const AppMenuState state = readable && !portable ? AppMenuState::Installed
                             : system_has_it       ? AppMenuState::SystemInstalled
                                                   : AppMenuState::NotInstalled;
  set_app_menu_state(state);

  if (state == AppMenuState::NotInstalled && !window_takes_icon) {
    if (auto written = write_portable_entry(places); !written) {
      std::fprintf(stderr, "Cannot write %s: %s\n", entry.c_str(), written.error().c_str());
      return;
    }
    {
      const std::lock_guard held(shared().lock);
      shared().portable = places;
    }
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(remove_portable_entry_at_exit); });
    return;
  }
  if (portable && process_is_gone(*portable)) remove_portable_entry(places, *portable);
}

}  // namespace quillmere
