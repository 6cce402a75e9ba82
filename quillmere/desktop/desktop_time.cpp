#include "quillmere/desktop/desktop_time.hpp"

#include <langinfo.h>

#include "quillmere/desktop/file_texts.hpp"

namespace quillmere {

std::string format_time(const std::tm& time, const char* pattern) {
  char text[256];
  return replace_invalid_utf8(std::string_view(text, std::strftime(text, sizeof text, pattern, &time)));
}

std::string format_time_of_day(const std::tm& time) {
  const char* am = nl_langinfo(AM_STR);
  return format_time(time, am != nullptr && *am != '\0' ? "%-I:%M %p" : "%H:%M");
}

std::optional<std::tm> filetime_local_tm(std::uint64_t filetime) {
  const auto seconds =
      static_cast<std::time_t>(static_cast<std::int64_t>(filetime / kFiletimeUnitsPerSecond) - kFiletimeEpochSeconds);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return local;
}

std::pair<std::string, std::string> format_filetime(std::uint64_t filetime) {
  const std::optional<std::tm> local = filetime_local_tm(filetime);
  if (!local) return {};
  return {format_time(*local, "%A, %B %-d, %Y"), format_time_of_day(*local)};
}

std::string format_local_date(std::uint64_t filetime) {
  const std::optional<std::tm> local = filetime_local_tm(filetime);
  return local ? format_time(*local, "%x") : std::string();
}

}  // namespace quillmere
