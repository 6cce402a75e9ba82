// Locked snapshots of section files on a share, and the section-file operations built on them.
//
// A snapshot takes, in one compound on the open file: a shared LOCK of the shared marker byte (and, for
// a writer, an exclusive LOCK of the exclusive marker byte), the file's index and its volume's serial
// number, and READs of the asked ranges, which become the file's pre-read segments. A second compound
// re-opens the path and asks for the same identity: when the path names another file now, the snapshot
// fails with ResourceBusy. Marker locks last until the file is closed; writers also deny other writers
// through their share access, while readers allow everything.
//
// Answers read: FileInternalInformation (8 bytes): IndexNumber u64, never 0. FileFsVolumeInformation (at
// least 12 bytes): VolumeCreationTime u64, VolumeSerialNumber u32 at 8, then the label.
//
// The section cache's steps work on the open file through smb_read_at, its pending writes and
// smb_flush_writes; those that only check and stamp the header live here, the commit is passed in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "notebook/io/error.hpp"
#include "notebook/io/write_result.hpp"
#include "notebook/smb/files.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/identity.hpp"

namespace notebook::smb {

inline constexpr std::uint64_t kSharedMarker = 0xFFFFFFFB;
inline constexpr std::uint64_t kExclusiveMarker = 0xFFFFFFFD;

struct ByteRange {
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
};

struct FileIdentity {
  std::uint64_t index = 0;
  std::uint32_t volume_serial = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a write was prepared against: the file's first 1024 bytes and its length.
struct WriteBase {
  Bytes header;
  std::uint64_t length = 0;
};

// The header and the two bytes at the base's last byte (at 0 for an empty base).
std::vector<ByteRange> base_ranges(std::uint64_t length);

// Locks, identity check and pre-reads on a freshly opened file; on failure the file is dropped.
IoResult<ShareFile> open_share_snapshot(ShareFile file, std::string_view path, bool exclusive,
                                        std::span<const ByteRange> ranges);
// The identity from the two query answers (bodies of QUERY_INFO answers, or their failures). A malformed
// body is InvalidData; the snapshot tears the connection down over it.
IoResult<FileIdentity> parse_file_identity(const IoResult<Bytes>& index_answer, const IoResult<Bytes>& volume_answer);

// The section file's bytes, checked to parse as a revision store without damaged transactions.
IoResult<Bytes> smb_read_file(ShareConnection& connection, std::string_view path, std::uint64_t limit);

// The section cache's readers of a section image, in the order they are tried.
struct SectionReaders {
  // The image, or nothing when the file is not a plain section image.
  std::function<IoResult<std::optional<Bytes>>(ShareFile&, std::uint64_t limit)> read_plain;
  // The file's bytes, or nothing when the file changed while it was read.
  std::function<IoResult<std::optional<Bytes>>(ShareFile&, std::uint64_t limit)> read_bytes;
  // The section image made from those bytes, or nothing when they are not a section this program reads.
  std::function<IoResult<std::optional<Bytes>>(const Bytes& bytes, std::uint64_t limit)> convert;
};
// A section image; a file that is none: Unsupported "Password protected" for a protected section, else
// InvalidData "Can't read this section".
IoResult<Bytes> smb_read_section(ShareConnection& connection, std::string_view path, std::uint64_t limit,
                                 const SectionReaders& readers);

WriteResult smb_set_header_ancestor(ShareConnection& connection, std::string_view path, const onestore::Guid& ancestor,
                                    std::string_view name);
WriteResult smb_write_file_version(ShareConnection& connection, std::string_view path, const WriteBase& base);
// Opens and snapshots for writing against the base, runs `commit` (the cache's commit of a transaction
// through the file), then closes: a close failure after a successful commit is Committed.
WriteResult smb_commit_file(ShareConnection& connection, std::string_view path, const WriteBase& base,
                            const std::function<WriteResult(ShareFile&)>& commit);
// Puts the prepared file in the target's place, provided the target still matches the base.
WriteResult smb_replace_file(ShareConnection& connection, std::string_view target, const WriteBase& base,
                             std::string_view prepared);

// --- The header steps on an open, snapshotted file ---

// The 1024 header bytes read first, then the expected length's bytes and whatever follows, then the
// header again: nothing when the file changed meanwhile. The bytes must parse as a revision store
// (InvalidData with the store's failure) without damaged transactions (InvalidData "Checksum mismatch").
IoResult<std::optional<Bytes>> read_share_image(ShareFile& file, std::uint64_t limit);
// The file still has the base's header (else ResourceBusy "The file header changed after the edit
// snapshot") and length (else ResourceBusy "The file length changed after the edit snapshot").
IoResult<void> verify_share_base(const WriteBase& base, ShareFile& file);
WriteResult set_share_header_ancestor(ShareFile& file, const onestore::Guid& ancestor, std::string_view name);
WriteResult stamp_share_file_version(ShareFile& file, const WriteBase& base);

// Whether a parsed store's content root is an encrypted object; false when it cannot be told.
bool store_is_protected(const onestore::RevisionStore& store);

}  // namespace notebook::smb
