// Local folder listings with their placeholder pass, the path rule and the local path resolution that
// notebook storage shares, and the path forms of the share listings.
#include "notebook/local/folder_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "notebook/local/storage.hpp"
#include "onestore/support/text.hpp"

namespace notebook {

namespace {

constexpr std::string_view kPlaceholderSuffix = ".icloud";

std::uint64_t nanoseconds_since_epoch(const struct timespec& time) {
  if (time.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(time.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(time.tv_nsec);
}

EntryKind local_entry_kind(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISREG(mode)) return EntryKind::File;
  return EntryKind::Other;
}

struct DirCloser {
  void operator()(DIR* dir) const { (void)::closedir(dir); }  // read only: nothing to lose on close
};

// Entries that stand for a file of the folder that was not downloaded take that file's name, or go
// when the file is there as well. Only the few names that placeholders stand for are kept aside.
void resolve_placeholders(std::vector<FolderEntry>& entries) {
  std::unordered_map<std::string, bool> present;  // a placeholder's target, and whether it is listed too
  for (const auto& entry : entries) {
    if (auto target = icloud_placeholder_target(entry.name)) present.emplace(*target, false);
  }
  if (present.empty()) return;
  for (const auto& entry : entries) {
    if (auto found = present.find(entry.name); found != present.end()) found->second = true;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FolderEntry& entry = entries[i];
    if (auto target = icloud_placeholder_target(entry.name)) {
      if (present.find(std::string(*target))->second) continue;
      entry.name = std::string(*target);
      entry.kind = EntryKind::Placeholder;
    }
    if (kept != i) entries[kept] = std::move(entry);
    ++kept;
  }
  entries.resize(kept);
}

}  // namespace

bool valid_path_component(std::string_view text) {
  if (text.empty() || text == "." || text == "..") return false;
  return text.find_first_of(std::string_view("\0/\\", 3)) == std::string_view::npos;
}

bool valid_relative_path(std::string_view relative) {
  if (relative.empty()) return true;
  for (std::size_t start = 0;;) {
    const auto slash = relative.find('/', start);
    if (!valid_path_component(relative.substr(start, slash - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string join_below(const std::string& root, std::string_view relative) {
  if (relative.empty()) return root;
  std::string joined = root;
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += relative;
  return joined;
}

IoResult<std::string> canonical_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return io_fail_errno("Cannot resolve " + path);
  return std::string(resolved.get());
}

bool lies_within(std::string_view root, std::string_view path) {
  if (root.empty()) return false;  // no folder at all: nothing lies in it
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (!path.starts_with(root)) return false;
  if (path.size() == root.size() || root == "/") return true;
  return path[root.size()] == '/';
}

IoResult<std::string> resolve_local_folder(const std::string& root, std::string_view relative) {
  if (!valid_relative_path(relative)) return io_fail(IoErrorKind::InvalidInput);
  auto canonical = canonical_path(join_below(root, relative));
  if (!canonical) return canonical;
  if (!lies_within(root, *canonical)) return io_fail(IoErrorKind::PermissionDenied);
  return canonical;
}

IoResult<std::vector<FolderEntry>> list_local_folder(const std::string& root, std::string_view relative,
                                                     std::size_t maximum) {
  auto folder = resolve_local_folder(root, relative);
  if (!folder) return std::unexpected(folder.error());
  int fd;
  do {
    fd = ::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return io_fail_errno("Cannot list " + *folder);
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    auto failure = io_fail_errno("Cannot list " + *folder);
    (void)::close(fd);
    return failure;
  }

  std::vector<FolderEntry> entries;
  for (;;) {
    errno = 0;
    const struct dirent* next = ::readdir(dir.get());
    if (!next) {
      if (errno != 0) return io_fail_errno("Cannot list " + *folder);
      break;
    }
    const std::string_view name(next->d_name);
    if (name == "." || name == "..") continue;
    if (entries.size() >= maximum) return io_fail(IoErrorKind::FileTooLarge);
    if (!onestore::is_valid_utf8(name)) return io_fail(IoErrorKind::InvalidData);
    struct stat status{};
    if (::fstatat(fd, next->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return io_fail_errno("Cannot read the entry " + std::string(name));
    }
    entries.push_back(FolderEntry{std::string(name), static_cast<std::uint64_t>(status.st_size),
                                  nanoseconds_since_epoch(status.st_mtim), local_entry_kind(status.st_mode)});
  }
  resolve_placeholders(entries);
  return entries;
}

IoResult<std::vector<std::uint8_t>> read_local_notebook_file(const std::string& root, std::string_view relative,
                                                             std::uint64_t limit) {
  auto path = resolve_local_folder(root, relative);
  if (!path) return std::unexpected(path.error());
  return read_file_consistently(*path, limit);
}

std::optional<std::string> icloud_placeholder_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  const std::string_view name = path.substr(folder.size());
  if (name.empty() || name == "." || name == ".." || !onestore::is_valid_utf8(name)) return std::nullopt;
  std::string placeholder(folder);
  placeholder += '.';
  placeholder += name;
  placeholder += kPlaceholderSuffix;
  return placeholder;
}

std::optional<std::string_view> icloud_placeholder_target(std::string_view name) {
  if (name.size() < 8 || name.front() != '.' || !name.ends_with(kPlaceholderSuffix)) return std::nullopt;
  const std::string_view target = name.substr(1, name.size() - 1 - kPlaceholderSuffix.size());
  if (onestore::ends_with_ascii_folded(target, ".one") || onestore::ends_with_ascii_folded(target, ".onetoc2")) {
    return target;
  }
  return std::nullopt;
}

std::string share_path(std::string_view base, std::string_view relative) {
  if (relative.empty()) return std::string(base);
  if (base.empty()) return std::string(relative);
  std::string path(base);
  path += '/';
  path += relative;
  return path;
}

EntryKind share_entry_kind(std::uint32_t attributes) {
  constexpr std::uint32_t kReparsePoint = 0x400;
  constexpr std::uint32_t kDirectory = 0x10;
  if (attributes & kReparsePoint) return EntryKind::Other;
  if (attributes & kDirectory) return EntryKind::Folder;
  return EntryKind::File;
}

IoResult<std::string> share_folder_base(std::string_view path) {
  std::string base(path);
  for (char& c : base) {
    if (c == '\\') c = '/';
  }
  if (!valid_relative_path(base)) return io_fail(IoErrorKind::InvalidInput);
  return base;
}

bool path_in_folders(const std::set<std::string>& folders, std::string_view path) {
  for (std::string_view folder : folders) {
    while (!folder.empty() && folder.front() == '/') folder.remove_prefix(1);
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    if (folder.empty()) return true;
    if (path.size() < folder.size()) continue;
    if (!onestore::ascii_iequal(path.substr(0, folder.size()), folder)) continue;
    // Ending at the path's end or at a "/" also keeps the match on a character boundary.
    if (path.size() == folder.size() || path[folder.size()] == '/') return true;
  }
  return false;
}

}  // namespace notebook
