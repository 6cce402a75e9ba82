// Paragraph formats and paragraph styles written into a writer-made page: the encoded values and their
// refusals, the layout alignment kept in step, the style objects made from definitions, styles set and
// moved between texts, and a Paragraph operation committed and read back as a page model.
#include "onestore/op/paragraph_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/op/insertion.hpp"
#include "onestore/op/tests/page_op_fixture.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace paragraph_format_test {

using testing::kEditFiletime;
using testing::kEditTime32;
using testing::le32;
using testing::TextPage;

using testing::Values;

Values pairs_of(const std::vector<PropertyUpdate>& values) {
  Values out;
  for (const PropertyUpdate& v : values) out.emplace_back(v.id, v.value);
  return out;
}

std::vector<std::uint8_t> half_inches(float v) { return le32(std::bit_cast<std::uint32_t>(v)); }

TEST(EncodeParagraphFormat, GivenFieldsInStoredOrderOrARefusal) {
  static constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  static constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr const char* kSpacing = "Paragraph spacing is outside the document range";
  struct Case {
    std::string name;
    page_op::Paragraph fields;
    Values values;
    std::string error;
  };
  const auto with = [](std::function<void(page_op::Paragraph&)> set) {
    page_op::Paragraph p;
    set(p);
    return p;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}, ""},
      {"right", with([](auto& p) { p.alignment = 2; }), {{kAlignmentPid, {2}}}, ""},
      {"alignment 3 with valid others", with([](auto& p) {
         p.alignment = 3;
         p.space_before = 10;
       }),
       {}, "Paragraph alignment must be left, center or right"},
      {"left to right", with([](auto& p) { p.rtl = false; }), {{kRtlPid, {}}}, ""},
      {"right to left", with([](auto& p) { p.rtl = true; }), {{kRtlPid | 0x80000000u, {}}}, ""},
      {"a million points", with([](auto& p) { p.space_before = 1000000; }),
       {{kSpaceBeforePid, half_inches(27777.77734375f)}}, ""},
      {"zero", with([](auto& p) { p.space_after = 0; }), {{kSpaceAfterPid, half_inches(0)}}, ""},
      {"past a million points", with([](auto& p) { p.space_before = 1000100; }), {}, kSpacing},
      {"negative", with([](auto& p) { p.space_before = -0.5f; }), {}, kSpacing},
      {"infinite line spacing", with([](auto& p) { p.line_spacing = kInf; }), {}, kSpacing},
      {"spacing not a number, after a valid one", with([](auto& p) {
         p.space_before = 18;
         p.space_after = kNan;
       }),
       {}, kSpacing},
      {"every field", with([](auto& p) {
         p.language = 1036;
         p.line_spacing = 72;
         p.space_after = 9;
         p.space_before = 18;
         p.rtl = true;
         p.alignment = 1;
       }),
       {{kAlignmentPid, {1}},
        {kRtlPid | 0x80000000u, {}},
        {kSpaceBeforePid, half_inches(0.5f)},
        {kSpaceAfterPid, half_inches(0.25f)},
        {kLineSpacingPid, half_inches(2.0f)},
        {kLanguagePid, le32(1036)}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto encoded = encode_paragraph_format(c.fields);
    if (c.error.empty()) {
      ASSERT_TRUE(encoded) << to_string(encoded.error());
      EXPECT_EQ(pairs_of(*encoded), c.values);
    } else {
      ASSERT_FALSE(encoded);
      EXPECT_STREQ(encoded.error().message, c.error.c_str());
      EXPECT_EQ(encoded.error().offset, 0u);
    }
  }
}

// A TextPage whose rich text holds the given layout alignment properties.
struct Written {
  std::unique_ptr<testing::EditSection> s;
  Result<ObjectChanges> changes = std::unexpected(Error{});
};

Written write_format(const TextPage& page, std::vector<PropertyUpdate> values) {
  Written out{page.open()};
  if (!out.s) return out;
  ScopedEditTimeOverride time(kEditFiletime);
  out.changes = write_paragraph_format(*out.s->working, page.text, values);
  return out;
}

TEST(WriteParagraphFormat, AlignmentKeepsTheLayoutAlignmentInStep) {
  struct Case {
    std::string name;
    std::function<void(TextPage&)> layout;
    std::vector<PropertyUpdate> values;
    std::optional<std::uint32_t> in_parent, self;  // expected; none: absent
    std::string error;
  };
  const std::vector<PropertyUpdate> center{{kAlignmentPid, {1}}};
  const std::vector<Case> cases = {
      {"stored right with other bits",
       [](TextPage& p) {
         p.layout.set(p.text, testing::u32_of(kAlignmentInParentPid, 0x00010A03));
         p.layout.set(p.text, testing::u32_of(kAlignmentSelfPid, 0xFFFFFFF9));
       },
       center, 0x00010A02, 0xFFFFFFFA, ""},
      {"absent", [](TextPage&) {}, center, 2, 2, ""},
      {"without alignment", [](TextPage&) {}, {{kSpaceBeforePid, half_inches(1)}}, std::nullopt, std::nullopt, ""},
      {"self of another width", [](TextPage& p) { p.layout.set(p.text, PropertyUpdate{0x10001C84, {3, 0}}); }, center,
       std::nullopt, std::nullopt, "Invalid paragraph layout alignment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextPage page;
    c.layout(page);
    Written w = write_format(page, c.values);
    ASSERT_TRUE(w.s);
    if (!c.error.empty()) {
      ASSERT_FALSE(w.changes);
      EXPECT_STREQ(w.changes.error().message, c.error.c_str());
      continue;
    }
    ASSERT_TRUE(w.changes) << to_string(w.changes.error());
    const auto value = [&](std::uint32_t pid) -> std::optional<std::uint32_t> {
      auto v = testing::value_in(*w.changes, page.text, pid);
      if (!v) return std::nullopt;
      return (*v)[0] | ((*v)[1] << 8) | ((*v)[2] << 16) | (std::uint32_t{(*v)[3]} << 24);
    };
    EXPECT_EQ(value(kAlignmentInParentPid), c.in_parent);
    EXPECT_EQ(value(kAlignmentSelfPid), c.self);
    for (const PropertyUpdate& v : c.values) EXPECT_EQ(testing::value_in(*w.changes, page.text, v.id), v.value);
    // The text and everything above it stamped; nothing beside them.
    for (const ExGuid& id : {page.text, page.paragraph, page.outline, page.page}) {
      EXPECT_EQ(testing::value_in(*w.changes, id, kModifiedPid), le32(kEditTime32)) << ex_guid_text(id);
    }
    EXPECT_EQ(w.changes->size(), 4u);
  }
}

TEST(WriteParagraphFormat, AnObjectOffThePageIsRefused) {
  TextPage page;
  auto s = page.open();
  ASSERT_TRUE(s);
  ScopedEditTimeOverride time(kEditFiletime);
  const std::vector<PropertyUpdate> center{{kAlignmentPid, {1}}};
  // A text's run format is no page content.
  auto written = write_paragraph_format(*s->working, page.style_a, center);
  ASSERT_FALSE(written);
  EXPECT_STREQ(written.error().message, "Select content on an active editable page");
}

TEST(WriteParagraphFormat, ANewParagraphTakesItsAlignmentThroughTheSameWriter) {
  const TextPage page;
  auto s = page.open();
  ASSERT_TRUE(s);
  const ExGuid paragraph_id{testing::fixture_guid(1), 160}, text_id{testing::fixture_guid(1), 161};
  PageParagraph paragraph;
  paragraph.id = paragraph_id;
  paragraph.format.alignment = 2;
  paragraph.content = TextObject{text_id, std::nullopt, Paragraph{"New", {Span{3, Format{}}}}, {}};
  ScopedEditTimeOverride time(kEditFiletime);
  const PageOpContext context{s->section, "Ann", testing::PageLayout::space()};
  auto inserted = insert_at_anchor(context, page.outline, insert_anchor::AtEnd{}, paragraph, std::nullopt);
  ASSERT_TRUE(inserted) << testing::message_of(inserted.error());
  auto working = working_revision(s->section, testing::PageLayout::space());
  ASSERT_TRUE(working);
  const auto& plain = std::get<object_data::Plain>((*working)->objects.revision.objects.at(text_id).data);
  EXPECT_EQ(testing::property_in(plain.bytes, kAlignmentPid)->value, std::vector<std::uint8_t>{2});
  EXPECT_EQ(testing::property_in(plain.bytes, kAlignmentInParentPid)->value, le32(3));
  EXPECT_EQ(testing::property_in(plain.bytes, kAlignmentSelfPid)->value, le32(3));
}

Definition style_definition(std::optional<std::string> name, std::optional<std::string> next, Format format) {
  return Definition{kind::Style{std::move(name), std::move(next)}, std::move(format)};
}

TEST(EncodeStyleDefinition, ValuesInStoredOrder) {
  Format format;
  format.line_spacing = 36;
  format.space_after = 9;
  format.space_before = 18;
  format.alignment = 7;  // unchecked for a style
  format.rtl = true;     // not stored with a style
  format.list_spacing = 4;
  format.font = "Cambria";
  format.bold = true;
  auto encoded = encode_style_definition(style_definition("h1", "p", format));
  ASSERT_TRUE(encoded) << to_string(encoded.error());
  const Values expected = {
      {kNextStyleIdPid, utf16le_value("p")},
      {kBoldPid | 0x80000000u, {}},
      {kFontPid, utf16le_value("Cambria")},
      {kStyleIdPid, utf16le_value("h1")},
      {kAlignmentPid, {7}},
      {kSpaceBeforePid, half_inches(0.5f)},
      {kSpaceAfterPid, half_inches(0.25f)},
      {kLineSpacingPid, half_inches(1.0f)},
  };
  EXPECT_EQ(pairs_of(*encoded), expected);

  auto unnamed = encode_style_definition(style_definition(std::nullopt, std::nullopt, {}));
  ASSERT_TRUE(unnamed);
  EXPECT_TRUE(unnamed->empty());

  auto list = encode_style_definition(Definition{kind::List{}, {}});
  ASSERT_FALSE(list);
  EXPECT_STREQ(list.error().message, "A paragraph style must be a style definition");
}

const ExGuid kNewStyle{testing::fixture_guid(1), 170};

TEST(SetParagraphStyle, StoredStylesAreUsedAsTheyStandAndNewOnesMade) {
  Format bold;
  bold.bold = true;
  const Definition definition = style_definition("h2", std::nullopt, bold);
  struct Case {
    std::string name;
    std::function<ExGuid(const TextPage&)> style;
    bool with_definition;
    std::size_t changes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"stored style, other definition", [](const TextPage& p) { return p.style_b; }, true, 1, ""},
      {"new style", [](const TextPage&) { return kNewStyle; }, true, 2, ""},
      {"new style without definition", [](const TextPage&) { return kNewStyle; }, false, 0,
       "A paragraph references a missing style definition"},
      {"stored object that is no style", [](const TextPage& p) { return p.outline; }, true, 0,
       "A paragraph style must be a style definition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextPage page;
    auto s = page.open();
    ASSERT_TRUE(s);
    const ExGuid style = c.style(page);
    auto changes = set_paragraph_style(*s->working, page.text, style, c.with_definition ? &definition : nullptr);
    if (!c.error.empty()) {
      ASSERT_FALSE(changes);
      EXPECT_STREQ(changes.error().message, c.error.c_str());
      continue;
    }
    ASSERT_TRUE(changes) << to_string(changes.error());
    EXPECT_EQ(changes->size(), c.changes);
    EXPECT_EQ(testing::references_in(changes->at(page.text), kParagraphStylePid), std::vector<ExGuid>{style});
    // No stamps.
    EXPECT_EQ(testing::value_in(*changes, page.text, kModifiedPid), le32(testing::kLayoutTime));
    if (c.changes == 2) {
      const EditableObject& made = changes->at(kNewStyle);
      EXPECT_EQ(made.jcid, kStyleJcid);
      EXPECT_EQ(testing::property_in(made, kBoldPid)->id, kBoldPid | 0x80000000u);
      EXPECT_EQ(testing::property_in(made, kStyleIdPid)->value, utf16le_value("h2"));
    }
  }
}

TEST(RestyleParagraphs, EveryTextOfTheStyleMovesAndTheNewStyleIsMadeOnce) {
  TextPage page;
  const ExGuid old_style = page.layout.add(kStyleJcid, {testing::text_of(kStyleIdPid, "p")});
  // Three texts of the old style: the page's, and two more paragraphs in its outline.
  std::vector<ExGuid> texts{page.text};
  std::vector<ExGuid> paragraphs{page.paragraph};
  for (const char* body : {"one", "two"}) {
    const ExGuid text = page.layout.add(kRichTextJcid, {testing::text_of(kTextUnicodePid, body),
                                                        testing::refs(kTextRunFormattingPid, {page.style_a})});
    texts.push_back(text);
    paragraphs.push_back(page.layout.add(kParagraphJcid, {testing::refs(kContentsPid, {text})}));
  }
  page.layout.set(page.outline, testing::refs(kChildrenPid, {paragraphs[0], paragraphs[1], paragraphs[2]}));
  for (const ExGuid& text : texts) page.layout.set(text, testing::refs(kParagraphStylePid, {old_style}));
  page.layout.set(page.text, testing::u32_of(kSpaceBeforePid, 0));
  auto s = page.open();
  ASSERT_TRUE(s);

  const Definition definition = style_definition("p", std::nullopt, {});
  const StyledParagraphProperties kept{page.text, {kSpaceBeforePid}};
  auto changes = restyle_paragraphs(*s->working, old_style, kNewStyle, definition, std::span(&kept, 1));
  ASSERT_TRUE(changes) << to_string(changes.error());
  ASSERT_EQ(changes->size(), 4u);
  EXPECT_EQ(changes->at(kNewStyle).jcid, kStyleJcid);
  for (const ExGuid& text : texts) {
    EXPECT_EQ(testing::references_in(changes->at(text), kParagraphStylePid), std::vector<ExGuid>{kNewStyle});
  }
  EXPECT_FALSE(testing::property_in(*changes, page.text, kSpaceBeforePid));

  auto unused = restyle_paragraphs(*s->working, page.style_b, kNewStyle, definition, {});
  ASSERT_TRUE(unused);
  EXPECT_TRUE(unused->empty());
}

TEST(StyleProperties, ReadsAStoredStyleAndRefusesOthers) {
  const TextPage page;
  auto s = page.open();
  ASSERT_TRUE(s);
  const auto& objects = s->working->objects.revision.objects;
  auto read = style_properties(objects, page.style_b);
  ASSERT_TRUE(read) << to_string(read.error());
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ(read->at(property_key(kBoldPid)).id, kBoldPid | 0x80000000u);
  EXPECT_TRUE(read->contains(kLanguagePid));

  auto dangling = style_properties(objects, kNewStyle);
  ASSERT_FALSE(dangling);
  EXPECT_STREQ(dangling.error().message, "A paragraph references a missing style definition");
}

TEST(ParagraphOperation, CommittedFormatReadsBack) {
  const testing::SectionStore built = testing::one_outline_section({testing::text_paragraph("Body")});
  page_op::Paragraph op;
  op.paragraph = built.pages[0].elements[0][0].element;
  op.alignment = 2;
  op.space_before = 18;
  op.language = 1036;
  page_op::Paragraph nothing;  // writes nothing
  nothing.paragraph = op.paragraph;
  const testing::ReadBackPage read = testing::applied_and_read_back(built, kEditFiletime, {op, nothing});
  ASSERT_TRUE(read.outline);
  const auto& text = std::get<TextObject>(read.outline->paragraphs.front().content);
  EXPECT_EQ(text.text.text, "Body");
  const Format& format = text.text.spans.front().format;
  EXPECT_EQ(format.alignment, 2);
  EXPECT_EQ(format.space_before, 18.0f);
}

TEST(ParagraphOperation, Refusals) {
  const testing::SectionStore built = testing::one_outline_section({testing::text_paragraph("Body")});
  const testing::PageIds& ids = built.pages[0];
  OpenSection section = testing::open_or_fail(built.image);
  page_op::Paragraph bad;
  bad.paragraph = ids.elements[0][0].element;
  bad.alignment = 5;
  EXPECT_EQ(to_string(apply_ops(section, "Ann", Edit{kEditFiletime, {testing::on_page(ids.space, bad)}}).error()),
            "Paragraph alignment must be left, center or right");
  page_op::Paragraph outline;
  outline.paragraph = ids.title_outline;
  outline.alignment = 1;
  EXPECT_EQ(to_string(apply_ops(section, "Ann", Edit{kEditFiletime, {testing::on_page(ids.space, outline)}}).error()),
            "Select a paragraph holding text");
  EXPECT_FALSE(section.failed);
}

}  // namespace paragraph_format_test
}  // namespace
}  // namespace onestore
