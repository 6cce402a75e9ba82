#include "ui/widgets/scroll_bar.hpp"

#include <algorithm>
#include <limits>

#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"

namespace ui {

namespace scroll_bar_detail {

constexpr float kInset = 4;
constexpr float kTrackMargin = 20;
constexpr float kThickness = 6;
constexpr float kShortestThumb = 28;

ScrollBarAnswer declare(UiContext& ctx, Id thumb, bool vertical, float lowest, float highest, float position,
                        float viewport, Rgba colour) {
  const std::optional<Rect> area = ui_last_rect(ctx, ui_current_parent(ctx));
  if (!area) return {};
  const float length = vertical ? area->y1 - area->y0 : area->x1 - area->x0;
  const std::optional<ScrollThumb> place = scroll_thumb(length, lowest, highest, position, viewport);
  if (!place) return {};

  // The drag reads the previous frame's layout, before the thumb is declared again.
  ScrollBarAnswer answer;
  const UiResponse response = ui_response(ctx, thumb);
  if (ctx.pointer_present) {
    const float p = vertical ? ctx.pointer_position.y - area->y0 : ctx.pointer_position.x - area->x0;
    // The grab offset lives in the thumb's scroll pair, which never eases while both hold the same value.
    NodeState& kept = ui_node_state(ctx, thumb);
    if (response.press_began) kept.scroll = kept.scroll_target = p - place->offset;
    if (response.pressed) {
      const float f = std::clamp((p - kept.scroll - kInset) / std::max(place->travel, std::numeric_limits<float>::epsilon()),
                                 0.0f, 1.0f);
      answer = {true, lowest + f * (highest - lowest)};
    }
  }

  // Across the axis the thumb keeps kInset from the area's far edge.
  const float across = (vertical ? area->x1 - area->x0 : area->y1 - area->y0) - kThickness - kInset;
  NodeStyle style;
  style.width = SizeSpec::fixed(vertical ? kThickness : place->length);
  style.height = SizeSpec::fixed(vertical ? place->length : kThickness);
  style.overlay_offset = vertical ? Point{across, place->offset} : Point{place->offset, across};
  style.radius = kThickness / 2;
  style.background = colour;
  Rgba hover = colour;
  hover.a = std::min(colour.a * 1.6f, 1.0f);
  style.hover_background = hover;
  style.flags = node_flag::overlay | node_flag::clickable;
  ui_add_node(ctx, thumb, style);
  ui_pop(ctx);
  return answer;
}

}  // namespace scroll_bar_detail

std::optional<ScrollThumb> scroll_thumb(float length, float lowest, float highest, float position, float viewport) {
  using namespace scroll_bar_detail;
  const float range = highest - lowest;
  if (!(range > 0)) return std::nullopt;
  const float track = length - kTrackMargin;
  if (!(track > 0)) return std::nullopt;
  const float thumb = std::min(std::max(viewport * track / (viewport + range), kShortestThumb), track);
  const float travel = track - thumb;
  const float f = std::clamp((position - lowest) / range, 0.0f, 1.0f);
  return ScrollThumb{thumb, kInset + f * travel, travel};
}

ScrollBarAnswer ui_scroll_bar(UiContext& ctx, std::string_view key, bool vertical, float lowest, float highest,
                              float position, float viewport, Rgba colour) {
  return scroll_bar_detail::declare(ctx, ui_id_with(ui_current_parent(ctx), key), vertical, lowest, highest,
                                    position, viewport, colour);
}

ScrollBarAnswer ui_scroll_bar(UiContext& ctx, std::uint64_t key, bool vertical, float lowest, float highest,
                              float position, float viewport, Rgba colour) {
  return scroll_bar_detail::declare(ctx, ui_id_number(ui_current_parent(ctx), key), vertical, lowest, highest,
                                    position, viewport, colour);
}

}  // namespace ui
