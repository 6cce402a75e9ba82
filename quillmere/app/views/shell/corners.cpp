#include "quillmere/app/views/shell/corners.hpp"

#include <string>

namespace quillmere {

namespace corners_detail {

// Each corner that is rounded, with the colour `colour_of(corner)` chooses for it.
template <class ColourOf>
void fill_each(ui::UiContext& ui, std::span<const ui::PathPoint> corners, ColourOf&& colour_of) {
  for (std::size_t i = 0; i < corners.size(); ++i) {
    if (!(corners[i].radius > 0)) continue;
    const ui::PathCorner corner = ui::ui_round_corner(corners, i);
    // From the curve's start round to its end, then straight back to the point itself.
    std::string text = "M";
    ui::append_path_number(text, corner.start.x - corner.point.x);
    text += ' ';
    ui::append_path_number(text, corner.start.y - corner.point.y);
    text += ui::ui_cubic_path_text(corner, corner.point);
    text += "L0 0Z";
    const std::optional<ui::Rgba> colour = colour_of(corner);
    const bool erase = !colour || colour->a == 0;
    const ui::Rgba fill = erase ? ui::Rgba{0, 0, 0, 1} : *colour;
    ui::ui_insert_command(ui, ui::command::Path{corner.point, fill, fill,
                                                erase ? ui::PathMode::Erased : ui::PathMode::Filled, 0,
                                                std::move(text)});
  }
}

}  // namespace corners_detail

void fill_corners_gradient(ui::UiContext& ui, std::span<const ui::PathPoint> corners, ui::Rgba top_colour,
                           ui::Rgba bottom_colour, float top, float height, std::optional<ui::Rgba> plain) {
  corners_detail::fill_each(ui, corners, [&](const ui::PathCorner& corner) -> std::optional<ui::Rgba> {
    if (!corner.turn) return plain;
    // A shape of no height has no blend to speak of: its top colour.
    const float t = height > 0 ? (corner.point.y - top) / height : 0.0f;
    return ui::color_mix(top_colour, bottom_colour, t);
  });
}

void fill_corners(ui::UiContext& ui, std::span<const ui::PathPoint> corners, std::optional<ui::Rgba> turning,
                  std::optional<ui::Rgba> other) {
  corners_detail::fill_each(ui, corners,
                            [&](const ui::PathCorner& corner) { return corner.turn ? turning : other; });
}

void fill_corners_colour(ui::UiContext& ui, std::span<const ui::PathPoint> corners, std::optional<ui::Rgba> colour) {
  fill_corners(ui, corners, std::nullopt, colour);
}

}  // namespace quillmere
