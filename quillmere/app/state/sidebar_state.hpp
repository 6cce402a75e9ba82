// What the sidebar keeps between frames: the folded rows, the unread rows, the held row and where it would
// land. They last as long as the window and are never written to the settings; the rows themselves are
// declared anew every frame.
//
// Rows are named by keys: a notebook's location text and a line feed, then a path inside the notebook (the
// empty text for the notebook itself, so a notebook's key ends with the line feed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "ui/ui.hpp"

namespace quillmere {

// The key of a row: the notebook's location, a line feed, the path inside it.
[[nodiscard]] std::string sidebar_key(std::string_view notebook, std::string_view path);

// One section or group row as the frame saw it: its path inside the notebook, the notebook's number in
// the open-notebook list, where it was laid out last frame (window points) and its `Id`.
struct SidebarRow {
  std::string path;
  std::size_t notebook = 0;
  ui::Rect rect;
  ui::Id id = 0;
  bool group = false;
  friend bool operator==(const SidebarRow&, const SidebarRow&) = default;
};

// Where a dragged row would land: in the group `parent` (a path inside the notebook, empty for its top
// level), before the row `anchor` (none: at the end). `into` is a drop on the group row itself.
struct DropTarget {
  std::string parent;
  std::optional<std::string> anchor;
  bool into = false;
  friend bool operator==(const DropTarget&, const DropTarget&) = default;
};

enum class SectionDragPhase : std::uint8_t { None, Pressed, Lifted };

// A section or group row held with the primary button, and its look for the image that follows the
// pointer (a section's swatch, else the group icon).
struct SectionDrag {
  SectionDragPhase phase = SectionDragPhase::None;
  ui::Point press;
  float grab = 0;      // the pointer's height inside the row at the press
  bool moved = false;  // the pointer went more than 4 points from the press
  std::string path;    // the row held
  bool group = false;
  std::size_t notebook = 0;  // its notebook's number in the open-notebook list
  ui::Id id = 0;             // the row's own `Id`, kept by the image so that the press stays with it
  std::string label;
  std::uint32_t depth = 1;
  std::optional<ui::Rgba> swatch;
  std::string source_parent;                // the group it lies in ("" the top level)
  std::optional<std::string> start_anchor;  // the row that followed it there
  std::optional<DropTarget> target;
  bool drop = false;  // the button came up
  friend bool operator==(const SectionDrag&, const SectionDrag&) = default;
};

struct SidebarState {
  std::set<std::string> folded;               // keys of the folded notebooks and groups
  std::unordered_set<std::string> unread;     // keys of the notebooks, groups and sections with unread pages
  SectionDrag drag;
  std::optional<ui::Rect> drop_indicator;  // the open gap as it was laid out last frame
  std::optional<ui::Id> shown_focus;       // the row last scrolled into view for the keyboard
};

}  // namespace quillmere
