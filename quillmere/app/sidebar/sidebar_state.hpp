// What the sidebar keeps between frames: the folded rows and the held section row. Both last as long as
// the window and are never written to the settings; the rows themselves are declared anew every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "quillmere/library/library.hpp"
#include "ui/ui.hpp"

namespace quillmere {

// One visible row of a notebook as the frame laid it out: its path inside the notebook, its top and
// bottom in window points, how deep it is nested (1 for the notebook's top level) and whether it is a
// section group.
struct SidebarRow {
  std::string path;
  float top = 0;
  float bottom = 0;
  std::uint32_t depth = 1;
  bool group = false;
  friend bool operator==(const SidebarRow&, const SidebarRow&) = default;
};

enum class SectionDragPhase : std::uint8_t { None, Pressed, Lifted };

// A section row held with the primary button. Groups are named by their path inside the notebook; none
// is the notebook's top level. An anchor is the section the held one goes before; none is the end.
struct SectionDrag {
  SectionDragPhase phase = SectionDragPhase::None;
  ui::Point press;
  float grab = 0;  // the pointer's height inside the row at the press
  bool moved = false;  // the pointer went more than 4 points from the press
  std::string path;    // the section held
  LibraryKey key{};
  std::size_t notebook = 0;  // its notebook's index in the open-notebook list
  std::optional<std::string> source_group;
  std::optional<std::string> start_anchor;
  std::optional<std::string> target_group;
  std::optional<std::string> anchor;
  bool into_group = false;  // the target was found on the middle half of its group's row
  float row_top = 0;  // the held row's top when it was pressed, window points
  float row_height = 0;
  bool drop = false;  // the button came up
  friend bool operator==(const SectionDrag&, const SectionDrag&) = default;
};

struct SidebarState {
  std::set<std::string> collapsed_paths;  // notebook and group paths whose children are hidden
  SectionDrag drag;
};

}  // namespace quillmere
