// The editor's page model. Outlines of a stored Title stand as separate entries in the editor (the page
// title's text is editable, the date line is the title block, other texts are read-only); the title records
// kept from the stored page put them back under their Title, at their stored places, in page order. An
// outline that no record names stays a free outline.
#include "canvas/editor/page_model.hpp"

#include <set>
#include <variant>

#include "canvas/document/walk.hpp"
#include "canvas/editor/geometry.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace page_model_detail {

void place_outline(const PageEditor& editor, onestore::Outline outline, std::vector<onestore::PageObject>& objects) {
  for (const TitleRecord& record : editor.titles) {
    const auto place = record.outline_places.find(outline.id);
    if (place == record.outline_places.end()) continue;
    outline.layout.x = place->second.first;
    outline.layout.y = place->second.second;
    if (!objects.empty()) {
      if (auto* last = std::get_if<onestore::Title>(&objects.back()); last && last->id == record.id) {
        last->outlines.push_back(std::move(outline));
        return;
      }
    }
    objects.push_back(onestore::Title{record.id, record.date, record.layout, {std::move(outline)}});
    return;
  }
  objects.push_back(std::move(outline));
}

void add_tag_definitions(const std::vector<onestore::Tag>& tags, std::set<ExGuid>& used) {
  for (const onestore::Tag& tag : tags)
    if (tag.definition) used.insert(*tag.definition);
}

void add_outline_definitions(const onestore::Outline& outline, std::set<ExGuid>& used) {
  ElementWalk walk = paragraph_elements(outline.paragraphs);
  while (const auto element = next_element(walk)) {
    const PageParagraph& paragraph = *element->paragraph;
    used.insert(paragraph.lists.begin(), paragraph.lists.end());
    if (paragraph.style) used.insert(*paragraph.style);
    add_tag_definitions(paragraph.tags, used);
    std::visit(
        [&](const auto& content) {
          using T = std::decay_t<decltype(content)>;
          if constexpr (std::is_same_v<T, onestore::TextObject> || std::is_same_v<T, onestore::Table> ||
                        std::is_same_v<T, onestore::Image> || std::is_same_v<T, onestore::Attachment>) {
            add_tag_definitions(content.tags, used);
          }
        },
        paragraph.content);
  }
}

std::set<ExGuid> used_definitions(const std::vector<onestore::PageObject>& objects) {
  std::set<ExGuid> used;
  for (const onestore::PageObject& object : objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) add_outline_definitions(*outline, used);
    if (const auto* title = std::get_if<onestore::Title>(&object))
      for (const onestore::Outline& outline : title->outlines) add_outline_definitions(outline, used);
    if (const auto* image = std::get_if<onestore::Image>(&object)) add_tag_definitions(image->tags, used);
    if (const auto* file = std::get_if<onestore::Attachment>(&object)) add_tag_definitions(file->tags, used);
  }
  return used;
}

// The stored form of a listed outline, without the paragraph the editor gave it and has not sent.
onestore::Outline stored_outline(const PageEditor& editor, const EditableOutline& outline) {
  onestore::Outline stored = outline_snapshot(outline);
  const auto deferred = editor.deferred_paragraphs.find(outline.identity);
  if (deferred != editor.deferred_paragraphs.end() && !deferred->second.sent) {
    std::erase_if(stored.paragraphs,
                  [&](const PageParagraph& p) { return p.id == deferred->second.paragraph.id; });
  }
  return stored;
}

}  // namespace page_model_detail

std::expected<onestore::Page, EditorError> editor_page_model(const PageEditor& editor) {
  using namespace page_model_detail;
  std::vector<onestore::PageObject> objects;
  std::set<ExGuid> referenced;
  for (const CanvasObject& object : editor.objects) {
    if (std::holds_alternative<canvas_object::Date>(object)) {
      if (!editor.title_block) return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidStructure}});
      place_outline(editor, editor.title_block->date.outline, objects);
    } else if (const auto* shown = std::get_if<canvas_object::ReadOnlyOutline>(&object)) {
      place_outline(editor, shown->content, objects);
    } else if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
      objects.push_back(picture->image);
    } else if (const auto* file = std::get_if<canvas_object::File>(&object)) {
      objects.push_back(file->attachment);
    } else if (const auto* drawing = std::get_if<canvas_object::Drawing>(&object)) {
      objects.push_back(drawing->ink);
    } else if (const auto* ref = std::get_if<canvas_object::OutlineRef>(&object)) {
      referenced.insert(ref->outline);
      const auto found = std::ranges::find(editor.outlines, ref->outline, &EditableOutline::identity);
      if (found != editor.outlines.end()) place_outline(editor, stored_outline(editor, *found), objects);
    } else if (const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object)) {
      objects.push_back(placeholder->box.object);
    }
  }
  for (const EditableOutline& outline : editor.outlines)
    if (!referenced.contains(outline.identity)) objects.push_back(outline_snapshot(outline));

  onestore::Page page;
  page.definitions = [&] {
    Definitions kept;
    for (const ExGuid& id : used_definitions(objects))
      if (const auto found = editor.definitions.find(id); found != editor.definitions.end()) kept.insert(*found);
    return kept;
  }();
  page.objects = std::move(objects);
  page.identity = editor.page_identity;
  page.title = editor.page_title;
  page.created = editor.title_block ? std::optional<std::uint64_t>(editor.title_block->date.created) : editor.created;
  page.margin_origin = editor.margin_origin;
  page.rtl = editor.rtl;
  page.color = editor.color;
  page.rule_lines = editor.rule_lines;
  return page;
}

}  // namespace canvas
