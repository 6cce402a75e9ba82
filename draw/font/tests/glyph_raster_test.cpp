#include "draw/font/glyph_raster.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "draw/font/tests/shaped_text.hpp"

namespace draw {
namespace {
namespace glyph_raster_test {

TEST(GlyphMasks, LuminanceTablesCorrectDarkTextMost) {
  // White text is left alone; every darker level raises partial coverage more.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(luminance_table(16)[i], i);
  for (std::uint8_t level = 0; level < 16; ++level) {
    const auto& table = luminance_table(level);
    EXPECT_EQ(table[0], 0) << int(level);
    EXPECT_EQ(table[255], 255) << int(level);
    for (int i = 1; i < 255; ++i) EXPECT_GE(table[i], luminance_table(level + 1)[i]) << int(level) << " " << i;
  }
  EXPECT_EQ(luminance_table(0)[128], 201);
  EXPECT_GT(luminance_table(0)[128], luminance_table(8)[128]);

  struct Case {
    const char* name;
    LinearRgba colour;
    std::uint8_t level;
  };
  const Case cases[] = {
      {"black", {0, 0, 0, 1}, 0},
      {"white", {1, 1, 1, 1}, 16},
      {"mid grey", {0.214f, 0.214f, 0.214f, 1}, 8},
      {"red", {0.5f, 0, 0, 1}, 6},
      {"a green of the red's luminance", {0, 0.5f * 0.2126f / 0.7152f, 0, 1}, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(luminance_level(c.colour), c.level) << c.name;
}

// What FreeType itself reads of a glyph in font units: its contours, its advance and its off-curve
// points (the controls of quadratic arcs).
struct RawGlyph {
  int contours = 0;
  std::int32_t advance = 0;
  std::vector<Point> controls;
};

RawGlyph raw_glyph(const std::string& path, std::uint32_t glyph) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  const auto bytes = testing::font_file(path)->bytes();
  FT_Face face = nullptr;
  RawGlyph raw;
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0 &&
      FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0) {
    const FT_Outline& outline = face->glyph->outline;
    raw.contours = face->glyph->format == FT_GLYPH_FORMAT_OUTLINE ? outline.n_contours : 0;
    raw.advance = static_cast<std::int32_t>(face->glyph->metrics.horiAdvance);
    for (int i = 0; i < outline.n_points && raw.contours > 0; ++i) {
      if (FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_CONIC) {
        raw.controls.push_back({static_cast<float>(outline.points[i].x), static_cast<float>(outline.points[i].y)});
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return raw;
}

std::uint32_t glyph_of(const std::string& path, const char* text) {
  return testing::shape_line(path, 0, text, 16, 0, 0).glyphs.at(0).id;
}

// An outline is a closed contour for each of the glyph's, in font units. A quadratic arc comes back as
// the cubic of the same curve: its two controls two thirds of the way from its ends to the arc's one.
TEST(GlyphOutlines, ContoursAreClosedAndQuadraticArcsBecomeTheSameCubics) {
  const std::string type1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
  struct Case {
    const char* name;
    std::string path;
    const char* text;
    bool quadratic;
  };
  const Case cases[] = {
      {"a TrueType o", testing::kLatinFont, "o", true},
      {"a TrueType space", testing::kLatinFont, " ", false},
      {"a Type 1 o", type1, "o", false},
      {"a Type 1 ampersand", type1, "&", false},
      {"a colour bitmap", testing::kEmojiFont, "\xf0\x9f\x91\x8d", false},
  };
  FontFaces faces;
  for (const Case& c : cases) {
    if (!std::filesystem::exists(c.path)) GTEST_SKIP() << c.path << " is not installed";
    const std::uint32_t glyph = glyph_of(c.path, c.text);
    const RawGlyph raw = raw_glyph(c.path, glyph);
    const auto outline = faces.outline(testing::font_file(c.path), 0, glyph);
    ASSERT_TRUE(outline) << c.name;
    EXPECT_EQ(outline->advance, raw.advance) << c.name;
    EXPECT_EQ(std::ranges::count(outline->verbs, GlyphOutline::Verb::Move), raw.contours) << c.name;
    EXPECT_EQ(std::ranges::count(outline->verbs, GlyphOutline::Verb::Close), raw.contours) << c.name;
    if (!outline->verbs.empty()) {
      EXPECT_EQ(outline->verbs.front(), GlyphOutline::Verb::Move) << c.name;
      EXPECT_EQ(outline->verbs.back(), GlyphOutline::Verb::Close) << c.name;
    }
    std::size_t at = 0, cubics = 0;
    Point pen;
    for (const GlyphOutline::Verb verb : outline->verbs) {
      const Point* p = outline->points.data() + at;
      if (verb == GlyphOutline::Verb::Cubic && c.quadratic) {  // a Type 1 face's cubics are its own
        ++cubics;
        const Point from_start{pen.x + 1.5f * (p[0].x - pen.x), pen.y + 1.5f * (p[0].y - pen.y)};
        const Point from_end{p[2].x + 1.5f * (p[1].x - p[2].x), p[2].y + 1.5f * (p[1].y - p[2].y)};
        EXPECT_NEAR(from_start.x, from_end.x, 0.01f) << c.name;
        EXPECT_NEAR(from_start.y, from_end.y, 0.01f) << c.name;
        const bool a_control = std::ranges::any_of(raw.controls, [&](const Point& q) {
          return std::fabs(q.x - from_start.x) < 0.01f && std::fabs(q.y - from_start.y) < 0.01f;
        });
        EXPECT_TRUE(a_control) << c.name << ": " << from_start.x << ", " << from_start.y;
      }
      const std::size_t taken = verb == GlyphOutline::Verb::Cubic ? 3 : verb == GlyphOutline::Verb::Close ? 0 : 1;
      if (taken > 0) pen = p[taken - 1];
      at += taken;
    }
    EXPECT_EQ(at, outline->points.size()) << c.name;
    EXPECT_EQ(cubics > 0, c.quadratic) << c.name;
  }
}

// A face of bitmaps alone, as BDF and PCF faces are: an 8-pixel strike of one glyph, its upper left and
// lower right quarters filled.
std::shared_ptr<const testing::BytesFont> strike_font() {
  const std::string bdf =
      "STARTFONT 2.1\nFONT -made-strike-medium-r-normal--8-80-72-72-c-80-iso10646-1\nSIZE 8 72 72\n"
      "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 3\nPIXEL_SIZE 8\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\n"
      "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
      "F0\nF0\nF0\nF0\n0F\n0F\n0F\n0F\nENDCHAR\nENDFONT\n";
  return std::make_shared<testing::BytesFont>(std::vector<std::uint8_t>(bdf.begin(), bdf.end()), 0xb1f);
}

TEST(GlyphStrikes, APlainStrikeDrawsItsBitmapAtTheSizeAskedFor) {
  struct Case {
    const char* name;
    float pixel_size;
    bool bold;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"the strike's own size", 8, false, 8, 8},
      {"twice the strike", 16, false, 16, 16},
      {"bold: a pixel wider", 8, true, 9, 8},
  };
  FontFaces faces;
  const auto font = strike_font();
  const auto summary = faces.open(font, 0);
  ASSERT_TRUE(summary);
  ASSERT_FALSE(summary->scalable);
  for (const Case& c : cases) {
    GlyphKeyView key;
    key.font = font->identity();
    key.pixel_size = c.pixel_size;
    key.glyph = 1;  // the face's first glyph after its missing-glyph slot
    key.bold = c.bold;
    key.luminance_level = 16;  // coverage as it is
    const auto image = faces.rasterize(key, font, 1024);
    ASSERT_TRUE(image) << c.name;
    ASSERT_EQ(image->content, AtlasContent::Mask) << c.name;
    ASSERT_EQ(image->width, c.width) << c.name;
    ASSERT_EQ(image->height, c.height) << c.name;
    const auto at = [&](double fx, double fy) {
      const auto x = static_cast<std::size_t>(fx * (c.pixel_size - 1)), y = static_cast<std::size_t>(fy * (c.pixel_size - 1));
      return image->pixels[y * image->width + x];
    };
    EXPECT_GT(at(0.2, 0.2), 200) << c.name;  // upper left: filled
    EXPECT_LT(at(0.8, 0.2), 55) << c.name;   // upper right: empty
    EXPECT_LT(at(0.2, 0.8), 55) << c.name;
    EXPECT_GT(at(0.8, 0.8), 200) << c.name;
    EXPECT_EQ(image->top, static_cast<std::int32_t>(c.pixel_size)) << c.name;
  }
}

}  // namespace glyph_raster_test
}  // namespace
}  // namespace draw
