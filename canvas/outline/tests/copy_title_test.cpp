// A copy of a page (its conflict copy, or the page brought back as a new page) is drawn like the page: its
// title lays out in the page's title font and size, whatever the copy's own title objects were made with.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/outline/tests/outline_fixture.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace copy_title_test {

using namespace canvas;
using namespace canvas::testing;
using onestore::ExGuid;

constexpr std::uint64_t kAt = 132670944000000000ull;

const onestore::Outline* title_outline(const onestore::Page& page) {
  for (const onestore::PageObject& object : page.objects) {
    const auto* title = std::get_if<onestore::Title>(&object);
    if (title && !title->outlines.empty()) return &title->outlines.front();
  }
  return nullptr;
}

std::optional<ExGuid> title_text(const onestore::Page& page) {
  const onestore::Outline* outline = title_outline(page);
  if (!outline || outline->paragraphs.empty()) return std::nullopt;
  const auto* text = std::get_if<onestore::TextObject>(&outline->paragraphs.front().content);
  if (!text) return std::nullopt;
  return text->id;
}

bool applied(onestore::OpenSection& section, std::vector<onestore::Op> ops) {
  auto done = onestore::apply_ops(section, "Ann", onestore::Edit{kAt, std::move(ops)});
  EXPECT_TRUE(done) << (done ? "" : onestore::to_string(done.error()));
  return done.has_value();
}

onestore::PageCreation fresh_creation() {
  auto creation = onestore::new_page_creation(std::nullopt, std::string("Garden"), "Ann");
  EXPECT_TRUE(creation);
  return creation ? *creation : onestore::PageCreation{};
}

TEST(CopyTitle, ACopysTitleLaysOutAsThePagesTitle) {
  struct Case {
    const char* name;
    bool conflict;  // else brought back as a new page
  };
  for (const Case& c : {Case{"a conflict copy", true}, Case{"a page brought back", false}}) {
    SCOPED_TRACE(c.name);
    auto image = onestore::create_section_image("Notes.one", std::nullopt);
    ASSERT_TRUE(image);
    auto opened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(*image));
    ASSERT_TRUE(opened);
    onestore::OpenSection& section = *opened;
    const onestore::PageCreation made = fresh_creation();
    ASSERT_TRUE(applied(section, {onestore::op::Section{onestore::section_op::Create{made}}}));
    const ExGuid page{made.guid, 1};
    auto before = onestore::open_page_model(section, page);
    ASSERT_TRUE(before);
    const auto text = title_text(*before);
    ASSERT_TRUE(text);
    // The page's title in a font and size of its own, as the user set them.
    namespace fv = onestore::format_value;
    ASSERT_TRUE(applied(section, {onestore::op::Page{page, onestore::page_op::Format{*text, {0, 6}, {fv::Font{"Arial"}, fv::FontSize{24}}, {}}}}));
    auto model = onestore::open_page_model(section, page);
    ASSERT_TRUE(model);

    const onestore::PageCreation copy = fresh_creation();
    const onestore::SectionOp op = c.conflict ? onestore::SectionOp(onestore::section_op::Conflict{page, copy, *model, {}})
                                              : onestore::SectionOp(onestore::section_op::Import{copy, *model});
    ASSERT_TRUE(applied(section, {onestore::op::Section{op}}));
    auto held = onestore::open_page_model(section, ExGuid{copy.guid, 1});
    ASSERT_TRUE(held) << onestore::to_string(held.error());

    const onestore::Outline* shown = title_outline(*model);
    const onestore::Outline* copied = title_outline(*held);
    ASSERT_TRUE(shown && copied);
    const OutlineLayout page_title = laid_out(*shown, model->definitions);
    const OutlineLayout copy_title = laid_out(*copied, held->definitions);
    ASSERT_EQ(page_title.paragraphs.size(), 1u);
    ASSERT_EQ(copy_title.paragraphs.size(), 1u);
    EXPECT_EQ(copy_title.height, page_title.height);
    EXPECT_EQ(copy_title.text_right, page_title.text_right);
    EXPECT_EQ(copy_title.paragraphs[0].text_layout.lines.size(), page_title.paragraphs[0].text_layout.lines.size());
  }
}

}  // namespace copy_title_test
}  // namespace
