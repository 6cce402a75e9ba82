#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

#include "canvas/gpu/page/background/art.hpp"
#include "canvas/gpu/page/background/art_table.hpp"
#include "canvas/gpu/page/background/neuquant.hpp"
#include "canvas/gpu/page/background/rasterize.hpp"
#include "canvas/gpu/page/background/recognise.hpp"
#include "canvas/gpu/page/background/tests/art_fixture.hpp"

namespace {
namespace encode_test {

using namespace art_fixture;

const std::string kMarker(canvas::kTemplateArtMarker);

// The zlib stream of a PNG's image data, inflated.
Bytes inflated_image_data(const Bytes& png) {
  Bytes stream;
  for (const Chunk& chunk : png_chunks(png)) {
    if (chunk.type == "IDAT") stream.insert(stream.end(), png.begin() + chunk.offset, png.begin() + chunk.offset + chunk.length);
  }
  Bytes out(1 << 16);
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  std::size_t produced = 0;
  for (int status = Z_OK; status == Z_OK;) {
    if (produced == out.size()) out.resize(out.size() * 2);
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(out.size() - produced);
    status = inflate(&z, Z_NO_FLUSH);
    produced = out.size() - z.avail_out;
    EXPECT_TRUE(status == Z_OK || status == Z_STREAM_END) << status;
  }
  inflateEnd(&z);
  out.resize(produced);
  return out;
}

// The art rasterized at its own size and laid on white, as RGBA.
std::vector<std::uint8_t> on_white(std::string_view art, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba = canvas::rasterize_art(art, width, height);
  for (std::size_t at = 0; at < rgba.size(); at += 4) {
    const std::uint32_t a = rgba[at + 3];
    for (int c = 0; c < 3; ++c) rgba[at + c] = static_cast<std::uint8_t>((rgba[at + c] * a + (255 - a) * 255 + 127) / 255);
    rgba[at + 3] = 255;
  }
  return rgba;
}

double mean_difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return sum / static_cast<double>(a.size());
}

// Every entry is written in its own format with its marker, the marker alone recognises it again, and
// the picture shows the art.
TEST(TemplateArtEncode, EveryEntryIsRecognisedBackByItsMarker) {
  for (const canvas::TemplateArtSource& source : canvas::template_art_table()) {
    SCOPED_TRACE(std::string(source.name));
    const auto bytes = canvas::encode_template_art(source.name);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(canvas::art_by_digest(canvas::sha256_hex(*bytes)), nullptr) << "recognised by its marker, not a digest";
    EXPECT_EQ(canvas::art_by_marker(*bytes), &source);
    auto entry = canvas::recognise_template_art(picture_of(*bytes));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->art.data(), source.art.data());

    const canvas::ArtPixelSize own = canvas::art_pixel_size(source.art);
    const auto width = static_cast<std::uint32_t>(std::round(own.width));
    const auto height = static_cast<std::uint32_t>(std::round(own.height));
    EXPECT_EQ(draw::image_dimensions(*bytes), (draw::PictureSize{width, height}));
    if (source.jpeg) {
      const auto segments = jpeg_segments(*bytes);
      ASSERT_GE(segments.size(), 2u);
      EXPECT_EQ(segments[0].marker, 0xE0) << "the JFIF segment first";
      EXPECT_EQ(segments[1].marker, 0xFE) << "the comment right after it";
      const std::string comment(bytes->begin() + static_cast<std::ptrdiff_t>(segments[1].offset + 4),
                                bytes->begin() + static_cast<std::ptrdiff_t>(segments[1].offset + 2 + segments[1].length));
      EXPECT_EQ(comment, kMarker + " " + std::string(source.name));
    } else {
      const auto chunks = png_chunks(*bytes);
      ASSERT_FALSE(chunks.empty());
      EXPECT_EQ((*bytes)[chunks[0].offset + 9], 3) << "indexed colour";
      const auto text = std::ranges::find(chunks, "tEXt", &Chunk::type);
      ASSERT_NE(text, chunks.end());
      EXPECT_LT(text - chunks.begin(), std::ranges::find(chunks, "IDAT", &Chunk::type) - chunks.begin());
      EXPECT_EQ(std::string(bytes->begin() + static_cast<std::ptrdiff_t>(text->offset),
                            bytes->begin() + static_cast<std::ptrdiff_t>(text->offset + text->length)),
                kMarker + std::string(1, '\0') + std::string(source.name));
    }
    // Quantized or compressed, the picture stays close to the drawing on white.
    EXPECT_LT(mean_difference(decoded(*bytes), on_white(source.art, width, height)), 4.0);
  }
  EXPECT_FALSE(canvas::encode_template_art("Bamboo"));
  EXPECT_FALSE(canvas::encode_template_art("no-such-art"));
}

const canvas::TemplateArtSource* first_entry(bool jpeg) {
  for (const canvas::TemplateArtSource& source : canvas::template_art_table()) {
    if (source.jpeg == jpeg) return &source;
  }
  return nullptr;
}

TEST(TemplateArtEncode, JpegAtQualityNinety) {
  const canvas::TemplateArtSource* source = first_entry(true);
  ASSERT_NE(source, nullptr);
  const auto bytes = canvas::encode_template_art(source->name);
  ASSERT_TRUE(bytes);
  // The luminance table's last entry is 99 in the standard table, scaled by (200 − 2 × 90) %.
  const auto segments = jpeg_segments(*bytes);
  const auto table = std::ranges::find(segments, std::uint8_t{0xDB}, &Segment::marker);
  ASSERT_NE(table, segments.end());
  EXPECT_EQ((*bytes)[table->offset + 4], 0) << "8-bit table 0";
  EXPECT_EQ((*bytes)[table->offset + 5 + 63], (99 * 20 + 50) / 100);
}

TEST(TemplateArtEncode, PalettePngAtLevelNineUnfiltered) {
  const canvas::TemplateArtSource* source = first_entry(false);
  ASSERT_NE(source, nullptr);
  const auto bytes = canvas::encode_template_art(source->name);
  ASSERT_TRUE(bytes);
  const auto chunks = png_chunks(*bytes);
  const std::uint32_t width = be32(*bytes, chunks[0].offset), height = be32(*bytes, chunks[0].offset + 4);
  EXPECT_EQ((*bytes)[chunks[0].offset + 8], 8) << "bit depth";
  const auto palette = std::ranges::find(chunks, "PLTE", &Chunk::type);
  ASSERT_NE(palette, chunks.end());
  EXPECT_EQ(palette->length % 3, 0u);
  EXPECT_LE(palette->length, 256u * 3);
  const auto data = std::ranges::find(chunks, "IDAT", &Chunk::type);
  ASSERT_NE(data, chunks.end());
  EXPECT_EQ((*bytes)[data->offset + 1] >> 6, 3) << "the zlib header names the best compression";
  const Bytes rows = inflated_image_data(*bytes);
  ASSERT_EQ(rows.size(), std::size_t{height} * (width + 1));
  for (std::uint32_t y = 0; y < height; ++y) ASSERT_EQ(rows[std::size_t{y} * (width + 1)], 0) << "row " << y;
}

TEST(TemplateArtNeuQuant, PalettesOfPictures) {
  struct Case {
    const char* name;
    Bytes rgb;
    std::size_t most_colours;
    double mean_error;
  };
  Bytes two;
  for (int i = 0; i < 4000; ++i) {
    const Bytes colour = i % 3 == 0 ? Bytes{200, 30, 40} : Bytes{10, 90, 250};
    two.insert(two.end(), colour.begin(), colour.end());
  }
  Bytes ramp;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      ramp.insert(ramp.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(255 - x)});
    }
  }
  const Case cases[] = {
      {"one pixel", Bytes{12, 34, 56}, 1, 1.0},
      {"two colours", two, 2, 1.0},
      {"a ramp of 65,536 colours", ramp, 256, 5.0},
  };
  for (const Case& c : cases) {
    const canvas::QuantizedPicture q = canvas::neuquant(c.rgb, 10);
    ASSERT_EQ(q.indices.size(), c.rgb.size() / 3) << c.name;
    EXPECT_LE(q.palette.size(), c.most_colours) << c.name;
    Bytes mapped;
    for (std::uint8_t index : q.indices) {
      ASSERT_LT(index, q.palette.size()) << c.name;
      mapped.insert(mapped.end(), q.palette[index].begin(), q.palette[index].end());
    }
    EXPECT_LE(mean_difference(mapped, c.rgb), c.mean_error) << c.name;
  }
}

}  // namespace encode_test
}  // namespace
