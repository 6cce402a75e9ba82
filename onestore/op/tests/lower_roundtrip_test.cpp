// Lowering carried to a stored page: the page before stands on a writer-made section (laid out by the
// section fixture, or filled from a page model), the operations lowered from its change are applied as
// one edit, the section is committed and opened again, and the page model read back must be the page
// after. What the store assigns by itself is taken from the page read back before comparing (see
// `as_stored`).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/op/fill.hpp"
#include "onestore/op/lower/lower.hpp"
#include "onestore/op/tests/lower_fixture.hpp"
#include "onestore/op/tests/section_op_fixture.hpp"
#include "onestore/page/open.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/write/write.hpp"

namespace onestore {
namespace {
namespace lower_roundtrip_test {

constexpr std::uint64_t kEditTime = testing::kSectionEditTime;
constexpr std::uint32_t kEditTime32 = testing::kSectionEditTime32;

using testing::page_text;

// Every outline of a page (the title's too) by identity.
std::map<ExGuid, const Outline*> outlines_of(const Page& page) {
  std::map<ExGuid, const Outline*> out;
  for (const PageObject& object : page.objects) {
    if (const auto* outline = std::get_if<Outline>(&object)) out.emplace(outline->id, outline);
    if (const auto* title = std::get_if<Title>(&object))
      for (const Outline& inner : title->outlines) out.emplace(inner.id, &inner);
  }
  return out;
}

// Every text object of a page's outlines, cells included, by identity.
void add_texts(std::span<const PageParagraph> paragraphs, std::map<ExGuid, const TextObject*>& out) {
  for (const PageParagraph& paragraph : paragraphs) {
    if (const auto* text = std::get_if<TextObject>(&paragraph.content)) out.emplace(text->id, text);
    if (const auto* table = std::get_if<Table>(&paragraph.content))
      for (const TableRow& row : table->rows)
        for (const TableCell& cell : row.cells) add_texts(cell.paragraphs, out);
  }
}

std::map<ExGuid, const TextObject*> texts_of(const Page& page) {
  std::map<ExGuid, const TextObject*> out;
  for (const auto& [id, outline] : outlines_of(page)) add_texts(outline->paragraphs, out);
  return out;
}

// The page after with what the store gives new objects on its own taken from the page read back, where
// the page after leaves it open: a new outline's width, height, user-width flag and indentation, and the
// language of each run of a new text (the store writes one into every run).
Page as_stored(Page after, const Page& before, const Page& read) {
  const auto outlines_before = outlines_of(before);
  const auto outlines_read = outlines_of(read);
  const auto texts_before = texts_of(before);
  const auto texts_read = texts_of(read);
  const auto fill_outline = [&](Outline& outline) {
    if (outlines_before.contains(outline.id)) return;
    const auto stored = outlines_read.find(outline.id);
    if (stored == outlines_read.end()) return;
    Layout& layout = outline.layout;
    const Layout& given = stored->second->layout;
    if (!layout.max_width) layout.max_width = given.max_width;
    if (!layout.width_set_by_user) layout.width_set_by_user = given.width_set_by_user;
    if (!layout.max_height) layout.max_height = given.max_height;
    if (outline.indents.empty()) outline.indents = stored->second->indents;
  };
  const auto fill_texts = [&](auto& self, std::vector<PageParagraph>& paragraphs) -> void {
    for (PageParagraph& paragraph : paragraphs) {
      if (auto* table = std::get_if<Table>(&paragraph.content)) {
        for (TableRow& row : table->rows)
          for (TableCell& cell : row.cells) self(self, cell.paragraphs);
      }
      auto* text = std::get_if<TextObject>(&paragraph.content);
      if (!text || texts_before.contains(text->id)) continue;
      const auto stored = texts_read.find(text->id);
      if (stored == texts_read.end() || stored->second->text.spans.size() != text->text.spans.size()) continue;
      for (std::size_t i = 0; i < text->text.spans.size(); ++i) {
        std::optional<std::uint32_t>& language = text->text.spans[i].format.language;
        if (!language) language = stored->second->text.spans[i].format.language;
      }
    }
  };
  for (PageObject& object : after.objects) {
    if (auto* outline = std::get_if<Outline>(&object)) {
      fill_outline(*outline);
      fill_texts(fill_texts, outline->paragraphs);
    }
  }
  return after;
}

// The page before with the lowered operations applied by the page model itself.
Page resolved(Page page, const std::vector<PageOp>& ops) {
  for (const PageOp& op : ops) {
    auto applied = resolve_page_op(page, op);
    EXPECT_TRUE(applied) << applied.error().message;
  }
  return page;
}

// Lowers `before` to `after`, applies the operations to the page of `space` as one edit, commits,
// reopens and compares the page read back with `after`, and with the page the operations leave when the
// page model applies them: the store and the model must agree on every operation.
void expect_stored_round_trip(OpenSection& section, const ExGuid& space, const Page& before, const Page& after) {
  auto ops = lower_page_change(before, after);
  ASSERT_TRUE(ops) << ops.error().message;
  if (before != after) {
    EXPECT_FALSE(ops->empty()) << "a change lowered to no operations";
  }
  Edit edit{kEditTime, {}};
  for (const PageOp& op : *ops) edit.ops.push_back(op::Page{space, op});
  auto applied = apply_ops(section, "Ann", edit);
  ASSERT_TRUE(applied) << to_string(applied.error()) << "\nops:\n" << testing::ops_text(*ops);
  OpenSection reopened = testing::committed_and_reopened(section);
  auto read = open_page_model(reopened, space);
  ASSERT_TRUE(read) << to_string(read.error());
  const Page expected = as_stored(after, before, *read);
  EXPECT_EQ(*read, expected) << "read back:\n" << page_text(*read) << "\nexpected:\n" << page_text(expected)
                             << "\nops:\n" << testing::ops_text(*ops);
  const Page working = resolved(before, *ops);
  EXPECT_EQ(*read, working) << "read back:\n" << page_text(*read) << "\nthe model's:\n" << page_text(working);
}

testing::ParagraphSpec words(std::string text, std::uint8_t level = 1) {
  testing::ParagraphSpec p;
  p.runs.push_back({std::move(text), {}, std::nullopt});
  p.level = level;
  return p;
}

// A section of one page by Ann titled `title`, with one outline of `paragraphs`.
testing::SectionSpec one_outline(std::string title, std::vector<testing::ParagraphSpec> paragraphs) {
  testing::SectionSpec spec;
  spec.authors = {"Ann"};
  testing::PageSpec& page = spec.pages.emplace_back();
  page.title = std::move(title);
  page.outlines.emplace_back().paragraphs = std::move(paragraphs);
  return spec;
}

testing::SectionSpec text_page() {
  return one_outline("Notes", {words("First line"), words("Second line"), words("Nested", 2), words("Third line")});
}

testing::SectionSpec flat_page() { return one_outline("Flat", {words("One"), words("Two"), words("Three")}); }

testing::SectionSpec table_page() {
  testing::ParagraphSpec holder;
  holder.table = testing::TableSpec{{4.0f, 5.0f}, {{"a", "b"}, {"c", "d"}}, true, std::nullopt};
  return one_outline("Table", {words("Above"), holder});
}

testing::SectionSpec media_page() {
  testing::ParagraphSpec picture, file;
  picture.picture = testing::PictureSpec{"dot.png", ".png", {0x89, 'P', 'N', 'G', 1, 2, 3}, "A dot", 4.0f, 3.0f};
  file.attachment = testing::AttachmentSpec{"notes.txt", ".txt", {'h', 'i'}, "C:\\notes.txt"};
  return one_outline("Media", {words("Things"), picture, file});
}

// Ink of two strokes on the page itself, added by its operation (the section fixture's ink is not ink a
// page model reads).
std::vector<PageOp> ink_on_the_page() {
  Ink ink;
  ink.id = testing::lid(80);
  ink.layout.x = 36.0f;
  ink.layout.y = 520.0f;
  for (std::uint32_t n : {81u, 82u}) {
    InkStroke stroke;
    stroke.id = testing::lid(n);
    stroke.points = {{0, 0}, {72, 36}, {100, static_cast<float>(n - 70)}};
    stroke.width = 2;
    stroke.height = 2;
    ink.strokes.push_back(stroke);
  }
  return {page_op::Add{ink, std::nullopt}};
}

template <class T>
T& top_level(Page& page) {
  for (PageObject& object : page.objects) {
    if (auto* found = std::get_if<T>(&object)) return *found;
  }
  ADD_FAILURE() << "no such object on the page";
  static T none;
  return none;
}

// The first outline's paragraphs.
std::vector<PageParagraph>& body(Page& page) {
  for (PageObject& object : page.objects) {
    if (auto* outline = std::get_if<Outline>(&object); outline && !outline->paragraphs.empty()) {
      return outline->paragraphs;
    }
  }
  ADD_FAILURE() << "the page has no outline";
  static std::vector<PageParagraph> none;
  return none;
}

Paragraph& text_in(PageParagraph& paragraph) { return std::get<TextObject>(paragraph.content).text; }

// One run of `text` in the format of the paragraph's first run.
void set_words(PageParagraph& paragraph, std::string text) {
  Paragraph& t = text_in(paragraph);
  t.spans.resize(1);
  t.spans[0].end = text.size();
  t.text = std::move(text);
}

// A copy of a text paragraph as a new one holding `text`: identity lid(n), its text object lid(n + 100)
// (n below 156).
PageParagraph copy_as(const PageParagraph& paragraph, std::uint32_t n, std::string text) {
  PageParagraph copy = paragraph;
  copy.id = testing::lid(n);
  std::get<TextObject>(copy.content).id = testing::lid(n + 100);
  set_words(copy, std::move(text));
  return copy;
}

template <class T>
T& content_at(Page& page, std::size_t index) {
  return std::get<T>(body(page).at(index).content);
}

// A page change: the writer-made page it starts from, and the edit that makes the page after from the
// page before's model.
struct StoredChange {
  const char* name;
  std::function<testing::SectionSpec()> section;
  std::function<void(Page&)> edit;
  std::function<std::vector<PageOp>()> setup = {};  // applied and committed before the page before is read
};

void expect_stored_changes(const std::vector<StoredChange>& cases) {
  for (const StoredChange& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::SectionStore built = testing::build_section(c.section());
    OpenSection section = testing::open_or_fail(built.image);
    const ExGuid space = built.pages.front().space;
    if (c.setup) {
      Edit setup{kEditTime, {}};
      for (PageOp& op : c.setup()) setup.ops.push_back(op::Page{space, std::move(op)});
      auto applied = apply_ops(section, "Ann", setup);
      ASSERT_TRUE(applied) << to_string(applied.error());
      OpenSection reopened = testing::committed_and_reopened(section);
      section = std::move(reopened);
    }
    auto before = open_page_model(section, space);
    ASSERT_TRUE(before) << to_string(before.error());
    Page after = *before;
    c.edit(after);
    expect_stored_round_trip(section, space, *before, after);
  }
}

TEST(LowerRoundTrip, ChangesOfWriterMadePagesReadBackAsThePageAfter) {
  expect_stored_changes({
      {"an unchanged text page", text_page, [](Page&) {}},
      {"an unchanged page of every kind of content", [] { return testing::varied_section_spec(1); }, [](Page&) {}},
  });
}

// One change per lowering phase, each reading back as the page after.
TEST(LowerRoundTrip, EveryPhaseReadsBackAsThePageAfter) {
  expect_stored_changes({
      {"a word typed into a paragraph", text_page, [](Page& p) { set_words(body(p)[1], "Second edited line"); }},
      {"a paragraph inserted", flat_page,
       [](Page& p) {
         auto& paragraphs = body(p);
         // Typed text carries the language an insert gives it; a language cannot be taken away again.
         PageParagraph inserted = copy_as(paragraphs[0], 5, "Inserted");
         text_in(inserted).spans[0].format.language = 0x0409;
         paragraphs.insert(paragraphs.begin() + 1, inserted);
       }},
      {"a word made bold", text_page,
       [](Page& p) {
         const std::vector<FormatValue> set = {format_value::Bold{true}};
         auto bold = apply_format_to_range(text_in(body(p)[1]), 0, 6, set, {}, Format{});
         ASSERT_TRUE(bold);
         text_in(body(p)[1]) = *bold;
       }},
      {"a paragraph split in two",
       text_page,
       [](Page& p) {
         auto& paragraphs = body(p);
         const PageParagraph right = copy_as(paragraphs[0], 1, " line");
         set_words(paragraphs[0], "First");
         paragraphs.insert(paragraphs.begin() + 1, right);
       }},
      {"two paragraphs joined",
       flat_page,
       [](Page& p) {
         auto& paragraphs = body(p);
         set_words(paragraphs[0], "OneTwo");
         paragraphs.erase(paragraphs.begin() + 1);
       }},
      {"a paragraph moved to the top",
       flat_page,
       [](Page& p) {
         auto& paragraphs = body(p);
         std::rotate(paragraphs.begin(), paragraphs.begin() + 2, paragraphs.end());
       }},
      {"a paragraph deleted", text_page, [](Page& p) { body(p).pop_back(); }},
      {"a paragraph indented under the one before",
       flat_page,
       [](Page& p) {
         auto& paragraphs = body(p);
         paragraphs[2].parent = paragraphs[1].id;
         paragraphs[2].level = 2;
       }},
      {"a paragraph put into a list",
       text_page,
       [](Page& p) {
         p.definitions.emplace(testing::lid(60),
                               Definition{kind::List{std::nullopt, "\u2022", std::nullopt, std::nullopt}, {}});
         body(p)[0].lists = {testing::lid(60)};
       }},
      {"the page coloured and ruled",
       text_page,
       [](Page& p) {
         p.color = 0x00DDEEFFu;
         p.rule_lines = RuleLines{20.0f, 0x00A0C0E0u, vertical_rule::Margin{0x00FF0000u}};
       }},
      {"a table cell's text changed", table_page,
       [](Page& p) { set_words(content_at<Table>(p, 1).rows[0].cells[1].paragraphs[0], "bee"); }},
      {"a table row deleted", table_page, [](Page& p) { content_at<Table>(p, 1).rows.pop_back(); }},
      {"a table without borders", table_page, [](Page& p) { content_at<Table>(p, 1).borders = false; }},
      {"a picture given other alternative text", media_page,
       [](Page& p) { content_at<Image>(p, 1).alt = "Another dot"; }},
      {"a file renamed", media_page, [](Page& p) { content_at<Attachment>(p, 2).filename = "renamed.txt"; }},
      {"an ink stroke removed", media_page, [](Page& p) { top_level<Ink>(p).strokes.pop_back(); }, ink_on_the_page},
      {"a paragraph given a new style", text_page,
       [](Page& p) {
         // As the editor gives it, its runs taking the style's formatting in place of the old style's.
         Format heading;
         heading.bold = true;
         heading.font_size = 16.0f;
         const page_op::Style style{body(p)[0].id, testing::lid(61),
                                    Definition{kind::Style{"Heading 1", std::nullopt}, heading}};
         ASSERT_TRUE(resolve_page_op(p, style));
       }},
      {"a note tag on a paragraph", text_page,
       [](Page& p) {
         Tag tag;
         tag.definition = testing::lid(62);
         tag.status = 1;
         tag.created = kEditTime32;
         body(p)[1].tags = {tag};
         p.definitions.emplace(testing::lid(62),
                               Definition{kind::TagDefinition{"To Do", 0, 3, std::nullopt, std::nullopt}, {}});
       }},
      {"a new outline", text_page,
       [](Page& p) {
         Outline outline;
         outline.id = testing::lid(70);
         outline.layout.x = 72.0f;
         outline.layout.y = 300.0f;
         outline.paragraphs.push_back(copy_as(body(p)[0], 71, "A new outline"));
         PageParagraph child = copy_as(body(p)[0], 72, "Under it");
         child.parent = testing::lid(71);
         child.level = 2;
         outline.paragraphs.push_back(std::move(child));
         // Where a new object goes: in front of the page's title.
         const auto title = std::ranges::find_if(p.objects, [](const PageObject& o) { return std::holds_alternative<Title>(o); });
         p.objects.insert(title, std::move(outline));
       }},
  });
}

// A page filled from a page model reads back as the model with the new page's own title objects.
struct FilledPage {
  const char* name;
  std::function<Page()> source;
};

TEST(LowerRoundTrip, PagesFilledFromAModelReadBackAsTheirFillTarget) {
  const std::vector<FilledPage> cases = {
      {"a page of nothing but its title", [] { return Page{}; }},
      {"a page whose title is another page's",
       [] {
         Page page;
         page.title = "Elsewhere";
         page.objects = {Title{testing::lid(13), std::nullopt, {}, {}}};
         return page;
       }},
      {"a page filled with another page's outlines",
       [] {
         const testing::SectionStore built = testing::build_section(text_page());
         OpenSection section = testing::open_or_fail(built.image);
         auto model = open_page_model(section, built.pages.front().space);
         EXPECT_TRUE(model) << to_string(model.error());
         return model ? *model : Page{};
       }},
  };
  for (const FilledPage& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSection section = testing::empty_section();
    const Page source = c.source();
    const PageCreation made = testing::creation(4, "Imported");
    auto created = apply_ops(section, "Ann", Edit{kEditTime, {op::Section{section_op::Create{made}}}});
    ASSERT_TRUE(created) << to_string(created.error());
    auto blank = open_page_model(section, ExGuid{made.guid, 1});
    ASSERT_TRUE(blank) << to_string(blank.error());
    const Page target = fill_target_model(*blank, source);

    OpenSection imported = testing::empty_section();
    auto filled = apply_ops(imported, "Ann", Edit{kEditTime, {op::Section{section_op::Import{made, source}}}});
    ASSERT_TRUE(filled) << to_string(filled.error());
    OpenSection reopened = testing::committed_and_reopened(imported);
    auto read = open_page_model(reopened, ExGuid{made.guid, 1});
    ASSERT_TRUE(read) << to_string(read.error());
    const Page expected = as_stored(target, *blank, *read);
    EXPECT_EQ(*read, expected) << "read back:\n" << page_text(*read) << "\nexpected:\n" << page_text(expected);
  }
}

}  // namespace lower_roundtrip_test
}  // namespace
}  // namespace onestore
