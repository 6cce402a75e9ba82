#include "onestore/edit/formatting.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace formatting_test {

using testing::Changes;
using testing::kEditTime32;
using testing::le32;
using testing::TextPage;
using Bytes = std::vector<std::uint8_t>;
namespace fv = format_value;

constexpr std::uint32_t kOn = 0x80000000u;

Bytes ends_bytes(std::initializer_list<std::uint32_t> ends) {
  Bytes out;
  for (std::uint32_t e : ends) append_u32(out, e);
  return out;
}

// The new style objects of a change set: those the page did not hold.
std::vector<ExGuid> new_styles(const Changes& changes, const WorkingRevision& working) {
  std::vector<ExGuid> out;
  for (const auto& [id, object] : changes) {
    if (!working.objects.revision.objects.contains(id)) out.push_back(id);
  }
  return out;
}

// A style's properties as (identifier as stored, value), in stored order.
std::vector<std::pair<std::uint32_t, Bytes>> style_properties(const EditableObject& object) {
  std::vector<std::pair<std::uint32_t, Bytes>> out;
  auto parsed = parse_property_set(object.bytes);
  if (!parsed) {
    ADD_FAILURE() << to_string(parsed.error());
    return out;
  }
  for (const PropertyEntry& e : parsed->sets.front()) {
    Bytes value;
    if (const auto* b = std::get_if<property_value::Bytes>(&e.value)) value.assign(b->bytes.begin(), b->bytes.end());
    out.emplace_back(e.id, std::move(value));
  }
  return out;
}

using Properties = std::vector<std::pair<std::uint32_t, Bytes>>;
const Bytes kEnglish = le32(1033);

struct Formatting {
  const char* name;
  std::function<void(TextPage&)> layout;
  std::uint32_t start, end;
  std::vector<FormatValue> set;
  std::vector<FormatAttribute> clear;
  Bytes ends;                           // the stored run ends after
  std::vector<int> styles;              // per run: 0 style_a, 1 style_b, 2 + k the k-th new style in identity order
  std::vector<Properties> created;      // the new styles' properties, in identity order... of first use
};

TEST(FormatText, SplitsRunsAndMakesStyles) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  const auto none = [](TextPage&) {};
  for (const Formatting& c : {
           Formatting{"bold inside one run", none, 1, 2, {fv::Bold{true}}, {}, ends_bytes({1, 2, 3}), {0, 2, 0, 1},
                      {{{kLanguagePid, kEnglish}, {kBoldPid | kOn, {}}}}},
           Formatting{"italic over both runs", none, 0, 6, {fv::Italic{true}}, {}, ends_bytes({3}), {2, 3},
                      {{{kLanguagePid, kEnglish}, {kItalicPid | kOn, {}}},
                       {{kBoldPid | kOn, {}}, {kLanguagePid, kEnglish}, {kItalicPid | kOn, {}}}}},
           Formatting{"two runs of one style share the new one",
                      [](TextPage& p) { p.layout.set(p.text, testing::refs(kTextRunFormattingPid, {p.style_a, p.style_a})); }, 0,
                      6, {fv::Underline{true}}, {}, ends_bytes({3}), {2, 2}, {{{kLanguagePid, kEnglish}, {kUnderlinePid | kOn, {}}}}},
           Formatting{"superscript turns subscript off", none, 0, 3, {fv::Superscript{true}}, {}, ends_bytes({3}), {2, 1},
                      {{{kLanguagePid, kEnglish}, {kSuperscriptPid | kOn, {}}, {kSubscriptPid, {}}}}},
           Formatting{"superscript with an explicit subscript", none, 0, 3, {fv::Superscript{true}, fv::Subscript{false}}, {},
                      ends_bytes({3}), {2, 1}, {{{kLanguagePid, kEnglish}, {kSuperscriptPid | kOn, {}}, {kSubscriptPid, {}}}}},
           Formatting{"set then clear: clearing wins", none, 3, 6, {fv::Bold{true}}, {FormatAttribute::Bold}, ends_bytes({3}), {0, 2},
                      {{{kLanguagePid, kEnglish}}}},
           Formatting{"clear alone", none, 3, 6, {}, {FormatAttribute::Bold}, ends_bytes({3}), {0, 2}, {{{kLanguagePid, kEnglish}}}},
           Formatting{"half points and colours", none, 0, 3,
                      {fv::FontSize{10.5f}, fv::Color{Rgb{255, 0, 0}}, fv::Highlight{std::nullopt}, fv::Math{false},
                       fv::Font{"Calibri"}},
                      {}, ends_bytes({3}), {2, 1},
                      {{{kLanguagePid, kEnglish},
                        {kFontSizePid, {21, 0}},
                        {kFontColorPid, {0xFF, 0, 0, 0}},
                        {kHighlightPid, {0, 0, 0, 0xFF}},
                        {kMathPid, {}},
                        {kFontPid, testing::utf16z("Calibri")}}}},
           Formatting{"runs without a style get the language",
                      [](TextPage& p) { p.layout.remove(p.text, kTextRunFormattingPid); }, 0, 3, {fv::Bold{true}}, {}, ends_bytes({3}),
                      {2, 3}, {{{kBoldPid | kOn, {}}, {kLanguagePid, kEnglish}}, {{kLanguagePid, kEnglish}}}},
           Formatting{"an empty paragraph's insertion style",
                      [](TextPage& p) {
                        p.layout.set(p.text, testing::text_of(kTextUnicodePid, ""));
                        p.layout.remove(p.text, kTextRunIndexPid);
                        p.layout.set(p.text, testing::refs(kTextRunFormattingPid, {p.style_a}));
                      },
                      0, 0, {fv::Bold{true}}, {}, {}, {2}, {{{kLanguagePid, kEnglish}, {kBoldPid | kOn, {}}}}},
       }) {
    SCOPED_TRACE(c.name);
    TextPage page;
    c.layout(page);
    auto edit = page.open();
    ASSERT_TRUE(edit);
    const auto before = edit->stored_bytes();
    auto changes = format_text(*edit->working, page.text, c.start, c.end, c.set, c.clear, false);
    ASSERT_TRUE(changes) << to_string(changes.error());
    EXPECT_EQ(edit->stored_bytes(), before);
    EXPECT_EQ(testing::value_in(*changes, page.text, kTextRunIndexPid), c.ends);
    const std::vector<ExGuid> refs = testing::references_in(changes->at(page.text), kTextRunFormattingPid);
    ASSERT_EQ(refs.size(), c.styles.size());
    // New styles in order of first use.
    std::vector<ExGuid> made;
    for (const ExGuid& id : refs) {
      if (id != page.style_a && id != page.style_b && std::ranges::find(made, id) == made.end()) made.push_back(id);
    }
    ASSERT_EQ(made.size(), c.created.size());
    EXPECT_EQ(new_styles(*changes, *edit->working).size(), made.size());
    for (std::size_t i = 0; i < refs.size(); ++i) {
      const int s = c.styles[i];
      EXPECT_EQ(refs[i], s == 0 ? page.style_a : s == 1 ? page.style_b : made[s - 2]) << "run " << i;
    }
    for (std::size_t k = 0; k < made.size(); ++k) {
      EXPECT_EQ(made[k].n, 1u);
      EXPECT_EQ(changes->at(made[k]).jcid, kStyleJcid);
      EXPECT_EQ(style_properties(changes->at(made[k])), c.created[k]) << "new style " << k;
    }
    for (const ExGuid& id : {page.text, page.paragraph, page.outline, page.page}) {
      EXPECT_EQ(testing::value_in(*changes, id, kModifiedPid), le32(kEditTime32)) << ex_guid_text(id);
    }
    edit->apply(std::move(*changes));
    EXPECT_TRUE(kind_of<kind::RichText>(edit->working->view.decoded.objects, page.text));
  }
}

TEST(FormatText, AStyleThatAlreadyHoldsTheChangeWritesNothing) {
  TextPage page;
  auto edit = page.open();
  ASSERT_TRUE(edit);
  const std::vector<FormatValue> bold{fv::Bold{true}};
  auto changes = format_text(*edit->working, page.text, 4, 5, bold, {}, false);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_TRUE(changes->empty());
}

struct FormatRefusal {
  const char* name;
  std::function<void(TextPage&)> layout;
  bool at_paragraph;
  std::uint32_t start, end;
  std::vector<FormatValue> set;
  std::vector<FormatAttribute> clear;
  const char* message;
};

TEST(FormatText, RefusalsChangeNothing) {
  const auto none = [](TextPage&) {};
  const std::vector<FormatValue> bold{fv::Bold{true}};
  for (const FormatRefusal& c : {
           FormatRefusal{"a range that ends first", none, false, 4, 2, bold, {}, "Select a text range and at least one formatting attribute"},
           FormatRefusal{"nothing to set or clear", none, false, 0, 2, {}, {}, "Select a text range and at least one formatting attribute"},
           FormatRefusal{"an empty font", none, false, 0, 2, {fv::Font{""}}, {}, "Font names must be nonempty and contain no NUL"},
           FormatRefusal{"a font with NUL", none, false, 0, 2, {fv::Font{std::string("a\0b", 3)}}, {},
                         "Font names must be nonempty and contain no NUL"},
           FormatRefusal{"a quarter point", none, false, 0, 2, {fv::FontSize{10.25f}}, {},
                         "Font size must be 6 to 130 points in half-point increments"},
           FormatRefusal{"too small", none, false, 0, 2, {fv::FontSize{5.5f}}, {}, "Font size must be 6 to 130 points in half-point increments"},
           FormatRefusal{"too large", none, false, 0, 2, {fv::FontSize{130.5f}}, {},
                         "Font size must be 6 to 130 points in half-point increments"},
           FormatRefusal{"an equation", none, false, 0, 2, {fv::Math{true}}, {}, "Equations are written through the page model"},
           FormatRefusal{"one attribute twice", none, false, 0, 2, {fv::Bold{true}, fv::Bold{false}}, {},
                         "Specify each formatting attribute once"},
           FormatRefusal{"superscript and subscript", none, false, 0, 2, {fv::Superscript{true}, fv::Subscript{true}}, {},
                         "Text cannot be both superscript and subscript"},
           FormatRefusal{"a read-only page", [](TextPage& p) { p.layout.set(p.page, testing::flag(kReadOnlyFlag)); }, false, 0, 2, bold,
                         {}, "This page or its content is read-only"},
           FormatRefusal{"not rich text", none, true, 0, 2, bold, {}, "Select a rich-text object"},
           FormatRefusal{"a title date", [](TextPage& p) { p.layout.set(p.text, testing::flag(kTitleDateFlag)); }, false, 0, 2, bold, {},
                         "Generated title fields cannot be formatted as ordinary text"},
           FormatRefusal{"past the text", none, false, 0, 7, bold, {}, "The format range splits a surrogate pair or exceeds the text"},
           FormatRefusal{"inside a surrogate pair",
                         [](TextPage& p) {
                           p.layout.set(p.text, testing::text_of(kTextUnicodePid, "a\xF0\x9F\x98\x80" "bcd"));
                           p.layout.set(p.text, testing::run_ends({3}));
                         },
                         false, 0, 2, bold, {}, "The format range splits a surrogate pair or exceeds the text"},
           FormatRefusal{"an empty range in text", none, false, 2, 2, bold, {}, "Select characters, or an empty paragraph's insertion style"},
           FormatRefusal{"an embedded object", [](TextPage& p) { p.layout.set(p.text, testing::text_of(kTextUnicodePid, "ab\xEF\xBF\xBC" "def")); },
                         false, 0, 1, bold, {}, "This format range contains a field or embedded data"},
           FormatRefusal{"associated run objects",
                         [](TextPage& p) { p.layout.set(p.text, testing::refs(kTextRunDataObjectPid, {p.style_a})); }, false, 0, 2, bold, {},
                         "This text object contains associated run objects"},
       }) {
    SCOPED_TRACE(c.name);
    TextPage page;
    c.layout(page);
    auto edit = page.open();
    ASSERT_TRUE(edit);
    const auto before = edit->stored_bytes();
    auto changes = format_text(*edit->working, c.at_paragraph ? page.paragraph : page.text, c.start, c.end, c.set, c.clear, false);
    ASSERT_FALSE(changes);
    EXPECT_EQ(std::string(changes.error().message), c.message);
    EXPECT_EQ(changes.error().offset, 0u);
    EXPECT_EQ(edit->stored_bytes(), before);
  }
}

TEST(FormatText, PreservedRunDataRefusesASplitRun) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  TextPage page;
  auto edit = page.open();
  ASSERT_TRUE(edit);
  testing::add_preserved_run_data(*edit, page.text, 2);
  const auto before = edit->stored_bytes();
  // Bold over the end of an already bold run would change nothing, and is refused all the same.
  for (std::uint32_t start : {1u, 4u}) {
    const std::vector<FormatValue> bold{fv::Bold{true}};
    auto split = format_text(*edit->working, page.text, start, start + 1, bold, {}, false);
    ASSERT_FALSE(split);
    EXPECT_EQ(std::string(split.error().message), "Formatting boundaries cannot split preserved run data");
  }
  EXPECT_EQ(edit->stored_bytes(), before);
  const std::vector<FormatValue> italic{fv::Italic{true}};
  auto whole = format_text(*edit->working, page.text, 0, 3, italic, {}, false);
  ASSERT_TRUE(whole) << to_string(whole.error());
  EXPECT_EQ(testing::value_in(*whole, page.text, kTextRunIndexPid), ends_bytes({3}));
}

TEST(FormatText, FieldsPassWhenOverridden) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  TextPage page;
  page.layout.set(page.text, testing::text_of(kTextUnicodePid, "ab\xEF\xBF\xBC" "def"));
  auto edit = page.open();
  ASSERT_TRUE(edit);
  const std::vector<FormatAttribute> clear{FormatAttribute::Bold};
  auto changes = format_text(*edit->working, page.text, 0, 6, {}, clear, true);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(testing::value_in(*changes, page.text, kTextRunIndexPid), ends_bytes({3}));
}

}  // namespace formatting_test
}  // namespace
}  // namespace onestore
