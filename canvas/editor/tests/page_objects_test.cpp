// The stored page's objects as the canvas holds them: placeholders for what cannot be shown, the paragraph
// added to an outline without text, the title's texts stacked and placed, one date line per page, the
// read-only form for printing, and geometry that is not finite refused.
#include "canvas/editor/page_objects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"

namespace {
namespace page_objects_test {

using namespace canvas;
using namespace canvas::testing;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::expected<PageObjects, PageError> objects_of(std::vector<onestore::PageObject> objects, bool editable = true,
                                                 std::optional<std::uint64_t> created = kTestCreated) {
  onestore::Page page = page_of(std::move(objects), created);
  return page_objects(page, editor_context(), editable);
}

PageObjects built_objects(std::vector<onestore::PageObject> objects, bool editable = true,
                          std::optional<std::uint64_t> created = kTestCreated) {
  auto built = objects_of(std::move(objects), editable, created);
  if (!built) {
    ADD_FAILURE() << "the page's objects do not build: " << debug_text(built.error());
    return {};
  }
  return std::move(*built);
}

// The caption of a placeholder, or "" for any other object.
std::string caption_of(const CanvasObject& object) {
  const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object);
  return placeholder ? placeholder->box.caption : "";
}

const std::string kUnsupported(kUnsupportedCaption);
const std::string kUnavailable(kImageUnavailableCaption);

TEST(PageObjects, TheCaptionsAreTwoLines) {
  EXPECT_EQ(kUnsupported.size(), 29u);
  EXPECT_EQ(kUnavailable.size(), 27u);
}

TEST(PageObjects, AnOutlineWithoutTextGetsAnEmptyParagraph) {
  Ids ids;
  onestore::Outline picture_only = body_outline(ids, one(picture_paragraph(ids)));
  onestore::Outline table_of_text =
      body_outline(ids, one(table_paragraph(ids, {{one(text_paragraph(ids, "cell"))}})));
  onestore::Outline table_of_pictures = body_outline(ids, one(table_paragraph(ids, {{one(picture_paragraph(ids))}})));
  const ExGuid picture_id = picture_only.id;
  const ExGuid pictures_id = table_of_pictures.id;
  onestore::Page page = page_of({picture_only, table_of_text, table_of_pictures});
  auto built = page_objects(page, editor_context(), true);
  ASSERT_TRUE(built) << debug_text(built.error());
  EXPECT_TRUE(page.objects.empty());
  ASSERT_EQ(built->outlines.size(), 3u);
  ASSERT_EQ(built->synthetic_paragraphs.size(), 2u);
  ASSERT_TRUE(built->synthetic_paragraphs.contains(picture_id));
  ASSERT_TRUE(built->synthetic_paragraphs.contains(pictures_id));
  const DeferredParagraph& added = built->synthetic_paragraphs.at(picture_id);
  EXPECT_FALSE(added.sent);
  // Appended after the outline's elements: the picture first, the new text leaf after it.
  const OutlineDocument& document = built->outlines[0].document;
  ASSERT_EQ(document.paragraphs.size(), 2u);
  EXPECT_EQ(document.paragraphs[1], added.paragraph);
  EXPECT_EQ(leaf_texts(document), std::vector<std::string>{""});
  const Format none;
  EXPECT_EQ(added.paragraph.format, none);
  EXPECT_EQ(leaf_text(added.paragraph).spans.front().format, none);
  // Every outline is referred to from the object list, in page order.
  ASSERT_EQ(built->objects.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::get<canvas_object::OutlineRef>(built->objects[i]).outline, built->outlines[i].identity);
  }
}

TEST(PageObjects, ContentTheCanvasCannotShowBecomesAPlaceholder) {
  Ids ids;
  onestore::Outline unsupported = text_outline(ids, {"text"});
  unsupported.unsupported.push_back(onestore::Unsupported{ids.next(), 3, {}});
  onestore::Outline unsupported_picture = body_outline(ids, one(picture_paragraph(ids)));
  unsupported_picture.unsupported.push_back(onestore::Unsupported{ids.next(), 3, {}});
  onestore::Image no_height = picture_object(ids, 10, 10, 100, 50);
  no_height.size.reset();
  no_height.layout.max_height.reset();
  onestore::Image stored_only = picture_object(ids, 10, 10, 100, 50);
  stored_only.size.reset();
  onestore::Image no_bytes = picture_object(ids, 10, 10, 100, 50, false);
  onestore::Image natural = picture_object(ids, 10, 10, 100, 50);
  natural.layout.max_width.reset();
  natural.layout.max_height.reset();
  onestore::Image zero_natural = natural;
  zero_natural.id = ids.next();
  zero_natural.size = onestore::Point{0.0f, 0.0f};
  onestore::Image nan_natural = natural;
  nan_natural.id = ids.next();
  nan_natural.size = onestore::Point{kNaN, 40.0f};
  const struct {
    const char* name;
    onestore::PageObject object;
    std::string caption;  // "" when the object is shown as itself
  } cases[] = {
      {"an outline the layout cannot show", unsupported, kUnsupported},
      {"a picture-only outline the layout cannot show", unsupported_picture, kUnsupported},
      {"an unsupported object", onestore::Unsupported{ids.next(), 9, {}}, kUnsupported},
      {"a picture with a stored width only", no_height, kUnavailable},
      {"a picture with both stored sides", stored_only, ""},
      {"a picture without data", no_bytes, kUnavailable},
      {"a picture of its natural size", natural, ""},
      {"a picture of natural size 0", zero_natural, kUnavailable},
      {"a picture of NaN natural width", nan_natural, kUnavailable},
  };
  for (const auto& c : cases) {
    PageObjects built = built_objects({c.object});
    ASSERT_EQ(built.objects.size(), 1u) << c.name;
    EXPECT_EQ(caption_of(built.objects[0]), c.caption) << c.name;
    EXPECT_TRUE(built.outlines.empty()) << c.name;
    EXPECT_TRUE(built.synthetic_paragraphs.empty()) << c.name;
    if (!c.caption.empty()) {
      const auto& placeholder = std::get<canvas_object::Placeholder>(built.objects[0]);
      EXPECT_EQ(onestore::page_object_id(placeholder.box.object), onestore::page_object_id(c.object)) << c.name;
      EXPECT_FALSE(placeholder.offset) << c.name;
    }
  }
}

TEST(PageObjects, APlaceholderWithoutSizesIs160WideAndAtLeast42High) {
  Ids ids;
  PageObjects built = built_objects({onestore::Unsupported{ids.next(), 9, {}}});
  ASSERT_EQ(built.objects.size(), 1u);
  const std::optional<PageRect> bounds = free_object_bounds(built.objects[0]);
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->x0, 0.0f);
  EXPECT_EQ(bounds->x1, 160.0f);
  EXPECT_GE(bounds->y1 - bounds->y0, 42.0f);
}

TEST(PageObjects, GeometryThatIsNotFiniteFailsThePage) {
  Ids ids;
  const auto picture_at = [&](float x, float y) { return picture_object(ids, x, y, 100, 50); };
  onestore::Outline outline_at_inf = text_outline(ids, {"a"}, kInf);
  onestore::Outline outline_at_nan = text_outline(ids, {"a"}, 0, kNaN);
  onestore::Image far_corner = picture_object(ids, 3e38f, 0, 3e38f, 50);
  onestore::Image zero_width = picture_object(ids, 0, 0, 100, 50);
  zero_width.layout.max_width = 0.0f;
  onestore::Ink far_ink = ink_object(ids, {{1, 1}, {2, 2}}, kInf);
  onestore::Title title_at_inf = title_object(ids, "Title");
  title_at_inf.outlines[0].layout.x = kInf;
  const struct {
    const char* name;
    onestore::PageObject object;
  } cases[] = {
      {"a picture at x = infinity", picture_at(kInf, 0)},
      {"a picture at y = NaN", picture_at(0, kNaN)},
      {"a picture whose far corner overflows", far_corner},
      {"a picture of stored width 0 (its placeholder cannot be sized)", zero_width},
      {"an outline at x = infinity", outline_at_inf},
      {"an outline at y = NaN", outline_at_nan},
      {"a file at x = NaN", attachment_object(ids, "a.txt", kNaN, 0)},
      {"a file at y = infinity", attachment_object(ids, "a.txt", 0, kInf)},
      {"a drawing at x = infinity", far_ink},
  };
  for (const auto& c : cases) {
    auto built = objects_of({c.object});
    ASSERT_FALSE(built) << c.name;
    EXPECT_EQ(built.error(), PageError{page_error::InvalidGeometry{}}) << c.name << ": " << debug_text(built.error());
  }
  // A title text's position goes through the stacking, which reports it as spacing.
  auto title = objects_of({title_at_inf});
  ASSERT_FALSE(title);
  EXPECT_EQ(title.error(), PageError{page_error::Layout{LayoutError::InvalidSpacing}});

  onestore::Page page = page_of({text_outline(ids, {"a"})});
  page.margin_origin = {36.0f, kNaN};
  auto margin = page_objects(page, editor_context(), true);
  ASSERT_FALSE(margin);
  EXPECT_EQ(margin.error(), PageError{page_error::InvalidGeometry{}});
}

TEST(PageObjects, ADrawingWithoutStrokesIsKeptUnchecked) {
  Ids ids;
  onestore::Ink empty;
  empty.id = ids.next();
  empty.layout.x = kInf;
  empty.groups.push_back(onestore::Ink{});
  PageObjects built = built_objects({empty});
  ASSERT_EQ(built.objects.size(), 1u);
  EXPECT_EQ(std::get<canvas_object::Drawing>(built.objects[0]).ink, empty);
}

TEST(PageObjects, TheTitlesTextsArePlacedUnderTheMarginOrigin) {
  Ids ids;
  onestore::Title title = title_object(ids, "The page title");
  title.layout.x = 4.0f;
  title.layout.y = 2.0f;
  onestore::Outline note = text_outline(ids, {"a note under the title"}, 0, 0, 300.0f);
  note.layout.x.reset();
  note.layout.y = 5.0f;
  title.outlines.push_back(note);
  onestore::Page page = page_of({title});
  page.margin_origin = {30.0f, 10.0f};
  auto built = page_objects(page, editor_context(), true);
  ASSERT_TRUE(built) << debug_text(built.error());

  auto stacked = stack_title_outlines(title, editor_context(), {});
  ASSERT_TRUE(stacked);
  ASSERT_EQ(stacked->size(), 3u);

  // The title's own text is editable, at the margin plus the title's and its own place.
  ASSERT_EQ(built->outlines.size(), 1u);
  const EditableOutline& text = built->outlines[0];
  EXPECT_TRUE(text.title);
  EXPECT_EQ(text.identity, title.outlines[0].id);
  EXPECT_FLOAT_EQ(*text.x, 30.0f + 4.0f + (*stacked)[0].x);
  EXPECT_FLOAT_EQ(*text.y, 10.0f + 2.0f + (*stacked)[0].y);
  const float bottom = outline_bounds(text).y1;

  // The date block hangs under it, its y from the title text's bottom.
  ASSERT_TRUE(built->date);
  EXPECT_EQ(built->date->anchor, text.identity);
  EXPECT_EQ(built->date->date.created, kTestCreated);
  EXPECT_EQ(built->date->date.outline.id, title.outlines[1].id);
  EXPECT_FLOAT_EQ(*built->date->date.outline.layout.y, 10.0f + 2.0f + (*stacked)[1].y - bottom);

  // The other text is read-only and hangs under the title's text too.
  ASSERT_EQ(built->objects.size(), 3u);
  EXPECT_EQ(std::get<canvas_object::OutlineRef>(built->objects[0]).outline, text.identity);
  EXPECT_EQ(std::get<canvas_object::Date>(built->objects[1]).anchor, text.identity);
  const auto& shown = std::get<canvas_object::ReadOnlyOutline>(built->objects[2]);
  EXPECT_EQ(shown.content.id, note.id);
  EXPECT_EQ(shown.anchor, text.identity);
  EXPECT_FLOAT_EQ(*shown.x, 30.0f + 4.0f + 0.0f);
  EXPECT_FLOAT_EQ(*shown.y, 10.0f + 2.0f + (*stacked)[2].y - bottom);
  EXPECT_EQ(shown.height, (*stacked)[2].layout.height);

  // One title laid out, with its texts' rectangles; one record with the texts' stored places.
  ASSERT_EQ(built->titles.size(), 1u);
  EXPECT_EQ(built->titles[0].texts.size(), 3u);
  EXPECT_EQ(built->titles[0].texts.at(note.id).top, (*stacked)[2].y);
  ASSERT_EQ(built->title_records.size(), 1u);
  const TitleRecord& record = built->title_records[0];
  EXPECT_EQ(record.id, title.id);
  EXPECT_EQ(record.date, title.date);
  EXPECT_EQ(record.layout, title.layout);
  EXPECT_EQ(record.outline_places.at(note.id), std::make_pair(std::optional<float>(), std::optional<float>(5.0f)));
}

TEST(PageObjects, OneDateLinePerPage) {
  Ids ids;
  onestore::Title first = title_object(ids, "First");
  onestore::Title second = title_object(ids, "Second");
  auto twice = objects_of({first, second});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), PageError{page_error::InvalidGeometry{}});

  // Without a creation time there is no date line: the date texts are shown read-only.
  PageObjects undated = built_objects({first, second}, true, std::nullopt);
  EXPECT_FALSE(undated.date);
  std::size_t read_only = 0;
  for (const CanvasObject& object : undated.objects) {
    read_only += std::holds_alternative<canvas_object::ReadOnlyOutline>(object);
    EXPECT_FALSE(std::holds_alternative<canvas_object::Date>(object));
  }
  EXPECT_EQ(read_only, 2u);
  EXPECT_EQ(undated.outlines.size(), 2u);
}

TEST(PageObjects, ADateBlockTheDateLayoutRefusesIsShownReadOnly) {
  Ids ids;
  onestore::Title title = title_object(ids, "Title");
  title.outlines[1].paragraphs.push_back(text_paragraph(ids, "a third line"));
  PageObjects built = built_objects({title});
  EXPECT_FALSE(built.date);
  ASSERT_EQ(built.objects.size(), 2u);
  const auto& shown = std::get<canvas_object::ReadOnlyOutline>(built.objects[1]);
  EXPECT_EQ(shown.content.id, title.outlines[1].id);
  EXPECT_EQ(shown.anchor, title.outlines[0].id);
}

TEST(PageObjects, ATitleTheLayoutCannotShowIsAPlaceholderAtTheMargin) {
  Ids ids;
  onestore::Title title = title_object(ids, "Title");
  title.outlines[0].unsupported.push_back(onestore::Unsupported{ids.next(), 3, {}});
  onestore::Page page = page_of({title});
  page.margin_origin = {40.0f, 12.0f};
  auto built = page_objects(page, editor_context(), true);
  ASSERT_TRUE(built) << debug_text(built.error());
  ASSERT_EQ(built->objects.size(), 1u);
  const auto& placeholder = std::get<canvas_object::Placeholder>(built->objects[0]);
  EXPECT_EQ(placeholder.box.caption, kUnsupported);
  EXPECT_EQ(placeholder.offset, page.margin_origin);
  EXPECT_EQ(placeholder_bounds(placeholder.box).x0, 40.0f);
  EXPECT_TRUE(built->titles.empty());
  EXPECT_FALSE(built->date);
}

TEST(PageObjects, ReadOnlyModeMakesNoEditableOutline) {
  Ids ids;
  onestore::Outline picture_only = body_outline(ids, one(picture_paragraph(ids)));
  PageObjects built = built_objects({title_object(ids, "Title"), text_outline(ids, {"a", "b"}), picture_only}, false);
  EXPECT_TRUE(built.outlines.empty());
  EXPECT_FALSE(built.date);
  EXPECT_TRUE(built.synthetic_paragraphs.empty());
  ASSERT_EQ(built.objects.size(), 4u);
  for (const CanvasObject& object : built.objects) {
    const auto* shown = std::get_if<canvas_object::ReadOnlyOutline>(&object);
    ASSERT_NE(shown, nullptr);
  }
  // Without a reference text the title's texts count from the margin.
  const auto& title_text = std::get<canvas_object::ReadOnlyOutline>(built.objects[0]);
  EXPECT_FALSE(title_text.anchor);
  EXPECT_TRUE(title_text.content.title);
  EXPECT_FLOAT_EQ(*title_text.y, 14.4f);
  EXPECT_EQ(std::get<canvas_object::ReadOnlyOutline>(built.objects[2]).content.paragraphs.size(), 2u);
  // A picture-only outline keeps its own paragraphs.
  EXPECT_EQ(std::get<canvas_object::ReadOnlyOutline>(built.objects[3]).content.paragraphs.size(), 1u);

  onestore::Outline widthless = text_outline(ids, {"a"});
  widthless.layout.max_width.reset();
  auto refused = objects_of({widthless}, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), PageError{page_error::Layout{LayoutError::InvalidWidth}});
  onestore::Outline reserved = widthless;
  reserved.layout.reserved_width = 200.0f;
  EXPECT_TRUE(objects_of({reserved}, false));
}

TEST(PageObjects, FilesAreLaidOutWithTheirCaption) {
  Ids ids;
  PageObjects built = built_objects({attachment_object(ids, "/home/someone/report.pdf", 100.0f, 50.0f)});
  ASSERT_EQ(built.objects.size(), 1u);
  const auto& file = std::get<canvas_object::File>(built.objects[0]);
  EXPECT_EQ(file.drawable.id, file.attachment.id);
  const std::optional<PageRect> bounds = free_object_bounds(built.objects[0]);
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->x0, 100.0f);
  EXPECT_EQ(bounds->x1, 154.0f);
  EXPECT_EQ(bounds->y0, 50.0f);
  EXPECT_GT(bounds->y1, 50.0f + 6.0f + file.drawable.icon.bottom);
}

TEST(StackTitleOutlines, OneBelowTheOther) {
  Ids ids;
  const auto outline = [&](bool title, std::optional<float> max_height = std::nullopt) {
    onestore::Outline o = text_outline(ids, {"line"}, 0, 0, 300.0f);
    o.layout.x.reset();
    o.layout.y.reset();
    o.title = title;
    o.layout.max_height = max_height;
    return o;
  };
  const float h = laid_out(outline(false), {}, 300.0f).height;
  ASSERT_GT(h, 5.0f);
  ASSERT_LT(h, 40.0f);
  const struct {
    const char* name;
    std::vector<onestore::Outline> outlines;
    float second_y;
  } cases[] = {
      {"after the page title's text", {outline(true), outline(false)}, h + 3.6f},
      {"after an ordinary text", {outline(false), outline(false)}, h},
      {"a maximum height beyond the layout", {outline(false, 40.0f), outline(false)}, 40.0f},
      {"a maximum height within the layout", {outline(false, 1.0f), outline(false)}, h},
      {"negative zero is a height", {outline(false, -0.0f), outline(false)}, h},
  };
  for (const auto& c : cases) {
    onestore::Title title;
    title.outlines = c.outlines;
    auto stacked = stack_title_outlines(title, editor_context(), {});
    ASSERT_TRUE(stacked) << c.name;
    ASSERT_EQ(stacked->size(), 2u) << c.name;
    EXPECT_EQ((*stacked)[0].y, 0.0f) << c.name;
    EXPECT_FLOAT_EQ((*stacked)[1].y, c.second_y) << c.name;
  }

  // Own positions: x as stored, y below the offset; the title's own place is not added.
  onestore::Title placed;
  placed.layout.x = 100.0f;
  placed.layout.y = 100.0f;
  placed.outlines = {outline(false), outline(false)};
  placed.outlines[1].layout.x = 7.0f;
  placed.outlines[1].layout.y = 2.0f;
  auto stacked = stack_title_outlines(placed, editor_context(), {});
  ASSERT_TRUE(stacked);
  EXPECT_EQ((*stacked)[1].x, 7.0f);
  EXPECT_FLOAT_EQ((*stacked)[1].y, h + 2.0f);

  // Without any width the text is laid out 468 wide.
  onestore::Title widthless;
  widthless.outlines = {outline(false)};
  widthless.outlines[0].layout.max_width.reset();
  stacked = stack_title_outlines(widthless, editor_context(), {});
  ASSERT_TRUE(stacked);
  EXPECT_EQ((*stacked)[0].layout.paragraphs.front().laid_out_for,
            laid_out(widthless.outlines[0], {}, 468.0f).paragraphs.front().laid_out_for);
}

TEST(StackTitleOutlines, RefusesPlacesThatCannotBeUsed) {
  Ids ids;
  const auto title_with = [&](auto change) {
    onestore::Title title;
    title.outlines.push_back(text_outline(ids, {"line"}));
    change(title);
    return stack_title_outlines(title, editor_context(), {});
  };
  const struct {
    const char* name;
    std::function<void(onestore::Title&)> change;
  } cases[] = {
      {"a maximum height of -1", [](onestore::Title& t) { t.outlines[0].layout.max_height = -1.0f; }},
      {"an infinite maximum height", [](onestore::Title& t) { t.outlines[0].layout.max_height = kInf; }},
      {"a NaN maximum height", [](onestore::Title& t) { t.outlines[0].layout.max_height = kNaN; }},
      {"an infinite x", [](onestore::Title& t) { t.outlines[0].layout.x = kInf; }},
      {"a NaN y", [](onestore::Title& t) { t.outlines[0].layout.y = kNaN; }},
      {"an overflowing offset",
       [](onestore::Title& t) {
         t.outlines[0].layout.y = 3.0e38f;
         t.outlines[0].layout.max_height = 3.0e38f;
       }},
      // Checked before anything is laid out: the outline's own width would fail the layout.
      {"an infinite title y",
       [](onestore::Title& t) {
         t.layout.y = kInf;
         t.outlines[0].layout.max_width = kNaN;
       }},
  };
  for (const auto& c : cases) {
    auto stacked = title_with(c.change);
    ASSERT_FALSE(stacked) << c.name;
    EXPECT_EQ(stacked.error(), LayoutError::InvalidSpacing) << c.name << ": " << layout_error_name(stacked.error());
  }
}

TEST(ElementPictureSources, PicturesAndFilesInTablesToAnyDepth) {
  Ids ids;
  PageParagraph top_picture = picture_paragraph(ids);
  auto& image = std::get<onestore::Image>(top_picture.content);
  image.bytes = onestore::SharedBytes(std::vector<std::uint8_t>{1, 2});
  image.display = onestore::SharedBytes(std::vector<std::uint8_t>{3});
  PageParagraph file;
  file.id = ids.next();
  file.level = 1;
  onestore::Attachment attachment = attachment_object(ids, "a.txt", std::nullopt, std::nullopt);
  attachment.preview = onestore::SharedBytes(std::vector<std::uint8_t>{4});
  file.content = attachment;
  PageParagraph deep_picture = picture_paragraph(ids);
  PageParagraph inner = table_paragraph(ids, {{one(std::move(deep_picture)), one(text_paragraph(ids, "x"))}});
  PageParagraph outer = table_paragraph(ids, {{one(std::move(inner))}, {one(std::move(file))}});
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "text"));
  paragraphs.push_back(top_picture);
  paragraphs.push_back(std::move(outer));

  std::vector<PictureSource> sources;
  element_picture_sources(paragraphs, sources);
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0].id, image.id);
  EXPECT_EQ(sources[0].bytes, image.bytes);
  EXPECT_EQ(sources[0].display, image.display);
  EXPECT_FALSE(sources[1].bytes);  // the picture deep in the tables has no data
  EXPECT_EQ(sources[2].id, attachment.id);
  EXPECT_EQ(sources[2].bytes, attachment.preview);
  EXPECT_FALSE(sources[2].display);
}

}  // namespace page_objects_test
}  // namespace
