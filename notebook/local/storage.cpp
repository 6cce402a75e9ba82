// Local section file operations: the locked open, the consistent whole-file read, the snapshot check,
// the commit and version renewal in their crash-safe order, the ancestor rewrite and the replacement.
#include "notebook/local/storage.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

#include "onestore/read/header.hpp"
#include "onestore/write/header_identity.hpp"

namespace notebook {

namespace {

namespace ho = onestore::header_offset;
constexpr std::size_t kHeader = onestore::kHeaderSize;
constexpr std::size_t kSectionReadPiece = 65536;
// Opens of a file for reading that may find another file under its path once locked.
constexpr int kLockAttempts = 3;
// How long an open waits for another program's hold on the file. A reader holds it for the length of
// one read, a writer for one step; refusing at once failed a user's command because a teammate's
// program was listing the notebook at that moment.
constexpr std::chrono::milliseconds kLockPatience{2000};
constexpr std::chrono::milliseconds kLockPoll{20};

std::mutex& file_lock() {
  static std::mutex lock;
  return lock;
}

// Set, under file_lock, when a guard was dropped by an unwinding exception; never cleared.
bool file_lock_poisoned = false;

IoError errno_error(int saved) {
  return IoError(io_error_kind_of_errno(saved), std::string(std::strerror(saved)) + " (os error " +
                                                    std::to_string(saved) + ")");
}

IoResult<void> sync_fd(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return {};
    if (errno != EINTR) return std::unexpected(errno_error(errno));
  }
}

// Reads until `buffer` is full or the file ends; interrupted reads are repeated.
IoResult<std::size_t> read_fully(SectionFileIo& file, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    auto got = file.read_at(offset + done, buffer.subspan(done));
    if (!got) {
      if (got.error().kind == IoErrorKind::Interrupted) continue;
      return std::unexpected(got.error());
    }
    if (*got == 0) break;
    if (*got > buffer.size() - done) return io_fail(IoErrorKind::InvalidData);
    done += *got;
  }
  return done;
}

IoResult<void> write_header_range(SectionFileIo& file, std::span<const std::uint8_t> header, std::size_t from,
                                  std::size_t to) {
  return write_all(file, from, header.subspan(from, to - from));
}

}  // namespace

IoResult<void> write_all(SectionFileIo& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    auto wrote = file.write_at(offset + done, bytes.subspan(done));
    if (!wrote) {
      if (wrote.error().kind == IoErrorKind::Interrupted) continue;
      return std::unexpected(wrote.error());
    }
    if (*wrote == 0) return io_fail(IoErrorKind::WriteZero);
    if (*wrote > bytes.size() - done) return io_fail(IoErrorKind::InvalidData, "Storage returned an excessive write count");
    done += *wrote;
  }
  return {};
}

// --- LocalFileIo ---

IoResult<std::size_t> LocalFileIo::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
  if (got < 0) return std::unexpected(errno_error(errno));
  return static_cast<std::size_t>(got);
}

IoResult<std::size_t> LocalFileIo::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const ssize_t wrote = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  if (wrote < 0) return std::unexpected(errno_error(errno));
  return static_cast<std::size_t>(wrote);
}

IoResult<void> LocalFileIo::sync() { return sync_fd(fd_); }

// --- FileGuard ---

FileGuard::FileGuard(std::unique_lock<std::mutex> lock, int fd)
    : lock_(std::move(lock)), unwinding_(std::uncaught_exceptions()), fd_(fd), locked_(true) {}

FileGuard::FileGuard(FileGuard&& other) noexcept
    : lock_(std::move(other.lock_)),
      unwinding_(other.unwinding_),
      fd_(std::exchange(other.fd_, -1)),
      locked_(std::exchange(other.locked_, false)) {}

FileGuard::~FileGuard() {
  if (lock_.owns_lock() && std::uncaught_exceptions() > unwinding_) file_lock_poisoned = true;
  // Dropped without release: the same steps, their failures ignored.
  if (locked_) (void)::flock(fd_, LOCK_UN);
  if (fd_ >= 0) (void)::close(fd_);
}

IoResult<void> FileGuard::release() {
  IoResult<void> result;
  if (locked_) {
    locked_ = false;
    if (::flock(fd_, LOCK_UN) != 0) result = std::unexpected(errno_error(errno));
  }
  if (fd_ >= 0) {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR && result) result = std::unexpected(errno_error(errno));
  }
  if (lock_.owns_lock()) lock_.unlock();
  return result;
}

IoResult<FileGuard> lock_section_file(const std::string& path, bool write) {
  const auto give_up = std::chrono::steady_clock::now() + kLockPatience;
  std::unique_lock<std::mutex> lock(file_lock());
  if (file_lock_poisoned) return io_fail(IoErrorKind::Other, "A file operation panicked in this process");
  // Another writer may rename a new file over the path between the open and the lock; the lock then
  // holds a file no one opens again. A read follows the path to the new file; a write was prepared
  // against the file its caller saw and is refused, to be prepared again.
  const int attempts = write ? 1 : kLockAttempts;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    int fd;
    do {
      fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(errno_error(errno));
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const int saved = errno;
      (void)::close(fd);
      if (saved != EWOULDBLOCK) return std::unexpected(errno_error(saved));
      if (std::chrono::steady_clock::now() >= give_up) return io_fail(IoErrorKind::WouldBlock);
      // The holder is another program (this one's own holds are kept apart by the mutex): the mutex
      // is let go while waiting, so this program's other file work goes on meanwhile.
      lock.unlock();
      std::this_thread::sleep_for(kLockPoll);
      lock.lock();
      if (file_lock_poisoned) return io_fail(IoErrorKind::Other, "A file operation panicked in this process");
      --attempt;
      continue;
    }
    struct stat opened{};
    struct stat named{};
    int failed = 0;
    if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) failed = errno;
    if (failed == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      return FileGuard(std::move(lock), fd);
    }
    // Read-only or never written through: nothing to lose on the unlock and close.
    (void)::flock(fd, LOCK_UN);
    (void)::close(fd);
    if (failed != 0) return std::unexpected(errno_error(failed));
  }
  return io_fail(IoErrorKind::ResourceBusy, "Another writer replaced " + path + " while it was being opened");
}

IoResult<std::vector<std::uint8_t>> read_consistently(SectionFileIo& file, std::uint64_t limit) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<std::uint8_t> bytes;
    for (;;) {
      std::uint64_t ask = kSectionReadPiece;
      if (limit != kNoSizeLimit) ask = std::min<std::uint64_t>(ask, limit + 1 - bytes.size());
      const std::size_t before = bytes.size();
      bytes.resize(before + static_cast<std::size_t>(ask));
      auto got = file.read_at(before, std::span(bytes).subspan(before));
      if (!got) {
        bytes.resize(before);
        if (got.error().kind == IoErrorKind::Interrupted) continue;
        return std::unexpected(got.error());
      }
      if (*got > ask) return io_fail(IoErrorKind::InvalidData);
      bytes.resize(before + *got);
      if (limit != kNoSizeLimit && bytes.size() > limit) return io_fail(IoErrorKind::FileTooLarge);
      if (*got == 0) break;
    }
    const std::size_t n = bytes.size();
    std::vector<std::uint8_t> start(std::min(n, kHeader));
    auto again = read_fully(file, 0, start);
    if (!again) return std::unexpected(again.error());
    if (*again < start.size()) continue;  // the file shrank meanwhile
    auto header = onestore::parse_store_header(bytes);
    if (header && header->cbExpectedFileLength > n) continue;  // still growing
    if (!std::equal(start.begin(), start.end(), bytes.begin())) continue;  // the header was rewritten
    return bytes;
  }
  return io_fail(IoErrorKind::WouldBlock);
}

IoResult<std::vector<std::uint8_t>> read_file_consistently(const std::string& path, std::uint64_t limit) {
  auto guard = lock_section_file(path, false);
  if (!guard) return std::unexpected(guard.error());
  LocalFileIo file = guard->io();
  auto bytes = read_consistently(file, limit);
  if (!bytes) return bytes;  // the guard still goes; its release failure would only hide this one
  if (auto released = guard->release(); !released) return std::unexpected(released.error());
  return bytes;
}

IoResult<void> verify_edit_snapshot(SectionFileIo& file, std::span<const std::uint8_t> header, std::uint64_t length) {
  std::array<std::uint8_t, kHeader> start{};
  std::size_t done = 0;
  while (done < start.size()) {
    auto got = file.read_at(done, std::span(start).subspan(done));
    if (!got) {
      if (got.error().kind == IoErrorKind::Interrupted) continue;
      return std::unexpected(got.error());
    }
    if (*got == 0) return io_fail(IoErrorKind::UnexpectedEof);
    if (*got > start.size() - done) return io_fail(IoErrorKind::InvalidData);
    done += *got;
  }
  if (!std::ranges::equal(start, header)) {
    return io_fail(IoErrorKind::ResourceBusy, "The file header changed after the edit snapshot");
  }
  if (length == 0) return io_fail(IoErrorKind::InvalidInput);
  std::array<std::uint8_t, 2> end{};
  for (;;) {
    auto got = file.read_at(length - 1, end);
    if (!got) {
      if (got.error().kind == IoErrorKind::Interrupted) continue;
      return std::unexpected(got.error());
    }
    if (*got != 1) return io_fail(IoErrorKind::ResourceBusy, "The file length changed after the edit snapshot");
    return {};
  }
}

WriteResult commit_transaction(SectionFileIo& file, const onestore::Transaction& transaction) {
  const auto& header = transaction.header;
  const auto& base = transaction.base;
  if (header.size() != kHeader || base.size() != kHeader) {
    return write_fail(IoError(IoErrorKind::InvalidInput, "Transaction header is not 1024 bytes long"),
                      CommitState::NotCommitted);
  }
  auto not_committed = [](const IoError& e) { return write_fail(e, CommitState::NotCommitted); };
  auto unknown = [](const IoError& e) { return write_fail(e, CommitState::Unknown); };

  // A transaction read back from the cache is checked whole before the file is touched: a patch past
  // the end of the appended bytes would leave a hole the header does not describe.
  const std::uint64_t end = transaction.length + transaction.append.size();
  for (const auto& patch : transaction.patches) {
    if (patch.offset > end || patch.bytes.size() > end - patch.offset) {
      return not_committed(IoError(IoErrorKind::InvalidInput, "Transaction patch lies outside the image"));
    }
  }
  if (auto verified = verify_edit_snapshot(file, base, transaction.length); !verified) {
    return not_committed(verified.error());
  }
  if (transaction.append.empty() && transaction.patches.empty() && header == base) {
    if (auto synced = file.sync(); !synced) return unknown(synced.error());
    return {};
  }
  if (auto appended = write_all(file, transaction.length, transaction.append); !appended) {
    return not_committed(appended.error());
  }
  for (const auto& patch : transaction.patches) {
    if (auto patched = write_all(file, patch.offset, patch.bytes); !patched) return not_committed(patched.error());
  }
  if (auto synced = file.sync(); !synced) return not_committed(synced.error());
  if (auto body = write_header_range(file, header, ho::cTransactionsInLog + 4, ho::guidFileVersion); !body) {
    return not_committed(body.error());
  }
  if (auto tail = write_header_range(file, header, ho::guidDenyReadFileVersion + 16, kHeader); !tail) {
    return not_committed(tail.error());
  }
  if (auto synced = file.sync(); !synced) return not_committed(synced.error());

  const auto count = ho::cTransactionsInLog;
  if (!std::equal(header.begin() + count, header.begin() + count + 4, base.begin() + count)) {
    if (auto counted = write_header_range(file, header, count, count + 4); !counted) return unknown(counted.error());
    if (auto synced = file.sync(); !synced) return unknown(synced.error());
  }
  if (auto version = write_header_range(file, header, ho::guidFileVersion, ho::guidDenyReadFileVersion + 16); !version) {
    return unknown(version.error());
  }
  if (auto synced = file.sync(); !synced) return unknown(synced.error());
  return {};
}

WriteResult renew_file_version(SectionFileIo& file, const EditSnapshot& snapshot) {
  return renew_file_version(file, snapshot, [] { return onestore::random_guid(); });
}

WriteResult renew_file_version(SectionFileIo& file, const EditSnapshot& snapshot, const onestore::RandomSource& random) {
  auto parsed = onestore::parse_store_header(snapshot.header);
  if (!parsed) return write_fail(IoError(IoErrorKind::Other, onestore::to_string(parsed.error())), CommitState::NotCommitted);
  if (parsed->nFileVersionGeneration == std::numeric_limits<std::uint64_t>::max()) {
    return write_fail(IoError(IoErrorKind::InvalidData), CommitState::NotCommitted);
  }
  auto first = random();
  if (!first) return write_fail(IoError(IoErrorKind::Other, onestore::to_string(first.error())), CommitState::NotCommitted);
  auto second = random();
  if (!second) return write_fail(IoError(IoErrorKind::Other, onestore::to_string(second.error())), CommitState::NotCommitted);
  if (auto verified = verify_edit_snapshot(file, snapshot.header, snapshot.length); !verified) {
    return write_fail(verified.error(), CommitState::NotCommitted);
  }
  std::array<std::uint8_t, 40> stamp{};
  std::copy(first->bytes.begin(), first->bytes.end(), stamp.begin());
  const std::uint64_t generation = parsed->nFileVersionGeneration + 1;
  for (int i = 0; i < 8; ++i) stamp[16 + i] = static_cast<std::uint8_t>(generation >> (8 * i));
  std::copy(second->bytes.begin(), second->bytes.end(), stamp.begin() + 24);
  if (auto synced = file.sync(); !synced) return write_fail(synced.error(), CommitState::Unknown);
  if (auto wrote = write_all(file, ho::guidFileVersion, stamp); !wrote) return write_fail(wrote.error(), CommitState::Unknown);
  if (auto synced = file.sync(); !synced) return write_fail(synced.error(), CommitState::Unknown);
  return {};
}

IoResult<void> write_ancestor_fields(SectionFileIo& file, const onestore::Guid& ancestor, std::string_view file_name) {
  std::array<std::uint8_t, kHeader> header{};
  auto got = file.read_at(0, header);
  if (!got) return std::unexpected(got.error());
  if (*got < kHeader) return io_fail(IoErrorKind::UnexpectedEof);
  if (auto parsed = onestore::parse_store_header(header); !parsed) {
    return io_fail(IoErrorKind::InvalidData, onestore::to_string(parsed.error()));
  }
  const auto stored = onestore::name_crc32(ancestor, file_name).stored();
  auto wrote = file.write_at(ho::guidAncestor, stored);
  if (!wrote) return std::unexpected(wrote.error());
  if (*wrote < stored.size()) return io_fail(IoErrorKind::WriteZero);
  return file.sync();
}

IoResult<void> write_file_ancestor(const std::string& path, const onestore::Guid& ancestor, std::string_view file_name) {
  auto guard = lock_section_file(path, true);
  if (!guard) return std::unexpected(guard.error());
  LocalFileIo file = guard->io();
  if (auto written = write_ancestor_fields(file, ancestor, file_name); !written) return written;
  return guard->release();
}

WriteResult replace_after_check(SectionFileIo& file, const EditSnapshot& snapshot,
                                const std::function<WriteResult()>& put_in_place) {
  if (auto verified = verify_edit_snapshot(file, snapshot.header, snapshot.length); !verified) {
    return write_fail(verified.error(), CommitState::NotCommitted);
  }
  return put_in_place();
}

WriteResult replace_section_file(const std::string& path, const EditSnapshot& snapshot, const std::string& replacement) {
  return write_local_file(path, [&](SectionFileIo& file) {
    return replace_after_check(file, snapshot, [&]() -> WriteResult {
      if (::rename(replacement.c_str(), path.c_str()) != 0) return write_fail(errno_error(errno), CommitState::NotCommitted);
      return {};
    });
  });
}

std::string replacement_path(const std::string& path) {
  const std::string folder = parent_folder(path);
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return (slash == std::string::npos ? std::string() : folder + "/") + "." + name + ".rewrite";
}

WriteResult replace_local_file(const std::string& path, const EditSnapshot& snapshot, std::span<const std::uint8_t> image,
                               const ReplaceHook& before) {
  const auto step = [&](ReplaceStep s) {
    if (before) before(s);
  };
  const std::string beside = replacement_path(path);
  // What an earlier attempt left beside the file never became the file: it goes.
  if (::unlink(beside.c_str()) != 0 && errno != ENOENT) return write_fail(errno_error(errno), CommitState::NotCommitted);
  const auto dropped = [&](IoError error) {
    (void)::unlink(beside.c_str());  // ours and not in place; the failure that counts is `error`
    return write_fail(std::move(error), CommitState::NotCommitted);
  };
  step(ReplaceStep::WriteBeside);
  int fd;
  do {
    fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return write_fail(errno_error(errno), CommitState::NotCommitted);
  LocalFileIo file(fd);
  auto written = write_all(file, 0, image);
  if (written) {
    step(ReplaceStep::SyncBeside);
    written = file.sync();
  }
  const int closed = ::close(fd);
  if (written && closed != 0 && errno != EINTR) written = std::unexpected(errno_error(errno));
  if (!written) return dropped(std::move(written.error()));
  step(ReplaceStep::Rename);
  auto replaced = replace_section_file(path, snapshot, beside);
  if (!replaced) {
    if (replaced.error().state == CommitState::NotCommitted) return dropped(std::move(replaced.error().error));
    return replaced;
  }
  step(ReplaceStep::SyncFolder);
  if (auto synced = sync_path(parent_folder(path), true); !synced) {
    return write_fail(std::move(synced.error()), CommitState::Unknown);
  }
  return {};
}

IoResult<void> sync_path(const std::string& path, bool folder) {
  int fd;
  do {
    fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(errno_error(errno));
  auto synced = sync_fd(fd);
  const int closed = ::close(fd);
  if (!synced) return synced;
  if (closed != 0 && errno != EINTR) return std::unexpected(errno_error(errno));
  return {};
}

std::string parent_folder(const std::string& path) {
  auto end = path.find_last_not_of('/');
  if (end == std::string::npos) return path.empty() ? "." : "/";
  const auto slash = path.rfind('/', end);
  if (slash == std::string::npos) return ".";
  const auto folder_end = path.find_last_not_of('/', slash);
  return folder_end == std::string::npos ? "/" : path.substr(0, folder_end + 1);
}

IoResult<void> rename_without_replacing(const std::string& from, const std::string& to, std::string_view what) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return io_fail_errno(what);
  auto refused = io_fail_errno(what);
  // A folder cannot be linked; EINVAL may also be the rename's own verdict on it.
  struct stat status{};
  if (::lstat(from.c_str(), &status) != 0) return io_fail_errno(what);
  if (S_ISDIR(status.st_mode)) return refused;
  // A hard link fails as the refusing rename does when the target exists.
  if (::link(from.c_str(), to.c_str()) != 0) return io_fail_errno(what);
  if (::unlink(from.c_str()) != 0) {
    auto failure = io_fail_errno(what);
    (void)::unlink(to.c_str());  // back to the one old name; the failure above is what is reported
    return failure;
  }
  return {};
}

IoResult<std::vector<std::uint8_t>> read_local_file(const std::string& path) {
  return read_file_consistently(path, kNoSizeLimit);
}

IoResult<EditSnapshot> open_local_snapshot(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(errno_error(errno));
  struct Closer {
    int fd;
    ~Closer() { (void)::close(fd); }  // read-only: nothing to lose on close
  } closer{fd};
  LocalFileIo file(fd);
  EditSnapshot snapshot;
  snapshot.header.resize(kHeader);
  auto got = read_fully(file, 0, snapshot.header);
  if (!got) return std::unexpected(got.error());
  if (*got < kHeader) return io_fail(IoErrorKind::UnexpectedEof);
  struct stat status{};
  if (::fstat(fd, &status) != 0) return std::unexpected(errno_error(errno));
  snapshot.length = static_cast<std::uint64_t>(status.st_size);
  return snapshot;
}

WriteResult write_local_file(const std::string& path, const FileStep& step) {
  auto guard = lock_section_file(path, true);
  if (!guard) return write_fail(guard.error(), CommitState::NotCommitted);
  LocalFileIo file = guard->io();
  WriteResult result = step(file);
  auto released = guard->release();
  if (result && !released) return write_fail(released.error(), CommitState::Committed);
  return result;
}

WriteResult renew_local_version(const std::string& path, const EditSnapshot& snapshot) {
  return LocalSectionStorage(path).renew_version(snapshot);
}

WriteResult commit_local_file(const std::string& path, const onestore::Transaction& transaction) {
  return LocalSectionStorage(path).commit(transaction);
}

WriteResult SectionStorage::renew_version(const EditSnapshot& snapshot) {
  return write_file(snapshot.length, [&](SectionFileIo& file) { return renew_file_version(file, snapshot); });
}

WriteResult SectionStorage::commit(const onestore::Transaction& transaction) {
  return write_file(transaction.length, [&](SectionFileIo& file) { return commit_transaction(file, transaction); });
}

WriteResult SectionStorage::replace_whole(const EditSnapshot&, std::span<const std::uint8_t>) {
  return write_fail(IoError(IoErrorKind::Unsupported, "This storage cannot replace a section file whole"),
                    CommitState::NotCommitted);
}

}  // namespace notebook
