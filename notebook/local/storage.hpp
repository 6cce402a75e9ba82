// Section file storage: every whole read of a section file and every change written into one.
//
// Three rules. A change is written only into a file whose first 1024 bytes and length are still those it
// was prepared against (the edit snapshot). The transaction count in the header (cTransactionsInLog,
// bytes 96..100), which makes a change visible to readers, is written after everything it refers to,
// alone and synchronized. Each write reports how far it got (CommitState), so that the caller can tell a
// change that surely did not happen from one that may have.
//
// Commit order on the open file:
//   1 verify the snapshot (the bytes 0..1024 and that the file ends at `length`)
//   2 nothing to write (no append, no patches, header equal to base): synchronize and stop
//   3 append at `length`; 4 each patch in order; 5 synchronize
//   6 header bytes 100..212, then 252..1024; 7 synchronize
//   8 when the count changes: the four count bytes 96..100 in one write, synchronize
//   9 header bytes 212..252 (guidFileVersion, nFileVersionGeneration, guidDenyReadFileVersion), synchronize
// A failure in steps 1 to 7 is NotCommitted; in 8 and 9, and a failed synchronization in 2, Unknown.
// The count is written whole: written a byte at a time, a count going from 255 to 256 would read 511
// between the two writes, more transactions than the log holds, and a crash there would leave a file
// that does not open.
//
// Every local operation but the snapshot takes the process-wide file lock and a non-blocking exclusive
// advisory lock (flock) on the file, and checks once locked that the path still names the file it opened.
//
// The sequences are written once, over an open file (SectionFileIo), and serve every storage: a local
// file descriptor, or an open file on a share, whose writes are queued and sent at each synchronization
// point. A storage only opens the file for a write and closes it again (`write_file`); what is written,
// and in which order, is the sequence's.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/error.hpp"
#include "notebook/errors/write_result.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/commit.hpp"

namespace notebook {

// A section file's first 1024 bytes and its length.
struct EditSnapshot {
  std::vector<std::uint8_t> header;
  std::uint64_t length = 0;
  friend bool operator==(const EditSnapshot&, const EditSnapshot&) = default;
};

inline constexpr std::uint64_t kNoSizeLimit = std::numeric_limits<std::uint64_t>::max();

// An open section file as the commit steps use it. Calls may be interrupted (Interrupted); the steps
// repeat those.
class SectionFileIo {
 public:
  virtual ~SectionFileIo() = default;
  virtual IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
  virtual IoResult<std::size_t> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  virtual IoResult<void> sync() = 0;
};

// A local file descriptor as a SectionFileIo; it does not own the descriptor.
class LocalFileIo final : public SectionFileIo {
 public:
  explicit LocalFileIo(int fd) : fd_(fd) {}
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
  IoResult<std::size_t> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  IoResult<void> sync() override;

 private:
  int fd_;
};

// A local section file open and locked, with the process-wide file lock held. Released in this order:
// the advisory lock, the file, the process-wide lock. Dropped without `release`, the same happens with
// failures ignored. A guard dropped while an exception unwinds through it poisons the process-wide lock
// for good: the file may have been left half-written, so every later local file operation fails with
// "A file operation panicked in this process".
class FileGuard {
 public:
  FileGuard(FileGuard&& other) noexcept;
  FileGuard& operator=(FileGuard&&) = delete;
  FileGuard(const FileGuard&) = delete;
  ~FileGuard();

  int fd() const { return fd_; }
  LocalFileIo io() const { return LocalFileIo(fd_); }
  IoResult<void> release();

 private:
  friend IoResult<FileGuard> lock_section_file(const std::string& path, bool write);
  FileGuard(std::unique_lock<std::mutex> lock, int fd);

  std::unique_lock<std::mutex> lock_;
  int unwinding_ = 0;  // exceptions in flight when the guard was made
  int fd_ = -1;
  bool locked_ = false;
};

// The file at `path` opened (for writing when `write`) and locked. Held by another program: waited
// for up to two seconds, then WouldBlock.
// Found replaced under its path once locked: a read opens the new file (three tries in all), a write is
// refused; both ResourceBusy, the file left as it is.
IoResult<FileGuard> lock_section_file(const std::string& path, bool write);
// The whole file, read under the guard until its start reads the same twice and its header's expected
// length fits what was read (at most three attempts, then WouldBlock). Over `limit` bytes: FileTooLarge.
IoResult<std::vector<std::uint8_t>> read_file_consistently(const std::string& path, std::uint64_t limit);
// The attempts of read_file_consistently on a file already open and locked.
IoResult<std::vector<std::uint8_t>> read_consistently(SectionFileIo& file, std::uint64_t limit);
// One positioned write of all the bytes; interrupted writes are repeated.
IoResult<void> write_all(SectionFileIo& file, std::uint64_t offset, std::span<const std::uint8_t> bytes);
IoResult<void> verify_edit_snapshot(SectionFileIo& file, std::span<const std::uint8_t> header, std::uint64_t length);
// A header that is not 1024 bytes or a patch outside the file's length plus the appended bytes is
// refused (InvalidInput, NotCommitted) before anything is read or written.
WriteResult commit_transaction(SectionFileIo& file, const onestore::Transaction& transaction);
// Marks the file changed without changing its content: new guidFileVersion and guidDenyReadFileVersion,
// generation + 1.
WriteResult renew_file_version(SectionFileIo& file, const EditSnapshot& snapshot);
WriteResult renew_file_version(SectionFileIo& file, const EditSnapshot& snapshot, const onestore::RandomSource& random);
// Writes guidAncestor and crcName (bytes 128..148) for the file the section came from: the header read
// in one read (fewer than 1024 bytes: UnexpectedEof) must parse (else InvalidData with the store's
// failure); the 20 bytes go in one write (fewer written: WriteZero), then a synchronization. The edit
// snapshot is not compared.
IoResult<void> write_ancestor_fields(SectionFileIo& file, const onestore::Guid& ancestor, std::string_view file_name);
IoResult<void> write_file_ancestor(const std::string& path, const onestore::Guid& ancestor, std::string_view file_name);
// The replacement of a section file: the snapshot checked on the open file, then `put_in_place` (the
// storage's rename of the replacement over the file). A failed check is NotCommitted; the rename reports
// its own state.
WriteResult replace_after_check(SectionFileIo& file, const EditSnapshot& snapshot,
                                const std::function<WriteResult()>& put_in_place);
// Renames `replacement` over `path` when the file there still matches the snapshot.
WriteResult replace_section_file(const std::string& path, const EditSnapshot& snapshot, const std::string& replacement);

// Where a section file's whole replacement is written before it is renamed over the file: beside it,
// hidden, under a name no listing takes for a section.
std::string replacement_path(const std::string& path);
// The steps of a whole replacement, in order; a test may stop the process before any of them.
enum class ReplaceStep { WriteBeside, SyncBeside, Rename, SyncFolder };
using ReplaceHook = std::function<void(ReplaceStep)>;
// Puts `image` in place of the section file at `path` in an order a crash cannot break: a replacement
// left by an earlier attempt removed, the image written beside the file (replacement_path) and
// synchronized, renamed over the file under its lock once the file is checked against `snapshot`, the
// folder synchronized. Until the rename the file is untouched and a failure removes what was written
// beside it (NotCommitted); a failed folder synchronization after it is Unknown. Held by another
// writer: WouldBlock, NotCommitted.
WriteResult replace_local_file(const std::string& path, const EditSnapshot& snapshot, std::span<const std::uint8_t> image,
                               const ReplaceHook& before = {});

// Synchronizes a file, or a folder so that the entries made in it survive a crash; interrupted calls
// are repeated.
IoResult<void> sync_path(const std::string& path, bool folder);
// The folder that holds `path` ("." for a bare name).
std::string parent_folder(const std::string& path);
// Renames a file, failing with AlreadyExists when the target exists; every failure is worded `what`
// and the system's text. Where the file system has no rename that refuses (RENAME_NOREPLACE), a hard
// link and the removal of the old name do the same for a file; a folder is then refused as the link is.
IoResult<void> rename_without_replacing(const std::string& from, const std::string& to, std::string_view what);

// A step of a write, run on the section file while a storage holds it open for writing.
using FileStep = std::function<WriteResult(SectionFileIo& file)>;

// The four operations the synchronization worker needs of the storage that holds a section. A storage
// reads and snapshots the file in its own way; its two writes are the one renewal and the one commit
// sequence, each run on the file that `write_file` opens.
class SectionStorage {
 public:
  virtual ~SectionStorage() = default;
  virtual IoResult<std::vector<std::uint8_t>> read_whole_file() = 0;
  virtual IoResult<EditSnapshot> take_snapshot() = 0;
  // Opens the file for a change prepared against a file of `length` bytes, runs `step` on it and
  // closes it again. A failed open is NotCommitted; a failure to close after a successful step is
  // Committed; after a failed step, the step's failure is the result.
  virtual WriteResult write_file(std::uint64_t length, const FileStep& step) = 0;
  // renew_file_version and commit_transaction on the file write_file opens. Virtual only so that a
  // test's storage can count them; the sequences are never replaced.
  virtual WriteResult renew_version(const EditSnapshot& snapshot);
  virtual WriteResult commit(const onestore::Transaction& transaction);
  // Puts `image` in place of the whole file, which must still match `snapshot`, so that a crash leaves
  // either file whole. Unsupported, NotCommitted, where a storage has no such replacement.
  virtual WriteResult replace_whole(const EditSnapshot& snapshot, std::span<const std::uint8_t> image);
  // The turn among this program's writers of the file, waited for while another writer holds it and
  // held until the returned holder goes: a pass that takes it before its snapshot publishes against a
  // file no such writer changes meanwhile. None where a storage has no turns (a local file, whose one
  // writer per machine the advisory lock keeps). A turn that stays taken past the storage's patience
  // is WouldBlock.
  virtual IoResult<std::shared_ptr<void>> wait_turn() { return nullptr; }
};

IoResult<std::vector<std::uint8_t>> read_local_file(const std::string& path);
// The first 1024 bytes and the size, without locks; a file under 1024 bytes is UnexpectedEof.
IoResult<EditSnapshot> open_local_snapshot(const std::string& path);
// lock_section_file for writing, the step, the release (a failed release after a successful step:
// Committed).
WriteResult write_local_file(const std::string& path, const FileStep& step);
WriteResult renew_local_version(const std::string& path, const EditSnapshot& snapshot);
WriteResult commit_local_file(const std::string& path, const onestore::Transaction& transaction);

class LocalSectionStorage final : public SectionStorage {
 public:
  explicit LocalSectionStorage(std::string path) : path_(std::move(path)) {}
  IoResult<std::vector<std::uint8_t>> read_whole_file() override { return read_local_file(path_); }
  IoResult<EditSnapshot> take_snapshot() override { return open_local_snapshot(path_); }
  // The local lock checks the file against the length under the lock, in the step's snapshot check.
  WriteResult write_file(std::uint64_t, const FileStep& step) override { return write_local_file(path_, step); }
  WriteResult replace_whole(const EditSnapshot& snapshot, std::span<const std::uint8_t> image) override {
    return replace_local_file(path_, snapshot, image);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace notebook
