// Records the context keeps for the stages after declaration: the display list the painter writes,
// the hit list the next frame's input tests against, the floating layers and those still fading out,
// the keyboard focus order, the accessibility nodes, scrolled-list memories and the tooltip and caret
// bookkeeping. They are defined here, with the context that holds them; the stages that fill them
// (painting, frame end, accessibility, focus navigation, popup lists) live in the layers above.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "draw/edit/clicks.hpp"
#include "draw/model/geometry.hpp"
#include "draw/model/rgba_image.hpp"
#include "ui/lib/event.hpp"
#include "ui/lib/id.hpp"
#include "ui/lib/state.hpp"
#include "ui/text/text.hpp"
#include "ui/theme/theme.hpp"

namespace ui {

// A picture a node shows, shared with the renderer unchanged.
using ImageRef = draw::RgbaImage;

// Sense bits of a hit record: the node's flags word (see `NodeFlag`).
inline constexpr std::uint32_t kSenseClick = 0x01;
inline constexpr std::uint32_t kSenseEdit = 0x02;
inline constexpr std::uint32_t kSenseScroll = 0x04;
inline constexpr std::uint32_t kSenseEvents = 0x20;

// One interactive node as painted, in paint order (later records lie on top).
struct HitRecord {
  Id id = 0;
  Rect rect;  // visible (clipped) rectangle
  std::uint32_t sense = 0;
  std::uint8_t cursor = 255;
};

// A floating layer's transform while it opens or fades: scale about the origin, a vertical offset and
// an opacity.
struct NodeTransform {
  float origin_x = 0, origin_y = 0;
  float scale = 1;
  float offset_y = 0;
  float opacity = 1;
  friend bool operator==(const NodeTransform&, const NodeTransform&) = default;
};

struct RoundedRect {
  Rect rect;
  float radius = 0;
  friend bool operator==(const RoundedRect&, const RoundedRect&) = default;
};

enum class PathMode : std::uint32_t { Filled, Stroked, Blurred, Erased };

// The display list's commands, in back-to-front order; coordinates in window points.
namespace command {
struct Scissor {
  std::optional<Rect> rect;
};
struct Clip {
  std::optional<RoundedRect> clip;
};
struct Transform {
  std::optional<NodeTransform> transform;
};
struct Box {
  Rect rect;
  Rgba fill;
  float radius = 0;
  bool has_gradient = false;
  Rgba gradient_end;
  bool has_border = false;
  Rgba border;
};
struct Line {
  Point from, to;
  Rgba colour;
};
struct Image {
  Rect rect;
  ImageRef image;
};
struct Path {
  Point origin;
  Rgba colour_a, colour_b;
  PathMode mode = PathMode::Filled;
  float width = 0;
  std::string text;  // SVG path data relative to the origin
};
struct Shadow {
  float radius = 0;
  float blur = 0;
  Rect rect;
  Rgba colour;
};
struct Icon {
  Point position;  // top-left corner
  Rgba colour;
  std::string_view svg;  // the application's built-in source, alive until the frame is drawn
};
struct Text {
  Point position;  // the layout's top-left corner
  Rect clip;
  Rgba colour;
  ShapedTextHandle text;
};
struct Surface {
  Id id = 0;
  Rect rect;
};
}  // namespace command

using DrawCommand = std::variant<command::Scissor, command::Clip, command::Transform, command::Box,
                                 command::Line, command::Image, command::Path, command::Shadow,
                                 command::Icon, command::Text, command::Surface>;

// One floating child of the root painted this frame. `start` and `end` count from the display list's
// `base_command_count`.
struct LayerRecord {
  Id id = 0;
  Rect rect;
  std::int32_t kind = 0;  // the placement kind
  Rect anchor;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// A layer that closed and still fades out, with copies of its last commands.
struct ClosingLayer {
  std::vector<DrawCommand> commands;
  Instant closed_at;
  Id id = 0;
  Rect rect;
  std::int32_t kind = 0;
  Rect anchor;
};

enum class Orientation : std::uint8_t { Horizontal, Vertical, None };

// One node that can take the keyboard focus, from the last frame end, in depth-first order.
struct FocusEntry {
  std::optional<Id> scope;  // the floating node that holds it; absent in the base layer
  Id group = 0;             // the composite widget, when `group_orientation` is not None
  std::uint8_t group_role = 255;
  Orientation group_orientation = Orientation::None;
  Id id = 0;
  Rect rect;
  bool selected = false;
  bool keys_captured = false;  // focusable or surface: handles Enter, Space, arrows and Escape itself
  bool surface = false;
};

// Action bits of an accessibility node.
inline constexpr std::uint8_t kAccessClick = 0x1;
inline constexpr std::uint8_t kAccessFocus = 0x2;
inline constexpr std::uint8_t kAccessSetValue = 0x4;
inline constexpr std::uint8_t kAccessReplaceSelectedText = 0x8;
inline constexpr std::uint8_t kAccessSetTextSelection = 0x10;

// A text selection inside a text entry: each end a text run node and a character index in it.
struct AccessTextSelection {
  Id anchor_node = 0;
  std::uint64_t anchor_character = 0;
  Id focus_node = 0;
  std::uint64_t focus_character = 0;
  friend bool operator==(const AccessTextSelection&, const AccessTextSelection&) = default;
};

// An accessibility node as the accessibility bridge takes it: a role and the properties the toolkit
// reads and writes. Bounds are in device pixels.
struct AccessNode {
  std::uint8_t role = 0;
  std::vector<Id> children;
  std::optional<std::string> label;
  std::optional<std::string> description;
  std::optional<std::string> value;
  std::optional<std::string> keyboard_shortcut;  // the chord that does what the node does ("Ctrl+B")
  std::optional<std::string> placeholder;        // a text entry's hint while it is empty
  std::optional<std::array<double, 4>> bounds;
  std::optional<bool> toggled;
  bool has_popup_menu = false;
  std::optional<bool> expanded;
  std::optional<Id> active_descendant;
  std::optional<Orientation> orientation;
  std::optional<bool> selected;
  std::optional<std::uint32_t> level;  // a tree item's nesting, 1 at the top
  std::optional<std::array<std::uint64_t, 2>> grafted_tree;
  bool disabled = false;
  std::uint8_t actions = 0;
  // Text entries and the text runs inside them (character lists hold one entry per character of the
  // value; positions and widths are in the run's own units, before its transform).
  bool read_only = false;
  std::optional<std::array<double, 6>> transform;  // a, b, c, d, tx, ty, applied to the children
  std::optional<float> font_size;
  std::optional<bool> right_to_left;
  std::vector<std::uint8_t> character_lengths;  // bytes of each character of the value
  std::vector<float> character_positions;
  std::vector<float> character_widths;
  std::vector<std::uint8_t> word_starts;  // character indices
  std::optional<Id> next_on_line;
  std::optional<Id> previous_on_line;
  std::optional<AccessTextSelection> text_selection;
  friend bool operator==(const AccessNode&, const AccessNode&) = default;
};

// A scrolled popup list's memory between frames.
struct ListScroll {
  std::optional<std::size_t> anchor;  // highlighted item last scrolled into view
  std::vector<std::pair<std::size_t, double>> rows;  // (item, offset from the viewport's top)
  double current = 0;
  double target = 0;
};

struct TooltipRequest {
  enum class Show : std::uint8_t { None, Suppressed, From };
  Id anchor = 0;
  std::uint64_t frame = 0;  // of the latest request
  Show show = Show::None;
  Instant show_from;  // when `show` is From
};

struct CaretBlink {
  std::optional<Instant> epoch;
  Id id = 0;
  std::uint64_t frame = 0;
};

// Where the focused text field's caret stands, relative to the field's node, so that the input
// method's candidate window can follow it once the frame is laid out.
struct FieldCaret {
  Id id = 0;
  draw::Rectangle rect;
};

// The last primary press, for multi-click counting.
using ClickTracker = draw::ClickCounter;

enum class SubmenuTimer : std::uint8_t { Idle, Due, Done };

// One open popup, bottom of the stack first; it also keeps what the popup's content needs between
// frames.
struct PopupEntry {
  std::optional<Id> saved_focus;         // restored when the entry is closed
  std::optional<std::size_t> highlighted;  // an item index of the popup's list
  std::optional<Id> anchor_item;         // for a sub-popup: the item below that opened it
  std::string query;                     // typed filter text
  std::optional<std::array<float, 3>> extra;
  Instant opened_at;
  std::size_t submenu_row = 0;       // the item a sub-popup opening is pending for
  SubmenuTimer submenu_timer = SubmenuTimer::Idle;
  Instant submenu_due;               // when `submenu_timer` is Due
  Id id = 0;
};

}  // namespace ui
