// Edit times from the system clock or the calling thread's override (the two clock forms are in edit_time.hpp).
#include "onestore/write/edit_time.hpp"

#include <chrono>

namespace onestore {

namespace {

constexpr std::uint64_t kFiletimeUnixEpoch = 116444736000000000ull;
constexpr std::uint64_t kFiletimePerSecond = 10000000ull;
constexpr std::uint64_t kUnixTime32Epoch = 315532800ull;  // 1980-01-01 00:00:00 UTC

thread_local std::optional<std::uint64_t> t_edit_time_override;

Result<EditTime> edit_time_from_unix_seconds(std::uint64_t u) {
  if (u < kUnixTime32Epoch || u - kUnixTime32Epoch > 0xFFFFFFFFull) {
    return fail("System time exceeds the Time32 range", 0);
  }
  return EditTime{static_cast<std::uint32_t>(u - kUnixTime32Epoch), u * kFiletimePerSecond + kFiletimeUnixEpoch};
}

}  // namespace

std::optional<std::uint64_t> edit_time_override() { return t_edit_time_override; }

void set_edit_time_override(std::optional<std::uint64_t> filetime) { t_edit_time_override = filetime; }

ScopedEditTimeOverride::ScopedEditTimeOverride(std::optional<std::uint64_t> filetime)
    : previous_(t_edit_time_override) {
  t_edit_time_override = filetime;
}

ScopedEditTimeOverride::~ScopedEditTimeOverride() { t_edit_time_override = previous_; }

Result<EditTime> edit_time_now() {
  if (t_edit_time_override) {
    const std::uint64_t f = *t_edit_time_override;
    if (f < kFiletimeUnixEpoch) return fail("An edit time precedes the Unix epoch", 0);
    return edit_time_from_unix_seconds(f / kFiletimePerSecond - kFiletimeUnixEpoch / kFiletimePerSecond);
  }
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return fail("System time precedes the Unix epoch", 0);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return edit_time_from_unix_seconds(static_cast<std::uint64_t>(seconds));
}

}  // namespace onestore
