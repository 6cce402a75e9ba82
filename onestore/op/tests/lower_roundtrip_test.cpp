// Lowering carried to a stored page: the page before stands on a writer-made section (laid out by the
// section fixture, or filled from a page model), the operations lowered from its change are applied as
// one edit, the section is committed and opened again, and the page model read back must be the page
// after. What the store assigns by itself is taken from the page read back before comparing (see
// `as_stored`).
#include <gtest/gtest.h>

#include <functional>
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

constexpr std::uint64_t kEditTime = testing::kSectionEditTime;

using testing::page_text;

// The page after with what the store assigns on its own taken from the page read back: nothing yet
// beyond what the model names, so the two must be equal as they stand.
Page as_stored(Page after, const Page& read) {
  (void)read;
  return after;
}

// Lowers `before` to `after`, applies the operations to the page of `space` as one edit, commits,
// reopens and compares the page read back with `after`.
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
  const Page expected = as_stored(after, *read);
  EXPECT_EQ(*read, expected) << "read back:\n" << page_text(*read) << "\nexpected:\n" << page_text(expected)
                             << "\nops:\n" << testing::ops_text(*ops);
}

testing::ParagraphSpec words(std::string text, std::uint8_t level = 1) {
  testing::ParagraphSpec p;
  p.runs.push_back({std::move(text), {}, std::nullopt});
  p.level = level;
  return p;
}

testing::SectionSpec text_page() {
  testing::SectionSpec spec;
  spec.authors = {"Ann"};
  testing::PageSpec& page = spec.pages.emplace_back();
  page.title = "Notes";
  page.outlines.emplace_back().paragraphs = {words("First line"), words("Second line"), words("Nested", 2),
                                             words("Third line")};
  return spec;
}

// A page change: the writer-made page it starts from, and the edit that makes the page after from the
// page before's model.
struct StoredChange {
  const char* name;
  std::function<testing::SectionSpec()> section;
  std::function<void(Page&)> edit;
};

TEST(LowerRoundTrip, ChangesOfWriterMadePagesReadBackAsThePageAfter) {
  const std::vector<StoredChange> cases = {
      {"an unchanged text page", text_page, [](Page&) {}},
      {"an unchanged page of every kind of content", [] { return testing::varied_section_spec(1); }, [](Page&) {}},
  };
  for (const StoredChange& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::SectionStore built = testing::build_section(c.section());
    OpenSection section = testing::open_or_fail(built.image);
    const ExGuid space = built.pages.front().space;
    auto before = open_page_model(section, space);
    ASSERT_TRUE(before) << to_string(before.error());
    Page after = *before;
    c.edit(after);
    expect_stored_round_trip(section, space, *before, after);
  }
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
    const Page expected = as_stored(target, *read);
    EXPECT_EQ(*read, expected) << "read back:\n" << page_text(*read) << "\nexpected:\n" << page_text(expected);
  }
}

}  // namespace
}  // namespace onestore
