// What the commands remember between frames: the ribbon's toolbar choices (the colours last chosen on
// the highlight and font colour buttons, the recent bullet and numbering styles, the pen) and the recent
// fonts, and which commands of subsystems the program lacks have said so already. The toolbar's defaults
// are the settings file's: yellow highlight, red font colour (COLORREF, 0x00BBGGRR), pen 0.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillmere {

struct Toolbar {
  std::optional<std::uint32_t> highlight = 0x00FFFF;
  std::optional<std::uint32_t> font_color = 0x0000FF;
  std::vector<std::uint64_t> bullets;    // most recent first, at most five
  std::vector<std::uint64_t> numbering;  // most recent first, at most five
  std::uint64_t pen = 0;
  friend bool operator==(const Toolbar&, const Toolbar&) = default;
};

struct CommandMemory {
  Toolbar toolbar;
  std::vector<std::string> recent_fonts;  // most recent first, at most five
  std::set<std::string, std::less<>> told_unavailable;  // the lines said once
};

inline constexpr std::size_t kRecentChoices = 5;

// Moves the value to the front of the list, dropping an earlier copy and keeping at most five.
template <class T>
void remember_recent(std::vector<T>& list, const T& value) {
  std::erase(list, value);
  list.insert(list.begin(), value);
  if (list.size() > kRecentChoices) list.resize(kRecentChoices);
}

}  // namespace quillmere
