#include "canvas/gpu/page/background/recognise.hpp"

#include <gtest/gtest.h>

#include "canvas/gpu/page/background/art.hpp"
#include "canvas/gpu/page/background/rasterize.hpp"
#include "canvas/gpu/page/background/tests/art_fixture.hpp"

namespace {
namespace recognise_test {

using namespace art_fixture;

const std::string kMarker(canvas::kTemplateArtMarker);

// The name the picture is recognised as, or "" for none.
std::string recognised(const Bytes& bytes) {
  // An exactly sized copy, so reading one byte past the end is caught.
  auto exact = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), exact.get());
  const canvas::TemplateArtSource* art = canvas::art_by_marker({exact.get(), bytes.size()});
  return art != nullptr ? std::string(art->name) : std::string();
}

TEST(TemplateArtDigest, Sha256AsLowercaseHex) {
  EXPECT_EQ(canvas::sha256_hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(canvas::sha256_hex(bytes_of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(TemplateArtDigest, EveryDigestFindsTheFirstEntryThatListsIt) {
  for (const canvas::TemplateArtSource& source : canvas::template_art_table()) {
    for (std::string_view digest : source.digests) {
      const canvas::TemplateArtSource* found = canvas::art_by_digest(digest);
      ASSERT_NE(found, nullptr) << source.name;
      const canvas::TemplateArtSource* first = nullptr;
      for (const canvas::TemplateArtSource& earlier : canvas::template_art_table()) {
        if (std::ranges::find(earlier.digests, digest) != earlier.digests.end()) {
          first = &earlier;
          break;
        }
      }
      EXPECT_EQ(found, first) << source.name;
    }
  }
  EXPECT_EQ(canvas::art_by_digest(canvas::sha256_hex(bytes_of("not a stock picture"))), nullptr);
}

const Bytes kHeader = png_chunk("IHDR", Bytes(13, 0));
const Bytes kData = png_chunk("IDAT", Bytes{1, 2, 3});
Bytes marker_text(std::string_view name) { return png_chunk("tEXt", text_data(kMarker, name)); }
Bytes comment(std::string_view text) { return jpeg_segment(0xFE, bytes_of(text)); }
const Bytes kJfif = jpeg_segment(0xE0, bytes_of(std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
const Bytes kScan = jpeg_segment(0xDA, Bytes(10, 0));

TEST(TemplateArtMarker, PngAndJpegMarkersAsWalked) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* art;
  };
  const Case cases[] = {
      {"png text chunk", png_of({kHeader, marker_text("ivy"), kData}), "ivy"},
      {"png text after the image data", png_of({kHeader, kData, marker_text("ivy")}), ""},
      {"png capital letter", png_of({kHeader, marker_text("Bamboo"), kData}), ""},
      {"png other keyword", png_of({kHeader, png_chunk("tEXt", text_data("Comment", "ivy")), kData}), ""},
      {"png keyword without its zero byte", png_of({kHeader, png_chunk("tEXt", bytes_of(kMarker + "ivy"))}), ""},
      {"png keyword with no name", png_of({kHeader, marker_text(""), marker_text("ivy")}), ""},
      {"png text not utf-8 passed over", png_of({kHeader, marker_text("\xff\xfe"), marker_text("ivy")}), "ivy"},
      {"png unknown name ends the walk", png_of({kHeader, marker_text("oak"), marker_text("ivy")}), ""},
      {"png other chunks stepped over", png_of({kHeader, png_chunk("gAMA", Bytes(4, 1)), marker_text("ivy")}), "ivy"},
      {"png overlong chunk", png_of({png_chunk("IHDR", Bytes(13, 0), 0xFFFFFFF0u), marker_text("ivy")}), ""},
      {"png length past the end by one", png_of({png_chunk("tEXt", text_data(kMarker, "ivy"), 23)}), ""},
      {"png signature alone", png_of({}), ""},
      {"png bad signature", [] { Bytes b = png_of({marker_text("ivy")}); b[1] = 'Q'; return b; }(), ""},
      {"jpeg comment", jpeg_of({kJfif, comment(kMarker + " bamboo"), kScan}), "bamboo"},
      {"jpeg comment of the marker alone", jpeg_of({kJfif, comment(kMarker), comment(kMarker + " ivy")}), "ivy"},
      {"jpeg comment of marker and space", jpeg_of({comment(kMarker + " "), comment(kMarker + " ivy")}), ""},
      {"jpeg capital letter", jpeg_of({kJfif, comment(kMarker + " Bamboo")}), ""},
      {"jpeg other comment first", jpeg_of({comment("made by hand"), comment(kMarker + " bamboo")}), "bamboo"},
      {"jpeg marker with another separator", jpeg_of({comment(kMarker + "_bamboo")}), ""},
      {"jpeg name not utf-8 passed over", jpeg_of({comment(kMarker + " \xc3"), comment(kMarker + " ivy")}), "ivy"},
      {"jpeg comment after the start of scan", jpeg_of({kJfif, kScan, comment(kMarker + " bamboo")}), ""},
      {"jpeg comment length below 2", jpeg_of({jpeg_segment(0xFE, {}, 1), comment(kMarker + " ivy")}), ""},
      {"jpeg comment past the end", jpeg_of({jpeg_segment(0xFE, bytes_of(kMarker + " ivy"), 60)}), ""},
      {"jpeg overlong segment", jpeg_of({jpeg_segment(0xE0, Bytes(4, 0), 0xFFFF), comment(kMarker + " ivy")}), ""},
      {"jpeg marker alone", jpeg_of({kJfif, comment(kMarker), kScan}), ""},
      {"jpeg zero length lands on its own length", jpeg_of({jpeg_segment(0xE1, {}, 0), comment(kMarker + " ivy")}),
       ""},
      {"jpeg walk stops off a segment", jpeg_of({Bytes{0x00}, comment(kMarker + " ivy")}), ""},
      {"jpeg start of image alone", Bytes{0xFF, 0xD8}, ""},
      {"jpeg of five bytes", Bytes{0xFF, 0xD8, 0xFF, 0xFE, 0x00}, ""},
      {"one byte", Bytes{0xFF}, ""},
      {"empty", Bytes{}, ""},
      {"neither", bytes_of(kMarker + " ivy"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(recognised(c.bytes), c.art) << c.name;
}

// Every prefix of a marked picture is recognised exactly when it holds the whole marker.
TEST(TemplateArtMarker, TruncatedPicturesNeverReadPastTheEnd) {
  const Bytes png = png_of({kHeader, marker_text("ivy"), kData});
  const std::size_t png_marker_end = 8 + kHeader.size() + marker_text("ivy").size();
  const Bytes jpeg = jpeg_of({kJfif, comment(kMarker + " bamboo"), kScan});
  const std::size_t jpeg_marker_end = 2 + kJfif.size() + comment(kMarker + " bamboo").size();
  for (std::size_t n = 0; n <= png.size(); ++n) {
    EXPECT_EQ(recognised(Bytes(png.begin(), png.begin() + n)), n >= png_marker_end ? "ivy" : "") << n;
  }
  for (std::size_t n = 0; n <= jpeg.size(); ++n) {
    EXPECT_EQ(recognised(Bytes(jpeg.begin(), jpeg.begin() + n)), n >= jpeg_marker_end ? "bamboo" : "") << n;
  }
}

TEST(TemplateArtRecognition, EntryTakesTheLayoutSizeElseTheArtsOwn) {
  const Bytes ivy = png_of({kHeader, marker_text("ivy"), kData});
  const canvas::TemplateArtSource* source = canvas::find_template_art("ivy");
  ASSERT_NE(source, nullptr);
  const canvas::ArtPixelSize own = canvas::art_pixel_size(source->art);

  auto placed = canvas::recognise_template_art(picture_of(ivy, onestore::Point{120.5f, 40.0f}));
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->art.data(), source->art.data());
  EXPECT_EQ(placed->width, 120.5f);
  EXPECT_EQ(placed->height, 40.0f);
  EXPECT_FALSE(placed->changed);
  EXPECT_FALSE(placed->light.pending || placed->light.ready || placed->dark.pending || placed->dark.ready);

  onestore::Image width_only = picture_of(ivy);
  width_only.layout.max_width = 120.5f;
  for (const onestore::Image& image : {picture_of(ivy), width_only}) {
    auto natural = canvas::recognise_template_art(image);
    ASSERT_TRUE(natural);
    EXPECT_FLOAT_EQ(natural->width, static_cast<float>(own.width * 0.75));
    EXPECT_FLOAT_EQ(natural->height, static_cast<float>(own.height * 0.75));
  }

  onestore::Image no_bytes = picture_of({});
  no_bytes.bytes.reset();
  EXPECT_FALSE(canvas::recognise_template_art(no_bytes));
  EXPECT_FALSE(canvas::recognise_template_art(picture_of(bytes_of("plain bytes"))));
}

TEST(TemplateArtRecognition, OwnSizeIsThreeQuartersOfTheDrawingsPixels) {
  struct Case {
    const char* svg;
    float width, height;
  };
  const Case cases[] = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 612 792"/>)", 459, 594},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="40" viewBox="0 0 612 792"/>)", 75, 30},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="612pt" height="72pt" viewBox="0 0 10 10"/>)", 612, 72},
  };
  for (const Case& c : cases) {
    const auto [width, height] = canvas::art_point_size(c.svg);
    EXPECT_FLOAT_EQ(width, c.width) << c.svg;
    EXPECT_FLOAT_EQ(height, c.height) << c.svg;
  }
}

}  // namespace recognise_test
}  // namespace
