// Section file storage on an SMB share: the section storage's own sequences (the snapshot check, the
// commit, the version renewal, the ancestor rewrite, the replacement) run on a file open on the share.
//
// An open share file serves those sequences as a SectionFileIo (ShareFileIo). A read at an offset is
// answered from the ranges read when the file was opened when offset and length match one exactly,
// otherwise by a READ. A write is queued, in pieces of at most 65,536 bytes, and nothing is sent until
// the next synchronization, which sends the queued writes and one FLUSH in compounds of at most 16
// requests: a commit costs one flush per synchronization point of its sequence, and a failed flush
// reports the state of the step it belongs to.
//
// Opening for a write: read and write access, others may read and delete but not write, an existing
// file only, never a folder; the shared and the exclusive marker locks and the identity check of the
// SMB layer's snapshot; and, in the same exchange, the header (0..1024) and the two bytes at the last
// byte of the length the change was prepared against (length-1..length+1), which are exactly the reads
// of the snapshot check, so comparing the file with its snapshot costs no exchange of its own. A second
// writer is refused at once with WouldBlock; readers go on. Closing after a successful step can only
// fail as Committed; after a failed step its failure is dropped. This program's own writers of a file
// queue for its publication turn first (wait_turn), so that they meet that refusal only from programs
// that do not take turns.
//
// Reading a whole section file (read_whole_share_file), on one open for reading (others may read, write
// and delete) with a shared snapshot of the header, the file read at most twice:
//   1 the resolved read: a sized read that is not torn, parses as a store without damaged transactions,
//     and whose revisions and object spaces resolve (a protected section's with its key, when the
//     storage has it: without the key its encrypted objects cannot be checked); it ends the read
//   2 otherwise the verified read: a sized read that parses (else InvalidData with the store's failure)
//     without damaged transactions (else InvalidData "Checksum mismatch"); torn again: WouldBlock
//   3 the resolved checks on those bytes in memory; still failing: Unsupported "Password protected"
//     for a protected section, else InvalidData "Can't read this section".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/cache/schema.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/smb/snapshot.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/commit.hpp"

namespace notebook {

// An open share file as the section storage's sequences use it; it does not own the file.
class ShareFileIo final : public SectionFileIo {
 public:
  explicit ShareFileIo(smb::ShareFile& file) : file_(file) {}
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
  // Queues the bytes; the count is always all of them, and a failure shows at the next sync.
  IoResult<std::size_t> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  IoResult<void> sync() override;

 private:
  smb::ShareFile& file_;
};

// Opens the file for a write with `ranges` read in the same exchange, runs `step` on it, closes it.
WriteResult write_share_file(smb::ShareConnection& connection, std::string_view path,
                             std::span<const smb::ByteRange> ranges, const FileStep& step);

// The whole file by the three reads above; a size limit of kNoSizeLimit means none.
IoResult<std::vector<std::uint8_t>> read_whole_share_file(smb::ShareConnection& connection, std::string_view path,
                                                          std::uint64_t limit,
                                                          const std::optional<SectionKey>& key = std::nullopt);
// One exchange: opened for reading, 1024 bytes read at 0 (any other count: UnexpectedEof), closed; the
// length is the size the open reports.
IoResult<EditSnapshot> open_share_snapshot(smb::ShareConnection& connection, std::string_view path);
WriteResult renew_share_version(smb::ShareConnection& connection, std::string_view path, const EditSnapshot& snapshot);
WriteResult commit_share_file(smb::ShareConnection& connection, std::string_view path,
                              const onestore::Transaction& transaction);
// write_ancestor_fields on the file opened for a write with its header read; any failure up to the
// close is NotCommitted.
WriteResult write_share_file_ancestor(smb::ShareConnection& connection, std::string_view path,
                                      const onestore::Guid& ancestor, std::string_view file_name);
// The steps of a replacement on a share, in order; a test may stop the process before any of them.
enum class ShareReplaceStep { WriteBeside, RenameAside, RenameIntoPlace, RemoveAside };
using ShareReplaceHook = std::function<void(ShareReplaceStep)>;

// The replacement on a share, where an open file cannot be renamed over: under the write's open, the
// snapshot checked, the target renamed aside (share_aside_path), the replacement renamed to the target,
// and the aside file removed after the close. When the second rename fails the aside file is renamed
// back: NotCommitted, or Unknown when that fails too. A failure to remove the aside file is Committed.
WriteResult replace_share_file(smb::ShareConnection& connection, std::string_view path, const EditSnapshot& snapshot,
                               std::string_view replacement, const ShareReplaceHook& before = {});
// Where replace_share_file keeps the old file between its two renames.
std::string share_aside_path(std::string_view replacement);
// A whole section file put in place of the one at `path` on the share: what an earlier attempt left
// finished (finish_share_replacement), the image written beside the file (replacement_path) and flushed,
// then replace_share_file. Until the first rename the file is untouched and a failure removes what was
// written beside it (NotCommitted). Another writer holding the file: WouldBlock, NotCommitted.
WriteResult replace_whole_share_file(smb::ShareConnection& connection, std::string_view path,
                                     const EditSnapshot& snapshot, std::span<const std::uint8_t> image,
                                     const ShareReplaceHook& before = {});
// What a whole replacement stopped between its two renames leaves is the old file aside and nothing at
// `path`: it goes back there (true). An aside file beside a file at `path` (stopped after the second
// rename: the replacement is in place) is removed. With `tidy`, a replacement nothing renamed is removed
// too (only a writer about to write one may do that).
IoResult<bool> finish_share_replacement(smb::ShareConnection& connection, std::string_view path, bool tidy);
// Opens the path for deletion (every sharing mode, delete on close), marks it deleted on the open file
// (which the server refuses for a folder that is not empty) and closes it, which removes a file or an
// empty folder.
IoResult<void> remove_share_entry(smb::ShareConnection& connection, std::string_view path);

// The storage of one section file on a share, as the synchronization worker builds it: the share's
// connection, the file's path on the share, the size limit of whole-file reads, and for a protected
// section its key, with which whole-file reads check what they read.
// How long a writer waits for the publication turn before its pass gives up as busy: enough for a team's
// passes one after another, and bounded, since a worker waiting there is not stopped until it ends.
inline constexpr std::chrono::milliseconds kTurnPatience{15000};

class ShareSectionStorage final : public SectionStorage {
 public:
  ShareSectionStorage(std::shared_ptr<smb::ShareConnection> connection, std::string path, std::uint64_t limit,
                      std::optional<SectionKey> key = std::nullopt)
      : connection_(std::move(connection)), path_(std::move(path)), limit_(limit), key_(std::move(key)) {}

  IoResult<std::vector<std::uint8_t>> read_whole_file() override;
  // A file missing where an interrupted replacement left the old one aside is put back first; the
  // first snapshot of a file there removes the old file a replacement left aside after it was done.
  IoResult<EditSnapshot> take_snapshot() override;
  WriteResult write_file(std::uint64_t length, const FileStep& step) override;
  WriteResult replace_whole(const EditSnapshot& snapshot, std::span<const std::uint8_t> image) override;
  // The file's publication turn (smb_wait_turn), waited for up to kTurnPatience.
  IoResult<std::shared_ptr<void>> wait_turn() override;

  const std::string& path() const { return path_; }
  std::uint64_t limit() const { return limit_; }
  smb::ShareConnection& connection() const { return *connection_; }

 private:
  std::shared_ptr<smb::ShareConnection> connection_;
  std::string path_;
  std::uint64_t limit_;
  std::optional<SectionKey> key_;
  bool looked_aside_ = false;
};

}  // namespace notebook
