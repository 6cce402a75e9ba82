// File operations on a connected share: opening files and folders, reading at an offset, reading the rest
// of a file with several READs in flight, queued writes sent in compounds with one flush, closing, and the
// small whole-file operations of a notebook's storage on a share (read a whole file, fetch a section
// header with the file size, ask whether a name is there, create a file, mark it hidden, rename). Paths are relative to the share root, UTF-8, with "/" or "\" between names.
//
// Every exchange runs on the connection's runtime while the caller blocks, bounded by the connection's
// time-out. A failure status from the server leaves the connection usable (except one answering a
// CLOSE); a time-out, a failure of the client, an answer to another command or a malformed answer tears
// the connection down.
//
// Info buffers (little-endian): FileBasicInformation (40 bytes): CreationTime, LastAccessTime,
// LastWriteTime, ChangeTime (u64 each; zero leaves a time unchanged), FileAttributes u32 at 32, Reserved
// u32. FileRenameInformation in its SMB2 form: ReplaceIfExists u8, 7 zero bytes, RootDirectory u64 (0),
// FileNameLength u32 (bytes), FileName (UTF-16LE, "\" between names).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notebook/errors/error.hpp"
#include "notebook/smb/connection.hpp"
#include "notebook/smb/wire.hpp"

namespace notebook::smb {

namespace access {
inline constexpr std::uint32_t GenericRead = 0x80000000, GenericWrite = 0x40000000, Delete = 0x00010000,
                               ReadAttributes = 0x80, WriteAttributes = 0x100;
}
namespace share_access {
inline constexpr std::uint32_t None = 0, Read = 1, Write = 2, Delete = 4, All = 7;
}
namespace disposition {
inline constexpr std::uint32_t Open = 1, Create = 2;
}
namespace create_option {
inline constexpr std::uint32_t DirectoryFile = 0x1, NonDirectoryFile = 0x40, DeleteOnClose = 0x1000;
}
namespace attribute {
inline constexpr std::uint32_t Hidden = 0x2, Directory = 0x10, ReparsePoint = 0x400;
}

struct CreateParams {
  std::string path;  // as checked: "/" between names
  std::uint32_t desired_access = 0;
  std::uint32_t share_access = 0;
  std::uint32_t disposition = 0;
  std::uint32_t options = 0;
};

struct PendingWrite {
  std::uint64_t offset = 0;
  Bytes bytes;
};

struct ReadSegment {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // asked for
  Bytes bytes;               // what came back, never more than asked
};

// An open file or folder. Dropping it closes it if it is still open, ignoring a failure of that close.
class ShareFile {
 public:
  ShareFile() = default;
  ShareFile(std::shared_ptr<ShareConnection> connection, FileId id);
  ShareFile(ShareFile&& other) noexcept;
  ShareFile& operator=(ShareFile&& other) noexcept;
  ShareFile(const ShareFile&) = delete;
  ShareFile& operator=(const ShareFile&) = delete;
  ~ShareFile();

  bool open = false;
  FileId file_id{};
  std::vector<PendingWrite> pending_writes;
  std::vector<ReadSegment> pre_read;
  std::shared_ptr<ShareConnection> connection;
};

// Path checks: an empty path (unless allowed), one holding a zero byte or one of 32768 or more UTF-16
// units gives InvalidInput. The checked path has "/" for every "\".
IoResult<std::string> check_share_path(std::string_view path, bool allow_empty);
IoResult<CreateParams> build_create_request(std::string_view path, std::uint32_t desired_access,
                                            std::uint32_t share_access, std::uint32_t disposition,
                                            std::uint32_t options);
// The name the server is sent: leading separators dropped, "\" between names, UTF-16LE.
Bytes share_relative_name(std::string_view checked_path);

IoResult<CreateResponse> smb_create(ShareConnection& connection, const CreateParams& params);

struct SetInfoRequest {
  FileId file_id{};
  std::uint8_t info_type = 1;
  std::uint8_t info_class = 0;
  Bytes buffer;
};
IoResult<void> smb_set_info(ShareConnection& connection, const SetInfoRequest& request);
IoResult<void> smb_close(ShareFile& file);

// The body of an answer to `expected`, or its failure: another command tears the connection down and
// gives InvalidData; a failure status gives the kind of its table, carrying the status and command.
IoResult<ByteSpan> smb_response_for(ShareConnection& connection, std::uint16_t expected, const SmbResponse& response);
// Empties both slots; the connection fails with NotConnected from then on.
void tear_down_connection(ShareConnection& connection);

IoResult<ShareFile> smb_open_file(ShareConnection& connection, std::string_view path, std::uint32_t desired_access,
                                  std::uint32_t share_access, std::uint32_t disposition, std::uint32_t options);
// At most the buffer's length at `offset`; 0 at or past the end of file (or for an empty buffer).
IoResult<std::size_t> smb_read_at(ShareFile& file, std::uint64_t offset, std::span<std::uint8_t> buffer);
// Adds `bytes` at `offset` to the file's pending writes, in pieces of at most 65,536 bytes; nothing is
// sent until the next flush.
void queue_share_write(ShareFile& file, std::uint64_t offset, ByteSpan bytes);
// Sends every pending write and one FLUSH, in compounds of at most 16 requests.
IoResult<void> smb_flush_writes(ShareFile& file);
IoResult<void> close_share_file(ShareFile file);

// Appends the file's bytes from out.size() on to `out` until the file ends or `out` holds more than
// `most` bytes (the caller tells how it refuses that): READs of the session's read size, several in
// flight, over the `planned` stretch, then stretches past it until one finds the end. The file's pre-read
// segments are not consulted. The buffer grows with what arrives, never to `planned` at once.
IoResult<void> read_file_rest(ShareFile& file, std::uint64_t planned, std::uint64_t most, Bytes& out);
// The whole file when it holds at most `limit` bytes, else FileTooLarge (at once when the size the open
// reports is larger). The buffer is reserved for the reported size, never more than `limit`.
IoResult<Bytes> smb_read_file_limited(ShareConnection& connection, std::string_view path, std::uint64_t limit);
struct FetchedHeader {
  Bytes header;  // exactly 1024 bytes
  std::uint64_t size = 0;
};
IoResult<FetchedHeader> smb_fetch_header(ShareConnection& connection, std::string_view path);
// Whether the path names a file or folder, by the server's own lookup of the name (with its own rule of
// case, the one a CREATE of the name meets): the path opened for its attributes and closed, in one
// compound. NotFound is false; any other failure is returned.
IoResult<bool> smb_path_exists(ShareConnection& connection, std::string_view path);
// A new file with these bytes; a file or folder already there: AlreadyExists.
IoResult<void> smb_create_file(ShareConnection& connection, std::string_view path, ByteSpan bytes);
IoResult<void> smb_set_hidden(ShareConnection& connection, std::string_view path);
IoResult<void> smb_rename(ShareConnection& connection, std::string_view path, std::string_view new_name, bool replace);

namespace detail {
// The single exchange's guards and lock, for one request or a compound: InvalidInput on a runtime
// thread, NotConnected without a session or runtime; a time-out or a failure of the whole exchange tears
// the connection down and is returned. With `patience`, requests the server keeps pending longer are
// cancelled then, and the connection's time-out runs from there.
IoResult<std::vector<SmbResponse>> exchange_on(ShareConnection& connection, std::vector<SmbRequest> requests,
                                               std::optional<Clock::duration> patience = std::nullopt);
// The one request, or its failure; the answer is checked with smb_response_for by the caller.
IoResult<SmbResponse> single_exchange(ShareConnection& connection, SmbRequest request);
// The body of a checked answer, or InvalidData carrying the decoder's failure after a tear-down.
std::unexpected<IoError> malformed_answer(ShareConnection& connection, IoError decoding_failure);
// The READ length and credit charge for a buffer of `wanted` bytes on this session.
std::pair<std::uint32_t, std::uint16_t> read_size(const SmbClient& client, std::size_t wanted);
// Reads [out.size(), end) onto `out`, several READs in flight, each answer taken in order, under one hold
// of the exchange lock; it stops at the first answer shorter than asked or at end of file. A failure
// status ends the run and is its result (the connection kept); any other failure tears the connection
// down and is returned.
IoResult<std::optional<IoError>> read_in_flight(ShareFile& file, std::uint64_t end, Bytes& out);
}  // namespace detail

}  // namespace notebook::smb
