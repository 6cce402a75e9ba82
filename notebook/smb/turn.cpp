// The publication turn: a waiting LOCK of the turn marker on a handle of its own.
#include "notebook/smb/turn.hpp"

#include <utility>
#include <vector>

namespace notebook::smb {
namespace {

// SMB2_LOCKFLAG_EXCLUSIVE_LOCK without FAIL_IMMEDIATELY: the server keeps the request pending until
// the range is free.
constexpr std::uint32_t kWaitingExclusive = 0x02;

}  // namespace

IoResult<ShareFile> smb_wait_turn(ShareConnection& connection, std::string_view path,
                                  std::chrono::milliseconds patience) {
  auto file = smb_open_file(connection, path, access::GenericRead, share_access::All, disposition::Open,
                            create_option::NonDirectoryFile);
  if (!file) return std::unexpected(file.error());
  const LockElement turn{kTurnMarker, 1, kWaitingExclusive};
  std::vector<SmbRequest> requests;
  requests.push_back(SmbRequest{command::Lock, encode_lock(file->file_id, std::span(&turn, 1)), 0, 1, false});
  auto answers = detail::exchange_on(connection, std::move(requests), patience);
  if (!answers) return std::unexpected(answers.error());
  const SmbResponse& answer = answers->front();
  if (answer.header.command == command::Lock && answer.header.status == status::Cancelled) {
    return io_fail(IoErrorKind::WouldBlock, "Another writer kept its turn at the file");
  }
  auto body = smb_response_for(connection, command::Lock, answer);
  if (!body) return std::unexpected(body.error());  // the handle closes quietly as it goes
  if (auto locked = decode_reserved4(*body, "LOCK"); !locked) return detail::malformed_answer(connection, locked.error());
  return std::move(*file);
}

}  // namespace notebook::smb
