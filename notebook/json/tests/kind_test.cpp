// The object kinds in the cache JSON: tagged by "type", every variant written and read back, and the
// refusals of the tagged form.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notebook/json/tests/json_support.hpp"

namespace notebook {
namespace {
namespace kind_test {

using namespace onestore;
using testing::outcome;
using testing::read_both;
using testing::refusal;

Guid guid(std::uint8_t seed) {
  Guid g;
  for (std::uint8_t i = 0; i < 16; ++i) g.bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return g;
}

ExGuid id(std::uint8_t seed) { return ExGuid{guid(seed), seed * 1000u + 7}; }

const std::vector<std::uint8_t> kCiphertext = {0, 10, 255};
const std::vector<std::uint8_t> kPath = {1, 2, 3};

kind::File file(FileDataReference reference, std::string extension) {
  kind::File f;
  f.reference = std::move(reference);
  f.extension = std::move(extension);
  return f;
}

// Every variant with every field set, then every variant with its fields empty.
std::vector<Kind> full_kinds() {
  std::vector<Kind> out;
  out.emplace_back(kind::Section{id(1)});
  out.emplace_back(kind::PageSeries{});
  out.emplace_back(kind::Manifest{id(2)});
  out.emplace_back(kind::VersionHistory{});
  out.emplace_back(kind::VersionProxy{id(3), 18446744073709551615ull});
  out.emplace_back(kind::VersionHistoryMetadata{});
  out.emplace_back(kind::TemplateMetadata{"Blank \"page\""});
  out.emplace_back(kind::Page{"Alt", 2, 612.0f, 792.5f, 36.0f, 0.1f, true, {guid(4), guid(5)}});
  out.emplace_back(kind::Metadata{"Title", 1});
  out.emplace_back(kind::ConflictMetadata{"Conflict", 3, "Ann"});
  out.emplace_back(kind::RevisionMetadata{1});
  out.emplace_back(kind::SectionMetadata{"Section", 0xFFFFFFFFu});
  out.emplace_back(kind::Title{});
  out.emplace_back(kind::Outline{{0.0f, 18.5f}});
  out.emplace_back(kind::Paragraph{{id(6), id(7)}, id(8), 255});
  out.emplace_back(kind::OutlineGroup{});
  kind::Ink ink;
  ink.data = id(9);
  ink.scale_x = 2.0f;
  ink.scale_y = 0.5f;
  ink.shape_kind = 3;
  ink.line = std::vector<std::uint8_t>{1, 2};
  ink.anchors = std::vector<std::uint8_t>{};
  out.emplace_back(ink);
  out.emplace_back(kind::InkData{{id(10)}, std::array<std::int32_t, 4>{-2147483647 - 1, 0, 1, 2147483647}});
  kind::InkStroke stroke;
  stroke.path = kPath;
  stroke.style = id(11);
  stroke.bias = 1;
  stroke.language = 65535;
  stroke.identity = guid(12);
  stroke.index = 4;
  out.emplace_back(stroke);
  kind::InkStyle style;
  style.dimensions = kPath;
  style.width = 1.5f;
  style.height = 2.5f;
  style.color = 0xFF;
  style.transparency = 1;
  style.pen_tip = 2;
  style.raster_operation = 3;
  style.antialiased = true;
  style.fit_to_curve = false;
  style.ignore_pressure = true;
  out.emplace_back(style);
  kind::RichText rich;
  rich.text = "Tab\there é";
  rich.runs = {TextRun{0, 3, id(13), std::nullopt}, TextRun{3, 10, std::nullopt, 18446744073709551615ull}};
  rich.paragraph_style = id(14);
  rich.boilerplate = true;
  out.emplace_back(rich);
  out.emplace_back(kind::Style{"Heading 1", "Normal"});
  out.emplace_back(kind::List{"Symbol", "\u2022", 1, 183});
  out.emplace_back(kind::Table{2, 3, {72.0f, 36.0f, 1e-7f}, {true, false, true}, true});
  out.emplace_back(kind::Row{});
  out.emplace_back(kind::Cell{0xDDEEFF, {1.0f}});
  kind::Image image;
  image.container = id(15);
  image.filename = "a.png";
  image.alt = "alt";
  image.picture_width = 640.0f;
  image.picture_height = 480.0f;
  image.background = false;
  image.printout = true;
  image.link = "https://example.org";
  out.emplace_back(image);
  kind::Attachment attachment;
  attachment.container = id(16);
  attachment.preview = id(17);
  attachment.filename = "f.wav";
  attachment.source_path = "/tmp/f.wav";
  attachment.recording_id = guid(18);
  attachment.recording_type = 1;
  attachment.recording_duration = 60000;
  attachment.icon_width = 32.0f;
  attachment.icon_height = 32.0f;
  out.emplace_back(attachment);
  out.emplace_back(file(file_data_reference::Internal{guid(19)}, "png"));
  out.emplace_back(file(file_data_reference::External{"outside.bin"}, ""));
  out.emplace_back(file(file_data_reference::Invalid{}, "png"));
  out.emplace_back(kind::Author{"Ann"});
  out.emplace_back(kind::TagDefinition{"To Do", 0, 3, 0, 0xFFFF00});
  out.emplace_back(kind::Toc{{id(20), id(21)}, "Section.one", guid(22), 5, 0x123456});
  out.emplace_back(kind::Encrypted{kCiphertext});
  out.emplace_back(kind::Encrypted{});
  out.emplace_back(kind::Unknown{});
  [&out]<std::size_t... I>(std::index_sequence<I...>) {
    (out.emplace_back(Kind(std::in_place_index<I>)), ...);
  }(std::make_index_sequence<std::variant_size_v<Kind>>());
  return out;
}

TEST(CacheJsonKind, EveryVariantRoundTripsInBothForms) {
  for (const Kind& k : full_kinds()) testing::expect_round_trip(k);
}

TEST(CacheJsonKind, WrittenForms) {
  const struct {
    Kind kind;
    const char* text;
  } cases[] = {
      {kind::PageSeries{}, R"({"type":"PageSeries"})"},
      {kind::Section{}, R"({"type":"Section","default_template":null})"},
      {kind::Style{"Normal", std::nullopt}, R"({"type":"Style","name":"Normal"})"},
      {kind::Style{}, R"({"type":"Style","name":null})"},
      {file(file_data_reference::Invalid{}, "png"), R"({"type":"File","reference":"Invalid","extension":"png"})"},
      {kind::Encrypted{kCiphertext}, R"({"type":"Encrypted","ciphertext":"000aff"})"},
      {kind::Page{}, R"({"type":"Page","alternate_title":null,"level":null,"width":null,"height":null,)"
                     R"("margin_origin_x":null,"margin_origin_y":null,"rtl":null,"recordings":[]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(*to_cache_json(c.kind), c.text);
}

TEST(CacheJsonKind, EncryptedReadsItsCiphertextBack) {
  auto k = read_both<Kind>(R"({"ciphertext":"000aff","type":"Encrypted"})");
  ASSERT_TRUE(k);
  EXPECT_EQ(*k, Kind(kind::Encrypted{kCiphertext}));
  auto copy = *k;  // the bytes travel with the value
  k = read_both<Kind>(R"(["Encrypted",""])");
  ASSERT_TRUE(k);
  EXPECT_EQ(copy, Kind(kind::Encrypted{kCiphertext}));
  EXPECT_EQ(*k, Kind(kind::Encrypted{}));
}

TEST(CacheJsonKind, TaggedForm) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"type":"Title"})", "ok"},
      {R"({"x":1,"type":"Title","y":[1,{}]})", "ok"},
      {R"(["Title"])", "ok"},
      {R"(["Title",0])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"default_template":null,"type":"Section"})", "ok"},
      {R"({})", "missing field `type`"},
      {R"([])", "missing field `type`"},
      {R"({"type":"Title","type":"Title"})", "duplicate field `type`"},
      {R"({"type":3})", "invalid type: integer `3`, expected variant identifier"},
      {R"("Title")", "invalid type: string \"Title\", expected internally tagged enum Kind"},
      {R"(null)", "invalid type: null, expected internally tagged enum Kind"},
      {R"({"type":"VersionProxy"})", "missing field `context`"},
      {R"({"type":"VersionProxy","context":null})", "invalid type: null, expected a string"},
      {R"({"type":"RevisionMetadata","modified_filetime":18446744073709551615})", "ok"},
      {R"({"type":"RevisionMetadata","modified_filetime":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"type":"RevisionMetadata","modified_filetime":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"type":"Page"})", "missing field `recordings`"},
      {R"({"type":"Page","recordings":null})", "invalid type: null, expected a sequence"},
      {R"({"type":"Page","recordings":[[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]]})",
       "invalid length 15, expected an array of length 16"},
      {R"({"type":"Page","recordings":[[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]]})",
       "invalid length 17, expected 16 elements in sequence"},
      {R"({"type":"Toc","entries":[],"identity":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,256]})",
       "invalid value: integer `256`, expected u8"},
      {R"({"type":"Toc"})", "missing field `entries`"},
      {R"({"type":"File","reference":"Internal","extension":"png"})",
       "invalid type: unit variant, expected newtype variant"},
      {R"({"type":"File","reference":{},"extension":"png"})", "invalid value: map, expected map with a single key"},
      {R"({"type":"File","reference":{"Internal":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"External":""},"extension":"png"})",
       "invalid value: map, expected map with a single key"},
      {R"({"type":"File","reference":1,"extension":"png"})", "invalid type: integer `1`, expected string or map"},
      {R"({"type":"File","reference":{"Link":1},"extension":"png"})",
       "unknown variant `Link`, expected one of `Internal`, `External`, `Invalid`"},
      {R"({"type":"File","reference":{"Invalid":null},"extension":"png"})", "ok"},
      {R"({"type":"File","reference":{"Invalid":{}},"extension":"png"})", "ok"},
      {R"({"type":"File","reference":{"Invalid":1},"extension":"png"})", "invalid type: integer `1`, expected unit"},
      {R"({"type":"File","reference":"Invalid"})", "missing field `extension`"},
      {R"({"type":"File","extension":"png"})", "missing field `reference`"},
      {R"(["Metadata","Title",1])", "ok"},
      {R"(["Metadata","Title"])", "invalid length 1, expected struct variant Kind::Metadata with 2 elements"},
      {R"(["Metadata","Title",1,2])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["Author","Ann",2])", "invalid length 2, expected 1 element in sequence"},
      {R"(["Metadata",null,null])", "ok"},
      {R"({"type":"Metadata","Title":"x"})", "ok"},
      {R"({"type":"Author","name":"a","name":"b"})", "duplicate field `name`"},
      {R"({"type":"Encrypted","ciphertext":"0A"})",
       "invalid value: string \"0A\", expected lowercase hexadecimal text, two digits per byte"},
      {R"({"type":"Encrypted","ciphertext":"abc"})",
       "invalid value: string \"abc\", expected lowercase hexadecimal text, two digits per byte"},
      {R"({"type":"Encrypted"})", "missing field `ciphertext`"},
      {R"({"type":"Title","x":[)", "EOF while parsing a list"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal<Kind>(c.text), c.expected) << c.text;
  EXPECT_EQ(refusal<Kind>(R"({"type":"section"})").substr(0, 69),
            "unknown variant `section`, expected one of `Section`, `PageSeries`, `");
  EXPECT_TRUE(refusal<Kind>(R"({"type":"Sections"})").ends_with("`Toc`, `Encrypted`, `Unknown`"));
  // A float that is not finite is written null where the field is optional and reads back absent.
  kind::Page page;
  page.width = std::numeric_limits<float>::quiet_NaN();
  auto back = read_both<Kind>(*to_cache_json(Kind(page)));
  ASSERT_TRUE(back);
  EXPECT_FALSE(std::get<kind::Page>(*back).width);
}

}  // namespace kind_test
}  // namespace
}  // namespace notebook
