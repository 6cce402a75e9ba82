#include "canvas/gpu/page/page_drawing.hpp"

#include <algorithm>
#include <cmath>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/ink/spacing.hpp"
#include "canvas/editor/note_tags.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/gpu/page/outline_drawing.hpp"
#include "canvas/gpu/page/paragraph_drawing.hpp"
#include "canvas/outline/drawing.hpp"
#include "canvas/outline/update.hpp"

namespace canvas {
namespace page_drawing_detail {

constexpr float kCull = 72.0f;
constexpr float kTagIconSize = 12.0f;
constexpr float kDimmed = 0.45f;

struct Failure {
  PageError error;
};

// A page's own file box is laid out with its label at 0; the label sits below the icon as in an outline.
float file_caption_y(const AttachmentParts& parts) {
  return std::max(parts.label.y, parts.icon.bottom + kAttachmentCaptionGap);
}

bool is_set(std::optional<float> v) { return v && std::isfinite(*v) && *v > 0; }

const EditableOutline* editor_outline(const PageEditor& editor, const ExGuid& id) {
  for (const EditableOutline* outline : editor_outlines(editor)) {
    if (outline->identity == id) return outline;
  }
  return nullptr;
}

// The anchor's bottom added to y. An anchor the editor no longer holds (its outline deleted, or never
// there in a file from elsewhere) leaves y as it is: the object is drawn where it stands rather than the
// whole page not at all.
std::expected<float, PageError> anchored_y(float y, const std::optional<ExGuid>& anchor, const PageEditor* editor) {
  if (!anchor) return y;
  const EditableOutline* outline = editor ? editor_outline(*editor, *anchor) : nullptr;
  if (!outline) return y;
  return y + static_cast<float>(outline_bounds(*outline).y1);
}

// The picture's drawn size: its layout's maximum sizes, else its natural ones; none when unusable.
std::optional<std::pair<float, float>> picture_size(const onestore::Image& image) {
  std::optional<float> w = image.layout.max_width, h = image.layout.max_height;
  if (!w && image.size) w = image.size->first;
  if (!h && image.size) h = image.size->second;
  if (!is_set(w) || !is_set(h)) return std::nullopt;
  return std::pair{*w, *h};
}

draw::Rectangle moved(draw::Rectangle r, draw::Point by) { return {r.x0 + by.x, r.y0 + by.y, r.x1 + by.x, r.y1 + by.y}; }

bool dark_theme(const ThemeColors& theme) {
  return draw::linear_srgb_to_oklab(theme.ink.r, theme.ink.g, theme.ink.b).l >
         draw::linear_srgb_to_oklab(theme.page.r, theme.page.g, theme.page.b).l;
}

void printout_frame(const onestore::Image& image, draw::Rectangle r, const ThemeColors& theme,
                    std::vector<draw::RenderPrimitive>& out) {
  if (!image.printout) return;
  constexpr float w = 0.75f, half = w / 2;
  out.emplace_back(draw::primitive::Box{draw::primitive::BoxStyle::Outline, w,
                                        {r.x0 + half, r.y0 + half, r.x1 - half, r.y1 - half}, 0, 0,
                                        theme_colour(204, 204, 204, theme)});
}

// The picture set's record of a picture or file preview, or none.
const PagePicture* picture_of(const PageView& view, const ExGuid& id) {
  if (!view.pictures) return nullptr;
  const auto found = view.pictures->pictures.find(id);
  return found == view.pictures->pictures.end() ? nullptr : &found->second;
}

std::expected<void, PageError> draw_picture(const PageView& view, const onestore::Image& image, draw::Point offset,
                                            const std::optional<DragPreview>& drag, const ThemeColors& theme,
                                            std::vector<draw::RenderPrimitive>& out) {
  const draw::Point p{image.layout.x.value_or(0) + offset.x, image.layout.y.value_or(0) + offset.y};
  const bool dragged = drag && drag->object == image.id;
  if (view.pictures) {
    if (auto art = view.pictures->template_art.find(image.id); art != view.pictures->template_art.end()) {
      const bool dark = dark_theme(theme);
      const draw::Rectangle r{p.x, p.y, p.x + art->second.width, p.y + art->second.height};
      out.emplace_back(draw::primitive::Rect{r, dark ? theme.page : draw::LinearRgba{1, 1, 1, 1}});
      const auto& rendering = (dark ? art->second.dark : art->second.light).ready;
      if (!rendering) return {};
      const draw::Rectangle drawn = dragged ? moved(drag->rect, offset) : r;
      out.emplace_back(draw::primitive::Picture{rendering->image, drawn});
      printout_frame(image, drawn, theme, out);
      return {};
    }
  }
  const PagePicture* entry = picture_of(view, image.id);
  if (!entry) return std::unexpected(page_error::MissingImage{});
  const auto size = picture_size(image);
  if (!size) return std::unexpected(page_error::MissingImage{});
  const draw::Rectangle r{p.x, p.y, p.x + size->first, p.y + size->second};
  if (entry->failed) draw_placeholder_frame(r, theme, out);
  if (!entry->decoded) return {};
  const draw::Rectangle drawn = dragged ? moved(drag->rect, offset) : r;
  out.emplace_back(draw::primitive::Picture{entry->decoded->image, drawn});
  printout_frame(image, drawn, theme, out);
  return {};
}

DrawableObject file_drawable(const canvas_object::File& file) {
  DrawableObject d;
  d.kind = DrawableObject::Kind::Attachment;
  d.id = file.attachment.id;
  d.rect = {file.drawable.icon.left, file.drawable.icon.top, file.drawable.icon.right, file.drawable.icon.bottom};
  d.caption = &file.drawable.label.text_layout;
  d.caption_offset = {file.drawable.label.x, file_caption_y(file.drawable)};
  return d;
}

// The rectangle of a free picture or file that its tags are placed beside.
std::optional<draw::Rectangle> tag_anchor(const CanvasObject& object, draw::Point offset) {
  if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
    const auto size = picture_size(picture->image);
    if (!size) return std::nullopt;
    const float x = picture->image.layout.x.value_or(0) + offset.x, y = picture->image.layout.y.value_or(0) + offset.y;
    return draw::Rectangle{x, y, x + size->first, y + size->second};
  }
  if (const auto* file = std::get_if<canvas_object::File>(&object)) {
    const float x = file->attachment.layout.x.value_or(0) + offset.x;
    const float y = file->attachment.layout.y.value_or(0) + offset.y;
    const Box& icon = file->drawable.icon;
    const ParagraphLayout& label = file->drawable.label;
    const float bottom = std::max(icon.bottom, file_caption_y(file->drawable) + last_line_bottom(label.text_layout));
    const draw::Rectangle r{x + icon.left, y + icon.top, x + icon.right, y + bottom};
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.y1)) return std::nullopt;
    return r;
  }
  return std::nullopt;
}

std::optional<std::pair<ExGuid, const std::vector<onestore::Tag>*>> tags_of(const CanvasObject& object) {
  if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
    return std::pair{picture->image.id, &picture->image.tags};
  }
  if (const auto* file = std::get_if<canvas_object::File>(&object)) {
    return std::pair{file->attachment.id, &file->attachment.tags};
  }
  return std::nullopt;
}

// The walk shared by the screen and print drawing.
struct Walk {
  const PageView& view;
  std::vector<draw::RenderPrimitive>& out;
  draw::Point offset;
  const PageEditor* editor;
  const std::optional<DragPreview>& drag;
  const ThemeColors& theme;
  const Definitions& definitions;  // of the tags of free pictures and files
  const EditableOutlineDrawing* outline_drawing;  // none in print, which shows no previews
};

std::expected<void, PageDrawError> walk_objects(const Walk& w, const std::vector<CanvasObject>& objects) {
  const auto fail = [](PageDrawFailure f) { return std::unexpected(std::make_shared<const PageDrawFailure>(f)); };
  for (const CanvasObject& object : objects) {
    if (const auto* date = std::get_if<canvas_object::Date>(&object)) {
      if (!w.editor || !w.editor->title_block) return fail(page_error::MissingOutline{});
      const onestore::Layout& place = w.editor->title_block->date.outline.layout;
      auto y = anchored_y(place.y.value_or(0), date->anchor, w.editor);
      if (!y) return fail(y.error());
      draw_outline_block(w.view, w.editor->title_block->date.layout,
                         {place.x.value_or(0) + w.offset.x, *y + w.offset.y}, w.theme, -INFINITY, INFINITY, w.out);
    } else if (const auto* block = std::get_if<canvas_object::ReadOnlyOutline>(&object)) {
      if (block->anchor && !w.outline_drawing) return fail(page_error::MissingOutline{});
      auto y = anchored_y(block->y.value_or(0), block->anchor, w.editor);
      if (!y) return fail(y.error());
      draw_outline_block(w.view, block->layout, {block->x.value_or(0) + w.offset.x, *y + w.offset.y}, w.theme,
                         -INFINITY, INFINITY, w.out);
    } else if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
      if (auto drawn = draw_picture(w.view, picture->image, w.offset, w.drag, w.theme, w.out); !drawn) {
        return fail(drawn.error());
      }
    } else if (const auto* file = std::get_if<canvas_object::File>(&object)) {
      draw::Point p{file->attachment.layout.x.value_or(0), file->attachment.layout.y.value_or(0)};
      if (w.drag && w.drag->object == file->attachment.id) p = {w.drag->rect.x0, w.drag->rect.y0};
      draw_object(w.view, file_drawable(*file), {p.x + w.offset.x, p.y + w.offset.y}, std::nullopt, w.theme, w.out);
    } else if (const auto* drawing = std::get_if<canvas_object::Drawing>(&object)) {
      draw::Point p{drawing->ink.layout.x.value_or(0) + w.offset.x, drawing->ink.layout.y.value_or(0) + w.offset.y};
      const auto& moving = w.view.ink_move;
      if (w.outline_drawing && moving && std::ranges::find(moving->drawings, drawing->ink.id) != moving->drawings.end()) {
        p = {p.x + w.view.ink_move->dx, p.y + w.view.ink_move->dy};
      }
      draw_ink(drawing->ink.strokes, drawing->ink.groups, p, w.theme.ink, w.out);
    } else if (const auto* ref = std::get_if<canvas_object::OutlineRef>(&object)) {
      if (!w.outline_drawing || !w.editor) return fail(page_error::MissingOutline{});
      // A reference to an outline the editor no longer holds draws nothing, as the outline itself would.
      const EditableOutline* outline = editor_outline(*w.editor, ref->outline);
      if (!outline) continue;
      if (auto drawn = (*w.outline_drawing)(*outline, w.offset, w.out); !drawn) return std::unexpected(drawn.error());
    } else if (const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object)) {
      const draw::Rectangle r = moved(placeholder_bounds(placeholder->box), w.offset);
      draw_placeholder_frame(r, w.theme, w.out);
      w.out.emplace_back(text_primitive(placeholder->box.layout, {r.x0 + 8, r.y0 + 8}, theme_colour(78, 85, 93, w.theme)));
    }
  }
  for (const ObjectTagIcon& tag : object_tag_icons(w.definitions, objects, w.offset, w.drag)) {
    draw::primitive::Icon icon;
    icon.layers = tag_art(tag.code);
    icon.position = {tag.icon.x, tag.icon.y};
    icon.colour = {1, 1, 1, tag.icon.dimmed ? kDimmed : 1.0f};
    icon.size = kTagIconSize;
    w.out.emplace_back(std::move(icon));
  }
  return {};
}

// Point i of a stroke is left out when it changes neither the width nor the path by more than 0.1 points.
std::vector<std::size_t> kept_points(const onestore::InkStroke& stroke) {
  const auto& pts = stroke.points;
  std::vector<std::size_t> kept;
  if (pts.empty()) return kept;
  kept.push_back(0);
  for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
    const std::size_t prev = kept.back();
    const float f = spacing_points(stroke, i);
    const bool repeats = pts[i] == pts[prev];
    if (!repeats && (f != spacing_points(stroke, prev) || f != spacing_points(stroke, i + 1))) {
      kept.push_back(i);
      continue;
    }
    const float ax = pts[prev].first, ay = pts[prev].second, bx = pts[i + 1].first, by = pts[i + 1].second;
    const float px = pts[i].first, py = pts[i].second;
    const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    bool near = false;
    if (len2 == 0) {
      near = std::hypot(px - ax, py - ay) <= 0.1f;
    } else {
      const float t = ((px - ax) * dx + (py - ay) * dy) / len2;
      near = t >= 0 && t <= 1 && std::hypot(ax + t * dx - px, ay + t * dy - py) <= 0.1f;
    }
    if (!near) kept.push_back(i);
  }
  if (pts.size() > 1) kept.push_back(pts.size() - 1);
  return kept;
}

void draw_stroke(const onestore::InkStroke& stroke, draw::Point origin, draw::LinearRgba default_colour,
                 std::vector<draw::RenderPrimitive>& out) {
  if (stroke.points.empty()) return;
  draw::LinearRgba colour = stroke.color ? colorref_to_linear(*stroke.color) : default_colour;
  const bool highlighter = stroke.raster_operation == 9;
  if (!highlighter) colour.a = stroke.transparency ? 1 - *stroke.transparency / 255.0f : 1;
  const std::vector<std::size_t> kept = kept_points(stroke);
  const auto at = [&](std::size_t i) {
    return draw::Point{stroke.points[i].first + origin.x, stroke.points[i].second + origin.y};
  };
  for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
    const draw::Point a = at(kept[k]), b = at(kept[k + 1]);
    const float factor = (spacing_points(stroke, kept[k]) + spacing_points(stroke, kept[k + 1])) / 2;
    if (highlighter) {
      const float len = std::hypot(b.x - a.x, b.y - a.y);
      const float ux = len > 0 ? (b.x - a.x) / len : 0, uy = len > 0 ? (b.y - a.y) / len : 1;
      out.emplace_back(draw::primitive::Highlight{
          colour, a, b, (std::fabs(ux) * stroke.width + std::fabs(uy) * stroke.height) * factor});
    } else {
      out.emplace_back(draw::primitive::Line{a, b, std::max(stroke.width, stroke.height) * factor, colour, true});
    }
  }
}

}  // namespace page_drawing_detail

std::string display_text(const PageDrawFailure& failure) {
  return std::visit([](const auto& e) { return canvas::display_text(e); }, failure);
}

draw::LinearRgba theme_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue, const ThemeColors& theme) {
  return theme_tint(draw::srgb8_to_linear(red, green, blue), theme);
}

std::expected<void, draw::RenderError> walk_text_glyph_runs(const TextLayout& layout,
                                                            const draw::GlyphRunVisitor& visit) {
  if (!layout.layout) return {};
  return layout.layout->walk_runs([&](const draw::GlyphRun& run) -> std::expected<void, draw::RenderError> {
    if (!run.own_colour) return visit(run);
    const draw::LinearRgba& c = *run.own_colour;
    if (c.r != 0 || c.g != 0 || c.b != 0) return visit(run);
    draw::GlyphRun own = run;
    own.own_colour.reset();
    for (const draw::RunDecoration& d : run.decorations) {
      if (d.own_colour) {
        // Decorations of a black run follow the text, as the run itself does.
        std::vector<draw::RunDecoration> decorations(run.decorations.begin(), run.decorations.end());
        for (draw::RunDecoration& each : decorations) each.own_colour.reset();
        own.decorations = decorations;
        return visit(own);
      }
    }
    return visit(own);
  });
}

std::expected<void, draw::RenderError> PageText::walk_runs(const draw::GlyphRunVisitor& visit) const {
  if (hidden_.empty()) return walk_text_glyph_runs(layout_, visit);
  const auto hidden = [&](const draw::GlyphCluster& c) {
    return std::ranges::any_of(hidden_, [&](const TextBytes& r) { return c.text_start >= r.start && c.text_end <= r.end; });
  };
  std::vector<draw::PlacedGlyph> glyphs;
  std::vector<draw::GlyphCluster> clusters;
  return walk_text_glyph_runs(layout_, [&](const draw::GlyphRun& run) -> std::expected<void, draw::RenderError> {
    if (std::ranges::none_of(run.clusters, hidden)) return visit(run);
    glyphs.clear();
    clusters.clear();
    std::size_t at = 0;
    for (const draw::GlyphCluster& c : run.clusters) {
      const std::size_t n = std::min<std::size_t>(c.glyph_count, run.glyphs.size() - std::min(at, run.glyphs.size()));
      if (!hidden(c)) {
        glyphs.insert(glyphs.end(), run.glyphs.begin() + static_cast<std::ptrdiff_t>(at),
                      run.glyphs.begin() + static_cast<std::ptrdiff_t>(at + n));
        clusters.push_back(c);
      }
      at += n;
    }
    if (glyphs.empty()) return {};
    draw::GlyphRun shown = run;
    shown.glyphs = glyphs;
    shown.clusters = clusters;
    return visit(shown);
  });
}

draw::primitive::Text text_primitive(const TextLayout& layout, draw::Point at, draw::LinearRgba colour,
                                     std::vector<TextBytes> hidden) {
  return draw::primitive::Text{std::make_shared<const PageText>(layout, std::move(hidden)), at, colour, std::nullopt};
}

void draw_placeholder_frame(draw::Rectangle r, const ThemeColors& theme, std::vector<draw::RenderPrimitive>& out) {
  out.emplace_back(draw::primitive::Rect{r, theme_colour(214, 221, 228, theme)});
  if (r.x1 - 1 > r.x0 + 1 && r.y1 - 1 > r.y0 + 1) {
    out.emplace_back(draw::primitive::Rect{{r.x0 + 1, r.y0 + 1, r.x1 - 1, r.y1 - 1}, theme_colour(243, 247, 250, theme)});
  }
}

void draw_ink(const std::vector<onestore::InkStroke>& strokes, const std::vector<onestore::Ink>& groups,
              draw::Point origin, draw::LinearRgba default_colour, std::vector<draw::RenderPrimitive>& out) {
  // Nested groups are walked with an explicit stack: a hostile nesting depth costs memory, not the stack.
  std::vector<std::pair<const std::vector<onestore::InkStroke>*, const std::vector<onestore::Ink>*>> pending{
      {&strokes, &groups}};
  while (!pending.empty()) {
    const auto [s, g] = pending.back();
    pending.pop_back();
    for (const onestore::InkStroke& stroke : *s) page_drawing_detail::draw_stroke(stroke, origin, default_colour, out);
    for (auto it = g->rbegin(); it != g->rend(); ++it) pending.emplace_back(&it->strokes, &it->groups);
  }
}

const std::string& document_icon_svg() {
  static const std::string svg =
      R"x(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><defs>)x"
      R"x(<linearGradient id="page" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff"/>)x"
      R"x(<stop offset="1" stop-color="#eef1f5"/></linearGradient>)x"
      R"x(<linearGradient id="fold" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#f4f6f9"/>)x"
      R"x(<stop offset="1" stop-color="#d3dae3"/></linearGradient></defs>)x"
      R"x(<path d="M3.5 2.25L10 2.25L13.5 5.75L13.5 15.25L3.5 15.25Z" fill="#000000" fill-opacity="0.12"/>)x"
      R"x(<path d="M3.5 1.5L10 1.5L13.5 5L13.5 14.5L3.5 14.5Z" fill="url(#page)" stroke="#a3acb8")x"
      R"x( stroke-width="0.8" stroke-linejoin="round"/>)x"
      R"x(<path d="M10 1.5L10 5L13.5 5Z" fill="url(#fold)" stroke="#a3acb8" stroke-width="0.8")x"
      R"x( stroke-linejoin="round"/></svg>)x";
  return svg;
}

DrawableObject drawable_of(const ObjectLayout& object) {
  DrawableObject d;
  d.id = object.id;
  d.rect = {object.box.left, object.box.top, object.box.right, object.box.bottom};
  std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, object_kind::Image>) {
          d.kind = DrawableObject::Kind::Picture;
        } else if constexpr (std::is_same_v<K, object_kind::Ink>) {
          d.kind = DrawableObject::Kind::Ink;
          d.strokes = &kind.strokes;
          d.groups = &kind.groups;
        } else {
          d.kind = std::is_same_v<K, object_kind::Attachment> ? DrawableObject::Kind::Attachment
                                                              : DrawableObject::Kind::Unsupported;
          d.caption = &kind.label.text_layout;
          d.caption_offset = {kind.label.x, kind.label.y};
        }
      },
      object.kind);
  return d;
}

void draw_object(const PageView& view, const DrawableObject& object, draw::Point origin,
                 const std::optional<DragPreview>& drag, const ThemeColors& theme,
                 std::vector<draw::RenderPrimitive>& out) {
  using Kind = DrawableObject::Kind;
  const draw::Rectangle r =
      drag && drag->object == object.id ? drag->rect : page_drawing_detail::moved(object.rect, origin);
  const PagePicture* entry = page_drawing_detail::picture_of(view, object.id);
  if (entry && entry->decoded && object.kind != Kind::Ink) {
    out.emplace_back(draw::primitive::Picture{entry->decoded->image, r});
  }
  switch (object.kind) {
    case Kind::Picture:
      if (!entry || entry->failed) draw_placeholder_frame(r, theme, out);
      return;
    case Kind::Attachment:
      if (!entry) {
        draw::primitive::Icon icon;
        icon.layers = {document_icon_svg()};
        icon.position = {r.x0, r.y0};
        icon.colour = {1, 1, 1, 1};
        icon.size = r.x1 - r.x0;
        out.emplace_back(std::move(icon));
      }
      break;
    case Kind::Ink: {
      static const std::vector<onestore::InkStroke> no_strokes;
      static const std::vector<onestore::Ink> no_groups;
      draw_ink(object.strokes ? *object.strokes : no_strokes, object.groups ? *object.groups : no_groups, {r.x0, r.y0},
               theme.ink, out);
      return;
    }
    case Kind::Unsupported:
      draw_placeholder_frame(r, theme, out);
      break;
  }
  if (object.caption && !object.caption->lines.empty()) {
    const draw::Point at{object.caption_offset.x + origin.x, object.caption_offset.y + origin.y};
    out.emplace_back(text_primitive(*object.caption, at, theme.ink));
  }
}

void draw_outline_block(const PageView& view, const OutlineLayout& layout, draw::Point o, const ThemeColors& theme,
                        float visible_top, float visible_bottom, std::vector<draw::RenderPrimitive>& out) {
  using namespace page_drawing_detail;
  const ParagraphDrawing drawing{o, theme.ink, tag_column_width(layout), nullptr, nullptr};
  outline_decorations(layout, drawing, theme, visible_top, visible_bottom, out);
  // Paragraph items lie in walk order, which is top to bottom within the outline except for cells beside
  // each other, so the window is tested item by item among those the band can reach.
  const LaidOutRange near = paragraphs_near_band(layout, o.y, visible_top, visible_bottom, kCull);
  for (std::size_t i = near.first; i < near.last; ++i) {
    const ParagraphLayout& p = layout.paragraphs[i];
    if (paragraph_in_band(p, o, visible_top, visible_bottom, kCull)) paragraph_primitives(layout, i, p, drawing, out);
  }
  // The window in the outline's own coordinates.
  const float top = visible_top - o.y, bottom = visible_bottom - o.y;
  for (const ObjectLayout& object : layout.objects) {
    if (!(top <= object.bottom + kCull && bottom >= object.box.top - kCull)) continue;
    draw_object(view, drawable_of(object), o, std::nullopt, theme, out);
  }
}

EditableOutlineDrawing viewport_outline_drawing(const PageView& view, const ThemeColors& theme, float visible_top,
                                                float visible_bottom) {
  return [&view, theme, visible_top, visible_bottom](const EditableOutline& outline, draw::Point offset,
                                                     std::vector<draw::RenderPrimitive>& out)
             -> std::expected<void, PageDrawError> {
    const draw::Point o{outline.x.value_or(0) + offset.x, outline.y.value_or(0) + offset.y};
    constexpr float cull = page_drawing_detail::kCull;
    if (o.y > visible_bottom + cull || o.y + outline.layout.height < visible_top - cull) {
      return {};
    }
    draw_outline_block(view, outline.layout, o, theme, visible_top, visible_bottom, out);
    return {};
  };
}

std::vector<ObjectTagIcon> object_tag_icons(const Definitions& definitions, const std::vector<CanvasObject>& objects,
                                            draw::Point offset, const std::optional<DragPreview>& drag) {
  using namespace page_drawing_detail;
  std::vector<ObjectTagIcon> icons;
  for (const CanvasObject& object : objects) {
    const auto tags = tags_of(object);
    if (!tags || tags->second->empty()) continue;
    auto rect = tag_anchor(object, offset);
    if (!rect) continue;
    if (drag && drag->object == tags->first) {
      rect->x0 = drag->rect.x0 + offset.x;
      rect->y0 = drag->rect.y0 + offset.y;
      rect->y1 = drag->rect.y1 + offset.y;
    }
    std::vector<ObjectTagIcon> row;
    for (auto tag = tags->second->rbegin(); tag != tags->second->rend(); ++tag) {
      auto icon = object_tag_icon(*tag, definitions, rect->y0, rect->y1, kTagIconSize);
      if (!icon) continue;
      icon->size = kTagIconSize;
      icon->y = (rect->y0 + rect->y1 - kTagIconSize) / 2;
      row.push_back({*icon, tag_code(icon->shape, icon->ticked != 0, icon->own_shape == 0), tags->first});
    }
    const std::size_t n = row.size();
    for (std::size_t i = 0; i < n; ++i) row[i].icon.x = rect->x0 - 12.75f - kTagIconSize * static_cast<float>(n - i);
    icons.insert(icons.end(), row.begin(), row.end());
  }
  return icons;
}

std::expected<void, PageDrawError> draw_page_content(const PageView& view, std::vector<draw::RenderPrimitive>& out,
                                                     draw::Point offset, const PageEditor* editor,
                                                     const std::optional<DragPreview>& drag, const ThemeColors& theme,
                                                     const EditableOutlineDrawing& outline_drawing) {
  const std::vector<CanvasObject>* objects = view.objects ? &*view.objects : editor ? &editor->objects : nullptr;
  if (!objects) return std::unexpected(std::make_shared<const PageDrawFailure>(page_error::MissingOutline{}));
  // The editor's definitions resolve the tags of the editor's own objects.
  const Definitions& definitions = !view.objects && editor ? editor->definitions : view.definitions;
  return page_drawing_detail::walk_objects({view, out, offset, editor, drag, theme, definitions, &outline_drawing},
                                           *objects);
}

std::expected<void, PageError> draw_print_content(const PageView& page, std::vector<draw::RenderPrimitive>& out,
                                                  draw::Point offset, const ThemeColors& theme) {
  if (!page.objects) return std::unexpected(page_error::MissingOutline{});
  const std::optional<DragPreview> no_drag;
  // Without an outline drawing the walk is the print's: no ink move preview either.
  auto drawn = page_drawing_detail::walk_objects({page, out, offset, nullptr, no_drag, theme, page.definitions, nullptr},
                                                 *page.objects);
  if (!drawn) {
    if (const auto* e = std::get_if<PageError>(drawn.error().get())) return std::unexpected(*e);
    return std::unexpected(page_error::MissingOutline{});
  }
  return {};
}

std::vector<DateLine> page_date_lines(const PageView& view, const PageEditor& editor) {
  return page_date_lines(view.objects ? std::span<const CanvasObject>(*view.objects) : editor.objects, editor);
}

std::vector<DateLine> page_date_lines(std::span<const CanvasObject> objects, const PageEditor& editor) {
  if (!editor.title_block) return {};
  const canvas_object::Date* date = nullptr;
  for (const CanvasObject& object : objects) {
    if ((date = std::get_if<canvas_object::Date>(&object))) break;
  }
  if (!date) return {};
  const DateLayout& block = editor.title_block->date;
  auto y = page_drawing_detail::anchored_y(block.outline.layout.y.value_or(0), date->anchor, &editor);
  if (!y) return {};
  const float x = block.outline.layout.x.value_or(0);
  const auto& paragraphs = block.outline.paragraphs;
  const auto mark = [&](std::size_t i) -> std::optional<onestore::DateField> {
    if (i >= paragraphs.size()) return std::nullopt;
    const auto* text = std::get_if<onestore::TextObject>(&paragraphs[i].content);
    return text ? text->date_field : std::nullopt;
  };
  const bool time_first = mark(0) == onestore::DateField::Time || (!mark(0) && mark(1) == onestore::DateField::Date);
  std::vector<DateLine> lines;
  const std::size_t n = std::min({block.layout.paragraphs.size(), paragraphs.size(), std::size_t{2}});
  for (std::size_t i = 0; i < n; ++i) {
    const ParagraphLayout& item = block.layout.paragraphs[i];
    const bool first_is_date = (i == 0) != time_first;
    const onestore::DateField field =
        mark(i).value_or(first_is_date ? onestore::DateField::Date : onestore::DateField::Time);
    const float x0 = item.x + x, y0 = item.y + *y;
    lines.push_back({field, {x0, y0, x0 + std::max(text_width(item.text_layout), 12.0f),
                             y0 + last_line_bottom(item.text_layout)}});
  }
  return lines;
}

namespace page_drawing_detail {

bool holds(draw::Rectangle r, draw::Point p) { return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1; }

// The band below an outline's text that a press still reaches.
constexpr float kBelowText = 27.0f;
// An inline file's icon area: its cell's width, reaching this far above the icon.
constexpr float kFileAreaAbove = 6.0f;
constexpr float kColumnBorderPixels = 3.0f;

// The zones inside an outline: column borders, inline pictures and files, then the frame's body; the
// point `local` is relative to the outline's position.
std::optional<PageHit> inner_hit(const EditableOutline& outline, const OutlineFrame& frame, draw::Point point,
                                 draw::Point local, float px) {
  if (auto border = table_column_border_at(outline, local, kColumnBorderPixels * px)) {
    return page_hit::ColumnBorder{outline.identity, *border};
  }
  for (const ObjectLayout& embedded : outline.layout.objects) {
    if (std::holds_alternative<object_kind::Image>(embedded.kind)) {
      if (holds({embedded.box.left, embedded.box.top, embedded.box.right, embedded.box.bottom}, local)) {
        return page_hit::Picture{embedded.id, std::nullopt};
      }
    } else if (std::holds_alternative<object_kind::Attachment>(embedded.kind)) {
      const float left = (embedded.box.left + embedded.box.right) / 2 - kAttachmentCellWidth / 2;
      if (holds({left, embedded.box.top - kFileAreaAbove, left + kAttachmentCellWidth, embedded.bottom}, local)) {
        return page_hit::File{embedded.id};
      }
    }
  }
  if (holds({frame.x0, frame.yb, frame.x1, frame.y1}, point)) return page_hit::Text{outline.identity, local};
  return std::nullopt;
}

}  // namespace page_drawing_detail

std::optional<PageHit> outline_hit(const EditableOutline& outline, draw::Point point, std::uint8_t pass, float px) {
  using namespace page_drawing_detail;
  const float ox = outline.x.value_or(0), oy = outline.y.value_or(0);
  const draw::Point local{point.x - ox, point.y - oy};
  const OutlineFrame frame = outline_frame_rect(outline, px);
  if (pass == 0) {
    if (!outline.title) {
      // Beside the grab bar the handle reaches further in.
      const float reach = (point.y < frame.yb ? 15 : 6) * px;
      if (point.x >= frame.x1 - reach && point.x <= frame.x1 + 6 * px && point.y >= frame.y0 && point.y <= frame.y1) {
        return page_hit::WidthHandle{outline.identity, point.x - static_cast<float>(outline_bounds(outline).x1)};
      }
    }
    if (point.x >= frame.x0 && point.x <= frame.x1 && point.y >= frame.y0 && point.y < frame.yb) {
      return page_hit::GrabBar{outline.identity, local};
    }
    if (auto box = check_box_at(outline.layout, {ox, oy}, point)) {
      return page_hit::CheckBox{outline.identity, *box};
    }
    const PageRect b = outline_bounds(outline);
    if (!holds({b.x0, b.y0, b.x1, b.y1}, point)) return std::nullopt;
    return inner_hit(outline, frame, point, local, px);
  }
  if (pass == 1) return inner_hit(outline, frame, point, local, px);
  const OutlineLayout& layout = outline.layout;
  if (!outline.title && local.x >= 0 && local.x <= layout.width && local.y > layout.height &&
      local.y <= layout.height + kBelowText) {
    return page_hit::Text{outline.identity, local};
  }
  return std::nullopt;
}

std::optional<PageHit> hit_test_canvas_objects(const std::vector<CanvasObject>& objects, const Definitions& definitions,
                                               const PageEditor* editor, draw::Point point, std::uint8_t pass,
                                               float px) {
  using namespace page_drawing_detail;
  const auto within = [&](draw::Rectangle r) { return holds(r, point); };
  if (pass == 0) {
    for (const ObjectTagIcon& tag : object_tag_icons(definitions, objects, {0, 0}, std::nullopt)) {
      if (tag.icon.own_shape == 0 && is_checkbox_shape(tag.icon.shape) &&
          within({tag.icon.x, tag.icon.y, tag.icon.x + tag.icon.size, tag.icon.y + tag.icon.size})) {
        return page_hit::ObjectCheckBox{tag.object};
      }
    }
  }
  std::vector<std::uint64_t> placeholder_index(objects.size());
  for (std::size_t i = 0, n = 0; i < objects.size(); ++i) {
    if (std::holds_alternative<canvas_object::Placeholder>(objects[i])) placeholder_index[i] = n++;
  }
  for (std::size_t i = objects.size(); i-- > 0;) {
    const CanvasObject& object = objects[i];
    if (const auto* ref = std::get_if<canvas_object::OutlineRef>(&object)) {
      const EditableOutline* outline = editor ? editor_outline(*editor, ref->outline) : nullptr;
      if (!outline) continue;
      if (auto hit = outline_hit(*outline, point, pass, px)) return hit;
      continue;
    }
    if (pass != 0) continue;
    if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
      if (picture->image.background) continue;
      if (auto r = tag_anchor(object, {0, 0}); r && within(*r)) return page_hit::Picture{picture->image.id, std::nullopt};
    } else if (const auto* file = std::get_if<canvas_object::File>(&object)) {
      const float x = file->attachment.layout.x.value_or(0), y = file->attachment.layout.y.value_or(0);
      const Box& icon = file->drawable.icon;
      const ParagraphLayout& label = file->drawable.label;
      const float bottom = std::max(icon.bottom, file_caption_y(file->drawable) + last_line_bottom(label.text_layout));
      const float left = std::min(icon.left, label.x);
      const float right = std::max(icon.right, label.x + text_width(label.text_layout));
      if (within({x + left, y + icon.top - kFileAreaAbove, x + right, y + bottom})) {
        return page_hit::File{file->attachment.id};
      }
    } else if (const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object)) {
      if (within(placeholder_bounds(placeholder->box))) return page_hit::Placeholder{placeholder_index[i]};
    } else if (std::holds_alternative<canvas_object::Date>(object)) {
      if (!editor) continue;
      for (const DateLine& line : page_date_lines(objects, *editor)) {
        if (within(line.rect)) return page_hit::DateTime{line.field};
      }
    }
  }
  return std::nullopt;
}

std::optional<PictureHandle> picture_handle_at(draw::Rectangle picture, draw::Point point, float px) {
  const float x0 = picture.x0 - 5 * px, y0 = picture.y0 - 5 * px;
  const float x1 = picture.x1 + 5 * px, y1 = picture.y1 + 5 * px;
  static constexpr PictureHandle kHandles[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                               {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
  for (const PictureHandle& h : kHandles) {
    const float cx = x0 + (x1 - x0) * static_cast<float>(h.x + 1) / 2;
    const float cy = y0 + (y1 - y0) * static_cast<float>(h.y + 1) / 2;
    if (std::fabs(point.x - cx) <= 5 * px && std::fabs(point.y - cy) <= 5 * px) return h;
  }
  return std::nullopt;
}

}  // namespace canvas
