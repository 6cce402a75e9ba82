// Declared nodes. Every frame the application declares its whole interface as a tree of `UiNode`s in
// the context's node list: `ui_add_node` turns a `NodeStyle` into a node, hooks it under the node on
// top of the parent stack (the root for floating nodes) and makes it the parent of what follows until
// the caller pops it. Index order visits parents before children; node 0 is the root. Nodes live for
// one frame; what must outlive it is in the per-`Id` `NodeState`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/lib/records.hpp"

namespace ui {

enum class SizeKind : std::uint32_t { Fixed = 0, Content = 1, Fill = 2, FitChildren = 3 };

// A size along one axis. Fixed: the value in points. Content: the node's own text, icon or image
// plus padding. Fill: the value is a fraction of the inner size of the nearest ancestor whose size
// does not depend on its children. FitChildren: the in-flow children plus padding. Any other kind
// number counts as Content. Rigidity (0..1) is the part of the size that shrinking may not take.
struct SizeSpec {
  std::uint32_t kind = 1;
  float value = 0;
  float rigidity = 0;

  static SizeSpec fixed(float points, float rigidity = 1) { return {0, points, rigidity}; }
  static SizeSpec content(float rigidity = 1) { return {1, 0, rigidity}; }
  static SizeSpec fill(float fraction = 1, float rigidity = 0) { return {2, fraction, rigidity}; }
  static SizeSpec fit_children(float rigidity = 1) { return {3, 0, rigidity}; }
  // The kind as the layout reads it.
  SizeKind size_kind() const { return kind <= 3 ? static_cast<SizeKind>(kind) : SizeKind::Content; }
};

namespace placement_kind {
inline constexpr std::int32_t InFlow = -1;
inline constexpr std::int32_t Below = 0;
inline constexpr std::int32_t Beside = 1;
inline constexpr std::int32_t Dropdown = 2;
inline constexpr std::int32_t AtPoint = 3;
inline constexpr std::int32_t Modal = 4;
inline constexpr std::int32_t Centered = 5;
}  // namespace placement_kind

// In flow, or floating next to the anchor (for AtPoint the anchor's x0, y0 is the point), or in the
// middle of the window (Modal, Centered). Floating nodes are children of the root.
struct Placement {
  std::int32_t kind = placement_kind::InFlow;
  Rect anchor{};

  bool floating() const { return kind != placement_kind::InFlow; }
};

// Node flags; the same word is the sense of the node's hit record.
namespace node_flag {
inline constexpr std::uint32_t clickable = 0x01;
inline constexpr std::uint32_t focusable = 0x02;
inline constexpr std::uint32_t scrollable = 0x04;
inline constexpr std::uint32_t clip_children = 0x08;
inline constexpr std::uint32_t overlay = 0x10;
inline constexpr std::uint32_t surface = 0x20;
inline constexpr std::uint32_t own_layer = 0x40;
}  // namespace node_flag

enum class ShapeKind : std::uint32_t { Rounded = 0, Tab = 1 };

struct NodeShape {
  ShapeKind kind = ShapeKind::Rounded;
  float slant = 0;  // read by Tab
};

enum class WrapMode : std::uint8_t { None = 0, Wrap = 1, Ellipsize = 2 };

inline constexpr std::uint8_t kDirectionRow = 0;
inline constexpr std::uint8_t kDirectionColumn = 1;
inline constexpr std::uint8_t kNoCursor = 255;
inline constexpr std::uint8_t kNoRole = 255;

// Everything a node is declared with. The caller fills every field; the values written here are the
// neutral ones (what a caller writes when it wants nothing), except `width` and `height`, which are
// always given. Borrowed strings need only outlive the call, except `icon` (until the frame is drawn).
struct NodeStyle {
  std::optional<float> font_size{};  // absent: the theme's text size
  std::uint8_t bold = 0;
  std::uint8_t italic = 0;
  std::optional<std::string_view> font_family{};  // absent: the default families
  std::optional<std::string_view> text{};
  std::optional<Rgba> text_color{};  // absent: the theme's text colour
  std::uint8_t text_align = kAlignStart;
  WrapMode wrap = WrapMode::None;
  std::optional<std::string_view> icon{};  // SVG of a 16 × 16 point icon, drawn before the text
  const ImageRef* image = nullptr;         // drawn instead of an icon; the node keeps its own share
  SizeSpec width{};
  SizeSpec height{};
  Point padding{};         // x left and right, y top and bottom
  Point overlay_offset{};  // position of an overlay node inside its parent
  Point offset{};          // added to the laid-out position
  Point fade{};            // widths of the left (x) and right (y) fade-out edges
  std::array<float, 4> inset{};  // left, top, right, bottom
  float radius = 0;
  NodeShape shape{};
  std::optional<Rgba> background{};
  std::optional<Rgba> gradient_end{};
  std::optional<Rgba> shadow_color{};
  std::optional<Rgba> hover_background{};
  std::optional<Rgba> border_color{};
  std::optional<Rgba> hover_border_color{};
  Placement placement{};
  std::uint32_t flags = 0;
  float gap = 0;
  std::uint8_t direction = kDirectionRow;
  std::optional<std::uint32_t> collapse{};  // priority; full form first child, compact form second
  std::uint8_t cursor = kNoCursor;
  std::uint8_t role = kNoRole;
};

// An extra box painted over the node's own, relative to the node's top-left corner.
struct Decoration {
  Rect rect;
  Rgba colour;
  float radius = 0;
};

struct UiNode {
  std::vector<std::size_t> children;  // in declaration order
  std::vector<Decoration> decorations;
  std::optional<AccessNode> access;
  NodeShape shape;
  std::optional<NodeTransform> transform;  // set by the frame end for floating layers
  std::optional<std::uint32_t> collapse;
  SizeSpec width, height;
  Id id = 0;
  std::size_t parent = 0;  // the root is its own parent
  ShapedTextHandle text;   // empty without text
  Rgba text_color;
  std::array<float, 4> inset{};
  std::optional<std::string_view> icon;
  std::optional<ImageRef> image;
  Point padding, overlay_offset, offset, fade;
  // Layout results: size, position relative to the parent, absolute pixel-snapped rectangle.
  float size[2] = {0, 0};
  float position[2] = {0, 0};
  Rect rect;
  std::optional<Rgba> background, gradient_end, shadow_color, hover_background, border_color,
      hover_border_color;
  Placement placement;
  std::uint32_t flags = 0;
  float radius = 0;
  float gap = 0;
  float progress = 1;  // opening progress of a Dropdown
  float content_extent = 0;
  std::uint8_t direction = kDirectionRow;
  std::uint8_t text_align = kAlignStart;
  bool hidden = false;
  WrapMode wrap = WrapMode::None;
  std::uint8_t cursor = kNoCursor;

  bool floating() const { return placement.floating(); }
  bool has(std::uint32_t flag) const { return (flags & flag) != 0; }
  const SizeSpec& spec(int axis) const { return axis == 0 ? width : height; }
};

}  // namespace ui
