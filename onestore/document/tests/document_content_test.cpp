#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace document_content_test {

using testing::ByteWriter;
using testing::PropertySetSpec;
using testing::PropertySpec;
using testing::test_ex_guid;
using testing::test_guid;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kFileJcid = 0x00080001;

constexpr std::uint32_t kUnicodeText = 0x1C001C22;
constexpr std::uint32_t kAsciiText = 0x1C003498;
constexpr std::uint32_t kRunIndex = 0x1C001E12;
constexpr std::uint32_t kRunFormatting = 0x24001E13;
constexpr std::uint32_t kRunData = 0x40003499;

const char* const kNonFinite = "Non-finite document measurement";
const char* const kBadLength = "Document scalar has an invalid length";
const char* const kArrayLength = "Document measurement array has an invalid length";

ExGuid ex(std::uint8_t a, std::uint32_t n = 1) { return test_ex_guid(a, n); }

// Every hand-made object is declared under one table holding the GUIDs of ex(1) to ex(4) at indices 0
// to 3. ex(0x7F) can be encoded (index 9) but is missing from the table.
const testing::CompactIdMap& compact_ids() {
  static const testing::CompactIdMap ids = {
      {test_guid(1), 0}, {test_guid(2), 1}, {test_guid(3), 2}, {test_guid(4), 3}, {test_guid(0x7F), 9}};
  return ids;
}

SharedGlobalIdTable global_ids() {
  static const SharedGlobalIdTable table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{
      {0, test_guid(1)}, {1, test_guid(2)}, {2, test_guid(3)}, {3, test_guid(4)}});
  return table;
}

PayloadSource no_payloads() { return PayloadSource::refusing("Page metadata holds no payload"); }

// A property-set object and the bytes it views, which decoded leftovers view too.
struct PlainObject {
  PlainObject(std::uint32_t object_jcid, const PropertySetSpec& spec)
      : bytes(testing::encode_property_set(spec, compact_ids())), jcid(object_jcid) {}
  Result<DocumentObject> decode() const {
    return decode_kind(StoredObject{object_data::Plain{bytes}, global_ids(), jcid, 1}, false, no_payloads());
  }
  Bytes bytes;
  std::uint32_t jcid;
};

Result<Kind> decoded_kind(std::uint32_t jcid, const PropertySetSpec& spec) {
  auto object = PlainObject(jcid, spec).decode();
  if (!object) return std::unexpected(object.error());
  return std::move(object->kind);
}

Bytes utf16(std::string_view text) { return testing::utf16le(text); }
Bytes utf16z(std::string_view text) { return ByteWriter().utf16(text).u16(0).data; }

Bytes u32s(std::initializer_list<std::uint32_t> values) {
  ByteWriter w;
  for (std::uint32_t v : values) w.u32(v);
  return w.data;
}

std::uint32_t f32_bits(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}

PropertySpec f32(std::uint32_t id, float v) { return PropertySpec::u32(id, f32_bits(v)); }

// A count byte, header - 1 bytes that are not read, then the floats; `count` overrides the count byte.
Bytes measurements(std::size_t header, std::vector<float> values, std::optional<std::uint8_t> count = {}) {
  ByteWriter w;
  w.u8(count.value_or(static_cast<std::uint8_t>(values.size()))).zeros(header - 1);
  for (float v : values) w.u32(f32_bits(v));
  return w.data;
}

constexpr float kHuge = 1e38f;  // finite, but not once multiplied by 36
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct FailureCase {
  const char* name;
  std::uint32_t jcid;
  PropertySetSpec properties;
  Error error;
};

void expect_failures(const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    auto object = PlainObject(c.jcid, c.properties).decode();
    ASSERT_FALSE(object) << c.name;
    EXPECT_EQ(object.error(), c.error) << c.name << ": " << object.error();
  }
}

// --- Rich text, styles and lists ---

using Spans = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

Spans spans_of(const std::vector<TextRun>& runs) {
  Spans out;
  for (const TextRun& run : runs) out.emplace_back(run.start, run.end);
  return out;
}

TEST(DocumentContentRichText, RunsCoverTheTextExactly) {
  struct Case {
    const char* name;
    std::vector<PropertySpec> properties;
    std::string text;
    Spans runs;
  };
  const auto ten = PropertySpec::blob(kUnicodeText, utf16("0123456789"));
  const auto index = [](std::initializer_list<std::uint32_t> v) { return PropertySpec::blob(kRunIndex, u32s(v)); };
  const std::vector<Case> cases = {
      {"no text at all", {}, "", {{0, 0}}},
      {"no index", {ten}, "0123456789", {{0, 10}}},
      {"empty index", {ten, PropertySpec::blob(kRunIndex, {})}, "0123456789", {{0, 10}}},
      {"3 and 5", {ten, index({3, 5})}, "0123456789", {{0, 3}, {3, 5}, {5, 10}}},
      {"index at the end", {ten, index({10})}, "0123456789", {{0, 10}, {10, 10}}},
      {"index 0", {ten, index({0})}, "0123456789", {{0, 0}, {0, 10}}},
      {"equal neighbours", {ten, index({4, 4})}, "0123456789", {{0, 4}, {4, 4}, {4, 10}}},
      {"before a surrogate pair", {PropertySpec::blob(kUnicodeText, utf16("a\U0001F600")), index({1})},
       "a\U0001F600", {{0, 1}, {1, 3}}},
      {"after a surrogate pair", {PropertySpec::blob(kUnicodeText, utf16("a\U0001F600")), index({3})},
       "a\U0001F600", {{0, 3}, {3, 3}}},
      {"between two pairs", {PropertySpec::blob(kUnicodeText, utf16("\U0001F600\U0001F601")), index({2})},
       "\U0001F600\U0001F601", {{0, 2}, {2, 4}}},
      {"terminating zero not counted", {PropertySpec::blob(kUnicodeText, utf16z("abc")), index({3})}, "abc",
       {{0, 3}, {3, 3}}},
      {"UTF-16 text wins, both taken",
       {PropertySpec::blob(kAsciiText, {'x', 'y'}), PropertySpec::blob(kUnicodeText, utf16("uni"))}, "uni",
       {{0, 3}}},
      {"8-bit text", {PropertySpec::blob(kAsciiText, {0x41, 0xE9}), index({2})}, "A\xC3\xA9", {{0, 2}, {2, 2}}},
      {"8-bit zero kept", {PropertySpec::blob(kAsciiText, {0x41, 0x00})}, std::string("A\0", 2), {{0, 2}}},
  };
  for (const Case& c : cases) {
    auto object = PlainObject(kRichTextJcid, {c.properties}).decode();
    ASSERT_TRUE(object) << c.name << ": " << object.error();
    const auto& rich = std::get<kind::RichText>(object->kind);
    EXPECT_EQ(rich.text, c.text) << c.name;
    EXPECT_EQ(spans_of(rich.runs), c.runs) << c.name;
    for (const TextRun& run : rich.runs) {
      EXPECT_FALSE(run.format) << c.name;
      EXPECT_FALSE(run.extra_set) << c.name;
    }
    ASSERT_EQ(object->extra.size(), 1u) << c.name;
    EXPECT_TRUE(object->extra[0].empty()) << c.name << ": a text property was left over";
  }
}

TEST(DocumentContentRichText, FormatsAndDataArePerRun) {
  const std::uint32_t marker = 0x14000123;
  auto element = [&](std::uint32_t i) { return PropertySetSpec{{PropertySpec::u32(marker, i)}}; };
  // A nested set stored ahead of the run data takes a set number, so the runs' sets do not start at 1.
  const PlainObject stored(
      kRichTextJcid, {{PropertySpec::set(0x0000AB01, element(99)), PropertySpec::blob(kUnicodeText, utf16("abcdef")),
                       PropertySpec::blob(kRunIndex, u32s({2, 4})),
                       PropertySpec::objects(kRunFormatting, {ex(3), ex(1, 7), ex(3)}),
                       PropertySpec::array(kRunData, {element(0), element(1), element(2)}),
                       PropertySpec::object(0x2000342C, ex(2))}});
  auto object = stored.decode();
  ASSERT_TRUE(object) << object.error();
  const auto& rich = std::get<kind::RichText>(object->kind);
  EXPECT_EQ(spans_of(rich.runs), (Spans{{0, 2}, {2, 4}, {4, 6}}));
  EXPECT_EQ(rich.paragraph_style, ex(2));
  const std::vector<ExGuid> formats = {ex(3), ex(1, 7), ex(3)};
  ASSERT_EQ(rich.runs.size(), 3u);
  const std::uint64_t first = *rich.runs[0].extra_set;
  EXPECT_GE(first, 1u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    const TextRun& run = rich.runs[i];
    EXPECT_EQ(run.format, formats[i]) << i;
    ASSERT_EQ(run.extra_set, first + i) << i;
    ASSERT_LT(*run.extra_set, object->extra.size());
    const auto& data = object->extra[*run.extra_set];
    ASSERT_EQ(data.size(), 1u) << i;
    EXPECT_EQ(data[0].id, marker);
    const Bytes value = u32s({i});
    EXPECT_EQ(data[0].value, ExtraValue(extra_value::Bytes{value})) << i;
  }
  // Only the unknown nested set stays in the root's leftovers.
  ASSERT_EQ(object->extra[0].size(), 1u);
  EXPECT_EQ(object->extra[0][0].id, 0x0000AB01u | (0x11u << 26));
}

TEST(DocumentContentRichText, BoilerplateWhenAnyFlagIsTrue) {
  struct Case {
    const char* name;
    std::vector<PropertySpec> flags;
    bool boilerplate;
  };
  const auto flag = PropertySpec::boolean;
  const std::vector<Case> cases = {
      {"none", {}, false},
      {"all false", {flag(0x08001C87, false), flag(0x08001C88, false), flag(0x08001CB5, false)}, false},
      {"first", {flag(0x08001C87, true)}, true},
      {"all taken after a true one", {flag(0x08001C87, true), flag(0x08001C88, false), flag(0x08001CB5, true)}, true},
      {"second after a false first", {flag(0x08001C87, false), flag(0x08001C88, true)}, true},
      {"third alone", {flag(0x08001CB5, true)}, true},
  };
  for (const Case& c : cases) {
    auto object = PlainObject(kRichTextJcid, {c.flags}).decode();
    ASSERT_TRUE(object) << c.name << ": " << object.error();
    EXPECT_EQ(std::get<kind::RichText>(object->kind).boilerplate, c.boilerplate) << c.name;
    EXPECT_TRUE(object->extra[0].empty()) << c.name;
  }
}

TEST(DocumentContentRichText, EveryFailure) {
  const auto text = [](Bytes b) { return PropertySpec::blob(kUnicodeText, std::move(b)); };
  const auto index = [](std::initializer_list<std::uint32_t> v) { return PropertySpec::blob(kRunIndex, u32s(v)); };
  const auto formats = [](std::vector<ExGuid> ids) { return PropertySpec::objects(kRunFormatting, std::move(ids)); };
  const auto data = [](std::size_t n) {
    return PropertySpec::array(kRunData, std::vector<PropertySetSpec>(n));
  };
  const auto ten = text(utf16("0123456789"));
  const char* kOrder = "Text-run indices exceed text or are out of order";
  const char* kSplit = "Text-run boundary splits a surrogate pair";
  const char* kFormats = "Text-run indices and formats disagree";
  const char* kData = "Text-run indices and data disagree";
  const std::uint32_t J = kRichTextJcid;
  expect_failures({
      {"odd UTF-16 text", J, {{text({0x41, 0x00, 0x42})}}, {0, "Odd UTF-16 document string length"}},
      {"unpaired surrogate", J, {{text({0x00, 0xD8})}}, {0, "Invalid UTF-16 document string"}},
      {"6-byte index", J, {{ten, PropertySpec::blob(kRunIndex, Bytes(6))}},
       {0, "Text-run index has an invalid length"}},
      {"indices 5 then 3", J, {{ten, index({5, 3})}}, {0, kOrder}},
      {"index past the text", J, {{ten, index({11})}}, {0, kOrder}},
      {"index past the text without its zero", J, {{text(utf16z("abc")), index({4})}}, {0, kOrder}},
      {"8-bit text counts a unit per byte", J, {{PropertySpec::blob(kAsciiText, {0x41, 0xE9}), index({3})}},
       {0, kOrder}},
      {"inside a pair", J, {{text(utf16("a\U0001F600")), index({2})}}, {0, kSplit}},
      {"inside the second pair", J, {{text(utf16("\U0001F600\U0001F601")), index({2, 3})}}, {0, kSplit}},
      {"two formats for one run", J, {{formats({ex(1), ex(2)})}}, {0, kFormats}},
      {"one format for two runs", J, {{ten, index({4}), formats({ex(1)})}}, {0, kFormats}},
      {"format missing from the table", J, {{ten, index({4}), formats({ex(1), ex(0x7F)})}},
       {4, "Compact ID refers to a missing global ID"}},
      {"two data sets for three runs", J, {{ten, index({2, 4}), data(2)}}, {0, kData}},
      {"no data sets for one run", J, {{data(0)}}, {0, kData}},
      {"order before formats", J, {{ten, index({5, 3}), formats({ex(1)})}}, {0, kOrder}},
      {"formats before data", J, {{ten, index({4}), formats({ex(1)}), data(1)}}, {0, kFormats}},
  });
}

TEST(DocumentContentRichText, RunDataMustBePropertySets) {
  // Parsed bytes always give this id (type 0x10) property sets; only a hand-made set holds another shape.
  ObjectProperties props{{{PropertyEntry{kRunData, property_value::Bytes{}}}}, global_ids()};
  kind::RichText read;
  auto rich = document_detail::read_rich_text(props, read);
  ASSERT_FALSE(rich);
  EXPECT_EQ(rich.error(), (Error{0, "Text-run data requires property sets"}));
}

TEST(DocumentContentStyleList, StylesAndLists) {
  auto style = decoded_kind(kStyleJcid, {{PropertySpec::blob(0x1C00345A, utf16z("Heading 1")),
                                          PropertySpec::blob(0x1C00348A, utf16("Normal"))}});
  ASSERT_TRUE(style) << style.error();
  EXPECT_EQ(std::get<kind::Style>(*style), (kind::Style{"Heading 1", "Normal"}));
  auto bare = decoded_kind(kStyleJcid, {});
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(std::get<kind::Style>(*bare), kind::Style{});

  struct Case {
    const char* name;
    std::vector<PropertySpec> properties;
    kind::List list;
  };
  const std::vector<Case> cases = {
      {"every field",
       {PropertySpec::blob(0x1C001C1A, {0x01, 0x00, 0x2A, 0x00}), PropertySpec::blob(0x1C001C52, utf16z("Symbol")),
        PropertySpec::u32(0x14001CB7, 3), PropertySpec::u16(0x10001D0E, 0x00B7)},
       {"Symbol", "*", 3, 0x00B7}},
      {"empty format", {PropertySpec::blob(0x1C001C1A, {0x00, 0x00})}, {std::nullopt, "", std::nullopt, std::nullopt}},
      {"format keeps a zero unit", {PropertySpec::blob(0x1C001C1A, {0x01, 0x00, 0x00, 0x00})},
       {std::nullopt, std::string(1, '\0'), std::nullopt, std::nullopt}},
      {"nothing stored", {}, {}},
  };
  for (const Case& c : cases) {
    auto list = decoded_kind(kListJcid, {c.properties});
    ASSERT_TRUE(list) << c.name << ": " << list.error();
    EXPECT_EQ(std::get<kind::List>(*list), c.list) << c.name;
  }
}

TEST(DocumentContentStyleList, EveryFailure) {
  const char* kLength = "List format has an invalid length";
  const auto format = [](Bytes b) { return PropertySpec::blob(0x1C001C1A, std::move(b)); };
  expect_failures({
      {"style name of odd length", kStyleJcid, {{PropertySpec::blob(0x1C00345A, {0x41})}},
       {0, "Odd UTF-16 document string length"}},
      {"next style unpaired", kStyleJcid, {{PropertySpec::blob(0x1C00348A, {0x00, 0xDC})}},
       {0, "Invalid UTF-16 document string"}},
      {"count beyond the units", kListJcid, {{format({0x02, 0x00, 0x2A, 0x00})}}, {0, kLength}},
      {"units beyond the count", kListJcid, {{format({0x00, 0x00, 0x2A, 0x00})}}, {0, kLength}},
      {"a single byte", kListJcid, {{format({0x01})}}, {0, kLength}},
      {"no bytes", kListJcid, {{format({})}}, {0, kLength}},
      {"unpaired unit", kListJcid, {{format({0x01, 0x00, 0x00, 0xD8})}}, {0, "Invalid UTF-16 list format"}},
      {"format before font", kListJcid, {{PropertySpec::blob(0x1C001C52, {0x41}), format({0x01})}}, {0, kLength}},
      {"font of odd length", kListJcid, {{PropertySpec::blob(0x1C001C52, {0x41})}},
       {0, "Odd UTF-16 document string length"}},
  });
}

// --- Tables ---

TEST(DocumentContentTable, WidthsAndLocksFollowTheColumns) {
  struct Case {
    const char* name;
    std::vector<PropertySpec> properties;
    kind::Table table;
  };
  const auto columns = [](std::uint32_t n) { return PropertySpec::u32(0x14001D58, n); };
  const auto widths = [](Bytes b) { return PropertySpec::blob(0x1C001D66, std::move(b)); };
  const auto locks = [](Bytes b) { return PropertySpec::blob(0x1C001D7D, std::move(b)); };
  const std::vector<Case> cases = {
      {"every field",
       {columns(3), widths(measurements(1, {1.5f, 2.0f, 0.25f})), locks({0x03, 0x05}), PropertySpec::u32(0x14001D57, 7),
        PropertySpec::boolean(0x08001D5E, true)},
       {7, 3, {54.0f, 72.0f, 9.0f}, {true, false, true}, true}},
      {"nothing stored", {}, {}},
      {"columns without widths or locks", {columns(5)}, {std::nullopt, 5, {}, {}, std::nullopt}},
      {"no widths stored in a count of 0", {widths({0x00})}, {}},
      {"nine locks over two bytes", {columns(9), locks({0x09, 0xFF, 0x01})},
       {std::nullopt, 9, {}, std::vector<bool>(9, true), std::nullopt}},
      {"no locks for no columns", {columns(0), locks({0x00})}, {std::nullopt, 0, {}, {}, std::nullopt}},
      {"bits past the count ignored", {columns(2), locks({0x02, 0xFE})},
       {std::nullopt, 2, {}, {false, true}, std::nullopt}},
  };
  for (const Case& c : cases) {
    auto table = decoded_kind(kTableJcid, {c.properties});
    ASSERT_TRUE(table) << c.name << ": " << table.error();
    EXPECT_EQ(std::get<kind::Table>(*table), c.table) << c.name;
  }
}

TEST(DocumentContentTable, EveryFailure) {
  const auto columns = [](std::uint32_t n) { return PropertySpec::u32(0x14001D58, n); };
  const auto widths = [](Bytes b) { return PropertySpec::blob(0x1C001D66, std::move(b)); };
  const auto locks = [](Bytes b) { return PropertySpec::blob(0x1C001D7D, std::move(b)); };
  const char* kLocks = "Table column locks disagree with column count";
  const char* kWidths = "Table widths disagree with column count";
  const std::uint32_t T = kTableJcid;
  expect_failures({
      {"two widths for three columns", T, {{columns(3), widths(measurements(1, {1, 2}))}}, {0, kWidths}},
      {"widths without columns", T, {{widths(measurements(1, {1}))}}, {0, kWidths}},
      {"locks without columns", T, {{locks({0x03, 0x05})}}, {0, kLocks}},
      {"locks for another column count", T, {{columns(4), locks({0x03, 0x05})}}, {0, kLocks}},
      {"nine locks in one byte", T, {{columns(9), locks({0x09, 0xFF})}}, {0, kLocks}},
      {"a lock byte too many", T, {{columns(3), locks({0x03, 0x05, 0x00})}}, {0, kLocks}},
      {"empty locks without columns", T, {{locks({})}}, {0, "Empty table column locks"}},
      {"empty widths", T, {{columns(3), widths({})}}, {0, kArrayLength}},
      {"count beyond the widths", T, {{columns(2), widths(measurements(1, {1}, 2))}}, {0, kArrayLength}},
      {"width overflowing in points", T, {{columns(1), widths(measurements(1, {kHuge}))}}, {0, kNonFinite}},
      {"locks before widths against columns", T, {{columns(3), widths(measurements(1, {1, 2})), locks({0x02, 0x00})}},
       {0, kLocks}},
      {"width bytes before locks", T, {{widths({}), locks({})}}, {0, kArrayLength}},
  });
}

TEST(DocumentContentTable, CellIndentsHaveAFourByteHeader) {
  auto cell = decoded_kind(kCellJcid, {{PropertySpec::u32(0x14001E26, 0x00FF00),
                                        PropertySpec::blob(0x1C001C12, measurements(4, {1.0f, 0.5f}))}});
  ASSERT_TRUE(cell) << cell.error();
  EXPECT_EQ(std::get<kind::Cell>(*cell), (kind::Cell{0x00FF00, {36.0f, 18.0f}}));
  // The three bytes after the count are not read.
  Bytes marked = measurements(4, {2.0f});
  marked[1] = marked[2] = marked[3] = 0xEE;
  auto marked_cell = decoded_kind(kCellJcid, {{PropertySpec::blob(0x1C001C12, marked)}});
  ASSERT_TRUE(marked_cell) << marked_cell.error();
  EXPECT_EQ(std::get<kind::Cell>(*marked_cell).indents, std::vector<float>{72.0f});

  expect_failures({
      {"a one-byte header", kCellJcid, {{PropertySpec::blob(0x1C001C12, measurements(1, {1.0f, 0.5f}))}},
       {0, kArrayLength}},
      {"an indent overflowing in points", kCellJcid, {{PropertySpec::blob(0x1C001C12, measurements(4, {-kHuge}))}},
       {0, kNonFinite}},
  });
}

// --- Pictures and attachments ---

TEST(DocumentContentPictures, ImagesAndAttachments) {
  auto image = decoded_kind(
      kImageJcid, {{PropertySpec::object(0x20001C3F, ex(4)), PropertySpec::blob(0x1C001DD7, utf16z("photo.png")),
                    PropertySpec::blob(0x1C001E58, utf16("A harbour")), f32(0x140034CD, 2.0f), f32(0x140034CE, 1.5f),
                    PropertySpec::boolean(0x08001D13, true), PropertySpec::boolean(0x08001D85, false),
                    PropertySpec::blob(0x1C001E20, utf16("https://example.org/"))}});
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(std::get<kind::Image>(*image), (kind::Image{ex(4), "photo.png", "A harbour", 72.0f, 54.0f, true, false,
                                                        "https://example.org/"}));

  const Guid recording = test_guid(0x33, 0x44);
  auto attachment = decoded_kind(
      kAttachmentJcid,
      {{PropertySpec::object(0x20001D9B, ex(1)), PropertySpec::object(0x20001C3F, ex(2, 5)),
        PropertySpec::blob(0x1C001D9C, utf16("talk.wav")), PropertySpec::blob(0x1C001D9D, utf16z("C:\\talk.wav")),
        PropertySpec::blob(0x1C001C97, Bytes(recording.bytes.begin(), recording.bytes.end())),
        PropertySpec::u32(0x14001D24, 2), PropertySpec::u32(0x14001CFD, 90000), f32(0x140034CD, 0.5f),
        f32(0x140034CE, 0.25f)}});
  ASSERT_TRUE(attachment) << attachment.error();
  EXPECT_EQ(std::get<kind::Attachment>(*attachment), (kind::Attachment{ex(1), ex(2, 5), "talk.wav", "C:\\talk.wav",
                                                                       recording, 2, 90000, 18.0f, 9.0f}));

  auto bare = decoded_kind(kAttachmentJcid, {});
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(std::get<kind::Attachment>(*bare), kind::Attachment{});
}

TEST(DocumentContentPictures, EveryFailure) {
  expect_failures({
      {"picture width overflowing", kImageJcid, {{f32(0x140034CD, kHuge)}}, {0, kNonFinite}},
      {"picture height not a number", kImageJcid, {{f32(0x140034CE, kNaN)}}, {0, kNonFinite}},
      {"filename of odd length", kImageJcid, {{PropertySpec::blob(0x1C001DD7, {0x41, 0x00, 0x42})}},
       {0, "Odd UTF-16 document string length"}},
      {"container missing from the table", kImageJcid, {{PropertySpec::object(0x20001C3F, ex(0x7F))}},
       {0, "Compact ID refers to a missing global ID"}},
      {"recording id of 15 bytes", kAttachmentJcid, {{PropertySpec::blob(0x1C001C97, Bytes(15))}}, {0, kBadLength}},
      {"icon height infinite", kAttachmentJcid, {{f32(0x140034CE, kInf)}}, {0, kNonFinite}},
      {"source path unpaired", kAttachmentJcid, {{PropertySpec::blob(0x1C001D9D, {0x00, 0xD8, 0x41, 0x00})}},
       {0, "Invalid UTF-16 document string"}},
  });
}

// --- Ink ---

TEST(DocumentContentInk, EveryKindWithItsBytesCopied) {
  const Bytes line = {1, 2, 3, 4, 5};
  const Bytes anchors = {9, 8};
  auto ink = decoded_kind(kInkJcid, {{PropertySpec::object(0x20003415, ex(3)), f32(0x14001C46, 1.5f),
                                      f32(0x14001C47, -0.5f), PropertySpec::u8(0x0C001D4F, 2),
                                      PropertySpec::blob(0x1C001DAC, line), PropertySpec::blob(0x1C001DAA, anchors)}});
  ASSERT_TRUE(ink) << ink.error();
  EXPECT_EQ(std::get<kind::Ink>(*ink), (kind::Ink{ex(3), 1.5f, -0.5f, 2, line, anchors}));
  // Present but empty bytes stay present.
  auto empty_ink = decoded_kind(kInkJcid, {{PropertySpec::blob(0x1C001DAC, {})}});
  ASSERT_TRUE(empty_ink) << empty_ink.error();
  EXPECT_EQ(std::get<kind::Ink>(*empty_ink), (kind::Ink{std::nullopt, std::nullopt, std::nullopt, std::nullopt, Bytes{},
                                                        std::nullopt}));

  auto data = decoded_kind(kInkDataJcid, {{PropertySpec::objects(0x24003416, {ex(1), ex(2), ex(1)}),
                                           PropertySpec::blob(0x1C003418, u32s({0xFFFFFFFB, 10, 2000, 0xFFFFFFFF}))}});
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(std::get<kind::InkData>(*data),
            (kind::InkData{{ex(1), ex(2), ex(1)}, std::array<std::int32_t, 4>{-5, 10, 2000, -1}}));

  const Guid identity = test_guid(0x21, 0x22);
  const Bytes identity_bytes(identity.bytes.begin(), identity.bytes.end());
  auto stroke = decoded_kind(
      kInkStrokeJcid, {{PropertySpec::blob(0x1C00340B, line), PropertySpec::object(0x20003409, ex(4)),
                        PropertySpec::u8(0x0C00341C, 7), PropertySpec::u16(0x1000341B, 0x0409),
                        PropertySpec::blob(0x1C00341A, identity_bytes), PropertySpec::u32(0x14003419, 12)}});
  ASSERT_TRUE(stroke) << stroke.error();
  EXPECT_EQ(std::get<kind::InkStroke>(*stroke), (kind::InkStroke{line, ex(4), 7, 0x0409, identity, 12}));

  auto style = decoded_kind(
      kInkStyleJcid, {{PropertySpec::blob(0x1C00340A, anchors), f32(0x1400340D, 0.75f), f32(0x1400340C, 1.25f),
                       PropertySpec::u32(0x1400340F, 0x00FF0000), PropertySpec::u8(0x0C003414, 128),
                       PropertySpec::u8(0x0C003412, 1), PropertySpec::u8(0x0C003413, 13),
                       PropertySpec::boolean(0x0800340E, true), PropertySpec::boolean(0x08003410, false),
                       PropertySpec::boolean(0x08003411, true)}});
  ASSERT_TRUE(style) << style.error();
  EXPECT_EQ(std::get<kind::InkStyle>(*style),
            (kind::InkStyle{anchors, 0.75f, 1.25f, 0x00FF0000, 128, 1, 13, true, false, true}));

  for (std::uint32_t jcid : {kInkJcid, kInkDataJcid, kInkStrokeJcid, kInkStyleJcid}) {
    auto bare = decoded_kind(jcid, {});
    ASSERT_TRUE(bare) << jcid << ": " << bare.error();
  }
  auto bare_stroke = decoded_kind(kInkStrokeJcid, {});
  EXPECT_EQ(std::get<kind::InkStroke>(*bare_stroke), kind::InkStroke{});
  auto bare_style = decoded_kind(kInkStyleJcid, {});
  EXPECT_EQ(std::get<kind::InkStyle>(*bare_style), kind::InkStyle{});
}

TEST(DocumentContentInk, EveryFailure) {
  expect_failures({
      {"bounds of 15 bytes", kInkDataJcid, {{PropertySpec::blob(0x1C003418, Bytes(15))}}, {0, kBadLength}},
      {"stroke missing from the table", kInkDataJcid, {{PropertySpec::objects(0x24003416, {ex(2), ex(2), ex(0x7F)})}},
       {8, "Compact ID refers to a missing global ID"}},
      {"ink scale not a number", kInkJcid, {{f32(0x14001C46, kNaN)}}, {0, kNonFinite}},
      {"ink scale kept as stored, so only infinity fails", kInkJcid, {{f32(0x14001C47, kInf)}}, {0, kNonFinite}},
      {"stroke identity of 17 bytes", kInkStrokeJcid, {{PropertySpec::blob(0x1C00341A, Bytes(17))}}, {0, kBadLength}},
      {"pen width infinite", kInkStyleJcid, {{f32(0x1400340D, -kInf)}}, {0, kNonFinite}},
  });
  // Scales of 1 keep a value that 36 would overflow.
  auto huge = decoded_kind(kInkStyleJcid, {{f32(0x1400340C, kHuge)}});
  ASSERT_TRUE(huge) << huge.error();
  EXPECT_EQ(std::get<kind::InkStyle>(*huge).height, kHuge);
}

// --- Files ---

Bytes bytes_of(ByteView view) { return Bytes(view.begin(), view.end()); }

struct FileObject {
  FileObject(Bytes reference_bytes, Bytes extension_bytes)
      : reference(std::move(reference_bytes)), extension(std::move(extension_bytes)) {}
  // The reference text as stored (no terminator) and the extension with its terminating zero.
  FileObject(std::string_view reference_text, std::string_view extension_text)
      : FileObject(utf16(reference_text), utf16z(extension_text)) {}
  Result<DocumentObject> decode(const PayloadSource& payloads) const {
    return decode_kind(StoredObject{object_data::FileData{reference, extension}, global_ids(), kFileJcid, 1}, false,
                       payloads);
  }
  Bytes reference;
  Bytes extension;
};

std::string internal_reference(const Guid& guid) { return "<ifndf>" + guid_text(guid); }

TEST(DocumentContentFile, PayloadsFromEverySource) {
  const Guid stored_guid = test_guid(0x61);
  const Guid other_guid = test_guid(0x62);
  testing::RevisionSpec revision;
  revision.rid = ex(0x51);
  revision.objects.push_back(testing::ObjectSpec{.id = ex(0x52)});
  testing::StoreSpec spec;
  spec.spaces.push_back(testing::SpaceSpec{.gosid = ex(0x50), .revisions = {revision}});
  spec.files = {{stored_guid, {1, 2, 3}}};
  const auto image = testing::build_store(spec);
  auto store = parse_store(image);
  ASSERT_TRUE(store) << store.error();

  const Bytes mapped = {7, 7};
  const Bytes first_override = {0xA1};
  const Bytes second_override = {0xA2};
  const Bytes from_function = {0xF0, 0x0F};
  auto decrypted = std::make_shared<const std::map<Guid, ByteView>>(std::map<Guid, ByteView>{{stored_guid, mapped}});
  int calls = 0;
  auto function = std::make_shared<const PayloadSource::Function>([&](const Guid& guid) -> Result<ByteView> {
    ++calls;
    if (guid == stored_guid) return ByteView(from_function);
    return fail("Embedded payload is gone", 3);
  });

  struct Case {
    const char* name;
    PayloadSource source;
    std::string reference;
    Result<std::optional<Bytes>> payload;
    int calls = 0;  // of the shared function
  };
  const std::vector<Case> cases = {
      {"store", PayloadSource::store(*store), internal_reference(stored_guid), Bytes{1, 2, 3}},
      {"store, undeclared GUID", PayloadSource::store(*store), internal_reference(other_guid),
       fail("File-data object is not declared", 0)},
      {"page list", PayloadSource::refusing("Page metadata holds no payload"), internal_reference(stored_guid),
       fail("Page metadata holds no payload", 0)},
      {"version list", PayloadSource::refusing("Version metadata holds no payload"), internal_reference(stored_guid),
       fail("Version metadata holds no payload", 0)},
      {"decrypted map", PayloadSource::decrypted_map(decrypted), internal_reference(stored_guid), mapped},
      {"decrypted map without the GUID", PayloadSource::decrypted_map(decrypted), internal_reference(other_guid),
       fail("Protected file payload was not decoded", 0)},
      {"shared function", PayloadSource::shared_function(function), internal_reference(stored_guid), from_function, 1},
      {"shared function failing", PayloadSource::shared_function(function), internal_reference(other_guid),
       fail("Embedded payload is gone", 3), 1},
      {"first matching override",
       PayloadSource::overrides_then(
           {{other_guid, mapped}, {stored_guid, first_override}, {stored_guid, second_override}}, function),
       internal_reference(stored_guid), first_override},
      {"no matching override", PayloadSource::overrides_then({{other_guid, mapped}}, function),
       internal_reference(stored_guid), from_function, 1},
      {"external, source not asked", PayloadSource::shared_function(function),
       "<file>" + guid_text(stored_guid).substr(1, 36) + ".onebin", std::optional<Bytes>{}},
      {"invalid, source not asked", PayloadSource::refusing("Page metadata holds no payload"), "<invfdo>",
       std::optional<Bytes>{}},
  };
  for (const Case& c : cases) {
    calls = 0;
    auto object = FileObject(c.reference, ".bin").decode(c.source);
    EXPECT_EQ(calls, c.calls) << c.name;
    if (!c.payload) {
      ASSERT_FALSE(object) << c.name;
      EXPECT_EQ(object.error(), c.payload.error()) << c.name << ": " << object.error();
      continue;
    }
    ASSERT_TRUE(object) << c.name << ": " << object.error();
    EXPECT_EQ(object->jcid, kFileJcid);
    const auto& file = std::get<kind::File>(object->kind);
    EXPECT_EQ(file.extension, ".bin") << c.name;
    ASSERT_EQ(file.payload.has_value(), c.payload->has_value()) << c.name;
    if (file.payload) {
      EXPECT_EQ(bytes_of(*file.payload), **c.payload) << c.name;
    }
  }

  // The store's payload is a view into the image, not a copy.
  auto viewed = FileObject(internal_reference(stored_guid), "").decode(PayloadSource::store(*store));
  ASSERT_TRUE(viewed) << viewed.error();
  const ByteView payload = *std::get<kind::File>(viewed->kind).payload;
  EXPECT_GE(payload.data(), image.data());
  EXPECT_LE(payload.data() + payload.size(), image.data() + image.size());
}

TEST(DocumentContentFile, ReferencesAndExtensions) {
  using namespace file_data_reference;
  const Guid g = guid_constant("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}");
  const Bytes payload = {5};
  const auto source = PayloadSource::overrides_then(
      {{g, payload}}, std::make_shared<const PayloadSource::Function>(
                          [](const Guid&) -> Result<ByteView> { return fail("Unexpected payload request", 0); }));
  struct Case {
    const char* name;
    FileObject object;
    FileDataReference reference;
    std::string extension;
  };
  const std::vector<Case> cases = {
      {"internal, lower case", {"<ifndf>{7b5c52e4-d88c-4da7-aeb1-5378d02996d3}", ".png"}, Internal{g}, ".png"},
      {"external", {"<file>7B5C52E4-D88C-4DA7-AEB1-5378D02996D3.onebin", ".jpg"},
       External{"7B5C52E4-D88C-4DA7-AEB1-5378D02996D3.onebin"}, ".jpg"},
      {"invalid", {"<invfdo>", ""}, Invalid{}, ""},
      {"extension without its zero", {utf16("<invfdo>"), utf16(".wav")}, Invalid{}, ".wav"},
      {"no extension bytes", {utf16("<invfdo>"), Bytes{}}, Invalid{}, ""},
  };
  for (const Case& c : cases) {
    auto object = c.object.decode(source);
    ASSERT_TRUE(object) << c.name << ": " << object.error();
    const auto& file = std::get<kind::File>(object->kind);
    EXPECT_EQ(file.reference, c.reference) << c.name;
    EXPECT_EQ(file.extension, c.extension) << c.name;
  }
}

TEST(DocumentContentFile, EveryFailure) {
  const auto refusing = PayloadSource::refusing("Page metadata holds no payload");
  const std::string internal = internal_reference(test_guid(0x61));
  struct Case {
    const char* name;
    FileObject object;
    Error error;
  };
  const std::vector<Case> cases = {
      {"odd reference", {Bytes{0x3C, 0x00, 0x69}, utf16z(".png")}, {0, "Odd UTF-16 file-data reference length"}},
      {"unpaired reference unit", {Bytes{0x00, 0xD8}, utf16z(".png")}, {0, "Invalid UTF-16 file-data reference"}},
      {"reference syntax", {"<ifndf>7B5C52E4", ".png"}, {0, "Invalid file-data reference syntax"}},
      {"odd extension", {utf16("<invfdo>"), Bytes{0x2E}}, {0, "Odd UTF-16 document string length"}},
      {"unpaired extension unit", {utf16("<invfdo>"), Bytes{0x00, 0xDC}}, {0, "Invalid UTF-16 document string"}},
      {"payload before extension", {utf16(internal), Bytes{0x2E}}, {0, "Page metadata holds no payload"}},
      {"reference before payload", {Bytes{0x3C}, Bytes{}}, {0, "Odd UTF-16 file-data reference length"}},
  };
  for (const Case& c : cases) {
    auto object = c.object.decode(refusing);
    ASSERT_FALSE(object) << c.name;
    EXPECT_EQ(object.error(), c.error) << c.name << ": " << object.error();
  }
}

}  // namespace document_content_test
}  // namespace
}  // namespace onestore
