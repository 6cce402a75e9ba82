#include "onestore/op/lower/top_level.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "onestore/op/tests/lower_fixture.hpp"

namespace onestore {
namespace {
namespace lower_top_level_test {

using namespace testing;

Image picture_of(std::uint32_t id) {
  Image picture;
  picture.id = lid(id);
  picture.layout.x = 36.0f;
  picture.layout.y = 72.0f;
  picture.bytes = SharedBytes(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
  picture.alt = "a cat";
  return picture;
}

Attachment file_of(std::uint32_t id) {
  Attachment file;
  file.id = lid(id);
  file.filename = "notes.txt";
  file.source_path = "/home/user/notes.txt";
  file.size = Point{36.0f, 36.0f};
  file.layout.x = 144.0f;
  file.layout.y = 36.0f;
  file.bytes = SharedBytes(std::vector<std::uint8_t>{'h', 'i'});
  return file;
}

InkStroke stroke_of(std::uint32_t id) {
  InkStroke stroke;
  stroke.id = lid(id);
  stroke.points = {{0.0f, 0.0f}, {18.0f, 36.0f}};
  stroke.width = 2.0f;
  stroke.height = 2.0f;
  return stroke;
}

Ink ink_of(std::uint32_t id) {
  Ink ink;
  ink.id = lid(id);
  ink.strokes = {stroke_of(id + 1)};
  return ink;
}

// Outline `id` holding one text paragraph `id + 1`.
Outline outline_with(std::uint32_t id) { return outline_of(id, {text_para(id + 1, "words")}); }

// A new outline as the page model holds it once added.
Outline new_outline(std::uint32_t id) {
  Outline outline = outline_with(id);
  Format text_format;
  text_format.language = 1033;  // what new text is given when unset
  std::get<TextObject>(outline.paragraphs[0].content).text = rich_text_with_format("words", text_format);
  outline.layout.x = 36.0f;
  outline.layout.y = 72.0f;
  outline.layout.max_width = 468.0f;
  outline.layout.max_height = 21.6f;
  outline.indents = default_cell_indents();
  return outline;
}

// A page with the title the page model gives it, as a page built from a stored one has.
Page titled(std::vector<PageObject> objects) {
  Page page = page_of(std::move(objects));
  refresh_page_title(page, std::nullopt);
  return page;
}

using PageEdit = std::function<void(Page&)>;

template <class T>
T& object_at(Page& page, std::size_t i) {
  return std::get<T>(page.objects[i]);
}

TEST(LoweringTopLevel, KeptObjectsBecomeTheirOperations) {
  struct Case {
    const char* name;
    PageEdit edit;
    std::vector<PageOp> ops;
  };
  Layout picture_layout = picture_of(10).layout;
  Layout moved_picture = picture_layout;
  moved_picture.x = 0.0f;
  const std::vector<Case> cases = {
      {"picture alternative text", [](Page& p) { object_at<Image>(p, 1).alt = "a dog"; },
       {page_op::Picture{lid(10), picture_layout, "a dog"}}},
      {"picture moved", [](Page& p) { object_at<Image>(p, 1).layout.x = 0.0f; },
       {page_op::Picture{lid(10), moved_picture, "a cat"}}},
      {"file moved", [](Page& p) { object_at<Attachment>(p, 2).layout = Layout{0.0f, 18.0f, {}, {}, {}, {}}; },
       {page_op::Outline{lid(20), outline_edit::Position{0.0f, 18.0f}}}},
      {"file renamed", [](Page& p) { object_at<Attachment>(p, 2).filename = "minutes.txt"; },
       {page_op::Attachment{lid(20), "minutes.txt", "/home/user/notes.txt", Point{36.0f, 36.0f}}}},
      {"file moved and losing its source path",
       [](Page& p) {
         object_at<Attachment>(p, 2).layout.y = 0.0f;
         object_at<Attachment>(p, 2).source_path.reset();
       },
       {page_op::Outline{lid(20), outline_edit::Position{144.0f, 0.0f}},
        page_op::Attachment{lid(20), "notes.txt", std::nullopt, Point{36.0f, 36.0f}}}},
      {"ink stroke erased and drawn",
       [](Page& p) { object_at<Ink>(p, 3).strokes = {stroke_of(33)}; },
       {page_op::Strokes{lid(30), {stroke_of(33)}, {lid(31)}}}},
  };
  const Page before = titled({outline_with(1), picture_of(10), file_of(20), ink_of(30)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page after = before;
    c.edit(after);
    expect_lowering(before, after, c.ops);
  }
}

TEST(LoweringTopLevel, KeptObjectsRefuseWhatNoOperationCarries) {
  struct Case {
    const char* name;
    PageEdit edit;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"picture payload", [](Page& p) { object_at<Image>(p, 1).bytes = SharedBytes(std::vector<std::uint8_t>{1}); },
       "A stored picture keeps its payload, intrinsic size, background state, link and text"},
      {"file width", [](Page& p) { object_at<Attachment>(p, 2).layout.max_width = 72.0f; },
       "A file on the page keeps its extent"},
      {"file width flag", [](Page& p) { object_at<Attachment>(p, 2).layout.width_set_by_user = true; },
       "A file on the page keeps its extent"},
      {"file position cleared", [](Page& p) { object_at<Attachment>(p, 2).layout.y.reset(); },
       "A file position needs both coordinates"},
      {"file payload", [](Page& p) { object_at<Attachment>(p, 2).bytes = SharedBytes(); },
       "A stored file keeps its contents, preview and recording"},
      {"picture and file swapped", [](Page& p) { std::swap(p.objects[1], p.objects[2]); },
       "Images and unsupported objects cannot be reordered"},
      {"ink and picture swapped", [](Page& p) { std::swap(p.objects[1], p.objects[3]); },
       "Images and unsupported objects cannot be reordered"},
      {"picture turned into ink", [](Page& p) { p.objects[1] = ink_of(10); }, "Page object type cannot change"},
  };
  const Page before = titled({outline_with(1), picture_of(10), file_of(20), ink_of(30)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page after = before;
    c.edit(after);
    expect_refused(before, after, c.message);
  }
}

TEST(LoweringTopLevel, OutlinesMoveAroundFixedObjects) {
  struct Case {
    const char* name;
    std::vector<PageObject> before;
    std::vector<PageObject> after;
    std::vector<PageOp> ops;
  };
  const std::vector<Case> cases = {
      // Both chains have one pair; the first wins, so the second outline moves.
      {"two outlines swapped", {outline_with(1), outline_with(3)}, {outline_with(3), outline_with(1)},
       {page_op::Move{lid(3), std::nullopt, lid(1)}}},
      {"outline moved below a picture", {outline_with(1), picture_of(10), outline_with(3), outline_with(5)},
       {picture_of(10), outline_with(1), outline_with(3), outline_with(5)},
       {page_op::Move{lid(1), std::nullopt, lid(3)}}},
      // Three outlines in order would be the longer chain, but none may stay above the picture.
      {"outlines above a picture moved below it", {outline_with(1), outline_with(3), outline_with(5), picture_of(10)},
       {picture_of(10), outline_with(1), outline_with(3), outline_with(5)},
       {page_op::Move{lid(5), std::nullopt, std::nullopt}, page_op::Move{lid(3), std::nullopt, lid(5)},
        page_op::Move{lid(1), std::nullopt, lid(3)}}},
      {"outline moved over a new picture", {outline_with(1), outline_with(3)},
       {outline_with(3), picture_of(10), outline_with(1)},
       {page_op::Add{picture_of(10), lid(1)}, page_op::Move{lid(3), std::nullopt, lid(10)}}},
      {"longest chain stays", {outline_with(1), outline_with(3), outline_with(5), outline_with(7)},
       {outline_with(7), outline_with(1), outline_with(3), outline_with(5)},
       {page_op::Move{lid(7), std::nullopt, lid(1)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_lowering(titled(c.before), titled(c.after), c.ops);
  }
}

TEST(LoweringTopLevel, NewObjectsAreAddedInPlace) {
  struct Case {
    const char* name;
    std::vector<PageObject> after;
    std::vector<PageOp> ops;
  };
  Ink placed = ink_of(30);
  placed.layout.x = 72.0f;
  placed.layout.y = 72.0f;
  const std::vector<Case> cases = {
      {"picture between outlines", {outline_with(1), picture_of(10), outline_with(3)},
       {page_op::Add{picture_of(10), lid(3)}}},
      {"file last", {outline_with(1), outline_with(3), file_of(20)}, {page_op::Add{file_of(20), std::nullopt}}},
      {"ink first", {placed, outline_with(1), outline_with(3)}, {page_op::Add{placed, lid(1)}}},
      {"outline and picture", {outline_with(1), new_outline(5), outline_with(3), picture_of(10)},
       {page_op::Add{picture_of(10), std::nullopt}, page_op::Add{new_outline(5), lid(3)}}},
  };
  const Page before = titled({outline_with(1), outline_with(3)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_lowering(before, titled(c.after), c.ops);
  }
}

// The tags of a new picture come in their own operation after it, so the object added carries none.
TEST(LoweringTopLevel, NewPictureIsAddedWithoutItsTags) {
  Image tagged = picture_of(10);
  tagged.tags = {Tag{}, Tag{}};
  auto ops = lower_page_change(titled({outline_with(1)}), titled({outline_with(1), tagged}));
  ASSERT_TRUE(ops) << ops.error().message;
  ASSERT_FALSE(ops->empty());
  EXPECT_EQ(ops->front(), PageOp(page_op::Add{picture_of(10), std::nullopt}));
}

// A new outline's paragraphs are new: later phases must not look for them on the page before.
TEST(LoweringTopLevel, NewOutlineParagraphsCountAsCreated) {
  const Page before = titled({outline_with(1)});
  Outline added = new_outline(5);
  added.paragraphs.front().tags = {Tag{}};
  added.paragraphs.front().collapsed = true;
  const Page after = titled({outline_with(1), added});
  auto before_index = index_page_model(before, false);
  auto after_index = index_page_model(after, false);
  ASSERT_TRUE(before_index && after_index);
  LoweringContext context;
  context.page = before;
  ASSERT_TRUE(lower_object_order(context, *before_index, *after_index));
  EXPECT_EQ(context.created, (std::set<ExGuid>{lid(6), lid(1006)}));
  Outline bare = new_outline(5);
  EXPECT_EQ(context.ops, (std::vector<PageOp>{page_op::Add{bare, std::nullopt}}));
}

TEST(LoweringTopLevel, NewObjectsTheOperationsCannotAddAreRefused) {
  struct Case {
    const char* name;
    std::vector<PageObject> before;
    std::vector<PageObject> after;
    std::string_view message;
  };
  Outline title_outline = outline_with(60);
  title_outline.title = true;
  const Title title{lid(59), std::nullopt, {}, {title_outline}};
  Outline taking = new_outline(5);
  taking.paragraphs.push_back(text_para(4, "stored"));
  Ink empty = ink_of(30);
  empty.strokes.clear();
  Ink sized = ink_of(30);
  sized.layout.max_width = 100.0f;
  Ink half_placed = ink_of(30);
  half_placed.layout.x = 10.0f;
  const std::vector<Case> cases = {
      {"picture named like a title outline", {outline_with(1), title}, {outline_with(1), picture_of(60), title},
       "Title outlines cannot be added"},
      {"outline taking a stored paragraph", {outline_of(1, {text_para(2, "kept"), text_para(4, "stored")})},
       {outline_of(1, {text_para(2, "kept")}), taking},
       "A new outline holds new paragraphs; move stored ones after"},
      {"unsupported object", {outline_with(1)}, {outline_with(1), Unsupported{lid(70), 0x60001, {}}},
       "Titles and unsupported objects cannot be edited through the page model"},
      {"ink without strokes", {outline_with(1)}, {outline_with(1), empty}, "New ink needs at least one stroke"},
      {"ink with a size", {outline_with(1)}, {outline_with(1), sized}, "Ink sizes come from its strokes"},
      {"ink with one coordinate", {outline_with(1)}, {outline_with(1), half_placed},
       "An ink position needs both coordinates"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused(titled(c.before), titled(c.after), c.message);
  }
}

TEST(LoweringTopLevel, PressureSnapsToStoredLevels) {
  struct Case {
    float value;
    float expected;
  };
  const std::vector<Case> cases = {
      {1.5f, 1.0f}, {0.5f, 512.0f / 1023.0f}, {-0.25f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0004f, 0.0f},
      {0.0005f, 1.0f / 1023.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(quantize_unit(c.value), c.expected) << c.value;
  EXPECT_TRUE(std::isnan(quantize_unit(std::nanf(""))));
}

}  // namespace lower_top_level_test
}  // namespace
}  // namespace onestore
