// The publication turn of a section file on a share, which this program's writers of the file take
// one after another.
//
// A writer that means to publish asks for an exclusive LOCK of one byte, the turn marker, on a handle
// of its own that reads the file and lets others do anything; the LOCK does not fail at once but waits
// on the server while another writer holds the turn, and the turn is held until that handle is closed
// (a writer that dies loses it with its connection). Under the turn a writer reads the file, merges
// what others published and writes its change through the usual snapshot (the shared and exclusive
// markers, taken without waiting), so that writers of this program meet neither each other's markers
// nor a header that changed after their snapshot, and wait instead of polling. Programs that do not
// know the turn still meet the markers as before. The marker lies below the other two, far past any
// section file's end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "notebook/errors/error.hpp"
#include "notebook/smb/files.hpp"

namespace notebook::smb {

inline constexpr std::uint64_t kTurnMarker = 0xFFFFFFF9;

// The turn of `path`, waited for up to `patience`: the open handle that holds it. Still held by another
// writer then: WouldBlock "Another writer kept its turn at the file". Failures of the open and of the
// LOCK as they come.
IoResult<ShareFile> smb_wait_turn(ShareConnection& connection, std::string_view path,
                                  std::chrono::milliseconds patience);

}  // namespace notebook::smb
