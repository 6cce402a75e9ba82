#include "quillmere/library/display_names.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "quillmere/library/library.hpp"
#include "quillmere/library/smb_location.hpp"
#include "quillmere/watch/replace_file.hpp"

namespace quillmere {

std::map<std::string, std::string> read_display_names(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
  if (!parsed.is_object()) return {};
  std::map<std::string, std::string> names;
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_string()) return {};
    names.emplace(key, value.get<std::string>());
  }
  return names;
}

std::optional<std::string> stored_display_name(const std::filesystem::path& cache_dir, std::string_view path) {
  const auto names = read_display_names(cache_dir / kDisplayNamesFile);
  const auto found = names.find(std::string(path));
  if (found == names.end()) return std::nullopt;
  return found->second;
}

std::string display_names_text(const std::map<std::string, std::string>& names) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [path, name] : names) object[path] = name;
  // nlohmann's objects keep their members in byte order of the names.
  return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace display_names_detail {

// Each store reads, changes and replaces the whole file, so two at once would lose one name: stores are
// serialised in the process by a mutex and between processes by an advisory lock on a file beside it.
std::mutex& store_mutex() {
  static std::mutex mutex;
  return mutex;
}

class FileLock {
 public:
  // Without a lock file (a folder that cannot be written) the store goes on and its write reports why.
  explicit FileLock(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace display_names_detail

std::expected<void, std::string> store_display_name(const std::filesystem::path& cache_dir, std::string_view path,
                                                    std::string_view name) {
  const std::filesystem::path file = cache_dir / kDisplayNamesFile;
  std::lock_guard in_process(display_names_detail::store_mutex());
  const display_names_detail::FileLock between_processes(cache_dir / kDisplayNamesLock);
  std::map<std::string, std::string> names = read_display_names(file);
  names[std::string(path)] = std::string(name);
  const std::string text = display_names_text(names);
  if (auto replaced = replace_file(file, text); !replaced)
    return std::unexpected("Couldn't keep the notebook's name in " + file.string() + ": " + replaced.error());
  return {};
}

std::expected<void, std::string> store_display_name(const Library& library, std::string_view name) {
  return store_display_name(library.cache_dir, library.path, name);
}

std::string location_display_name(std::string_view path) {
  if (is_server_location(path))
    if (std::optional<SmbLocation> parsed = parse_smb_location(path))
      return share_library_name(*parsed);
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
  const std::size_t slash = trimmed.find_last_of('/');
  return std::string(slash == std::string_view::npos || trimmed.size() == 1 ? trimmed : trimmed.substr(slash + 1));
}

std::string notebook_display_name(const std::filesystem::path& cache_dir, std::string_view path) {
  if (auto stored = stored_display_name(cache_dir, path)) return std::move(*stored);
  return location_display_name(path);
}

}  // namespace quillmere
