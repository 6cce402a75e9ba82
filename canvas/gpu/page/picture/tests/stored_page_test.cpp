// A page our own section writer stored, read back through the store and opened: its objects editable
// and read-only (an outline holding only a picture gets its empty paragraph, in editable mode only),
// the title's texts stacked at their offsets under the margin origin, and its picture set.
#include <gtest/gtest.h>

#include "canvas/editor/page_objects.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/gpu/page/picture/page_pictures.hpp"
#include "draw/picture/tests/encode.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace {
namespace stored_page_test {

using namespace canvas;
using namespace canvas::testing;
namespace spec = onestore::testing;

spec::ParagraphSpec text(std::string t) {
  spec::ParagraphSpec p;
  p.runs = {spec::TextRunSpec{std::move(t), {}, std::nullopt}};
  return p;
}
spec::ParagraphSpec picture(std::vector<std::uint8_t> bytes) {
  spec::ParagraphSpec p;
  p.picture = spec::PictureSpec{"picture", ".png", std::move(bytes), "A picture", 4, 3};
  return p;
}

// Three outlines: text, a picture alone (readable header), text and a picture whose bytes do not read.
onestore::Page stored_page() {
  spec::SectionSpec section;
  spec::PageSpec page;
  page.title = "Stored page";
  spec::OutlineSpec texts, alone, mixed;
  texts.paragraphs = {text("First"), text("Second")};
  alone.y = 6;
  alone.paragraphs = {picture(draw::testing::png_header_only(1024, 768, 6, 8))};
  mixed.y = 12;
  mixed.paragraphs = {text("Beside a broken picture"), picture({'n', 'o', 'p', 'e'})};
  page.outlines = {texts, alone, mixed};
  section.pages.push_back(page);
  auto built = spec::build_section(section);
  auto open = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(built.image));
  EXPECT_TRUE(open);
  if (!open) return {};
  auto pages = onestore::list_pages(*open);
  EXPECT_TRUE(pages && pages->size() == 1);
  if (!pages || pages->empty()) return {};
  auto model = onestore::open_page_model(*open, pages->front().page);
  EXPECT_TRUE(model) << (model ? "" : model.error().message);
  return model ? std::move(*model) : onestore::Page{};
}

template <class T>
std::vector<const T*> all_of(const std::vector<CanvasObject>& objects) {
  std::vector<const T*> out;
  for (const CanvasObject& o : objects) {
    if (const T* t = std::get_if<T>(&o)) out.push_back(t);
  }
  return out;
}

const onestore::Title* title_of(const onestore::Page& page) {
  for (const onestore::PageObject& o : page.objects) {
    if (const auto* title = std::get_if<onestore::Title>(&o)) return title;
  }
  return nullptr;
}

std::vector<ExGuid> outline_ids(const onestore::Page& page) {
  std::vector<ExGuid> ids;
  for (const onestore::PageObject& o : page.objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&o)) ids.push_back(outline->id);
  }
  return ids;
}

TEST(StoredPage, ItsObjectsEditableAndReadOnly) {
  const onestore::Page stored = stored_page();
  const onestore::Title* title = title_of(stored);
  ASSERT_TRUE(title);
  const std::vector<ExGuid> outlines = outline_ids(stored);
  ASSERT_EQ(outlines.size(), 3u);
  auto stacked = stack_title_outlines(*title, editor_context(), stored.definitions);
  ASSERT_TRUE(stacked);
  ASSERT_EQ(stacked->size(), title->outlines.size());
  const auto placed = [&](std::size_t i) {
    return std::pair{stored.margin_origin.first + title->layout.x.value_or(0) + (*stacked)[i].x,
                     stored.margin_origin.second + title->layout.y.value_or(0) + (*stacked)[i].y};
  };

  onestore::Page editable_page = stored;
  auto editable = page_objects(editable_page, editor_context(), true);
  ASSERT_TRUE(editable) << debug_text(editable.error());
  EXPECT_TRUE(editable_page.objects.empty()) << "the object list is moved out";
  // Every outline and the title's own text are editable; only the picture alone got a paragraph.
  EXPECT_EQ(all_of<canvas_object::OutlineRef>(editable->objects).size(), editable->outlines.size());
  ASSERT_EQ(editable->synthetic_paragraphs.size(), 1u);
  EXPECT_EQ(editable->synthetic_paragraphs.begin()->first, outlines[1]);
  EXPECT_FALSE(editable->synthetic_paragraphs.begin()->second.sent);
  for (const EditableOutline& outline : editable->outlines) {
    if (outline.identity == outlines[1]) {
      EXPECT_EQ(outline.document.paragraphs.size(), 2u);
    }
    if (!outline.title) continue;
    for (std::size_t i = 0; i < title->outlines.size(); ++i) {
      if (title->outlines[i].id == outline.identity) {
        EXPECT_EQ(std::pair(*outline.x, *outline.y), placed(i)) << "the title text at its stacked offset";
      }
    }
  }
  EXPECT_TRUE(all_of<canvas_object::Placeholder>(editable->objects).empty());

  onestore::Page read_only_page = stored;
  auto read_only = page_objects(read_only_page, editor_context(), false);
  ASSERT_TRUE(read_only) << debug_text(read_only.error());
  EXPECT_TRUE(read_only->outlines.empty());
  EXPECT_TRUE(read_only->synthetic_paragraphs.empty());
  EXPECT_TRUE(all_of<canvas_object::OutlineRef>(read_only->objects).empty());
  const auto shown = all_of<canvas_object::ReadOnlyOutline>(read_only->objects);
  EXPECT_EQ(shown.size(), outlines.size() + title->outlines.size());
  for (const canvas_object::ReadOnlyOutline* outline : shown) {
    EXPECT_FALSE(outline->anchor) << "nothing to hang under without an editable title";
    for (std::size_t i = 0; i < title->outlines.size(); ++i) {
      if (title->outlines[i].id != outline->content.id) continue;
      EXPECT_EQ(std::pair(*outline->x, *outline->y), placed(i));
      EXPECT_EQ(outline->height, (*stacked)[i].layout.height);
    }
  }
  ASSERT_EQ(read_only->titles.size(), 1u);
  EXPECT_EQ(read_only->titles[0].texts.size(), title->outlines.size());
}

TEST(StoredPage, OpensForTheViewWithItsPictures) {
  auto opened = open_page_view(stored_page(), editor_context());
  ASSERT_TRUE(opened) << debug_text(opened.error());
  // The readable picture has its record from its header; the broken one has none and stays in its
  // outline as it is.
  ASSERT_EQ(opened->pictures.pictures.size(), 1u);
  const PagePicture& record = opened->pictures.pictures.begin()->second;
  EXPECT_EQ(std::pair(record.width, record.height), std::pair(1024u, 768u));
  EXPECT_FALSE(record.decoded || record.pending);
}

}  // namespace stored_page_test
}  // namespace
