#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "onestore/document/document.hpp"

namespace onestore {
namespace {
namespace document_json_test {

using json::Value;

Value parse(std::string_view text) { return Value::parse(text); }

template <class T>
std::string outcome(const json::JsonResult<T>& r) {
  return r ? "ok" : r.error().message;
}

Guid guid(std::uint8_t seed) {
  Guid g;
  for (std::size_t i = 0; i < 16; ++i) g.bytes[i] = static_cast<std::uint8_t>(seed * 16 + i);
  return g;
}

ExGuid id(std::uint8_t seed) { return ExGuid{guid(seed), seed * 1000u + 7}; }

const std::uint8_t kCiphertext[] = {0x00, 0xFF};

MathObject full_math_object() {
  MathObject m;
  m.kind = 5;
  m.arguments = 2;
  m.columns = 255;
  m.symbols = {U'\u2211', U'x', U'\U0001D400'};
  return m;
}

TextRun run(std::uint32_t start, std::uint32_t end, std::optional<ExGuid> format, std::optional<std::uint64_t> set) {
  TextRun r;
  r.start = start;
  r.end = end;
  r.format = format;
  r.extra_set = set;
  return r;
}

// Every variant with every field set, in variant order.
std::vector<Kind> full_kinds() {
  std::vector<Kind> out;
  kind::Section section;
  section.default_template = id(1);
  out.emplace_back(section);
  out.emplace_back(kind::PageSeries{});
  kind::Manifest manifest;
  manifest.history = id(2);
  out.emplace_back(manifest);
  out.emplace_back(kind::VersionHistory{});
  kind::VersionProxy proxy;
  proxy.context = id(3);
  proxy.modified_filetime = 133000000000000000ull;
  out.emplace_back(proxy);
  out.emplace_back(kind::VersionHistoryMetadata{});
  kind::TemplateMetadata template_metadata;
  template_metadata.name = "Blank";
  out.emplace_back(template_metadata);
  kind::Page page;
  page.alternate_title = "Caf\u00E9 \"plans\"";
  page.level = 2;
  page.width = 612.5f;
  page.height = 792.0f;
  page.margin_origin_x = 36.25f;
  page.margin_origin_y = 0.1f;
  page.rtl = true;
  page.recordings = {guid(1), guid(2)};
  out.emplace_back(page);
  kind::Metadata metadata;
  metadata.title = "Title";
  metadata.level = 0;
  out.emplace_back(metadata);
  kind::ConflictMetadata conflict;
  conflict.title = "Conflict";
  conflict.level = 4294967295u;
  conflict.author = "Ann";
  out.emplace_back(conflict);
  kind::RevisionMetadata revision_metadata;
  revision_metadata.modified_filetime = std::numeric_limits<std::uint64_t>::max();
  out.emplace_back(revision_metadata);
  kind::SectionMetadata section_metadata;
  section_metadata.name = "Notes";
  section_metadata.color = 0xFFFFFFFFu;
  out.emplace_back(section_metadata);
  out.emplace_back(kind::Title{});
  kind::Outline outline;
  outline.indents = {0.0f, 18.5f, -3.0f};
  out.emplace_back(outline);
  kind::Paragraph paragraph;
  paragraph.lists = {id(4), id(5)};
  paragraph.paragraph_style = id(6);
  paragraph.collapse_state = 1;
  out.emplace_back(paragraph);
  out.emplace_back(kind::OutlineGroup{});
  kind::Ink ink;
  ink.data = id(7);
  ink.scale_x = 0.5f;
  ink.scale_y = 2.0f;
  ink.shape_kind = 3;
  ink.line = std::vector<std::uint8_t>{1, 2, 3};
  ink.anchors = std::vector<std::uint8_t>{};
  out.emplace_back(ink);
  kind::InkData ink_data;
  ink_data.strokes = {id(8)};
  ink_data.bounds = std::array<std::int32_t, 4>{-5, 0, std::numeric_limits<std::int32_t>::max(),
                                                std::numeric_limits<std::int32_t>::min()};
  out.emplace_back(ink_data);
  kind::InkStroke stroke;
  stroke.path = {9, 8, 7};
  stroke.style = id(9);
  stroke.bias = 2;
  stroke.language = 1033;
  stroke.identity = guid(3);
  stroke.index = 4;
  out.emplace_back(stroke);
  kind::InkStyle ink_style;
  ink_style.dimensions = {1, 0};
  ink_style.width = 1.5f;
  ink_style.height = 2.5f;
  ink_style.color = 0xFF;
  ink_style.transparency = 128;
  ink_style.pen_tip = 1;
  ink_style.raster_operation = 2;
  ink_style.antialiased = true;
  ink_style.fit_to_curve = false;
  ink_style.ignore_pressure = true;
  out.emplace_back(ink_style);
  kind::RichText rich_text;
  rich_text.text = "Hello \xF0\x9F\x98\x80";
  rich_text.runs = {run(0, 6, id(10), 0), run(6, 8, id(11), 1)};
  rich_text.paragraph_style = id(12);
  rich_text.boilerplate = true;
  out.emplace_back(rich_text);
  kind::Style style;
  style.name = "h1";
  style.next = "p";
  out.emplace_back(style);
  kind::List list;
  list.font = "Symbol";
  list.format = "\u2022";
  list.restart = 3;
  list.bullet = 0xFFFF;
  out.emplace_back(list);
  kind::Table table;
  table.rows = 2;
  table.columns = 3;
  table.widths = {10.0f, 20.0f, 30.0f};
  table.locked = {true, false, true};
  table.borders = true;
  out.emplace_back(table);
  out.emplace_back(kind::Row{});
  kind::Cell cell;
  cell.shading = 0x00FF00;
  cell.indents = {4.0f};
  out.emplace_back(cell);
  kind::Image image;
  image.container = id(13);
  image.filename = "photo.png";
  image.alt = "A photo";
  image.picture_width = 320.0f;
  image.picture_height = 240.0f;
  image.background = false;
  image.printout = true;
  image.link = "https://example.com/";
  out.emplace_back(image);
  kind::Attachment attachment;
  attachment.container = id(14);
  attachment.preview = id(15);
  attachment.filename = "notes.pdf";
  attachment.source_path = "C:\\notes.pdf";
  attachment.recording_id = guid(4);
  attachment.recording_type = 1;
  attachment.recording_duration = 60000;
  attachment.icon_width = 32.0f;
  attachment.icon_height = 48.0f;
  out.emplace_back(attachment);
  kind::File file;
  file.reference = file_data_reference::External{"{01234567-89AB-CDEF-0123-456789ABCDEF}.onebin"};
  file.extension = ".png";
  out.emplace_back(file);
  kind::Author author;
  author.name = "Ann Other";
  out.emplace_back(author);
  kind::TagDefinition tag_definition;
  tag_definition.label = "To Do";
  tag_definition.action_type = 1;
  tag_definition.shape = 13;
  tag_definition.color = 0x000000;
  tag_definition.highlight = 0xFFFF00;
  out.emplace_back(tag_definition);
  kind::Toc toc;
  toc.entries = {id(16), id(17)};
  toc.filename = "Section.one";
  toc.identity = guid(5);
  toc.order = 7;
  toc.color = 0xFFFFFFFFu;
  out.emplace_back(toc);
  out.emplace_back(kind::Encrypted{kCiphertext});
  out.emplace_back(kind::Unknown{});
  return out;
}

template <std::size_t... I>
std::vector<Kind> empty_kinds(std::index_sequence<I...>) {
  return {Kind(std::in_place_index<I>)...};
}

// What a value reads back as: the same, but for ciphertext, which is written only.
Kind read_back_form(const Kind& k) {
  if (std::holds_alternative<kind::Encrypted>(k)) return kind::Encrypted{};
  return k;
}

TEST(DocumentJsonKind, EveryVariantRoundTrips) {
  const std::vector<Kind> full = full_kinds();
  const std::vector<Kind> empty = empty_kinds(std::make_index_sequence<std::variant_size_v<Kind>>());
  ASSERT_EQ(full.size(), 34u);
  for (std::size_t i = 0; i < 34; ++i) {
    ASSERT_EQ(full[i].index(), i);
    for (const Kind& k : {full[i], empty[i]}) {
      const Value written = serialize_kind(k).value();
      EXPECT_EQ(written["type"], Value(kKindNames[i]));
      auto back = deserialize_kind(written);
      ASSERT_TRUE(back) << written.dump() << ": " << back.error().message;
      EXPECT_TRUE(*back == read_back_form(k)) << written.dump();
      // Through text as well: floats and integers keep their values.
      auto reparsed = deserialize_kind(Value::parse(written.dump()));
      ASSERT_TRUE(reparsed) << written.dump();
      EXPECT_TRUE(*reparsed == read_back_form(k)) << written.dump();
    }
  }
}

TEST(DocumentJsonKind, WrittenForm) {
  struct Case {
    Kind kind;
    const char* json;
  };
  kind::Style style;
  style.name = "h1";
  kind::Paragraph paragraph;
  paragraph.lists = {ExGuid{guid_constant("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}"), 1}};
  kind::Page page;
  page.recordings = {guid(0)};
  page.width = std::numeric_limits<float>::infinity();
  kind::File internal;
  internal.reference = file_data_reference::Internal{guid(0)};
  internal.extension = ".bin";
  kind::File invalid;
  invalid.reference = file_data_reference::Invalid{};
  kind::InkData ink_data;
  ink_data.bounds = std::array<std::int32_t, 4>{-1, 2, -3, 4};
  const Case cases[] = {
      {kind::Title{}, R"({"type":"Title"})"},
      {kind::Style{}, R"({"name":null,"type":"Style"})"},
      {style, R"({"name":"h1","type":"Style"})"},
      {kind::Page{},
       R"({"alternate_title":null,"height":null,"level":null,"margin_origin_x":null,"margin_origin_y":null,)"
       R"("recordings":[],"rtl":null,"type":"Page","width":null})"},
      {page,
       R"({"alternate_title":null,"height":null,"level":null,"margin_origin_x":null,"margin_origin_y":null,)"
       R"("recordings":[[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]],"rtl":null,"type":"Page","width":null})"},
      {paragraph,
       R"({"collapse_state":null,"lists":["{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1"],"paragraph_style":null,)"
       R"("type":"Paragraph"})"},
      {kind::Encrypted{kCiphertext}, R"({"ciphertext":"00ff","type":"Encrypted"})"},
      {internal, R"({"extension":".bin","reference":{"Internal":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]},"type":"File"})"},
      {invalid, R"({"extension":"","reference":"Invalid","type":"File"})"},
      {ink_data, R"({"bounds":[-1,2,-3,4],"strokes":[],"type":"InkData"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(serialize_kind(c.kind)->dump(), c.json);
}

// Each quoted failure text, and the generic failures the Kind and record readers raise.
TEST(DocumentJsonKind, ReadFailures) {
  const std::string all_kinds =
      "`Section`, `PageSeries`, `Manifest`, `VersionHistory`, `VersionProxy`, `VersionHistoryMetadata`, "
      "`TemplateMetadata`, `Page`, `Metadata`, `ConflictMetadata`, `RevisionMetadata`, `SectionMetadata`, "
      "`Title`, `Outline`, `Paragraph`, `OutlineGroup`, `Ink`, `InkData`, `InkStroke`, `InkStyle`, `RichText`, "
      "`Style`, `List`, `Table`, `Row`, `Cell`, `Image`, `Attachment`, `File`, `Author`, `TagDefinition`, `Toc`, "
      "`Encrypted`, `Unknown`";
  struct Case {
    const char* input;
    std::string expected;
  };
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected internally tagged enum Kind"},
      {"\"Title\"", "invalid type: string \"Title\", expected internally tagged enum Kind"},
      {"null", "invalid type: null, expected internally tagged enum Kind"},
      {"[]", "invalid length 0, expected internally tagged enum Kind"},
      {"{}", "missing field `type`"},
      {R"({"type": 5})", "invalid type: integer `5`, expected variant identifier"},
      {R"(["Page", 1])", "invalid type: integer `1`, expected a string"},
      {R"({"type": "page"})", "unknown variant `page`, expected one of " + all_kinds},
      // The tag is settled before any field is looked at.
      {R"({"type": "page", "level": -1})", "unknown variant `page`, expected one of " + all_kinds},
      {R"(["Page"])", "invalid length 0, expected struct variant Kind::Page with 8 elements"},
      {R"(["Section"])", "invalid length 0, expected struct variant Kind::Section with 1 element"},
      {R"(["Section", null, 1])", "invalid length 2, expected fewer elements in array"},
      {R"({"type": "Page"})", "missing field `recordings`"},
      {R"({"type": "VersionProxy", "modified_filetime": 1})", "missing field `context`"},
      {R"({"type": "RichText", "text": "", "runs": []})", "missing field `boilerplate`"},
      {R"({"type": "Table", "locked": []})", "missing field `widths`"},
      {R"({"type": "File", "reference": "Invalid"})", "missing field `extension`"},
      // Member values fail before missing keys, the first key in byte order first.
      {R"({"type": "Page", "width": "x", "level": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"type": "Page", "recordings": [[1]]})", "invalid length 1, expected an array of length 16"},
      {R"({"type": "Paragraph", "lists": [5]})", "invalid type: integer `5`, expected a string"},
      {R"({"type": "Paragraph", "lists": ["{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},01"]})",
       "Invalid extended GUID at byte 0"},
      {R"({"type": "Outline", "indents": [null]})", "invalid type: null, expected f32"},
      {R"({"type": "InkData", "strokes": [], "bounds": [1, 2, 3]})", "invalid length 3, expected an array of length 4"},
      {R"({"type": "InkData", "strokes": [], "bounds": [1, 2, 3, 2147483648]})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"type": "InkStroke", "path": [256]})", "invalid value: integer `256`, expected u8"},
      {R"({"type": "RichText", "text": "", "runs": [[0]], "boilerplate": false})",
       "invalid length 1, expected struct TextRun with 4 elements"},
      {R"({"type": "RichText", "text": "", "runs": [5], "boilerplate": false})",
       "invalid type: integer `5`, expected struct TextRun"},
      {R"({"type": "RichText", "text": "", "runs": [{"start": 0}], "boilerplate": false})", "missing field `end`"},
      {R"({"type": "Table", "widths": [], "locked": [1]})", "invalid type: integer `1`, expected a boolean"},
      {R"({"type": "File", "extension": "", "reference": 3})",
       "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {R"({"type": "File", "extension": "", "reference": "internal"})",
       "unknown variant `internal`, expected one of `Internal`, `External`, `Invalid`"},
      {R"({"type": "File", "extension": "", "reference": 1})", "invalid type: unit variant, expected newtype variant"},
      {R"({"type": "File", "extension": "", "reference": "Internal"})",
       "invalid type: unit variant, expected newtype variant"},
      {R"({"type": "File", "extension": "", "reference": {"Invalid": 0}})", "invalid type: integer `0`, expected unit"},
      {R"({"type": "File", "extension": "", "reference": {"External": 5}})",
       "invalid type: integer `5`, expected a string"},
      {R"({"type": "File", "extension": "", "reference": {}})", "invalid value: map, expected map with a single key"},
      {R"({"type": "File", "extension": "", "reference": [2]})", "invalid type: sequence, expected string or map"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(deserialize_kind(parse(c.input))), c.expected) << c.input;
}

// The fields of each variant that has any, in declaration order.
const std::vector<std::pair<std::string, std::vector<std::string>>> kVariantFields = {
    {"Section", {"default_template"}},
    {"Manifest", {"history"}},
    {"VersionProxy", {"context", "modified_filetime"}},
    {"TemplateMetadata", {"name"}},
    {"Page", {"alternate_title", "level", "width", "height", "margin_origin_x", "margin_origin_y", "rtl", "recordings"}},
    {"Metadata", {"title", "level"}},
    {"ConflictMetadata", {"title", "level", "author"}},
    {"RevisionMetadata", {"modified_filetime"}},
    {"SectionMetadata", {"name", "color"}},
    {"Outline", {"indents"}},
    {"Paragraph", {"lists", "paragraph_style", "collapse_state"}},
    {"Ink", {"data", "scale_x", "scale_y", "shape_kind", "line", "anchors"}},
    {"InkData", {"strokes", "bounds"}},
    {"InkStroke", {"path", "style", "bias", "language", "identity", "index"}},
    {"InkStyle", {"dimensions", "width", "height", "color", "transparency", "pen_tip", "raster_operation", "antialiased",
                  "fit_to_curve", "ignore_pressure"}},
    {"RichText", {"text", "runs", "paragraph_style", "boilerplate"}},
    {"Style", {"name", "next"}},
    {"List", {"font", "format", "restart", "bullet"}},
    {"Table", {"rows", "columns", "widths", "locked", "borders"}},
    {"Cell", {"shading", "indents"}},
    {"Image", {"container", "filename", "alt", "picture_width", "picture_height", "background", "printout", "link"}},
    {"Attachment", {"container", "preview", "filename", "source_path", "recording_id", "recording_type",
                    "recording_duration", "icon_width", "icon_height"}},
    {"File", {"reference", "extension"}},
    {"Author", {"name"}},
    {"TagDefinition", {"label", "action_type", "shape", "color", "highlight"}},
    {"Toc", {"entries", "filename", "identity", "order", "color"}},
};

TEST(DocumentJsonKind, FieldsAndSequenceForm) {
  const std::vector<Kind> full = full_kinds();
  for (const auto& [name, fields] : kVariantFields) {
    const auto k = std::ranges::find_if(full, [&name](const Kind& x) { return kind_name(x) == name; });
    ASSERT_NE(k, full.end()) << name;
    const Value written = serialize_kind(*k).value();
    // Every field under its own key, nothing else but the tag.
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    std::vector<std::string> expected_keys = fields;
    expected_keys.push_back("type");
    std::ranges::sort(expected_keys);
    EXPECT_EQ(keys, expected_keys) << name;
    // The same fields as a sequence after the tag, in declaration order.
    Value sequence = Value::array({name});
    for (const std::string& field : fields) sequence.push_back(written[field]);
    auto back = deserialize_kind(sequence);
    ASSERT_TRUE(back) << sequence.dump() << ": " << back.error().message;
    EXPECT_TRUE(*back == *k) << sequence.dump();
    const std::size_t count = fields.size();
    EXPECT_EQ(outcome(deserialize_kind(Value::array({name}))),
              "invalid length 0, expected struct variant Kind::" + name + " with " + std::to_string(count) +
                  (count == 1 ? " element" : " elements"));
  }
}

TEST(DocumentJsonKind, ReadingIgnoresWhatItDoesNotTake) {
  // Variants without fields, and Encrypted, take nothing but the tag.
  EXPECT_TRUE(*deserialize_kind(parse(R"({"type": "Title", "x": 1, "recordings": "?"})")) == Kind(kind::Title{}));
  EXPECT_TRUE(*deserialize_kind(parse(R"(["Row", 1, 2])")) == Kind(kind::Row{}));
  auto encrypted = deserialize_kind(parse(R"({"type": "Encrypted", "ciphertext": "00ff"})"));
  ASSERT_TRUE(encrypted);
  EXPECT_TRUE(std::get<kind::Encrypted>(*encrypted).ciphertext.empty());

  auto metadata = deserialize_kind(parse(R"({"type": "Metadata", "level": 3, "comment": [1, {}], "Title": 5})"));
  ASSERT_TRUE(metadata);
  EXPECT_FALSE(std::get<kind::Metadata>(*metadata).title);
  EXPECT_EQ(std::get<kind::Metadata>(*metadata).level, 3u);

  // The reader does not hold a table to its column count.
  auto table = deserialize_kind(parse(R"({"type": "Table", "columns": 3, "widths": [1, 2], "locked": []})"));
  ASSERT_TRUE(table);
  EXPECT_EQ(std::get<kind::Table>(*table).widths, (std::vector<float>{1.0f, 2.0f}));

  auto style = deserialize_kind(parse(R"({"type": "Style", "next": null})"));
  ASSERT_TRUE(style);
  EXPECT_TRUE(*style == Kind(kind::Style{}));
}

TEST(DocumentJsonKind, SequenceForm) {
  auto proxy = deserialize_kind(parse(R"(["VersionProxy", "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},2", 5])"));
  ASSERT_TRUE(proxy);
  EXPECT_EQ(std::get<kind::VersionProxy>(*proxy).context.n, 2u);
  EXPECT_EQ(std::get<kind::VersionProxy>(*proxy).modified_filetime, 5u);
  // Style's `next` may be left off the end; optional fields elsewhere must be present.
  auto style = deserialize_kind(parse(R"(["Style", "h1"])"));
  ASSERT_TRUE(style);
  EXPECT_EQ(std::get<kind::Style>(*style).name, "h1");
  EXPECT_FALSE(std::get<kind::Style>(*style).next);
  EXPECT_EQ(outcome(deserialize_kind(parse(R"(["VersionProxy", "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},2"])"))),
            "invalid length 1, expected struct variant Kind::VersionProxy with 2 elements");
  auto rich = deserialize_kind(parse(R"(["RichText", "ab", [[0, 2, null, 4]], null, false])"));
  ASSERT_TRUE(rich);
  EXPECT_EQ(std::get<kind::RichText>(*rich).runs, (std::vector<TextRun>{run(0, 2, std::nullopt, 4)}));
  auto file = deserialize_kind(parse(R"(["File", 2, ".one"])"));
  ASSERT_TRUE(file);
  EXPECT_TRUE(std::holds_alternative<file_data_reference::Invalid>(std::get<kind::File>(*file).reference));
}

TEST(DocumentJsonKind, NonFiniteMeasurements) {
  kind::Image image;
  image.picture_width = std::numeric_limits<float>::quiet_NaN();
  const Value written = serialize_kind(Kind(image)).value();
  EXPECT_TRUE(written["picture_width"].is_null());
  // An optional field reads back absent; a list element could not be read back, so it is not written.
  EXPECT_TRUE(*deserialize_kind(written) == Kind(kind::Image{}));
  kind::Outline outline;
  outline.indents = {1.0f, std::numeric_limits<float>::infinity()};
  EXPECT_EQ(outcome(serialize_kind(Kind(outline))), "invalid value: floating point `inf`, expected a finite f32");
}

TEST(DocumentJsonFileReference, Forms) {
  struct Case {
    FileDataReference reference;
    const char* json;
  };
  const Case cases[] = {
      {file_data_reference::Internal{guid(1)},
       R"({"Internal":[16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31]})"},
      {file_data_reference::External{"{01234567-89AB-CDEF-0123-456789ABCDEF}.onebin"},
       R"({"External":"{01234567-89AB-CDEF-0123-456789ABCDEF}.onebin"})"},
      {file_data_reference::Invalid{}, R"("Invalid")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serialize_file_data_reference(c.reference).dump(), c.json);
    EXPECT_EQ(*deserialize_file_data_reference(parse(c.json)), c.reference) << c.json;
  }
  EXPECT_EQ(*deserialize_file_data_reference(parse("2")), FileDataReference(file_data_reference::Invalid{}));
  EXPECT_EQ(*deserialize_file_data_reference(parse(R"({"Invalid": null})")),
            FileDataReference(file_data_reference::Invalid{}));
}

TEST(DocumentJsonRecords, RoundTrips) {
  Layout layout;
  layout.x = 1.5f;
  layout.y = -2.0f;
  layout.max_width = 300.0f;
  layout.width_set_by_user = true;
  layout.max_height = 0.0f;
  layout.reserved_width = 12.25f;
  for (const Layout& l : {layout, Layout{}}) {
    EXPECT_EQ(*deserialize_layout(Value::parse(serialize_layout(l)->dump())), l);
  }

  Format format;
  format.bold = true;
  format.italic = false;
  format.underline = true;
  format.strike = false;
  format.superscript = true;
  format.subscript = false;
  format.hidden = true;
  format.hyperlink = true;
  format.hyperlink_label = false;
  format.math = true;
  format.embedded_object = false;
  format.font = "Calibri";
  format.font_size = 11.0f;
  format.color = 0x112233;
  format.highlight = 0xFFFF00;
  format.language = 1033;
  format.alignment = 2;
  format.rtl = false;
  format.space_before = 6.0f;
  format.space_after = 3.5f;
  format.line_spacing = 1.25f;
  format.list_spacing = 0.5f;
  format.math_object = full_math_object();
  EXPECT_EQ(serialize_format(format)->size(), 23u);
  for (const Format& f : {format, Format{}}) {
    EXPECT_EQ(*deserialize_format(Value::parse(serialize_format(f)->dump())), f);
  }

  EXPECT_EQ(serialize_math_object(full_math_object())->dump(),
            "{\"arguments\":2,\"columns\":255,\"kind\":5,\"symbols\":[\"\xE2\x88\x91\",\"x\",\"\xF0\x9D\x90\x80\"]}");
  EXPECT_EQ(*deserialize_math_object(*serialize_math_object(full_math_object())), full_math_object());
  EXPECT_EQ(*deserialize_math_object(*serialize_math_object(MathObject{})), MathObject{});

  for (const TextRun& r : {run(1, 2, id(1), 18446744073709551615ull), run(0, 0, std::nullopt, std::nullopt)}) {
    EXPECT_EQ(*deserialize_text_run(*serialize_text_run(r)), r);
  }

  Tag tag;
  tag.definition = id(2);
  tag.action_type = 3;
  tag.shape = 65535;
  tag.property_status = 1;
  tag.status = 4;
  tag.created = 100;
  tag.completed = 200;
  tag.start = 300;
  tag.due = 400;
  tag.task_id = guid(6);
  tag.extra_set = 2;
  EXPECT_EQ(serialize_tag(tag)->size(), 11u);
  for (const Tag& t : {tag, Tag{}}) EXPECT_EQ(*deserialize_tag(Value::parse(serialize_tag(t)->dump())), t);
}

TEST(DocumentJsonRecords, ReadFailures) {
  using Read = std::function<std::string(const Value&)>;
  const Read layout = [](const Value& v) { return outcome(deserialize_layout(v)); };
  const Read format = [](const Value& v) { return outcome(deserialize_format(v)); };
  const Read math = [](const Value& v) { return outcome(deserialize_math_object(v)); };
  const Read text_run = [](const Value& v) { return outcome(deserialize_text_run(v)); };
  const Read tag = [](const Value& v) { return outcome(deserialize_tag(v)); };
  struct Case {
    const char* record;
    Read read;
    const char* input;
    std::string expected;
  };
  const Case cases[] = {
      {"Layout", layout, "5", "invalid type: integer `5`, expected struct Layout"},
      {"Layout", layout, "{\"X\": \"ignored\"}", "ok"},
      {"Layout", layout, "[null, null, null, null, null]", "invalid length 5, expected struct Layout with 6 elements"},
      {"Format", format, "true", "invalid type: boolean `true`, expected struct Format"},
      {"Format", format, "{\"bold\": null, \"font\": null}", "ok"},
      {"Format", format, "{\"bold\": 1}", "invalid type: integer `1`, expected a boolean"},
      {"Format", format, "{\"alignment\": 255}", "ok"},
      {"Format", format, "{\"alignment\": 256}", "invalid value: integer `256`, expected u8"},
      {"Format", format, "{\"color\": 4294967295}", "ok"},
      {"Format", format, "{\"color\": -1}", "invalid value: integer `-1`, expected u32"},
      {"Format", format, "{\"color\": 1.5}", "invalid type: floating point `1.5`, expected u32"},
      {"Format", format, "{\"math_object\": 5}", "invalid type: integer `5`, expected struct MathObject"},
      {"Format", format, "[]", "invalid length 0, expected struct Format with 23 elements"},
      {"MathObject", math, "\"m\"", "invalid type: string \"m\", expected struct MathObject"},
      {"MathObject", math, "{\"kind\": 3, \"symbols\": []}", "ok"},
      {"MathObject", math, "{\"symbols\": []}", "missing field `kind`"},
      {"MathObject", math, "{\"kind\": 3}", "missing field `symbols`"},
      {"MathObject", math, "{\"kind\": 3, \"symbols\": [\"ab\"]}",
       "invalid value: string \"ab\", expected a character"},
      {"MathObject", math, "{\"kind\": 3, \"symbols\": [\"\"]}", "invalid value: string \"\", expected a character"},
      {"MathObject", math, "[3, null]", "invalid length 2, expected struct MathObject with 4 elements"},
      {"TextRun", text_run, "null", "invalid type: null, expected struct TextRun"},
      {"TextRun", text_run, "[1, 2]", "invalid length 2, expected struct TextRun with 4 elements"},
      {"TextRun", text_run, "[1, 2, null, null, 5]", "invalid length 5, expected fewer elements in array"},
      {"TextRun", text_run, "{\"start\": 0, \"end\": 1}", "ok"},
      {"TextRun", text_run, "{\"start\": 0}", "missing field `end`"},
      {"TextRun", text_run, "{\"start\": 0, \"end\": 1, \"format\": \"x\"}", "Invalid extended GUID at byte 0"},
      {"Tag", tag, "[]", "invalid length 0, expected struct Tag with 11 elements"},
      {"Tag", tag, "1.5", "invalid type: floating point `1.5`, expected struct Tag"},
      {"Tag", tag, "{\"status\": 4, \"extra_set\": 0}", "ok"},
      {"Tag", tag, "{}", "missing field `status`"},
      {"Tag", tag, "{\"status\": 4}", "missing field `extra_set`"},
      {"Tag", tag, "{\"status\": 4, \"extra_set\": 0, \"task_id\": null}", "ok"},
      {"Tag", tag, "{\"status\": 4, \"extra_set\": 0, \"task_id\": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}",
       "invalid length 15, expected an array of length 16"},
      {"Tag", tag, "{\"status\": 4, \"extra_set\": 0, \"task_id\": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}",
       "invalid length 17, expected fewer elements in array"},
      {"Tag", tag, "{\"status\": 65536, \"extra_set\": 0}", "invalid value: integer `65536`, expected u16"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(parse(c.input)), c.expected) << c.record << " " << c.input;
}

TEST(DocumentJsonRecords, PositionalForms) {
  auto tag = deserialize_tag(parse("[null, null, null, null, 4, null, null, null, null, null, 3]"));
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->status, 4);
  EXPECT_EQ(tag->extra_set, 3u);
  auto text_run = deserialize_text_run(parse("[0, 5, null, 1]"));
  ASSERT_TRUE(text_run);
  EXPECT_EQ(*text_run, run(0, 5, std::nullopt, 1));
  auto layout = deserialize_layout(parse("[1, 2, null, true, null, null]"));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->y, 2.0f);
  EXPECT_EQ(layout->width_set_by_user, true);
}

TEST(DocumentJsonSharedBytes, Base64OrNull) {
  using Shared = std::shared_ptr<const std::vector<std::uint8_t>>;
  EXPECT_TRUE(serialize_shared_bytes(std::nullopt).is_null());
  EXPECT_EQ(serialize_shared_bytes(Shared(std::make_shared<std::vector<std::uint8_t>>())), Value(""));
  EXPECT_EQ(serialize_shared_bytes(Shared(std::make_shared<std::vector<std::uint8_t>>(
                std::vector<std::uint8_t>{1, 2, 3, 4}))),
            Value("AQIDBA=="));
}

}  // namespace document_json_test
}  // namespace
}  // namespace onestore
