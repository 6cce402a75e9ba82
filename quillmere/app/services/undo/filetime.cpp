// The wall clock as a FILETIME; see the header.
#include "quillmere/app/services/undo/filetime.hpp"

#include "onestore/onestore.hpp"
#include "quillmere/desktop/desktop_time.hpp"

namespace quillmere {

std::uint64_t filetime_at(std::chrono::system_clock::time_point at) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  if (since < 0) return kUnixEpochFiletime;
  return kUnixEpochFiletime + static_cast<std::uint64_t>(since) / 100;
}

std::uint64_t filetime_now() {
  // The thread's edit-time override stands in for the clock, as it does for everything the store writes.
  if (const std::optional<std::uint64_t> fixed = onestore::edit_time_override()) return *fixed;
  return filetime_at(std::chrono::system_clock::now());
}

// The texts are the desktop's own (desktop_time), so every date a page or a dialog shows reads alike.
std::string local_time_text(const std::tm& time, const char* pattern) { return format_time(time, pattern); }

std::optional<std::tm> filetime_local_time(std::uint64_t filetime) { return filetime_local_tm(filetime); }

std::string time_of_day_text(const std::tm& time) { return format_time_of_day(time); }

std::pair<std::string, std::string> filetime_date_texts(std::uint64_t filetime) { return format_filetime(filetime); }

}  // namespace quillmere
