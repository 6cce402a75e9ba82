#include "onestore/op/apply.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onestore/page/open.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/placement.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/edit_time.hpp"
#include "onestore/write/write.hpp"

namespace onestore {
namespace {
namespace apply_test {

using testing::Bytes;

constexpr std::uint64_t kEditTime = 132670944000000000ull;  // 2021-06-02 08:00 UTC

testing::SectionStore three_pages() {
  testing::SectionSpec spec;
  spec.authors = {"Ann"};
  for (const char* title : {"One", "Two", "Three"}) {
    testing::PageSpec& page = spec.pages.emplace_back();
    page.title = title;
    testing::OutlineSpec& outline = page.outlines.emplace_back();
    testing::ParagraphSpec& paragraph = outline.paragraphs.emplace_back();
    paragraph.runs.push_back({std::string("Body of ") + title, {}, {}});
  }
  return testing::build_section(spec);
}

Edit page_edit(std::vector<Op> ops) { return Edit{kEditTime, std::move(ops)}; }
Op on_page(const ExGuid& space, PageOp op) { return op::Page{space, std::move(op)}; }
Op on_section(SectionOp op) { return op::Section{std::move(op)}; }

// The stored bytes of one own property of an object in the space's working revision.
std::optional<Bytes> stored_property(OpenSection& section, const ExGuid& space, const ExGuid& object,
                                     std::uint32_t id) {
  auto working = working_revision(section, space);
  if (!working) {
    ADD_FAILURE() << to_string(working.error());
    return std::nullopt;
  }
  auto bytes = own_property_bytes((*working)->objects.revision.objects.at(object), id);
  if (!bytes) {
    ADD_FAILURE() << to_string(bytes.error());
    return std::nullopt;
  }
  if (!*bytes) return std::nullopt;
  return Bytes((*bytes)->begin(), (*bytes)->end());
}

std::string failure_text(const Expected<void, PageEditError>& result) {
  return result ? std::string("success") : to_string(result.error());
}

TEST(ApplyOps, TrackingCoversEveryEditThatCanFailAfterAChange) {
  const ExGuid page{testing::test_guid(1), 1};
  const ExGuid object{testing::test_guid(1), 20};
  struct Case {
    const char* name;
    Edit edit;
    bool tracked;
  };
  const std::vector<Case> cases = {
      {"no operations", page_edit({}), false},
      {"one text operation", page_edit({on_page(page, page_op::Text{object, {0, 0}, "a"})}), false},
      {"one page colour", page_edit({on_page(page, page_op::Color{})}), false},
      {"one table cell shading", page_edit({on_page(page, page_op::Table{object, table_edit::Cell{}})}), false},
      {"two operations",
       page_edit({on_page(page, page_op::Color{}), on_page(page, page_op::RuleLines{})}), true},
      {"a section operation", page_edit({on_section(section_op::Color{})}), true},
      // Each of these hands several batches to the working revision.
      {"a page date with its fields", page_edit({on_page(page, page_op::Date{})}), true},
      {"a style", page_edit({on_page(page, page_op::Style{})}), true},
      {"an unstyle", page_edit({on_page(page, page_op::Unstyle{})}), true},
      {"a restyle", page_edit({on_page(page, page_op::Restyle{})}), true},
      {"a link", page_edit({on_page(page, page_op::Link{})}), true},
      {"a deletion, which can empty a table cell", page_edit({on_page(page, page_op::Delete{object})}), true},
      {"a join", page_edit({on_page(page, page_op::Join{})}), true},
      {"new table rows", page_edit({on_page(page, page_op::Table{object, table_edit::Rows{}})}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edit_is_tracked(c.edit), c.tracked);
  }
}

TEST(ApplyOps, AuthorAndOverrideRules) {
  const testing::SectionStore built = three_pages();
  OpenSection section = testing::open_or_fail(built.image);
  const ExGuid page = built.pages[0].space;

  set_edit_time_override(std::uint64_t{777});
  const Edit colour = page_edit({on_page(page, page_op::Color{0x00112233u})});
  auto refused = apply_ops(section, std::string("An\0n", 4), colour);
  EXPECT_EQ(failure_text(refused), "Choose an author name without NUL");
  EXPECT_EQ(edit_time_override(), std::optional<std::uint64_t>(777));
  EXPECT_FALSE(stored_property(section, page, built.pages[0].page, kPageColorPid));

  EXPECT_TRUE(apply_ops(section, "", page_edit({})));
  EXPECT_EQ(edit_time_override(), std::optional<std::uint64_t>(777));

  auto applied = apply_ops(section, "", colour);
  EXPECT_TRUE(applied) << failure_text(applied);
  EXPECT_EQ(edit_time_override(), std::optional<std::uint64_t>(777));

  // A failing edit puts the override back too.
  auto failed = apply_ops(section, "Ann", page_edit({on_page(page, page_op::Text{built.pages[0].title_text, {0, 0}, "a\nb"})}));
  EXPECT_EQ(failure_text(failed), "Use ordinary paragraph text");
  EXPECT_EQ(edit_time_override(), std::optional<std::uint64_t>(777));
  set_edit_time_override(std::nullopt);
}

TEST(ApplyOps, FailureOfTheThirdOperationLeavesTheSectionByteIdentical) {
  const testing::SectionStore built = three_pages();
  OpenSection section = testing::open_or_fail(built.image);
  const Bytes before = current_image(section);
  const std::vector<Op> good = {
      on_page(built.pages[0].space, page_op::Color{0x00FF8000u}),
      on_page(built.pages[1].space, page_op::RuleLines{RuleLines{18.0f, 0x112233, vertical_rule::Margin{0xFF0000}}}),
  };
  std::vector<Op> ops = good;
  // The fixture's section has no metadata object, so colouring it fails after two pages changed.
  ops.push_back(on_section(section_op::Color{0x00ABCDEFu}));

  auto failed = apply_ops(section, "Ann", page_edit(ops));
  EXPECT_EQ(failure_text(failed), "The section has no metadata to color");
  EXPECT_FALSE(section.failed);
  EXPECT_TRUE(section.pending_file_data.empty());
  EXPECT_FALSE(stored_property(section, built.pages[0].space, built.pages[0].page, kPageColorPid));
  auto committed = commit_section(section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  EXPECT_FALSE(*committed);  // nothing to write
  EXPECT_EQ(current_image(section), before);

  // The first two alone do change the committed image.
  auto applied = apply_ops(section, "Ann", page_edit(good));
  ASSERT_TRUE(applied) << failure_text(applied);
  auto written = commit_section(section);
  ASSERT_TRUE(written) << to_string(written.error());
  EXPECT_TRUE(*written);
  EXPECT_NE(current_image(section), before);
}

TEST(ApplyOps, UntrackedStoreFailuresAreRefusals) {
  const testing::SectionStore built = three_pages();
  OpenSection section = testing::open_or_fail(built.image);
  // A page space the section does not hold: the working revision is missing, nothing changed.
  const ExGuid absent{testing::test_guid(0xEE), 1};
  auto failed = apply_ops(section, "Ann", page_edit({on_page(absent, page_op::Color{})}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), PageEditError(page_edit_error::Fixed{"Object space has no active default revision"}));

  // A section left failed by an earlier change refuses as a store failure until it is reopened.
  section.failed = true;
  auto refused = apply_ops(section, "Ann", page_edit({on_page(built.pages[0].space, page_op::Color{})}));
  EXPECT_EQ(failure_text(refused), "A failed edit left the section to be reopened at byte 0");
}

TEST(PageOps, ColourAndRuleLinesStoredOnThePageNode) {
  const testing::SectionStore built = three_pages();
  OpenSection section = testing::open_or_fail(built.image);
  const testing::PageIds& page = built.pages[0];
  const auto run = [&](PageOp op) { return apply_ops(section, "Ann", page_edit({on_page(page.space, std::move(op))})); };
  const auto property = [&](std::uint32_t id) { return stored_property(section, page.space, page.page, id); };

  ASSERT_TRUE(run(page_op::Color{0x00112233u}));
  EXPECT_EQ(property(kPageColorPid), (Bytes{0x33, 0x22, 0x11, 0x00}));  // as given, no swap
  ASSERT_TRUE(run(page_op::Color{}));
  EXPECT_FALSE(property(kPageColorPid));

  struct Case {
    const char* name;
    RuleLines rules;
    std::vector<std::pair<std::uint32_t, Bytes>> stored;
  };
  const std::vector<Case> cases = {
      {"margin line",
       {18.0f, 0x112233, vertical_rule::Margin{0x445566}},
       {{kRuleLinesColorPid, {0x11, 0x22, 0x33, 0xFF}},
        {kRuleLinesHorizontalPid, {2, 0, 0, 0}},
        {kRuleLinesSpacingPid, float_value(18.0f)},
        {kRuleLinesVerticalPid, {3, 0, 0, 0}},
        {kRuleLinesVerticalSpacingPid, {0, 0, 0, 0}},
        {kRuleLinesVerticalColorPid, {0x44, 0x55, 0x66, 0xFF}}}},
      {"grid",
       {9.0f, 0x000000, vertical_rule::Grid{12.0f, 0x0000FF}},
       {{kRuleLinesColorPid, {0x00, 0x00, 0x00, 0xFF}},
        {kRuleLinesHorizontalPid, {1, 0, 0, 0}},
        {kRuleLinesSpacingPid, float_value(9.0f)},
        {kRuleLinesVerticalPid, {1, 0, 0, 0}},
        {kRuleLinesVerticalSpacingPid, float_value(12.0f)},
        {kRuleLinesVerticalColorPid, {0x00, 0x00, 0xFF, 0xFF}}}},  // blue
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto applied = run(page_op::RuleLines{c.rules});
    ASSERT_TRUE(applied) << failure_text(applied);
    for (const auto& [id, bytes] : c.stored) EXPECT_EQ(property(id), bytes) << std::hex << id;
  }
  ASSERT_TRUE(run(page_op::RuleLines{}));
  for (const auto& [id, bytes] : cases[0].stored) EXPECT_FALSE(property(id)) << std::hex << id;
}

// The page node changes, so it takes the edit's time: a colour, rule lines or a date another writer set
// make the page read as changed.
TEST(PageOps, ColourRuleLinesAndDateStampThePageNode) {
  const testing::SectionStore built = three_pages();
  const testing::PageIds& page = built.pages[0];
  // 1980-01-01 UTC (the Time32 epoch) and a thousand million seconds.
  constexpr std::uint64_t kAt = 119'600'064'000'000'000ull + 1'000'000'000ull * 10'000'000ull;
  const Bytes stamped = le_value(1'000'000'000u, 4);
  struct Case {
    const char* name;
    std::vector<PageOp> before;  // applied first, at the fixture's edit time
    PageOp op;
  };
  const RuleLines rules{18.0f, 0x112233, vertical_rule::Margin{0x445566}};
  const std::vector<Case> cases = {
      {"a colour set", {}, page_op::Color{0x00112233u}},
      {"a colour removed", {page_op::Color{0x00112233u}}, page_op::Color{}},
      {"rule lines set", {}, page_op::RuleLines{rules}},
      {"rule lines removed", {page_op::RuleLines{rules}}, page_op::RuleLines{}},
      {"the page dated", {}, page_op::Date{0x01D7578D5DF2C000ull, {}}},
      {"the page dated again", {page_op::Date{0x01D7578D5DF2C000ull, {}}}, page_op::Date{0x01D7578D5DF2C001ull, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSection section = testing::open_or_fail(built.image);
    for (const PageOp& op : c.before) ASSERT_TRUE(apply_ops(section, "Ann", page_edit({on_page(page.space, op)})));
    auto applied = apply_ops(section, "Ann", Edit{kAt, {on_page(page.space, c.op)}});
    ASSERT_TRUE(applied) << failure_text(applied);
    EXPECT_EQ(stored_property(section, page.space, page.page, kModifiedPid), stamped);
  }
}

// The time a page last changed is the latest an edit stamped on it, wherever on the page the edit went,
// as the section holds it and once it is written; a page the edit did not touch keeps its own.
TEST(PageOps, APagesLastChangeIsTheTimeOfItsLatestEdit) {
  const testing::SectionStore built = three_pages();
  const testing::PageIds& page = built.pages[0];
  // Later than every time the fixture stamps.
  constexpr std::uint64_t kAt = 119'600'064'000'000'000ull + 2'000'000'000ull * 10'000'000ull;
  constexpr std::uint32_t kAtTime32 = 2'000'000'000u;
  struct Case {
    const char* name;
    PageOp op;
  };
  const std::vector<Case> cases = {
      {"the page's colour", page_op::Color{0x00112233u}},
      {"text typed into its paragraph", page_op::Text{*page.elements[0][0].text, {0, 0}, "New "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSection section = testing::open_or_fail(built.image);
    auto before = open_dated_page_model(section, page.space);
    ASSERT_TRUE(before) << to_string(before.error());
    ASSERT_NE(before->modified, std::optional(kAtTime32));
    auto applied = apply_ops(section, "Ann", Edit{kAt, {on_page(page.space, c.op)}});
    ASSERT_TRUE(applied) << failure_text(applied);
    auto edited = open_dated_page_model(section, page.space);
    ASSERT_TRUE(edited) << to_string(edited.error());
    EXPECT_EQ(edited->modified, std::optional(kAtTime32));
    EXPECT_EQ(edited->page, *open_page_model(section, page.space));
    OpenSection reopened = testing::committed_and_reopened(section);
    EXPECT_EQ(open_dated_page_model(reopened, page.space)->modified, std::optional(kAtTime32));
    EXPECT_EQ(open_dated_page_model(reopened, built.pages[1].space)->modified,
              open_dated_page_model(testing::open_or_fail(built.image), built.pages[1].space)->modified);
  }
}

TEST(PageOps, PageDateAndRefusalsBeforeAnyChange) {
  const testing::SectionStore built = three_pages();
  OpenSection section = testing::open_or_fail(built.image);
  const testing::PageIds& page = built.pages[1];
  const auto run = [&](PageOp op) { return apply_ops(section, "Ann", page_edit({on_page(page.space, std::move(op))})); };

  auto dated = run(page_op::Date{0x01D7578D5DF2C000ull, {}});
  ASSERT_TRUE(dated) << failure_text(dated);
  EXPECT_EQ(stored_property(section, page.space, page.metadata, kPageCreatedPid), le_value(0x01D7578D5DF2C000ull, 8));

  const ExGuid missing{testing::test_guid(0xEE), 7};
  struct Case {
    const char* name;
    PageOp op;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a text object not on the page", page_op::Text{missing, {0, 0}, "x"}, ex_guid_text(missing) + " is not on the page"},
      {"a line feed in new text", page_op::Text{page.title_text, {0, 0}, "a\nb"}, "Use ordinary paragraph text"},
      {"a NUL in new text", page_op::Text{page.title_text, {0, 0}, std::string("a\0b", 3)}, "Use ordinary paragraph text"},
      {"an object replacement in new text", page_op::Text{page.title_text, {0, 0}, "a\xEF\xBF\xBC"},
       "Use ordinary paragraph text"},
      {"a date field not on the page", page_op::Date{1, {{missing, "Today"}}},
       ex_guid_text(missing) + " is not on the page"},
      {"a date field with a carriage return", page_op::Date{1, {{page.title_text, "a\rb"}}},
       "Use a date as one line of text"},
      {"a split into an existing identity", page_op::Split{page.title_text, 0, page.page, missing, {}},
       ex_guid_text(page.page) + " already exists"},
      {"a split into the zero identity", page_op::Split{page.title_text, 0, ExGuid{}, missing, {}},
       ex_guid_text(ExGuid{}) + " already exists"},
      {"a join whose right paragraph is gone", page_op::Join{page.title_text, missing},
       ex_guid_text(missing) + " is not on the page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_text(run(c.op)), c.message);
  }
  auto committed = commit_section(section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  ASSERT_TRUE(*committed);  // the page date only
  OpenSection reopened = testing::open_or_fail(current_image(section));
  EXPECT_EQ(stored_property(reopened, page.space, page.metadata, kPageCreatedPid), le_value(0x01D7578D5DF2C000ull, 8));
}

TEST(PageOps, PageWithoutMetadataOrPageNodeIsRefused) {
  const testing::SectionStore built = three_pages();
  OpenSection section = testing::open_or_fail(built.image);
  // The section's own space has no page node and no page metadata.
  const ExGuid space = built.space;
  const auto run = [&](PageOp op) { return apply_ops(section, "Ann", page_edit({on_page(space, std::move(op))})); };
  EXPECT_EQ(failure_text(run(page_op::Color{1u})), "The page has no page node to color");
  EXPECT_EQ(failure_text(run(page_op::RuleLines{})), "The page has no page node to rule");
  EXPECT_EQ(failure_text(run(page_op::Date{1, {}})), "The page has no metadata to date");
}

TEST(PageOps, ParagraphTextObjectAndFreshIdentities) {
  const testing::SectionStore built = three_pages();
  OpenSection section = testing::open_or_fail(built.image);
  const testing::PageIds& page = built.pages[0];
  const PageOpContext context{section, "Ann", page.space};
  auto text = paragraph_text_object(context, page.elements[0][0].element);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, *page.elements[0][0].text);
  auto outline = paragraph_text_object(context, page.outlines[0]);
  ASSERT_FALSE(outline);
  EXPECT_EQ(outline.error(), OpFailure(PageEditError(page_edit_error::Fixed{"Select a paragraph holding text"})));

  EXPECT_TRUE(require_new_identity(context, ExGuid{testing::test_guid(0xEE), 1}));
  EXPECT_FALSE(require_new_identity(context, page.page));
  EXPECT_FALSE(require_new_identity(context, ExGuid{Guid{}, 5}));
}

}  // namespace apply_test
}  // namespace
}  // namespace onestore

namespace onestore {
namespace {
namespace apply_test {

// The text of a rich-text object as the working revision decodes it.
std::string decoded_text(OpenSection& section, const ExGuid& space, const ExGuid& text) {
  auto working = working_revision(section, space);
  if (!working) return "<" + to_string(working.error()) + ">";
  const auto found = (*working)->view.decoded.objects.find(text);
  if (found == (*working)->view.decoded.objects.end()) return "<absent>";
  const auto* rich = kind_of<kind::RichText>(found->second);
  return rich ? rich->text : "<not rich text>";
}

TEST(PageOps, TypingReachesTheCommittedPage) {
  const testing::SectionStore built = three_pages();
  OpenSection section = testing::open_or_fail(built.image);
  const testing::PageIds& page = built.pages[2];
  const ExGuid body = *page.elements[0][0].text;
  ASSERT_EQ(decoded_text(section, page.space, body), "Body of Three");
  for (const char* typed : {"!", "?"}) {
    const std::uint32_t end = static_cast<std::uint32_t>(decoded_text(section, page.space, body).size());
    auto applied = apply_ops(section, "Ann", page_edit({on_page(page.space, page_op::Text{body, {end, end}, typed})}));
    ASSERT_TRUE(applied) << failure_text(applied);
  }
  auto replaced = apply_ops(section, "Ann", page_edit({on_page(page.space, page_op::Text{body, {0, 4}, "Text\r"})}));
  ASSERT_TRUE(replaced) << failure_text(replaced);  // a carriage return is ordinary text
  OpenSection reopened = testing::committed_and_reopened(section);
  EXPECT_EQ(decoded_text(reopened, page.space, body), "Text\r of Three!?");

  // A range past the text is the command's refusal, and nothing changes.
  auto refused = apply_ops(reopened, "Ann", page_edit({on_page(page.space, page_op::Text{body, {90, 95}, "x"})}));
  EXPECT_FALSE(refused);
  EXPECT_FALSE(reopened.failed);
  EXPECT_EQ(decoded_text(reopened, page.space, body), "Text\r of Three!?");
}

// A titled page with a date and a time, committed.
OpenSection dated_page_section(const Guid& guid) {
  auto image = create_section_image("Notes.one", std::nullopt);
  if (!image) {
    ADD_FAILURE() << to_string(image.error());
    return OpenSection{};
  }
  OpenSection section = testing::open_or_fail(*image);
  PageCreation creation;
  creation.guid = guid;
  creation.series_guid = testing::test_guid(0x42, 2);
  creation.title = "Dated";
  creation.author = "Ann";
  creation.created = 1307088000;
  auto dated = set_page_date(creation, "Monday", "09:00");
  if (!dated) {
    ADD_FAILURE() << to_string(dated.error());
    return section;
  }
  auto created = apply_ops(section, "Ann", page_edit({on_section(section_op::Create{*dated})}));
  EXPECT_TRUE(created) << failure_text(created);
  return testing::committed_and_reopened(section);
}

TEST(PageOps, DateFieldsAndPageDateAllOrNothing) {
  const Guid guid = testing::test_guid(0x42);
  OpenSection section = dated_page_section(guid);
  const ExGuid space{guid, 1}, date{guid, 22}, time{guid, 25}, metadata{guid, 11};
  ASSERT_EQ(decoded_text(section, space, date), "Monday");
  const Bytes before = current_image(section);

  // The second field is refused after the first was rewritten: the edit is taken back whole.
  auto refused = apply_ops(section, "Ann",
                           page_edit({on_page(space, page_op::Date{0x01D7578D5DF2C000ull,
                                                                     {{date, "Tuesday"}, {time, "10:00\r"}}})}));
  EXPECT_EQ(failure_text(refused), "Use a date as one line of text");
  EXPECT_EQ(decoded_text(section, space, date), "Monday");
  EXPECT_FALSE(section.failed);
  auto nothing = commit_section(section);
  ASSERT_TRUE(nothing) << to_string(nothing.error());
  EXPECT_FALSE(*nothing);
  EXPECT_EQ(current_image(section), before);

  auto applied = apply_ops(section, "Ann",
                           page_edit({on_page(space, page_op::Date{0x01D7578D5DF2C000ull,
                                                                     {{date, "Tuesday"}, {time, "10:00"}}})}));
  ASSERT_TRUE(applied) << failure_text(applied);
  OpenSection reopened = testing::committed_and_reopened(section);
  EXPECT_EQ(decoded_text(reopened, space, date), "Tuesday");
  EXPECT_EQ(decoded_text(reopened, space, time), "10:00");
  EXPECT_EQ(stored_property(reopened, space, metadata, kPageCreatedPid), le_value(0x01D7578D5DF2C000ull, 8));
}

}  // namespace apply_test
}  // namespace
}  // namespace onestore

namespace onestore {
namespace {
namespace apply_test {

TEST(PageOps, SplitJoinDeleteAndOutlinePosition) {
  const testing::SectionStore built = three_pages();
  OpenSection section = testing::open_or_fail(built.image);
  const testing::PageIds& page = built.pages[0];
  const ExGuid body = *page.elements[0][0].text;
  const ExGuid paragraph{testing::test_guid(0x51), 1}, right{testing::test_guid(0x51), 2};
  const auto run = [&](PageOp op) { return apply_ops(section, "Ann", page_edit({on_page(page.space, std::move(op))})); };

  auto split = run(page_op::Split{body, 4, paragraph, right, {}});
  ASSERT_TRUE(split) << failure_text(split);
  EXPECT_EQ(decoded_text(section, page.space, body), "Body");
  EXPECT_EQ(decoded_text(section, page.space, right), " of One");
  // The new identities are taken now.
  EXPECT_EQ(failure_text(run(page_op::Split{body, 2, paragraph, ExGuid{testing::test_guid(0x52), 1}, {}})),
            ex_guid_text(paragraph) + " already exists");

  auto joined = run(page_op::Join{body, right});
  ASSERT_TRUE(joined) << failure_text(joined);
  EXPECT_EQ(decoded_text(section, page.space, body), "Body of One");

  auto moved = run(page_op::Outline{page.outlines[0], outline_edit::Position{72.0f, 36.0f}});
  ASSERT_TRUE(moved) << failure_text(moved);
  EXPECT_EQ(stored_property(section, page.space, page.outlines[0], kLayoutXPid), float_value(2.0f));
  EXPECT_EQ(stored_property(section, page.space, page.outlines[0], kLayoutYPid), float_value(1.0f));

  auto split_again = run(page_op::Split{body, 4, ExGuid{testing::test_guid(0x53), 1}, ExGuid{testing::test_guid(0x53), 2}, {}});
  ASSERT_TRUE(split_again) << failure_text(split_again);
  auto deleted = run(page_op::Delete{ExGuid{testing::test_guid(0x53), 1}});
  ASSERT_TRUE(deleted) << failure_text(deleted);
  OpenSection reopened = testing::committed_and_reopened(section);
  auto working = working_revision(reopened, page.space);
  ASSERT_TRUE(working);
  EXPECT_FALSE((*working)->view.parents.contains(ExGuid{testing::test_guid(0x53), 1}));
  EXPECT_EQ(decoded_text(reopened, page.space, body), "Body");
}

TEST(ApplyOps, DeletingATableCellsLastParagraphIsTakenBack) {
  testing::SectionSpec spec;
  testing::PageSpec& page_spec = spec.pages.emplace_back();
  page_spec.title = "Table";
  testing::ParagraphSpec& holder = page_spec.outlines.emplace_back().paragraphs.emplace_back();
  holder.table = testing::TableSpec{{3.0f, 3.0f}, {{"a", "b"}}, true, std::nullopt};
  const testing::SectionStore built = testing::build_section(spec);
  OpenSection section = testing::open_or_fail(built.image);
  const testing::PageIds& page = built.pages[0];
  const testing::TableIds& table = *page.elements[0][0].table;
  auto working = working_revision(section, page.space);
  ASSERT_TRUE(working);
  const auto& parents = (*working)->view.parents;
  ASSERT_TRUE(parents.contains(table.cell_texts[0]));
  const ExGuid element = parents.at(table.cell_texts[0]).front();
  const Bytes before = current_image(section);

  auto refused = apply_ops(section, "Ann", page_edit({on_page(page.space, page_op::Delete{element})}));
  EXPECT_EQ(failure_text(refused), "A table cell keeps a paragraph; insert its replacement first");
  EXPECT_FALSE(section.failed);
  auto committed = commit_section(section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  EXPECT_FALSE(*committed);
  EXPECT_EQ(current_image(section), before);
}

}  // namespace apply_test
}  // namespace
}  // namespace onestore

namespace onestore {
namespace {
namespace apply_test {

TEST(ApplyOps, FinishingKeepsTheRecordingListInStep) {
  testing::SectionSpec spec;
  testing::PageSpec& page_spec = spec.pages.emplace_back();
  page_spec.title = "Recorded";
  testing::ParagraphSpec& holder = page_spec.outlines.emplace_back().paragraphs.emplace_back();
  holder.attachment = testing::AttachmentSpec{"talk.wav", ".wav", {1, 2, 3}, ""};
  const testing::SectionStore built = testing::build_section(spec);
  OpenSection section = testing::open_or_fail(built.image);
  const testing::PageIds& page = built.pages[0];
  const ExGuid attachment = page.elements[0][0].attachment->attachment;
  const Guid recording = testing::test_guid(0x99);
  const Bytes recording_bytes(recording.bytes.begin(), recording.bytes.end());
  const auto colour = [&](std::uint32_t value) {
    return apply_ops(section, "Ann", page_edit({on_page(page.space, page_op::Color{value})}));
  };

  // The attachment gains a recording: the next edit of the page lists it.
  {
    auto working = working_revision(section, page.space);
    ASSERT_TRUE(working);
    auto editable = editable_properties((*working)->objects.revision.objects.at(attachment));
    ASSERT_TRUE(editable);
    const PropertyUpdateView update(kRecordingIdPid, recording_bytes);
    ASSERT_TRUE(patch_properties(editable->bytes, std::span(&update, 1)));
    std::map<ExGuid, EditableObject> change{{attachment, std::move(*editable)}};
    ASSERT_TRUE(apply_object_changes(section, page.space, {}, std::move(change)));
  }
  ASSERT_TRUE(colour(1));
  EXPECT_EQ(stored_property(section, page.space, page.page, kRecordingsPid), recording_bytes);
  ASSERT_TRUE(colour(2));
  EXPECT_EQ(stored_property(section, page.space, page.page, kRecordingsPid), recording_bytes);

  // It loses it: the list goes.
  auto working = working_revision(section, page.space);
  ASSERT_TRUE(working);
  auto editable = editable_properties((*working)->objects.revision.objects.at(attachment));
  ASSERT_TRUE(editable);
  const std::uint32_t id = kRecordingIdPid;
  ASSERT_TRUE(replace_properties(editable->bytes, std::span(&id, 1)));
  std::map<ExGuid, EditableObject> change{{attachment, std::move(*editable)}};
  ASSERT_TRUE(apply_object_changes(section, page.space, {}, std::move(change)));
  ASSERT_TRUE(colour(3));
  EXPECT_FALSE(stored_property(section, page.space, page.page, kRecordingsPid));
}

}  // namespace apply_test
}  // namespace
}  // namespace onestore

namespace onestore {
namespace {
namespace apply_test {

TEST(PageOps, FormatSetsAttributesOverTheRange) {
  const testing::SectionStore built = three_pages();
  OpenSection section = testing::open_or_fail(built.image);
  const testing::PageIds& page = built.pages[0];
  const ExGuid body = *page.elements[0][0].text;
  auto formatted = apply_ops(section, "Ann",
                             page_edit({on_page(page.space, page_op::Format{body, {0, 4}, {format_value::Bold{true}}, {}})}));
  ASSERT_TRUE(formatted) << failure_text(formatted);
  OpenSection reopened = testing::committed_and_reopened(section);
  auto working = working_revision(reopened, page.space);
  ASSERT_TRUE(working);
  const auto& objects = (*working)->view.decoded.objects;
  const auto* rich = kind_of<kind::RichText>(objects.at(body));
  ASSERT_TRUE(rich);
  ASSERT_GE(rich->runs.size(), 2u);
  EXPECT_EQ(rich->runs[0].end, 4u);
  ASSERT_TRUE(rich->runs[0].format);
  EXPECT_EQ(objects.at(*rich->runs[0].format).format.bold, std::optional<bool>(true));
  if (rich->runs[1].format) {
    EXPECT_NE(objects.at(*rich->runs[1].format).format.bold, std::optional<bool>(true));
  }

  // The command's own refusal: both superscript and subscript.
  auto refused = apply_ops(reopened, "Ann",
                           page_edit({on_page(page.space, page_op::Format{body, {0, 2},
                                                                           {format_value::Superscript{true},
                                                                            format_value::Subscript{true}},
                                                                           {}})}));
  EXPECT_EQ(failure_text(refused), "Text cannot be both superscript and subscript");
}

}  // namespace apply_test
}  // namespace
}  // namespace onestore
