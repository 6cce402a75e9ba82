// Outline geometry and object lookup. Text positions reach the text layout in two steps: the stored
// UTF-16 offset becomes the displayed one (hidden runs are not laid out) and that becomes a byte offset of
// the laid-out text. An attached file is boxed the same way free or embedded: a cell 54 points wide from
// 6 points above its icon down to the bottom of its caption.
#include "canvas/editor/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "canvas/document/walk.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/outline/drawing.hpp"
#include "canvas/outline/queries.hpp"

namespace canvas {

namespace geometry_detail {

constexpr float kStoredWidth = 468.0f;
constexpr float kParagraphEndWidth = 4.0f;
constexpr float kCellClipLeft = 2.7f;
constexpr float kCellClipRight = 4.62f;

PageRect moved(PageRect r, float dx, float dy) { return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy}; }

PageRect page_rect(const LayoutRect& r) {
  return {static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1), static_cast<float>(r.y1)};
}

// A free file's cell in its own coordinates: the caption hangs below the icon as the outline layout
// places it.
PageRect file_cell(const canvas_object::File& file) {
  const float bottom = kAttachmentIconTop + file.drawable.icon.bottom + kAttachmentCaptionGap +
                       last_line_bottom(file.drawable.label.text_layout) + kAttachmentCellBottom;
  return {0.0f, 0.0f, kAttachmentCellWidth, bottom};
}

PageRect file_bounds(const canvas_object::File& file) {
  return moved(file_cell(file), file.attachment.layout.x.value_or(0.0f), file.attachment.layout.y.value_or(0.0f));
}

// An embedded object's laid-out box, an attached file's read as its whole cell.
PageRect embedded_frame(const ObjectLayout& object) {
  if (std::holds_alternative<object_kind::Attachment>(object.kind)) {
    const float icon = object.box.right - object.box.left;
    const float x0 = object.box.left - (kAttachmentCellWidth - icon) / 2;
    return {x0, object.box.top - kAttachmentIconTop, x0 + kAttachmentCellWidth, object.bottom};
  }
  return {object.box.left, object.box.top, object.box.right, object.bottom};
}

const canvas_object::File* free_file(const PageEditor& editor, const ExGuid& object) {
  for (const CanvasObject& o : editor.objects) {
    const auto* file = std::get_if<canvas_object::File>(&o);
    if (file && file->attachment.id == object) return file;
  }
  return nullptr;
}

// The embedded object's laid-out box on the page.
std::optional<PageRect> embedded_box(const PageEditor& editor, const ExGuid& object, bool frame) {
  const std::optional<LocatedElement> found = locate_object_element(editor.outlines, object);
  if (!found) return std::nullopt;
  for (const EditableOutline& outline : editor.outlines) {
    if (outline.identity != found->outline) continue;
    for (const ObjectLayout& laid_out : outline.layout.objects) {
      if (laid_out.id != object) continue;
      const Box& b = laid_out.box;
      const PageRect box = frame ? embedded_frame(laid_out) : PageRect{b.left, b.top, b.right, b.bottom};
      return moved(box, outline.x.value_or(0.0f), outline.y.value_or(0.0f));
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// A picture's size on the page: the stored size, else its natural size; none unless both sides are
// positive and finite.
std::optional<std::pair<float, float>> picture_size(const onestore::Image& image) {
  std::optional<float> width = image.layout.max_width;
  std::optional<float> height = image.layout.max_height;
  if (image.size) {
    if (!width) width = image.size->first;
    if (!height) height = image.size->second;
  }
  const auto usable = [](std::optional<float> v) { return v && std::isfinite(*v) && *v > 0; };
  if (!usable(width) || !usable(height)) return std::nullopt;
  return std::pair{*width, *height};
}

// The outline of that identity as it stands now: the active working copy in place of its list entry.
const EditableOutline* current_outline(const PageEditor& editor, const ExGuid& identity) {
  if (std::holds_alternative<active_outline_kind::WorkingCopy>(editor.active)) {
    const EditableOutline& active = active_outline(editor);
    if (active.identity == identity) return &active;
  }
  for (const EditableOutline& outline : editor.outlines) {
    if (outline.identity == identity) return &outline;
  }
  return nullptr;
}

// The laid-out paragraph of a text leaf: the one at the element's own position when it is that leaf's,
// else the first with its identity.
const ParagraphLayout* laid_out_leaf(const OutlineLayout& layout, std::uint64_t element, const ExGuid& leaf) {
  if (element < layout.paragraphs.size() && layout.paragraphs[element].id == leaf) return &layout.paragraphs[element];
  for (const ParagraphLayout& p : layout.paragraphs) {
    if (p.id == leaf) return &p;
  }
  return nullptr;
}

// The laid-out paragraph of a text leaf given by element index.
std::expected<const ParagraphLayout*, EditError> leaf_layout(const EditableOutline& outline, std::uint64_t element) {
  const std::optional<ElementRef> found = find_element(outline.document, element);
  if (!found || !text_object(*found->paragraph)) return std::unexpected(EditError::InvalidRange);
  const ParagraphLayout* laid_out = laid_out_leaf(outline.layout, element, found->paragraph->id);
  if (!laid_out) return std::unexpected(EditError::InvalidRange);
  return laid_out;
}

// A stored UTF-16 offset of the paragraph as a byte offset of its laid-out text.
std::expected<std::uint64_t, EditError> layout_byte(const ParagraphLayout& paragraph, std::uint32_t offset) {
  auto shown = onestore::stored_offset(paragraph.text, offset);
  if (!shown) return std::unexpected(shown.error());
  return layout_offset(paragraph.text_layout, *shown);
}

[[noreturn]] void walked_leaf_is_not_text() {
  std::fputs("a selected element is not a text leaf\n", stderr);
  std::abort();
}

}  // namespace geometry_detail

PageRect outline_bounds(const EditableOutline& outline) {
  // fmax and fmin ignore a NaN operand, as every maximum and minimum of the page's geometry does.
  using namespace geometry_detail;
  const OutlineLayout& layout = outline.layout;
  const float laid_out = layout.width;
  float w = laid_out;
  if (!outline.width_set_by_user) {
    const float content = layout.tables.empty() ? laid_out : layout.content_width;
    const float stored = outline.reserved_width ? *outline.reserved_width
                         : outline.max_width    ? *outline.max_width
                                                : kStoredWidth;
    if (!(std::isnan(content) || content == -INFINITY)) {
      w = std::fmax(std::fmin(std::fmax(content + 36.0f, 72.0f), stored), laid_out);
    }
  }
  w = std::fmax(w, outline.min_width.value_or(0.0f));
  float h = layout.height;
  if (outline.title) h = std::fmax(h, outline.max_height.value_or(0.0f));
  const float x0 = outline.x.value_or(0.0f);
  const float y0 = outline.y.value_or(0.0f);
  return {x0, y0, x0 + w, y0 + h};
}

bool is_blank_outline(const EditableOutline& outline) {
  const std::vector<PageParagraph>& paragraphs = outline.document.paragraphs;
  if (paragraphs.size() != 1) return false;
  const PageParagraph& p = paragraphs.front();
  const onestore::TextObject* text = text_object(p);
  if (!text || !p.lists.empty() || !p.tags.empty() || p.collapsed || !text->tags.empty()) return false;
  return std::all_of(text->text.text.begin(), text->text.text.end(), [](char c) { return c == ' '; });
}

onestore::Outline outline_snapshot(const EditableOutline& outline) {
  onestore::Outline out;
  out.id = outline.identity;
  out.title = outline.title;
  out.min_width = outline.min_width;
  out.layout.x = outline.x;
  out.layout.y = outline.y;
  out.layout.max_width = outline.max_width;
  // The page model's flag counts only when present and true; stored outlines leave it out otherwise.
  if (outline.width_set_by_user) out.layout.width_set_by_user = true;
  out.layout.max_height = outline.max_height;
  out.layout.reserved_width = outline.reserved_width;
  out.indents = outline.indents;
  out.paragraphs = outline.document.paragraphs;
  return out;
}

std::expected<PageRect, EditError> caret_rect(const PageEditor& editor, std::uint64_t element, std::uint32_t offset,
                                              bool upstream, float width) {
  using namespace geometry_detail;
  auto paragraph = leaf_layout(active_outline(editor), element);
  if (!paragraph) return std::unexpected(paragraph.error());
  auto byte = layout_byte(**paragraph, offset);
  if (!byte) return std::unexpected(byte.error());
  const PageRect caret = page_rect(text_layout_caret((*paragraph)->text_layout, *byte, upstream, width));
  return moved(caret, (*paragraph)->x, (*paragraph)->y);
}

std::expected<std::vector<PageRect>, EditError> selection_rectangles(const EditableOutline& outline,
                                                                     const OutlineSelection& selection) {
  using namespace geometry_detail;
  std::vector<PageRect> out;
  if (selection.collapsed()) return out;
  struct End {
    std::uint64_t element;
    std::uint32_t offset;
    bool upstream;
  };
  End start{selection.anchor_element, selection.anchor_offset, selection.anchor_affinity != 0};
  End end{selection.focus_element, selection.focus_offset, selection.focus_affinity != 0};
  if (TextPosition{end.element, end.offset} < TextPosition{start.element, start.offset}) std::swap(start, end);

  for (const LaidOutParagraph& leaf :
       laid_out_paragraphs_in_range(outline.document, outline.layout, start.element, end.element)) {
    const ParagraphLayout& paragraph = *leaf.layout;
    const std::optional<ElementRef> element = find_element(outline.document, leaf.element);
    const onestore::TextObject* text = element ? text_object(*element->paragraph) : nullptr;
    if (!text) walked_leaf_is_not_text();
    const bool first = leaf.element == start.element;
    const bool last = leaf.element == end.element;
    auto from = layout_byte(paragraph, first ? start.offset : 0);
    if (!from) return std::unexpected(from.error());
    auto to = last ? layout_byte(paragraph, end.offset) : layout_byte(paragraph, leaf_length(text->text));
    if (!to) return std::unexpected(to.error());
    std::vector<PageRect> rects;
    for (const LayoutRect& r : range_rectangles(paragraph.text_layout, *from, *to)) rects.push_back(page_rect(r));
    if (!last) {
      rects.push_back(page_rect(text_layout_caret(paragraph.text_layout, *to, true, kParagraphEndWidth)));
    }
    const CellBox* cell = outline.layout.tables.empty() ? nullptr : cell_holding(outline.layout, leaf.position);
    for (PageRect r : rects) {
      r = moved(r, paragraph.x, paragraph.y);
      if (cell) {
        r = {std::fmax(r.x0, cell->left - kCellClipLeft), std::fmax(r.y0, cell->top),
             std::fmin(r.x1, cell->right + kCellClipRight), std::fmin(r.y1, cell->bottom)};
        if (!(r.x1 > r.x0) || !(r.y1 > r.y0)) continue;
      }
      out.push_back(r);
    }
  }
  return out;
}

std::expected<std::vector<RangeBaseline>, EditError> range_baseline_spans(const EditableOutline& outline,
                                                                         std::uint64_t element, std::uint32_t start,
                                                                         std::uint32_t end) {
  using namespace geometry_detail;
  auto paragraph = leaf_layout(outline, element);
  if (!paragraph) return std::unexpected(paragraph.error());
  auto from = layout_byte(**paragraph, start);
  if (!from) return std::unexpected(from.error());
  auto to = layout_byte(**paragraph, end);
  if (!to) return std::unexpected(to.error());
  std::vector<RangeBaseline> spans = range_baselines((*paragraph)->text_layout, *from, *to);
  for (RangeBaseline& span : spans) {
    span.x0 += (*paragraph)->x;
    span.x1 += (*paragraph)->x;
    span.baseline += (*paragraph)->y;
  }
  return spans;
}

std::optional<LocatedElement> locate_object_element(std::span<const EditableOutline> outlines, const ExGuid& object) {
  for (const EditableOutline& outline : outlines) {
    ElementWalk walk = outline_elements(outline.document);
    while (const std::optional<ElementRef> element = next_element(walk)) {
      const auto& content = element->paragraph->content;
      const auto* image = std::get_if<onestore::Image>(&content);
      const auto* attachment = std::get_if<onestore::Attachment>(&content);
      if ((image && image->id == object) || (attachment && attachment->id == object)) {
        return LocatedElement{outline.identity, *element};
      }
    }
  }
  return std::nullopt;
}

std::optional<PictureBox> object_box(const PageEditor& editor, const ExGuid& object) {
  using namespace geometry_detail;
  const auto box_of = [](const PageRect& r) { return PictureBox{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}; };
  if (const canvas_object::File* file = free_file(editor, object)) return box_of(file_bounds(*file));
  for (const CanvasObject& o : editor.objects) {
    const auto* picture = std::get_if<canvas_object::Picture>(&o);
    if (!picture || picture->image.id != object) continue;
    const std::optional<std::pair<float, float>> size = picture_size(picture->image);
    if (!size) return std::nullopt;
    return PictureBox{picture->image.layout.x.value_or(0.0f), picture->image.layout.y.value_or(0.0f), size->first,
                      size->second};
  }
  if (const std::optional<PageRect> embedded = embedded_box(editor, object, false)) return box_of(*embedded);
  return std::nullopt;
}

std::optional<PageRect> object_frame(const PageEditor& editor, const ExGuid& object) {
  using namespace geometry_detail;
  if (const canvas_object::File* file = free_file(editor, object)) return file_bounds(*file);
  return embedded_box(editor, object, true);
}

std::optional<PageRect> free_object_bounds(const CanvasObject& object) {
  using namespace geometry_detail;
  return std::visit(
      onestore::overloaded{
          [](const canvas_object::Picture& o) -> std::optional<PageRect> {
            const std::optional<std::pair<float, float>> size = picture_size(o.image);
            if (!size) return std::nullopt;
            const float x = o.image.layout.x.value_or(0.0f);
            const float y = o.image.layout.y.value_or(0.0f);
            return PageRect{x, y, x + size->first, y + size->second};
          },
          [](const canvas_object::File& o) -> std::optional<PageRect> { return file_bounds(o); },
          [](const canvas_object::Drawing& o) -> std::optional<PageRect> {
            const std::optional<PageRect> extent = rect_union(drawing_extent(o.ink));
            if (!extent) return std::nullopt;
            return moved(*extent, o.ink.layout.x.value_or(0.0f), o.ink.layout.y.value_or(0.0f));
          },
          [](const canvas_object::Placeholder& o) -> std::optional<PageRect> {
            const PlaceholderBounds b = placeholder_bounds(o.box);
            return PageRect{b.x0, b.y0, b.x1, b.y1};
          },
          [](const auto&) -> std::optional<PageRect> { return std::nullopt; },
      },
      object);
}

std::optional<PlacedBounds> placed_object_bounds(const CanvasObject& object) {
  using namespace geometry_detail;
  if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
    const onestore::Image& image = picture->image;
    if (image.background) return std::nullopt;
    const std::optional<std::pair<float, float>> size = picture_size(image);
    if (!size) return std::nullopt;
    const float x = image.layout.x.value_or(0.0f);
    const float y = image.layout.y.value_or(0.0f);
    return PlacedBounds{&object, image.id, {x, y, x + size->first, y + size->second}};
  }
  if (const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object)) {
    const PlaceholderBounds b = placeholder_bounds(placeholder->box);
    return PlacedBounds{&object, onestore::page_object_id(placeholder->box.object), {b.x0, b.y0, b.x1, b.y1}};
  }
  return std::nullopt;
}

std::optional<PageRect> object_bounds(const PageEditor& editor, const CanvasObject& object) {
  using namespace geometry_detail;
  // A positioned block: its y counts from the bottom of the outline it hangs under, when it names one.
  const auto positioned = [&](std::optional<float> x, std::optional<float> y, float width, float height,
                              const std::optional<ExGuid>& anchor) -> std::optional<PageRect> {
    float top = y.value_or(0.0f);
    if (anchor) {
      const EditableOutline* outline = current_outline(editor, *anchor);
      if (!outline) return std::nullopt;
      top += outline_bounds(*outline).y1;
    }
    const float left = x.value_or(0.0f);
    return PageRect{left, top, left + width, top + height};
  };
  if (const auto* shown = std::get_if<canvas_object::ReadOnlyOutline>(&object)) {
    return positioned(shown->x, shown->y, shown->width, shown->height, shown->anchor);
  }
  if (const auto* date = std::get_if<canvas_object::Date>(&object)) {
    if (!editor.title_block) return std::nullopt;
    const DateLayout& block = editor.title_block->date;
    return positioned(block.outline.layout.x, block.outline.layout.y, block.layout.width, block.layout.height,
                      date->anchor);
  }
  return free_object_bounds(object);
}

const onestore::Attachment* find_recording_attachment(const PageEditor& editor, const onestore::Guid& recording) {
  for (const CanvasObject& o : editor.objects) {
    const auto* file = std::get_if<canvas_object::File>(&o);
    if (file && file->attachment.recording && file->attachment.recording->id == recording) return &file->attachment;
  }
  return attachment_with_recording(editor_outlines(editor), recording);
}

std::expected<onestore::Image, EditError> new_picture(onestore::SharedBytes bytes, float width, float height) {
  auto identity = onestore::new_ex_guid();
  if (!identity) return std::unexpected(identity.error());
  onestore::Image image;
  image.id = *identity;
  image.bytes = std::move(bytes);
  image.size = onestore::Point{width, height};
  image.layout.max_width = width;
  image.layout.max_height = height;
  return image;
}

std::optional<ProvisionalTarget> provisional_edit_target(const PageEditor& editor) {
  if (!editor.provisional) return std::nullopt;
  return ProvisionalTarget{editor.provisional->start, editor.provisional->end};
}

std::optional<TypingPosition> last_typing_position(const PageEditor& editor) {
  if (!editor.typing_run) return std::nullopt;
  const TypingRun& run = *editor.typing_run;
  const EditableOutline& outline = active_outline(editor);
  const OutlineSelection& s = outline.selection;
  if (outline.identity != run.outline || !s.collapsed() || s.focus_element != run.element ||
      s.focus_offset != run.offset || editor.undo.size() != run.journal_length) {
    return std::nullopt;
  }
  return TypingPosition{run.outline, run.element, run.offset};
}

}  // namespace canvas
