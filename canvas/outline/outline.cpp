// Outline and table layout.
//
//   walker            the walk's state and one step per paragraph (text, table, object)
//   objects           pictures, ink, placeholders, attached files and their tags
//   tables            lay_out_table, cell_content_width
//   placement         place_sub_layout, align_tag_columns, place_object_at
#include "canvas/outline/outline.hpp"

#include "canvas/outline/walker.hpp"

#include <algorithm>
#include <cmath>

#include "onestore/onestore.hpp"

namespace canvas {
namespace outline_detail {

constexpr float kMinContentWidth = 36.0f;
constexpr float kTableEdge = 1.77f;
constexpr std::uint32_t kMaxDepth = 64;
constexpr float kColumnGap = 4.98f;
constexpr float kTableWidthTrim = 1.83f;
constexpr float kCellContentTop = 3.54f;
constexpr float kCellLeft = 3.6f;
constexpr float kCellTop = 1.86f;
constexpr float kCellRight = 1.38f;
constexpr float kMinColumn = 36.0f;
constexpr float kDefaultIcon = 24.0f;
constexpr float kPlaceholderWidth = 160.0f;
constexpr float kPlaceholderInset = 8.0f;
constexpr float kTagBound = 8.25f;
constexpr float kTagMarkerGap = 0.9f;
constexpr float kNoIndents[] = {0.0f, 0.0f};

bool finite_non_negative(float v) { return std::isfinite(v) && v >= 0; }

// The text paragraph, label or tag paragraph by the walk's strategy.
std::expected<ParagraphLayout, LayoutError> paragraph_by(const WalkInputs& inputs,
                                                         const onestore::PageParagraph& paragraph,
                                                         const ListCounter* previous, std::span<const float> indents,
                                                         float width) {
  static const PreviousLayouts kNone;
  const PreviousLayouts& layouts = inputs.options.previous ? *inputs.options.previous : kNone;
  switch (inputs.options.strategy) {
    case ParagraphStrategy::LayOut:
      break;
    case ParagraphStrategy::ReuseOnly:
      return reuse_paragraph_layout(layouts, paragraph, previous, indents, width);
    case ParagraphStrategy::Reuse:
      return lay_out_paragraph_reusing(layouts, inputs.context, paragraph, previous, indents, inputs.definitions,
                                       width);
  }
  return lay_out_paragraph(inputs.context, paragraph, previous, indents, inputs.definitions, width);
}

// The smallest rectangle over every stroke point of a drawing and its groups.
std::optional<Box> ink_point_bounds(const onestore::Ink& ink) {
  std::optional<Box> out;
  std::vector<const onestore::Ink*> pending{&ink};
  while (!pending.empty()) {
    const onestore::Ink* at = pending.back();
    pending.pop_back();
    for (const onestore::InkStroke& stroke : at->strokes) {
      for (const onestore::Point& p : stroke.points) {
        if (!out) {
          out = Box{p.first, p.second, p.first, p.second};
        } else {
          out->left = std::min(out->left, p.first);
          out->top = std::min(out->top, p.second);
          out->right = std::max(out->right, p.first);
          out->bottom = std::max(out->bottom, p.second);
        }
      }
    }
    for (const onestore::Ink& group : at->groups) pending.push_back(&group);
  }
  return out;
}

float icon_height(const onestore::Attachment& attachment) {
  return attachment.size ? attachment.size->second : kDefaultIcon;
}

// Every position of a paragraph layout moved; its lines are relative and stay.
void move_paragraph(ParagraphLayout& paragraph, float dx, float dy) {
  paragraph.x += dx;
  paragraph.y += dy;
  for (ListMarker& marker : paragraph.markers) marker.x += dx;
  for (TagIcon& tag : paragraph.tags) tag.x += dx;
}

void move_object_tags(std::optional<ObjectTags>& tags, float dx, float dy) {
  if (!tags) return;
  tags->x += dx;
  for (TagIcon& icon : tags->icons) {
    icon.x += dx;
    icon.y += dy;
  }
}

ParagraphLayout* object_label(ObjectLayout& object) {
  if (auto* a = std::get_if<object_kind::Attachment>(&object.kind)) return &a->label;
  if (auto* u = std::get_if<object_kind::Unsupported>(&object.kind)) return &u->label;
  return nullptr;
}

void centre_tags(std::optional<ObjectTags>& tags, float top, float bottom) {
  if (!tags) return;
  for (TagIcon& icon : tags->icons) icon.y = (top + bottom - icon.size) / 2;
}

}  // namespace outline_detail

std::expected<OutlineWalker::Placed, LayoutError> OutlineWalker::text(const onestore::PageParagraph& paragraph,
                                                        const onestore::TextObject& object,
                                                        const ListCounter* previous) {
  using namespace outline_detail;
  auto laid_out = paragraph_by(inputs_, paragraph, previous, indents_, width_);
  if (!laid_out) return std::unexpected(laid_out.error());
  Placed out;
  const onestore::Format* first = object.text.spans.empty() ? nullptr : &object.text.spans.front().format;
  out.space_before = first ? first->space_before.value_or(0.0f) : 0.0f;
  out.space_after = first ? first->space_after.value_or(0.0f) : 0.0f;
  if (!finite_non_negative(out.space_before) || !finite_non_negative(out.space_after)) {
    return std::unexpected(LayoutError::InvalidSpacing);
  }
  open_space(out.space_before);
  ParagraphLayout& p = *laid_out;
  p.y = static_cast<float>(y);
  out.height = last_line_bottom(p.text_layout);
  for (const ListMarker& marker : p.markers) {
    out.height = std::max(out.height, marker.y + last_line_bottom(marker.layout));
  }
  out.record_height = out.height;
  out.right = p.x + text_width(p.text_layout);
  out.text_right = out.right;
  if (p.list_state.origin != CounterOrigin::None) out.left = p.list_state;
  out.text_with_content = !object.text.text.empty();
  layout.paragraphs.push_back(std::move(p));
  return out;
}

std::expected<OutlineWalker::Placed, LayoutError> OutlineWalker::block(const onestore::PageParagraph& paragraph) {
  using namespace outline_detail;
  auto indent = level_indent(indents_, paragraph.level);
  if (!indent) return std::unexpected(indent.error());
  const float x = *indent;
  if (!(x < width_)) return std::unexpected(LayoutError::InvalidIndentation);
  Placed out;
  out.space_before = paragraph.format.space_before.value_or(0.0f);
  out.space_after = paragraph.format.space_after.value_or(0.0f);
  if (!finite_non_negative(out.space_before) || !finite_non_negative(out.space_after)) {
    return std::unexpected(LayoutError::InvalidSpacing);
  }
  open_space(out.space_before);
  const float top = static_cast<float>(y);

  if (const auto* table = std::get_if<onestore::Table>(&paragraph.content)) {
    auto laid_out = lay_out_table(*table, depth_ + 1, inputs_);
    if (!laid_out) return std::unexpected(laid_out.error());
    auto tags = lay_out_object_tags(paragraph, table->tags, 0, inputs_);
    if (!tags) return std::unexpected(tags.error());
    if (*tags) {
      for (TagIcon& icon : (*tags)->icons) icon.y = (laid_out->height - icon.size) / 2;
    }
    laid_out->layout.tables.front().tags = std::move(*tags);
    for (const ParagraphLayout& p : laid_out->layout.paragraphs) out.item_positions.push_back(p.y);
    for (const TableLayout& t : laid_out->layout.tables) {
      for (const CellBox& cell : t.cells) {
        out.item_positions.push_back(cell.top);
        out.item_positions.push_back(cell.bottom);
      }
    }
    out.height = laid_out->height;
    out.record_height = out.height;
    out.right = x + laid_out->width;
    place_sub_layout(layout, std::move(laid_out->layout), x, top);
    return out;
  }

  ObjectLayout object;
  std::span<const onestore::Tag> own_tags;
  if (const auto* image = std::get_if<onestore::Image>(&paragraph.content)) {
    const std::optional<float> w =
        image->layout.max_width ? image->layout.max_width
                                : (image->size ? std::optional<float>(image->size->first) : std::nullopt);
    const std::optional<float> h =
        image->layout.max_height ? image->layout.max_height
                                 : (image->size ? std::optional<float>(image->size->second) : std::nullopt);
    if (!w || !h || !std::isfinite(*w) || !std::isfinite(*h) || !(*w > 0) || !(*h > 0)) {
      return std::unexpected(LayoutError::UnsupportedContent);
    }
    object.kind = object_kind::Image{};
    object.box = {x, top, x + *w, top + *h};
    object.id = image->id;
    own_tags = image->tags;
    out.height = *h;
    out.right = x + *w;
  } else if (const auto* ink = std::get_if<onestore::Ink>(&paragraph.content)) {
    const auto bounds = ink_point_bounds(*ink);
    if (!bounds) return std::unexpected(LayoutError::UnsupportedContent);
    // The box reaches from the drawing's own origin to its farthest point.
    const float w = bounds->right;
    const float h = bounds->bottom;
    if (!finite_non_negative(w) || !finite_non_negative(h)) return std::unexpected(LayoutError::UnsupportedContent);
    object.kind = object_kind::Ink{ink->strokes, ink->groups, ink->shape, ink->layout};
    object.box = {x, top, x + w, top + h};
    object.id = ink->id;
    out.height = h;
    out.right = x + w;
  } else if (const auto* unsupported = std::get_if<onestore::Unsupported>(&paragraph.content)) {
    const float w = unsupported->layout.max_width ? std::max(*unsupported->layout.max_width, kPlaceholderWidth)
                                                  : kPlaceholderWidth;
    if (!std::isfinite(w)) return std::unexpected(LayoutError::UnsupportedContent);
    const onestore::PageParagraph label_paragraph =
        make_placeholder_paragraph(paragraph.id, unsupported->id, "Unsupported content", {});
    auto label = paragraph_by(inputs_, label_paragraph, nullptr, kNoIndents, w - 2 * kPlaceholderInset);
    if (!label) return std::unexpected(label.error());
    move_paragraph_layout(*label, x + kPlaceholderInset);
    label->y = top + kPlaceholderInset;
    const float max_height = unsupported->layout.max_height.value_or(0.0f);
    const float h = std::max(max_height, last_line_bottom(label->text_layout) + 2 * kPlaceholderInset);
    if (!std::isfinite(h)) return std::unexpected(LayoutError::UnsupportedContent);
    object.kind = object_kind::Unsupported{std::move(*label)};
    object.box = {x, top, x + w, top + h};
    object.id = unsupported->id;
    out.height = h;
    out.right = x + w;
  } else if (const auto* attachment = std::get_if<onestore::Attachment>(&paragraph.content)) {
    auto parts = lay_out_attachment(*attachment, paragraph.id, paragraph.format, x, inputs_);
    if (!parts) return std::unexpected(parts.error());
    const float ih = icon_height(*attachment);
    object.box = {parts->icon.left, top + kAttachmentIconTop, parts->icon.right, top + kAttachmentIconTop + ih};
    parts->label.y = top + kAttachmentIconTop + ih + kAttachmentCaptionGap;
    object.bottom = parts->label.y + last_line_bottom(parts->label.text_layout) + kAttachmentCellBottom;
    object.id = attachment->id;
    object.kind = object_kind::Attachment{std::move(parts->label)};
    own_tags = attachment->tags;
    out.height = object.bottom - top;
    out.record_height = ih;
    out.right = x + kAttachmentCellWidth;
  } else {
    return std::unexpected(LayoutError::UnsupportedContent);
  }
  if (!std::holds_alternative<object_kind::Attachment>(object.kind)) {
    object.bottom = object.box.bottom;
    out.record_height = out.height;
  }
  auto tags = lay_out_object_tags(paragraph, own_tags, x, inputs_);
  if (!tags) return std::unexpected(tags.error());
  object.tags = std::move(*tags);
  centre_tags(object.tags, top, top + out.height);
  layout.objects.push_back(std::move(object));
  return out;
}

std::expected<void, LayoutError> OutlineWalker::step(const onestore::PageParagraph& paragraph) {
  using namespace outline_detail;
  const bool is_hidden = paragraph.parent && hidden.contains(*paragraph.parent);
  if (is_hidden || paragraph.collapsed) hidden.insert(paragraph.id);
  const std::uint32_t level = paragraph.level;
  while (!levels.empty() && levels.back().first > level) levels.pop_back();
  std::optional<ListCounter> previous;
  if (!levels.empty() && levels.back().first == level) {
    previous = std::move(levels.back().second);
    levels.pop_back();
  }

  ElementRecord record;
  record.paragraphs_before = layout.paragraphs.size();
  record.tables_before = layout.tables.size();
  record.objects_before = layout.objects.size();
  std::optional<ListCounter> left;
  bool text_with_content = false;
  if (!is_hidden) {
    std::expected<Placed, LayoutError> placed =
        std::holds_alternative<onestore::TextObject>(paragraph.content)
            ? text(paragraph, std::get<onestore::TextObject>(paragraph.content), previous ? &*previous : nullptr)
            : block(paragraph);
    if (!placed) return std::unexpected(placed.error());
    y += placed->height;
    layout.content_width = std::max(layout.content_width, placed->right);
    layout.text_right = std::max(layout.text_right, placed->text_right);
    previous_space_after = placed->space_after;
    shown_any = true;
    if (!std::isfinite(static_cast<float>(y)) || !std::isfinite(layout.content_width)) {
      return std::unexpected(LayoutError::InvalidSpacing);
    }
    record.shown = 1;
    record.space_before = placed->space_before;
    record.space_after = placed->space_after;
    record.height = placed->record_height;
    record.right = placed->right;
    record.text_right = placed->text_right;
    record.item_positions = std::move(placed->item_positions);
    left = std::move(placed->left);
    text_with_content = placed->text_with_content;
  }
  std::optional<ListCounter> carried = carry_list_state(left, previous, text_with_content);
  record.list_state = carried;
  levels.emplace_back(level, std::move(carried));
  record.y_after = y;
  record.shown_precedes = shown_any ? 1 : 0;
  record.carried_space_after = previous_space_after;
  layout.elements.push_back(std::move(record));
  return {};
}

OutlineWalker::OutlineWalker(std::span<const float> indents, std::uint32_t depth, const WalkInputs& inputs, float width)
    : indents_(indents), depth_(depth), inputs_(inputs), width_(width) {}

OutlineLayout OutlineWalker::finish(bool fixed_width) && {
  using namespace outline_detail;
  layout.width = fixed_width ? width_ : layout.content_width;
  for (const TableLayout& table : layout.tables) {
    if (!table.cells.empty()) layout.width = std::max(layout.width, table.cells.back().right + kTableEdge);
  }
  layout.height = static_cast<float>(y);
  align_tag_columns(layout);
  return std::move(layout);
}

// ---- the walk -----------------------------------------------------------------------------------------

std::expected<OutlineLayout, LayoutError> walk_outline(const SplicedRuns& paragraphs, std::span<const float> indents,
                                                       bool fixed_width, std::uint32_t depth,
                                                       const WalkInputs& inputs, float width) {
  if (!std::isfinite(width) || !(width > 0)) return std::unexpected(LayoutError::InvalidWidth);
  if (depth > outline_detail::kMaxDepth) return std::unexpected(LayoutError::UnsupportedContent);
  OutlineWalker walker(indents, depth, inputs, width);
  for (const auto& run : paragraphs) {
    for (const onestore::PageParagraph& paragraph : run) {
      auto stepped = walker.step(paragraph);
      if (!stepped) return std::unexpected(stepped.error());
    }
  }
  return std::move(walker).finish(fixed_width);
}

std::expected<OutlineLayout, LayoutError> lay_out_outline(const onestore::Outline& outline,
                                                          const LayoutContext& context,
                                                          const Definitions& definitions, float width) {
  if (!outline.unsupported.empty()) return std::unexpected(LayoutError::UnsupportedContent);
  const WalkInputs inputs{context, definitions, {}};
  return walk_outline(plain_runs(outline.paragraphs), outline.indents,
                      outline.layout.width_set_by_user.value_or(false), 0, inputs, width);
}

// ---- objects --------------------------------------------------------------------------------------------

onestore::PageParagraph make_placeholder_paragraph(const ExGuid& paragraph, const ExGuid& content, std::string text,
                                                   onestore::Format format) {
  onestore::PageParagraph out;
  out.id = paragraph;
  out.level = 1;
  out.content =
      onestore::TextObject{content, std::nullopt, onestore::rich_text_with_format(std::move(text), std::move(format)), {}};
  return out;
}

std::string attachment_label(std::string_view filename) {
  const std::size_t cut = filename.find_last_of("/\\");
  const std::string_view last = cut == std::string_view::npos ? filename : filename.substr(cut + 1);
  if (last.empty() || !onestore::is_valid_utf8(last)) return std::string(filename);
  return std::string(last);
}

std::expected<AttachmentParts, LayoutError> lay_out_attachment(const onestore::Attachment& attachment,
                                                               const ExGuid& paragraph, const onestore::Format& format,
                                                               float x, const WalkInputs& inputs) {
  using namespace outline_detail;
  const float iw = attachment.size ? attachment.size->first : kDefaultIcon;
  onestore::Format centred = format;
  centred.alignment = 1;
  const onestore::PageParagraph label_paragraph =
      make_placeholder_paragraph(paragraph, attachment.id, attachment_label(attachment.filename), std::move(centred));
  auto label = paragraph_by(inputs, label_paragraph, nullptr, kNoIndents, kAttachmentCellWidth);
  if (!label) return std::unexpected(label.error());
  move_paragraph_layout(*label, x);
  AttachmentParts out;
  out.label = std::move(*label);
  out.icon.left = x + (kAttachmentCellWidth - iw) / 2;
  out.icon.right = out.icon.left + iw;
  out.icon.bottom = icon_height(attachment);
  if (!std::isfinite(out.icon.left) || !std::isfinite(out.icon.right) || !std::isfinite(out.icon.bottom)) {
    return std::unexpected(LayoutError::UnsupportedContent);
  }
  out.id = attachment.id;
  return out;
}

std::expected<std::optional<ObjectTags>, LayoutError> lay_out_object_tags(const onestore::PageParagraph& paragraph,
                                                                          std::span<const onestore::Tag> own_tags,
                                                                          float x, const WalkInputs& inputs) {
  if (paragraph.tags.empty() && own_tags.empty()) return std::optional<ObjectTags>();
  onestore::PageParagraph empty;
  empty.id = paragraph.id;
  empty.level = 1;
  empty.tags = paragraph.tags;
  empty.content = onestore::TextObject{paragraph.id, std::nullopt,
                                       onestore::rich_text_with_format("", paragraph.format),
                                       std::vector<onestore::Tag>(own_tags.begin(), own_tags.end())};
  auto laid_out =
      outline_detail::paragraph_by(inputs, empty, nullptr, outline_detail::kNoIndents, kAttachmentCellWidth);
  if (!laid_out) return std::unexpected(laid_out.error());
  return std::optional<ObjectTags>(ObjectTags{std::move(laid_out->tags), paragraph.parent, paragraph.id, x});
}

std::optional<ListCounter> carry_list_state(const std::optional<ListCounter>& left,
                                            const std::optional<ListCounter>& found, bool text_with_content) {
  if (left && (!found || text_with_content)) return left;
  return found;
}

// ---- tables ---------------------------------------------------------------------------------------------

std::expected<TableResult, LayoutError> lay_out_table(const onestore::Table& table, std::uint32_t depth,
                                                      const WalkInputs& inputs) {
  using namespace outline_detail;
  const std::size_t n = table.columns.size();
  if (n < 1 || table.rows.empty()) return std::unexpected(LayoutError::InvalidWidth);
  // A pending splice may give the table new column widths.
  std::vector<float> widths;
  for (const onestore::TableColumn& column : table.columns) widths.push_back(column.width);
  if (const DocumentSplice* pending = inputs.options.splice) {
    if (const auto given = pending->column_widths.find(table.id); given != pending->column_widths.end()) {
      for (std::size_t c = 0; c < std::min(n, given->second.size()); ++c) widths[c] = given->second[c];
    }
  }
  for (const float column : widths) {
    if (!std::isfinite(column) || !(column >= kMinColumn)) return std::unexpected(LayoutError::InvalidWidth);
  }
  TableResult out;
  out.layout.tables.push_back(TableLayout{{}, std::nullopt, table.id, table.borders.value_or(true)});
  double width = 0;
  for (const float column : widths) width += static_cast<double>(column) + kColumnGap;
  width -= kTableWidthTrim;
  if (depth > kMaxDepth) {
    return std::unexpected(table.rows.front().cells.size() != n ? LayoutError::InvalidWidth
                                                                : LayoutError::UnsupportedContent);
  }
  double ry = 0;
  for (const onestore::TableRow& row : table.rows) {
    if (row.cells.size() != n) return std::unexpected(LayoutError::InvalidWidth);
    double cx = 0;
    double h = 0;
    const std::size_t row_start = out.layout.tables.front().cells.size();
    for (std::size_t c = 0; c < n; ++c) {
      const onestore::TableCell& cell = row.cells[c];
      const float column = widths[c];
      const SplicedRuns runs = spliced_paragraphs(cell.paragraphs, container::Cell{cell.id}, inputs.options.splice);
      const bool empty = runs[0].empty() && runs[1].empty() && runs[2].empty();
      if (empty || !cell.unsupported.empty()) return std::unexpected(LayoutError::UnsupportedContent);
      auto walked = walk_outline(runs, cell.indents, false, depth, inputs, column);
      if (!walked) return std::unexpected(walked.error());
      for (ParagraphLayout& p : walked->paragraphs) {
        if (!p.parent) p.parent = cell.id;
      }
      for (TableLayout& t : walked->tables) {
        if (t.tags && !t.tags->parent) t.tags->parent = cell.id;
      }
      for (ObjectLayout& o : walked->objects) {
        if (o.tags && !o.tags->parent) o.tags->parent = cell.id;
      }
      h = std::max(h, static_cast<double>(walked->height));
      const std::uint64_t first = out.layout.paragraphs.size();
      place_sub_layout(out.layout, std::move(*walked), static_cast<float>(cx),
                       static_cast<float>(ry + kCellContentTop));
      CellBox box;
      box.left = static_cast<float>(cx - kCellLeft);
      box.top = static_cast<float>(ry + kCellTop);
      box.right = static_cast<float>(cx + column + kCellRight);
      box.first_paragraph = first;
      box.end_paragraph = out.layout.paragraphs.size();
      box.cell = cell.id;
      box.shading = cell.shading;
      out.layout.tables.front().cells.push_back(box);
      cx += static_cast<double>(column) + kColumnGap;
    }
    ry += h + kColumnGap;
    auto& cells = out.layout.tables.front().cells;
    for (std::size_t i = row_start; i < cells.size(); ++i) cells[i].bottom = static_cast<float>(ry + kCellTop);
  }
  out.width = static_cast<float>(width);
  out.height = static_cast<float>(ry + kCellContentTop);
  if (!std::isfinite(out.width) || !std::isfinite(out.height)) return std::unexpected(LayoutError::InvalidSpacing);
  return out;
}

std::expected<float, LayoutError> cell_content_width(const onestore::TableCell& cell, std::uint32_t depth,
                                                   const WalkInputs& inputs) {
  // Wide enough that no line of a cell breaks.
  constexpr float kUnlimited = 1.0e7f;
  const SplicedRuns runs = spliced_paragraphs(cell.paragraphs, container::Cell{cell.id}, inputs.options.splice);
  auto walked = walk_outline(runs, cell.indents, false, depth, inputs, kUnlimited);
  if (!walked) return std::unexpected(walked.error());
  float width = 0;
  for (const ElementRecord& record : walked->elements) {
    if (record.shown) width = std::max(width, record.right);
  }
  return width;
}

// ---- placement ------------------------------------------------------------------------------------------

void place_sub_layout(OutlineLayout& target, OutlineLayout moved, float dx, float dy) {
  using namespace outline_detail;
  const std::uint64_t base = target.paragraphs.size();
  for (ParagraphLayout& p : moved.paragraphs) move_paragraph(p, dx, dy);
  for (TableLayout& table : moved.tables) {
    for (CellBox& cell : table.cells) {
      cell.left += dx;
      cell.right += dx;
      cell.top += dy;
      cell.bottom += dy;
      cell.first_paragraph += base;
      cell.end_paragraph += base;
    }
    move_object_tags(table.tags, dx, dy);
  }
  for (ObjectLayout& object : moved.objects) {
    object.box.left += dx;
    object.box.right += dx;
    object.box.top += dy;
    object.box.bottom += dy;
    object.bottom += dy;
    if (ParagraphLayout* label = object_label(object)) move_paragraph(*label, dx, dy);
    move_object_tags(object.tags, dx, dy);
  }
  target.paragraphs.insert(target.paragraphs.end(), std::make_move_iterator(moved.paragraphs.begin()),
                           std::make_move_iterator(moved.paragraphs.end()));
  target.tables.insert(target.tables.end(), std::make_move_iterator(moved.tables.begin()),
                       std::make_move_iterator(moved.tables.end()));
  target.objects.insert(target.objects.end(), std::make_move_iterator(moved.objects.begin()),
                        std::make_move_iterator(moved.objects.end()));
}

void align_tag_columns(OutlineLayout& layout) {
  using namespace outline_detail;
  const bool tagged = std::any_of(layout.paragraphs.begin(), layout.paragraphs.end(),
                                  [](const ParagraphLayout& p) { return !p.tags.empty(); }) ||
                      std::any_of(layout.tables.begin(), layout.tables.end(), [](const TableLayout& t) { return t.tags.has_value(); }) ||
                      std::any_of(layout.objects.begin(), layout.objects.end(), [](const ObjectLayout& o) { return o.tags.has_value(); });
  if (!tagged) return;
  std::map<std::optional<ExGuid>, float> leftmost;
  for (const ParagraphLayout& p : layout.paragraphs) {
    if (p.markers.empty()) continue;
    float m = p.markers.front().x;
    for (const ListMarker& marker : p.markers) m = std::min(m, marker.x);
    auto [at, inserted] = leftmost.emplace(p.parent, m);
    if (!inserted) at->second = std::min(at->second, m);
  }
  const auto place = [&](std::vector<TagIcon>& icons, float x, const std::optional<ExGuid>& parent) {
    if (icons.empty()) return;
    float bound = x - kTagBound;
    if (const auto found = leftmost.find(parent); found != leftmost.end()) {
      bound = std::min(bound, found->second - kTagMarkerGap);
    }
    for (std::size_t i = 0; i < icons.size(); ++i) {
      icons[i].x = bound - icons[i].size + static_cast<float>(i) * icons[i].size;
    }
  };
  for (ParagraphLayout& p : layout.paragraphs) place(p.tags, p.x, p.parent);
  for (TableLayout& t : layout.tables) {
    if (t.tags) place(t.tags->icons, t.tags->x, t.tags->parent);
  }
  for (ObjectLayout& o : layout.objects) {
    if (o.tags) place(o.tags->icons, o.tags->x, o.tags->parent);
  }
}

void place_object_at(ObjectLayout& object, float top) {
  using namespace outline_detail;
  if (auto* attachment = std::get_if<object_kind::Attachment>(&object.kind)) {
    const float ih = object.box.bottom - object.box.top;
    object.box.top = top + kAttachmentIconTop;
    object.box.bottom = object.box.top + ih;
    attachment->label.y = object.box.bottom + kAttachmentCaptionGap;
    object.bottom = attachment->label.y + last_line_bottom(attachment->label.text_layout) + kAttachmentCellBottom;
  } else {
    const float dy = top - object.box.top;
    object.box.top = top;
    object.box.bottom += dy;
    object.bottom = object.box.bottom;
    if (auto* unsupported = std::get_if<object_kind::Unsupported>(&object.kind)) {
      unsupported->label.y = top + kPlaceholderInset;
    }
  }
  centre_tags(object.tags, top, object.bottom);
}

}  // namespace canvas
