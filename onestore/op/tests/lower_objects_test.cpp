#include "onestore/op/lower/objects.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "onestore/op/tests/lower_fixture.hpp"

namespace onestore {
namespace {
namespace lower_objects_test {

using namespace testing;

// Points on whole hundredths of a millimetre, so that strokes come back from the store as they went in.
InkStroke stroke_of(std::uint32_t id, float x) {
  InkStroke stroke;
  stroke.id = lid(id);
  stroke.points = {{x, 0.0f}, {x + 18.0f, 36.0f}};
  stroke.width = 2.0f;
  stroke.height = 2.0f;
  stroke.color = 0x112233;
  return stroke;
}

// Ink 20 with strokes 21 and 22.
Ink ink_of() {
  Ink ink;
  ink.id = lid(20);
  ink.strokes = {stroke_of(21, 0.0f), stroke_of(22, 36.0f)};
  return ink;
}

Image picture_of() {
  Image picture;
  picture.id = lid(30);
  picture.bytes = SharedBytes(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
  picture.alt = "a cat";
  return picture;
}

Attachment file_of() {
  Attachment file;
  file.id = lid(40);
  file.filename = "notes.txt";
  file.source_path = "/home/user/notes.txt";
  file.size = Point{36.0f, 36.0f};
  file.bytes = SharedBytes(std::vector<std::uint8_t>{'h', 'i'});
  return file;
}

PageParagraph holding(std::uint32_t id, ParagraphContent content) {
  PageParagraph p;
  p.id = lid(id);
  p.level = 1;
  p.content = std::move(content);
  return p;
}

// An outline with a text paragraph and the object in paragraph 3.
Page paragraph_page(ParagraphContent content) {
  return page_of({outline_of(1, {text_para(2, "above"), holding(3, std::move(content))})});
}

Page ink_on_page(Ink ink) {
  ink.layout.x = 72.0f;
  ink.layout.y = 144.0f;
  return page_of({std::move(ink)});
}

using InkEdit = std::function<void(Ink&)>;

TEST(LoweringParagraphObjects, ChangedObjectsBecomeTheirOperations) {
  struct Case {
    const char* name;
    ParagraphContent before;
    ParagraphContent after;
    std::vector<PageOp> ops;
  };
  Image retitled = picture_of();
  retitled.alt = "a dog";
  Image untitled = picture_of();
  untitled.alt.reset();
  Image sized = picture_of();
  sized.layout.max_width = 144.0f;
  sized.layout.max_height = 72.0f;
  sized.layout.width_set_by_user = true;
  Attachment renamed = file_of();
  renamed.filename = "minutes.txt";
  Attachment resized = file_of();
  resized.size = Point{72.0f, 36.0f};
  Ink erased = ink_of();
  erased.strokes.erase(erased.strokes.begin());
  Ink drawn = ink_of();
  drawn.strokes.push_back(stroke_of(23, 72.0f));
  Ink redrawn = erased;
  redrawn.strokes.push_back(stroke_of(23, 72.0f));
  const std::vector<Case> cases = {
      {"new alternative text keeps the layout", picture_of(), retitled,
       {page_op::Picture{lid(30), Layout{}, "a dog"}}},
      {"alternative text removed", picture_of(), untitled, {page_op::Picture{lid(30), Layout{}, std::nullopt}}},
      {"picture resized", picture_of(), sized, {page_op::Picture{lid(30), sized.layout, "a cat"}}},
      {"file renamed", file_of(), renamed,
       {page_op::Attachment{lid(40), "minutes.txt", "/home/user/notes.txt", Point{36.0f, 36.0f}}}},
      {"file icon resized", file_of(), resized,
       {page_op::Attachment{lid(40), "notes.txt", "/home/user/notes.txt", Point{72.0f, 36.0f}}}},
      {"stroke erased", ink_of(), erased, {page_op::Strokes{lid(20), {}, {lid(21)}}}},
      {"stroke drawn after the stored ones", ink_of(), drawn, {page_op::Strokes{lid(20), {stroke_of(23, 72.0f)}, {}}}},
      {"erased and drawn in one edit", ink_of(), redrawn,
       {page_op::Strokes{lid(20), {stroke_of(23, 72.0f)}, {lid(21)}}}},
      {"unchanged picture", picture_of(), picture_of(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_lowering(paragraph_page(c.before), paragraph_page(c.after), c.ops);
  }
}

TEST(LoweringParagraphObjects, ChangesNoOperationCarriesAreRefused) {
  struct Case {
    const char* name;
    ParagraphContent before;
    ParagraphContent after;
    std::string_view message;
  };
  Attachment replaced = file_of();
  replaced.bytes = SharedBytes(std::vector<std::uint8_t>{'b', 'y', 'e'});
  Attachment previewed = file_of();
  previewed.preview = SharedBytes(std::vector<std::uint8_t>{1});
  Attachment recorded = file_of();
  recorded.recording = Recording{guid_constant("{01020304-0506-0708-090a-0b0c0d0e0f10}"), 1, 1000};
  Attachment stretched = file_of();
  stretched.layout.max_width = 144.0f;
  stretched.filename = "renamed.txt";
  const std::vector<Case> cases = {
      {"file payload", file_of(), replaced, "A stored file keeps its contents, preview and recording"},
      {"file preview", file_of(), previewed, "A stored file keeps its contents, preview and recording"},
      {"file recording", file_of(), recorded, "A stored file keeps its contents, preview and recording"},
      {"file layout", file_of(), stretched, "A file in a paragraph keeps its layout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused(paragraph_page(c.before), paragraph_page(c.after), c.message);
  }
}

// The same ink rules hold in a paragraph and on the page.
TEST(LoweringInkStrokes, StoredInkKeepsSizeGroupsShapeAndStrokes) {
  struct Case {
    const char* name;
    InkEdit edit;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"resized", [](Ink& ink) { ink.layout.max_width = 200.0f; }, "Ink size and groups stay as stored"},
      {"width flag", [](Ink& ink) { ink.layout.width_set_by_user = false; }, "Ink size and groups stay as stored"},
      {"height", [](Ink& ink) { ink.layout.max_height = 10.0f; }, "Ink size and groups stay as stored"},
      {"reserved width", [](Ink& ink) { ink.layout.reserved_width = 1.0f; }, "Ink size and groups stay as stored"},
      {"group added", [](Ink& ink) { ink.groups.push_back(Ink{lid(29), {}, {stroke_of(28, 0.0f)}, {}, {}}); },
       "Ink size and groups stay as stored"},
      {"shape given", [](Ink& ink) { ink.shape = ink_shape::Line{{0.0f, 0.0f}, {36.0f, 36.0f}}; },
       "An ink shape stays as stored"},
      {"stored stroke recoloured", [](Ink& ink) { ink.strokes[1].color = 0x445566; },
       "A stored stroke keeps its path and pen"},
      {"stored stroke redrawn", [](Ink& ink) { ink.strokes[0].points[1].first = 0.0f; },
       "A stored stroke keeps its path and pen"},
      {"stored stroke gains pressure", [](Ink& ink) { ink.strokes[0].pressure = {0.0f, 1.0f}; },
       "A stored stroke keeps its path and pen"},
      {"new stroke between stored ones",
       [](Ink& ink) { ink.strokes.insert(ink.strokes.begin() + 1, stroke_of(23, 72.0f)); },
       "Stored strokes keep their order; new ones follow"},
      {"stored strokes swapped", [](Ink& ink) { std::swap(ink.strokes[0], ink.strokes[1]); },
       "Stored strokes keep their order; new ones follow"},
      {"new stroke without points",
       [](Ink& ink) {
         ink.strokes.push_back(stroke_of(23, 72.0f));
         ink.strokes.back().points.clear();
       },
       "A stroke needs at least one point"},
      {"new stroke with a zero pen",
       [](Ink& ink) {
         ink.strokes.push_back(stroke_of(23, 72.0f));
         ink.strokes.back().width = 0.0f;
       },
       "Stroke points and pen size must be finite and positive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ink after = ink_of();
    c.edit(after);
    expect_refused(paragraph_page(ink_of()), paragraph_page(after), c.message);
    const Page placed = ink_on_page(ink_of());
    Page placed_after = placed;
    c.edit(std::get<Ink>(placed_after.objects[0]));
    expect_refused(placed, placed_after, c.message);
  }
}

// A drawing with nested groups keeps its strokes in the store; its lowering says so instead of recording
// an edit that would fail whenever it is published.
TEST(LoweringInkStrokes, GroupedInkKeepsItsStrokes) {
  Ink grouped = ink_of();
  grouped.groups.push_back(Ink{lid(29), {}, {stroke_of(28, 0.0f)}, {}, {}});
  Ink drawn = grouped;
  drawn.strokes.push_back(stroke_of(23, 72.0f));
  expect_refused(paragraph_page(grouped), paragraph_page(drawn), "Grouped ink keeps its strokes");
}

TEST(LoweringInkStrokes, InkOnThePageMovesAndChangesStrokes) {
  struct Case {
    const char* name;
    InkEdit edit;
    std::vector<PageOp> ops;
  };
  const std::vector<Case> cases = {
      {"moved", [](Ink& ink) { ink.layout.x = 108.0f; },
       {page_op::Outline{lid(20), outline_edit::Position{108.0f, 144.0f}}}},
      {"moved and erased",
       [](Ink& ink) {
         ink.layout.y = 36.0f;
         ink.strokes.pop_back();
       },
       {page_op::Outline{lid(20), outline_edit::Position{72.0f, 36.0f}}, page_op::Strokes{lid(20), {}, {lid(22)}}}},
      {"stroke drawn", [](Ink& ink) { ink.strokes.push_back(stroke_of(23, 72.0f)); },
       {page_op::Strokes{lid(20), {stroke_of(23, 72.0f)}, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Page before = ink_on_page(ink_of());
    Page after = before;
    c.edit(std::get<Ink>(after.objects[0]));
    expect_lowering(before, after, c.ops);
  }
}

TEST(LoweringInkStrokes, APositionNeedsBothCoordinates) {
  const Page before = ink_on_page(ink_of());
  Page cleared = before;
  std::get<Ink>(cleared.objects[0]).layout.y.reset();
  expect_refused(before, cleared, "An ink position needs both coordinates");
  Page half = page_of({ink_of()});
  std::get<Ink>(half.objects[0]).layout.x = 36.0f;
  expect_refused(page_of({ink_of()}), half, "An ink position needs both coordinates");
}

}  // namespace lower_objects_test
}  // namespace
}  // namespace onestore
