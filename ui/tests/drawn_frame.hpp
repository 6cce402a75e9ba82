// A context's last frame drawn headless by the renderer, for the demonstration frames.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

#include "draw/render/tests/test_renderer.hpp"
#include "ui/lib/context.hpp"
#include "ui/paint/batches.hpp"

namespace ui::testing {

// The frame as the renderer's layers at `scale`: one layer a batch (the frame has no surfaces).
inline std::vector<draw::RenderLayer> frame_layers(const UiContext& ctx, float scale) {
  std::vector<draw::RenderLayer> layers;
  for (RenderBatch& batch : ui_batches(ctx))
    if (auto* primitives = std::get_if<PrimitiveBatch>(&batch)) layers.push_back(ui_batch_to_layer(std::move(*primitives), scale));
  return layers;
}

// The frame of a window `size` points large drawn at `scale` over the theme's background.
inline draw::testing::DrawnFrame draw_ui_frame(const UiContext& ctx, WindowSize size, float scale) {
  const std::vector<draw::RenderLayer> layers = frame_layers(ctx, scale);
  const draw::TargetSize target{static_cast<std::uint32_t>(std::lround(size.width * scale)),
                                static_cast<std::uint32_t>(std::lround(size.height * scale))};
  const Rgba clear = ctx.theme.background;
  return draw::testing::draw_frame(layers, target, {clear.r, clear.g, clear.b, 1});
}

// `strip` copied into the full-width rows of `into` from row `y` down, to stack frames into one picture.
inline void place_rows(draw::testing::Image& into, const draw::testing::Image& strip, std::uint32_t y) {
  for (std::uint32_t row = 0; row < strip.height; ++row) {
    const auto from = strip.rgba.begin() + static_cast<std::ptrdiff_t>(std::size_t{row} * strip.width * 4);
    std::copy(from, from + static_cast<std::ptrdiff_t>(strip.width * 4),
              into.rgba.begin() + static_cast<std::ptrdiff_t>(std::size_t{y + row} * into.width * 4));
  }
}

}  // namespace ui::testing
