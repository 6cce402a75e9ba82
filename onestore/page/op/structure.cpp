// The structural page operations: paragraphs entering, leaving, splitting, joining and moving inside
// containers; page objects added, moved, placed and deleted; strokes; tables changing shape. Paragraphs of a
// container are stored flat in document order; a paragraph's subtree is itself and the paragraphs right
// after it that descend from it.
#include <algorithm>
#include <cmath>
#include <set>

#include "onestore/page/math/math.hpp"
#include "onestore/page/op/format.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

constexpr float kNewOutlineWidth = 468.0f;
constexpr float kNewOutlineHeight = 21.6f;

template <class T>
Result<T> refused(const char* message) {
  return std::unexpected(Error{0, message});
}

std::optional<float> round_trip(const std::optional<float>& v) {
  if (!v) return std::nullopt;
  return half_inch_round_trip(*v);
}

// The indents of a new cell: its own, else those given.
void default_indents(TableCell& cell, const std::vector<float>& fallback) {
  if (cell.indents.empty()) cell.indents = fallback;
}

Paragraph normalized_text(const Paragraph& text) {
  return is_equation_text(text) ? copy_paragraph_attributes(text, Format{}) : uniform_paragraph_attributes(text);
}

}  // namespace

std::vector<float> default_cell_indents() { return {18.0f, 0.0f, 27.0f, 27.0f}; }

IndexRange subtree_range(std::span<const PageParagraph> paragraphs, std::size_t i) {
  std::set<ExGuid> members{paragraphs[i].id};
  std::size_t j = i + 1;
  for (; j < paragraphs.size(); ++j) {
    const auto& parent = paragraphs[j].parent;
    if (!parent || !members.contains(*parent)) break;
    members.insert(paragraphs[j].id);
  }
  return {i, j};
}

IndexRange set_subtree_level(std::span<PageParagraph> paragraphs, std::size_t i, std::uint32_t level) {
  const std::uint32_t d = level - paragraphs[i].level;  // wraps, as the levels do
  const IndexRange range = subtree_range(paragraphs, i);
  for (std::size_t k = range.begin; k < range.end; ++k) paragraphs[k].level += d;
  return range;
}

Result<std::size_t> anchor_index(std::span<const PageObject> objects, const std::optional<ExGuid>& before) {
  if (before) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (page_object_id(objects[i]) == *before) return i;
    }
    return refused<std::size_t>("The anchor is not on the page");
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (std::holds_alternative<Title>(objects[i])) return i;
  }
  return objects.size();
}

InkStroke normalized_stroke(const InkStroke& stroke) {
  InkStroke out = stroke;
  for (Point& p : out.points) {
    p.first = std::round(p.first * 2540.0f / 72.0f) * 72.0f / 2540.0f;
    p.second = std::round(p.second * 2540.0f / 72.0f) * 72.0f / 2540.0f;
  }
  for (float& pressure : out.pressure) pressure = std::round(std::clamp(pressure, 0.0f, 1.0f) * 1023.0f) / 1023.0f;
  return out;
}

Ink normalized_ink(const Ink& ink) {
  Ink out = ink;
  for (InkStroke& stroke : out.strokes) stroke = normalized_stroke(stroke);
  return out;
}

PageParagraph normalize_inserted_paragraph(const PageParagraph& paragraph) {
  PageParagraph out = paragraph;
  std::visit(overloaded{
                 [](TextObject& text) { text.text = normalized_text(text.text); },
                 [](Ink& ink) { ink = normalized_ink(ink); },
                 [](Table& table) {
                   for (TableRow& row : table.rows) {
                     for (TableCell& cell : row.cells) {
                       default_indents(cell, default_cell_indents());
                       for (PageParagraph& p : cell.paragraphs) p = normalize_inserted_paragraph(p);
                     }
                   }
                 },
                 [](auto&) {},
             },
             out.content);
  return out;
}

Result<bool> PageResolver::insert_paragraphs(const ExGuid& container, const std::optional<ExGuid>& before,
                                             std::vector<PageParagraph> paragraphs) {
  auto match = find_container(container);
  if (!match) return refused<bool>("The container is not on the page");
  std::vector<PageParagraph>& list = *match->paragraphs;
  std::size_t at = list.size();
  if (before) {
    auto anchor = std::ranges::find_if(list, [&](const PageParagraph& p) { return p.id == *before; });
    if (anchor == list.end()) return refused<bool>("The anchor is not on the page");
    at = static_cast<std::size_t>(anchor - list.begin());
  } else if (match->paragraph) {
    at = subtree_range(list, *match->paragraph).end;
  }
  const std::size_t count = paragraphs.size();
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(paragraphs.begin()),
              std::make_move_iterator(paragraphs.end()));
  if (note_inserted(match->container, at, count)) return true;
  forget_places();
  return false;
}

void PageResolver::drop_empty_outlines() {
  std::erase_if(page_.objects, [](const PageObject& object) {
    const auto* outline = std::get_if<Outline>(&object);
    return outline && outline->paragraphs.empty();
  });
  forget_places();
}

Result<void> PageResolver::insert(const page_op::Insert& op) {
  std::vector<PageParagraph> paragraphs;
  paragraphs.reserve(op.paragraphs.size());
  for (const PageParagraph& p : op.paragraphs) paragraphs.push_back(normalize_inserted_paragraph(p));
  auto inserted = insert_paragraphs(op.container, op.before, std::move(paragraphs));
  if (!inserted) return std::unexpected(inserted.error());
  places_kept_ = *inserted;
  refresh_page_title(page_, std::nullopt);
  return {};
}

Result<void> PageResolver::split(const page_op::Split& op) {
  auto place = locate_text_paragraph(op.text);
  if (!place) return refused<void>("Text is not on the page");
  std::vector<PageParagraph>& list = *place->paragraphs;
  const std::size_t i = place->index;
  {
    const PageParagraph& paragraph = list[i];
    const std::size_t pairs = std::min(paragraph.lists.size(), op.lists.size());
    for (std::size_t k = 0; k < pairs; ++k) {
      auto found = page_.definitions.find(paragraph.lists[k]);
      if (found != page_.definitions.end()) {
        Definition copy = found->second;
        page_.definitions.insert_or_assign(op.lists[k], std::move(copy));
      }
    }
  }
  const Paragraph& text = std::get<TextObject>(list[i].content).text;
  auto length = utf16_units(text.text);
  if (!length) return std::unexpected(store_error(length.error()));
  auto left = text_range_bytes(text, 0, op.at);
  if (!left) return std::unexpected(store_error(left.error()));
  auto right = text_range_bytes(text, op.at, *length);
  if (!right) return std::unexpected(store_error(right.error()));

  PageParagraph second = list[i];
  second.id = op.paragraph;
  second.content = TextObject{op.right, std::nullopt, std::move(*right), {}};
  second.lists = op.lists;
  second.media = MediaIndex{};
  std::get<TextObject>(list[i].content).text = std::move(*left);
  const ExGuid first_id = list[i].id;
  for (std::size_t k = i + 1; k < list.size(); ++k) {
    if (list[k].parent == first_id) list[k].parent = op.paragraph;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(second));
  refresh_page_title(page_, std::nullopt);
  return {};
}

Result<void> PageResolver::join(const page_op::Join& op) {
  auto right_place = locate_text_paragraph(op.right);
  if (!right_place) return refused<void>("Text is not on the page");
  auto left_place = locate_text_paragraph(op.left);
  // Texts of two containers have no join: the left paragraph must share the right one's container.
  if (!left_place || left_place->paragraphs != right_place->paragraphs) return refused<void>("Text is not on the page");
  std::vector<PageParagraph>& list = *right_place->paragraphs;
  const std::size_t r = right_place->index;
  const std::size_t l = left_place->index;
  const PageParagraph right = list[r];
  const TextObject& right_text = std::get<TextObject>(right.content);
  PageParagraph& left = list[l];
  auto& left_text = std::get<TextObject>(left.content);

  if (left_text.text.text.empty()) {
    left.style = right.style;
    left.media = right.media;
    left_text.text = right_text.text;
    left_text.id = right_text.id;
  } else {
    static const Format kNoFormat;
    const Format* reference = &kNoFormat;
    if (left.style) {
      if (auto found = page_.definitions.find(*left.style); found != page_.definitions.end()) reference = &found->second.format;
    }
    const bool active = left.style ? (!right.style || *right.style != *left.style) : right.style.has_value();
    PieceBuilder settled;
    for (std::size_t k = 0; k < right_text.text.spans.size(); ++k) {
      settled.add(span_text(right_text.text, k), settle_unset_attributes(right_text.text.spans[k].format, *reference, active));
    }
    const Format first = left_text.text.spans.front().format;
    Paragraph joined = left_text.text;
    auto appended = append_text(joined, std::move(settled).finish());
    if (!appended) return std::unexpected(store_error(appended.error()));
    left_text.text = copy_paragraph_attributes(joined, first);
  }

  // The hierarchy: A is the left paragraph or the ancestor of it that is a sibling of the right one.
  std::size_t a = l;
  while (list[a].parent != right.parent) {
    const auto& parent = list[a].parent;
    if (!parent) break;
    auto up = std::find_if(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(a),
                           [&](const PageParagraph& p) { return p.id == *parent; });
    if (up == list.begin() + static_cast<std::ptrdiff_t>(a)) break;
    a = static_cast<std::size_t>(up - list.begin());
  }
  const IndexRange nested = subtree_range(list, r);
  const ExGuid a_id = list[a].id;
  if (nested.end == r + 1 || list[a].level <= right.level) {
    const std::uint32_t shift = list[a].level - right.level;
    for (std::size_t k = r + 1; k < nested.end; ++k) {
      list[k].level += shift;
      if (list[k].parent == right.id) list[k].parent = a_id;
    }
  } else {
    const std::uint32_t l1 = list[r + 1].level;
    const std::uint32_t a_level = list[a].level;
    std::size_t x = a;
    while (true) {
      (void)set_subtree_level(list, x, l1);  // the range it changed is not needed here
      std::optional<std::size_t> earlier;
      for (std::size_t k = x; k-- > 0;) {
        if (list[k].parent == right.parent) {
          earlier = k;
          break;
        }
      }
      if (!earlier || list[*earlier].level != a_level) break;
      x = *earlier;
    }
    for (std::size_t k = r + 1; k < nested.end; ++k) {
      if (list[k].parent == right.id) list[k].parent = right.parent;
    }
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(r));
  refresh_page_title(page_, std::nullopt);
  return {};
}

Result<void> PageResolver::move(const page_op::Move& op) {
  if (!op.parent) {
    auto found = std::ranges::find_if(page_.objects, [&](const PageObject& o) { return page_object_id(o) == op.object; });
    if (found == page_.objects.end()) return refused<void>("The object is not on the page");
    PageObject object = std::move(*found);
    page_.objects.erase(found);
    forget_places();
    auto at = anchor_index(page_.objects, op.before);
    if (!at) return std::unexpected(at.error());
    page_.objects.insert(page_.objects.begin() + static_cast<std::ptrdiff_t>(*at), std::move(object));
    refresh_page_title(page_, std::nullopt);
    return {};
  }
  auto place = locate_paragraph(op.object);
  if (!place) return refused<void>("The paragraph is not on the page");
  std::vector<PageParagraph>& list = *place->paragraphs;
  const IndexRange range = subtree_range(list, place->index);
  std::vector<PageParagraph> moved(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(range.begin)),
                                   std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(range.end)));
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(range.begin), list.begin() + static_cast<std::ptrdiff_t>(range.end));
  forget_places();

  std::uint32_t top;
  const auto containers = container_ids(page_);
  const std::uint32_t m = moved.front().level;
  if (std::ranges::any_of(page_.objects, [&](const PageObject& o) {
        const auto* outline = std::get_if<Outline>(&o);
        return outline && outline->id == *op.parent;
      })) {
    // The store counts levels under a page's outline from 0, so a subtree moved to its top keeps its own.
    top = m;
  } else if (std::ranges::binary_search(containers, *op.parent)) {
    auto match = find_container(*op.parent);
    const auto first = std::ranges::find_if(*match->paragraphs, [](const PageParagraph& p) { return !p.parent; });
    top = first == match->paragraphs->end() ? 1 : first->level;
  } else {
    const std::uint32_t p = paragraph_level(page_, *op.parent);
    top = p < m ? m : p + 1;
  }
  moved.front().parent = find_paragraph(page_, *op.parent) ? std::optional<ExGuid>(*op.parent) : std::nullopt;
  (void)set_subtree_level(moved, 0, top);  // the moved list is the subtree
  if (auto r = insert_paragraphs(*op.parent, op.before, std::move(moved)); !r) return std::unexpected(r.error());
  drop_empty_outlines();
  refresh_page_title(page_, std::nullopt);
  return {};
}

Result<void> PageResolver::remove(const page_op::Delete& op) {
  auto found = std::ranges::find_if(page_.objects, [&](const PageObject& o) { return page_object_id(o) == op.object; });
  if (found != page_.objects.end()) {
    page_.objects.erase(found);
  } else {
    auto place = locate_paragraph(op.object);
    if (!place) return refused<void>("The object is not on the page");
    std::vector<PageParagraph>& list = *place->paragraphs;
    const IndexRange range = subtree_range(list, place->index);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(range.begin), list.begin() + static_cast<std::ptrdiff_t>(range.end));
  }
  drop_empty_outlines();
  refresh_page_title(page_, std::nullopt);
  return {};
}

Result<void> PageResolver::level(const page_op::Level& op) {
  auto place = locate_paragraph(op.paragraph);
  if (!place) return refused<void>("The paragraph is not on the page");
  (void)set_subtree_level(*place->paragraphs, place->index, op.level);  // the changed range is not needed
  return {};
}

Result<void> PageResolver::outline(const page_op::Outline& op) {
  const auto page_outline = [&]() -> Outline* {
    for (PageObject& object : page_.objects) {
      auto* outline = std::get_if<Outline>(&object);
      if (outline && outline->id == op.object) return outline;
    }
    return nullptr;
  };
  return std::visit(
      overloaded{
          [&](const outline_edit::Position& position) -> Result<void> {
            Layout* layout = nullptr;
            auto first = std::ranges::find_if(page_.objects, [&](const PageObject& o) { return page_object_id(o) == op.object; });
            if (first != page_.objects.end()) {
              if (auto* attachment = std::get_if<Attachment>(&*first)) layout = &attachment->layout;
              if (auto* ink = std::get_if<Ink>(&*first)) layout = &ink->layout;
            }
            if (!layout) {
              Outline* outline = page_outline();
              if (!outline) return refused<void>("The outline is not on the page");
              layout = &outline->layout;
            }
            layout->x = half_inch_round_trip(position.x);
            layout->y = half_inch_round_trip(position.y);
            refresh_page_title(page_, std::nullopt);
            return {};
          },
          [&](const outline_edit::Width& width) -> Result<void> {
            Outline* outline = page_outline();
            if (!outline) return refused<void>("The outline is not on the page");
            outline->layout.max_width = half_inch_round_trip(width.points);
            outline->layout.reserved_width.reset();
            outline->layout.width_set_by_user = width.user_set;
            return {};
          },
          [&](const outline_edit::Collapsed& collapsed) -> Result<void> {
            auto paragraph = paragraph_mut(op.object);
            if (!paragraph) return std::unexpected(paragraph.error());
            (*paragraph)->collapsed = collapsed.value;
            return {};
          },
      },
      op.edit);
}

Result<void> PageResolver::add(const page_op::Add& op) {
  PageObject object = op.object;
  std::visit(overloaded{
                 [](Outline& outline) {
                   for (PageParagraph& p : outline.paragraphs) p = normalize_inserted_paragraph(p);
                   if (outline.indents.empty()) outline.indents = default_cell_indents();
                   Layout& layout = outline.layout;
                   if (!layout.max_width || (*layout.max_width == kNewOutlineWidth && !layout.width_set_by_user)) {
                     layout.max_width = kNewOutlineWidth;
                     layout.width_set_by_user.reset();
                   } else {
                     layout.max_width = half_inch_round_trip(*layout.max_width);
                     layout.width_set_by_user = layout.width_set_by_user == true;
                   }
                   layout.max_height = kNewOutlineHeight;
                   layout.reserved_width.reset();
                   layout.x = round_trip(layout.x);
                   layout.y = round_trip(layout.y);
                 },
                 [](Attachment& attachment) {
                   Layout& layout = attachment.layout;
                   layout.x = round_trip(layout.x);
                   layout.y = round_trip(layout.y);
                   layout.max_width = round_trip(layout.max_width);
                   layout.max_height = round_trip(layout.max_height);
                   if (!layout.max_width) {
                     layout.width_set_by_user.reset();
                   } else {
                     layout.width_set_by_user = layout.width_set_by_user == true;
                   }
                 },
                 [](Ink& ink) { ink = normalized_ink(ink); },
                 [](auto&) {},
             },
             object);
  auto at = anchor_index(page_.objects, op.before);
  if (!at) return std::unexpected(at.error());
  const bool refresh = std::holds_alternative<Outline>(object) || op.before.has_value();
  page_.objects.insert(page_.objects.begin() + static_cast<std::ptrdiff_t>(*at), std::move(object));
  if (refresh) refresh_page_title(page_, std::nullopt);
  return {};
}

Result<void> PageResolver::picture(const page_op::Picture& op) {
  auto image = picture_mut(op.picture);
  if (!image) return std::unexpected(image.error());
  // As the stored picture takes it: the position and the size are written only where they change, so an
  // unchanged one keeps every value as it was (an absent user-width flag too).
  Layout& layout = (*image)->layout;
  if (op.layout.x != layout.x || op.layout.y != layout.y) {
    layout.x = round_trip(op.layout.x);
    layout.y = round_trip(op.layout.y);
  }
  if (op.layout.max_width != layout.max_width || op.layout.max_height != layout.max_height ||
      op.layout.width_set_by_user != layout.width_set_by_user) {
    layout.max_width = round_trip(op.layout.max_width);
    layout.max_height = round_trip(op.layout.max_height);
    if (layout.max_width) {
      layout.width_set_by_user = op.layout.width_set_by_user == true;
    } else {
      layout.width_set_by_user.reset();
    }
  }
  (*image)->alt = op.alt;
  return {};
}

Result<void> PageResolver::attachment(const page_op::Attachment& op) {
  auto attachment = attachment_mut(op.attachment);
  if (!attachment) return std::unexpected(attachment.error());
  (*attachment)->filename = op.filename;
  (*attachment)->source_path = op.source_path;
  (*attachment)->size.reset();
  if (op.size) (*attachment)->size = Point{half_inch_round_trip(op.size->first), half_inch_round_trip(op.size->second)};
  return {};
}

Result<void> PageResolver::strokes(const page_op::Strokes& op) {
  Ink* ink = nullptr;
  auto first = std::ranges::find_if(page_.objects, [&](const PageObject& o) { return page_object_id(o) == op.ink; });
  if (first != page_.objects.end()) {
    ink = std::get_if<Ink>(&*first);
    if (!ink) return refused<void>("Select ink");
  } else {
    auto place = lookup(Key::Ink, op.ink);
    if (!place) return refused<void>("The ink is not on the page");
    ink = &std::get<Ink>((*container_list(place->container))[place->index].content);
  }
  std::erase_if(ink->strokes, [&](const InkStroke& s) { return std::ranges::find(op.remove, s.id) != op.remove.end(); });
  for (const InkStroke& stroke : op.add) ink->strokes.push_back(normalized_stroke(stroke));
  return {};
}

Result<void> PageResolver::table(const page_op::Table& op) {
  auto found = table_mut(op.table);
  if (!found) return std::unexpected(found.error());
  Table& table = **found;
  // The indents of new cells that bring none: the first cell's, as they stand.
  const std::vector<float> first_indents = !table.rows.empty() && !table.rows.front().cells.empty()
                                               ? table.rows.front().cells.front().indents
                                               : default_cell_indents();
  const auto new_cell = [&](TableCell cell) {
    default_indents(cell, first_indents);
    for (PageParagraph& p : cell.paragraphs) p = normalize_inserted_paragraph(p);
    return cell;
  };
  return std::visit(
      overloaded{
          [&](const table_edit::Rows& edit) -> Result<void> {
            std::size_t at = table.rows.size();
            if (edit.before) {
              auto anchor = std::ranges::find_if(table.rows, [&](const TableRow& row) { return row.id == *edit.before; });
              if (anchor == table.rows.end()) return refused<void>("The anchor row is not in the table");
              at = static_cast<std::size_t>(anchor - table.rows.begin());
            }
            // Rows of another shape would break the table; the store refuses them the same way.
            for (const TableRow& row : edit.rows) {
              if (row.cells.size() != table.columns.size()) return refused<void>("Every table row has one cell per column");
            }
            std::vector<TableRow> rows;
            rows.reserve(edit.rows.size());
            for (const TableRow& row : edit.rows) {
              TableRow built{row.id, {}};
              for (const TableCell& cell : row.cells) built.cells.push_back(new_cell(cell));
              rows.push_back(std::move(built));
            }
            table.rows.insert(table.rows.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(rows.begin()),
                              std::make_move_iterator(rows.end()));
            return {};
          },
          [&](const table_edit::Column& edit) -> Result<void> {
            // Checked before anything changes: the index must lie within the columns and every row, and
            // every row must get its cell.
            bool fits = edit.at <= table.columns.size() && edit.cells.size() == table.rows.size();
            for (const TableRow& row : table.rows) fits = fits && edit.at <= row.cells.size();
            if (!fits) return refused<void>("A new column has one cell per row");
            for (std::size_t k = 0; k < table.rows.size(); ++k) {
              auto& cells = table.rows[k].cells;
              cells.insert(cells.begin() + edit.at, new_cell(edit.cells[k]));
            }
            table.columns.insert(table.columns.begin() + edit.at, TableColumn{half_inch_round_trip(edit.width), false});
            return {};
          },
          [&](const table_edit::DeleteRow& edit) -> Result<void> {
            std::erase_if(table.rows, [&](const TableRow& row) { return row.id == edit.row; });
            return {};
          },
          [&](const table_edit::DeleteColumn& edit) -> Result<void> {
            // A column that is not there, or the only one, cannot go; the store refuses it the same way.
            bool fits = edit.index < table.columns.size() && table.columns.size() > 1;
            for (const TableRow& row : table.rows) fits = fits && edit.index < row.cells.size();
            if (!fits) return refused<void>("Choose a column of a table with several");
            table.columns.erase(table.columns.begin() + edit.index);
            for (TableRow& row : table.rows) row.cells.erase(row.cells.begin() + edit.index);
            return {};
          },
          [&](const table_edit::Columns& edit) -> Result<void> {
            table.columns = edit.columns;
            for (TableColumn& column : table.columns) column.width = half_inch_round_trip(column.width);
            return {};
          },
          [&](const table_edit::Borders& edit) -> Result<void> {
            table.borders = edit.value;
            return {};
          },
          [&](const table_edit::Cell& edit) -> Result<void> {
            for (TableRow& row : table.rows) {
              for (TableCell& cell : row.cells) {
                if (cell.id != edit.cell) continue;
                cell.shading = edit.shading;
                cell.indents.clear();
                for (float v : edit.indents) cell.indents.push_back(half_inch_round_trip(v));
                return {};
              }
            }
            return refused<void>("The cell is not in the table");
          },
      },
      op.edit);
}

}  // namespace onestore
