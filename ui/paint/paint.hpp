// Painting: the laid-out node tree turned into the context's display list, back to front, with the
// hit list the next frame's input tests against.
//
// A node paints, in order: its transform (a floating layer's opening motion), its shadows, its box or
// tab outline, its decorations, its icon or image and text, its hit record, then its in-flow children
// inside its clip, its fade edges and, while the keyboard moved the focus there, its focus ring; state
// commands it changed are restored after it. Hover blends the fill and border towards their hover
// colours with premultiplied alpha. The application may insert commands of its own at
// `base_command_count`, between the base tree and the floating layers.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "ui/lib/context.hpp"
#include "ui/paint/path_text.hpp"

namespace ui {

// Paints node `index` and its in-flow subtree, inside `clip` (none: the whole window) and under the
// transform in force. The node's state must exist (declaring a node creates it).
void ui_paint(UiContext& ctx, std::size_t index, std::optional<Rect> clip, std::optional<NodeTransform> transform);

// Inserts a command at `base_command_count`, which moves on by one.
void ui_insert_command(UiContext& ctx, DrawCommand command);
// A polyline whose corners are rounded by their radius, one pixel-thin lines and corner curves,
// inserted like `ui_insert_command`. An open path's first and last points are never rounded.
void ui_stroke_path(UiContext& ctx, std::span<const PathPoint> points, bool closed, Rgba colour);
std::vector<DrawCommand> stroke_path_commands(std::span<const PathPoint> points, bool closed, Rgba colour);

// The window's cursor over `id`: 255 over a surface (its owner chooses), else the node's cursor, 0
// for none.
std::uint8_t ui_cursor_for(const UiContext& ctx, std::optional<Id> id);

}  // namespace ui
