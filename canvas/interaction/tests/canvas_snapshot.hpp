// Snapshots of a page canvas: its pictures asked for on the "page pictures" thread until they are in (as
// the application's frames do), then its frame's page primitives drawn headless under the canvas
// transform (page point p at pixel p × zoom + scroll) over the page background and compared with
// testdata/canvas/<name>.png by a count of differing pixels. QUILLMERE_WRITE_REFERENCES=1 rewrites the
// reference instead.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "canvas/gpu/page/picture/picture_jobs.hpp"
#include "canvas/interaction/page_canvas.hpp"
#include "canvas/interaction/page_primitives.hpp"
#include "draw/render/tests/view_frame.hpp"

namespace canvas::testing {

inline const PageColors kSnapshotLight{{1, 1, 1, 1}, {0, 0, 0, 1}, {0.05f, 0.35f, 0.9f, 1}, {0.6f, 0.75f, 1, 1}};
inline const PageColors kSnapshotDark{
    {0.012f, 0.013f, 0.016f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.3f, 0.6f, 1, 1}, {0.08f, 0.16f, 0.35f, 1}};

// Every picture of the set has its job's result and every art entry a render for the theme.
inline bool canvas_pictures_settled(const PagePictures& set, bool dark) {
  for (const auto& [id, picture] : set.pictures) {
    if (picture.pending) return false;
  }
  for (const auto& [id, entry] : set.template_art) {
    const ArtSlot& slot = dark ? entry.dark : entry.light;
    if (slot.pending || !slot.ready) return false;
  }
  return true;
}

inline void settle_canvas_pictures(PageCanvas& canvas, const PageColors& colors) {
  if (!canvas.pictures) return;
  const bool dark = colors.background.r < 0.5f;
  const WakeHandle nobody;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    request_visible_pictures(canvas, colors.background, colors.text, nobody);
    if (canvas_pictures_settled(canvas.pictures->set, dark)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ADD_FAILURE() << "the pictures did not come in";
}

// The canvas's frame drawn at `size` pixels under `translation`, compared with its reference.
inline ::testing::AssertionResult matches_canvas_frame(PageCanvas& canvas, const std::string& name,
                                                       draw::TargetSize size, draw::Point translation,
                                                       const PageColors& colors, std::size_t allowed) {
  settle_canvas_pictures(canvas, colors);
  auto primitives = page_primitives(canvas, colors);
  if (!primitives) return ::testing::AssertionFailure() << name << ": " << display_text(primitives.error());
  const auto frame =
      draw::testing::draw_view_frame(std::move(*primitives), size, canvas.zoom, translation, colors.background);
  if (!frame.result) return ::testing::AssertionFailure() << name << ": the frame was not drawn";
  return draw::testing::matches_reference(name, frame.image, allowed, "../canvas");
}

// The canvas's frame as the window would show it, compared with its reference.
inline ::testing::AssertionResult matches_canvas_snapshot(PageCanvas& canvas, const std::string& name,
                                                          const PageColors& colors = kSnapshotLight,
                                                          std::size_t allowed = 16) {
  return matches_canvas_frame(canvas, name, {canvas.viewport.width, canvas.viewport.height}, canvas.scroll, colors,
                              allowed);
}

// Only the part of the frame over `window` (page points, inside the viewport), so a session's references
// stay small: what the canvas draws for its whole viewport, cut to that window.
inline ::testing::AssertionResult matches_canvas_snapshot(PageCanvas& canvas, const std::string& name,
                                                          const PageRect& window,
                                                          const PageColors& colors = kSnapshotLight,
                                                          std::size_t allowed = 16) {
  const draw::TargetSize size{static_cast<std::uint32_t>((window.x1 - window.x0) * canvas.zoom + 0.5f),
                              static_cast<std::uint32_t>((window.y1 - window.y0) * canvas.zoom + 0.5f)};
  return matches_canvas_frame(canvas, name, size, {-window.x0 * canvas.zoom, -window.y0 * canvas.zoom}, colors,
                              allowed);
}

}  // namespace canvas::testing
