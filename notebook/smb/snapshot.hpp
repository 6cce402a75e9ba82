// Locked snapshots of section files on a share, and the reads and writes of section files built on them.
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
// What is read or written inside a section file is the section storage's business, not this layer's:
// its sequences (the snapshot check, the commit, the version renewal, the ancestor rewrite) run on the
// open file through smb_read_at, its pending writes and smb_flush_writes, passed in as a step. Here
// are only the opening, locking, identity check and closing around them, and the sized read of a
// whole section image.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "notebook/errors/error.hpp"
#include "notebook/errors/write_result.hpp"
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

// The header and the two bytes at the base's last byte (at 0 for an empty base).
std::vector<ByteRange> base_ranges(std::uint64_t length);

// Locks, identity check and pre-reads on a freshly opened file; on failure the file is dropped.
IoResult<ShareFile> open_share_snapshot(ShareFile file, std::string_view path, bool exclusive,
                                        std::span<const ByteRange> ranges);
// The identity from the two query answers (bodies of QUERY_INFO answers, or their failures). A malformed
// body is InvalidData; the snapshot tears the connection down over it.
IoResult<FileIdentity> parse_file_identity(const IoResult<Bytes>& index_answer, const IoResult<Bytes>& volume_answer);

// The section file's bytes by one verified read under a shared snapshot of the header; a torn read is
// WouldBlock.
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

// Opens `path` for reading and writing (others may read and delete, not write), takes the exclusive
// snapshot of `ranges`, runs `step` on the file and closes it. A failed open or snapshot is
// NotCommitted; a close failure after a successful step is Committed, after a failed one it is dropped.
WriteResult smb_write_under_snapshot(ShareConnection& connection, std::string_view path,
                                     std::span<const ByteRange> ranges,
                                     const std::function<WriteResult(ShareFile&)>& step);

// --- Reading a section image on an open, snapshotted file ---

// The sized read: the 1024 header bytes (the snapshot's pre-read ones when they are there), the bytes up
// to the header's expected length L and whatever follows (read_file_rest: several READs in flight), never
// more than `limit`, then the header again. Torn when the file ends before L or its header changed meanwhile. L below 1024 or above the
// limit, or more bytes than the limit: InvalidData; fewer than 1024 header bytes: UnexpectedEof. The
// buffer grows with what the file holds, never to L at once.
struct SizedRead {
  Bytes bytes;
  bool torn = false;
};
IoResult<SizedRead> read_sized_share_image(ShareFile& file, std::uint64_t limit);
// The verified read: a sized read whose bytes parse as a revision store (InvalidData with the store's
// failure) without damaged transactions (InvalidData "Checksum mismatch"); nothing when it is torn.
IoResult<std::optional<Bytes>> read_share_image(ShareFile& file, std::uint64_t limit);

// Whether a parsed store's content root is an encrypted object; false when it cannot be told.
bool store_is_protected(const onestore::RevisionStore& store);

}  // namespace notebook::smb
