#include "canvas/outline/update.hpp"

#include <algorithm>
#include <cmath>

namespace canvas {
namespace update_detail {

struct Counts {
  std::uint64_t paragraphs = 0;
  std::uint64_t tables = 0;
  std::uint64_t objects = 0;
};

Counts counts_at(const OutlineLayout& layout, std::uint64_t record) {
  if (record >= layout.elements.size()) {
    return {layout.paragraphs.size(), layout.tables.size(), layout.objects.size()};
  }
  const ElementRecord& r = layout.elements[record];
  return {r.paragraphs_before, r.tables_before, r.objects_before};
}

// An edit that keeps the number of items assigns them in place, so the items after it stay where they are.
template <class T>
void replace_range(std::vector<T>& target, std::uint64_t from, std::uint64_t to, std::vector<T>&& with) {
  if (with.size() == to - from) {
    std::move(with.begin(), with.end(), target.begin() + static_cast<std::ptrdiff_t>(from));
    return;
  }
  auto first = target.begin() + static_cast<std::ptrdiff_t>(from);
  first = target.erase(first, target.begin() + static_cast<std::ptrdiff_t>(to));
  target.insert(first, std::make_move_iterator(with.begin()), std::make_move_iterator(with.end()));
}

void move_record_down(OutlineLayout& layout, const Counts& from, const Counts& to, float dy) {
  for (std::uint64_t p = from.paragraphs; p < to.paragraphs; ++p) layout.paragraphs[p].y += dy;
  for (std::uint64_t t = from.tables; t < to.tables; ++t) {
    TableLayout& table = layout.tables[t];
    for (CellBox& cell : table.cells) {
      cell.top += dy;
      cell.bottom += dy;
    }
    if (table.tags) {
      for (TagIcon& icon : table.tags->icons) icon.y += dy;
    }
  }
  for (std::uint64_t o = from.objects; o < to.objects; ++o) {
    ObjectLayout& object = layout.objects[o];
    object.box.top += dy;
    object.box.bottom += dy;
    object.bottom += dy;
    if (auto* a = std::get_if<object_kind::Attachment>(&object.kind)) a->label.y += dy;
    if (auto* u = std::get_if<object_kind::Unsupported>(&object.kind)) u->label.y += dy;
    if (object.tags) {
      for (TagIcon& icon : object.tags->icons) icon.y += dy;
    }
  }
}

}  // namespace update_detail

void splice_outline_layout(OutlineLayout& layout, PartialLayout partial) {
  using namespace update_detail;
  const Counts c0 = counts_at(layout, partial.start);
  const Counts c1 = counts_at(layout, partial.end);
  for (TableLayout& table : partial.layout.tables) {
    for (CellBox& cell : table.cells) {
      cell.first_paragraph += c0.paragraphs;
      cell.end_paragraph += c0.paragraphs;
    }
  }
  for (ElementRecord& record : partial.layout.elements) {
    record.paragraphs_before += c0.paragraphs;
    record.tables_before += c0.tables;
    record.objects_before += c0.objects;
  }
  const std::int64_t dp = static_cast<std::int64_t>(partial.layout.paragraphs.size()) -
                          static_cast<std::int64_t>(c1.paragraphs - c0.paragraphs);
  const std::int64_t dt =
      static_cast<std::int64_t>(partial.layout.tables.size()) - static_cast<std::int64_t>(c1.tables - c0.tables);
  const std::int64_t dobj =
      static_cast<std::int64_t>(partial.layout.objects.size()) - static_cast<std::int64_t>(c1.objects - c0.objects);
  const std::uint64_t inserted_records = partial.layout.elements.size();
  const std::uint64_t inserted_tables = partial.layout.tables.size();
  replace_range(layout.paragraphs, c0.paragraphs, c1.paragraphs, std::move(partial.layout.paragraphs));
  replace_range(layout.tables, c0.tables, c1.tables, std::move(partial.layout.tables));
  replace_range(layout.objects, c0.objects, c1.objects, std::move(partial.layout.objects));
  replace_range(layout.elements, partial.start, partial.end, std::move(partial.layout.elements));
  const std::uint64_t after = partial.start + inserted_records;
  if (dp != 0 || dt != 0 || dobj != 0) {
    for (std::uint64_t r = after; r < layout.elements.size(); ++r) {
      ElementRecord& record = layout.elements[r];
      record.paragraphs_before = static_cast<std::uint64_t>(static_cast<std::int64_t>(record.paragraphs_before) + dp);
      record.tables_before = static_cast<std::uint64_t>(static_cast<std::int64_t>(record.tables_before) + dt);
      record.objects_before = static_cast<std::uint64_t>(static_cast<std::int64_t>(record.objects_before) + dobj);
    }
    if (dp != 0) {
      for (std::uint64_t t = c0.tables + inserted_tables; t < layout.tables.size(); ++t) {
        for (CellBox& cell : layout.tables[t].cells) {
          cell.first_paragraph = static_cast<std::uint64_t>(static_cast<std::int64_t>(cell.first_paragraph) + dp);
          cell.end_paragraph = static_cast<std::uint64_t>(static_cast<std::int64_t>(cell.end_paragraph) + dp);
        }
      }
    }
  }
  for (std::size_t k = 0; k < partial.positions.size(); ++k) {
    const PositionEntry& entry = partial.positions[k];
    const std::uint64_t r = after + k;
    if (entry.shown_precedes == 2 || r >= layout.elements.size()) break;
    ElementRecord& record = layout.elements[r];
    record.y_after = entry.y_after;
    record.shown_precedes = entry.shown_precedes;
    record.carried_space_after = entry.carried_space_after;
    if (!record.shown) continue;
    const Counts from = counts_at(layout, r);
    const Counts to = counts_at(layout, r + 1);
    if (to.tables > from.tables) {
      // The table's parts keep their places relative to its top, 1.86 above its first cell.
      const float old_top = layout.tables[from.tables].cells.front().top - 1.86f;
      move_record_down(layout, from, to, entry.top - old_top);
    } else if (to.objects > from.objects) {
      for (std::uint64_t o = from.objects; o < to.objects; ++o) place_object_at(layout.objects[o], entry.top);
    } else if (to.paragraphs > from.paragraphs) {
      layout.paragraphs[from.paragraphs].y = entry.top;
    }
  }
  layout.width = partial.width;
  layout.height = partial.height;
  align_tag_columns(layout);
}

float outline_extent_after_splice(const OutlineLayout& layout, std::uint64_t start, std::uint64_t end,
                                  std::span<const ElementRecord> records, ExtentMeasure measure) {
  const float none = -std::numeric_limits<float>::infinity();
  const auto value = [&](const ElementRecord& r) { return measure == ExtentMeasure::ContentWidth ? r.right : r.text_right; };
  const float current = measure == ExtentMeasure::ContentWidth ? layout.content_width : layout.text_right;
  float g = none, a = none;
  for (std::uint64_t r = start; r < end && r < layout.elements.size(); ++r) g = std::max(g, value(layout.elements[r]));
  for (const ElementRecord& r : records) a = std::max(a, value(r));
  // New records at least as wide as the replaced ones can only widen the outline.
  if (a >= g || g < current) return std::max(current, a);
  float out = measure == ExtentMeasure::ContentWidth ? 36.0f : none;
  for (std::uint64_t r = 0; r < start && r < layout.elements.size(); ++r) out = std::max(out, value(layout.elements[r]));
  out = std::max(out, a);
  for (std::uint64_t r = end; r < layout.elements.size(); ++r) out = std::max(out, value(layout.elements[r]));
  return out;
}

std::expected<AttachmentParts, LayoutError> lay_out_page_attachment(const LayoutContext& context,
                                                                    const Definitions& definitions,
                                                                    const onestore::Attachment& attachment) {
  return lay_out_attachment(attachment, attachment.id, onestore::Format{}, 0, WalkInputs{context, definitions, {}});
}

std::optional<TagIcon> object_tag_icon(const onestore::Tag& tag, const Definitions& definitions, float top,
                                       float bottom, float size) {
  auto resolved = resolve_note_tag(tag, definitions);
  if (!resolved) return std::nullopt;
  TagIcon icon;
  icon.shape = resolved->shape.value_or(0);
  if (resolved->own_shape) {
    icon.own_shape = 1;
  } else {
    if (icon.shape == 0) return std::nullopt;
    icon.ticked = (tag.status & 1) && is_checkbox_shape(icon.shape) ? 1 : 0;
  }
  icon.label = std::move(resolved->label);
  icon.y = (top + bottom - size) / 2;
  icon.size = size;
  icon.dimmed = (tag.status & 2) ? 1 : 0;
  return icon;
}

std::optional<ExGuid> hidden_parent(const onestore::PageParagraph& paragraph, const std::set<ExGuid>& hidden,
                                    std::span<const onestore::PageParagraph> elements,
                                    std::span<const ElementRecord> records, std::uint64_t position) {
  if (!paragraph.parent || hidden.contains(*paragraph.parent)) return std::nullopt;
  for (std::uint64_t i = std::min<std::uint64_t>(position, elements.size()); i-- > 0;) {
    if (elements[i].id != *paragraph.parent) continue;
    const bool shown = i < records.size() && records[i].shown;
    if (!shown || elements[i].collapsed) return elements[i].id;
    return std::nullopt;
  }
  return std::nullopt;
}

std::expected<std::pair<std::uint64_t, std::uint8_t>, EditError> cluster_at_text_position(
    const onestore::DisplayText& text, const TextLayout& layout, std::uint32_t offset, std::uint8_t affinity) {
  // The stored offset is first mapped past hidden text onto the displayed text the layout holds.
  auto shown = onestore::stored_offset(text, offset);
  if (!shown) return std::unexpected(shown.error());
  std::expected<std::uint64_t, EditError> byte = std::unexpected(EditError::InvalidRange);
  if (layout.text) {
    byte = layout_offset(layout, *shown);
  } else {
    byte = onestore::byte_offset(text.text.text, *shown);
  }
  if (!byte) return std::unexpected(byte.error());
  if (layout.layout) {
    // Clusters come in text order.
    const auto clusters = layout.layout->shaped().clusters();
    const auto after = std::upper_bound(clusters.begin(), clusters.end(), *byte,
                                        [](std::uint64_t at, const ui::ClusterBox& c) { return at < c.text_start; });
    if (after != clusters.begin()) {
      const ui::ClusterBox& cluster = *(after - 1);
      if (*byte < cluster.text_end) {
        return std::pair<std::uint64_t, std::uint8_t>{cluster.text_start,
                                                      cluster.text_start == 0 ? std::uint8_t{0} : affinity};
      }
    }
  }
  return std::pair<std::uint64_t, std::uint8_t>{layout.text ? layout.text->size() : text.text.text.size(), 1};
}

}  // namespace canvas
