#include "canvas/document/queries.hpp"

#include <algorithm>

namespace canvas {
namespace queries_detail {

const ExGuid* cell_of(const ElementRef& element) {
  const auto* cell = std::get_if<container::Cell>(&element.container);
  return cell ? &cell->id : nullptr;
}

// The UTF-8 characters of a text with their UTF-16 units, in order.
std::vector<std::pair<std::string_view, std::uint32_t>> characters(std::string_view text) {
  std::vector<std::pair<std::string_view, std::uint32_t>> out;
  for (std::size_t at = 0; at < text.size();) {
    const onestore::Utf8Character c = onestore::utf8_character(text, at);
    out.emplace_back(text.substr(at, c.bytes), c.units);
    at += c.bytes;
  }
  return out;
}

}  // namespace queries_detail

std::vector<ExGuid> changed_text_objects(ElementWalk& walk, const std::map<ExGuid, std::optional<ExGuid>>& before,
                                         std::set<ExGuid>& changed) {
  std::vector<ExGuid> out;
  while (auto element = next_element(walk)) {
    const PageParagraph& p = *element->paragraph;
    const auto found = before.find(p.id);
    if (found == before.end()) continue;
    const onestore::TextObject* object = text_object(p);
    const bool differs = object ? (!found->second || *found->second != object->id) : found->second.has_value();
    if (!differs) continue;
    changed.insert(p.id);
    if (object) out.push_back(object->id);
  }
  return out;
}

std::vector<ExGuid> table_ids(ElementWalk& walk) {
  std::vector<ExGuid> out;
  while (auto element = next_element(walk)) {
    if (const onestore::Table* table = table_of(*element->paragraph)) out.push_back(table->id);
  }
  return out;
}

std::vector<ExGuid> cells_holding_elements(ElementWalk& walk) {
  std::vector<ExGuid> out;
  while (auto element = next_element(walk)) {
    if (const ExGuid* cell = queries_detail::cell_of(*element)) out.push_back(*cell);
  }
  return out;
}

std::vector<ExGuid> present_identities(std::span<const std::optional<ExGuid>> identities) {
  std::vector<ExGuid> out;
  for (const auto& id : identities) {
    if (id) out.push_back(*id);
  }
  return out;
}

std::vector<ExGuid> paragraph_ids_in_run(const ParagraphRun& run, std::uint64_t skip, std::uint64_t take) {
  std::vector<ExGuid> out;
  for (const auto& list : run) {
    for (const PageParagraph& p : list) {
      if (skip > 0) {
        --skip;
        continue;
      }
      if (take == 0) return out;
      --take;
      out.push_back(p.id);
    }
  }
  return out;
}

std::vector<ExGuid> paragraph_ids_of_two_runs(std::span<const PageParagraph> a, std::span<const PageParagraph> b) {
  std::vector<ExGuid> out;
  out.reserve(a.size() + b.size());
  for (const PageParagraph& p : a) out.push_back(p.id);
  for (const PageParagraph& p : b) out.push_back(p.id);
  return out;
}

bool member_outside_set(const ElementRef& element, const std::set<ExGuid>& elements, const std::set<ExGuid>& cells) {
  const ExGuid* cell = queries_detail::cell_of(element);
  return cell && elements.contains(element.paragraph->id) && !cells.contains(*cell);
}

std::vector<ExGuid> element_ids_in_foreign_cells(ElementWalk& walk, const std::set<ExGuid>& elements,
                                                 const std::set<ExGuid>& cells) {
  std::vector<ExGuid> out;
  while (auto element = next_element(walk)) {
    if (member_outside_set(*element, elements, cells)) out.push_back(element->paragraph->id);
  }
  return out;
}

std::vector<ExGuid> element_ids(ElementWalk& walk) {
  std::vector<ExGuid> out;
  while (auto element = next_element(walk)) out.push_back(element->paragraph->id);
  return out;
}

std::vector<std::pair<ExGuid, const FormattedText*>> paragraph_texts(ElementWalk& walk) {
  std::vector<std::pair<ExGuid, const FormattedText*>> out;
  while (auto element = next_element(walk)) {
    if (const onestore::TextObject* object = text_object(*element->paragraph)) {
      out.emplace_back(element->paragraph->id, &object->text);
    }
  }
  return out;
}

std::vector<std::pair<ExGuid, std::uint64_t>> table_column_counts(ElementWalk& walk) {
  std::vector<std::pair<ExGuid, std::uint64_t>> out;
  while (auto element = next_element(walk)) {
    if (const onestore::Table* table = table_of(*element->paragraph)) out.emplace_back(table->id, table->columns.size());
  }
  return out;
}

std::uint64_t text_paragraph_count(ElementWalk& walk, std::uint64_t start) {
  while (auto element = next_element(walk)) start += text_object(*element->paragraph) ? 1 : 0;
  return start;
}

std::vector<OwnedTextPiece> document_text_pieces(std::span<const onestore::Outline> outlines) {
  std::vector<OwnedTextPiece> out;
  for (const onestore::Outline& outline : outlines) {
    ElementWalk walk = paragraph_elements(outline.paragraphs);
    while (auto element = next_element(walk)) {
      if (const onestore::TextObject* object = text_object(*element->paragraph)) {
        out.push_back({object->id, object->text.text});
      }
    }
  }
  return out;
}

std::vector<const std::string*> image_texts(std::span<const onestore::PageObject> objects) {
  std::vector<const std::string*> out;
  for (const onestore::PageObject& object : objects) {
    if (const auto* image = std::get_if<onestore::Image>(&object)) {
      if (image->text) out.push_back(&image->text->text);
    } else if (const auto* outline = std::get_if<onestore::Outline>(&object)) {
      ElementWalk walk = paragraph_elements(outline->paragraphs);
      while (auto element = next_element(walk)) {
        const auto* inner = std::get_if<onestore::Image>(&element->paragraph->content);
        if (inner && inner->text) out.push_back(&inner->text->text);
      }
    }
  }
  return out;
}

CommonSuffix common_suffix_utf16(std::string_view a, std::string_view b, std::uint32_t prefix) {
  const auto ca = queries_detail::characters(a);
  const auto cb = queries_detail::characters(b);
  std::uint64_t la = 0, lb = 0;
  for (const auto& c : ca) la += c.second;
  for (const auto& c : cb) lb += c.second;
  const std::uint64_t shorter = std::min(la, lb);
  CommonSuffix out;
  for (std::size_t i = 0; i < ca.size() && i < cb.size(); ++i) {
    const auto& x = ca[ca.size() - 1 - i];
    const auto& y = cb[cb.size() - 1 - i];
    if (x.first != y.first) break;
    if (prefix + static_cast<std::uint64_t>(out.length) + x.second > shorter) {
      out.stopped_at_prefix = true;
      break;
    }
    out.length += x.second;
  }
  return out;
}

std::vector<FormattedText> split_formatted_text(std::string_view text, char32_t separator, const Format& format) {
  std::vector<FormattedText> out;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size();) {
    const onestore::Utf8Character c = onestore::utf8_character(text, at);
    if (c.code_point == separator) {
      out.push_back(onestore::rich_text_with_format(std::string(text.substr(start, at - start)), format));
      start = at + c.bytes;
    }
    at += c.bytes;
  }
  out.push_back(onestore::rich_text_with_format(std::string(text.substr(start)), format));
  return out;
}

bool table_touches_set(std::span<const onestore::TableRow> rows, const std::set<ExGuid>& identities) {
  for (const onestore::TableRow& row : rows) {
    if (identities.contains(row.id)) return true;
    for (const onestore::TableCell& cell : row.cells) {
      if (identities.contains(cell.id)) return true;
    }
  }
  return false;
}

bool same_cell(const OutlineDocument& document, std::uint64_t element, const std::optional<ExGuid>& cell) {
  const auto found = find_element(document, element);
  if (!found) return false;
  const ExGuid* in = queries_detail::cell_of(*found);
  return in ? (cell && *cell == *in) : !cell;
}

EditResult<TextRange> snap_selection_to_equations(const OutlineDocument& document, const TextRange& selection,
                                                  const EquationZonesAt& zones_at) {
  const std::uint64_t b = selection.start.element, a = selection.end.element;
  const auto start = find_element(document, b);
  const auto end = find_element(document, a);
  if (!start || !end) return std::unexpected(EditError::InvalidRange);
  const FormattedText& start_text = leaf_text(*start->paragraph);
  const FormattedText& end_text = leaf_text(*end->paragraph);
  const std::vector<EquationZone> zb = zones_at(start_text, selection.start.offset);
  const std::vector<EquationZone> za = zones_at(end_text, selection.end.offset);
  // Zones both ends share stay whole around the selection unless one of them is marked.
  std::size_t shared = 0;
  if (a == b) {
    while (shared < zb.size() && shared < za.size() && zb[shared] == za[shared]) ++shared;
  }
  const auto first_marked = [shared](const std::vector<EquationZone>& zones) {
    const auto marked = std::find_if(zones.begin(), zones.end(), [](const EquationZone& z) { return z.marked; });
    return std::min<std::size_t>(shared, static_cast<std::size_t>(marked - zones.begin()));
  };
  TextRange out = selection;
  if (const std::size_t g = first_marked(zb); g < zb.size()) out.start.offset = zb[g].start;
  if (const std::size_t m = first_marked(za); m < za.size()) {
    out.end.offset = za[m].end;
    if (a != b) {
      auto length = onestore::utf16_units(end_text.text);
      if (!length) return std::unexpected(length.error());
      const ExGuid* cell = queries_detail::cell_of(*end);
      if (out.end.offset == *length &&
          same_cell(document, a + 1, cell ? std::optional<ExGuid>(*cell) : std::nullopt)) {
        out.end = TextPosition{a + 1, 0};
      }
    }
  }
  return out;
}

std::vector<ElementEntry> paragraph_entries(std::map<ExGuid, PageParagraph> paragraphs) {
  std::vector<ElementEntry> out;
  out.reserve(paragraphs.size());
  for (auto& [id, paragraph] : paragraphs) out.push_back({id, std::move(paragraph), false});
  return out;
}

}  // namespace canvas
