// The publication turn: a waiting LOCK of the turn marker on a handle of its own.
#include "notebook/smb/turn.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace notebook::smb {
namespace {

// SMB2_LOCKFLAG_EXCLUSIVE_LOCK without FAIL_IMMEDIATELY: the server keeps the request pending until
// the range is free.
constexpr std::uint32_t kWaitingExclusive = 0x02;

// A server can miss waking a waiting LOCK when the holder closes (smbd does so now and then under
// load): the wait is asked again each round, so a missed wake-up costs a round, not the whole patience.
constexpr std::chrono::milliseconds kRound{2000};

// The answer to a LOCK that was not cancelled: the turn on `file`, or the LOCK's failure.
IoResult<ShareFile> held_turn(ShareConnection& connection, ShareFile file, const SmbResponse& answer) {
  auto body = smb_response_for(connection, command::Lock, answer);
  if (!body) return std::unexpected(body.error());  // the handle closes quietly as it goes
  if (auto locked = decode_reserved4(*body, "LOCK"); !locked) return detail::malformed_answer(connection, locked.error());
  return file;
}

}  // namespace

IoResult<ShareFile> smb_wait_turn(ShareConnection& connection, std::string_view path,
                                  std::chrono::milliseconds patience) {
  auto file = smb_open_file(connection, path, access::GenericRead, share_access::All, disposition::Open,
                            create_option::NonDirectoryFile);
  if (!file) return std::unexpected(file.error());
  const LockElement turn{kTurnMarker, 1, kWaitingExclusive};
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    std::vector<SmbRequest> requests;
    requests.push_back(SmbRequest{command::Lock, encode_lock(file->file_id, std::span(&turn, 1)), 0, 1, false});
    auto answers = detail::exchange_on(connection, std::move(requests),
                                       std::clamp(left, std::chrono::milliseconds{0}, kRound));
    if (!answers) return std::unexpected(answers.error());
    const SmbResponse& answer = answers->front();
    if (answer.header.command == command::Lock && answer.header.status == status::Cancelled) {
      if (left > kRound) continue;
      return io_fail(IoErrorKind::WouldBlock, "Another writer kept its turn at the file");
    }
    return held_turn(connection, std::move(*file), answer);
  }
}

}  // namespace notebook::smb
