// The scroll bar a scrolling area draws over its own edge: a thin rounded thumb showing the visible
// share of the content, which the user can drag. The area keeps the scroll position; the bar answers
// the position a drag asks for, and the area applies it.
//
// The area is the current parent, measured by its rectangle of the previous frame; the thumb keeps
// 4 points from the track's start and the area's far edge, and the track leaves 20 points of the
// area's length unused so that two bars of one area never overlap. Nothing is declared without a
// rectangle, for an empty range or for an area too short to hold a track.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/lib/context.hpp"

namespace ui {

struct ScrollBarAnswer {
  bool moved = false;  // the user dragged the thumb this frame
  float position = 0;  // the position the drag asks for; meaningful only when `moved`
  friend bool operator==(const ScrollBarAnswer&, const ScrollBarAnswer&) = default;
};

// `lowest` and `highest` bound the scroll position; `viewport` is the visible extent along the axis in
// points. The thumb is the key under the current parent.
ScrollBarAnswer ui_scroll_bar(UiContext& ctx, std::string_view key, bool vertical, float lowest, float highest,
                              float position, float viewport, Rgba colour);
ScrollBarAnswer ui_scroll_bar(UiContext& ctx, std::uint64_t key, bool vertical, float lowest, float highest,
                              float position, float viewport, Rgba colour);

// The thumb's place along the track, from the track's start (the area's start + 4): its length and
// offset for an area `length` points long. Absent when the bar shows nothing.
struct ScrollThumb {
  float length = 0;
  float offset = 0;  // from the area's start
  float travel = 0;  // the track length less the thumb
  friend bool operator==(const ScrollThumb&, const ScrollThumb&) = default;
};
std::optional<ScrollThumb> scroll_thumb(float length, float lowest, float highest, float position, float viewport);

}  // namespace ui
