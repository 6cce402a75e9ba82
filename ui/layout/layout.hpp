// The layout pass: a small flexbox over the frame's flat node list. Nodes are rows or columns; a size
// is fixed, fits the node's own content, fills a fraction of an ancestor or fits the children.
// Floating nodes are placed against their anchor inside the window. When a row is too narrow its
// collapsible children first switch to their compact forms, lowest priority first, and then children
// shrink by their rigidity, the least rigid first. Every rectangle ends snapped to device pixels.
//
// The pass walks the list a fixed number of times per axis (widths and x, then heights and y) and
// relies on parents having smaller indexes than their children; only the measuring functions recurse.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "ui/lib/context.hpp"

namespace ui {

// Sizes, positions and rectangles of every node; wraps or ellipsizes texts that do not fit; hides the
// compact forms of collapsible nodes that keep their full form.
void ui_layout_pass(std::span<UiNode> nodes, const std::unordered_map<Id, NodeState>& states, TextContext& text,
                    std::uint64_t frame, float scale);

// The frame end's layout: the pass over this frame's nodes, then each node's rectangle carried into
// its `Id`'s state (created with `last_seen` 0 when missing) with whether it fades its hover
// highlight; a scrollable node also keeps its measured content height, and its scroll offset and
// target are clamped into the new range.
void ui_layout_frame(UiContext& ctx);

// The position on axis `axis` of a floating node of size `size` (`current` is what it has now, which
// differs while a Dropdown grows) in a window of `window` points.
float place_floating(const Placement& placement, int axis, float size, float current, float window);

// The width a node cannot go below, and the part of it its children need, plus padding.
float node_min_width(std::span<const UiNode> nodes, std::size_t index);
float content_min_width(std::span<const UiNode> nodes, std::size_t index);
// `content_min_width` of the first node of this frame with `id`.
std::optional<float> ui_natural_width(const UiContext& ctx, Id id);

// How much of a node's size on `axis` shrinking may not take away (0..1).
float node_rigidity(std::span<const UiNode> nodes, std::size_t index, int axis);

// Scrolls the container so that the target's top meets its top, by the last layout's rectangles.
void ui_scroll_to(UiContext& ctx, Id container, Id target);
// Scrolls the container no further than it takes to show the whole target with `margin` points above and
// below it (its top when it is taller than the view); nothing when it is shown already.
void ui_scroll_to_show(UiContext& ctx, Id container, Id target, float margin = 0);

struct DropItem {
  float start = 0;
  float size = 0;
};
// Where a dragged item of a row lands: the count of other items whose middle lies before `x`.
std::size_t ui_drop_index(std::span<const DropItem> items, std::size_t dragged, float x);

// round(v × scale) / scale, halves away from zero.
float snap_to_pixels(float v, float scale);

}  // namespace ui
