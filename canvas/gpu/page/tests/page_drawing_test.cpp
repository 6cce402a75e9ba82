// The page's content as renderer primitives: the placements and colours each object kind gets, then
// whole pages (the sample sections and a section of every content kind our own writer stores) drawn
// headless through the renderer and compared with references in testdata/canvas/.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "canvas/document/tests/fixture.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/gpu/page/tests/page_drawing_fixture.hpp"
#include "canvas/layout/tests/sample_pages.hpp"
#include "canvas/outline/equation_content.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace {
namespace page_drawing_test {

using namespace canvas;
using namespace canvas::testing;

// The first hit of the three passes over the list, at one point per pixel.
std::optional<PageHit> hit_at(const std::vector<CanvasObject>& objects, const Definitions& definitions,
                              const PageEditor* editor, draw::Point at) {
  for (std::uint8_t pass = 0; pass < 3; ++pass) {
    if (auto hit = hit_test_canvas_objects(objects, definitions, editor, at, pass, 1.0f)) return hit;
  }
  return std::nullopt;
}

PageView view_of(std::vector<CanvasObject> objects, const PagePictures* cache = nullptr) {
  PageView view;
  view.objects = std::move(objects);
  view.pictures = cache;
  return view;
}

canvas_object::Picture free_picture(Ids& ids, float x, float y, float w, float h) {
  return {picture_object(ids, x, y, w, h)};
}

TEST(PageDrawing, PlaceholderFrames) {
  const struct {
    draw::Rectangle rect;
    std::size_t rects;
  } cases[] = {{{0, 0, 50, 20}, 2}, {{0, 0, 2, 2}, 1}, {{5, 5, 6.5f, 40}, 1}};
  for (const auto& c : cases) {
    std::vector<draw::RenderPrimitive> out;
    draw_placeholder_frame(c.rect, kPageLight, out);
    const auto rects = all_of<draw::primitive::Rect>(out);
    ASSERT_EQ(rects.size(), c.rects);
    EXPECT_EQ(rects[0].colour, draw::srgb8_to_linear(214, 221, 228));
    if (c.rects == 2) {
      const draw::Rectangle inset{c.rect.x0 + 1, c.rect.y0 + 1, c.rect.x1 - 1, c.rect.y1 - 1};
      EXPECT_EQ(rects[1].rect, inset);
    }
  }
  // On a dark theme the pale fill turns dark.
  const draw::LinearRgba fill = theme_colour(243, 247, 250, kPageDark);
  EXPECT_LT(fill.r + fill.g + fill.b, 0.3f);
}

TEST(PageDrawing, PicturesByTheirDecodingState) {
  Ids ids;
  auto picture = free_picture(ids, 10, 20, 100, 50);
  picture.image.printout = onestore::Printout{};
  const ExGuid id = picture.image.id;
  const struct {
    const char* name;
    std::optional<PagePicture> entry;
    bool fails;
    std::size_t pictures, rects, boxes;
  } cases[] = {
      {"no entry", std::nullopt, true, 0, 0, 0},
      {"decoding", shown_picture(std::nullopt), false, 0, 0, 0},
      {"decoded", shown_picture(draw::testing::solid_picture(4, 4, {1, 2, 3, 255})), false, 1, 0, 1},
      {"failed", shown_picture(std::nullopt, true), false, 0, 2, 0},
  };
  for (const auto& c : cases) {
    PagePictures cache;
    if (c.entry) cache.pictures[id] = *c.entry;
    const PageView view = view_of({picture}, &cache);
    std::vector<draw::RenderPrimitive> out;
    auto drawn = draw_print_content(view, out, {0, 0}, kPageLight);
    EXPECT_EQ(!drawn, c.fails) << c.name;
    if (!drawn) {
      EXPECT_TRUE(std::holds_alternative<page_error::MissingImage>(drawn.error())) << c.name;
      continue;
    }
    EXPECT_EQ(all_of<draw::primitive::Picture>(out).size(), c.pictures) << c.name;
    EXPECT_EQ(all_of<draw::primitive::Rect>(out).size(), c.rects) << c.name;
    const auto boxes = all_of<draw::primitive::Box>(out);
    ASSERT_EQ(boxes.size(), c.boxes) << c.name;
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0].rect, (draw::Rectangle{10.375f, 20.375f, 109.625f, 69.625f}));
      EXPECT_EQ(boxes[0].width, 0.75f);
    }
  }
}

TEST(PageDrawing, PictureSizesThatCannotBeDrawn) {
  for (const float bad : {NAN, INFINITY, 0.0f, -5.0f}) {
    Ids ids;
    auto picture = free_picture(ids, 0, 0, 10, 10);
    picture.image.layout.max_width = bad;
    const PagePictures cache = picture_set({{picture.image.id, shown_picture(draw::testing::solid_picture(2, 2, {1, 1, 1, 255}))}});
    std::vector<draw::RenderPrimitive> out;
    auto drawn = draw_print_content(view_of({picture}, &cache), out, {0, 0}, kPageLight);
    ASSERT_FALSE(drawn) << bad;
    EXPECT_TRUE(std::holds_alternative<page_error::MissingImage>(drawn.error())) << bad;
    EXPECT_TRUE(out.empty()) << bad;
  }
}

TEST(PageDrawing, TemplateArtFollowsTheTheme) {
  Ids ids;
  const auto picture = free_picture(ids, 0, 0, 10, 10);
  PagePictures art;
  const draw::RgbaImage light = draw::testing::solid_picture(2, 2, {255, 255, 255, 255});
  const draw::RgbaImage dark = draw::testing::solid_picture(2, 2, {0, 0, 0, 255});
  for (const bool ready : {true, false}) {
    TemplateArtEntry entry;
    entry.light.ready = ArtSlot::Ready{light, 1, ArtVariant::Kind::Light, {}};
    if (ready) entry.dark.ready = ArtSlot::Ready{dark, 1, ArtVariant::Kind::Dark, kPageDark.page};
    entry.width = 30;
    entry.height = 20;
    art.template_art.insert_or_assign(picture.image.id, std::move(entry));
    PageView view = view_of({picture}, &art);
    for (const ThemeColors* theme : {&kPageLight, &kPageDark}) {
      std::vector<draw::RenderPrimitive> out;
      ASSERT_TRUE(draw_print_content(view, out, {5, 5}, *theme));
      const auto rects = all_of<draw::primitive::Rect>(out);
      ASSERT_EQ(rects.size(), 1u);
      EXPECT_EQ(rects[0].rect, (draw::Rectangle{5, 5, 35, 25}));
      const bool is_dark = theme == &kPageDark;
      const draw::LinearRgba backdrop = is_dark ? theme->page : draw::LinearRgba{1, 1, 1, 1};
      EXPECT_EQ(rects[0].colour, backdrop);
      const auto pictures = all_of<draw::primitive::Picture>(out);
      ASSERT_EQ(pictures.size(), is_dark && !ready ? 0u : 1u);
      if (!pictures.empty()) {
        EXPECT_EQ(pictures[0].picture, is_dark ? dark : light);
      }
    }
  }
}

TEST(PageDrawing, OneObjectByKindAndCacheState) {
  using Kind = DrawableObject::Kind;
  auto caption = lay_out_text(shared_fonts(), onestore::rich_text_with_format("file.txt", onestore::Format{}), {}, 54);
  ASSERT_TRUE(caption);
  Ids ids;
  const ExGuid id = ids.next();
  const struct {
    const char* name;
    Kind kind;
    std::optional<PagePicture> entry;
    std::size_t pictures, rects, icons, texts;
  } cases[] = {
      {"picture without entry", Kind::Picture, std::nullopt, 0, 2, 0, 0},
      {"picture failed", Kind::Picture, shown_picture(std::nullopt, true), 0, 2, 0, 0},
      {"picture decoding", Kind::Picture, shown_picture(std::nullopt), 0, 0, 0, 0},
      {"picture decoded", Kind::Picture, shown_picture(draw::testing::solid_picture(2, 2, {0, 0, 0, 255})), 1, 0,
       0, 0},
      {"file without entry", Kind::Attachment, std::nullopt, 0, 0, 1, 1},
      {"file preview decoding", Kind::Attachment, shown_picture(std::nullopt), 0, 0, 0, 1},
      {"unsupported", Kind::Unsupported, std::nullopt, 0, 2, 0, 1},
  };
  for (const auto& c : cases) {
    PagePictures cache;
    if (c.entry) cache.pictures[id] = *c.entry;
    PageView view;
    view.pictures = &cache;
    DrawableObject object;
    object.kind = c.kind;
    object.id = id;
    object.rect = {10, 10, 34, 40};
    object.caption = &*caption;
    object.caption_offset = {0, 50};
    std::vector<draw::RenderPrimitive> out;
    draw_object(view, object, {100, 200}, std::nullopt, kPageLight, out);
    EXPECT_EQ(all_of<draw::primitive::Picture>(out).size(), c.pictures) << c.name;
    EXPECT_EQ(all_of<draw::primitive::Rect>(out).size(), c.rects) << c.name;
    const auto icons = all_of<draw::primitive::Icon>(out);
    ASSERT_EQ(icons.size(), c.icons) << c.name;
    if (!icons.empty()) {
      EXPECT_EQ(icons[0].size, 24) << c.name;  // as wide as the box
      EXPECT_EQ(icons[0].position, (draw::Point{110, 210})) << c.name;
    }
    const auto texts = all_of<draw::primitive::Text>(out);
    ASSERT_EQ(texts.size(), c.texts) << c.name;
    if (!texts.empty()) {
      EXPECT_EQ(texts[0].origin, (draw::Point{100, 250})) << c.name;
    }
  }
}

TEST(PageDrawing, PlaceholderBoxAndItsCaption) {
  Ids ids;
  auto box = build_text_layout(shared_fonts(), onestore::PageObject{onestore::Image{}}, onestore::Layout{}, 100, 50,
                               "Caption");
  ASSERT_TRUE(box);
  const PageView view = view_of({canvas_object::Placeholder{*box, std::nullopt}});
  std::vector<draw::RenderPrimitive> out;
  ASSERT_TRUE(draw_print_content(view, out, {0, 0}, kPageLight));
  const auto rects = all_of<draw::primitive::Rect>(out);
  ASSERT_EQ(rects.size(), 2u);
  const TextLine& last = box->layout.lines.back();
  EXPECT_EQ(rects[0].rect, (draw::Rectangle{100, 50, 260, 50 + std::max(42.0f, last.top + last.height + 16)}));
  const auto texts = all_of<draw::primitive::Text>(out);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].origin, (draw::Point{108, 58}));
  EXPECT_EQ(texts[0].colour, draw::srgb8_to_linear(78, 85, 93));
}

TEST(PageDrawing, InkOpacityWidthsAndThinning) {
  onestore::InkStroke pen;
  pen.points = {{0, 0}, {5, 0.05f}, {10, 0}, {10, 10}};
  pen.width = 2;
  pen.height = 3;
  pen.transparency = 128;
  onestore::InkStroke highlighter = pen;
  highlighter.raster_operation = 9;
  highlighter.color = 0x00FFFF;
  onestore::InkStroke empty;
  std::vector<draw::RenderPrimitive> out;
  draw_ink({pen, highlighter, empty}, {}, {100, 200}, {0, 0, 0, 1}, out);
  const auto lines = all_of<draw::primitive::Line>(out);
  ASSERT_EQ(lines.size(), 2u);  // the point 0.05 off the first segment is left out
  EXPECT_EQ(lines[0].a, (draw::Point{100, 200}));
  EXPECT_EQ(lines[0].b, (draw::Point{110, 200}));
  EXPECT_EQ(lines[0].width, 3);
  EXPECT_FLOAT_EQ(lines[0].colour.a, 1 - 128 / 255.0f);
  const auto marks = all_of<draw::primitive::Highlight>(out);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].colour.a, 1);  // a highlighter keeps its colour's opacity
  EXPECT_EQ(marks[0].width, 2);     // along x: the pen's width
  EXPECT_EQ(marks[1].width, 3);     // along y: its height
}

TEST(PageDrawing, BlackRunsTakeTheThemeInk) {
  const auto layout = lay_out_text(shared_fonts(),
                                   runs({{"black ", [] {
                                            onestore::Format f;
                                            f.color = 0;
                                            return f;
                                          }()},
                                         {"blue", [] {
                                            onestore::Format f;
                                            f.color = 0x800000;
                                            return f;
                                          }()}}),
                                   {}, 400);
  ASSERT_TRUE(layout);
  std::vector<std::optional<draw::LinearRgba>> colours;
  ASSERT_TRUE(walk_text_glyph_runs(*layout, [&](const draw::GlyphRun& run) -> std::expected<void, draw::RenderError> {
    colours.push_back(run.own_colour);
    return {};
  }));
  ASSERT_GE(colours.size(), 2u);
  EXPECT_FALSE(colours.front());
  ASSERT_TRUE(colours.back());
  EXPECT_EQ(*colours.back(), draw::srgb8_to_linear(0, 0, 128));
}

TEST(PageDrawing, ObjectTagRowAndCheckBoxTarget) {
  Ids ids;
  Definitions definitions;
  const ExGuid box = add_tag(ids, definitions, 1);
  const ExGuid star = add_tag(ids, definitions, 13);
  auto picture = free_picture(ids, 200, 100, 60, 36);
  picture.image.tags = {tag_of(box), tag_of(star), tag_of(star)};
  const PagePictures cache = picture_set({{picture.image.id, shown_picture(draw::testing::solid_picture(2, 2, {9, 9, 9, 255}))}});
  PageView view = view_of({picture}, &cache);
  view.definitions = definitions;
  std::vector<draw::RenderPrimitive> out;
  ASSERT_TRUE(draw_print_content(view, out, {0, 0}, kPageLight));
  const auto icons = all_of<draw::primitive::Icon>(out);
  ASSERT_EQ(icons.size(), 3u);
  const float xs[] = {151.25f, 163.25f, 175.25f};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(icons[i].position.x, xs[i]);
    EXPECT_FLOAT_EQ(icons[i].position.y, (100 + 136 - 12) / 2.0f);
    EXPECT_EQ(icons[i].size, 12);
  }
  EXPECT_EQ(icons[2].layers, tag_art(tag_code(1, false, true)));  // the last icon shows the first tag
  // The check box wins over the picture beneath; the picture is hit beside it.
  auto target = hit_at(*view.objects, view.definitions, nullptr, {180, 118});
  ASSERT_TRUE(target);
  EXPECT_TRUE(std::holds_alternative<page_hit::ObjectCheckBox>(*target));
  target = hit_at(*view.objects, view.definitions, nullptr, {230, 118});
  ASSERT_TRUE(target);
  EXPECT_TRUE(std::holds_alternative<page_hit::Picture>(*target));
  // A background picture is no target.
  std::get<canvas_object::Picture>((*view.objects)[0]).image.background = true;
  EXPECT_FALSE(hit_at(*view.objects, view.definitions, nullptr, {230, 118}));
}

TEST(PageDrawing, SecondPlaceholderIsIndexOne) {
  std::vector<CanvasObject> objects;
  for (const float x : {0.0f, 300.0f}) {
    auto box = build_text_layout(shared_fonts(), onestore::PageObject{onestore::Image{}}, onestore::Layout{}, x, 0,
                                 "Placeholder");
    ASSERT_TRUE(box);
    objects.push_back(canvas_object::Placeholder{*box, std::nullopt});
  }
  const auto target = hit_at(objects, {}, nullptr, {310, 10});
  ASSERT_TRUE(target);
  EXPECT_EQ(std::get<page_hit::Placeholder>(*target).index, 1u);
}

TEST(PageDrawing, PrintRefusesWhatNeedsAnEditor) {
  Ids ids;
  std::vector<CanvasObject> objects;
  objects.push_back(canvas_object::Date{});
  std::vector<draw::RenderPrimitive> out;
  auto drawn = draw_print_content(view_of(std::move(objects)), out, {0, 0}, kPageLight);
  ASSERT_FALSE(drawn);
  EXPECT_TRUE(std::holds_alternative<page_error::MissingOutline>(drawn.error()));
  EXPECT_FALSE(draw_print_content(PageView{}, out, {0, 0}, kPageLight));
}

// An outline drawing that only counts the outlines it is asked to draw.
EditableOutlineDrawing counting_drawing(std::size_t& outlines) {
  return [&outlines](const EditableOutline&, draw::Point, std::vector<draw::RenderPrimitive>&)
             -> std::expected<void, PageDrawError> {
    ++outlines;
    return {};
  };
}

// An outline deleted while other objects still name it (a whole outline selected and deleted; or a file
// from elsewhere whose anchor names nothing): the page is drawn without it rather than not at all.
TEST(PageDrawing, ObjectsNamingAnOutlineThatIsGoneStillDraw) {
  Ids ids;
  PageEditor editor = opened(page_of({text_outline(ids, {"Some text"})}));
  const ExGuid gone = ids.next();
  editor.objects.push_back(canvas_object::OutlineRef{gone});
  canvas_object::ReadOnlyOutline anchored;
  anchored.y = 40;
  anchored.anchor = gone;
  editor.objects.push_back(std::move(anchored));
  std::vector<draw::RenderPrimitive> out;
  std::size_t outlines = 0;
  const EditableOutlineDrawing count = counting_drawing(outlines);
  EXPECT_TRUE(draw_page_content(PageView{}, out, {0, 0}, &editor, std::nullopt, kPageLight, count));
  EXPECT_EQ(outlines, 1u);
}

TEST(PageDrawing, DateLinesOfATitle) {
  Ids ids;
  PageEditor one_line = opened(page_of({title_object(ids, "Title", "Monday, 1 June 2026", "")}));
  EXPECT_EQ(page_date_lines(PageView{}, one_line).size(), 1u);
  PageEditor two = opened(page_of({title_object(ids, "Title")}));
  const auto lines = page_date_lines(PageView{}, two);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].field, onestore::DateField::Date);
  EXPECT_EQ(lines[1].field, onestore::DateField::Time);
  EXPECT_GT(lines[1].rect.y0, lines[0].rect.y0);
  const auto target = hit_at(two.objects, two.definitions, &two, {lines[1].rect.x0 + 1, lines[1].rect.y0 + 1});
  ASSERT_TRUE(target);
  EXPECT_EQ(std::get<page_hit::DateTime>(*target).which, onestore::DateField::Time);
}

TEST(PageDrawing, ScreenPreviewsAndTheOutlineDrawingsFailure) {
  Ids ids;
  onestore::Ink ink = ink_object(ids, {{0, 0}, {10, 0}}, 5, 5);
  const ExGuid ink_id = ink.id;
  onestore::Image image = picture_object(ids, 300, 10, 40, 20);
  const ExGuid picture_id = image.id;
  PageEditor editor = opened(page_of({text_outline(ids, {"Some text"}), std::move(ink), std::move(image)}));
  const PagePictures cache = picture_set({{picture_id, shown_picture(draw::testing::solid_picture(2, 2, {1, 1, 1, 255}))}});
  PageView view;
  view.pictures = &cache;
  view.ink_move = InkMovePreview{{ink_id}, 100, 50};
  const DragPreview drag{picture_id, {0, 0, 80, 40}};
  std::vector<draw::RenderPrimitive> out;
  std::size_t outlines = 0;
  const EditableOutlineDrawing count = counting_drawing(outlines);
  ASSERT_TRUE(draw_page_content(view, out, {1, 2}, &editor, drag, kPageLight, count));
  EXPECT_EQ(outlines, 1u);
  const auto lines = all_of<draw::primitive::Line>(out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].a, (draw::Point{106, 57}));  // position + offset + the move preview
  const auto pictures = all_of<draw::primitive::Picture>(out);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].rect, (draw::Rectangle{1, 2, 81, 42}));  // the drag preview + offset
  // The outline drawing's failure ends the drawing and comes back as it was.
  const auto failure = std::make_shared<const PageDrawFailure>(EditorError{editor_error::InvalidGeometry{}});
  const EditableOutlineDrawing failing = [&](const EditableOutline&, draw::Point, std::vector<draw::RenderPrimitive>&)
      -> std::expected<void, PageDrawError> { return std::unexpected(failure); };
  auto drawn = draw_page_content(view, out, {0, 0}, &editor, std::nullopt, kPageLight, failing);
  ASSERT_FALSE(drawn);
  EXPECT_EQ(drawn.error(), failure);
  // No object list at all.
  drawn = draw_page_content(PageView{}, out, {0, 0}, nullptr, std::nullopt, kPageLight, count);
  ASSERT_FALSE(drawn);
  EXPECT_TRUE(std::holds_alternative<PageError>(*drawn.error()));
}

TEST(PageDrawing, TargetsInsideAnEditableOutline) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "Above the picture"));
  paragraphs.push_back(picture_paragraph(ids));
  PageEditor editor = opened(page_of({body_outline(ids, std::move(paragraphs))}));
  const EditableOutline& outline = editor.outlines.front();
  ASSERT_EQ(outline.layout.objects.size(), 1u);
  const ObjectLayout& picture = outline.layout.objects.front();
  const float ox = *outline.x, oy = *outline.y;
  const PageRect b = outline_bounds(outline);
  const struct {
    draw::Point at;
    int kind;  // the PageHit variant's index, -1 for none
    int pass;  // the pass that finds it
  } cases[] = {
      {{ox + picture.box.left + 5, oy + picture.box.top + 5}, 7, 0},
      {{ox + 2, oy + 4}, 3, 0},
      {{b.x0 + 2, b.y1 + 20}, 3, 2},
      {{b.x0 + 2, b.y1 + 30}, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << " " << c.at.y);
    for (std::uint8_t pass = 0; pass < 3; ++pass) {
      const auto target = hit_test_canvas_objects(editor.objects, editor.definitions, &editor, c.at, pass, 1.0f);
      if (c.kind < 0 || pass < c.pass) {
        EXPECT_FALSE(target) << "pass " << int{pass};
        continue;
      }
      ASSERT_TRUE(target) << "pass " << int{pass};
      EXPECT_EQ(static_cast<int>(target->index()), c.kind);
      break;
    }
  }
}

// ---- Whole pages through the renderer ----

constexpr std::size_t kAllowedPixels = 16;

constexpr draw::Point kPageOffset{12, 12};

// The page drawn at scale 1 over its own background, offset by kPageOffset.
std::optional<draw::testing::Image> drawn_page(const std::string& name, const PageEditor& editor,
                                          const ThemeColors& theme) {
  const PagePictures cache = decoded_pictures(editor);
  PageView view;
  view.pictures = &cache;
  DrawnPage page = page_primitives(editor, view, theme, kPageOffset);
  EXPECT_TRUE(page.result) << name << ": " << display_text(*page.result.error());
  if (!page.result) return std::nullopt;
  const PageRect extent = page_drawing_extent(editor);
  const draw::TargetSize size{static_cast<std::uint32_t>(std::min(extent.x1 + 60, 900.0f)),
                              static_cast<std::uint32_t>(std::min(extent.y1 + 40, 1400.0f))};
  draw::RenderLayer layer;
  layer.background = theme.page;
  layer.primitives.emplace_back(draw::primitive::Rect{{0, 0, float(size.width), float(size.height)}, theme.page});
  for (auto& p : page.primitives) layer.primitives.push_back(std::move(p));
  const std::vector<draw::RenderLayer> layers{std::move(layer)};
  const auto drawn = draw::testing::draw_frame(layers, size);
  EXPECT_TRUE(drawn.result) << name;
  if (!drawn.result) return std::nullopt;
  return drawn.image;
}

// Draws the page and compares it with testdata/canvas/NAME.png.
void expect_page_drawing(const std::string& name, const PageEditor& editor, const ThemeColors& theme) {
  const auto image = drawn_page(name, editor, theme);
  ASSERT_TRUE(image) << name;
  EXPECT_TRUE(draw::testing::matches_reference(name, *image, kAllowedPixels, "../canvas")) << name;
}

TEST(PageDrawingImages, SamplePages) {
  std::size_t n = 0;
  for_each_sample_page([&](const std::string& where, onestore::Page page) {
    auto editor = open_page(std::move(page), shared_context());
    ASSERT_TRUE(editor) << where;
    expect_page_drawing("page_sample_" + std::to_string(n++), *editor, kPageLight);
  });
  EXPECT_GE(n, 4u);
}

// A section of every content kind the writer stores: styled runs, bullets and numbers, note tags, a
// table with a shaded header, a picture, an attached file, in two outlines.
onestore::testing::SectionSpec every_kind_section() {
  using onestore::testing::AttachmentSpec, onestore::testing::ListKind, onestore::testing::NoteTagSpec,
      onestore::testing::OutlineSpec, onestore::testing::PageSpec, onestore::testing::ParagraphSpec,
      onestore::testing::PictureSpec, onestore::testing::SectionSpec, onestore::testing::TableSpec,
      onestore::testing::TextRunSpec;
  using Style = onestore::testing::RunStyle;
  SectionSpec spec;
  PageSpec page;
  page.title = "Every kind";
  OutlineSpec text;
  text.y = 3;
  const auto run = [](std::string t, Style style = {}) { return TextRunSpec{std::move(t), style, std::nullopt}; };
  Style strong, italic, big, red, underline, mono;
  strong.bold = true;
  italic.italic = true;
  big.font_size = 36;  // half points
  big.font = "Calibri";
  red.color = 0x0000C0;
  underline.underline = true;
  mono.font = "Courier New";
  ParagraphSpec heading;
  heading.runs = {run("A heading in Calibri 18", big)};
  ParagraphSpec styled;
  styled.runs = {run("Plain, "), run("bold, ", strong), run("italic, ", italic), run("red, ", red),
                 run("underlined ", underline), run("and monospaced.", mono)};
  ParagraphSpec link;
  link.runs = {run("A link: "), TextRunSpec{"example", Style{}, "https://example.com"}};
  text.paragraphs = {heading, styled, link};
  for (const char* item : {"First bullet", "Second bullet"}) {
    ParagraphSpec p;
    p.runs = {run(item)};
    p.list = ListKind::Bullet;
    text.paragraphs.push_back(p);
  }
  for (const char* item : {"First number", "Second number", "Third number"}) {
    ParagraphSpec p;
    p.runs = {run(item)};
    p.list = ListKind::Number;
    p.level = item[0] == 'S' ? 2 : 1;
    text.paragraphs.push_back(p);
  }
  ParagraphSpec todo;
  todo.runs = {run("A to-do tag, ticked")};
  todo.tags = {NoteTagSpec{"To Do", 0, 3, true, false}};
  ParagraphSpec important;
  important.runs = {run("Important and a question")};
  important.tags = {NoteTagSpec{"Important", 1, 13, false, false}, NoteTagSpec{"Question", 2, 15, false, false}};
  text.paragraphs.push_back(todo);
  text.paragraphs.push_back(important);
  OutlineSpec objects;
  objects.x = 1;
  objects.y = 14;
  ParagraphSpec table;
  table.table =
      TableSpec{{3, 4}, {{"Name", "Value"}, {"alpha", "1"}, {"beta", "a longer cell that wraps"}}, true, 0xE0C8A0};
  ParagraphSpec picture;
  picture.picture = PictureSpec{"bands", ".png", {0x89, 'P', 'N', 'G'}, "Bands", 4, 2};
  ParagraphSpec file;
  file.attachment = AttachmentSpec{"report.pdf", ".pdf", {'%', 'P', 'D', 'F'}, "report.pdf"};
  objects.paragraphs = {table, picture, file};
  page.outlines = {text, objects};
  spec.pages.push_back(page);
  return spec;
}

onestore::Page every_kind_page() {
  auto built = onestore::testing::build_section(every_kind_section());
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(built.image));
  EXPECT_TRUE(section);
  if (!section) return {};
  auto pages = onestore::list_pages(*section);
  EXPECT_TRUE(pages && !pages->empty());
  if (!pages || pages->empty()) return {};
  auto page = onestore::open_page_model(*section, pages->front().page);
  EXPECT_TRUE(page) << (page ? "" : page.error().message);
  if (!page) return {};
  // What the writer does not store: the title with its date block, an equation, free ink and a free
  // picture and file.
  Ids ids;
  onestore::Page out = std::move(*page);
  out.created = kTestCreated;
  std::erase_if(out.objects, [](const onestore::PageObject& o) { return std::holds_alternative<onestore::Title>(o); });
  out.objects.insert(out.objects.begin(), title_object(ids, "Every kind of content"));
  onestore::Format math;
  math.math = true;
  math.font = "Cambria Math";
  onestore::Outline equation = body_outline(
      ids, {text_paragraph(ids, pieces({{"An equation: ", {}}, {"a\xC2\xB2+b\xC2\xB2=c\xC2\xB2", math}}))},
      330, 108, 220);
  out.objects.push_back(std::move(equation));
  onestore::Ink ink = ink_object(ids, {{0, 0}, {20, 30}, {40, 5}, {60, 35}, {80, 10}}, 380, 180);
  onestore::InkStroke highlight;
  highlight.id = ids.next();
  highlight.points = {{0, 50}, {90, 50}};
  highlight.width = 6;
  highlight.height = 10;
  highlight.color = 0x00FFFF;
  highlight.raster_operation = 9;
  ink.strokes.push_back(highlight);
  ink.strokes.front().color = 0xBB6531;
  out.objects.push_back(std::move(ink));
  onestore::Image picture = picture_object(ids, 420, 300, 96, 64);
  picture.printout = onestore::Printout{};
  out.objects.push_back(std::move(picture));
  out.objects.push_back(attachment_object(ids, "notes.txt", 360, 400));
  return out;
}

TEST(PageDrawingImages, EveryContentKind) {
  for (const auto& [name, theme] : {std::pair{"light", &kPageLight}, std::pair{"dark", &kPageDark}}) {
    auto editor = open_page(every_kind_page(), shared_context());
    ASSERT_TRUE(editor) << debug_text(editor.error());
    expect_page_drawing(std::string("page_every_kind_") + name, *editor, *theme);
  }
}

// A page of one outline of one paragraph, laid out with the canvas's equations.
std::expected<PageEditor, EditorError> open_equation_page(FormattedText text, float width) {
  Ids ids;
  onestore::Page page;
  page.created = kTestCreated;
  page.objects.push_back(body_outline(ids, {text_paragraph(ids, std::move(text))}, 24, 24, width));
  const LayoutContext context{shared_fonts(), &equation_content()};
  return open_page(std::move(page), context);
}

// An equation laid out by the math layout in its box within a line of text: a fraction, a
// superscript and a bracketed sum, then plain text after it.
TEST(PageDrawingImages, EquationsInTheirBoxes) {
  namespace node = onestore::math_node;
  const std::vector<onestore::MathNode> nodes = {
      {node::Object{16, {{{node::Letter{U'a'}}}, {{node::Letter{U'b'}}}}, std::nullopt, {U'/'}}},
      {node::Character{U'+'}},
      {node::Object{31, {{{node::Letter{U'x'}}}, {{node::Number{"2"}}}}, std::nullopt, {U'^'}}},
      {node::Character{U'='}},
      {node::Object{13, {{{node::Letter{U'a'}}, {node::Character{U'+'}}, {node::Letter{U'b'}}}}, std::nullopt,
                    {U'(', U')'}}},
  };
  Format base;
  base.font_size = 14.0f;
  FormattedText text = onestore::rich_text_with_format("Equation ", base);
  ASSERT_TRUE(onestore::append_text(text, onestore::equation_text(nodes, base)));
  ASSERT_TRUE(onestore::append_text(text, onestore::rich_text_with_format(" and after.", base)));
  auto editor = open_equation_page(std::move(text), 300);
  ASSERT_TRUE(editor) << debug_text(editor.error());
  const ParagraphLayout& laid_out = editor_outlines(*editor).front()->layout.paragraphs.front();
  ASSERT_EQ(laid_out.equations.size(), 1u);
  ASSERT_EQ(laid_out.text_layout.boxes.size(), 1u);
  DrawnPage drawn = page_primitives(*editor, PageView{}, kPageLight);
  EXPECT_EQ(all_of<draw::primitive::Box>(drawn.primitives).size(), 1u);  // the fraction's rule
  expect_page_drawing("page_equations", *editor, kPageLight);
}

// Each structure drawn on its own at 20 points, in the equation font: a fraction, a sum with both
// limits, a square root with a degree, a two-by-two matrix in parentheses, parentheses stretched
// around a fraction of fractions, and a bracket and a parenthesis around six rows, past the font's
// largest size variants.
TEST(PageDrawingImages, EquationStructures) {
  namespace node = onestore::math_node;
  const auto letter = [](char32_t c) { return onestore::MathNode{node::Letter{c}}; };
  const auto object = [](std::uint32_t kind, std::vector<onestore::MathArgument> arguments,
                         std::vector<char32_t> symbols = {}, std::optional<std::uint8_t> columns = std::nullopt) {
    return onestore::MathNode{node::Object{kind, std::move(arguments), columns, std::move(symbols)}};
  };
  const onestore::MathArgument a = {letter(U'a')};
  const onestore::MathArgument b = {letter(U'b')};
  const onestore::MathArgument x = {letter(U'x')};
  const onestore::MathNode half = object(16, {a, b});
  const struct {
    const char* name;
    std::vector<onestore::MathNode> nodes;
  } cases[] = {
      {"fraction", {object(16, {{letter(U'a'), {node::Character{U'+'}}, letter(U'b')}, {letter(U'c')}})}},
      {"sum", {object(21, {{letter(U'i'), {node::Character{U'='}}, {node::Number{"1"}}}, {letter(U'n')},
                           {letter(U'x'), {node::Character{U'+'}}, {node::Number{"1"}}}},
                      {0x2211})}},
      {"radical", {object(25, {{{node::Number{"3"}}}, {letter(U'x'), {node::Character{U'+'}}, letter(U'y')}})}},
      {"matrix", {object(13, {{object(20, {a, b, {letter(U'c')}, {letter(U'd')}}, {}, 2)}}, {U'(', U')'})}},
      {"parentheses", {object(13, {{object(16, {{half}, {half}}), {node::Character{U'+'}}, letter(U'x')}},
                              {U'(', U')'})}},
      {"tall_brackets", {object(13, {{object(15, {a, b, {letter(U'c')}, {letter(U'd')}, x, {letter(U'y')}})}},
                                {U'[', U')'})}},
  };
  for (const auto& c : cases) {
    Format base;
    base.font_size = 20.0f;
    FormattedText text = onestore::equation_text(c.nodes, base);
    auto editor = open_equation_page(std::move(text), 200);
    ASSERT_TRUE(editor) << c.name << ": " << debug_text(editor.error());
    ASSERT_EQ(editor_outlines(*editor).front()->layout.paragraphs.front().equations.size(), 1u) << c.name;
    expect_page_drawing(std::string("page_equation_") + c.name, *editor, kPageLight);
  }
}

// Nothing shows right of an equation that ends its paragraph: the text its box stands for, shaped at
// 0.01 points, draws no glyph (it drew a dot at the baseline).
TEST(PageDrawingImages, NothingRightOfAnEquation) {
  namespace node = onestore::math_node;
  const onestore::MathArgument a = {{node::Letter{U'a'}}};
  const onestore::MathArgument b = {{node::Letter{U'b'}}};
  const struct {
    const char* name;
    const char* before;
    std::vector<onestore::MathNode> nodes;
  } cases[] = {
      {"fraction alone", "", {{node::Object{16, {a, b}, std::nullopt, {U'/'}}}}},
      {"parentheses after text", "Sum ",
       {{node::Object{13, {{{node::Letter{U'x'}}, {node::Character{U'+'}}, {node::Number{"12"}}}}, std::nullopt,
                      {U'(', U')'}}}}},
      {"superscript with more after it", "",
       {{node::Object{31, {a, {{node::Number{"2"}}}}, std::nullopt, {U'^'}}}, {node::Character{U'='}},
        {node::Letter{U'c'}}}},
  };
  for (const auto& c : cases) {
    Format base;
    base.font_size = 20.0f;
    FormattedText text = onestore::rich_text_with_format(c.before, base);
    ASSERT_TRUE(onestore::append_text(text, onestore::equation_text(c.nodes, base))) << c.name;
    auto editor = open_equation_page(std::move(text), 300);
    ASSERT_TRUE(editor) << c.name << ": " << debug_text(editor.error());
    const ParagraphLayout& laid_out = editor_outlines(*editor).front()->layout.paragraphs.front();
    ASSERT_EQ(laid_out.equations.size(), 1u) << c.name;
    ASSERT_EQ(laid_out.text_layout.boxes.size(), 1u) << c.name;
    // The paragraph's text primitive gives where the paragraph stands on the drawn page.
    const DrawnPage drawn = page_primitives(*editor, PageView{}, kPageLight, kPageOffset);
    std::optional<draw::Point> at;
    for (const draw::primitive::Text& shown : all_of<draw::primitive::Text>(drawn.primitives)) {
      const auto* page_text = dynamic_cast<const PageText*>(shown.source.get());
      if (page_text && page_text->layout().identity == laid_out.text_layout.identity) at = shown.origin;
    }
    ASSERT_TRUE(at) << c.name;
    const BoxPlacement& box = laid_out.text_layout.boxes.front();
    const TextLine& line = laid_out.text_layout.lines[box.line];
    const auto image = drawn_page(c.name, *editor, kPageLight);
    ASSERT_TRUE(image) << c.name;
    const auto x0 = static_cast<std::uint32_t>(std::ceil(at->x + box.x + laid_out.equations.front().width));
    const auto y0 = static_cast<std::uint32_t>(std::max(0.0f, at->y + line.top));
    const auto y1 = std::min(image->height, static_cast<std::uint32_t>(at->y + line.top + line.height) + 1);
    ASSERT_LT(x0 + 12, image->width) << c.name;
    std::size_t inked = 0;
    const auto& bytes = image->rgba;
    for (std::uint32_t y = y0; y < y1; ++y) {
      for (std::uint32_t x = x0; x < x0 + 12; ++x) {
        const std::size_t i = (std::size_t{y} * image->width + x) * 4;
        if (bytes[i] < 250 || bytes[i + 1] < 250 || bytes[i + 2] < 250) ++inked;
      }
    }
    EXPECT_EQ(inked, 0u) << c.name;
  }
}

}  // namespace page_drawing_test
}  // namespace
