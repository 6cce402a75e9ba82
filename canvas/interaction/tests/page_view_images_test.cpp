// A page opened for the view and drawn headless through the renderer the way the application does it:
// opened with open_page_view, put into a page canvas, zoomed to 25 %, 100 % and 400 % (the last a window
// over the first outline), its pictures asked for with request_visible_pictures on the "page pictures"
// thread until they are in, then drawn with draw_page_content and the outline drawing, light and dark.
// The page: template art written by our own writer (a whole-page notebook, a title band and a margin
// border), three pictures written by our own encoders (two PNG, one JPEG), a title and two outlines.
// Compared with testdata/canvas/:
//   page_view_typing_*: the active outline framed (grab bar, width handle) with a squiggle under two
//     misspelt words, pre-edit text underlined and the caret after it; the second outline framed under
//     the pointer;
//   page_view_selection_*: a selection across two paragraphs of the active outline.
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/editor/tests/spelling_fixture.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/gpu/page/background/art_table.hpp"
#include "canvas/gpu/page/picture/picture_jobs.hpp"
#include "canvas/interaction/page_frame.hpp"
#include "canvas/interaction/tests/canvas_fixture.hpp"
#include "canvas/interaction/tests/canvas_snapshot.hpp"
#include "draw/picture/encoder.hpp"
#include "draw/render/tests/view_frame.hpp"

namespace {
namespace page_view_images_test {

using namespace canvas;
using namespace canvas::testing;

constexpr std::size_t kAllowedPixels = 16;
constexpr float kPageWidth = 612, kPageHeight = 792;

const PageColors kLight{{1, 1, 1, 1}, {0, 0, 0, 1}, {0.05f, 0.35f, 0.9f, 1}, {0.6f, 0.75f, 1, 1}};
const PageColors kDark{{0.012f, 0.013f, 0.016f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.3f, 0.6f, 1, 1}, {0.08f, 0.16f, 0.35f, 1}};

// The template art of the page: name, place and size in points.
struct ArtPlace {
  const char* name;
  float x, y, width, height;
};
constexpr ArtPlace kArt[] = {
    {"notebook", 0, 0, kPageWidth, kPageHeight},  // JPEG with the comment marker
    {"blue-wave-title", 32, 8, 547, 43},          // JPEG
    {"rainbow-border", 6, 120, 29, 399},          // palette PNG with the text chunk
};

// A picture of the page: its own pixel size, its place and size in points, and how it is written.
struct PicturePlace {
  std::uint32_t pixels_wide, pixels_high;
  float x, y, width, height;
  bool jpeg;
};
constexpr PicturePlace kPictures[] = {
    {240, 180, 340, 110, 120, 90, false},
    {320, 240, 60, 420, 160, 120, true},
    {24, 24, 70, 200, 48, 48, false},  // upscaled at 100 % and beyond: decoded at its own size
};

// Diagonal colour bands inside a dark border, so that placement, scaling and cropping show.
std::vector<std::uint8_t> banded_rgb(std::uint32_t width, std::uint32_t height, std::size_t channels, int tint) {
  std::vector<std::uint8_t> bytes(std::size_t{width} * height * channels);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &bytes[(std::size_t{y} * width + x) * channels];
      const bool border = x < 2 || y < 2 || x + 2 >= width || y + 2 >= height;
      const std::uint32_t band = (x + y) / 8 % 3;
      p[0] = border ? 30 : static_cast<std::uint8_t>(band == 0 ? 230 : 60 + tint);
      p[1] = border ? 30 : static_cast<std::uint8_t>(band == 1 ? 170 : 90);
      p[2] = border ? 30 : static_cast<std::uint8_t>(band == 2 ? 220 : 80 + tint);
      if (channels == 4) p[3] = 255;
    }
  }
  return bytes;
}

onestore::Image placed_image(Ids& ids, float x, float y, float width, float height, std::vector<std::uint8_t> bytes,
                             bool background) {
  onestore::Image image = picture_object(ids, x, y, width, height, false);
  image.bytes = onestore::SharedBytes(std::move(bytes));
  image.background = background;
  return image;
}

struct ViewPage {
  std::optional<PageCanvas> canvas;
  ExGuid first, second;
  std::vector<ExGuid> art, pictures;  // in the order of kArt and kPictures
};

ViewPage view_page() {
  ViewPage page;
  Ids ids;
  std::vector<onestore::PageObject> objects;
  for (const ArtPlace& art : kArt) {
    std::optional<std::vector<std::uint8_t>> bytes = encode_template_art(art.name);
    EXPECT_TRUE(bytes) << art.name;
    if (!bytes) return page;
    objects.push_back(placed_image(ids, art.x, art.y, art.width, art.height, std::move(*bytes), true));
    page.art.push_back(std::get<onestore::Image>(objects.back()).id);
  }
  objects.push_back(title_object(ids, "Page view"));
  objects.push_back(text_outline(ids,
                                 {"Helo wrld, a paragraph with two misspellings", "A second paragraph",
                                  "A third paragraph"},
                                 60, 110, 250));
  objects.push_back(text_outline(ids, {"The second outline", "beside the pictures"}, 340, 260, 220));
  int tint = 0;
  for (const PicturePlace& p : kPictures) {
    std::optional<std::vector<std::uint8_t>> bytes =
        p.jpeg ? draw::encode_rgb_jpeg(p.pixels_wide, p.pixels_high, banded_rgb(p.pixels_wide, p.pixels_high, 3, tint), 90)
               : draw::encode_rgba_png(p.pixels_wide, p.pixels_high, banded_rgb(p.pixels_wide, p.pixels_high, 4, tint));
    tint += 60;
    EXPECT_TRUE(bytes);
    if (!bytes) return page;
    objects.push_back(placed_image(ids, p.x, p.y, p.width, p.height, std::move(*bytes), false));
    page.pictures.push_back(std::get<onestore::Image>(objects.back()).id);
  }
  auto opened = open_page_view(page_of(std::move(objects)), editor_context());
  EXPECT_TRUE(opened) << (opened ? "" : debug_text(opened.error()));
  if (!opened) return page;
  for (const EditableOutline& outline : opened->editor.outlines) {
    if (outline.title) continue;
    (page.first == ExGuid{} ? page.first : page.second) = outline.identity;
  }
  EXPECT_TRUE(focus_outline(opened->editor, page.first));
  page.canvas.emplace(new_canvas(std::move(opened->editor), editor_context(), std::move(opened->pictures), {0, 0},
                                 {816, 1056}, kClickInterval, 1.0f));
  return page;
}

bool dark_colors(const PageColors& colors) { return &colors == &kDark; }

double mean_lightness(const draw::RgbaImage& image) {
  const std::span<const std::uint8_t> pixels = image.bytes();
  double sum = 0;
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
  return sum / (3.0 * static_cast<double>(pixels.size() / 4));
}

// The art is the table's design, rendered at the zoom's level within the art budget, the dark render
// recoloured; each visible picture is decoded at the size its place wants at that level.
void expect_pictures_in(const ViewPage& page, const PageColors& colors, const std::string& name) {
  const PageCanvas& canvas = *page.canvas;
  const PagePictures& set = canvas.pictures->set;
  const float level = scale_level(canvas.zoom);
  for (std::size_t i = 0; i < std::size(kArt); ++i) {
    const auto found = set.template_art.find(page.art[i]);
    ASSERT_NE(found, set.template_art.end()) << name << ": " << kArt[i].name << " not recognised";
    const TemplateArtEntry& entry = found->second;
    EXPECT_EQ(entry.art, find_template_art(kArt[i].name)->art) << name << ": " << kArt[i].name;
    EXPECT_EQ(entry.width, kArt[i].width);
    EXPECT_EQ(entry.height, kArt[i].height);
    const ArtSlot& slot = dark_colors(colors) ? entry.dark : entry.light;
    ASSERT_TRUE(slot.ready) << name << ": " << kArt[i].name;
    EXPECT_EQ(slot.ready->variant, dark_colors(colors) ? ArtVariant::Kind::Dark : ArtVariant::Kind::Light);
    const float art_level = clamped_art_level(entry.width, entry.height, level);
    EXPECT_EQ(slot.ready->image.width(), art_pixels(entry.width, art_level)) << name << ": " << kArt[i].name;
    EXPECT_EQ(slot.ready->image.height(), art_pixels(entry.height, art_level)) << name << ": " << kArt[i].name;
    if (dark_colors(colors) && entry.light.ready) {
      EXPECT_LT(mean_lightness(slot.ready->image), mean_lightness(entry.light.ready->image))
          << name << ": " << kArt[i].name << " is not recoloured dark";
    }
  }
  const float z = canvas.zoom;
  const float vx0 = -canvas.scroll.x / z, vy0 = -canvas.scroll.y / z;
  const float vx1 = vx0 + static_cast<float>(canvas.viewport.width) / z;
  const float vy1 = vy0 + static_cast<float>(canvas.viewport.height) / z;
  for (std::size_t i = 0; i < std::size(kPictures); ++i) {
    const PicturePlace& p = kPictures[i];
    if (p.x >= vx1 || p.x + p.width <= vx0 || p.y >= vy1 || p.y + p.height <= vy0) continue;
    const auto found = set.pictures.find(page.pictures[i]);
    ASSERT_NE(found, set.pictures.end()) << name << ": picture " << i;
    EXPECT_EQ(found->second.width, p.pixels_wide);
    EXPECT_EQ(found->second.height, p.pixels_high);
    ASSERT_TRUE(found->second.decoded) << name << ": picture " << i;
    const auto wanted = wanted_pixel_size(p.width, p.height, level, p.pixels_wide, p.pixels_high);
    ASSERT_TRUE(wanted);
    EXPECT_EQ(found->second.decoded->image.width(), wanted->width) << name << ": picture " << i;
    EXPECT_EQ(found->second.decoded->image.height(), wanted->height) << name << ": picture " << i;
  }
}

// Each art render and each decoded picture is drawn once, at the place of its object.
void expect_drawn_pictures(const ViewPage& page, const std::vector<draw::RenderPrimitive>& out, bool dark,
                           const std::string& name) {
  const PagePictures& set = page.canvas->pictures->set;
  const auto drawn_at = [&](const draw::RgbaImage& image) {
    std::vector<draw::Rectangle> rects;
    for (const auto& p : out) {
      if (const auto* picture = std::get_if<draw::primitive::Picture>(&p); picture && picture->picture == image) {
        rects.push_back(picture->rect);
      }
    }
    return rects;
  };
  for (std::size_t i = 0; i < std::size(kArt); ++i) {
    const TemplateArtEntry& entry = set.template_art.at(page.art[i]);
    const ArtSlot& slot = dark ? entry.dark : entry.light;
    const ArtPlace& a = kArt[i];
    EXPECT_EQ(drawn_at(slot.ready->image), (std::vector{draw::Rectangle{a.x, a.y, a.x + a.width, a.y + a.height}}))
        << name << ": " << a.name;
  }
  for (std::size_t i = 0; i < std::size(kPictures); ++i) {
    const PagePicture& picture = set.pictures.at(page.pictures[i]);
    if (!picture.decoded) continue;
    const PicturePlace& p = kPictures[i];
    EXPECT_EQ(drawn_at(picture.decoded->image), (std::vector{draw::Rectangle{p.x, p.y, p.x + p.width, p.y + p.height}}))
        << name << ": picture " << i;
  }
}

void expect_drawing(const std::string& name, const ViewPage& page, const PageColors& colors, OutlinePreview preview,
                    const ParagraphFindings& findings) {
  const PageCanvas& canvas = *page.canvas;
  const PageView view = canvas_page_view(canvas);
  const FrameRanges ranges = frame_ranges(canvas);
  const OutlineDrawingContext context = outline_drawing_context(canvas, colors, std::move(preview), ranges, &findings, &view);
  const ThemeColors theme = theme_pair(colors);
  std::vector<draw::RenderPrimitive> out;
  auto drawn = draw_page_content(view, out, canvas.pictures->origin, &canvas.editor, std::nullopt, theme,
                                 outline_drawing(context));
  ASSERT_TRUE(drawn) << name << ": " << display_text(*drawn.error());
  expect_drawn_pictures(page, out, dark_colors(colors), name);
  const float z = canvas.zoom;
  const draw::TargetSize size{canvas.viewport.width, canvas.viewport.height};
  const auto frame = draw::testing::draw_view_frame(std::move(out), size, z, canvas.scroll, theme.page);
  ASSERT_TRUE(frame.result) << name;
  EXPECT_TRUE(draw::testing::matches_reference(name, frame.image, kAllowedPixels, "../canvas")) << name;
}

struct Zoom {
  const char* name;
  float level;  // of 100 %
  bool window;  // a window over the first outline rather than the whole page
};
constexpr Zoom kZooms[] = {{"25", 0.25f, false}, {"100", 1, false}, {"400", 4, true}};

// Shows the zoom the way the user gets there: the viewport, the zoom level, then the scroll bars.
void show_zoom(PageCanvas& canvas, const Zoom& zoom) {
  const float z = zoom.level * 96 / 72;
  const ViewportSize viewport = zoom.window ? ViewportSize{960, 720}
                                            : ViewportSize{static_cast<std::uint32_t>(std::ceil(kPageWidth * z)),
                                                           static_cast<std::uint32_t>(std::ceil(kPageHeight * z))};
  (void)set_viewport_size(canvas, viewport);
  (void)set_zoom(canvas, zoom.level);
  ASSERT_FLOAT_EQ(canvas.zoom, z);
  const draw::Point top_left = zoom.window ? draw::Point{50, 100} : draw::Point{0, 0};
  (void)scroll_to(canvas, 0, top_left.x * z);
  (void)scroll_to(canvas, 1, top_left.y * z);
  ASSERT_FLOAT_EQ(canvas.scroll.x, -top_left.x * z);
  ASSERT_FLOAT_EQ(canvas.scroll.y, -top_left.y * z);
}

void expect_page_images(const std::string& prefix, ViewPage& page, const std::optional<ExGuid>& hovered) {
  const ParagraphFindings findings = words_misspelt({"Helo", "wrld"});
  for (const Zoom& zoom : kZooms) {
    ASSERT_NO_FATAL_FAILURE(show_zoom(*page.canvas, zoom));
    for (const auto& [theme, colors] : {std::pair{"light", &kLight}, std::pair{"dark", &kDark}}) {
      const std::string name = prefix + zoom.name + "_" + theme;
      settle_canvas_pictures(*page.canvas, *colors);
      ASSERT_NO_FATAL_FAILURE(expect_pictures_in(page, *colors, name));
      OutlinePreview preview;
      if (hovered) preview = outline_preview::Hover{*hovered};
      expect_drawing(name, page, *colors, preview, findings);
    }
  }
}

// A picture whose header reads but whose pixels do not decode is shown as the placeholder that says so,
// not as a bare grey box.
TEST(PageViewImages, APictureThatDoesNotDecodeIsShownAsUnavailable) {
  Ids ids;
  std::optional<std::vector<std::uint8_t>> bytes = draw::encode_rgba_png(40, 30, banded_rgb(40, 30, 4, 0));
  ASSERT_TRUE(bytes);
  // The signature and the header chunk (33 bytes) stay; the pixel data behind them is spoiled.
  for (std::size_t i = 48; i + 12 < bytes->size(); ++i) (*bytes)[i] ^= 0x5A;
  auto canvas = canvas_of(page_of({title_object(ids, "Broken"), placed_image(ids, 60, 110, 120, 90, std::move(*bytes), false)}));
  ASSERT_TRUE(canvas);
  settle_canvas_pictures(*canvas, kLight);
  std::vector<std::string> captions;
  for (const CanvasObject& object : canvas->editor.objects)
    if (const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object)) captions.push_back(placeholder->box.caption);
  EXPECT_EQ(captions, std::vector<std::string>{"Image unavailable\nRead-only"});
}

TEST(PageViewImages, TypingWithCaretPreeditAndSquiggles) {
  ViewPage page = view_page();
  ASSERT_TRUE(page.canvas);
  // The caret after "A second", then pre-edit text typed there.
  put_caret(*page.canvas, 1, 8);
  ASSERT_TRUE(show_preedit(page.canvas->editor, editor_context(), " ime", 4, 4));
  expect_page_images("page_view_typing_", page, page.second);
}

TEST(PageViewImages, SelectionAcrossParagraphs) {
  ViewPage page = view_page();
  ASSERT_TRUE(page.canvas);
  ASSERT_TRUE(set_selection(page.canvas->editor, OutlineSelection{0, 11, 1, 8, 0, 0}));
  expect_page_images("page_view_selection_", page, std::nullopt);
}

}  // namespace page_view_images_test
}  // namespace
