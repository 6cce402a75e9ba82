// The lists of recent choices the commands keep. The toolbar's choices and the recent fonts are settings
// (Settings::toolbar, Settings::recent_fonts), written with the rest of the record.
#pragma once

#include <string>
#include <vector>

#include "quillmere/start/settings.hpp"

namespace quillmere {

inline constexpr std::size_t kRecentChoices = 5;

// Moves the value to the front of the list, dropping an earlier copy and keeping at most five.
template <class T>
void remember_recent(std::vector<T>& list, const T& value) {
  std::erase(list, value);
  list.insert(list.begin(), value);
  if (list.size() > kRecentChoices) list.resize(kRecentChoices);
}

}  // namespace quillmere
