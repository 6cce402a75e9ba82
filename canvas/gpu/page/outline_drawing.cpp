#include "canvas/gpu/page/outline_drawing.hpp"

#include <cmath>

#include "canvas/document/walk.hpp"
#include "canvas/editor/caret.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/gpu/page/paragraph_drawing.hpp"

namespace canvas {
namespace outline_drawing_detail {

constexpr float kCull = 72.0f;
constexpr float kFrameGap = 5.0f;       // px between the content and the frame
constexpr float kGrabBar = 6.75f;       // points above the content, below the frame's top
constexpr float kMarkerGap = 7.5f;      // points left of the furthest marker or tag
constexpr float kFrameRadius = 3.0f;    // px
constexpr float kHandleWidth = 9.0f;    // px
constexpr float kTagOffset = 20.25f - 12.0f;  // the tag offset of marker_reach is this − K

using draw::primitive::Box;
using draw::primitive::BoxStyle;
using draw::primitive::Rect;

std::unexpected<EditorError> failed(EditError e) { return std::unexpected(EditorError{editor_error::Edit{e}}); }

OutlineSelection selection_of(const TextRange& range) {
  OutlineSelection s;
  s.anchor_element = range.start.element;
  s.anchor_offset = range.start.offset;
  s.focus_element = range.end.element;
  s.focus_offset = range.end.offset;
  return s;
}

const EditableOutline* find_outline(const OutlineDrawingContext& context, const ExGuid& id) {
  if (const auto* resize = std::get_if<outline_preview::OutlineResize>(&context.preview);
      resize && resize->copy && resize->copy->identity == id) {
    return resize->copy;
  }
  // The active outline first: a working copy stands for its list entry.
  const EditableOutline& active = active_outline(*context.editor);
  if (active.identity == id) return &active;
  for (const EditableOutline& outline : context.editor->outlines) {
    if (outline.identity == id) return &outline;
  }
  return nullptr;
}

// Filled rectangles over the outline's rectangles of a selection, at the drawn position.
std::expected<void, EditorError> fill_selection(const EditableOutline& outline, const OutlineSelection& selection,
                                                draw::Point at, draw::LinearRgba colour,
                                                std::vector<draw::RenderPrimitive>& out) {
  auto rects = selection_rectangles(outline, selection);
  if (!rects) return failed(rects.error());
  for (const PageRect& r : *rects) out.emplace_back(Rect{{r.x0 + at.x, r.y0 + at.y, r.x1 + at.x, r.y1 + at.y}, colour});
  return {};
}

void ordinary_frame(const OutlineFrame& f, float px, bool body_highlight, const ThemeColors& theme,
                    std::vector<draw::RenderPrimitive>& out) {
  const auto tint = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return theme_tint(draw::srgb8_to_linear(r, g, b), theme);
  };
  const float radius = kFrameRadius * px;
  out.emplace_back(Box{BoxStyle::Fill, 0, {f.x0, f.y0, f.x1, f.yb}, radius, radius, tint(237, 235, 232)});
  out.emplace_back(
      Box{BoxStyle::Fill, 0, {f.x1 - kHandleWidth * px, f.y0, f.x1, f.yb}, radius, radius, tint(231, 222, 229)});
  if (body_highlight) {
    out.emplace_back(Box{BoxStyle::Fill, 0, {f.x0, f.yb, f.x1, f.y1}, radius, radius, tint(240, 240, 240)});
  }
  out.emplace_back(Box{BoxStyle::Outline, px, {f.x0, f.y0, f.x1, f.y1}, radius, radius, tint(216, 207, 217)});
  const draw::LinearRgba mark = tint(180, 165, 180);
  const float cy = (f.y0 + f.yb) / 2, cx = (f.x0 + f.x1) / 2, dot = px / 2;
  for (const float dx : {-3.0f, 0.0f, 3.0f}) {
    const float x = cx + dx * px;
    out.emplace_back(Box{BoxStyle::Fill, 0, {x - dot, cy - dot, x + dot, cy + dot}, dot, dot, mark});
  }
  // Two arrow heads, pointing left and right, from columns of growing height.
  const struct {
    float left, half;
  } columns[] = {{8, 0.5f}, {2, 0.5f}, {7, 1.5f}, {3, 1.5f}, {6, 2.5f}, {4, 2.5f}};
  for (const auto& c : columns) {
    const float x = f.x1 - c.left * px;
    out.emplace_back(Rect{{x, cy - c.half * px, x + px, cy + c.half * px}, mark});
  }
}

void title_frame(const OutlineFrame& f, float px, const ThemeColors& theme, std::vector<draw::RenderPrimitive>& out) {
  out.emplace_back(Box{BoxStyle::DashedOutline, std::max(px, 0.75f), {f.x0, f.y0, f.x1, f.y1}, 4.5f,
                       (f.y1 - f.y0) / 2, theme_tint(draw::srgb8_to_linear(127, 127, 127), theme)});
}

std::expected<void, EditorError> draw_squiggles(const EditableOutline& outline, draw::Point at,
                                                const OutlineDrawingContext& context,
                                                std::vector<draw::RenderPrimitive>& out) {
  const std::vector<ParagraphLayout>& laid_out = outline.layout.paragraphs;
  // The word being typed is not marked until the caret leaves it.
  const std::optional<TypingPosition> typing = last_typing_position(*context.editor);
  const bool typing_here = typing && typing->outline == outline.identity;
  const draw::LinearRgba red = draw::srgb8_to_linear(255, 0, 0);
  ElementWalk walk = outline_elements(outline.document);
  std::uint64_t element = 0;
  std::size_t next_laid_out = 0;
  while (const std::optional<ElementRef> item = walk.next()) {
    const onestore::TextObject* text = text_object(*item->paragraph);
    if (!text) continue;
    const std::uint64_t flat = element++;
    // A paragraph under a collapsed parent is not laid out.
    if (next_laid_out >= laid_out.size() || laid_out[next_laid_out].id != item->paragraph->id) continue;
    const ParagraphLayout& paragraph = laid_out[next_laid_out++];
    if (!paragraph_in_band(paragraph, at, context.visible_top, context.visible_bottom, 0)) continue;
    for (const SpellingMark& finding : (*context.spelling)(text->text)) {
      if (finding.kind == 2) break;
      const auto start = onestore::utf16_offset(text->text.text, finding.start);
      if (!start) return failed(start.error());
      const auto end = onestore::utf16_offset(text->text.text, finding.end);
      if (!end) return failed(end.error());
      if (typing_here && typing->element == flat && typing->offset == *end) continue;
      auto fragments = range_baseline_spans(outline, flat, *start, *end);
      if (!fragments) return failed(fragments.error());
      for (const RangeBaseline& fragment : *fragments) {
        for (const draw::Rectangle& square : squiggle_squares(fragment, at, context.scroll, context.zoom, context.px)) {
          out.emplace_back(Rect{square, red});
        }
      }
    }
  }
  return {};
}

// The pre-edit underline and the caret of the active outline.
std::expected<void, EditorError> draw_editing_marks(const PageEditor& editor, const EditableOutline& outline,
                                                    draw::Point at, const OutlineDrawingContext& context,
                                                    std::vector<draw::RenderPrimitive>& out) {
  if (const std::optional<ProvisionalTarget> preedit = provisional_edit_target(editor)) {
    auto rects = selection_rectangles(outline, selection_of({preedit->start, preedit->end}));
    if (!rects) return failed(rects.error());
    const float pixel = 1 / context.zoom;
    for (const PageRect& r : *rects) {
      out.emplace_back(Rect{{r.x0 + at.x, r.y1 + at.y - pixel, r.x1 + at.x, r.y1 + at.y}, context.colors.text});
    }
  }
  const OutlineSelection& s = outline.selection;
  if (!(context.caret_phase > 0) || !s.collapsed()) return {};
  auto caret = caret_rect(editor, s.focus_element, s.focus_offset, s.focus_affinity != 0, context.px);
  if (!caret) return failed(caret.error());
  const float half = context.px / 2;
  const float x = (caret->x0 + caret->x1) / 2 + at.x;
  out.emplace_back(Box{BoxStyle::Fill, 0, {x - half, caret->y0 + at.y, x + half, caret->y1 + at.y}, half, half,
                       draw::blend_keeping_luminance(context.colors.accent, context.colors.background,
                                                     context.caret_phase)});
  return {};
}

// The frame over margins measured once for the outline's whole frame.
OutlineFrame frame_rect(const EditableOutline& outline, const OutlineMargins& margins, float px) {
  const PageRect b = outline_bounds(outline);
  if (outline.title) {
    float bottom = b.y1;
    if (!outline.layout.paragraphs.empty()) {
      const ParagraphLayout& first = outline.layout.paragraphs.front();
      bottom = b.y0 + first.y + last_line_bottom(first.text_layout);
    }
    const float y0 = b.y0 - 3.75f;
    return {b.x0 - 8.25f, y0, b.x1 + 2.25f, bottom + 3.75f, y0};
  }
  const float m = marker_reach(margins, 0, kTagOffset - margins.tag_column);
  const float gap = kFrameGap * px;
  return {b.x0 + m - kMarkerGap - gap, b.y0 - gap - kGrabBar, b.x1 + gap, b.y1 + gap + kGrabBar, b.y0 - gap};
}

}  // namespace outline_drawing_detail

OutlineFrame outline_frame_rect(const EditableOutline& outline, float px) {
  using namespace outline_drawing_detail;
  // A title's frame reads no margins.
  return frame_rect(outline, outline.title ? OutlineMargins{} : outline_margins(outline.layout), px);
}

std::vector<draw::Rectangle> squiggle_squares(const RangeBaseline& fragment, draw::Point position,
                                              draw::Point scroll, float zoom, float px) {
  std::vector<draw::Rectangle> squares;
  // Below a scale of 0.5 the step would round to nothing; one pixel still shows the word.
  const float s = std::max(std::round(zoom * px), 1.0f);
  const float x0 = std::round(scroll.x + zoom * (fragment.x0 + position.x));
  const float x1 = std::round(scroll.x + zoom * (fragment.x1 + position.x));
  const float y = s + std::round(scroll.y + zoom * (fragment.baseline + position.y));
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y) || !(x1 > x0)) return squares;
  const auto n = static_cast<std::uint64_t>(std::ceil((x1 - x0) / s));
  // A fragment wider than any window is cut: its squares would never be seen.
  if (n > 1'000'000) return squares;
  squares.reserve(n);
  static constexpr float kZigzag[] = {1, 2, 1, 0};
  const auto point = [&](float pixel, float offset) { return (pixel - offset) / zoom; };
  for (std::uint64_t i = 0; i < n; ++i) {
    const float x = x0 + s * static_cast<float>(i);
    const float top = y + s * kZigzag[i % 4];
    squares.push_back({point(x, scroll.x), point(top, scroll.y), point(x + s, scroll.x), point(top + s, scroll.y)});
  }
  return squares;
}

namespace outline_drawing_detail {

// The contents with K, the outline's tag column, already measured.
std::expected<void, EditorError> draw_contents(const PageEditor* editor, bool selected_whole,
                                               const EditableOutline& outline, draw::Point position, float tag_column,
                                               const OutlineDrawingContext& context,
                                               std::vector<draw::RenderPrimitive>& out) {
  const OutlineLayout& layout = outline.layout;
  const PageColors& colors = context.colors;
  const ParagraphDrawing drawing{position, colors.text, tag_column, context.tag_pictures, &outline.document.tints};
  outline_decorations(layout, drawing, theme_pair(colors), context.visible_top, context.visible_bottom, out);

  const bool light = colors.background.r + colors.background.g + colors.background.b >= 1.5f;
  const draw::LinearRgba hit = light ? draw::srgb8_to_linear(255, 230, 0) : draw::srgb8_to_linear(122, 98, 0);
  for (const OutlineTextRange& found : context.search_hits) {
    if (found.outline != outline.identity) continue;
    if (auto filled = fill_selection(outline, selection_of(found.range), position, hit, out); !filled) return filled;
  }

  if (editor || selected_whole) {
    const OutlineSelection selection = editor ? outline.selection : whole_outline_selection(outline);
    if (auto filled = fill_selection(outline, selection, position, colors.selection, out); !filled) return filled;
  }
  if (context.playback && context.playback->outline == outline.identity) {
    auto filled = fill_selection(outline, selection_of(context.playback->range), position, colors.selection, out);
    if (!filled) return filled;
  }

  const LaidOutRange near =
      paragraphs_near_band(layout, position.y, context.visible_top, context.visible_bottom, kCull);
  for (std::size_t i = near.first; i < near.last; ++i) {
    const ParagraphLayout& p = layout.paragraphs[i];
    if (paragraph_in_band(p, position, context.visible_top, context.visible_bottom, kCull)) {
      paragraph_primitives(layout, i, p, drawing, out);
    }
  }

  if (context.spelling) {
    if (auto drawn = draw_squiggles(outline, position, context, out); !drawn) return drawn;
  }
  if (editor) return draw_editing_marks(*editor, outline, position, context, out);
  return {};
}

}  // namespace outline_drawing_detail

std::expected<void, EditorError> draw_outline_contents(const PageEditor* editor, bool selected_whole,
                                                       const EditableOutline& outline, draw::Point position,
                                                       const OutlineDrawingContext& context,
                                                       std::vector<draw::RenderPrimitive>& out) {
  return outline_drawing_detail::draw_contents(editor, selected_whole, outline, position,
                                               tag_column_width(outline.layout), context, out);
}

std::expected<void, EditorError> draw_outline(const OutlineDrawingContext& context, const ExGuid& id,
                                              draw::Point origin, std::vector<draw::RenderPrimitive>& out) {
  using namespace outline_drawing_detail;
  const EditableOutline* found = find_outline(context, id);
  if (!found) return {};
  const EditableOutline& outline = *found;

  const auto* hover = std::get_if<outline_preview::Hover>(&context.preview);
  const auto* move = std::get_if<outline_preview::OutlineMove>(&context.preview);
  const auto* resize = std::get_if<outline_preview::OutlineResize>(&context.preview);
  const bool every_selected = context.whole_selection == WholeSelectionMode::Page;
  const bool active = outline.identity == context.active;
  const bool active_whole = active && context.whole_selection == WholeSelectionMode::Outline;

  const draw::Point stored{outline.x.value_or(0), outline.y.value_or(0)};
  draw::Point at{stored.x + origin.x, stored.y + origin.y};
  if (move && (move->outline == id || (every_selected && !outline.title))) {
    at = {at.x + move->offset.x, at.y + move->offset.y};
  }

  const bool framed = outline.title || every_selected || active_whole || (active && context.text_focus) ||
                      (hover && hover->outline == id) || (move && move->outline == id) ||
                      (resize && resize->copy == found);
  const bool body_highlight = active_whole || (every_selected && !outline.title);
  const ThemeColors theme = theme_pair(context.colors);
  // One pass over the paragraphs measures the frame's margins and the tag column for both.
  const OutlineMargins margins = outline_margins(outline.layout);
  if (framed) {
    OutlineFrame f = frame_rect(outline, margins, context.px);
    const float dx = at.x - stored.x, dy = at.y - stored.y;
    f = {f.x0 + dx, f.y0 + dy, f.x1 + dx, f.y1 + dy, f.yb + dy};
    if (outline.title) {
      title_frame(f, context.px, theme, out);
    } else {
      ordinary_frame(f, context.px, body_highlight, theme, out);
    }
  }

  const PageEditor* editing = active && context.text_focus && !resize ? context.editor : nullptr;
  if (auto drawn = draw_contents(editing, body_highlight, outline, at, margins.tag_column, context, out); !drawn) {
    return drawn;
  }

  if (context.pictures) {
    std::optional<DragPreview> moved = context.object_move;
    if (moved) moved->rect = {moved->rect.x0 + origin.x, moved->rect.y0 + origin.y, moved->rect.x1 + origin.x,
                              moved->rect.y1 + origin.y};
    for (const ObjectLayout& object : outline.layout.objects) {
      const float top = at.y + object.box.top, bottom = at.y + object.bottom;
      if (!(context.visible_top <= bottom + kCull && context.visible_bottom >= top - kCull)) continue;
      draw_object(*context.pictures, drawable_of(object), at, moved, theme, out);
    }
  }
  return {};
}

EditableOutlineDrawing outline_drawing(const OutlineDrawingContext& context) {
  return [&context](const EditableOutline& outline, draw::Point offset,
                    std::vector<draw::RenderPrimitive>& out) -> std::expected<void, PageDrawError> {
    auto drawn = draw_outline(context, outline.identity, offset, out);
    if (!drawn) {
      return std::unexpected(std::make_shared<const PageDrawFailure>(std::in_place_type<EditorError>, drawn.error()));
    }
    return {};
  };
}

}  // namespace canvas
