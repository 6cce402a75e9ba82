#include "quillmere/watch/replace_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace quillmere {

namespace replace_file_detail {

std::atomic<ReplaceHook>& hook() {
  static std::atomic<ReplaceHook> installed{nullptr};
  return installed;
}

void passed(ReplaceStep step, const std::filesystem::path& file) {
  if (ReplaceHook h = hook().load(std::memory_order_acquire)) h(step, file);
}

std::unexpected<std::string> system_error(int error) { return std::unexpected(std::string(std::strerror(error))); }

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// The rename is only durable once the folder's entry is on disk. A file system that cannot flush a
// folder says EINVAL; it keeps its entries in its own way, so that is no failure.
std::expected<void, std::string> sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0 && error != EINVAL) return system_error(error);
  return {};
}

}  // namespace replace_file_detail

void set_replace_hook(ReplaceHook hook) { replace_file_detail::hook().store(hook, std::memory_order_release); }

std::filesystem::path partial_beside(const std::filesystem::path& file) {
  return std::filesystem::path(file).replace_extension("partial");
}

std::expected<void, std::string> replace_file(const std::filesystem::path& file, std::string_view bytes,
                                              const std::filesystem::path& partial, mode_t mode) {
  using namespace replace_file_detail;
  if (::unlink(partial.c_str()) != 0 && errno != ENOENT) return system_error(errno);
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return system_error(errno);
  auto done = write_all(fd, bytes);
  if (done) passed(ReplaceStep::Written, file);
  if (done && ::fsync(fd) != 0) done = system_error(errno);
  // Closed here rather than by a holder: a failed close can mean the bytes never landed.
  const int closed = ::close(fd);
  if (done && closed != 0) done = system_error(errno);
  if (done) passed(ReplaceStep::Synced, file);
  if (done && ::rename(partial.c_str(), file.c_str()) != 0) done = system_error(errno);
  if (!done) {
    ::unlink(partial.c_str());
    return done;
  }
  passed(ReplaceStep::Renamed, file);
  if (auto synced = sync_folder(file.parent_path()); !synced) return synced;
  passed(ReplaceStep::FolderSynced, file);
  return {};
}

std::expected<void, std::string> replace_file(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
  return replace_file(file, bytes, partial_beside(file), mode);
}

}  // namespace quillmere
