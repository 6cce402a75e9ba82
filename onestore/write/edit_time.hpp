// Edit times in the two clock forms a store keeps, from one whole second u since the Unix epoch:
// Time32 = u - 315532800 (seconds since 1980-01-01 UTC) and FILETIME = u * 10^7 + 116444736000000000
// (100-ns units since 1601-01-01 UTC). u must lie in 315532800 ..= 315532800 + 0xFFFFFFFF (1980-01-01
// to 2116-02-07 06:28:15 UTC). The calling thread's edit-time override, when set, stands in for the clock,
// so everything written while an edit is applied carries the edit's recorded time.
#pragma once

#include <cstdint>
#include <optional>

#include "onestore/support/error.hpp"

namespace onestore {

struct EditTime {
  std::uint32_t time32 = 0;    // seconds since 1980-01-01 00:00:00 UTC
  std::uint64_t filetime = 0;  // 100-ns units since 1601-01-01 00:00:00 UTC, always whole seconds
  friend bool operator==(const EditTime&, const EditTime&) = default;
};

// The calling thread's edit-time override: nothing, or one FILETIME. Other threads never see it.
std::optional<std::uint64_t> edit_time_override();
void set_edit_time_override(std::optional<std::uint64_t> filetime);

// Sets the calling thread's override for its lifetime and puts back the previous value when it ends,
// on every path out of the scope.
class ScopedEditTimeOverride {
 public:
  explicit ScopedEditTimeOverride(std::optional<std::uint64_t> filetime);
  ~ScopedEditTimeOverride();
  ScopedEditTimeOverride(const ScopedEditTimeOverride&) = delete;
  ScopedEditTimeOverride& operator=(const ScopedEditTimeOverride&) = delete;

 private:
  std::optional<std::uint64_t> previous_;
};

// The override when set, else the system clock, to whole seconds. Failures, all at byte 0:
// override below the Unix epoch "An edit time precedes the Unix epoch"; clock before it "System time
// precedes the Unix epoch"; a second outside the Time32 range "System time exceeds the Time32 range".
Result<EditTime> edit_time_now();

}  // namespace onestore
