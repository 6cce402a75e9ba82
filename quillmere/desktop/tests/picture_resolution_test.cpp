// A picture's resolution read from PNG and JPEG bytes made by hand around the parts that state it.
#include "quillmere/desktop/picture_resolution.hpp"

#include <gtest/gtest.h>

#include "draw/draw.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace picture_resolution_test {

using Bytes = std::vector<std::uint8_t>;
using quillmere::PictureResolution;

void put32(Bytes& b, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void put(Bytes& b, std::string_view text) { b.insert(b.end(), text.begin(), text.end()); }

void chunk(Bytes& b, std::string_view type, const Bytes& data) {
  put32(b, static_cast<std::uint32_t>(data.size()));
  put(b, type);
  b.insert(b.end(), data.begin(), data.end());
  put32(b, 0);  // the check value is not read
}

// A PNG's chunks up to its image data, with a pHYs chunk of the values when given, before or after IDAT.
Bytes png(std::optional<std::array<std::uint32_t, 3>> phys, bool after_data = false) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  chunk(b, "IHDR", Bytes(13, 0));
  Bytes p;
  if (phys) {
    put32(p, (*phys)[0]);
    put32(p, (*phys)[1]);
    p.push_back(static_cast<std::uint8_t>((*phys)[2]));
  }
  if (phys && !after_data) chunk(b, "pHYs", p);
  chunk(b, "IDAT", Bytes(4, 0));
  if (phys && after_data) chunk(b, "pHYs", p);
  chunk(b, "IEND", {});
  return b;
}

void segment(Bytes& b, std::uint8_t marker, const Bytes& body) {
  b.push_back(0xFF);
  b.push_back(marker);
  put16(b, static_cast<std::uint32_t>(body.size() + 2));
  b.insert(b.end(), body.begin(), body.end());
}
Bytes jfif(std::uint8_t units, std::uint32_t x, std::uint32_t y) {
  Bytes body;
  put(body, std::string_view("JFIF\0", 5));
  body.push_back(1);
  body.push_back(2);
  body.push_back(units);
  put16(body, x);
  put16(body, y);
  body.push_back(0);
  body.push_back(0);
  return body;
}
// An Exif body, big-endian, whose first directory holds XResolution and YResolution (x/1, y/1) and a unit.
Bytes exif(std::uint32_t x, std::uint32_t y, std::optional<std::uint16_t> unit) {
  Bytes t = {'M', 'M', 0, 42};
  put32(t, 8);
  const std::uint16_t count = unit ? 3 : 2;
  put16(t, count);
  const std::uint32_t values = 8 + 2 + 12 * count + 4;
  auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    put16(t, tag);
    put16(t, type);
    put32(t, 1);
    put32(t, value);
  };
  entry(0x011A, 5, values);
  entry(0x011B, 5, values + 8);
  if (unit) entry(0x0128, 3, std::uint32_t{*unit} << 16);  // a short sits in the value's first bytes
  put32(t, 0);
  put32(t, x);
  put32(t, 1);
  put32(t, y);
  put32(t, 1);
  Bytes body;
  put(body, std::string_view("Exif\0\0", 6));
  body.insert(body.end(), t.begin(), t.end());
  return body;
}
Bytes jpeg(const std::vector<std::pair<std::uint8_t, Bytes>>& segments) {
  Bytes b = {0xFF, 0xD8};
  for (const auto& [marker, body] : segments) segment(b, marker, body);
  segment(b, 0xDA, Bytes(10, 0));
  return b;
}

TEST(PictureResolution, FromThePicturesOwnStatementElse96) {
  struct Case {
    std::string name;
    Bytes bytes;
    PictureResolution resolution;
  };
  const std::vector<Case> cases = {
      {"PNG at 3780 per metre", png(std::array<std::uint32_t, 3>{3780, 3780, 1}), {96.012, 96.012}},
      {"PNG at 7874 by 3937 per metre", png(std::array<std::uint32_t, 3>{7874, 3937, 1}), {199.9996, 99.9998}},
      {"PNG with an aspect ratio only", png(std::array<std::uint32_t, 3>{2, 1, 0}), {96, 96}},
      {"PNG without pHYs", png(std::nullopt), {96, 96}},
      {"PNG with pHYs after its data", png(std::array<std::uint32_t, 3>{7874, 7874, 1}, true), {96, 96}},
      {"PNG at zero per metre", png(std::array<std::uint32_t, 3>{0, 3780, 1}), {96, 96}},
      {"JPEG, JFIF in inches", jpeg({{0xE0, jfif(1, 300, 150)}}), {300, 150}},
      {"JPEG, JFIF in centimetres", jpeg({{0xE0, jfif(2, 100, 100)}}), {254, 254}},
      {"JPEG, JFIF aspect only", jpeg({{0xE0, jfif(0, 1, 1)}}), {96, 96}},
      {"JPEG, JFIF aspect only, then Exif", jpeg({{0xE0, jfif(0, 1, 1)}, {0xE1, exif(72, 72, 2)}}), {72, 72}},
      {"JPEG, Exif without a unit (inches)", jpeg({{0xE1, exif(180, 180, std::nullopt)}}), {180, 180}},
      {"JPEG, Exif in centimetres", jpeg({{0xE1, exif(10, 20, 3)}}), {25.4, 50.8}},
      {"JPEG, Exif with no known unit", jpeg({{0xE1, exif(10, 20, 1)}}), {96, 96}},
      {"JPEG, JFIF in inches wins over Exif", jpeg({{0xE0, jfif(1, 120, 120)}, {0xE1, exif(72, 72, 2)}}), {120, 120}},
      {"JPEG, JFIF in inches at zero density, then Exif", jpeg({{0xE0, jfif(1, 0, 300)}, {0xE1, exif(72, 72, 2)}}),
       {72, 72}},
      {"JPEG, Exif, then a segment longer than the file",
       [] {
         Bytes b = {0xFF, 0xD8};
         segment(b, 0xE1, exif(72, 72, 2));
         b.insert(b.end(), {0xFF, 0xE2, 0x40, 0x00, 0, 0});
         return b;
       }(),
       {96, 96}},
      {"JPEG, Exif, then a segment length below two",
       [] {
         Bytes b = {0xFF, 0xD8};
         segment(b, 0xE1, exif(72, 72, 2));
         b.insert(b.end(), {0xFF, 0xE2, 0x00, 0x01, 0, 0});
         return b;
       }(),
       {96, 96}},
      {"PNG at 11811 per metre", png(std::array<std::uint32_t, 3>{11811, 11811, 1}), {299.9994, 299.9994}},
      {"JPEG, JFIF at 118 per centimetre", jpeg({{0xE0, jfif(2, 118, 118)}}), {299.72, 299.72}},
      {"JPEG without resolution", jpeg({}), {96, 96}},
      {"JPEG cut inside a segment", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x40, 'J'}, {96, 96}},
      {"GIF", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, {96, 96}},
      {"nothing", Bytes{}, {96, 96}},
  };
  for (const Case& c : cases) {
    const PictureResolution got = quillmere::picture_resolution(c.bytes);
    EXPECT_NEAR(got.x, c.resolution.x, 0.001) << c.name;
    EXPECT_NEAR(got.y, c.resolution.y, 0.001) << c.name;
  }
}

// Sizes on the page in points: pixels at the stated resolution, and the CSS pixels pasted HTML asks for.
TEST(PictureSize, NaturalSizesAndTheSizesPastedHtmlAsksFor) {
  using quillmere::PictureSize;
  const struct {
    const char* name;
    Bytes bytes;
    std::uint32_t width, height;
    PictureSize size;
  } natural[] = {
      {"96 dpi without pHYs", png(std::nullopt), 200, 100, {150, 75}},
      {"300 dpi in pHYs", png(std::array<std::uint32_t, 3>{11811, 11811, 1}), 200, 100, {48, 24}},
      {"JFIF at 72 dpi", jpeg({{0xE0, jfif(1, 72, 72)}}), 100, 100, {100, 100}},
      {"JFIF at 300 by 150 dpi", jpeg({{0xE0, jfif(1, 300, 150)}}), 300, 300, {72, 144}},
      {"no picture at all", Bytes{}, 96, 48, {72, 36}},
  };
  for (const auto& c : natural) {
    const PictureSize got = quillmere::natural_picture_size(c.bytes, c.width, c.height);
    EXPECT_NEAR(got.width, c.size.width, 0.01) << c.name;
    EXPECT_NEAR(got.height, c.size.height, 0.01) << c.name;
  }

  // 200 × 100 pixels at 96 dpi: 150 × 75 points.
  const Bytes picture = draw::encode_rgba_png(200, 100, Bytes(200 * 100 * 4, 90)).value();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    quillmere::RequestedSize requested;
    std::optional<PictureSize> size;
  } pasted[] = {
      {"nothing asked: its natural size", {}, PictureSize{150, 75}},
      {"a width keeps the proportions", {300, {}}, PictureSize{225, 112.5}},
      {"a height keeps the proportions", {{}, 150}, PictureSize{225, 112.5}},
      {"both as given, out of proportion", {300, 300}, PictureSize{225, 225}},
      {"an infinite width stays on the page", {kInfinity, {}},
       PictureSize{quillmere::kLargestRequestedSide * 0.75f, quillmere::kLargestRequestedSide * 0.375f}},
  };
  for (const auto& c : pasted) EXPECT_EQ(quillmere::pasted_picture_size(picture, c.requested), c.size) << c.name;
  EXPECT_EQ(quillmere::pasted_picture_size(Bytes{'h', 'i'}, {}), std::nullopt) << "no picture";
  EXPECT_EQ(quillmere::pasted_picture_size(png(std::nullopt), {12, 12}), std::nullopt) << "no pixels to read";
}

}  // namespace picture_resolution_test
}  // namespace
