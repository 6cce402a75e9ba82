// Every page of the sample sections our own writer made opens for editing; the page objects and the
// copy of the stored page it keeps are those of the page it was opened from.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/page_objects.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/layout/tests/sample_pages.hpp"

namespace {
namespace open_samples_test {

using namespace canvas;
using namespace canvas::testing;

std::size_t stored_outlines(const onestore::Page& page) {
  std::size_t n = 0;
  for (const onestore::PageObject& object : page.objects) n += std::holds_alternative<onestore::Outline>(object);
  return n;
}

TEST(OpenSamplePages, EveryPageOpens) {
  std::size_t pages = 0, outlines = 0, titles = 0;
  for_each_sample_page([&](const std::string& where, onestore::Page page) {
    const onestore::Page stored = page;
    auto editor = open_page(std::move(page), editor_context());
    ASSERT_TRUE(editor) << where << ": " << debug_text(editor.error());
    ++pages;
    ASSERT_TRUE(editor->base) << where;
    EXPECT_EQ(editor->base->page, stored) << where;
    // Every body outline is editable here, and so is every title's own text.
    std::size_t body = 0;
    for (const EditableOutline& outline : editor->outlines) {
      body += !outline.title;
      titles += outline.title;
      const PageRect bounds = outline_bounds(outline);
      EXPECT_TRUE(std::isfinite(bounds.x1) && std::isfinite(bounds.y1)) << where;
    }
    EXPECT_EQ(body, stored_outlines(stored)) << where;
    // The stored form of each body outline is the outline the page stores.
    for (const onestore::PageObject& object : stored.objects) {
      const auto* outline = std::get_if<onestore::Outline>(&object);
      if (!outline) continue;
      for (const EditableOutline& editable : editor->outlines) {
        if (editable.identity == outline->id) {
          EXPECT_EQ(outline_snapshot(editable), *outline) << where;
        }
      }
    }
    outlines += body;
    for (const CanvasObject& object : editor->objects) {
      EXPECT_FALSE(std::holds_alternative<canvas_object::Placeholder>(object) &&
                   std::get<canvas_object::Placeholder>(object).box.caption == kUnsupportedCaption)
          << where << ": content shown as unsupported";
    }
  });
  EXPECT_GT(pages, 3u);
  EXPECT_GT(outlines, 3u);
  EXPECT_GT(titles, 0u);
  std::cout << pages << " pages opened, " << outlines << " body outlines, " << titles << " title texts\n";
}

}  // namespace open_samples_test
}  // namespace
