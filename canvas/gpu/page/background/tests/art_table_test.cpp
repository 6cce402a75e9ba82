#include "canvas/gpu/page/background/art_table.hpp"

#include <gtest/gtest.h>
#include <librsvg/rsvg.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "canvas/template/designs.hpp"

namespace {
namespace art_table_test {

using canvas::TemplateArtSource;

constexpr std::array<std::string_view, 71> kNames = {
    "bamboo", "binoculars-corner", "black-and-green-title", "blue-bubbles-corner-margin",
    "blue-bubbles-corner-top", "blue-clouds", "blue-dots", "blue-flow", "blue-mist-margin", "blue-stripe-title",
    "blue-stripes", "blue-swirls", "blue-wave-title", "blue-waves", "books", "bouquet", "boxes", "boxes-shadow",
    "bubbles", "bubbles-margin-margin", "bubbles-margin-top", "buildings", "chain-title", "circles", "clock",
    "columns", "computer", "cyan-title", "day-planner", "fireworks", "flat-squares", "flowers-and-hearts",
    "glasses-corner", "globe", "graph", "green-stripes", "hearts", "ivy", "large-push-pins", "light-bulb-corner",
    "lilies", "math", "math-science-class-notes", "networking", "notebook", "orange-margin", "paper", "paws-cyan",
    "pencil-and-notebook", "pens", "pixel", "pixel-blends", "plain-and-simple", "purple-clouds", "pushpins-corner",
    "rainbow", "rainbow-border", "rainbow-mini-border", "recipe", "red-and-black-margin", "side-stripes",
    "small-push-pins", "sparks", "stars", "swirls", "tiles", "triangles-title-margin", "triangles-title-top",
    "tulips", "window-reflection", "writing"};

constexpr std::array<std::string_view, 19> kPngNames = {
    "blue-flow", "boxes", "boxes-shadow", "bubbles", "chain-title", "circles", "fireworks",
    "flat-squares", "graph", "hearts", "networking", "paws-cyan", "pixel", "pixel-blends",
    "pushpins-corner", "rainbow-border", "rainbow-mini-border", "stars", "swirls"};

// Stock pictures of these two exist saved with either line end.
constexpr std::array<std::string_view, 2> kCrlfNames = {"blue-flow", "swirls"};

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, 32> digest{};
  unsigned length = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(length, digest.size());
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The quoted value of every `name="..."` attribute in the text.
std::vector<std::string_view> attribute_values(std::string_view text, std::string_view name) {
  std::vector<std::string_view> values;
  const std::string key = " " + std::string(name) + "=\"";
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    const std::size_t start = at + key.size();
    const std::size_t end = text.find('"', start);
    if (end == std::string_view::npos) break;
    values.push_back(text.substr(start, end - start));
  }
  return values;
}

struct Parsed {
  RsvgHandle* handle = nullptr;
  explicit Parsed(std::string_view art) {
    GError* error = nullptr;
    handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(art.data()), art.size(), &error);
    if (error != nullptr) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
  }
  ~Parsed() {
    if (handle != nullptr) g_object_unref(handle);
  }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
};

TEST(ArtTable, HoldsTheNamesInOrderWithTheirEncodings) {
  const auto table = canvas::template_art_table();
  ASSERT_EQ(table.size(), kNames.size());
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].name, kNames[i]) << "entry " << i;
    EXPECT_TRUE(seen.insert(table[i].name).second) << table[i].name;
    const bool png = std::ranges::find(kPngNames, table[i].name) != kPngNames.end();
    EXPECT_EQ(table[i].jpeg, !png) << table[i].name;
  }
}

TEST(ArtTable, FindsOnlyExactNames) {
  for (std::string_view name : kNames) {
    const TemplateArtSource* found = canvas::find_template_art(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->name, name);
  }
  for (std::string_view name : {"Bamboo", "bamboo ", "", "blue", "writing-"}) {
    EXPECT_EQ(canvas::find_template_art(name), nullptr) << name;
  }
}

TEST(ArtTable, DigestsAreThoseOfTheDrawingsSavedAsFiles) {
  std::set<std::string_view> seen;
  for (const TemplateArtSource& entry : canvas::template_art_table()) {
    const bool crlf = std::ranges::find(kCrlfNames, entry.name) != kCrlfNames.end();
    ASSERT_EQ(entry.digests.size(), crlf ? 2u : 1u) << entry.name;
    for (std::string_view digest : entry.digests) {
      EXPECT_EQ(digest.size(), 64u) << entry.name;
      EXPECT_TRUE(std::ranges::all_of(digest, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
          << entry.name;
      EXPECT_TRUE(seen.insert(digest).second) << "digest of " << entry.name << " is not unique";
    }
    EXPECT_EQ(entry.digests[0], sha256_hex(entry.art)) << entry.name;
    if (crlf) {
      EXPECT_NE(entry.art.find('\n'), std::string_view::npos) << entry.name;
      EXPECT_EQ(entry.digests[1], sha256_hex(with_crlf(entry.art))) << entry.name;
    }
  }
}

TEST(ArtTable, DrawingsAreSelfContainedSvg) {
  std::size_t total = 0;
  for (const TemplateArtSource& entry : canvas::template_art_table()) {
    const std::string_view art = entry.art;
    total += art.size();
    EXPECT_LT(art.size(), 10'000u) << entry.name;
    EXPECT_TRUE(art.starts_with("<svg ")) << entry.name;
    EXPECT_NE(art.find("preserveAspectRatio=\"none\""), std::string_view::npos) << entry.name;
    // Nothing that needs fonts, other files or a script.
    for (std::string_view banned : {"<text", "<image", "<script", "<foreignObject", "http://www.w3.org/1999/xlink",
                                    "href=", "@import", "<style", "\r"}) {
      EXPECT_EQ(art.find(banned), std::string_view::npos) << entry.name << " has " << banned;
    }
  }
  EXPECT_LT(total, 250'000u);
}

// The dark theme recolours exactly the six-digit colours; a colour in any other form would stay light on a
// dark page, and a reference that reads as one would be rewritten.
TEST(ArtTable, ColoursAreSixDigitHex) {
  for (const TemplateArtSource& entry : canvas::template_art_table()) {
    for (std::string_view attribute : {"fill", "stroke", "stop-color"}) {
      for (std::string_view value : attribute_values(entry.art, attribute)) {
        const bool colour = value.size() == 7 && value[0] == '#' &&
                            std::all_of(value.begin() + 1, value.end(),
                                        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        const bool reference = value.starts_with("url(#") && value.ends_with(")");
        EXPECT_TRUE(colour || reference || value == "none") << entry.name << ": " << attribute << "=" << value;
      }
    }
    for (std::size_t at = entry.art.find('#'); at != std::string_view::npos; at = entry.art.find('#', at + 1)) {
      const std::string_view rest = entry.art.substr(at + 1);
      const bool six = rest.size() > 6 && std::all_of(rest.begin(), rest.begin() + 6, is_hex) && rest[6] == '"';
      const bool reference = entry.art.substr(0, at).ends_with("url(");
      EXPECT_TRUE(six != reference) << entry.name << " at " << at;
      if (reference) {
        const std::string_view id = rest.substr(0, rest.find(')'));
        EXPECT_FALSE(id.size() >= 6 && std::all_of(id.begin(), id.begin() + 6, is_hex)) << entry.name << ": " << id;
      }
    }
  }
}

TEST(ArtTable, EveryDrawingParsesHasASizeAndStaysPale) {
  for (const TemplateArtSource& entry : canvas::template_art_table()) {
    SCOPED_TRACE(std::string(entry.name));
    Parsed parsed(entry.art);
    ASSERT_NE(parsed.handle, nullptr);
    gboolean has_width = false, has_height = false, has_viewbox = false;
    RsvgLength width{}, height{};
    RsvgRectangle viewbox{};
    rsvg_handle_get_intrinsic_dimensions(parsed.handle, &has_width, &width, &has_height, &height, &has_viewbox,
                                         &viewbox);
    ASSERT_TRUE(has_viewbox);
    EXPECT_GT(viewbox.width, 0);
    EXPECT_GT(viewbox.height, 0);
    gdouble pixel_width = 0, pixel_height = 0;
    ASSERT_TRUE(rsvg_handle_get_intrinsic_size_in_pixels(parsed.handle, &pixel_width, &pixel_height));
    EXPECT_GT(pixel_width, 0);
    EXPECT_GT(pixel_height, 0);

    // Drawn over white, the art leaves the page light enough to write on.
    constexpr int kSide = 64;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    const RsvgRectangle viewport{0, 0, kSide, kSide};
    GError* error = nullptr;
    EXPECT_TRUE(rsvg_handle_render_document(parsed.handle, cairo, &viewport, &error));
    if (error != nullptr) g_error_free(error);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    double lightness = 0;
    bool drawn = false;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const auto* pixel = reinterpret_cast<const std::uint32_t*>(data + y * stride) + x;
        const double r = (*pixel >> 16) & 255, g = (*pixel >> 8) & 255, b = *pixel & 255;
        drawn = drawn || (*pixel & 0xffffff) != 0xffffff;
        lightness += (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
      }
    }
    EXPECT_TRUE(drawn);
    EXPECT_GT(lightness / (kSide * kSide), 0.8);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
  }
}

TEST(ArtTable, HoldsEveryArtTheDesignsPlace) {
  for (const canvas::TemplateDesign& design : canvas::template_designs()) {
    for (const canvas::TemplateArt& art : design.art) {
      EXPECT_NE(canvas::find_template_art(art.name), nullptr) << design.name << ": " << art.name;
    }
  }
}

}  // namespace art_table_test
}  // namespace
