#include "quillmere/desktop/print_portal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "quillmere/desktop/bus_call.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace print_portal_detail {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPrintInterface = "org.freedesktop.portal.Print";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// Connecting is bounded; the calls are not (the print dialog answers when the user is done).
constexpr std::chrono::seconds kConnectTimeout{10};
constexpr std::uint64_t kNoTimeout = UINT64_MAX;

// The failure of a call, after what it was for.
std::string failure(const BusCall& call, const char* what, int r) { return std::string(what) + ": " + call.text(r); }

struct Slot {
  sd_bus_slot* slot = nullptr;
  Slot() = default;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() { sd_bus_slot_unref(slot); }
};

// The dialog's answer: its code and the token it gave, if any; a body that does not decode is a failure.
struct Response {
  std::uint32_t code = 0;
  std::optional<std::uint32_t> token;
};
struct Awaited {
  bool came = false;
  std::expected<Response, std::string> response;
};

std::expected<Response, std::string> read_response(sd_bus_message* m) {
  const std::string bad = "The print dialog's answer does not decode";
  Response response;
  if (sd_bus_message_read(m, "u", &response.code) < 0) return std::unexpected(bad);
  if (sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}") < 0) return std::unexpected(bad);
  int r = 0;
  while ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv")) > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) return std::unexpected(bad);
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, nullptr, &contents) < 0) return std::unexpected(bad);
    if (std::strcmp(key, "token") == 0 && contents != nullptr && std::strcmp(contents, "u") == 0) {
      std::uint32_t token = 0;
      if (sd_bus_message_read(m, "v", "u", &token) < 0) return std::unexpected(bad);
      response.token = token;
    } else if (sd_bus_message_skip(m, "v") < 0) {
      return std::unexpected(bad);
    }
    if (sd_bus_message_exit_container(m) < 0) return std::unexpected(bad);
  }
  if (r < 0 || sd_bus_message_exit_container(m) < 0) return std::unexpected(bad);
  return response;
}

int on_response(sd_bus_message* m, void* userdata, sd_bus_error*) {
  Awaited& awaited = *static_cast<Awaited*>(userdata);
  if (awaited.came) return 0;  // only the first answer counts
  awaited.came = true;
  awaited.response = read_response(m);
  return 0;
}

// The PDFs of this run still in the print folder. Never destroyed: a print thread may still be waiting
// on the dialog while the program's statics go.
struct PrintFiles {
  std::mutex mutex;
  std::vector<std::filesystem::path> paths;
};
PrintFiles& print_files() {
  static PrintFiles* const files = new PrintFiles;
  return *files;
}

}  // namespace print_portal_detail

std::string next_print_token() {
  static std::atomic<std::uint64_t> requests{0};
  return "quillmere" + std::to_string(::getpid()) + "_" + std::to_string(requests.fetch_add(1) + 1);
}

std::string portal_request_path(std::string_view unique_name, std::string_view token) {
  using namespace print_portal_detail;
  std::string sender(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
  std::ranges::replace(sender, '.', '_');
  return std::string(kPortalPath) + "/request/" + sender + "/" + std::string(token);
}

std::expected<PortalPrint, std::string> portal_print(const std::filesystem::path& pdf, const std::string& title,
                                                     const EnvLookup& env) {
  using namespace print_portal_detail;
  auto opened = SessionBus::open(env, kConnectTimeout);
  if (!opened) return std::unexpected(std::move(opened.error()));
  sd_bus* bus = opened->get();
  const char* unique = nullptr;
  if (sd_bus_get_unique_name(bus, &unique) < 0 || unique == nullptr || *unique == '\0')
    return std::unexpected(std::string("No D-Bus name"));
  const std::string token = next_print_token();
  const std::string request = portal_request_path(unique, token);

  // Subscribed before the call, so that an answer that comes at once is not missed.
  Awaited awaited;
  Slot subscription;
  if (const int r = sd_bus_match_signal(bus, &subscription.slot, kPortalService, request.c_str(), kRequestInterface,
                                        "Response", on_response, &awaited);
      r < 0)
    return std::unexpected("Couldn't listen for the print dialog's answer: " + bus_errno_text(r));

  {
    BusCall prepare;
    int r = sd_bus_message_new_method_call(bus, &prepare.message, kPortalService, kPortalPath, kPrintInterface,
                                           "PreparePrint");
    if (r >= 0) r = sd_bus_message_append(prepare.message, "ss", "", title.c_str());
    if (r >= 0) r = sd_bus_message_append(prepare.message, "a{sv}", 0);
    if (r >= 0) r = sd_bus_message_append(prepare.message, "a{sv}", 0);
    if (r >= 0) r = sd_bus_message_append(prepare.message, "a{sv}", 1, "handle_token", "s", token.c_str());
    if (r >= 0) r = sd_bus_call(bus, prepare.message, kNoTimeout, &prepare.error, &prepare.reply);
    if (r < 0) return std::unexpected(failure(prepare, "The print dialog did not open", r));
  }

  while (!awaited.came) {
    int r = sd_bus_process(bus, nullptr);
    if (r > 0) continue;
    if (r >= 0) r = sd_bus_wait(bus, kNoTimeout);
    if (r < 0) return std::unexpected(std::string("The print dialog did not answer"));
  }
  if (!awaited.response) return std::unexpected(std::move(awaited.response.error()));
  if (awaited.response->code != 0) return PortalPrint::Cancelled;
  if (!awaited.response->token) return std::unexpected(std::string("The print dialog gave no token"));

  const int file = ::open(pdf.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (file < 0) return std::unexpected(pdf.string() + ": " + std::strerror(errno));
  BusCall print;
  // The message holds a copy of the descriptor: the portal reads the file through its own.
  int r = sd_bus_message_new_method_call(bus, &print.message, kPortalService, kPortalPath, kPrintInterface, "Print");
  if (r >= 0) r = sd_bus_message_append(print.message, "ssh", "", title.c_str(), file);
  ::close(file);
  if (r >= 0) r = sd_bus_message_append(print.message, "a{sv}", 1, "token", "u", *awaited.response->token);
  if (r >= 0) r = sd_bus_call(bus, print.message, kNoTimeout, &print.error, &print.reply);
  if (r < 0) return std::unexpected(failure(print, "The print portal did not print", r));
  return PortalPrint::Printed;
}

void run_print_thread(const std::filesystem::path& pdf, const std::string& title, const EnvLookup& env) {
  const auto printed = portal_print(pdf, title, env);
  if (printed) {
    // The portal holds its own descriptor of the file now, or nobody wants it.
    remove_print_file(pdf);
    return;
  }
  // One write, so that the line is never split by another thread's.
  const std::string line = "The print portal failed, opening the PDF instead: " + printed.error() + "\n";
  std::fputs(line.c_str(), stderr);
  if (auto viewer = desktop_open(pdf.string()); !viewer) {
    const std::string failed = "Couldn't open " + pdf.string() + ": " + viewer.error() + "\n";
    std::fputs(failed.c_str(), stderr);
    remove_print_file(pdf);
  }
}

std::expected<void, std::string> start_print_thread(std::filesystem::path pdf, std::string title) {
  // The bus is found on this thread, before anything else can change the environment.
  std::map<std::string, std::string> found;
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
    if (const char* value = std::getenv(name)) found.emplace(name, value);
  EnvLookup env = [found = std::move(found)](const char* name) -> std::optional<std::string> {
    const auto at = found.find(name);
    if (at == found.end()) return std::nullopt;
    return at->second;
  };
  try {
    std::thread([pdf, title = std::move(title), env = std::move(env)] { run_print_thread(pdf, title, env); }).detach();
  } catch (const std::system_error& error) {
    remove_print_file(pdf);
    return std::unexpected("Couldn't start printing: " + std::string(error.what()));
  }
  return {};
}

std::filesystem::path claim_print_file(const std::filesystem::path& folder, std::string_view stem) {
  using namespace print_portal_detail;
  PrintFiles& files = print_files();
  const std::lock_guard lock(files.mutex);
  for (std::uint64_t number = 1;; ++number) {
    const std::string suffix = number == 1 ? std::string() : " (" + std::to_string(number) + ")";
    std::filesystem::path path = folder / (std::string(stem) + suffix + ".pdf");
    if (std::ranges::find(files.paths, path) == files.paths.end()) {
      files.paths.push_back(path);
      return path;
    }
  }
}

std::vector<std::filesystem::path> print_files_left() {
  using namespace print_portal_detail;
  PrintFiles& files = print_files();
  const std::lock_guard lock(files.mutex);
  return files.paths;
}

void remove_print_file(const std::filesystem::path& pdf) {
  using namespace print_portal_detail;
  PrintFiles& files = print_files();
  const std::lock_guard lock(files.mutex);
  std::error_code ignored;
  std::filesystem::remove(pdf, ignored);
  std::erase(files.paths, pdf);
}

void remove_print_files_left() {
  using namespace print_portal_detail;
  PrintFiles& files = print_files();
  const std::lock_guard lock(files.mutex);
  for (const std::filesystem::path& pdf : files.paths) {
    std::error_code ignored;
    std::filesystem::remove(pdf, ignored);
  }
  files.paths.clear();
}

std::expected<std::size_t, std::string> remove_stale_print_files(const std::filesystem::path& folder,
                                                                std::chrono::seconds age) {
  const auto fail = [&](const std::string& why) {
    return std::unexpected("Couldn't remove old prints from " + folder.string() + ": " + why);
  };
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return 0;
  if (fd < 0) return fail(errno == ELOOP || errno == ENOTDIR ? "it is not a folder" : std::strerror(errno));
  DIR* listing = nullptr;
  struct stat own{};
  if (::fstat(fd, &own) != 0 || own.st_uid != ::geteuid() || (own.st_mode & 07777) != 0700) {
    ::close(fd);
    return fail("it is not private to this user");
  }
  const int listed = ::dup(fd);
  if (listed < 0 || (listing = ::fdopendir(listed)) == nullptr) {
    const int error = errno;
    if (listed >= 0) ::close(listed);
    ::close(fd);
    return fail(std::strerror(error));
  }
  const std::int64_t cutoff = static_cast<std::int64_t>(std::time(nullptr)) - age.count();
  std::size_t removed = 0;
  std::string first_failure;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= 4 || !name.ends_with(".pdf")) continue;
    struct stat file{};
    if (::fstatat(fd, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(file.st_mode) || file.st_uid != own.st_uid || file.st_mtime > cutoff) continue;
    if (::unlinkat(fd, entry->d_name, 0) == 0) {
      ++removed;
    } else if (errno != ENOENT && first_failure.empty()) {
      first_failure = std::string(name) + ": " + std::strerror(errno);
    }
  }
  ::closedir(listing);
  ::close(fd);
  if (!first_failure.empty()) return fail(first_failure);
  return removed;
}

}  // namespace quillmere
