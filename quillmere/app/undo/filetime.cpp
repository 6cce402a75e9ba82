// The wall clock as a FILETIME; see the header.
#include "quillmere/app/undo/filetime.hpp"

namespace quillmere {

std::uint64_t filetime_at(std::chrono::system_clock::time_point at) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  if (since < 0) return kUnixEpochFiletime;
  return kUnixEpochFiletime + static_cast<std::uint64_t>(since) / 100;
}

std::uint64_t filetime_now() { return filetime_at(std::chrono::system_clock::now()); }

}  // namespace quillmere
