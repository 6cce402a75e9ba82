#include "ui/shell/frame_end.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "ui/access/focus.hpp"
#include "ui/layout/layout.hpp"
#include "ui/lib/declare.hpp"
#include "ui/lib/id.hpp"
#include "ui/lib/popup.hpp"
#include "ui/paint/paint.hpp"
#include "ui/paint/popup_transform.hpp"
#include "ui/theme/theme.hpp"

namespace ui {

namespace frame_end_detail {

float seconds_between(Instant from, Instant to) { return std::chrono::duration<float>(to - from).count(); }

bool centred(std::int32_t kind) { return kind == placement_kind::Modal || kind == placement_kind::Centered; }

// The box that darkens the window behind a modal layer.
command::Box darkening(const UiContext& ctx, float amount) {
  return {ctx.nodes.front().rect, {0, 0, 0, amount * ctx.theme.shadow.a}, 0, false, {}, false, {}};
}

// Step 7: the tooltip node of this frame, if one is to be shown or held back.
std::optional<Id> decide_tooltip(UiContext& ctx) {
  TooltipRequest& request = ctx.tooltip_request;
  if (request.show == TooltipRequest::Show::None) return std::nullopt;
  if (request.frame != ctx.frame) {
    if (request.show == TooltipRequest::Show::From && request.show_from <= ctx.now) ctx.tooltip_closed_at = ctx.now;
    request.show = TooltipRequest::Show::None;
    return std::nullopt;
  }
  return ui_id_with(request.anchor, "tooltip");
}

// Step 9: each floating child of the root as a layer of its own.
std::vector<LayerRecord> paint_layers(UiContext& ctx, std::optional<Id> tooltip, const PopupStyle& style) {
  std::vector<LayerRecord> layers;
  const std::vector<std::size_t> children = ctx.nodes.front().children;
  for (const std::size_t index : children) {
    if (!ctx.nodes[index].floating() || ctx.nodes[index].id == tooltip) continue;
    const Id id = ctx.nodes[index].id;
    const Placement placement = ctx.nodes[index].placement;
    if (const std::optional<std::size_t> entry = popup_index(ctx, id)) {
      const std::optional<OpeningProgress> progress =
          popup_opening(ctx.popups[*entry].opened_at, ctx.now, placement.kind, style);
      if (progress) {
        if (progress->running) ctx.animating = true;
        if (placement.kind == placement_kind::Modal) ctx.display_list.push_back(darkening(ctx, progress->value));
        const TransformManner manner = centred(placement.kind) || style.animation == PopupAnimation::Default
                                           ? TransformManner::Default
                                           : TransformManner::FadeOnly;
        ctx.nodes[index].transform = popup_transform(placement, ctx.nodes[index].rect, manner, progress->value);
      }
    }
    const auto start = static_cast<std::uint32_t>(ctx.display_list.size() - ctx.base_command_count);
    ui_paint(ctx, index, std::nullopt, std::nullopt);
    if (!ctx.deferred_commands.empty()) {
      std::move(ctx.deferred_commands.begin(), ctx.deferred_commands.end(), std::back_inserter(ctx.display_list));
      ctx.deferred_commands.clear();
      // The paint state after a layer: no transform, no scissor, no clip.
      ctx.display_list.push_back(command::Transform{std::nullopt});
      ctx.display_list.push_back(command::Scissor{std::nullopt});
      ctx.display_list.push_back(command::Clip{std::nullopt});
    }
    const auto end = static_cast<std::uint32_t>(ctx.display_list.size() - ctx.base_command_count);
    const UiNode& node = ctx.nodes[index];
    layers.push_back({id, node.rect, placement.kind, placement.anchor, start, end});
  }
  return layers;
}

// A closed layer's commands without its own transform, nor what an own layer drew outside it.
std::vector<DrawCommand> closing_copy(std::span<const DrawCommand> commands) {
  std::vector<DrawCommand> out;
  bool outside = false;
  for (const DrawCommand& c : commands) {
    if (const auto* t = std::get_if<command::Transform>(&c)) {
      outside = !t->transform.has_value();
      continue;
    }
    if (!outside) out.push_back(c);
  }
  return out;
}

// Step 11: layers of the previous frame that were not painted now start to fade.
void close_layers(UiContext& ctx, std::vector<LayerRecord> layers, std::span<const DrawCommand> previous,
                  std::size_t previous_base) {
  for (const LayerRecord& old : ctx.layers) {
    const bool still = std::any_of(layers.begin(), layers.end(), [&](const LayerRecord& l) { return l.id == old.id; });
    if (still) continue;
    const std::size_t first = std::min(previous_base + old.start, previous.size());
    const std::size_t last = std::min(previous_base + old.end, previous.size());
    ctx.closing_popups.push_back(
        {closing_copy(previous.subspan(first, last - first)), ctx.now, old.id, old.rect, old.kind, old.anchor});
  }
  ctx.layers = std::move(layers);
}

// Step 12: how far a closed layer has faded; absent when it is gone.
struct Fade {
  float remaining = 0;
  bool running = false;
  TransformManner manner = TransformManner::Default;
};
std::optional<Fade> fade_of(const ClosingLayer& layer, Instant now, const PopupStyle& style) {
  const float e = seconds_between(layer.closed_at, now);
  const auto eased = [](float p, int power) { return std::pow(1 - p, static_cast<float>(power)); };
  if (centred(layer.kind)) {
    const float p = std::min(e / 0.16f, 1.0f);
    return Fade{eased(p, 3), p < 1, TransformManner::Default};
  }
  switch (style.animation) {
    case PopupAnimation::Default: {
      const float p = std::min(e / 0.12f, 1.0f);
      return Fade{eased(p, 3), p < 1, TransformManner::Default};
    }
    case PopupAnimation::Custom: {
      const float p = std::min(e / style.close_duration, 1.0f);
      return Fade{eased(p, 4), p < 1, TransformManner::FadeOnly};
    }
    default: return std::nullopt;
  }
}

void paint_closing(UiContext& ctx, const PopupStyle& style) {
  std::vector<ClosingLayer> kept;
  for (ClosingLayer& layer : ctx.closing_popups) {
    const std::optional<Fade> fade = fade_of(layer, ctx.now, style);
    if (!fade) continue;
    if (fade->running) ctx.animating = true;
    if (fade->remaining == 0) continue;
    if (layer.kind == placement_kind::Modal) ctx.display_list.push_back(darkening(ctx, fade->remaining));
    ctx.display_list.push_back(
        command::Transform{popup_transform({layer.kind, layer.anchor}, layer.rect, fade->manner, fade->remaining)});
    ctx.display_list.insert(ctx.display_list.end(), layer.commands.begin(), layer.commands.end());
    ctx.display_list.push_back(command::Transform{std::nullopt});
    // A popup reopened before its fade ended is drawn so once more.
    const bool reopened =
        std::any_of(ctx.layers.begin(), ctx.layers.end(), [&](const LayerRecord& l) { return l.id == layer.id; });
    if (!reopened) kept.push_back(std::move(layer));
  }
  ctx.closing_popups = std::move(kept);
}

// Step 13: the tooltip fades in above everything once its instant has come.
void paint_tooltip(UiContext& ctx, Id tooltip) {
  if (ctx.tooltip_request.show != TooltipRequest::Show::From || ctx.now < ctx.tooltip_request.show_from) return;
  const std::vector<std::size_t>& children = ctx.nodes.front().children;
  const auto found =
      std::find_if(children.begin(), children.end(), [&](std::size_t i) { return ctx.nodes[i].id == tooltip; });
  if (found == children.end()) return;
  const float alpha = std::min(seconds_between(ctx.tooltip_request.show_from, ctx.now) / 0.1f, 1.0f);
  if (alpha < 1) ctx.animating = true;
  ctx.nodes[*found].transform = NodeTransform{0, 0, 1, 0, alpha};
  ui_paint(ctx, *found, std::nullopt, std::nullopt);
}

}  // namespace frame_end_detail

void ui_end_frame(UiContext& ctx) {
  using namespace frame_end_detail;
  ui_layout_frame(ctx);
  ui_forget_unseen(ctx);
  const std::optional<Id> tooltip = decide_tooltip(ctx);

  // 8. The base layer: the root and its in-flow descendants.
  const std::vector<DrawCommand> previous = std::exchange(ctx.display_list, {});
  const std::size_t previous_base = ctx.base_command_count;
  ctx.hit_records.clear();
  ctx.deferred_commands.clear();
  ui_paint(ctx, 0, std::nullopt, std::nullopt);
  ctx.base_command_count = ctx.display_list.size();
  const std::size_t base_hits = ctx.hit_records.size();

  const PopupStyle style = ui_popup_style(ctx.theme);
  std::vector<LayerRecord> layers = paint_layers(ctx, tooltip, style);
  close_layers(ctx, std::move(layers), previous, previous_base);
  paint_closing(ctx, style);
  if (tooltip) paint_tooltip(ctx, *tooltip);

  ctx.pointer_floor = ctx.popups.empty() ? 0 : base_hits;
  ui_drop_vanished_targets(ctx);
  ui_build_focus_order(ctx);
  // 17. `previous` goes here.
}

}  // namespace ui
