// The wall clock as a FILETIME; see the header.
#include "quillmere/app/undo/filetime.hpp"

#include <langinfo.h>

namespace quillmere {

std::uint64_t filetime_at(std::chrono::system_clock::time_point at) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  if (since < 0) return kUnixEpochFiletime;
  return kUnixEpochFiletime + static_cast<std::uint64_t>(since) / 100;
}

std::uint64_t filetime_now() { return filetime_at(std::chrono::system_clock::now()); }

namespace {
constexpr std::int64_t kTicksPerSecond = 10'000'000;
}  // namespace

std::string local_time_text(const std::tm& time, const char* pattern) {
  char text[96];
  return std::string(text, std::strftime(text, sizeof text, pattern, &time));
}

std::optional<std::tm> filetime_local_time(std::uint64_t filetime) {
  const auto seconds = static_cast<std::time_t>(
      (static_cast<std::int64_t>(filetime) - static_cast<std::int64_t>(kUnixEpochFiletime)) / kTicksPerSecond);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return local;
}

std::string time_of_day_text(const std::tm& time) {
  const char* am = nl_langinfo(AM_STR);
  if (am == nullptr || *am == '\0') return local_time_text(time, "%H:%M");
  return local_time_text(time, "%-I:%M %p");
}

std::pair<std::string, std::string> filetime_date_texts(std::uint64_t filetime) {
  const std::optional<std::tm> local = filetime_local_time(filetime);
  if (!local) return {};
  return {local_time_text(*local, "%A, %B %-d, %Y"), time_of_day_text(*local)};
}

}  // namespace quillmere
