// Paragraph style operations on a writer-made page: the formatting a style put into a text found and
// cleared, styles put on, taken off and redefined with their refusals, and a style change committed and
// read back as a page model.
#include "onestore/op/styles.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "onestore/document/rich_text.hpp"
#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/op/tests/page_op_fixture.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace styles_test {

using testing::kEditFiletime;
using testing::le32;
using testing::TextPage;

using testing::message_of;

const ExGuid kNewStyle{testing::fixture_guid(1), 170};

// The page of the edit fixture, its text styled by `style`: bold, the font "Arial" stored as a style
// stores it (no terminating zero unit) and centred. The text is centred too; runs 0..3 (style_a) and
// 3..6 (style_b, bold) as the fixture has them.
struct StyledPage : TextPage {
  ExGuid style;
  StyledPage() {
    style = layout.add(kStyleJcid, {testing::flag(kBoldPid | 0x80000000u), PropertyUpdate{kFontPid, utf16le_value("Arial")},
                                    PropertyUpdate{kStyleIdPid, utf16le_value("p")}, PropertyUpdate{kAlignmentPid, {1}}});
    layout.set(text, testing::refs(kParagraphStylePid, {style}));
    layout.set(text, PropertyUpdate{kAlignmentPid, {1}});
  }
};

TEST(StyleRanges, FindsWhatTheStylePutIntoTheText) {
  using A = FormatAttribute;
  struct Case {
    std::string name;
    std::function<void(StyledPage&)> layout;
    std::vector<StyleRange> ranges;  // of the page's text
    std::vector<std::uint32_t> properties;
  };
  const std::vector<Case> cases = {
      {"the bold run", [](StyledPage&) {}, {{{}, 3, 6, {A::Bold}}}, {kAlignmentPid}},
      {"the font, stored with its terminator",
       [](StyledPage& p) { p.layout.set(p.style_a, testing::text_of(kFontPid, "Arial")); },
       {{{}, 0, 3, {A::Font}}, {{}, 3, 6, {A::Bold}}}, {kAlignmentPid}},
      {"runs of one list merge",
       [](StyledPage& p) { p.layout.set(p.style_a, testing::flag(kBoldPid | 0x80000000u)); },
       {{{}, 0, 6, {A::Bold}}}, {kAlignmentPid}},
      {"an override keeps its value",
       [](StyledPage& p) {
         p.layout.set(p.style_b, testing::flag(kBoldPid));
         p.layout.set(p.text, PropertyUpdate{kAlignmentPid, {2}});
       },
       {}, {}},
      {"boilerplate", [](StyledPage& p) { p.layout.set(p.text, testing::flag(kBoilerplatePids[0] | 0x80000000u)); }, {}, {}},
      {"runs referring to objects",
       [](StyledPage& p) { p.layout.set(p.text, testing::refs(kTextRunDataObjectPid, {p.style_a})); }, {}, {}},
      {"another style",
       [](StyledPage& p) {
         p.layout.set(p.text, testing::refs(kParagraphStylePid, {p.style_b}));
         p.layout.set(p.title_text, testing::refs(kParagraphStylePid, {p.style}));  // keeps the style stored
       },
       {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyledPage page;
    c.layout(page);
    auto s = page.open();
    ASSERT_TRUE(s);
    for (const std::optional<ExGuid>& limit : {std::optional<ExGuid>{}, std::optional<ExGuid>{page.text}}) {
      auto found = style_ranges(*s->working, page.style, limit);
      ASSERT_TRUE(found) << to_string(found.error());
      std::vector<StyleRange> expected = c.ranges;
      for (StyleRange& r : expected) r.object = page.text;
      EXPECT_EQ(found->ranges, expected);
      std::vector<StyledParagraphProperties> properties;
      if (!c.properties.empty()) properties.push_back({page.text, c.properties});
      EXPECT_EQ(found->properties, properties);
    }
  }
}

TEST(StyleRanges, ADanglingStyleIsAnError) {
  const StyledPage page;
  auto s = page.open();
  ASSERT_TRUE(s);
  auto found = style_ranges(*s->working, kNewStyle, std::nullopt);
  ASSERT_FALSE(found);
  EXPECT_STREQ(found.error().message, "A paragraph references a missing style definition");
}

struct Applied {
  std::unique_ptr<testing::EditSection> s;
  OpResult result;
  const DocumentObject& object(const ExGuid& id) const { return s->working->view.decoded.objects.at(id); }
  std::optional<testing::StoredProperty> property(const ExGuid& id, std::uint32_t pid) const {
    const auto& plain = std::get<object_data::Plain>(s->working->objects.revision.objects.at(id).data);
    return testing::property_in(plain.bytes, pid);
  }
  // The decoded format of each run of the text.
  std::vector<Format> runs(const ExGuid& text) const {
    std::vector<Format> out;
    auto decoded = decode_rich_text(s->working->view.decoded, text);
    EXPECT_TRUE(decoded) << to_string(decoded.error());
    if (decoded) {
      for (const auto& run : *decoded) out.push_back(run.format);
    }
    return out;
  }
};

Applied apply_to(const TextPage& page, const PageOp& op) {
  Applied out{page.open(), {}};
  if (!out.s) return out;
  ScopedEditTimeOverride time(kEditFiletime);
  const PageOpContext context{out.s->section, "Ann", testing::PageLayout::space()};
  out.result = apply_page_op(context, op);
  auto working = working_revision(out.s->section, testing::PageLayout::space());
  EXPECT_TRUE(working);
  out.s->working = *working;
  return out;
}

Definition style_definition(std::optional<std::string> name, Format format = {}) {
  return Definition{kind::Style{std::move(name), std::nullopt}, std::move(format)};
}

TEST(StyleOperations, UnstyleTakesTheStylesFormattingOut) {
  const StyledPage page;
  const Applied after = apply_to(page, page_op::Unstyle{page.paragraph});
  ASSERT_TRUE(after.result) << message_of(after.result.error());
  EXPECT_FALSE(after.property(page.text, kParagraphStylePid));
  EXPECT_FALSE(after.property(page.text, kAlignmentPid));
  const std::vector<Format> runs = after.runs(page.text);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_NE(runs[1].bold, true);

  // Without a style there is nothing to do.
  const TextPage plain;
  auto s = plain.open();
  ASSERT_TRUE(s);
  const auto before = s->stored_bytes();
  const Applied unchanged = apply_to(plain, page_op::Unstyle{plain.paragraph});
  ASSERT_TRUE(unchanged.result) << message_of(unchanged.result.error());
  EXPECT_EQ(unchanged.s->stored_bytes(), before);
}

TEST(StyleOperations, StyleClearsTheOldStyleThenSetsTheNewOne) {
  Format italic;
  italic.italic = true;
  const StyledPage page;
  const Applied after = apply_to(page, page_op::Style{page.paragraph, kNewStyle, style_definition("q", italic)});
  ASSERT_TRUE(after.result) << message_of(after.result.error());
  const auto* text = kind_of<kind::RichText>(after.object(page.text));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->paragraph_style, kNewStyle);
  EXPECT_EQ(kind_of<kind::Style>(after.object(kNewStyle))->name, "q");
  EXPECT_EQ(after.object(kNewStyle).format.italic, true);
  EXPECT_FALSE(after.property(page.text, kAlignmentPid));
  const std::vector<Format> runs = after.runs(page.text);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_NE(runs[1].bold, true);

  // The style the text already has: its formatting stays.
  const Applied same = apply_to(page, page_op::Style{page.paragraph, page.style, style_definition("p")});
  ASSERT_TRUE(same.result) << message_of(same.result.error());
  EXPECT_EQ(kind_of<kind::RichText>(same.object(page.text))->paragraph_style, page.style);
  EXPECT_EQ(same.property(page.text, kAlignmentPid)->value, std::vector<std::uint8_t>{1});
  EXPECT_EQ(same.runs(page.text)[1].bold, true);

  const Applied list = apply_to(page, page_op::Style{page.paragraph, kNewStyle, Definition{kind::List{}, {}}});
  ASSERT_FALSE(list.result);
  EXPECT_EQ(message_of(list.result.error()), "A paragraph style must be a style definition");
}

TEST(StyleOperations, RestyleChecksAndMovesEveryTextOfTheStyle) {
  Format italic;
  italic.italic = true;
  const Definition same_name = style_definition("p", italic);
  auto encoded = encode_style_definition(same_name);
  ASSERT_TRUE(encoded);
  struct Case {
    std::string name;
    std::function<void(StyledPage&)> layout;
    std::function<page_op::Restyle(const StyledPage&)> op;
    std::string error;  // empty: success
  };
  const ExGuid kInto{testing::fixture_guid(1), 16};  // the next object the layout adds
  const std::vector<Case> cases = {
      {"a new identity", [](StyledPage&) {},
       [&](const StyledPage& p) { return page_op::Restyle{p.style, kNewStyle, same_name}; }, ""},
      {"an identity holding exactly the definition",
       [&](StyledPage& p) {
         const ExGuid into = p.layout.add(kStyleJcid, *encoded);
         ASSERT_EQ(into, kInto);
         p.layout.set(p.title_text, testing::refs(kParagraphStylePid, {into}));  // stored only when referred to
       },
       [&](const StyledPage& p) { return page_op::Restyle{p.style, kInto, same_name}; }, ""},
      {"an identity holding something else",
       [](StyledPage& p) { p.layout.set(p.title_text, testing::refs(kParagraphStylePid, {p.layout.add(kStyleJcid, {})})); },
       [&](const StyledPage& p) { return page_op::Restyle{p.style, kInto, same_name}; },
       ex_guid_text(kInto) + " already exists"},
      {"the nil identity", [](StyledPage&) {},
       [&](const StyledPage& p) { return page_op::Restyle{p.style, ExGuid{Guid{}, 3}, same_name}; },
       ex_guid_text(ExGuid{Guid{}, 3}) + " already exists"},
      {"another name", [](StyledPage&) {},
       [&](const StyledPage& p) { return page_op::Restyle{p.style, kNewStyle, style_definition("h1", italic)}; },
       "A restyled paragraph style keeps its name"},
      {"an unnamed definition", [](StyledPage&) {},
       [&](const StyledPage& p) { return page_op::Restyle{p.style, kNewStyle, style_definition(std::nullopt)}; },
       "A restyled paragraph style keeps its name"},
      {"a list definition", [](StyledPage&) {},
       [&](const StyledPage& p) { return page_op::Restyle{p.style, kNewStyle, Definition{kind::List{}, {}}}; },
       "Restyle a paragraph style"},
      {"a text for a style", [](StyledPage&) {},
       [&](const StyledPage& p) { return page_op::Restyle{p.text, kNewStyle, same_name}; }, "Restyle a paragraph style"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyledPage page;
    c.layout(page);
    auto s = page.open();
    ASSERT_TRUE(s);
    const auto before = s->stored_bytes();
    const page_op::Restyle op = c.op(page);
    const Applied after = apply_to(page, op);
    if (!c.error.empty()) {
      ASSERT_FALSE(after.result);
      EXPECT_EQ(message_of(after.result.error()), c.error);
      EXPECT_EQ(after.s->stored_bytes(), before);
      continue;
    }
    ASSERT_TRUE(after.result) << message_of(after.result.error());
    EXPECT_EQ(kind_of<kind::RichText>(after.object(page.text))->paragraph_style, op.into);
    EXPECT_EQ(after.object(op.into).format.italic, true);
    EXPECT_FALSE(after.property(page.text, kAlignmentPid));
    const std::vector<Format> runs = after.runs(page.text);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(runs[1].bold, true);
    EXPECT_EQ(runs[1].italic, true);
  }
}

TEST(StyleOperations, ARestyledPageReadsBackWithItsNewStyle) {
  std::vector<testing::ParagraphSpec> paragraphs;
  for (const char* body : {"One", "Two"}) {
    paragraphs.push_back(testing::text_paragraph(body, {.font = "Consolas", .font_size = 20}, "code"));
  }
  const testing::SectionStore built = testing::one_outline_section(paragraphs);
  const testing::PageIds& ids = built.pages[0];
  Format format;
  format.font = "Courier New";
  format.font_size = 9;
  const ExGuid into{ids.space.guid, 200};
  const page_op::Restyle op{ids.paragraph_styles.at("code"), into, style_definition("code", format)};
  const testing::ReadBackPage read = testing::applied_and_read_back(built, kEditFiletime, {op});
  ASSERT_TRUE(read.outline);
  ASSERT_EQ(read.outline->paragraphs.size(), 2u);
  for (const PageParagraph& paragraph : read.outline->paragraphs) {
    ASSERT_TRUE(paragraph.style);
    const Definition& definition = read.model.definitions.at(*paragraph.style);
    EXPECT_EQ(std::get<kind::Style>(definition.kind).name, "code");
    EXPECT_EQ(definition.format.font, "Courier New");
    // The old style's font and size came out of the runs, so the new style's show.
    const Format& run = std::get<TextObject>(paragraph.content).text.spans.front().format;
    EXPECT_EQ(run.font, "Courier New");
    EXPECT_EQ(run.font_size, 9.0f);
  }
}

}  // namespace styles_test
}  // namespace
}  // namespace onestore
