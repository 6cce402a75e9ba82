#include "ui/paint/paint.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ui/lib/input.hpp"
#include "ui/theme/theme.hpp"

namespace ui {

namespace paint_detail {

[[noreturn]] void broken(const char* invariant) {
  std::fprintf(stderr, "painting: %s\n", invariant);
  std::abort();
}

constexpr Rgba kTransparent{0, 0, 0, 0};
// Icons are 16 points square; the text starts 22 points after an icon's left edge.
constexpr float kIconSize = 16;
constexpr float kIconAdvance = 22;

bool is_empty(const Rect& r) { return !(r.x0 < r.x1 && r.y0 < r.y1); }

Rect intersect(const Rect& a, const Rect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// A colour blended towards its hover colour by h; present when either is given.
std::optional<Rgba> hover_blend(const std::optional<Rgba>& base, const std::optional<Rgba>& hover, float h) {
  if (!hover) return base;
  return color_mix(base.value_or(kTransparent), *hover, h);
}

Rgba plus(Rgba a, Rgba b, Rgba minus) {
  return {a.r + (b.r - minus.r), a.g + (b.g - minus.g), a.b + (b.b - minus.b), a.a + (b.a - minus.a)};
}

// In-flow nodes, modal layers and the other floating layers each cast shadows of their own.
std::vector<Shadow> shadows_of(const UiContext& ctx, const UiNode& node) {
  const Rgba colour = *node.shadow_color;
  if (!node.floating()) return {Shadow{colour, 3, 0, 0}};
  if (node.placement.kind == placement_kind::Modal) return {Shadow{colour, 12, 4, 0}};
  return ui_popup_style(ctx.theme).shadows;
}

void emit(UiContext& ctx, DrawCommand command) { ctx.display_list.push_back(std::move(command)); }

void paint_shadows(UiContext& ctx, const UiNode& node, const Rect& box) {
  const float w = box.x1 - box.x0, h = box.y1 - box.y0;
  for (const Shadow& shadow : shadows_of(ctx, node)) {
    const float s = shadow.spread;
    const Point corner{box.x0 - s, box.y0 + shadow.offset_y - s};
    const float sw = w + 2 * s, sh = h + 2 * s;
    if (node.shape.kind == ShapeKind::Tab) {
      emit(ctx, command::Path{corner, shadow.color, shadow.color, PathMode::Blurred, shadow.blur,
                              shape_path_text(false, sw, sh, node.shape.slant, node.radius + s)});
    } else {
      emit(ctx, command::Shadow{node.radius + s, shadow.blur, {corner.x, corner.y, corner.x + sw, corner.y + sh},
                                shadow.color});
    }
  }
}

void paint_body(UiContext& ctx, const UiNode& node, const Rect& box, float hover) {
  const std::optional<Rgba> fill = hover_blend(node.background, node.hover_background, hover);
  const std::optional<Rgba> border = hover_blend(node.border_color, node.hover_border_color, hover);
  // The whole gradient shifts with the hover blend.
  std::optional<Rgba> gradient_end = node.gradient_end;
  if (gradient_end && fill) gradient_end = plus(*gradient_end, *fill, node.background.value_or(*node.gradient_end));
  if (node.shape.kind == ShapeKind::Tab) {
    const std::string outline =
        shape_path_text(false, box.x1 - box.x0, box.y1 - box.y0, node.shape.slant, node.radius);
    const Point corner{box.x0, box.y0};
    if (fill) emit(ctx, command::Path{corner, *fill, gradient_end.value_or(*fill), PathMode::Filled, 0, outline});
    if (border) emit(ctx, command::Path{corner, *border, *border, PathMode::Stroked, 1, outline});
    return;
  }
  if (!fill && !border) return;
  emit(ctx, command::Box{box, fill.value_or(kTransparent), node.radius, node.gradient_end.has_value(),
                         gradient_end.value_or(kTransparent), border.has_value(), border.value_or(kTransparent)});
}

void paint_content(UiContext& ctx, const UiNode& node, const Rect& box) {
  const float left = std::min(box.x0 + node.padding.x, box.x1);
  const float right = std::max(box.x1 - node.padding.x, left);
  const float text_width = node.text ? node.text->width() : 0;
  const bool has_picture = node.icon || node.image;
  const float content_width =
      has_picture ? (node.text && text_width > 0 ? text_width + kIconAdvance : kIconSize) : text_width;
  float x = node.text_align == kAlignCentre ? (left + right - content_width) / 2 : left;
  const float icon_top = (box.y0 + box.y1 - kIconSize) / 2;
  if (node.icon) {
    emit(ctx, command::Icon{{x, icon_top}, node.text_color, *node.icon});
    x += kIconAdvance;
  } else if (node.image) {
    if (node.text) {
      emit(ctx, command::Image{{x, icon_top, x + kIconSize, icon_top + kIconSize}, *node.image});
      x += kIconAdvance;
    } else {
      const float top = std::min(box.y0 + node.padding.y, box.y1);
      const float bottom = std::max(box.y1 - node.padding.y, top);
      emit(ctx, command::Image{{left, top, right, bottom}, *node.image});
    }
  }
  if (node.text) {
    emit(ctx, command::Text{{x, (box.y0 + box.y1 - node.text->height()) / 2},
                            {left, box.y0, right, box.y1},
                            node.text_color,
                            node.text});
  }
}

// Strips one point wide whose weight falls from the outer edge inwards: the content underneath keeps
// 1 - w of itself and the background shows through at its alpha times w.
void paint_fade(UiContext& ctx, const UiNode& node, float width, bool right) {
  const long n = std::lround(width);
  if (n <= 0) return;
  const Rect& r = node.rect;
  const float base_alpha = node.background ? node.background->a : 0;
  const Rgba colour = node.background.value_or(kTransparent);
  for (long i = 0; i < n; ++i) {
    const float u = 1 - (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    const float w = u * u * (3 - 2 * u);
    const float a = base_alpha * w;
    const float x = right ? r.x1 - 1 - static_cast<float>(i) : r.x0 + static_cast<float>(i);
    if (a < 1) {
      std::string text = "M0 0H1V";
      append_path_number(text, r.y1 - r.y0);
      text += "H0Z";
      const Rgba erase{0, 0, 0, 1 - (1 - w) / (1 - a)};
      emit(ctx, command::Path{{x, r.y0}, erase, erase, PathMode::Erased, 0, std::move(text)});
    }
    emit(ctx, command::Box{{x, r.y0, x + 1, r.y1}, {colour.r, colour.g, colour.b, a}, 0, false, {}, false, {}});
  }
}

}  // namespace paint_detail

void ui_paint(UiContext& ctx, std::size_t index, std::optional<Rect> clip, std::optional<NodeTransform> transform) {
  using namespace paint_detail;
  const UiNode& node = ctx.nodes[index];

  // 1. Transform: an own layer is drawn untransformed; a floating layer brings its own.
  bool emitted_transform = false;
  std::optional<NodeTransform> inner = transform;
  if (node.has(node_flag::own_layer)) {
    emit(ctx, command::Transform{std::nullopt});
    emitted_transform = true;
    inner = std::nullopt;
  } else if (node.transform) {
    emit(ctx, command::Transform{node.transform});
    emitted_transform = true;
    inner = node.transform;
  }

  const NodeState* state = ui_find_state(ctx, node.id);
  if (state == nullptr) broken("a painted node has its state (declaring it creates one)");
  const float hover = state->hover;

  const Rect& r = node.rect;
  const Rect visible_rect = clip ? intersect(r, *clip) : r;
  const bool visible = !clip || !is_empty(visible_rect);
  const Rect box{r.x0 + node.inset[0], r.y0 + node.inset[1], r.x1 - node.inset[2], r.y1 - node.inset[3]};

  if (node.shadow_color) paint_shadows(ctx, node, box);
  paint_body(ctx, node, box, hover);
  for (const Decoration& d : node.decorations) {
    const Rect moved{d.rect.x0 + r.x0, d.rect.y0 + r.y0, d.rect.x1 + r.x0, d.rect.y1 + r.y0};
    emit(ctx, command::Box{moved, d.colour, d.radius, false, {}, false, {}});
  }
  paint_content(ctx, node, box);

  if (visible && node.has(node_flag::clickable | node_flag::scrollable | node_flag::surface)) {
    ctx.hit_records.push_back({node.id, visible_rect, node.flags, node.cursor});
    if (node.has(node_flag::surface)) emit(ctx, command::Surface{node.id, visible_rect});
  }

  // 10. The children's clip: a floating layer and a clipping node clip to what is visible of them.
  std::optional<Rect> inner_clip = clip;
  if (node.floating() || node.has(node_flag::clip_children)) {
    inner_clip = visible ? visible_rect : Rect{r.x0, r.y0, r.x0, r.y0};
  }
  const bool emitted_scissor = inner_clip != clip;
  if (emitted_scissor) emit(ctx, command::Scissor{inner_clip});
  if (node.floating()) emit(ctx, command::Clip{RoundedRect{r, node.radius}});

  for (const std::size_t child : node.children) {
    const UiNode& c = ctx.nodes[child];
    if (c.floating() || c.hidden) continue;
    const std::size_t before = ctx.display_list.size();
    ui_paint(ctx, child, inner_clip, inner);
    // Drawn above the transformed layer once it is finished.
    if (c.has(node_flag::own_layer) && inner) {
      auto first = ctx.display_list.begin() + static_cast<std::ptrdiff_t>(before);
      ctx.deferred_commands.insert(ctx.deferred_commands.end(), std::make_move_iterator(first),
                                   std::make_move_iterator(ctx.display_list.end()));
      ctx.display_list.erase(first, ctx.display_list.end());
    }
  }

  if (node.floating()) emit(ctx, command::Clip{std::nullopt});
  paint_fade(ctx, node, node.fade.x, false);
  paint_fade(ctx, node, node.fade.y, true);
  if (emitted_scissor) emit(ctx, command::Scissor{clip});

  if (ctx.focus_visible && ctx.focused == node.id && node.access && !node.floating() &&
      !node.has(node_flag::surface)) {
    const float w = box.x1 - box.x0, h = box.y1 - box.y0;
    emit(ctx, command::Path{{box.x0 - 2, box.y0 - 2}, ctx.theme.focus, ctx.theme.focus, PathMode::Stroked, 2,
                            shape_path_text(true, w + 4, h + 4, 0, node.radius + 2)});
  }
  if (emitted_transform) emit(ctx, command::Transform{transform});
}

void ui_insert_command(UiContext& ctx, DrawCommand command) {
  if (ctx.base_command_count > ctx.display_list.size()) {
    paint_detail::broken("base_command_count lies within the display list");
  }
  ctx.display_list.insert(ctx.display_list.begin() + static_cast<std::ptrdiff_t>(ctx.base_command_count),
                          std::move(command));
  ++ctx.base_command_count;
}

std::vector<DrawCommand> stroke_path_commands(std::span<const PathPoint> points, bool closed, Rgba colour) {
  const std::size_t n = points.size();
  std::vector<std::optional<PathCorner>> corners(n);
  for (std::size_t i = 0; i < n; ++i) {
    const bool end_of_open = !closed && (i == 0 || i + 1 == n);
    if (points[i].radius > 0 && !end_of_open) corners[i] = ui_round_corner(points, i);
  }
  std::vector<DrawCommand> out;
  const std::size_t edges = n == 0 ? 0 : (closed ? n : n - 1);
  for (std::size_t i = 0; i < edges; ++i) {
    const std::size_t j = (i + 1) % n;
    const Point from = corners[i] ? corners[i]->end : Point{points[i].x, points[i].y};
    const Point to = corners[j] ? corners[j]->start : Point{points[j].x, points[j].y};
    out.push_back(command::Line{from, to, colour});
  }
  for (const std::optional<PathCorner>& corner : corners) {
    if (!corner) continue;
    std::string text = "M";
    append_path_number(text, corner->start.x - corner->point.x);
    text += ' ';
    append_path_number(text, corner->start.y - corner->point.y);
    text += ui_cubic_path_text(*corner, corner->point);
    out.push_back(command::Path{corner->point, colour, colour, PathMode::Stroked, 1, std::move(text)});
  }
  return out;
}

void ui_stroke_path(UiContext& ctx, std::span<const PathPoint> points, bool closed, Rgba colour) {
  for (DrawCommand& c : stroke_path_commands(points, closed, colour)) ui_insert_command(ctx, std::move(c));
}

std::uint8_t ui_cursor_for(const UiContext& ctx, std::optional<Id> id) {
  if (!id) return 0;
  const HitRecord* record = first_hit_record(ctx, *id);
  if (record == nullptr) return 0;
  if ((record->sense & kSenseEvents) != 0) return 255;
  return record->cursor == kNoCursor ? 0 : record->cursor;
}

}  // namespace ui
