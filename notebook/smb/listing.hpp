// Listing a folder of a share strictly, and watching a folder for changes.
//
// FileDirectoryInformation, the entries of a QUERY_DIRECTORY answer (little-endian): 0 NextEntryOffset
// u32 (0 for the last entry); 4 FileIndex u32; 8 CreationTime, 16 LastAccessTime, 24 LastWriteTime,
// 32 ChangeTime (u64 FILETIME each); 40 EndOfFile (i64); 48 AllocationSize (i64); 56 FileAttributes
// u32; 60 FileNameLength u32 (bytes); 64 FileName (UTF-16LE). A sound buffer holds at most 65536 bytes
// and at least one entry; each entry has a non-zero, even name length that fits in what remains; a
// non-zero NextEntryOffset is below what remains, a multiple of 8 and at least 64 plus the name length,
// and leaves at least 64 bytes; after the last entry's name at most 7 bytes follow. Names must be valid
// UTF-16 without a zero character, "/" or "\"; EndOfFile must not be negative. Anything else makes the
// whole listing fail with InvalidData.
//
// FILE_NOTIFY_INFORMATION, the entries of a CHANGE_NOTIFY answer: 0 NextEntryOffset u32 (0 for the
// last, else a multiple of 4 inside the buffer); 4 Action u32; 8 FileNameLength u32 (bytes); 12 FileName
// (UTF-16LE, relative to the watched folder, "\" between names).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/error.hpp"
#include "notebook/smb/connection.hpp"
#include "notebook/smb/wire.hpp"

namespace notebook::smb {

struct ShareEntry {
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t modified = 0;  // FILETIME
  std::uint32_t attributes = 0;
  friend bool operator==(const ShareEntry&, const ShareEntry&) = default;
};

// The folder's entries ordered by the bytes of their names, without "." and "..". The empty path is the
// share root. More names than `limit` fail with FileTooLarge; a name listed twice with ResourceBusy.
IoResult<std::vector<ShareEntry>> smb_list_directory(ShareConnection& connection, std::string_view path,
                                                     std::uint64_t limit);
// The entries of one QUERY_DIRECTORY buffer, in server order.
IoResult<std::vector<ShareEntry>> parse_directory_entries(ByteSpan buffer);

// What a watch reports: the changed names (relative to the watched folder, "/" between names), or
// `overflow` when the server lost track and the folder should be listed again.
struct ShareChanges {
  std::vector<std::string> paths;
  bool overflow = false;
};
IoResult<ShareChanges> parse_change_notifications(ByteSpan buffer);

// A live change subscription on a folder. The callbacks run on the connection's runtime thread (`ended`
// on the thread that tears the connection down, when that ends it), so they must not block on the
// connection; `ended` is called once, with NotConnected, when a started subscription ends by itself (the
// connection went, the folder was closed by the server). Dropping the watch ends it without calling
// `ended`.
class ShareWatch {
 public:
  struct State;
  explicit ShareWatch(std::shared_ptr<State> state);
  ShareWatch(const ShareWatch&) = delete;
  ShareWatch& operator=(const ShareWatch&) = delete;
  ~ShareWatch();

 private:
  std::shared_ptr<State> state_;
};

namespace notify_filter {
// File and folder names, attributes, sizes and last-write times.
inline constexpr std::uint32_t Default = 0x1 | 0x2 | 0x4 | 0x8 | 0x10;
}

// What the start of a subscription fails with when the server answers its first request with this
// failure status; the status is carried along.
IoError refused_subscription(std::uint32_t status);

// Opens the folder and starts the subscription; set-up is bounded by the connection's time-out. The
// watch is returned once its first request is pending at the server (or answered with changes); a first
// answer that refuses it fails the start instead, and `ended` is then never called. Failures: TimedOut
// (the connection is then torn down); NotConnected without a session; Unsupported when the server does
// not offer change notification; NotFound for a missing folder; the folder's opening failures as
// smb_create gives them; Other carrying the client's failure for anything else.
IoResult<std::unique_ptr<ShareWatch>> smb_watch_directory(ShareConnection& connection, std::string_view path,
                                                          bool whole_tree, std::uint32_t filter,
                                                          std::function<void(ShareChanges)> changed,
                                                          std::function<void(IoError)> ended);

}  // namespace notebook::smb
