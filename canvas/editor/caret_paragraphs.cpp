// The paragraph queries of caret movement: laid-out paragraphs and element indices, lines and points of
// a paragraph, the vertical order through tables, the paragraph under a point, offset conversions and the
// empty paragraph modelled on another.
#include <algorithm>
#include <cmath>
#include <limits>

#include "canvas/editor/caret.hpp"
#include "draw/edit/typed_text.hpp"

namespace canvas {

namespace caret_paragraphs_detail {

// The laid-out table of a table paragraph.
const TableLayout* table_layout(const OutlineLayout& layout, const onestore::Table& table) {
  for (const TableLayout& laid : layout.tables) {
    if (laid.id == table.id) return &laid;
  }
  return nullptr;
}

// The column whose cells' span is nearest the x, clamped to the row's span; the first on a tie.
std::size_t nearest_column(std::span<const CellBox> row, float x) {
  const float left = row.front().left;
  const float right = row.back().right;
  const float clamped = std::clamp(x, std::min(left, right), std::max(left, right));
  std::size_t best = 0;
  float best_distance = std::numeric_limits<float>::infinity();
  for (std::size_t c = 0; c < row.size(); ++c) {
    const float distance = clamped < row[c].left ? row[c].left - clamped
                           : clamped > row[c].right ? clamped - row[c].right
                                                    : 0.0f;
    if (distance < best_distance) {
      best_distance = distance;
      best = c;
    }
  }
  return best;
}

// The laid-out cells of a table, row by row; none when they do not match the table's rows.
std::optional<std::vector<std::span<const CellBox>>> cell_rows(const TableLayout& laid, const onestore::Table& table) {
  const std::size_t columns = table.columns.size();
  if (columns == 0 || laid.cells.size() != table.rows.size() * columns) return std::nullopt;
  std::vector<std::span<const CellBox>> rows;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    rows.push_back(std::span<const CellBox>(laid.cells).subspan(r * columns, columns));
  }
  return rows;
}

struct VerticalOrder {
  const OutlineLayout& layout;
  std::optional<std::uint64_t> caret;  // the caret paragraph's layout index
  float goal_x = 0;
  std::vector<std::uint64_t> order;

  // The laid-out paragraphs of a list whose first laid-out paragraph, if any, is at `next`; returns the
  // layout index after the list.
  EditResult<std::uint64_t> walk(std::span<const PageParagraph> paragraphs, std::uint64_t next) {
    for (const PageParagraph& paragraph : paragraphs) {
      if (text_object(paragraph)) {
        if (next < layout.paragraphs.size() && layout.paragraphs[next].id == paragraph.id) order.push_back(next++);
        continue;
      }
      const onestore::Table* table = table_of(paragraph);
      if (!table) continue;
      const TableLayout* laid = table_layout(layout, *table);
      if (!laid) continue;  // hidden under a collapsed paragraph
      const auto rows = cell_rows(*laid, *table);
      if (!rows) return std::unexpected(EditError::InvalidStructure);
      const std::size_t column = nearest_column(rows->front(), goal_x);
      for (std::size_t r = 0; r < rows->size(); ++r) {
        const std::span<const CellBox> row = (*rows)[r];
        std::size_t chosen = column;
        for (std::size_t c = 0; c < row.size(); ++c) {
          if (caret && row[c].first_paragraph <= *caret && *caret < row[c].end_paragraph) chosen = c;
        }
        auto walked = walk(table->rows[r].cells[chosen].paragraphs, row[chosen].first_paragraph);
        if (!walked) return walked;
      }
      next = std::max(next, laid->cells.back().end_paragraph);
    }
    return next;
  }
};

// The top-level element at or above y, descending into the cell under the point: its laid-out paragraph.
struct PointLookup {
  const OutlineLayout& layout;
  float x = 0;
  float y = 0;

  // The laid-out paragraph the point falls to in a list whose laid-out paragraphs start at `next`.
  std::optional<std::uint64_t> find(std::span<const PageParagraph> paragraphs, std::uint64_t next) const {
    struct Candidate {
      std::uint64_t paragraph = 0;
      const onestore::Table* table = nullptr;
      const TableLayout* laid = nullptr;
    };
    std::optional<Candidate> kept;
    std::optional<Candidate> first;
    for (const PageParagraph& paragraph : paragraphs) {
      std::optional<Candidate> candidate;
      float top = 0;
      if (text_object(paragraph)) {
        if (next >= layout.paragraphs.size() || layout.paragraphs[next].id != paragraph.id) continue;
        candidate = Candidate{next, nullptr, nullptr};
        top = layout.paragraphs[next].y;
        ++next;
      } else if (const onestore::Table* table = table_of(paragraph)) {
        const TableLayout* laid = table_layout(layout, *table);
        if (!laid || laid->cells.empty()) continue;
        candidate = Candidate{laid->cells.front().first_paragraph, table, laid};
        top = laid->cells.front().top - kTableTopAllowance;
        next = std::max(next, laid->cells.back().end_paragraph);
      } else {
        continue;
      }
      if (!first) first = candidate;
      if (top <= y) kept = candidate;
    }
    if (!kept) kept = first;
    if (!kept) return std::nullopt;
    if (!kept->table) return kept->paragraph;
    const auto rows = cell_rows(*kept->laid, *kept->table);
    if (!rows) return std::nullopt;
    std::size_t r = 0;
    while (r + 1 < rows->size() && (*rows)[r + 1].front().top <= y) ++r;
    const std::size_t c = nearest_column((*rows)[r], x);
    return find(kept->table->rows[r].cells[c].paragraphs, (*rows)[r][c].first_paragraph);
  }

  // A table counts from a little above its first cell's top (the cell's frame starts 1.86 below the
  // row).
  static constexpr float kTableTopAllowance = 1.86f;
};

}  // namespace caret_paragraphs_detail

// ---- laid-out paragraphs and element indices --------------------------------------------------------

std::uint64_t flat_index_of_layout(const EditableOutline& outline, std::uint64_t layout_index) {
  if (layout_index >= outline.layout.paragraphs.size()) {
    onestore::end_on_broken("outline layout invariant", "a laid-out paragraph index is in range");
  }
  const ExGuid& identity = outline.layout.paragraphs[layout_index].id;
  if (const auto same = find_element(outline.document, layout_index); same && same->paragraph->id == identity) {
    return layout_index;
  }
  const auto found = element_of_identity(outline.document, identity);
  if (!found || !text_object(*found->element.paragraph)) {
    onestore::end_on_broken("outline document invariant", "an element index names a text leaf");
  }
  return found->leaves_before;
}

std::optional<std::uint64_t> layout_index_of_flat(const EditableOutline& outline, std::uint64_t element) {
  const auto found = find_element(outline.document, element);
  if (!found || !text_object(*found->paragraph)) return std::nullopt;
  const auto& paragraphs = outline.layout.paragraphs;
  if (element < paragraphs.size() && paragraphs[element].id == found->paragraph->id) return element;
  for (std::uint64_t i = 0; i < paragraphs.size(); ++i) {
    if (paragraphs[i].id == found->paragraph->id) return i;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> next_paragraph_in_container(const EditableOutline& outline, std::uint64_t layout_index) {
  if (layout_index + 1 >= outline.layout.paragraphs.size()) return std::nullopt;
  const std::uint64_t here = flat_index_of_layout(outline, layout_index);
  const std::uint64_t next = flat_index_of_layout(outline, layout_index + 1);
  const auto a = find_element(outline.document, here);
  const auto b = find_element(outline.document, next);
  if (!a || !b || !(a->container == b->container) || b->position != a->position + 1) return std::nullopt;
  return next;
}

// ---- lines and points ---------------------------------------------------------------------------------

std::optional<TextLine> paragraph_edge_line(const EditableOutline& outline, std::uint64_t layout_index, bool last) {
  if (layout_index >= outline.layout.paragraphs.size()) return std::nullopt;
  const auto& lines = outline.layout.paragraphs[layout_index].text_layout.lines;
  if (lines.empty()) return std::nullopt;
  return last ? lines.back() : lines.front();
}

ui::TextPosition position_on_line(const EditableOutline& outline, std::uint64_t layout_index, float goal_x,
                                  float line_top, float line_height) {
  const ParagraphLayout& paragraph = outline.layout.paragraphs[layout_index];
  return text_layout_hit(paragraph.text_layout, goal_x - paragraph.x, line_top + line_height / 2);
}

EditResult<std::vector<std::uint64_t>> vertical_paragraph_order(const EditableOutline& outline,
                                                                const ExGuid& paragraph, float goal_x) {
  caret_paragraphs_detail::VerticalOrder walk{outline.layout, std::nullopt, goal_x, {}};
  for (std::uint64_t i = 0; i < outline.layout.paragraphs.size(); ++i) {
    if (outline.layout.paragraphs[i].id == paragraph) {
      walk.caret = i;
      break;
    }
  }
  auto walked = walk.walk(outline.document.paragraphs, 0);
  if (!walked) return std::unexpected(walked.error());
  return std::move(walk.order);
}

EditResult<std::uint64_t> paragraph_at_point(const EditableOutline& outline, float x, float y) {
  const caret_paragraphs_detail::PointLookup lookup{outline.layout, x, y};
  const auto found = lookup.find(outline.document.paragraphs, 0);
  if (!found) return std::unexpected(EditError::InvalidRange);
  return *found;
}

// ---- offsets ------------------------------------------------------------------------------------------

EditResult<ui::TextPosition> layout_position(const ParagraphLayout& paragraph, std::uint32_t offset,
                                             std::uint8_t affinity) {
  const auto shown = onestore::stored_offset(paragraph.text, offset);
  if (!shown) return std::unexpected(shown.error());
  const auto bytes = layout_offset(paragraph.text_layout, *shown);
  if (!bytes) return std::unexpected(bytes.error());
  return ui::TextPosition{static_cast<std::uint32_t>(*bytes),
                          affinity == 1 ? ui::Affinity::Upstream : ui::Affinity::Downstream};
}

EditResult<StoredPosition> stored_position(const ParagraphLayout& paragraph, ui::TextPosition position) {
  const bool upstream = position.affinity == ui::Affinity::Upstream;
  const auto units = model_offset(paragraph.text_layout, position.offset);
  if (!units) return std::unexpected(units.error());
  const auto stored = onestore::display_offset(paragraph.text, *units, !upstream);
  if (!stored) return std::unexpected(stored.error());
  return StoredPosition{*stored, static_cast<std::uint8_t>(upstream ? 1 : 0)};
}

// ---- new paragraphs -----------------------------------------------------------------------------------

onestore::Format unstyled_text_format(const PageParagraph& paragraph, const DefaultFont& fallback,
                                      onestore::Format format) {
  if (paragraph.style) return format;
  if (!format.font) format.font = paragraph.format.font.value_or(fallback.face);
  if (!format.font_size) format.font_size = paragraph.format.font_size.value_or(fallback.size);
  return format;
}

EditResult<PageParagraph> paragraph_like(const Definitions& definitions, const PageParagraph& source,
                                         const DefaultFont& fallback) {
  Format run;
  // A reference that names no style (a page from elsewhere) only leaves the text without the style's format.
  if (source.style) {
    const auto found = definitions.find(*source.style);
    if (found != definitions.end() && std::holds_alternative<onestore::kind::Style>(found->second.kind)) {
      run = found->second.format;
    }
  }
  if (!run.language) {
    if (const onestore::TextObject* text = text_object(source); text && !text->text.spans.empty()) {
      run.language = text->text.spans.front().format.language;
    }
  }
  run = unstyled_text_format(source, fallback, std::move(run));
  auto made = with_new_identity(onestore::rich_text_with_format(std::string(), std::move(run)), source.format);
  if (!made) return std::unexpected(made.error());
  made->style = source.style;
  made->level = source.level;
  return std::move(*made);
}

bool printable_text(std::string_view text) { return !text.empty() && !draw::has_control_character(text); }

}  // namespace canvas
