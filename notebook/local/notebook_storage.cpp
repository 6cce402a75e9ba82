// The local folder form of notebook storage: each operation checks its relative paths, resolves them
// below the root's canonical path, and then does its one file-system step, or hands the resolved path
// to the section file storage.
#include "notebook/local/notebook_storage.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <initializer_list>
#include <utility>

#include "notebook/errors/store_image.hpp"
#include "notebook/local/folder_listing.hpp"
#include "onestore/support/text.hpp"

namespace notebook {

namespace {

constexpr std::size_t kReadPiece = 65536;

// How an operation uses a path: the file or folder it names (resolved whole, links and all), a name to
// be made in the resolved folder, or an existing entry acted on itself (its folder resolved, and the
// whole path checked to stay inside the root).
enum class Use { Named, NewName, Entry };

struct PathUse {
  std::string_view relative;
  Use use;
};

NotebookResult<void> check_paths(std::initializer_list<std::string_view> paths) {
  for (auto path : paths) {
    if (!valid_relative_path(path)) return notebook_fail(IoErrorKind::InvalidInput);
  }
  return {};
}

// `relative`, already checked, below the canonical root.
IoResult<std::string> reach(const std::string& root, PathUse path) {
  if (path.use == Use::Named) return resolve_local_folder(root, path.relative);
  // The root's own entry lies in the folder above it.
  if (path.relative.empty()) return io_fail(IoErrorKind::PermissionDenied);
  if (path.use == Use::Entry) {
    if (auto whole = resolve_local_folder(root, path.relative); !whole) return whole;
  }
  const auto slash = path.relative.rfind('/');
  const std::string_view parent = slash == std::string_view::npos ? std::string_view() : path.relative.substr(0, slash);
  auto folder = resolve_local_folder(root, parent);
  if (!folder) return folder;
  return join_below(*folder, path.relative.substr(parent.empty() ? 0 : slash + 1));
}

// Every path checked before anything is touched, then the root made canonical once and each path
// reached below it. A failure on the way is Io: nothing was changed.
template <std::size_t N>
NotebookResult<std::array<std::string, N>> reach_all(const std::string& root, const PathUse (&paths)[N]) {
  for (const auto& path : paths) {
    if (!valid_relative_path(path.relative)) return notebook_fail(IoErrorKind::InvalidInput);
  }
  auto canonical = canonical_path(root);
  if (!canonical) return notebook_fail(canonical.error());
  std::array<std::string, N> reached;
  for (std::size_t i = 0; i < N; ++i) {
    auto full = reach(*canonical, paths[i]);
    if (!full) return notebook_fail(full.error());
    reached[i] = std::move(*full);
  }
  return reached;
}

NotebookError remote(WriteFailure failure) {
  return NotebookError(notebook_error::Remote{failure.state, std::move(failure.error)});
}

int open_repeating(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads to the end of the file, or until it has more than `maximum` bytes (FileTooLarge).
IoResult<std::vector<std::uint8_t>> read_at_most(int fd, std::uint64_t maximum) {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    std::size_t ask = kReadPiece;
    if (maximum != kNoSizeLimit) ask = static_cast<std::size_t>(std::min<std::uint64_t>(ask, maximum + 1 - bytes.size()));
    const std::size_t before = bytes.size();
    bytes.resize(before + ask);
    const ssize_t got = ::read(fd, bytes.data() + before, ask);
    if (got < 0) {
      bytes.resize(before);
      if (errno == EINTR) continue;
      return io_fail_errno("Cannot read the file");
    }
    bytes.resize(before + static_cast<std::size_t>(got));
    if (bytes.size() > maximum) return io_fail(IoErrorKind::FileTooLarge);
    if (got == 0) return bytes;
  }
}

IoResult<void> write_new_file(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return io_fail_errno("Cannot write the new file");
    }
    if (wrote == 0) return io_fail(IoErrorKind::WriteZero);
    done += static_cast<std::size_t>(wrote);
  }
  return LocalFileIo(fd).sync();
}

// Text with each maximal ill-formed UTF-8 subpart replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
  if (onestore::is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t from = at;
    if (onestore::next_utf8_code_point(bytes, at)) {
      text.append(bytes.substr(from, at - from));
    } else {
      onestore::append_utf8(text, onestore::kReplacementCharacter);
    }
  }
  return text;
}

}  // namespace

NotebookResult<void> LocalFolder::discover(NotebookDiscovery& discovery) {
  auto canonical = canonical_path(root_);
  if (!canonical) return notebook_fail(canonical.error());
  struct stat status{};
  if (::stat(canonical->c_str(), &status) != 0) return notebook_fail(io_fail_errno("Cannot read " + *canonical).error());
  if (!S_ISDIR(status.st_mode)) return notebook_fail(IoErrorKind::NotADirectory);
  auto discovered = discovery.discover_local(LocalFolder(std::move(*canonical)));
  if (!discovered) return std::unexpected(NotebookError(std::move(discovered.error())));
  return {};
}

std::string LocalFolder::location() const { return lossy_utf8(root_); }

NotebookResult<bool> LocalFolder::exists(std::string_view path) {
  if (auto checked = check_paths({path}); !checked) return std::unexpected(checked.error());
  auto reached = reach_all(root_, {{path, Use::Named}});
  return reached.has_value();  // resolving every component read its metadata
}

NotebookResult<std::vector<std::uint8_t>> LocalFolder::read(std::string_view path) {
  auto reached = reach_all(root_, {{path, Use::Named}});
  if (!reached) return std::unexpected(reached.error());
  return lift(read_file_consistently((*reached)[0], kNoSizeLimit));
}

NotebookResult<std::vector<std::uint8_t>> LocalFolder::read_section(std::string_view path) {
  auto bytes = read(path);
  if (!bytes) return bytes;
  if (auto checked = check_store_image(*bytes); !checked) return notebook_fail(checked.error());
  return bytes;
}

NotebookResult<std::vector<std::uint8_t>> LocalFolder::read_limited(std::string_view path, std::uint64_t maximum) {
  auto reached = reach_all(root_, {{path, Use::Named}});
  if (!reached) return std::unexpected(reached.error());
  const int fd = open_repeating((*reached)[0], O_RDONLY);
  if (fd < 0) return notebook_fail(io_fail_errno("Cannot open " + (*reached)[0]).error());
  auto bytes = read_at_most(fd, maximum);
  (void)::close(fd);  // read only: nothing to lose on close
  return lift(std::move(bytes));
}

NotebookResult<void> LocalFolder::create_new(std::string_view path, std::span<const std::uint8_t> bytes) {
  auto reached = reach_all(root_, {{path, Use::NewName}});
  if (!reached) return std::unexpected(reached.error());
  const std::string& full = (*reached)[0];
  // A file known only by its placeholder is not downloaded yet: a new one would shadow it.
  if (auto placeholder = icloud_placeholder_path(full)) {
    struct stat status{};
    if (::lstat(placeholder->c_str(), &status) == 0) return notebook_fail(IoErrorKind::AlreadyExists);
  }
  const int fd = open_repeating(full, O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return notebook_fail(io_fail_errno("Cannot create " + full).error());
  auto written = write_new_file(fd, bytes);
  const int closed = ::close(fd);
  if (written && closed != 0 && errno != EINTR) written = io_fail_errno("Cannot create " + full);
  if (written) written = sync_path(parent_folder(full), true);
  if (!written) {
    (void)::unlink(full.c_str());  // the file is ours and incomplete; the write's failure is reported
    return notebook_fail(written.error());
  }
  return {};
}

NotebookResult<void> LocalFolder::create_folder(std::string_view path) {
  auto reached = reach_all(root_, {{path, Use::NewName}});
  if (!reached) return std::unexpected(reached.error());
  if (::mkdir((*reached)[0].c_str(), 0777) != 0) {
    return notebook_fail(io_fail_errno("Cannot create the folder " + (*reached)[0]).error());
  }
  return {};
}

NotebookResult<void> LocalFolder::hide(std::string_view path) { return check_paths({path}); }

NotebookResult<void> LocalFolder::move(std::string_view from, std::string_view to, bool replacing) {
  auto reached = reach_all(root_, {{from, Use::Entry}, {to, Use::NewName}});
  if (!reached) return std::unexpected(reached.error());
  const auto& [source, target] = *reached;
  if (!replacing) return lift(rename_without_replacing(source, target, "Cannot rename " + source));
  if (::rename(source.c_str(), target.c_str()) != 0) return notebook_fail(io_fail_errno("Cannot rename " + source).error());
  return {};
}

NotebookResult<void> LocalFolder::rename(std::string_view from, std::string_view to) { return move(from, to, false); }

NotebookResult<void> LocalFolder::rename_replacing(std::string_view from, std::string_view to) {
  return move(from, to, true);
}

NotebookResult<void> LocalFolder::remove(std::string_view path) {
  auto reached = reach_all(root_, {{path, Use::Entry}});
  if (!reached) return std::unexpected(reached.error());
  const std::string& full = (*reached)[0];
  struct stat status{};
  if (::lstat(full.c_str(), &status) != 0) return notebook_fail(io_fail_errno("Cannot remove " + full).error());
  const int removed = S_ISDIR(status.st_mode) ? ::rmdir(full.c_str()) : ::unlink(full.c_str());
  if (removed != 0) return notebook_fail(io_fail_errno("Cannot remove " + full).error());
  return {};
}

NotebookResult<void> LocalFolder::set_ancestor(std::string_view path, const onestore::Guid& ancestor,
                                               std::string_view file_name) {
  auto reached = reach_all(root_, {{path, Use::Named}});
  if (!reached) return std::unexpected(reached.error());
  return lift(write_file_ancestor((*reached)[0], ancestor, file_name));
}

NotebookResult<void> LocalFolder::commit(std::string_view path, const onestore::Transaction& transaction) {
  auto reached = reach_all(root_, {{path, Use::Named}});
  if (!reached) return std::unexpected(reached.error());
  auto committed = commit_local_file((*reached)[0], transaction);
  if (!committed) return std::unexpected(remote(std::move(committed.error())));
  return {};
}

NotebookResult<void> LocalFolder::replace(std::string_view path, const EditSnapshot& snapshot,
                                          std::string_view replacement) {
  auto reached = reach_all(root_, {{path, Use::Named}, {replacement, Use::Entry}});
  if (!reached) return std::unexpected(reached.error());
  auto replaced = replace_section_file((*reached)[0], snapshot, (*reached)[1]);
  if (!replaced) return std::unexpected(remote(std::move(replaced.error())));
  return {};
}

}  // namespace notebook
