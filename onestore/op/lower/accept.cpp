#include "onestore/op/lower/accept.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "onestore/op/insertion.hpp"
#include "onestore/op/picture.hpp"
#include "onestore/op/table.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

std::vector<std::string> frozen_fingerprints(const Page& page) {
  std::vector<std::string> out;
  for (const PageObject& object : page.objects) {
    if (auto fingerprint = frozen_object_fingerprint(object)) out.push_back(std::move(*fingerprint));
  }
  std::ranges::sort(out);
  return out;
}

bool editable_definition(const Definition& definition) {
  return std::holds_alternative<kind::List>(definition.kind) ||
         std::holds_alternative<kind::TagDefinition>(definition.kind);
}

Result<void> check_definitions(const Page& before, const Page& after) {
  for (const auto& [id, definition] : after.definitions) {
    const auto was = before.definitions.find(id);
    if (was == before.definitions.end() || was->second == definition || editable_definition(definition)) continue;
    return fail("Style definitions cannot be edited", 0);
  }
  return {};
}

Result<void> check_outlines(const IndexedPage& before, const IndexedPage& after) {
  for (const auto& [id, outline] : after.outlines) {
    if (outline->paragraphs.empty()) return fail("An outline needs a paragraph; remove the outline instead", 0);
    const auto was = before.outlines.find(id);
    if (was == before.outlines.end()) continue;
    const Outline& old = *was->second;
    const bool same = old.title == outline->title && old.min_width == outline->min_width &&
                      old.indents == outline->indents && old.unsupported == outline->unsupported &&
                      (!after.title_outlines.contains(id) || old.layout == outline->layout);
    if (!same) return fail("Outline roles, indentation tables and title geometry cannot be edited", 0);
  }
  return {};
}

Result<void> check_table_kept(const Table& before, const Table& after) {
  if (before.id != after.id || before.layout != after.layout) {
    return fail("Table identity and layout cannot be edited", 0);
  }
  std::map<ExGuid, const TableCell*> cells;
  for (const TableRow& row : before.rows) {
    for (const TableCell& cell : row.cells) cells.emplace(cell.id, &cell);
  }
  for (const TableRow& row : after.rows) {
    for (const TableCell& cell : row.cells) {
      const auto was = cells.find(cell.id);
      if (was == cells.end()) continue;
      if (was->second->layout != cell.layout || was->second->unsupported != cell.unsupported) {
        return fail("Cell layout cannot be edited", 0);
      }
    }
  }
  return {};
}

// The content of a kept paragraph, of one kind on both pages.
Result<void> check_content_kept(const ParagraphContent& before, const ParagraphContent& after) {
  return std::visit(
      overloaded{
          [&](const TextObject& now) -> Result<void> {
            if (std::get<TextObject>(before).date_field != now.date_field) {
              return fail("Text fields cannot be edited", 0);
            }
            return {};
          },
          [&](const Table& now) { return check_table_kept(std::get<Table>(before), now); },
          [&](const Image& now) -> Result<void> {
            const Image& was = std::get<Image>(before);
            if (auto r = check_stored_picture_unchanged(was, now); !r) return r;
            if (was.layout.x != now.layout.x || was.layout.y != now.layout.y) return fail(kPicturePosition, 0);
            return {};
          },
          [&](const Attachment& now) -> Result<void> {
            if (std::get<Attachment>(before).id != now.id) return fail("Attachment identity cannot change", 0);
            return {};
          },
          [&](const Ink& now) -> Result<void> {
            if (std::get<Ink>(before).id != now.id) return fail("Ink identity cannot change", 0);
            return {};
          },
          [&](const Unsupported& now) -> Result<void> {
            if (std::get<Unsupported>(before) != now) return fail("Paragraph content type cannot change", 0);
            return {};
          },
      },
      after);
}

Result<void> check_paragraphs(const LoweringContext& context, const IndexedPage& before, const IndexedPage& after) {
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    const auto was = before.paragraphs.find(id);
    if (was == before.paragraphs.end()) continue;
    const PageParagraph& old = *was->second;
    // A text paragraph's style is lowered as an operation of its own.
    const bool text = std::holds_alternative<TextObject>(paragraph->content);
    if ((!text && old.style != paragraph->style) || old.format != paragraph->format) {
      return fail("Paragraph styles and paragraph formatting cannot be edited", 0);
    }
    if (old.content.index() != paragraph->content.index()) return fail("Paragraph content type cannot change", 0);
    if (auto r = check_content_kept(old.content, paragraph->content); !r) return r;
  }
  return {};
}

}  // namespace

Result<void> check_page_change(const LoweringContext& context, const Page& before, const Page& after,
                               const IndexedPage& before_index, const IndexedPage& after_index) {
  if (before.margin_origin.first != after.margin_origin.first ||
      before.margin_origin.second != after.margin_origin.second) {
    return fail("Page margins cannot be edited", 0);
  }
  if (auto r = check_definitions(before, after); !r) return r;
  for (const auto& [_, paragraph] : after_index.paragraphs) {
    const auto* table = std::get_if<Table>(&paragraph->content);
    if (!table) continue;
    if (auto message = check_table(*table)) return fail(*message, 0);
  }
  if (frozen_fingerprints(before) != frozen_fingerprints(after)) {
    return fail("Titles and unsupported objects cannot be edited through the page model", 0);
  }
  if (auto r = check_outlines(before_index, after_index); !r) return r;
  return check_paragraphs(context, before_index, after_index);
}

Result<void> check_page_change(const Page& before, const Page& after, const IndexedPage& before_index,
                               const IndexedPage& after_index) {
  return check_page_change(LoweringContext{}, before, after, before_index, after_index);
}

}  // namespace onestore
