#include "canvas/editor/queries.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <utility>

#include "canvas/document/queries.hpp"
#include "canvas/document/walk.hpp"
#include "canvas/editor/geometry.hpp"

namespace canvas {
namespace editor_queries_detail {

// The play buttons' square and the band left of an outline in which they stand.
constexpr float kButton = 10.5f;
constexpr float kButtonGap = 24.0f;
// Playback starts this long before the paragraph was written.
constexpr std::uint32_t kLeadIn = 5000;

const onestore::Attachment* recorded(const PageParagraph& p, const onestore::Guid& recording) {
  const auto* attachment = std::get_if<onestore::Attachment>(&p.content);
  if (attachment && attachment->recording && attachment->recording->id == recording) return attachment;
  return nullptr;
}

// The paragraph's time when it was written during the recording, before or at the position.
std::optional<std::uint32_t> playback_time(const PageParagraph& p, const onestore::Guid& recording,
                                           std::uint32_t position) {
  if (!text_object(p) || p.media.recordings.empty() || p.media.recordings.front() != recording) return std::nullopt;
  if (!p.media.time_ms || *p.media.time_ms - 1 >= position) return std::nullopt;
  return p.media.time_ms;
}

const PageParagraph* element_by_id(const OutlineDocument& document, const ExGuid& id) {
  ElementWalk walk = outline_elements(document);
  while (auto element = next_element(walk)) {
    if (element->paragraph->id == id) return element->paragraph;
  }
  return nullptr;
}

// A free attached file of the page, else one inside an outline, of that identity.
const onestore::Attachment* attachment_by_id(const PageEditor& editor,
                                             std::span<const EditableOutline* const> outlines, const ExGuid& id) {
  for (const CanvasObject& object : editor.objects) {
    const auto* file = std::get_if<canvas_object::File>(&object);
    if (file && file->attachment.id == id) return &file->attachment;
  }
  for (const EditableOutline* outline : outlines) {
    ElementWalk walk = outline_elements(outline->document);
    while (auto element = next_element(walk)) {
      const auto* attachment = std::get_if<onestore::Attachment>(&element->paragraph->content);
      if (attachment && attachment->id == id) return attachment;
    }
  }
  return nullptr;
}

}  // namespace editor_queries_detail

std::vector<const EditableOutline*> editor_outlines(const PageEditor& editor) {
  std::vector<const EditableOutline*> out;
  out.reserve(editor.outlines.size());
  for (const EditableOutline& outline : editor.outlines) out.push_back(&outline);
  if (const auto* copy = std::get_if<active_outline_kind::WorkingCopy>(&editor.active)) {
    if (copy->index < out.size()) out[copy->index] = copy->outline.get();
  }
  return out;
}

const onestore::Attachment* attachment_with_recording(std::span<const EditableOutline* const> outlines,
                                                      const onestore::Guid& recording) {
  for (const EditableOutline* outline : outlines) {
    ElementWalk walk = outline_elements(outline->document);
    while (auto element = next_element(walk)) {
      if (const auto* found = editor_queries_detail::recorded(*element->paragraph, recording)) return found;
    }
  }
  return nullptr;
}

std::optional<PlaybackParagraph> first_playback_paragraph(std::span<const EditableOutline* const> outlines,
                                                          const onestore::Guid& recording, std::uint32_t position) {
  for (const EditableOutline* outline : outlines) {
    ElementWalk walk = outline_elements(outline->document);
    while (auto element = next_element(walk)) {
      if (auto time = editor_queries_detail::playback_time(*element->paragraph, recording, position)) {
        return PlaybackParagraph{*time, element->paragraph->id};
      }
    }
  }
  return std::nullopt;
}

std::optional<PlaybackParagraph> latest_playback_paragraph(std::span<const EditableOutline* const> outlines,
                                                           const onestore::Guid& recording, std::uint32_t position,
                                                           std::optional<PlaybackParagraph> answer) {
  for (const EditableOutline* outline : outlines) {
    ElementWalk walk = outline_elements(outline->document);
    while (auto element = next_element(walk)) {
      auto time = editor_queries_detail::playback_time(*element->paragraph, recording, position);
      if (time && (!answer || *time >= answer->time)) answer = PlaybackParagraph{*time, element->paragraph->id};
    }
  }
  return answer;
}

std::optional<PlaybackParagraph> paragraph_at_playback(const PageEditor& editor, const onestore::Guid& recording,
                                                       std::uint32_t position) {
  const std::vector<const EditableOutline*> outlines = editor_outlines(editor);
  auto first = first_playback_paragraph(outlines, recording, position);
  if (!first) return std::nullopt;
  return latest_playback_paragraph(outlines, recording, position, first);
}

std::optional<PlayButton> recording_button_at(const PageEditor& editor, draw::Point point) {
  using namespace editor_queries_detail;
  const std::vector<const EditableOutline*> outlines = editor_outlines(editor);
  const EditableOutline* hit = nullptr;
  for (const EditableOutline* outline : outlines) {
    const float x = outline->x.value_or(0), y = outline->y.value_or(0);
    const PageRect bounds = outline_bounds(*outline);
    const float w = std::max(bounds.x1 - bounds.x0, outline->min_width.value_or(0));
    const float h = bounds.y1 - bounds.y0;
    if (x - (kButtonGap + kButton) <= point.x && point.x <= x + w && y <= point.y && point.y <= y + h) {
      hit = outline;
      break;
    }
  }
  if (!hit) return std::nullopt;
  const float x = hit->x.value_or(0), y = hit->y.value_or(0);
  std::optional<PlayButton> out;
  float left_edge = 0;
  for (const ParagraphLayout& p : hit->layout.paragraphs) {
    const float top = y + p.y;
    const float bottom = top + last_line_bottom(p.text_layout);
    if (!(top <= point.y && point.y <= bottom)) continue;
    const PageParagraph* element = element_by_id(hit->document, p.id);
    if (!element || element->media.recordings.empty() || !element->media.time_ms) return std::nullopt;
    const std::uint32_t time = *element->media.time_ms;
    const float line = p.text_layout.lines.empty() ? last_line_bottom(p.text_layout) : p.text_layout.lines[0].height;
    out = PlayButton{0, top + (line - kButton) * 0.5f, 0, 0, element->media.recordings.front(),
                     time >= kLeadIn ? time - kLeadIn : 0};
    left_edge = p.x;
    break;
  }
  if (!out) {
    for (const ObjectLayout& object : hit->layout.objects) {
      if (!std::holds_alternative<object_kind::Attachment>(object.kind)) continue;
      if (!(y + object.box.top <= point.y && point.y <= y + object.bottom)) continue;
      const onestore::Attachment* attachment = attachment_by_id(editor, outlines, object.id);
      if (!attachment || !attachment->recording) return std::nullopt;
      out = PlayButton{0, y + object.box.top + (object.box.bottom - object.box.top - kButton) * 0.5f, 0, 0,
                       attachment->recording->id, 0};
      left_edge = object.box.left;
      break;
    }
  }
  if (!out || !find_recording_attachment(editor, out->recording)) return std::nullopt;
  out->right = x + left_edge - kButtonGap;
  out->left = out->right - kButton;
  out->bottom = out->top + kButton;
  return out;
}

std::optional<ColumnBorder> table_column_border_at(const EditableOutline& outline, draw::Point point,
                                                   float tolerance) {
  std::map<ExGuid, std::uint64_t> columns;
  {
    ElementWalk walk = outline_elements(outline.document);
    for (auto& [id, count] : table_column_counts(walk)) columns[id] = count;
  }
  const auto& tables = outline.layout.tables;
  for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
    if (table->cells.empty() || point.y < table->cells.front().top || point.y > table->cells.back().bottom) continue;
    const auto found = columns.find(table->id);
    if (found == columns.end() || found->second == 0 || found->second > table->cells.size()) continue;
    for (std::uint64_t c = 0; c < found->second; ++c) {
      const CellBox& cell = table->cells[c];
      if (std::abs(point.x - cell.right) <= tolerance) {
        return ColumnBorder{c, table->id, cell.right - cell.left - 4.98f};
      }
    }
  }
  return std::nullopt;
}

bool starts_below_line(const PageRect& bounds, float line, float limit, float left, float right) {
  // Space opened closer than this above an item leaves it where it is.
  constexpr float kBelowLine = 10.8f;
  return bounds.y0 >= line + kBelowLine && bounds.y0 < limit && bounds.x0 <= left && bounds.x1 >= right;
}

std::optional<OutlineBelow> outline_below(std::span<const EditableOutline* const> outlines, float band_top,
                                          float band_bottom, float left, float right) {
  for (const EditableOutline* outline : outlines) {
    if (outline->title) continue;
    const PageRect bounds = outline_bounds(*outline);
    if (starts_below_line(bounds, band_top, band_bottom, left, right)) {
      return OutlineBelow{outline, outline->identity, bounds};
    }
  }
  return std::nullopt;
}

float next_top_below(std::span<const EditableOutline* const> outlines, std::span<const CanvasObject> objects,
                     float line, float limit, float left, float right, float start) {
  float top = start;
  const auto consider = [&](const PageRect& bounds) {
    if (starts_below_line(bounds, line, limit, left, right) && std::strong_order(bounds.y0, top) < 0) top = bounds.y0;
  };
  for (const EditableOutline* outline : outlines) {
    if (!outline->title) consider(outline_bounds(*outline));
  }
  for (const CanvasObject& object : objects) {
    if (const std::optional<PlacedBounds> placed = placed_object_bounds(object)) consider(placed->rect);
  }
  return top;
}

float content_bottom(std::span<const EditableOutline* const> outlines, std::span<const CanvasObject> objects,
                     float start) {
  float bottom = start;
  const auto extend = [&](float value) { bottom = std::fmax(bottom, value); };
  for (const EditableOutline* outline : outlines) {
    if (!outline->title) extend(outline_bounds(*outline).y1);
  }
  for (const CanvasObject& object : objects) {
    const onestore::Layout* layout = std::visit(
        onestore::overloaded{
            [](const canvas_object::Picture& o) { return o.image.background ? nullptr : &o.image.layout; },
            [](const canvas_object::File& o) { return &o.attachment.layout; },
            [](const canvas_object::Drawing& o) { return &o.ink.layout; },
            [](const canvas_object::Placeholder& o) {
              return std::visit([](const auto& stored) { return &stored.layout; }, o.box.object);
            },
            [](const auto&) -> const onestore::Layout* { return nullptr; },
        },
        object);
    if (layout && layout->y && layout->max_height) extend(*layout->y + *layout->max_height);
  }
  return bottom;
}

std::vector<CollapsedOffset> collapsed_offsets(double start, std::uint8_t previous_kind, float previous_trailing,
                                               std::span<const CollapsedItem> items) {
  std::vector<CollapsedOffset> out;
  out.reserve(items.size());
  double p = start;
  for (const CollapsedItem& item : items) {
    if (item.flagged) {
      if (previous_kind == 1) p += std::fmax(previous_trailing, item.leading);
      out.push_back({true, p, static_cast<float>(item.position)});
    } else {
      out.push_back({false, p, static_cast<float>(item.position)});
    }
    p = item.position;
    previous_kind = item.kind;
    previous_trailing = item.trailing;
  }
  return out;
}

std::vector<std::pair<ExGuid, draw::Point>> outline_origins(std::span<const EditableOutline* const> outlines,
                                                            draw::Point offset) {
  std::vector<std::pair<ExGuid, draw::Point>> out;
  for (const EditableOutline* outline : outlines) {
    if (outline->title) continue;
    out.emplace_back(outline->identity,
                     draw::Point{outline->x.value_or(0) + offset.x, outline->y.value_or(0) + offset.y});
  }
  return out;
}

std::vector<OutlineEntry> outlines_with_entries(std::span<const EditableOutline* const> outlines,
                                                const std::map<ExGuid, std::uint64_t>& values) {
  std::vector<OutlineEntry> out;
  for (const EditableOutline* outline : outlines) {
    if (const auto found = values.find(outline->identity); found != values.end()) {
      out.push_back({outline->identity, found->second, outline});
    }
  }
  return out;
}

MisspellingWalk::MisspellingWalk(const EditableOutline& outline, std::uint64_t outline_index,
                                 ParagraphFindings findings)
    : outline_(&outline),
      outline_index_(outline_index),
      findings_(std::move(findings)),
      elements_(outline_elements(outline.document)) {}

std::optional<Finding> MisspellingWalk::next(FindingSearch& search) {
  const std::vector<ParagraphLayout>& laid_out = outline_->layout.paragraphs;
  for (;;) {
    while (next_mark_ < marks_.size()) {
      const SpellingMark& mark = marks_[next_mark_++];
      const Finding finding{outline_index_, &outline_->document, element_ - 1, mark.start, mark.end, mark.kind};
      if (auto accepted = next_finding_after(finding, search)) return accepted;
    }
    const std::optional<ElementRef> item = elements_.next();
    if (!item) return std::nullopt;
    const onestore::TextObject* text = text_object(*item->paragraph);
    if (!text) continue;
    ++element_;
    marks_.clear();
    next_mark_ = 0;
    // A paragraph that is not laid out (under a collapsed parent) is not asked about.
    if (laid_out_ >= laid_out.size() || laid_out[laid_out_].id != item->paragraph->id) continue;
    ++laid_out_;
    marks_ = findings_(text->text);
  }
}

}  // namespace canvas
