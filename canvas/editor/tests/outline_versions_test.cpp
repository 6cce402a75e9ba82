// An outline taken from one version of its element list to another (outline_page_changes): the operations,
// resolved on the stored page by the store library's page model and applied to a section written by the
// store's own writer, committed and read back, give the outline the editor holds. The elements change by
// being added, removed, reordered, indented, retagged, and tables and pictures are among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/tests/editor_changes_fixture.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/outline/tests/outline_fixture.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace outline_versions_test {

using namespace canvas;
using namespace canvas::testing;

// The body outline's elements, top level in order (children follow their parent):
//   0 Alpha, 1 Beta, 2 Beta one (under Beta), 3 deep (under Beta one), 4 Gamma,
//   5 a table of one row, cells "Left" and "Right", 6 a picture, 7 Delta (tagged).
struct VersionPage {
  Ids ids;
  onestore::Page page;
  ExGuid body;
  ExGuid tag;
  ExGuid other_tag;
  // The format of the stored text, read back: new paragraphs take it, as the editor's typing does, so
  // that the store's writer has no open font to fill in.
  Format typed;
};

PageParagraph stored_picture(Ids& ids) {
  PageParagraph p = picture_paragraph(ids, 40.0f, 30.0f, onestore::Point{40.0f, 30.0f});
  std::get<onestore::Image>(p.content).bytes = pixel_png();
  return p;
}

VersionPage version_page() {
  VersionPage v;
  Ids& ids = v.ids;
  Definitions definitions;
  v.tag = add_tag(ids, definitions, 3);
  v.other_tag = add_tag(ids, definitions, 4, std::nullopt, "Other");
  // The store holds one tag per action type on an element.
  std::get<onestore::kind::TagDefinition>(definitions.at(v.other_tag).kind).action_type = 7;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Alpha", "Beta"});
  paragraphs.push_back(text_paragraph(ids, "Beta one", 2, paragraphs[1].id));
  paragraphs.push_back(text_paragraph(ids, "deep", 3, paragraphs[2].id));
  paragraphs.push_back(text_paragraph(ids, "Gamma"));
  paragraphs.push_back(table_paragraph(ids, {{{text_paragraph(ids, "Left")}, {text_paragraph(ids, "Right")}}}));
  paragraphs.push_back(stored_picture(ids));
  paragraphs.push_back(text_paragraph(ids, "Delta"));
  // Both definitions are in use, so that the stored page keeps them.
  paragraphs.back().tags = {tag_of(v.tag)};
  paragraphs[0].tags = {tag_of(v.other_tag)};
  onestore::Outline body = body_outline(ids, std::move(paragraphs));
  v.body = body.id;
  v.page = page_of({std::move(body), text_outline(ids, {"Elsewhere"}, 36.0f, 500.0f), title_object(ids, "Versions")});
  v.page.definitions = std::move(definitions);
  return v;
}

// The new element list, made from the present one.
using Change = std::function<void(std::vector<PageParagraph>&, VersionPage&)>;

PageParagraph& cell(std::vector<PageParagraph>& elements, std::size_t column) {
  return table_in(elements[5]).rows[0].cells[column].paragraphs[0];
}
void set_text(PageParagraph& p, std::string text) {
  FormattedText& held = std::get<onestore::TextObject>(p.content).text;
  held = onestore::rich_text_with_format(std::move(text), held.spans.front().format);
}
PageParagraph typed(VersionPage& v, std::string text, std::uint32_t level = 1,
                    std::optional<ExGuid> parent = std::nullopt) {
  return text_paragraph(v.ids, onestore::rich_text_with_format(std::move(text), v.typed), level, parent);
}
void move_range(std::vector<PageParagraph>& elements, std::size_t first, std::size_t last, std::size_t to) {
  // [first, last) goes before the element now at `to` (to > last or to <= first).
  if (to > last) std::rotate(elements.begin() + first, elements.begin() + last, elements.begin() + to);
  else std::rotate(elements.begin() + to, elements.begin() + first, elements.begin() + last);
}

struct Case {
  const char* name;
  Change change;
};

std::vector<Case> cases() {
  return {
      {"a paragraph added at the end",
       [](auto& e, VersionPage& v) { e.push_back(typed(v, "Epsilon")); }},
      {"a paragraph added at the start",
       [](auto& e, VersionPage& v) { e.insert(e.begin(), typed(v, "Zero")); }},
      {"a paragraph put between two",
       [](auto& e, VersionPage& v) { e.insert(e.begin() + 4, typed(v, "Between")); }},
      {"a child added under the last of a family",
       [](auto& e, VersionPage& v) { e.insert(e.begin() + 4, typed(v, "deeper", 4, e[3].id)); }},
      {"the first paragraph removed", [](auto& e, VersionPage&) { e.erase(e.begin()); }},
      {"a paragraph removed with its children", [](auto& e, VersionPage&) { e.erase(e.begin() + 1, e.begin() + 4); }},
      {"a parent removed, its children kept",
       [](auto& e, VersionPage&) {
         e.erase(e.begin() + 1);
         e[1].level = 1;
         e[1].parent.reset();
         e[2].level = 2;
       }},
      {"a child removed with its own child", [](auto& e, VersionPage&) { e.erase(e.begin() + 2, e.begin() + 4); }},
      {"the tagged last paragraph removed", [](auto& e, VersionPage&) { e.pop_back(); }},
      {"two paragraphs swapped", [](auto& e, VersionPage&) { std::swap(e[0], e[4]); }},
      {"a family moved below the paragraph after it", [](auto& e, VersionPage&) { move_range(e, 1, 4, 5); }},
      {"the last paragraph moved to the top", [](auto& e, VersionPage&) { move_range(e, 7, 8, 0); }},
      {"a paragraph indented under the family above",
       [](auto& e, VersionPage&) {
         e[4].level = 2;
         e[4].parent = e[1].id;
       }},
      {"a child outdented with its own child",
       [](auto& e, VersionPage&) {
         e[2].level = 1;
         e[2].parent.reset();
         e[3].level = 2;
       }},
      {"a paragraph tagged", [](auto& e, VersionPage& v) { e[4].tags = {tag_of(v.tag)}; }},
      {"a tag taken off", [](auto& e, VersionPage&) { e[7].tags.clear(); }},
      {"a tag completed", [](auto& e, VersionPage& v) { e[7].tags = {tag_of(v.tag, 1)}; }},
      {"a tag exchanged for another", [](auto& e, VersionPage& v) { e[7].tags = {tag_of(v.other_tag)}; }},
      {"a second tag, the first one's definition shared",
       [](auto& e, VersionPage& v) { e[4].tags = {tag_of(v.other_tag), tag_of(v.tag)}; }},
      {"a paragraph retyped and tagged at once",
       [](auto& e, VersionPage& v) {
         set_text(e[4], "Gamma again");
         e[4].tags = {tag_of(v.tag)};
       }},
      {"a cell's text changed", [](auto& e, VersionPage&) { set_text(cell(e, 0), "Left!"); }},
      {"a paragraph added in a cell",
       [](auto& e, VersionPage& v) {
         table_in(e[5]).rows[0].cells[1].paragraphs.push_back(typed(v, "Right two"));
       }},
      {"a cell's paragraph replaced by a new one",
       [](auto& e, VersionPage& v) { cell(e, 0) = typed(v, "Fresh"); }},
      {"a cell's paragraph tagged", [](auto& e, VersionPage& v) { cell(e, 1).tags = {tag_of(v.tag)}; }},
      {"a table added",
       [](auto& e, VersionPage& v) {
         PageParagraph table = table_paragraph(v.ids, {{{typed(v, "New cell")}}});
         // As the editor makes a table: with borders, its cells indented as the stored table's are.
         table_in(table).borders = true;
         table_in(table).rows[0].cells[0].indents = table_in(e[5]).rows[0].cells[0].indents;
         e.insert(e.begin() + 1, std::move(table));
       }},
      {"the table removed", [](auto& e, VersionPage&) { e.erase(e.begin() + 5); }},
      {"the table moved to the top", [](auto& e, VersionPage&) { move_range(e, 5, 6, 0); }},
      {"a picture added first", [](auto& e, VersionPage& v) { e.insert(e.begin(), stored_picture(v.ids)); }},
      {"the picture removed", [](auto& e, VersionPage&) { e.erase(e.begin() + 6); }},
      {"the picture moved to the end", [](auto& e, VersionPage&) { move_range(e, 6, 7, 8); }},
      {"the picture and the table swapped", [](auto& e, VersionPage&) { std::swap(e[5], e[6]); }},
      {"every element replaced",
       [](auto& e, VersionPage& v) { e = {typed(v, "One"), typed(v, "Two")}; }},
  };
}

TEST(OutlineVersions, TheStoreGivesBackTheEditorsOutline) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    VersionPage v = version_page();
    std::optional<StoreSection> section = section_of(v.page);
    ASSERT_TRUE(section);
    std::optional<onestore::Page> stored = page_in(*section);
    ASSERT_TRUE(stored);
    v.typed = leaf_text(stored_outline(*stored, v.body).paragraphs[0]).spans.front().format;
    PageEditor editor = opened(*stored);
    EditableOutline* present = nullptr;
    for (EditableOutline& outline : editor.outlines) {
      if (outline.identity == v.body) present = &outline;
    }
    ASSERT_TRUE(present) << "the body outline does not open";
    const EditableOutline replaced = *present;
    std::vector<PageParagraph> elements = present->document.paragraphs;
    c.change(elements, v);
    present->document = built(std::move(elements));

    auto ops = outline_page_changes(editor, v.body, &replaced);
    ASSERT_TRUE(ops) << ops.error();
    EXPECT_FALSE(ops->empty()) << "the change recorded no operation";
    {
      SCOPED_TRACE("resolved on the page model");
      expect_shows(resolved(*stored, *ops), editor);
    }
    {
      SCOPED_TRACE("applied to the section and read back");
      std::optional<onestore::Page> after = page_after_ops(*section, *ops, kEditTime + 10'000'000);
      ASSERT_TRUE(after);
      expect_shows(*after, editor);
    }
  }
}

}  // namespace outline_versions_test
}  // namespace
