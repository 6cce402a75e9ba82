// The wall clock as a FILETIME: 100-nanosecond steps since 1601-01-01 00:00 UTC, the stamp of every edit
// the application queues and the "now" of the sync texts. A clock set before 1970 stamps 1970-01-01
// itself, so that no stamp wraps around or goes before what the section files take.
#pragma once

#include <chrono>
#include <cstdint>

namespace quillmere {

// 1970-01-01 00:00 UTC as a FILETIME.
inline constexpr std::uint64_t kUnixEpochFiletime = 116'444'736'000'000'000ull;

// `at` as a FILETIME: seconds × 10,000,000 + nanoseconds ÷ 100 + kUnixEpochFiletime; kUnixEpochFiletime
// for a time before 1970.
std::uint64_t filetime_at(std::chrono::system_clock::time_point at);
// The system clock now, as filetime_at gives it.
std::uint64_t filetime_now();

}  // namespace quillmere
