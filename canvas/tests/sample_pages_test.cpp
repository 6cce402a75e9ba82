// Every page of the sample sections our own writer made, read through the store library's public API,
// lays out: each outline, the title's outlines and its date block, at the widths the page stores; every
// page of the sample the program opens first opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "canvas/layout/tests/layout_fixture.hpp"
#include "canvas/layout/tests/sample_pages.hpp"

namespace {
namespace sample_pages_test {

struct Counts {
  std::size_t pages = 0;
  std::size_t outlines = 0;
  std::size_t paragraphs = 0;
};

void lay_out_page(const onestore::Page& page, Counts& counts, const std::string& where) {
  canvas::LayoutContext context{canvas::testing::shared_fonts(), nullptr};
  ++counts.pages;
  for (const onestore::PageObject& object : page.objects) {
    std::vector<const onestore::Outline*> outlines;
    const onestore::Title* title = std::get_if<onestore::Title>(&object);
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) outlines.push_back(outline);
    if (title) {
      for (const onestore::Outline& o : title->outlines) outlines.push_back(&o);
    }
    for (const onestore::Outline* outline : outlines) {
      if (title && title->date == outline->id) {
        auto block = canvas::lay_out_page_date(page.created.value_or(0), *outline, context, page.definitions);
        EXPECT_TRUE(block) << where << ": " << (block ? "" : canvas::debug_text(block.error()));
        continue;
      }
      const float width = canvas::edit_relayout_width(outline->layout);
      auto layout = canvas::lay_out_outline(*outline, context, page.definitions, width);
      ASSERT_TRUE(layout) << where << ": " << canvas::layout_error_name(layout.error());
      ++counts.outlines;
      counts.paragraphs += layout->paragraphs.size();
      EXPECT_TRUE(std::isfinite(layout->height) && std::isfinite(layout->width)) << where;
    }
  }
}

TEST(SamplePages, EveryPageLaysOut) {
  Counts counts;
  canvas::testing::for_each_sample_page(
      [&](const std::string& where, onestore::Page page) { lay_out_page(page, counts, where); });
  EXPECT_GT(counts.pages, 3u);
  EXPECT_GT(counts.outlines, 3u);
  EXPECT_GT(counts.paragraphs, 3u);
  std::cout << counts.pages << " pages, " << counts.outlines << " outlines, " << counts.paragraphs
            << " laid-out paragraphs\n";
}

// The section `make run` opens: every page the store lists opens as a page model and lays out.
TEST(SamplePages, EveryPageOfTheBuiltInSampleOpens) {
  auto section = onestore::open_section_image(
      std::make_shared<onestore::ClearArena>(),
      canvas::testing::read_sample_file(std::string(QUILLMERE_TESTDATA) + "/sample-notebook-section.one"));
  ASSERT_TRUE(section) << section.error().message;
  auto listed = onestore::list_pages(*section);
  ASSERT_TRUE(listed) << listed.error().message;
  EXPECT_EQ(listed->size(), 6u);
  Counts counts;
  for (const onestore::PageListEntry& entry : *listed) {
    auto page = onestore::open_page_model(*section, entry.page);
    if (!page) {
      ADD_FAILURE() << entry.title << ": " << page.error().message;
      continue;
    }
    lay_out_page(*page, counts, entry.title);
  }
  EXPECT_EQ(counts.pages, listed->size());
}

}  // namespace sample_pages_test
}  // namespace
