#include "onestore/edit/title.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/edit/text.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace title_test {

using testing::Changes;
using testing::EditSection;
using testing::kEditTime32;
using testing::le32;
using testing::TextPage;
using testing::utf16z;
using Bytes = std::vector<std::uint8_t>;

// The page's own entry, as a structural command leaves it: a copy of the stored page.
Changes page_entry(const EditSection& edit, const ExGuid& page) {
  Changes changes;
  auto copy = editable_copy(*edit.working, page);
  if (!copy) {
    ADD_FAILURE() << to_string(copy.error());
    return changes;
  }
  changes.emplace(page, std::move(*copy));
  return changes;
}

// A second outline beside the first, at the same height and `x` half inches from the page's origin.
ExGuid second_outline(TextPage& p, float x, std::string_view text) {
  const auto stamp = testing::u32_of(kModifiedPid, testing::kLayoutTime);
  const ExGuid body = p.layout.add(kRichTextJcid, {testing::text_of(kTextUnicodePid, text), testing::refs(kTextRunFormattingPid, {p.style_a}), stamp});
  const ExGuid paragraph = p.layout.add(kParagraphJcid, {testing::refs(kContentsPid, {body}), stamp});
  const ExGuid outline = p.layout.add(kOutlineJcid, {testing::refs(kChildrenPid, {paragraph}), testing::f32_of(kLayoutXPid, x),
                                                     testing::f32_of(kLayoutYPid, 2.0f), stamp});
  p.layout.set(p.page, testing::refs(kChildrenPid, {p.outline, outline}));
  return outline;
}

struct RefreshCase {
  const char* name;
  std::function<void(TextPage&)> layout;
  std::optional<std::string> cached;  // nothing: the title is written and the changes stay as they were
};

TEST(RefreshCachedTitle, NamesAPageWithoutTitleTextAfterItsContent) {
  const auto empty_title = [](TextPage& p) { p.layout.set(p.title_text, testing::text_of(kTextUnicodePid, "")); };
  for (const RefreshCase& c : {
           RefreshCase{"a written title is left alone", [](TextPage&) {}, std::nullopt},
           RefreshCase{"an empty title", empty_title, "abcdef"},
           RefreshCase{"a blank first line", [](TextPage& p) { p.layout.set(p.title_text, testing::text_of(kTextUnicodePid, "\rTitle")); },
                       "abcdef"},
           RefreshCase{"no title text", [](TextPage& p) { p.layout.remove(p.title_text, kTitleTextFlag); }, "abcdef"},
           RefreshCase{"the leftmost of two outlines at one height",
                       [&](TextPage& p) {
                         empty_title(p);
                         second_outline(p, 0.5f, "left");
                       },
                       "left"},
           RefreshCase{"the rightmost on a right-to-left page",
                       [&](TextPage& p) {
                         empty_title(p);
                         second_outline(p, 5.0f, "right");
                         p.layout.set(p.page, testing::flag(kPageRtlPid | 0x80000000u));
                       },
                       "right"},
           RefreshCase{"a page without text",
                       [&](TextPage& p) {
                         empty_title(p);
                         p.layout.set(p.text, testing::text_of(kTextUnicodePid, ""));
                         p.layout.remove(p.text, kTextRunIndexPid);
                         p.layout.set(p.text, testing::refs(kTextRunFormattingPid, {p.style_a}));
                       },
                       ""},
       }) {
    SCOPED_TRACE(c.name);
    TextPage page;
    c.layout(page);
    auto edit = page.open();
    ASSERT_TRUE(edit);
    const auto before = edit->stored_bytes();
    Changes changes = page_entry(*edit, page.page);
    const Changes given = changes;
    auto refreshed = refresh_cached_title(*edit->working, changes);
    ASSERT_TRUE(refreshed) << to_string(refreshed.error());
    EXPECT_EQ(edit->stored_bytes(), before);
    if (!c.cached) {
      ASSERT_EQ(changes.size(), 1u);
      EXPECT_EQ(changes.at(page.page).bytes, given.at(page.page).bytes);
      continue;
    }
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(testing::value_in(changes, page.metadata, kTitlePid), utf16z(*c.cached));
    EXPECT_EQ(testing::value_in(changes, page.page, kAlternateTitlePid), utf16z(*c.cached));
  }
}

TEST(RefreshCachedTitle, ReadsThePageAsTheChangesLeaveIt) {
  TextPage page;
  page.layout.set(page.title_text, testing::text_of(kTextUnicodePid, ""));
  auto edit = page.open();
  ASSERT_TRUE(edit);
  Changes changes = page_entry(*edit, page.page);
  auto text = editable_copy(*edit->working, page.text);
  ASSERT_TRUE(text);
  const Bytes moved = utf16z("  moved\rsecond");
  const Bytes ends = le32(4);
  const PropertyUpdateView updates[] = {{kTextUnicodePid, moved}, {kTextRunIndexPid, ends}};
  ASSERT_TRUE(patch_properties(text->bytes, updates));
  changes.emplace(page.text, std::move(*text));
  ASSERT_TRUE(refresh_cached_title(*edit->working, changes));
  EXPECT_EQ(testing::value_in(changes, page.metadata, kTitlePid), utf16z("moved"));
}

struct RefreshRefusal {
  const char* name;
  std::function<void(TextPage&)> layout;
  bool without_page_entry;
  const char* message;
};

TEST(RefreshCachedTitle, RefusalsLeaveTheChangesAsTheyWere) {
  const auto empty_title = [](TextPage& p) { p.layout.set(p.title_text, testing::text_of(kTextUnicodePid, "")); };
  for (const RefreshRefusal& c : {
           RefreshRefusal{"two title texts", [](TextPage& p) { p.layout.set(p.text, testing::flag(kTitleTextFlag)); }, false,
                          "Title editing requires a single title text object"},
           RefreshRefusal{"no page metadata",
                          [&](TextPage& p) {
                            empty_title(p);
                            p.layout.set_jcid(p.metadata, kSectionMetadataJcid);
                          },
                          false, "Page title metadata is unavailable"},
           RefreshRefusal{"no page entry among the changes", empty_title, true, "Object is absent from the active revision"},
       }) {
    SCOPED_TRACE(c.name);
    TextPage page;
    c.layout(page);
    auto edit = page.open();
    ASSERT_TRUE(edit);
    Changes changes = c.without_page_entry ? Changes{} : page_entry(*edit, page.page);
    const std::size_t given = changes.size();
    auto refreshed = refresh_cached_title(*edit->working, changes);
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(std::string(refreshed.error().message), c.message);
    EXPECT_EQ(changes.size(), given);
  }
}

TEST(RefreshCachedTitle, AWrittenTitleNeedsNoMetadata) {
  TextPage page;
  page.layout.set_jcid(page.metadata, kSectionMetadataJcid);
  auto edit = page.open();
  ASSERT_TRUE(edit);
  Changes changes = page_entry(*edit, page.page);
  EXPECT_TRUE(refresh_cached_title(*edit->working, changes));
  EXPECT_EQ(changes.size(), 1u);
}

// The title's date: a second element of the title outline holding a generated text.
struct DatedPage : TextPage {
  ExGuid date_element, date_text;
  DatedPage() {
    const auto stamp = testing::u32_of(kModifiedPid, testing::kLayoutTime);
    date_text = layout.add(kRichTextJcid, {testing::text_of(kTextUnicodePid, "Monday"), testing::refs(kTextRunFormattingPid, {title_style}),
                                           testing::flag(kTitleDateFlag), stamp});
    date_element = layout.add(kParagraphJcid, {testing::refs(kContentsPid, {date_text}), stamp});
    layout.set(title_outline, testing::refs(kChildrenPid, {title_element, date_element}));
  }
};

std::set<ExGuid> keys(const Changes& changes) {
  std::set<ExGuid> out;
  for (const auto& [id, object] : changes) out.insert(id);
  return out;
}

TEST(SetTitleDateText, RewritesTheDateAndStampsItsParagraph) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "under a read-only page" : "an ordinary page");
    DatedPage page;
    if (read_only) page.layout.set(page.page, testing::flag(kReadOnlyFlag));
    auto edit = page.open();
    ASSERT_TRUE(edit);
    const auto before = edit->stored_bytes();
    auto changes = set_title_date_text(*edit->working, page.date_text, "Tuesday");
    ASSERT_TRUE(changes) << to_string(changes.error());
    EXPECT_EQ(edit->stored_bytes(), before);
    // The stamps further up and the cached titles are dropped.
    EXPECT_EQ(keys(*changes), (std::set<ExGuid>{page.date_text, page.date_element, page.title_outline}));
    EXPECT_EQ(testing::value_in(*changes, page.date_text, kTextUnicodePid), utf16z("Tuesday"));
    EXPECT_EQ(testing::value_in(*changes, page.date_element, kCreatedPid), le32(kEditTime32));
    EXPECT_EQ(testing::value_in(*changes, page.date_element, kModifiedPid), le32(kEditTime32));
    EXPECT_EQ(testing::value_in(*changes, page.title_outline, kModifiedPid), le32(kEditTime32));
  }
}

TEST(SetTitleDateText, ReplacesTheWholeStoredText) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  DatedPage page;
  page.layout.set(page.date_text, testing::text_of(kTextUnicodePid, "\xEF\xB7\x9FHYPERLINK \"x\"Monday"));
  auto edit = page.open();
  ASSERT_TRUE(edit);
  auto changes = set_title_date_text(*edit->working, page.date_text, "Tuesday");
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(testing::value_in(*changes, page.date_text, kTextUnicodePid), utf16z("Tuesday"));
}

TEST(SetTitleDateText, TheSameTextStampsOnlyTheParagraph) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  DatedPage page;
  auto edit = page.open();
  ASSERT_TRUE(edit);
  auto changes = set_title_date_text(*edit->working, page.date_text, "Monday");
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(keys(*changes), std::set<ExGuid>{page.date_element});
  EXPECT_EQ(testing::value_in(*changes, page.date_element, kCreatedPid), le32(kEditTime32));
  EXPECT_EQ(testing::value_in(*changes, page.date_element, kModifiedPid), le32(testing::kLayoutTime));
}

TEST(SetTitleDateText, Refusals) {
  const ScopedEditTimeOverride time(testing::kEditFiletime);
  {
    DatedPage page;
    const ExGuid second = page.layout.add(kParagraphJcid, {testing::refs(kContentsPid, {page.date_text})});
    page.layout.set(page.title_outline, testing::refs(kChildrenPid, {page.title_element, page.date_element, second}));
    auto edit = page.open();
    ASSERT_TRUE(edit);
    const auto before = edit->stored_bytes();
    // The selection of the text already refuses a text that two paragraphs hold.
    auto changes = set_title_date_text(*edit->working, page.date_text, "Tuesday");
    ASSERT_FALSE(changes);
    EXPECT_EQ(std::string(changes.error().message), "Select text belonging to one paragraph");
    EXPECT_EQ(edit->stored_bytes(), before);
  }
  {
    DatedPage page;
    auto edit = page.open();
    ASSERT_TRUE(edit);
    auto changes = set_title_date_text(*edit->working, page.text, "Tuesday");
    ASSERT_FALSE(changes);
    EXPECT_EQ(std::string(changes.error().message), "Select the title's date or time");
  }
}

}  // namespace title_test
}  // namespace
}  // namespace onestore
