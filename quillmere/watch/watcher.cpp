// The watcher thread and the tree of watches it keeps.
//
// A read of the inotify descriptor yields whole events, one after another. Each event is a 16-byte
// header of four 32-bit fields in the machine's byte order (watch descriptor, signed; mask; cookie; name
// length), then a name field of that length, padded with zero bytes; the name is the field up to its
// first zero byte and may be empty (the event is about the watched folder itself). The next event starts
// right after the name field. A walk stops at the first header that does not fit in what was read.
#include "quillmere/watch/watcher.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quillmere {

namespace {

constexpr std::uint32_t kOverflow = 0x4000;
constexpr std::uint32_t kIgnored = 0x8000;
constexpr std::uint32_t kIsDir = 0x40000000;
constexpr std::uint32_t kCreate = 0x100;
constexpr std::uint32_t kMovedTo = 0x80;
constexpr std::size_t kHeaderSize = 16;

std::string joined(const std::string& folder, std::string_view name) {
  if (name.empty()) return folder;
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool is_folder_entry(const std::string& path, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode);
}

// The paths one read's events name, with the table brought up to date on the way.
std::vector<std::string> walk_events(const std::uint8_t* bytes, std::size_t length, const std::string& root,
                                     int inotify_fd, WatchTable& watches) {
  std::vector<std::string> changed;
  std::size_t at = 0;
  while (at + kHeaderSize <= length) {
    std::int32_t descriptor = 0;
    std::uint32_t mask = 0;
    std::uint32_t name_length = 0;
    std::memcpy(&descriptor, bytes + at, 4);
    std::memcpy(&mask, bytes + at + 4, 4);
    std::memcpy(&name_length, bytes + at + 12, 4);
    const std::size_t name_at = at + kHeaderSize;
    const std::size_t field = std::min<std::size_t>(name_length, length - name_at);
    const auto* name_bytes = reinterpret_cast<const char*>(bytes + name_at);
    const std::string_view name(name_bytes, ::strnlen(name_bytes, field));
    at = name_at + name_length;

    if (mask & kOverflow) {
      changed.push_back(root);
      continue;
    }
    const auto watched = watches.find(descriptor);
    if (watched == watches.end()) continue;
    std::string path = joined(watched->second, name);
    if ((mask & kIsDir) && (mask & (kCreate | kMovedTo))) add_watch_tree(inotify_fd, path, watches);
    if (mask & kIgnored) watches.erase(descriptor);
    changed.push_back(std::move(path));
  }
  return changed;
}

void run_watcher(std::string root, WatchTable watches, int inotify_fd, int stop_fd, ChangeCallback on_change) {
  (void)::pthread_setname_np(::pthread_self(), kWatchThreadName);  // a name is for debuggers only
  std::vector<std::uint8_t> buffer(kWatchReadSize);
  for (;;) {
    pollfd waits[2] = {{inotify_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[1].revents != 0) return;
    if (waits[0].revents == 0) continue;
    const ssize_t got = ::read(inotify_fd, buffer.data(), buffer.size());
    if (got < 0) return;
    if (static_cast<std::size_t>(got) < kHeaderSize) continue;
    std::vector<std::string> changed =
        walk_events(buffer.data(), static_cast<std::size_t>(got), root, inotify_fd, watches);
    if (!changed.empty()) on_change(std::move(changed));
  }
}

}  // namespace

std::string WatchError::text() const { return step + ": " + std::generic_category().message(error_number); }

void add_watch_tree(int inotify_fd, const std::string& folder, WatchTable& watches) {
  if (folder.find('\0') != std::string::npos) return;
  const int descriptor = ::inotify_add_watch(inotify_fd, folder.c_str(), kWatchMask);
  if (descriptor >= 0) watches[descriptor] = folder;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> folders;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = joined(folder, name);
    if (is_folder_entry(path, *entry)) folders.push_back(std::move(path));
  }
  ::closedir(listing);
  for (const std::string& path : folders) add_watch_tree(inotify_fd, path, watches);
}

Watcher::Watcher(int inotify_fd, int stop_fd, std::thread thread)
    : inotify_fd_(inotify_fd), stop_fd_(stop_fd), thread_(std::move(thread)) {}

Watcher::~Watcher() {
  const std::uint64_t one = 1;
  // A write to an eventfd that holds less than its maximum cannot fail; a thread already ended reads
  // nothing more either way.
  (void)::write(stop_fd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  ::close(inotify_fd_);
  ::close(stop_fd_);
}

std::expected<std::unique_ptr<Watcher>, WatchError> start_file_watcher(std::string root, ChangeCallback on_change) {
  const int inotify_fd = ::inotify_init1(IN_CLOEXEC);
  if (inotify_fd < 0) return std::unexpected(WatchError{"inotify_init1", errno});
  const int stop_fd = ::eventfd(0, EFD_CLOEXEC);
  if (stop_fd < 0) {
    const int error = errno;
    ::close(inotify_fd);
    return std::unexpected(WatchError{"eventfd", error});
  }
  WatchTable watches;
  add_watch_tree(inotify_fd, root, watches);
  try {
    std::thread thread(run_watcher, std::move(root), std::move(watches), inotify_fd, stop_fd, std::move(on_change));
    return std::make_unique<Watcher>(inotify_fd, stop_fd, std::move(thread));
  } catch (const std::system_error& failure) {
    ::close(inotify_fd);
    ::close(stop_fd);
    return std::unexpected(WatchError{"failed to spawn thread", failure.code().value()});
  }
}

}  // namespace quillmere
