// Decoding one stored object into a DocumentObject, the property readers every variant reader uses, the
// document string encodings, and the sources of embedded file payloads.
//
// What an object holds (the property-set layout itself is in properties.hpp). Property ids below are
// full PropertyIds; a property is matched on bits 0 to 30, so its type is part of what is matched and
// bit 31 (a Boolean's value) is not. Everything is read from the root set (set 0) unless it says
// otherwise; a property is taken out of its set when it is read, right or wrong.
//
//   Child lists   0x24001C20 children, 0x24001C1F contents, 0x24001D5F structure (object references),
//                 0x2C001D63 child_spaces (object-space references).
//   Level         0x0C001C03, one byte, 1 to 31.
//   Layout        0x14001C14 x, 0x14001C15 y, 0x14001C1B max_width, 0x08001CBD width_set_by_user,
//                 0x14001C1C max_height, 0x14001CDB reserved_width; floats in half inches (x 36 = points).
//   Format        Booleans 0x08001C04 bold, ...05 italic, ...06 underline, ...07 strike, ...08 superscript,
//                 ...09 subscript, 0x08001E16 hidden, 0x08001E14 hyperlink, 0x08001E19 hyperlink_label,
//                 0x08003401 math, 0x08001E22 embedded_object; 0x1C001C0A font (UTF-16LE), 0x10001C0B
//                 font_size (u16 half points), 0x14001C0C color, 0x14001C0D highlight, 0x14001C3B
//                 language, 0x0C003477 alignment, 0x08003476 rtl, then half-inch floats 0x1400342E
//                 space_before, 0x1400342F space_after, 0x14003430 line_spacing, 0x14001CCB list_spacing.
//   Note tags     0x40003489, an array of at most nine nested sets, one per tag, each holding
//                 0x20003488 definition, 0x10003463 action type, 0x10003464 shape, 0x14003467 property
//                 status, 0x10003470 status (required), 0x1400346E created, 0x1400346F completed,
//                 0x1400346A start, 0x1400346B due, 0x1C003469 task id (16 bytes).
//   Variant       chosen by the whole JCID; see `read_variant`.
//   Closing       0x1C001C98 media (16-byte identifiers), 0x14001D09 created, 0x14001D7A modified
//                 (Time32), 0x20001D78 and 0x20001D79 authors (one object reference each), 0x14001C99.
//   Leftovers     whatever no reader took, per set in stored order, references resolved.
//
// Reads run in exactly that order and the first failure ends the object, so which of two broken
// properties is reported is fixed. Encrypted objects are not parsed at all; file-data objects carry no
// property set and only get their File variant.
//
// The content kinds of the typed document: rich text with its text runs, styles, lists, tables, cells,
// pictures, attachments, embedded files and ink. Each reader runs inside decode_kind after the common
// reads and takes its properties out of the root set, in the order below; the first failing read fails
// the object. Scalars are little-endian; "x 36" turns half inches into points and must stay finite.
//
// RichText (0x0006000E)
//   0x1C001C22 RichEditTextUnicode  UTF-16LE text, one final zero unit dropped; else
//   0x1C003498 TextExtendedAscii    8-bit text, a code point per byte; neither: the empty text
//   0x1C001E12 TextRunIndex         u32 run boundaries in UTF-16 units, a multiple of 4 bytes long
//   0x24001E13 TextRunFormatting    object references, none or one per run (a Style each)
//   0x40003499 TextRunData          an array of property sets, one per run when present
//   0x08001C87, 0x08001C88, 0x08001CB5  Booleans; any true one marks boilerplate text
//   0x2000342C ParagraphStyle       one object reference
//   The boundaries are 0, the stored indices, then the text's UTF-16 length L; they must not decrease
//   (so none passes L) and none may fall between the halves of a surrogate pair. Neighbours bound a run.
// Style (0x0012004D): 0x1C00345A ParagraphStyleId, 0x1C00348A the next style's id, both UTF-16LE.
// List (0x00060012): 0x1C001C1A NumberListFormat (u16 count N, then exactly N UTF-16LE units),
//   0x1C001C52 ListFont (UTF-16LE), 0x14001CB7 ListRestart u32, 0x10001D0E bullet u16.
// Table (0x00060022): 0x14001D58 ColumnCount u32, 0x1C001D66 TableColumnWidths (count byte, count
//   f32 x 36), 0x1C001D7D TableColumnsLocked (count byte n, ceil(n / 8) bytes of bits, least significant
//   first), 0x14001D57 RowCount u32, 0x08001D5E TableBordersVisible. Widths and locks, when given, must
//   agree with ColumnCount.
// Cell (0x00060024): 0x14001E26 shading u32, 0x1C001C12 indents (count byte, 3 bytes not read, count
//   f32 x 36).
// Image (0x00060011): 0x20001C3F PictureContainer, 0x1C001DD7 filename, 0x1C001E58 alt text,
//   0x140034CD / 0x140034CE picture width and height x 36, 0x08001D13 background, 0x08001D85 printout,
//   0x1C001E20 link.
// Attachment (0x00060035): 0x20001D9B container, 0x20001C3F preview, 0x1C001D9C filename,
//   0x1C001D9D source path, 0x1C001C97 recording id (16 bytes), 0x14001D24 recording type,
//   0x14001CFD recording duration, 0x140034CD / 0x140034CE icon width and height x 36.
// Ink (0x00060014): 0x20003415 data, 0x14001C46 / 0x14001C47 scales (f32 as stored), 0x0C001D4F shape
//   kind (first byte), 0x1C001DAC line and 0x1C001DAA anchors (bytes kept undecoded).
// InkData (0x0002003B): 0x24003416 strokes, 0x1C003418 bounds (16 bytes: four i32).
// InkStroke (0x00020047): 0x1C00340B path (undecoded), 0x20003409 style, 0x0C00341C bias u8,
//   0x1000341B language u16, 0x1C00341A identity (16 bytes), 0x14003419 index u32.
// InkStyle (0x00120048): 0x1C00340A dimensions (undecoded), 0x1400340D width and 0x1400340C height
//   (f32 as stored), 0x1400340F colour u32, 0x0C003414 transparency, 0x0C003412 pen tip and 0x0C003413
//   raster operation (u8 each), 0x0800340E antialiased, 0x08003410 fit to curve, 0x08003411 ignore pressure.
// File (any file-data object): its reference text names the payload (fetched through the PayloadSource
//   only when Internal) and its extension is UTF-16LE.
//
// Every message of this module carries offset 0.
//
// Decodes revisions and whole stores into the typed document, lists a section's pages and resolves rich
// text into styled runs.
//
// How a section lies in a store, as the decoders walk it:
//   root object space, default context -> revision; its role-1 root is the Section (0x00060007)
//     Section.children           -> PageSeries objects (0x00060008) of the same revision
//     PageSeries.child_spaces    -> page object spaces (0x2C001D63, object-space references)
//   page object space, default context -> revision; its role-1 root is the page Manifest (0x00060037)
//     Manifest.contents          -> the Page (0x0006000B) of the same revision
//     Manifest.history           -> a context of the page space (0x3400347B, context reference), normally
//                                   the version-history context, whose revision's root is a VersionHistory
//     VersionProxy.context       -> a context of the same space whose revision's root is an older Manifest
// Object-space references send the whole-store walk to (that space, default context); context references
// to (this space, that context). Each (space, context) pair is handled once, each revision decoded once.
//
// Within one revision only object references are followed. An encrypted object cannot be read, so the
// walk stops there, the revision's reachability check is skipped, and what lies behind it stays out of
// the decoded objects. A protected section is decoded the same way from the clear objects that its
// decryption supplies, with file payloads from the decrypted files.
//
// Rich text: a run's effective format is its style's format over the object's own format over its
// paragraph style's format. A hidden run flagged as a hyperlink is the field code
// U+FDDF "HYPERLINK \"target\"" that gives the target of the visible link-label runs after it.
//
// The JSON value form of the document kinds and of the records beside them.
//
// A Kind is an object tagged by "type" (the variant name) with one member per field, keyed by the field
// name; a variant without fields is {"type": name} alone. Readers also take the positional form: an array
// holding the tag, then the fields in declaration order. Encodings of the values:
//   ExGuid            its text form, "{GUID},n"
//   GUID              an array of its 16 byte values, in stored order
//   bytes             an array of integers 0 to 255
//   float32           a number; a value that is not finite is written as null (and so reads back only
//                     where the field is optional, as absent)
//   character         a one-character string
//   FileDataReference "Invalid", {"Internal": [16 bytes]} or {"External": "text"}; a reader also names the
//                     variant by its index 0 to 2
//   optional field    null when absent; Style's `next` is left out instead
//   Encrypted         "ciphertext" as two lowercase hex digits per byte, which no reader takes back: an
//                     Encrypted value reads back with empty ciphertext
// The records Layout, Format, MathObject, TextRun and Tag are objects keyed by field name (or arrays of
// their fields in order). Every field list below is in declaration order, which is the positional order.
#include "onestore/document/document.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace onestore {

const std::array<std::string_view, 34> kKindNames{
    "Section", "PageSeries", "Manifest", "VersionHistory", "VersionProxy", "VersionHistoryMetadata",
    "TemplateMetadata", "Page", "Metadata", "ConflictMetadata", "RevisionMetadata", "SectionMetadata", "Title",
    "Outline", "Paragraph", "OutlineGroup", "Ink", "InkData", "InkStroke", "InkStyle", "RichText", "Style", "List",
    "Table", "Row", "Cell", "Image", "Attachment", "File", "Author", "TagDefinition", "Toc", "Encrypted", "Unknown",
};

namespace {

constexpr const char* kRequiresBytes = "Document property requires bytes";
constexpr const char* kInvalidLength = "Document scalar has an invalid length";
constexpr const char* kRequiresBoolean = "Document flag requires a Boolean";
constexpr const char* kWrongStream = "Document reference uses the wrong stream";
constexpr const char* kMultipleReferences = "Document scalar has multiple references";
constexpr const char* kNonFinite = "Non-finite document measurement";
constexpr const char* kMediaLength = "Media identifiers have an invalid length";
constexpr const char* kArrayLength = "Document measurement array has an invalid length";
constexpr const char* kTruncated = "Truncated structure";

// Stored lengths are in half inches; documents hold points.
constexpr float kHalfInch = 36.0f;
// From 64 CompactIDs on, a dense table is copied into an array indexed by table index and looked up there.
constexpr std::size_t kDenseRunBytes = 256;
constexpr std::size_t kMaxNoteTags = 9;

constexpr std::uint32_t kLastModifiedTimeStamp = 0x18001D77;
constexpr std::uint32_t kNoteTagStates = 0x40003489;

[[noreturn]] void broken(const char* what) { end_on_broken("document decoding invariant", what); }

using Set = std::vector<PropertyEntry>;

Set& root_set(ObjectProperties& props) {
  if (props.sets.empty()) broken("property readers need the root set");
  return props.sets[0];
}

const GlobalIdTable& id_table(const ObjectProperties& props) {
  static const GlobalIdTable kNoTable;
  return props.global_ids ? *props.global_ids : kNoTable;
}

// --- Readers over one set; the public readers apply them to the root set, the tags to their own sets ---

std::optional<PropertyEntry> take_from(Set& set, std::uint32_t id) {
  const std::uint32_t key = property_key(id);
  for (auto it = set.begin(); it != set.end(); ++it) {
    if (property_key(it->id) == key) {
      PropertyEntry entry = std::move(*it);
      set.erase(it);
      return entry;
    }
  }
  return std::nullopt;
}

Result<std::optional<ByteView>> take_bytes_from(Set& set, std::uint32_t id) {
  auto entry = take_from(set, id);
  if (!entry) return std::optional<ByteView>{};
  const auto* bytes = std::get_if<property_value::Bytes>(&entry->value);
  if (!bytes) return fail(kRequiresBytes, 0);
  return std::optional<ByteView>{bytes->bytes};
}

// A little-endian scalar of exactly sizeof(T) bytes.
template <class T>
Result<std::optional<T>> take_scalar_from(Set& set, std::uint32_t id) {
  auto bytes = take_bytes_from(set, id);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::optional<T>{};
  if ((*bytes)->size() != sizeof(T)) return fail(kInvalidLength, 0);
  T value;
  std::memcpy(&value, (*bytes)->data(), sizeof(T));  // little-endian hosts only, as load_u32
  return std::optional<T>{value};
}

Result<std::optional<bool>> take_flag_from(Set& set, std::uint32_t id) {
  auto entry = take_from(set, id);
  if (!entry) return std::optional<bool>{};
  if (!std::holds_alternative<property_value::Empty>(entry->value)) return fail(kRequiresBoolean, 0);
  return std::optional<bool>{property_bool(entry->id)};
}

Result<std::optional<std::string>> take_string_from(Set& set, std::uint32_t id) {
  auto bytes = take_bytes_from(set, id);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::optional<std::string>{};
  auto text = utf16_to_string(**bytes);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>{std::move(*text)};
}

Result<std::optional<Guid>> take_guid_from(Set& set, std::uint32_t id) {
  auto bytes = take_bytes_from(set, id);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::optional<Guid>{};
  if ((*bytes)->size() != 16) return fail(kInvalidLength, 0);
  return std::optional<Guid>{guid_from_bytes(**bytes)};
}

Result<std::optional<float>> take_measurement_from(Set& set, std::uint32_t id, float scale) {
  auto value = take_scalar_from<float>(set, id);
  if (!value || !*value) return value;
  const float scaled = **value * scale;
  if (!std::isfinite(scaled)) return fail(kNonFinite, 0);
  return std::optional<float>{scaled};
}

Result<std::vector<ExGuid>> take_references_from(Set& set, const GlobalIdTable& table, std::uint32_t id,
                                                 ReferenceStream stream) {
  auto entry = take_from(set, id);
  if (!entry) return std::vector<ExGuid>{};
  const auto* refs = std::get_if<property_value::References>(&entry->value);
  if (!refs || refs->stream != stream) return fail(kWrongStream, 0);
  return compact_ids_to_ex_guids(refs->ids, table);
}

Result<std::optional<ExGuid>> take_reference_from(Set& set, const GlobalIdTable& table, std::uint32_t id) {
  auto refs = take_references_from(set, table, id, ReferenceStream::Objects);
  if (!refs) return std::unexpected(refs.error());
  if (refs->size() > 1) return fail(kMultipleReferences, 0);
  if (refs->empty()) return std::optional<ExGuid>{};
  return std::optional<ExGuid>{refs->front()};
}

// Assigns a successful read to its field; a failed one is handed back for the caller to return.
template <class T>
Result<void> assign(T& field, Result<T> read) {
  if (!read) return std::unexpected(read.error());
  field = std::move(*read);
  return {};
}

}  // namespace

// --- Property readers ---

Result<ObjectProperties> object_property_sets(const StoredObject& object) {
  const auto* plain = std::get_if<object_data::Plain>(&object.data);
  if (!plain) return fail("Expected document properties", 0);
  auto parsed = parse_property_set(plain->bytes);
  if (!parsed) return std::unexpected(parsed.error());

  // Sets are short, so pairs are compared directly; a long one is sorted in a scratch copy instead.
  std::vector<std::uint32_t> keys;
  for (const Set& set : parsed->sets) {
    bool repeated = false;
    if (set.size() <= 16) {
      for (std::size_t i = 1; i < set.size() && !repeated; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (property_key(set[i].id) == property_key(set[j].id)) {
            repeated = true;
            break;
          }
        }
      }
    } else {
      keys.clear();
      keys.reserve(set.size());
      for (const PropertyEntry& entry : set) keys.push_back(property_key(entry.id));
      std::ranges::sort(keys);
      repeated = std::ranges::adjacent_find(keys) != keys.end();
    }
    if (repeated) return fail("Repeated document property", 0);
  }
  return ObjectProperties{std::move(parsed->sets), object.global_ids};
}

std::optional<PropertyEntry> take_property(ObjectProperties& props, std::uint32_t id) {
  return take_from(root_set(props), id);
}

Result<std::optional<bool>> take_flag_property(ObjectProperties& props, std::uint32_t id) {
  return take_flag_from(root_set(props), id);
}

Result<std::optional<std::uint8_t>> take_u8_property(ObjectProperties& props, std::uint32_t id) {
  return take_scalar_from<std::uint8_t>(root_set(props), id);
}

Result<std::optional<std::uint16_t>> take_u16_property(ObjectProperties& props, std::uint32_t id) {
  return take_scalar_from<std::uint16_t>(root_set(props), id);
}

Result<std::optional<std::uint32_t>> take_u32_property(ObjectProperties& props, std::uint32_t id) {
  return take_scalar_from<std::uint32_t>(root_set(props), id);
}

Result<std::optional<std::uint64_t>> take_last_modified_stamp(ObjectProperties& props) {
  return take_scalar_from<std::uint64_t>(root_set(props), kLastModifiedTimeStamp);
}

Result<std::optional<ByteView>> take_bytes_property(ObjectProperties& props, std::uint32_t id) {
  return take_bytes_from(root_set(props), id);
}

Result<std::optional<std::string>> take_string_property(ObjectProperties& props, std::uint32_t id) {
  return take_string_from(root_set(props), id);
}

Result<std::optional<Guid>> take_guid(ObjectProperties& props, std::uint32_t id) {
  return take_guid_from(root_set(props), id);
}

Result<std::optional<float>> take_measurement_property(ObjectProperties& props, std::uint32_t id, float scale) {
  return take_measurement_from(root_set(props), id, scale);
}

Result<std::vector<Guid>> take_guid_list_property(ObjectProperties& props, std::uint32_t id) {
  auto bytes = take_bytes_from(root_set(props), id);
  if (!bytes) return std::unexpected(bytes.error());
  std::vector<Guid> guids;
  if (!*bytes) return guids;
  const ByteView b = **bytes;
  if (b.size() % 16 != 0) return fail(kMediaLength, 0);
  guids.reserve(b.size() / 16);
  for (std::size_t at = 0; at < b.size(); at += 16) guids.push_back(guid_from_bytes(b.subspan(at, 16)));
  return guids;
}

Result<std::vector<ExGuid>> take_references_property(ObjectProperties& props, std::uint32_t id,
                                                     ReferenceStream stream) {
  return take_references_from(root_set(props), id_table(props), id, stream);
}

Result<std::optional<ExGuid>> take_reference_property(ObjectProperties& props, std::uint32_t id) {
  return take_reference_from(root_set(props), id_table(props), id);
}

Result<std::vector<float>> take_measurement_array_property(ObjectProperties& props, std::uint32_t id,
                                                           std::size_t header) {
  auto bytes = take_bytes_from(root_set(props), id);
  if (!bytes) return std::unexpected(bytes.error());
  return measurement_array(*bytes, header);
}

Result<std::vector<float>> measurement_array(std::optional<ByteView> bytes, std::size_t header) {
  std::vector<float> values;
  if (!bytes) return values;
  const ByteView b = *bytes;
  // The count byte is byte 0 whatever the header length, so an empty value has no count at all.
  if (b.empty() || b.size() != header + 4 * std::size_t{b[0]}) return fail(kArrayLength, 0);
  values.reserve(b[0]);
  for (std::size_t at = header; at < b.size(); at += 4) {
    float value;
    std::memcpy(&value, b.data() + at, 4);
    value *= kHalfInch;
    if (!std::isfinite(value)) return fail(kNonFinite, 0);
    values.push_back(value);
  }
  return values;
}

std::vector<bool> unpack_bits(ByteView bytes, std::size_t count) {
  std::vector<bool> bits(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t byte = 1 + i / 8;
    // Callers check the length first; a bit past the bytes reads as clear rather than out of bounds.
    bits[i] = byte < bytes.size() && ((bytes[byte] >> (i % 8)) & 1) != 0;
  }
  return bits;
}

void append_u32_values(std::vector<std::uint32_t>& out, ByteView bytes) {
  const std::size_t whole = bytes.size() / 4;
  out.reserve(out.size() + whole);
  for (std::size_t i = 0; i < whole; ++i) out.push_back(load_u32(bytes.data() + 4 * i));
}

bool indices_out_of_order(std::span<const std::uint32_t> indices) {
  return std::ranges::adjacent_find(indices, std::ranges::greater{}) != indices.end();
}

std::vector<TextRun> build_text_runs(std::span<const std::uint32_t> boundaries, std::span<const ExGuid> formats,
                                     std::optional<std::uint64_t> first_data_set) {
  std::vector<TextRun> runs;
  if (boundaries.size() < 2) return runs;
  runs.reserve(boundaries.size() - 1);
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    TextRun run;
    run.start = boundaries[i];
    run.end = boundaries[i + 1];
    if (i < formats.size()) run.format = formats[i];
    if (first_data_set) run.extra_set = *first_data_set + i;
    runs.push_back(run);
  }
  return runs;
}

Result<std::vector<ExGuid>> compact_ids_to_ex_guids(ByteView bytes, const GlobalIdTable& table) {
  if (bytes.size() >= kDenseRunBytes && bytes.size() % 4 == 0 && table.is_dense()) {
    std::vector<Guid> dense;
    dense.reserve(table.size());
    for (const auto& entry : table.entries()) dense.push_back(entry.second);
    return resolve_compact_ids_dense(bytes, dense);
  }
  const std::size_t whole = bytes.size() & ~std::size_t{3};
  std::vector<ExGuid> ids;
  ids.reserve(whole / 4);
  for (std::size_t at = 0; at < whole; at += 4) {
    auto id = resolve_compact_id(load_u32(bytes.data() + at), table, at);
    if (!id) return std::unexpected(id.error());
    ids.push_back(*id);
  }
  if (whole != bytes.size()) return fail(kTruncated, whole);
  return ids;
}

// --- Document strings ---

Result<std::string> utf16_to_string(ByteView bytes) {
  if (bytes.size() % 2 != 0) return fail("Odd UTF-16 document string length", 0);
  auto units = utf16_units_le(bytes);
  if (!units.empty() && units.back() == 0) units.pop_back();
  auto text = utf16_to_utf8(units);
  if (!text) return fail("Invalid UTF-16 document string", 0);
  return std::move(*text);
}

std::string latin1_to_string(ByteView bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    if (b < 0x80) {
      text.push_back(static_cast<char>(b));
    } else {
      text.push_back(static_cast<char>(0xC0 | (b >> 6)));
      text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> string_to_latin1(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {
      bytes.push_back(b);
      continue;
    }
    // U+0080 to U+00FF are exactly the two-byte sequences led by C2 or C3; anything else is either
    // above U+00FF or not UTF-8.
    if ((b != 0xC2 && b != 0xC3) || i + 1 == text.size()) return std::nullopt;
    const auto next = static_cast<std::uint8_t>(text[i + 1]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(((b & 0x1F) << 6) | (next & 0x3F)));
    ++i;
  }
  return bytes;
}

Result<std::string> list_format_to_string(ByteView bytes) {
  if (bytes.size() < 2 || bytes.size() != 2 + 2 * std::size_t{load_u16(bytes.data())}) {
    return fail("List format has an invalid length", 0);
  }
  const auto units = utf16_units_le(bytes.subspan(2));
  auto text = utf16_to_utf8(units);
  if (!text) return fail("Invalid UTF-16 list format", 0);
  return std::move(*text);
}

std::uint64_t utf16_length(std::string_view text) {
  // One unit per UTF-8 lead byte, and a second for the four-byte sequences (code points above U+FFFF).
  std::uint64_t units = 0;
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if ((b & 0xC0) != 0x80) ++units;
    if (b >= 0xF0) ++units;
  }
  return units;
}

// --- Payloads of file data objects ---

PayloadSource PayloadSource::refusing(const char* message) { return PayloadSource(Refusing{message}); }

PayloadSource PayloadSource::store(const RevisionStore& store) {
  // Collected once: a section holds many files, and each lookup scans every candidate.
  return PayloadSource(Store{&store, std::make_shared<const std::vector<FileNode>>(file_data_candidates(store))});
}

PayloadSource PayloadSource::decrypted_map(std::shared_ptr<const std::map<Guid, ByteView>> files) {
  return PayloadSource(DecryptedMap{std::move(files)});
}

PayloadSource PayloadSource::shared_function(std::shared_ptr<const Function> function) {
  return PayloadSource(Shared{std::move(function)});
}

PayloadSource PayloadSource::overrides_then(std::vector<std::pair<Guid, ByteView>> overrides,
                                            std::shared_ptr<const Function> function) {
  return PayloadSource(Overrides{std::move(overrides), std::move(function)});
}

Result<ByteView> PayloadSource::payload(const Guid& guid) const {
  struct Visitor {
    const Guid& guid;
    Result<ByteView> operator()(const Refusing& s) const { return fail(s.message, 0); }
    Result<ByteView> operator()(const Store& s) const { return find_file_data_object(*s.store, *s.candidates, guid); }
    Result<ByteView> operator()(const DecryptedMap& s) const {
      if (s.files) {
        if (auto it = s.files->find(guid); it != s.files->end()) return it->second;
      }
      return fail("Protected file payload was not decoded", 0);
    }
    Result<ByteView> operator()(const Shared& s) const {
      if (!s.function || !*s.function) broken("a shared payload source needs a function");
      return (*s.function)(guid);
    }
    Result<ByteView> operator()(const Overrides& s) const {
      for (const auto& [id, bytes] : s.overrides) {
        if (id == guid) return bytes;
      }
      return Visitor{guid}(Shared{s.function});
    }
  };
  return std::visit(Visitor{guid}, source_);
}

// --- Decoding one object ---

namespace {

struct FlagField {
  std::uint32_t id;
  std::optional<bool> Format::*field;
};

// In reading order, which is also Format's declared order.
constexpr FlagField kFormatFlags[] = {
    {0x08001C04, &Format::bold},      {0x08001C05, &Format::italic},
    {0x08001C06, &Format::underline}, {0x08001C07, &Format::strike},
    {0x08001C08, &Format::superscript}, {0x08001C09, &Format::subscript},
    {0x08001E16, &Format::hidden},    {0x08001E14, &Format::hyperlink},
    {0x08001E19, &Format::hyperlink_label}, {0x08003401, &Format::math},
    {0x08001E22, &Format::embedded_object},
};

struct MeasurementField {
  std::uint32_t id;
  std::optional<float> Format::*field;
};

constexpr MeasurementField kFormatSpacings[] = {
    {0x1400342E, &Format::space_before},
    {0x1400342F, &Format::space_after},
    {0x14003430, &Format::line_spacing},
    {0x14001CCB, &Format::list_spacing},
};

Result<void> read_level(ObjectProperties& props, DocumentObject& out) {
  auto level = take_u8_property(props, 0x0C001C03);
  if (!level) return std::unexpected(level.error());
  if (*level && (**level < 1 || **level > 31)) return fail("Child indentation level is out of range", 0);
  out.level = *level;
  return {};
}

Result<void> read_layout(ObjectProperties& props, Layout& layout) {
  if (auto r = assign(layout.x, take_measurement_property(props, 0x14001C14, kHalfInch)); !r) return r;
  if (auto r = assign(layout.y, take_measurement_property(props, 0x14001C15, kHalfInch)); !r) return r;
  if (auto r = assign(layout.max_width, take_measurement_property(props, 0x14001C1B, kHalfInch)); !r) return r;
  if (auto r = assign(layout.width_set_by_user, take_flag_property(props, 0x08001CBD)); !r) return r;
  if (auto r = assign(layout.max_height, take_measurement_property(props, 0x14001C1C, kHalfInch)); !r) return r;
  return assign(layout.reserved_width, take_measurement_property(props, 0x14001CDB, kHalfInch));
}

Result<void> read_format(ObjectProperties& props, Format& format) {
  for (const FlagField& flag : kFormatFlags) {
    if (auto r = assign(format.*flag.field, take_flag_property(props, flag.id)); !r) return r;
  }
  if (auto r = assign(format.font, take_string_property(props, 0x1C001C0A)); !r) return r;
  auto size = take_u16_property(props, 0x10001C0B);  // half points
  if (!size) return std::unexpected(size.error());
  if (*size) format.font_size = static_cast<float>(**size) * 0.5f;
  if (auto r = assign(format.color, take_u32_property(props, 0x14001C0C)); !r) return r;
  if (auto r = assign(format.highlight, take_u32_property(props, 0x14001C0D)); !r) return r;
  if (auto r = assign(format.language, take_u32_property(props, 0x14001C3B)); !r) return r;
  if (auto r = assign(format.alignment, take_u8_property(props, 0x0C003477)); !r) return r;
  if (auto r = assign(format.rtl, take_flag_property(props, 0x08003476)); !r) return r;
  for (const MeasurementField& spacing : kFormatSpacings) {
    if (auto r = assign(format.*spacing.field, take_measurement_property(props, spacing.id, kHalfInch)); !r) {
      return r;
    }
  }
  return {};
}

Result<void> read_tag(Set& set, const GlobalIdTable& table, Tag& tag) {
  if (auto r = assign(tag.definition, take_reference_from(set, table, 0x20003488)); !r) return r;
  if (auto r = assign(tag.action_type, take_scalar_from<std::uint16_t>(set, 0x10003463)); !r) return r;
  if (auto r = assign(tag.shape, take_scalar_from<std::uint16_t>(set, 0x10003464)); !r) return r;
  if (auto r = assign(tag.property_status, take_scalar_from<std::uint32_t>(set, 0x14003467)); !r) return r;
  auto status = take_scalar_from<std::uint16_t>(set, 0x10003470);
  if (!status) return std::unexpected(status.error());
  if (!*status) return fail("Note tag has no status", 0);
  tag.status = **status;
  if (auto r = assign(tag.created, take_scalar_from<std::uint32_t>(set, 0x1400346E)); !r) return r;
  if (auto r = assign(tag.completed, take_scalar_from<std::uint32_t>(set, 0x1400346F)); !r) return r;
  if (auto r = assign(tag.start, take_scalar_from<std::uint32_t>(set, 0x1400346A)); !r) return r;
  if (auto r = assign(tag.due, take_scalar_from<std::uint32_t>(set, 0x1400346B)); !r) return r;
  return assign(tag.task_id, take_guid_from(set, 0x1C003469));
}

// Each tag is its own nested set; what its readers leave stays in that set, so it lands in the set's
// `extra` list, which `extra_set` names.
Result<void> read_tags(ObjectProperties& props, std::vector<Tag>& tags) {
  auto entry = take_property(props, kNoteTagStates);
  if (!entry) return {};
  const auto* sets = std::get_if<property_value::Sets>(&entry->value);
  if (!sets) return fail("Note tags require property sets", 0);
  if (sets->end <= sets->first) return {};
  if (sets->end - sets->first > kMaxNoteTags) return fail("An element has more than nine note tags", 0);
  if (sets->end > props.sets.size()) broken("note tag sets lie within the object's property sets");
  const GlobalIdTable& table = id_table(props);
  tags.reserve(sets->end - sets->first);
  for (std::uint32_t index = sets->first; index < sets->end; ++index) {
    Tag tag;
    if (auto r = read_tag(props.sets[index], table, tag); !r) return r;
    tag.extra_set = index;
    tags.push_back(tag);
  }
  return {};
}

// --- Variants read here; the content variants are read by document_detail ---

Result<void> read_section(ObjectProperties& props, kind::Section& section) {
  auto templates = take_references_property(props, 0x2C001D62, ReferenceStream::ObjectSpaces);
  if (!templates) return std::unexpected(templates.error());
  if (templates->size() > 1) return fail("Section has multiple default page templates", 0);
  if (!templates->empty()) section.default_template = templates->front();
  return {};
}

Result<void> read_manifest(ObjectProperties& props, kind::Manifest& manifest) {
  auto history = take_references_property(props, 0x3400347B, ReferenceStream::Contexts);
  if (!history) return std::unexpected(history.error());
  if (history->size() > 1) return fail("Page manifest has multiple history contexts", 0);
  if (!history->empty()) manifest.history = history->front();
  return {};
}

Result<void> read_version_proxy(ObjectProperties& props, kind::VersionProxy& proxy) {
  auto context = take_references_property(props, 0x3400347B, ReferenceStream::Contexts);
  if (!context) return std::unexpected(context.error());
  if (context->size() != 1) return fail("Version proxy requires one context", 0);
  proxy.context = context->front();
  return assign(proxy.modified_filetime, take_last_modified_stamp(props));
}

Result<void> read_template_metadata(ObjectProperties& props, kind::TemplateMetadata& metadata) {
  return assign(metadata.name, take_string_property(props, 0x1C001CA5));
}

Result<void> read_page(ObjectProperties& props, kind::Page& page) {
  if (auto r = assign(page.alternate_title, take_string_property(props, 0x1C001D3C)); !r) return r;
  if (auto r = assign(page.level, take_u32_property(props, 0x14001DFF)); !r) return r;
  if (auto r = assign(page.width, take_measurement_property(props, 0x14001C01, kHalfInch)); !r) return r;
  if (auto r = assign(page.height, take_measurement_property(props, 0x14001C02, kHalfInch)); !r) return r;
  if (auto r = assign(page.margin_origin_x, take_measurement_property(props, 0x14001D0F, kHalfInch)); !r) return r;
  if (auto r = assign(page.margin_origin_y, take_measurement_property(props, 0x14001D10, kHalfInch)); !r) return r;
  if (auto r = assign(page.rtl, take_flag_property(props, 0x08001C92)); !r) return r;
  return assign(page.recordings, take_guid_list_property(props, 0x1C001CA3));
}

Result<void> read_metadata(ObjectProperties& props, kind::Metadata& metadata) {
  if (auto r = assign(metadata.title, take_string_property(props, 0x1C001CF3)); !r) return r;
  return assign(metadata.level, take_u32_property(props, 0x14001DFF));
}

Result<void> read_conflict_metadata(ObjectProperties& props, kind::ConflictMetadata& metadata) {
  if (auto r = assign(metadata.title, take_string_property(props, 0x1C001CF3)); !r) return r;
  if (auto r = assign(metadata.level, take_u32_property(props, 0x14001DFF)); !r) return r;
  return assign(metadata.author, take_string_property(props, 0x1C001D9E));
}

Result<void> read_revision_metadata(ObjectProperties& props, kind::RevisionMetadata& metadata) {
  return assign(metadata.modified_filetime, take_last_modified_stamp(props));
}

Result<void> read_section_metadata(ObjectProperties& props, kind::SectionMetadata& metadata) {
  if (auto r = assign(metadata.name, take_string_property(props, 0x1C00349B)); !r) return r;
  return assign(metadata.color, take_u32_property(props, 0x14001CBE));
}

Result<void> read_outline(ObjectProperties& props, kind::Outline& outline) {
  return assign(outline.indents, take_measurement_array_property(props, 0x1C001C12, 4));
}

Result<void> read_paragraph(ObjectProperties& props, kind::Paragraph& paragraph) {
  if (auto r = assign(paragraph.lists, take_references_property(props, 0x24001C26, ReferenceStream::Objects)); !r) {
    return r;
  }
  if (auto r = assign(paragraph.paragraph_style, take_reference_property(props, 0x2000342C)); !r) return r;
  return assign(paragraph.collapse_state, take_u8_property(props, 0x0C001C11));
}

Result<void> read_author(ObjectProperties& props, kind::Author& author) {
  return assign(author.name, take_string_property(props, 0x1C001D75));
}

Result<void> read_tag_definition(ObjectProperties& props, kind::TagDefinition& definition) {
  if (auto r = assign(definition.label, take_string_property(props, 0x1C003468)); !r) return r;
  if (auto r = assign(definition.action_type, take_u16_property(props, 0x10003463)); !r) return r;
  if (auto r = assign(definition.shape, take_u16_property(props, 0x10003464)); !r) return r;
  if (auto r = assign(definition.color, take_u32_property(props, 0x14003466)); !r) return r;
  return assign(definition.highlight, take_u32_property(props, 0x14003465));
}

Result<void> read_toc(ObjectProperties& props, kind::Toc& toc) {
  if (auto r = assign(toc.entries, take_references_property(props, 0x24001CF6, ReferenceStream::Objects)); !r) {
    return r;
  }
  if (auto r = assign(toc.filename, take_string_property(props, 0x1C001D6B)); !r) return r;
  if (auto r = assign(toc.identity, take_guid(props, 0x1C001D94)); !r) return r;
  if (auto r = assign(toc.order, take_u32_property(props, 0x14001CB9)); !r) return r;
  return assign(toc.color, take_u32_property(props, 0x14001CBE));
}

// A variant of Kind filled by its reader.
template <class V>
Result<Kind> filled(ObjectProperties& props, Result<void> (*read)(ObjectProperties&, V&)) {
  V value;
  if (auto r = read(props, value); !r) return std::unexpected(r.error());
  return Kind{std::move(value)};
}

// The JCID is compared whole: its flag bits are part of what selects the variant.
Result<Kind> read_variant(ObjectProperties& props, std::uint32_t jcid, bool decode_toc) {
  switch (jcid) {
    case 0x00020001: return decode_toc ? filled(props, read_toc) : Result<Kind>{kind::Unknown{}};
    case 0x00020030: return filled(props, read_metadata);
    case 0x00020031: return filled(props, read_section_metadata);
    case 0x00020038: return filled(props, read_conflict_metadata);
    case 0x0002003B: return document_detail::read_ink_data(props);
    case 0x0002003E: return filled(props, read_template_metadata);
    case 0x00020044: return filled(props, read_revision_metadata);
    case 0x00020046: return Kind{kind::VersionHistoryMetadata{}};
    case 0x00020047: return document_detail::read_ink_stroke(props);
    case 0x00060007: return filled(props, read_section);
    case 0x00060008: return Kind{kind::PageSeries{}};
    case 0x0006000B: return filled(props, read_page);
    case 0x0006000C: return filled(props, read_outline);
    case 0x0006000D: return filled(props, read_paragraph);
    case 0x0006000E: return document_detail::read_rich_text(props);
    case 0x00060011: return document_detail::read_image(props);
    case 0x00060012: return document_detail::read_list(props);
    case 0x00060014: return document_detail::read_ink(props);
    case 0x00060019: return Kind{kind::OutlineGroup{}};
    case 0x00060022: return document_detail::read_table(props);
    case 0x00060023: return Kind{kind::Row{}};
    case 0x00060024: return document_detail::read_cell(props);
    case 0x0006002C: return Kind{kind::Title{}};
    case 0x00060035: return document_detail::read_attachment(props);
    case 0x00060037: return filled(props, read_manifest);
    case 0x0006003C: return Kind{kind::VersionHistory{}};
    case 0x0006003D: return filled(props, read_version_proxy);
    case 0x00120001: return filled(props, read_author);
    case 0x00120043: return filled(props, read_tag_definition);
    case 0x00120048: return document_detail::read_ink_style(props);
    case 0x0012004D: return document_detail::read_style(props);
    default: return Kind{kind::Unknown{}};
  }
}

Result<void> read_common(ObjectProperties& props, DocumentObject& out) {
  if (auto r = assign(out.children, take_references_property(props, 0x24001C20, ReferenceStream::Objects)); !r) {
    return r;
  }
  if (auto r = assign(out.contents, take_references_property(props, 0x24001C1F, ReferenceStream::Objects)); !r) {
    return r;
  }
  if (auto r = assign(out.structure, take_references_property(props, 0x24001D5F, ReferenceStream::Objects)); !r) {
    return r;
  }
  if (auto r = assign(out.child_spaces, take_references_property(props, 0x2C001D63, ReferenceStream::ObjectSpaces));
      !r) {
    return r;
  }
  if (auto r = read_level(props, out); !r) return r;
  if (auto r = read_layout(props, out.layout); !r) return r;
  return read_format(props, out.format);
}

Result<void> read_closing(ObjectProperties& props, DocumentObject& out) {
  if (auto r = assign(out.media, take_guid_list_property(props, 0x1C001C98)); !r) return r;
  if (auto r = assign(out.created, take_u32_property(props, 0x14001D09)); !r) return r;
  if (auto r = assign(out.modified, take_u32_property(props, 0x14001D7A)); !r) return r;
  if (auto r = assign(out.author_original, take_reference_property(props, 0x20001D78)); !r) return r;
  if (auto r = assign(out.author_most_recent, take_reference_property(props, 0x20001D79)); !r) return r;
  return assign(out.media_time, take_u32_property(props, 0x14001C99));
}

Result<ExtraValue> leftover_value(const PropertyValue& value, const GlobalIdTable& table) {
  if (std::holds_alternative<property_value::Empty>(value)) return extra_value::Empty{};
  if (const auto* bytes = std::get_if<property_value::Bytes>(&value)) return extra_value::Bytes{bytes->bytes};
  if (const auto* sets = std::get_if<property_value::Sets>(&value)) return extra_value::Sets{sets->first, sets->end};
  const auto& refs = std::get<property_value::References>(value);
  auto ids = compact_ids_to_ex_guids(refs.ids, table);
  if (!ids) return std::unexpected(ids.error());
  switch (refs.stream) {
    case ReferenceStream::Objects: return extra_value::ObjectIds{std::move(*ids)};
    case ReferenceStream::ObjectSpaces: return extra_value::ObjectSpaceIds{std::move(*ids)};
    case ReferenceStream::Contexts: return extra_value::ContextIds{std::move(*ids)};
  }
  broken("a reference stream is objects, object spaces or contexts");
}

Result<void> read_leftovers(const ObjectProperties& props, std::vector<std::vector<ExtraProperty>>& extra) {
  const GlobalIdTable& table = id_table(props);
  extra.resize(props.sets.size());
  for (std::size_t s = 0; s < props.sets.size(); ++s) {
    extra[s].reserve(props.sets[s].size());
    for (const PropertyEntry& entry : props.sets[s]) {
      auto value = leftover_value(entry.value, table);
      if (!value) return std::unexpected(value.error());
      extra[s].push_back(ExtraProperty{entry.id, std::move(*value)});
    }
  }
  return {};
}

}  // namespace

Result<DocumentObject> decode_kind(const StoredObject& object, bool decode_toc, const PayloadSource& payloads) {
  DocumentObject out;
  out.jcid = object.jcid;

  if (const auto* file = std::get_if<object_data::FileData>(&object.data)) {
    auto read = document_detail::read_file(*file, payloads);
    if (!read) return std::unexpected(read.error());
    out.kind = std::move(*read);
    return out;
  }
  // Ciphertext cannot be parsed; the object is kept as stored so a writer can carry it over.
  if (const auto* encrypted = std::get_if<object_data::Encrypted>(&object.data)) {
    out.kind = kind::Encrypted{encrypted->bytes};
    return out;
  }

  auto props = object_property_sets(object);
  if (!props) return std::unexpected(props.error());
  if (auto r = read_common(*props, out); !r) return std::unexpected(r.error());
  if (auto r = read_tags(*props, out.tags); !r) return std::unexpected(r.error());
  auto variant = read_variant(*props, object.jcid, decode_toc);
  if (!variant) return std::unexpected(variant.error());
  out.kind = std::move(*variant);
  if (auto r = read_closing(*props, out); !r) return std::unexpected(r.error());
  if (auto r = read_leftovers(*props, out.extra); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace onestore

namespace onestore::document_detail {

namespace {

constexpr std::uint32_t kRichEditTextUnicode = 0x1C001C22;
constexpr std::uint32_t kTextExtendedAscii = 0x1C003498;
constexpr std::uint32_t kTextRunIndex = 0x1C001E12;
constexpr std::uint32_t kTextRunFormatting = 0x24001E13;
constexpr std::uint32_t kTextRunData = 0x40003499;
constexpr std::uint32_t kBoilerplateFlags[] = {0x08001C87, 0x08001C88, 0x08001CB5};
constexpr std::uint32_t kParagraphStyle = 0x2000342C;

constexpr std::uint32_t kParagraphStyleId = 0x1C00345A;
constexpr std::uint32_t kNextStyleId = 0x1C00348A;

constexpr std::uint32_t kNumberListFormat = 0x1C001C1A;
constexpr std::uint32_t kListFont = 0x1C001C52;
constexpr std::uint32_t kListRestart = 0x14001CB7;
constexpr std::uint32_t kListBullet = 0x10001D0E;

constexpr std::uint32_t kRowCount = 0x14001D57;
constexpr std::uint32_t kColumnCount = 0x14001D58;
constexpr std::uint32_t kTableColumnWidths = 0x1C001D66;
constexpr std::uint32_t kTableColumnsLocked = 0x1C001D7D;
constexpr std::uint32_t kTableBordersVisible = 0x08001D5E;

constexpr std::uint32_t kCellShading = 0x14001E26;
constexpr std::uint32_t kCellIndents = 0x1C001C12;

constexpr std::uint32_t kPictureContainer = 0x20001C3F;  // an attachment's preview picture too
constexpr std::uint32_t kImageFilename = 0x1C001DD7;
constexpr std::uint32_t kImageAlt = 0x1C001E58;
constexpr std::uint32_t kPictureWidth = 0x140034CD;  // an attachment's icon width too
constexpr std::uint32_t kPictureHeight = 0x140034CE;
constexpr std::uint32_t kImageBackground = 0x08001D13;
constexpr std::uint32_t kImagePrintout = 0x08001D85;
constexpr std::uint32_t kImageLink = 0x1C001E20;

constexpr std::uint32_t kAttachmentContainer = 0x20001D9B;
constexpr std::uint32_t kAttachmentFilename = 0x1C001D9C;
constexpr std::uint32_t kAttachmentSourcePath = 0x1C001D9D;
constexpr std::uint32_t kRecordingId = 0x1C001C97;
constexpr std::uint32_t kRecordingType = 0x14001D24;
constexpr std::uint32_t kRecordingDuration = 0x14001CFD;

constexpr std::uint32_t kInkData = 0x20003415;
constexpr std::uint32_t kInkScaleX = 0x14001C46;
constexpr std::uint32_t kInkScaleY = 0x14001C47;
constexpr std::uint32_t kInkShapeKind = 0x0C001D4F;
constexpr std::uint32_t kInkLine = 0x1C001DAC;
constexpr std::uint32_t kInkAnchors = 0x1C001DAA;

constexpr std::uint32_t kInkStrokes = 0x24003416;
constexpr std::uint32_t kInkBounds = 0x1C003418;

constexpr std::uint32_t kStrokePath = 0x1C00340B;
constexpr std::uint32_t kStrokeStyle = 0x20003409;
constexpr std::uint32_t kStrokeBias = 0x0C00341C;
constexpr std::uint32_t kStrokeLanguage = 0x1000341B;
constexpr std::uint32_t kStrokeIdentity = 0x1C00341A;
constexpr std::uint32_t kStrokeIndex = 0x14003419;

constexpr std::uint32_t kStyleDimensions = 0x1C00340A;
constexpr std::uint32_t kStyleWidth = 0x1400340D;
constexpr std::uint32_t kStyleHeight = 0x1400340C;
constexpr std::uint32_t kStyleColor = 0x1400340F;
constexpr std::uint32_t kStyleTransparency = 0x0C003414;
constexpr std::uint32_t kStylePenTip = 0x0C003412;
constexpr std::uint32_t kStyleRasterOperation = 0x0C003413;
constexpr std::uint32_t kStyleAntialiased = 0x0800340E;
constexpr std::uint32_t kStyleFitToCurve = 0x08003410;
constexpr std::uint32_t kStyleIgnorePressure = 0x08003411;

constexpr float kHalfInchPoints = 36.0f;
constexpr float kAsStored = 1.0f;

constexpr const char* kTextTooLong = "Text exceeds UTF-16 offset range";
constexpr const char* kRunIndexLength = "Text-run index has an invalid length";
constexpr const char* kRunIndexOrder = "Text-run indices exceed text or are out of order";
constexpr const char* kRunSplitsPair = "Text-run boundary splits a surrogate pair";
constexpr const char* kRunFormats = "Text-run indices and formats disagree";
constexpr const char* kRunDataShape = "Text-run data requires property sets";
constexpr const char* kRunData = "Text-run indices and data disagree";
constexpr const char* kEmptyLocks = "Empty table column locks";
constexpr const char* kLocksDisagree = "Table column locks disagree with column count";
constexpr const char* kWidthsDisagree = "Table widths disagree with column count";

// Puts a successful read into `field`; otherwise hands back the error for the caller to return.
template <class T>
std::optional<Error> assign(Result<T> result, T& field) {
  if (!result) return result.error();
  field = std::move(*result);
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> copy_bytes(const std::optional<ByteView>& bytes) {
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// UTF-8 text (valid, as the decoders make it) walked code point by code point: a boundary that a
// code point of two UTF-16 units steps over lies between the halves of its pair. `boundaries` is in
// order.
bool splits_surrogate_pair(std::string_view text, std::span<const std::uint32_t> boundaries) {
  std::size_t cursor = 0;
  std::uint64_t offset = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    while (cursor < boundaries.size() && boundaries[cursor] == offset) ++cursor;
    offset += length == 4 ? 2 : 1;
    if (cursor < boundaries.size() && boundaries[cursor] < offset) return true;
    i += length;
  }
  return false;
}

}  // namespace

Result<Kind> read_rich_text(ObjectProperties& props) {
  // Both text properties are taken, so that neither is left over when the first wins.
  auto unicode = take_bytes_property(props, kRichEditTextUnicode);
  if (!unicode) return std::unexpected(unicode.error());
  auto ascii = take_bytes_property(props, kTextExtendedAscii);
  if (!ascii) return std::unexpected(ascii.error());

  kind::RichText rich;
  if (*unicode) {
    auto text = utf16_to_string(**unicode);
    if (!text) return std::unexpected(text.error());
    rich.text = std::move(*text);
  } else {
    rich.text = latin1_to_string(ascii->value_or(ByteView{}));
  }
  const std::uint64_t length = utf16_length(rich.text);
  if (length > std::numeric_limits<std::uint32_t>::max()) return fail(kTextTooLong, 0);

  auto index = take_bytes_property(props, kTextRunIndex);
  if (!index) return std::unexpected(index.error());
  const ByteView stored = index->value_or(ByteView{});
  if (stored.size() % 4 != 0) return fail(kRunIndexLength, 0);
  std::vector<std::uint32_t> boundaries;
  boundaries.reserve(stored.size() / 4 + 2);
  boundaries.push_back(0);
  append_u32_values(boundaries, stored);
  boundaries.push_back(static_cast<std::uint32_t>(length));
  if (indices_out_of_order(boundaries)) return fail(kRunIndexOrder, 0);
  // Without stored indices the boundaries are 0 and L, which no pair can straddle.
  if (!stored.empty() && splits_surrogate_pair(rich.text, boundaries)) return fail(kRunSplitsPair, 0);
  const std::size_t runs = boundaries.size() - 1;

  auto formats = take_references_property(props, kTextRunFormatting, ReferenceStream::Objects);
  if (!formats) return std::unexpected(formats.error());
  if (!formats->empty() && formats->size() != runs) return fail(kRunFormats, 0);

  std::optional<std::uint64_t> first_data_set;
  if (auto data = take_property(props, kTextRunData)) {
    const auto* sets = std::get_if<property_value::Sets>(&data->value);
    if (!sets) return fail(kRunDataShape, 0);
    const std::size_t count = sets->end > sets->first ? sets->end - sets->first : 0;
    if (count != runs) return fail(kRunData, 0);
    first_data_set = sets->first;
  }
  rich.runs = build_text_runs(boundaries, *formats, first_data_set);

  for (std::uint32_t id : kBoilerplateFlags) {
    auto flag = take_flag_property(props, id);
    if (!flag) return std::unexpected(flag.error());
    if (flag->value_or(false)) rich.boilerplate = true;
  }
  if (auto e = assign(take_reference_property(props, kParagraphStyle), rich.paragraph_style)) {
    return std::unexpected(*e);
  }
  return rich;
}

Result<Kind> read_style(ObjectProperties& props) {
  kind::Style style;
  if (auto e = assign(take_string_property(props, kParagraphStyleId), style.name)) return std::unexpected(*e);
  if (auto e = assign(take_string_property(props, kNextStyleId), style.next)) return std::unexpected(*e);
  return style;
}

Result<Kind> read_list(ObjectProperties& props) {
  kind::List list;
  auto format = take_bytes_property(props, kNumberListFormat);
  if (!format) return std::unexpected(format.error());
  if (*format) {
    auto text = list_format_to_string(**format);
    if (!text) return std::unexpected(text.error());
    list.format = std::move(*text);
  }
  if (auto e = assign(take_string_property(props, kListFont), list.font)) return std::unexpected(*e);
  if (auto e = assign(take_u32_property(props, kListRestart), list.restart)) return std::unexpected(*e);
  if (auto e = assign(take_u16_property(props, kListBullet), list.bullet)) return std::unexpected(*e);
  return list;
}

Result<Kind> read_table(ObjectProperties& props) {
  kind::Table table;
  if (auto e = assign(take_u32_property(props, kColumnCount), table.columns)) return std::unexpected(*e);

  auto widths = take_bytes_property(props, kTableColumnWidths);
  if (!widths) return std::unexpected(widths.error());
  if (auto e = assign(measurement_array(*widths, 1), table.widths)) return std::unexpected(*e);

  auto locks = take_bytes_property(props, kTableColumnsLocked);
  if (!locks) return std::unexpected(locks.error());
  if (*locks) {
    const ByteView bits = **locks;
    if (bits.empty()) return fail(kEmptyLocks, 0);
    const std::size_t n = bits[0];
    if (bits.size() != (n + 7) / 8 + 1 || !table.columns || *table.columns != n) return fail(kLocksDisagree, 0);
    table.locked = unpack_bits(bits, n);
  }
  if (!table.widths.empty() && (!table.columns || *table.columns != table.widths.size())) {
    return fail(kWidthsDisagree, 0);
  }

  if (auto e = assign(take_u32_property(props, kRowCount), table.rows)) return std::unexpected(*e);
  if (auto e = assign(take_flag_property(props, kTableBordersVisible), table.borders)) return std::unexpected(*e);
  return table;
}

Result<Kind> read_cell(ObjectProperties& props) {
  kind::Cell cell;
  if (auto e = assign(take_u32_property(props, kCellShading), cell.shading)) return std::unexpected(*e);
  auto indents = take_bytes_property(props, kCellIndents);
  if (!indents) return std::unexpected(indents.error());
  if (auto e = assign(measurement_array(*indents, 4), cell.indents)) return std::unexpected(*e);
  return cell;
}

Result<Kind> read_image(ObjectProperties& props) {
  kind::Image image;
  if (auto e = assign(take_reference_property(props, kPictureContainer), image.container)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_string_property(props, kImageFilename), image.filename)) return std::unexpected(*e);
  if (auto e = assign(take_string_property(props, kImageAlt), image.alt)) return std::unexpected(*e);
  if (auto e = assign(take_measurement_property(props, kPictureWidth, kHalfInchPoints), image.picture_width)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_measurement_property(props, kPictureHeight, kHalfInchPoints), image.picture_height)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_flag_property(props, kImageBackground), image.background)) return std::unexpected(*e);
  if (auto e = assign(take_flag_property(props, kImagePrintout), image.printout)) return std::unexpected(*e);
  if (auto e = assign(take_string_property(props, kImageLink), image.link)) return std::unexpected(*e);
  return image;
}

Result<Kind> read_attachment(ObjectProperties& props) {
  kind::Attachment attachment;
  if (auto e = assign(take_reference_property(props, kAttachmentContainer), attachment.container)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_reference_property(props, kPictureContainer), attachment.preview)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_string_property(props, kAttachmentFilename), attachment.filename)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_string_property(props, kAttachmentSourcePath), attachment.source_path)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_guid(props, kRecordingId), attachment.recording_id)) return std::unexpected(*e);
  if (auto e = assign(take_u32_property(props, kRecordingType), attachment.recording_type)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_u32_property(props, kRecordingDuration), attachment.recording_duration)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_measurement_property(props, kPictureWidth, kHalfInchPoints), attachment.icon_width)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_measurement_property(props, kPictureHeight, kHalfInchPoints), attachment.icon_height)) {
    return std::unexpected(*e);
  }
  return attachment;
}

Result<Kind> read_ink(ObjectProperties& props) {
  kind::Ink ink;
  if (auto e = assign(take_reference_property(props, kInkData), ink.data)) return std::unexpected(*e);
  if (auto e = assign(take_measurement_property(props, kInkScaleX, kAsStored), ink.scale_x)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_measurement_property(props, kInkScaleY, kAsStored), ink.scale_y)) {
    return std::unexpected(*e);
  }
  auto shape = take_bytes_property(props, kInkShapeKind);
  if (!shape) return std::unexpected(shape.error());
  if (*shape && !(*shape)->empty()) ink.shape_kind = (**shape)[0];
  auto line = take_bytes_property(props, kInkLine);
  if (!line) return std::unexpected(line.error());
  ink.line = copy_bytes(*line);
  auto anchors = take_bytes_property(props, kInkAnchors);
  if (!anchors) return std::unexpected(anchors.error());
  ink.anchors = copy_bytes(*anchors);
  return ink;
}

Result<Kind> read_ink_data(ObjectProperties& props) {
  kind::InkData data;
  if (auto e = assign(take_references_property(props, kInkStrokes, ReferenceStream::Objects), data.strokes)) {
    return std::unexpected(*e);
  }
  auto bounds = take_guid(props, kInkBounds);
  if (!bounds) return std::unexpected(bounds.error());
  if (*bounds) {
    std::array<std::int32_t, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = static_cast<std::int32_t>(load_u32((*bounds)->bytes.data() + 4 * i));
    }
    data.bounds = values;
  }
  return data;
}

Result<Kind> read_ink_stroke(ObjectProperties& props) {
  kind::InkStroke stroke;
  auto path = take_bytes_property(props, kStrokePath);
  if (!path) return std::unexpected(path.error());
  if (*path) stroke.path.assign((*path)->begin(), (*path)->end());
  if (auto e = assign(take_reference_property(props, kStrokeStyle), stroke.style)) return std::unexpected(*e);
  if (auto e = assign(take_u8_property(props, kStrokeBias), stroke.bias)) return std::unexpected(*e);
  if (auto e = assign(take_u16_property(props, kStrokeLanguage), stroke.language)) return std::unexpected(*e);
  if (auto e = assign(take_guid(props, kStrokeIdentity), stroke.identity)) return std::unexpected(*e);
  if (auto e = assign(take_u32_property(props, kStrokeIndex), stroke.index)) return std::unexpected(*e);
  return stroke;
}

Result<Kind> read_ink_style(ObjectProperties& props) {
  kind::InkStyle style;
  auto dimensions = take_bytes_property(props, kStyleDimensions);
  if (!dimensions) return std::unexpected(dimensions.error());
  if (*dimensions) style.dimensions.assign((*dimensions)->begin(), (*dimensions)->end());
  if (auto e = assign(take_measurement_property(props, kStyleWidth, kAsStored), style.width)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_measurement_property(props, kStyleHeight, kAsStored), style.height)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_u32_property(props, kStyleColor), style.color)) return std::unexpected(*e);
  if (auto e = assign(take_u8_property(props, kStyleTransparency), style.transparency)) return std::unexpected(*e);
  if (auto e = assign(take_u8_property(props, kStylePenTip), style.pen_tip)) return std::unexpected(*e);
  if (auto e = assign(take_u8_property(props, kStyleRasterOperation), style.raster_operation)) {
    return std::unexpected(*e);
  }
  if (auto e = assign(take_flag_property(props, kStyleAntialiased), style.antialiased)) return std::unexpected(*e);
  if (auto e = assign(take_flag_property(props, kStyleFitToCurve), style.fit_to_curve)) return std::unexpected(*e);
  if (auto e = assign(take_flag_property(props, kStyleIgnorePressure), style.ignore_pressure)) {
    return std::unexpected(*e);
  }
  return style;
}

Result<kind::File> read_file(const object_data::FileData& data, const PayloadSource& payloads) {
  // The reference is decoded from the FileData itself, so there is always one or a failure; a stored
  // object that is not file data never comes here.
  auto reference = decode_file_data_reference(data.reference);
  if (!reference) return std::unexpected(reference.error());
  kind::File file;
  if (const auto* internal = std::get_if<file_data_reference::Internal>(&*reference)) {
    auto payload = payloads.payload(internal->guid);
    if (!payload) return std::unexpected(payload.error());
    file.payload = *payload;
  }
  auto extension = utf16_to_string(data.extension);
  if (!extension) return std::unexpected(extension.error());
  file.reference = std::move(*reference);
  file.extension = std::move(*extension);
  return file;
}

}  // namespace onestore::document_detail

namespace onestore {

namespace {

constexpr std::uint32_t kDefaultRole = 1;
constexpr std::uint16_t kTaskTagBit = 4;

template <class K>
const K* kind_of(const DocumentObject& object) {
  return std::get_if<K>(&object.kind);
}

template <class K>
const K* kind_of(const std::map<ExGuid, DocumentObject>& objects, const ExGuid& id) {
  auto found = objects.find(id);
  return found == objects.end() ? nullptr : kind_of<K>(found->second);
}

// The role-1 root object of a revision, if declared and decoded.
const DocumentObject* default_root(const DocumentRevision& revision) {
  auto root = revision.roots.find(kDefaultRole);
  if (root == revision.roots.end()) return nullptr;
  auto object = revision.objects.find(root->second);
  return object == revision.objects.end() ? nullptr : &object->second;
}

// --- Cross-object checks of one decoded revision ---

Result<void> check_text_styles(const DecodedRevision& revision, const kind::RichText& text) {
  static constexpr const char* kNotStyle = "Text formatting does not reference a style";
  if (text.paragraph_style && !kind_of<kind::Style>(revision.objects, *text.paragraph_style)) {
    return fail(kNotStyle, 0);
  }
  for (const TextRun& run : text.runs) {
    if (run.format && !kind_of<kind::Style>(revision.objects, *run.format)) return fail(kNotStyle, 0);
  }
  return {};
}

Result<void> check_note_tags(const DecodedRevision& revision, const DocumentObject& object) {
  static constexpr const char* kNoAction = "Note tag has no action type";
  // At most nine tags per element, so a short list serves as the set of action types met.
  std::vector<std::uint16_t> actions;
  actions.reserve(object.tags.size());
  for (const Tag& tag : object.tags) {
    std::uint16_t action = 0;
    if (tag.status & kTaskTagBit) {
      if (!tag.action_type) return fail(kNoAction, 0);
      action = *tag.action_type;
    } else {
      const kind::TagDefinition* definition =
          tag.definition ? kind_of<kind::TagDefinition>(revision.objects, *tag.definition) : nullptr;
      if (!definition) return fail("Note tag does not reference a tag definition", 0);
      if (!definition->action_type) return fail(kNoAction, 0);
      action = *definition->action_type;
    }
    if (std::ranges::find(actions, action) != actions.end()) return fail("Repeated note tag action type", 0);
    actions.push_back(action);
  }
  return {};
}

// --- The whole-store walk ---

// Manifests name their version history and version proxies their page version by a context of the same
// space; when that context was reached, its revision's root must be of the kind named.
Result<void> check_version_contexts(const Document& document) {
  struct Resolved {
    const ExGuid* revision = nullptr;      // null: the context was not reached, nothing to check
    const DocumentObject* root = nullptr;  // its role-1 root, if decoded
  };
  for (const auto& [space_id, space] : document.spaces) {
    auto resolve = [&space](const ExGuid& context) {
      auto reached = space.contexts.find(context);
      if (reached == space.contexts.end()) return Resolved{};
      return Resolved{&reached->second, default_root(space.revisions.at(reached->second))};
    };
    const Resolved current = resolve(ExGuid{});
    for (const auto& [revision_id, revision] : space.revisions) {
      for (const auto& [object_id, object] : revision.objects) {
        if (const auto* manifest = kind_of<kind::Manifest>(object); manifest && manifest->history) {
          const Resolved history = resolve(*manifest->history);
          if (history.revision && !(history.root && kind_of<kind::VersionHistory>(*history.root))) {
            return fail("History context does not resolve to version history", 0);
          }
        } else if (const auto* proxy = kind_of<kind::VersionProxy>(object)) {
          const Resolved version = resolve(proxy->context);
          if (version.revision && (!(version.root && kind_of<kind::Manifest>(*version.root)) ||
                                   (current.revision && *current.revision == *version.revision))) {
            return fail("Version context does not resolve to a historical page", 0);
          }
        }
      }
    }
  }
  return {};
}

// One walk for plain and protected documents: `load` gives a revision's objects, `payloads` the bytes of
// embedded files.
template <class Loader>
Result<Document> decode_store(const Revisions& revisions, const Loader& load, const PayloadSource& payloads) {
  const RevisionStore& store = *revisions.store;
  if (!store.crc_mismatches.empty()) return fail("Document transaction checksum mismatch", 0);

  Document document;
  document.file_id = store.header.guidFile;
  document.root = revisions.root;
  const bool decode_toc = store.header.is_toc;

  std::vector<std::pair<ExGuid, ExGuid>> work{{revisions.root, ExGuid{}}};
  while (!work.empty()) {
    const auto [space_id, context] = work.back();
    work.pop_back();
    DocumentSpace& space = document.spaces[space_id];
    if (space.contexts.contains(context)) continue;

    const ExGuid* revision_id = nullptr;
    if (auto stored = revisions.object_spaces.find(space_id); stored != revisions.object_spaces.end()) {
      if (auto role = stored->second.roles.find({context, kDefaultRole}); role != stored->second.roles.end()) {
        revision_id = &role->second;
      }
    }
    if (!revision_id) {
      if (context == version_history_context()) continue;  // a page without stored versions
      return fail("Document context has no revision", 0);
    }
    space.contexts.emplace(context, *revision_id);
    if (space.revisions.contains(*revision_id)) continue;

    auto loaded = load(revisions, space_id, *revision_id);
    if (!loaded) return std::unexpected(loaded.error());
    auto decoded = decode_revision(space_id, *loaded, decode_toc, payloads);
    if (!decoded) return std::unexpected(decoded.error());
    const DocumentRevision& kept = space.revisions.emplace(*revision_id, std::move(*decoded)).first->second;
    work.insert(work.end(), kept.space_references.begin(), kept.space_references.end());
  }

  if (auto checked = check_version_contexts(document); !checked) return std::unexpected(checked.error());
  return document;
}

// --- Rich text ---

// Applies `f` to a pointer to each of the 23 fields of Format.
template <class F>
void for_each_format_field(F&& f) {
  f(&Format::bold);
  f(&Format::italic);
  f(&Format::underline);
  f(&Format::strike);
  f(&Format::superscript);
  f(&Format::subscript);
  f(&Format::hidden);
  f(&Format::hyperlink);
  f(&Format::hyperlink_label);
  f(&Format::math);
  f(&Format::embedded_object);
  f(&Format::font);
  f(&Format::font_size);
  f(&Format::color);
  f(&Format::highlight);
  f(&Format::language);
  f(&Format::alignment);
  f(&Format::rtl);
  f(&Format::space_before);
  f(&Format::space_after);
  f(&Format::line_spacing);
  f(&Format::list_spacing);
  f(&Format::math_object);
}

constexpr std::uint32_t kMathKind = 0x1400344F;
constexpr std::uint32_t kMathArguments = 0x14003450;
constexpr std::uint32_t kMathColumns = 0x0C003451;
constexpr std::uint32_t kMathSymbols[] = {0x10003453, 0x10003454, 0x10003455};

// The bytes of the first leftover with the id (bit 31 ignored) that holds bytes.
std::optional<ByteView> leftover_bytes(const std::vector<ExtraProperty>& properties, std::uint32_t id) {
  for (const ExtraProperty& property : properties) {
    if (property_key(property.id) != property_key(id)) continue;
    if (const auto* bytes = std::get_if<extra_value::Bytes>(&property.value)) return bytes->bytes;
  }
  return std::nullopt;
}

// The math object a run's data set describes; nothing when the set holds no math kind.
Result<std::optional<MathObject>> read_math_object(const std::vector<ExtraProperty>& data) {
  auto kind = leftover_bytes(data, kMathKind);
  if (!kind) return std::nullopt;
  if (kind->size() != 4) return fail("Math object type has an invalid length", 0);
  MathObject math;
  math.kind = load_u32(kind->data());
  if (auto arguments = leftover_bytes(data, kMathArguments)) {
    if (arguments->size() != 4) return fail("Math argument count has an invalid length", 0);
    math.arguments = load_u32(arguments->data());
  }
  if (auto columns = leftover_bytes(data, kMathColumns); columns && !columns->empty()) {
    math.columns = (*columns)[0];
  }
  for (std::uint32_t id : kMathSymbols) {
    auto symbol = leftover_bytes(data, id);
    if (!symbol) continue;
    if (symbol->size() != 2) return fail("Math symbol is not a character", 0);
    const std::uint16_t unit = load_u16(symbol->data());
    if (unit >= 0xD800 && unit <= 0xDFFF) return fail("Math symbol is not a character", 0);
    math.symbols.push_back(static_cast<char32_t>(unit));
  }
  return math;
}

// Bytes of the UTF-8 sequence a lead byte opens, and the UTF-16 units of its character.
std::pair<std::size_t, std::uint32_t> utf8_step(unsigned char lead) {
  if (lead < 0xC0) return {1, 1};
  if (lead < 0xE0) return {2, 1};
  if (lead < 0xF0) return {3, 1};
  return {4, 2};
}

// The field code of a hyperlink: U+FDDF, HYPERLINK, a space and the opening quotation mark.
constexpr std::string_view kHyperlinkFieldCode = "\xEF\xB7\x9FHYPERLINK \"";

std::optional<std::string_view> field_code_target(std::string_view text) {
  if (text.size() <= kHyperlinkFieldCode.size() || !text.starts_with(kHyperlinkFieldCode) || !text.ends_with('"')) {
    return std::nullopt;
  }
  return text.substr(kHyperlinkFieldCode.size(), text.size() - kHyperlinkFieldCode.size() - 1);
}

Result<const Format*> style_format(const DocumentRevision& revision, const ExGuid& id) {
  auto found = revision.objects.find(id);
  if (found == revision.objects.end()) return fail("Missing text style", 0);
  if (!kind_of<kind::Style>(found->second)) return fail("Text formatting does not reference a style", 0);
  return &found->second.format;
}

}  // namespace

const ExGuid& version_history_context() {
  static const ExGuid context{guid_constant("{7111497F-1B6B-4209-9491-C98B04CF4C5A}"), 1};
  return context;
}

Result<DecodedRevision> decode_revision(const ExGuid& space, const LoadedRevision& revision, bool decode_toc,
                                        const PayloadSource& payloads) {
  // What the walk learnt of each visited object: its cross-space references, resolved once.
  struct Visited {
    const StoredObject* object = nullptr;
    bool encrypted = false;
    std::vector<ExGuid> object_spaces;
    std::vector<ExGuid> contexts;
  };
  std::map<ExGuid, Visited> visited;
  bool met_encrypted = false;

  std::vector<ExGuid> stack;
  stack.reserve(revision.roots.size());
  for (const auto& [role, root] : revision.roots) stack.push_back(root);
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (visited.contains(id)) continue;
    auto stored = revision.objects.find(id);
    if (stored == revision.objects.end()) return fail("Document object has no declaration", 0);
    Visited entry;
    entry.object = &stored->second;
    if (std::holds_alternative<object_data::Encrypted>(stored->second.data)) {
      met_encrypted = true;
      entry.encrypted = true;
    } else {
      auto references = resolve_property_references(stored->second);
      if (!references) return std::unexpected(references.error());
      stack.insert(stack.end(), references->objects.begin(), references->objects.end());
      entry.object_spaces = std::move(references->object_spaces);
      entry.contexts = std::move(references->contexts);
    }
    visited.emplace(id, std::move(entry));
  }

  if (!met_encrypted) {
    if (auto reachable = reachable_object_ids(revision); !reachable) return std::unexpected(reachable.error());
  }

  DecodedRevision decoded;
  for (const auto& [id, entry] : visited) {
    if (!entry.encrypted) {
      for (const ExGuid& target : entry.object_spaces) decoded.space_references.emplace_back(target, ExGuid{});
      for (const ExGuid& context : entry.contexts) decoded.space_references.emplace_back(space, context);
    }
    auto object = decode_kind(*entry.object, decode_toc, payloads);
    if (!object) return std::unexpected(object.error());
    decoded.objects.emplace_hint(decoded.objects.end(), id, std::move(*object));
  }

  for (const auto& [id, object] : decoded.objects) {
    if (const auto* text = kind_of<kind::RichText>(object)) {
      if (auto checked = check_text_styles(decoded, *text); !checked) return std::unexpected(checked.error());
    }
    if (auto checked = check_note_tags(decoded, object); !checked) return std::unexpected(checked.error());
  }

  decoded.roots = revision.roots;
  return decoded;
}

Result<Document> decode_document(const Revisions& revisions) {
  return decode_store(revisions, load_revision, PayloadSource::store(*revisions.store));
}

Result<LoadedRevision> load_protected_revision(const ProtectionState& state, const Revisions& revisions,
                                               const ExGuid& space, const ExGuid& revision) {
  auto loaded = load_revision(revisions, space, revision);
  if (!loaded) return std::unexpected(loaded.error());
  for (auto& [id, object] : loaded->objects) {
    if (!std::holds_alternative<object_data::Encrypted>(object.data)) continue;
    auto clear = state.objects.find(id);
    if (clear == state.objects.end()) return fail("Protected object was not decoded", 0);
    object = clear->second;
  }
  return loaded;
}

Result<Document> decode_protected_document(const Revisions& revisions, const ProtectionState& state) {
  auto load = [&state](const Revisions& r, const ExGuid& space, const ExGuid& revision) {
    return load_protected_revision(state, r, space, revision);
  };
  return decode_store(revisions, load, PayloadSource::decrypted_map(state.files));
}

Result<const DocumentRevision*> active_root_object(const Document& document, const ExGuid& space) {
  static constexpr const char* kNoActive = "Object space has no active revision";
  auto found = document.spaces.find(space);
  if (found == document.spaces.end()) return fail(kNoActive, 0);
  auto context = found->second.contexts.find(ExGuid{});
  if (context == found->second.contexts.end()) return fail(kNoActive, 0);
  auto revision = found->second.revisions.find(context->second);
  if (revision == found->second.revisions.end()) return fail(kNoActive, 0);
  return &revision->second;
}

Result<std::map<ExGuid, std::vector<ExGuid>>> reachable_objects_from(const DocumentRevision& revision,
                                                                     std::span<const ExGuid> from) {
  std::map<ExGuid, std::vector<ExGuid>> parents;
  std::set<ExGuid> visited;
  std::vector<ExGuid> stack(from.begin(), from.end());
  while (!stack.empty()) {
    const ExGuid id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    auto found = revision.objects.find(id);
    if (found == revision.objects.end()) return fail("Page content is unavailable", 0);
    const DocumentObject& object = found->second;
    for (const auto* list : {&object.children, &object.contents, &object.structure}) {
      for (const ExGuid& child : *list) {
        parents[child].push_back(id);
        stack.push_back(child);
      }
    }
  }
  return parents;
}

Result<std::vector<SectionPage>> section_pages(const Document& document) {
  auto root_revision = active_root_object(document, document.root);
  if (!root_revision) return std::unexpected(root_revision.error());
  const DocumentObject* root = default_root(**root_revision);
  if (!root) return fail("Section root is unavailable", 0);
  if (kind_of<kind::Encrypted>(*root)) return std::vector<SectionPage>{};
  if (!kind_of<kind::Section>(*root)) return fail("Expected a section document", 0);

  std::vector<SectionPage> pages;
  std::set<std::pair<ExGuid, ExGuid>> listed;
  for (const ExGuid& series_id : root->children) {
    auto series = (*root_revision)->objects.find(series_id);
    if (series == (*root_revision)->objects.end()) return fail("Page series is unavailable", 0);
    if (!kind_of<kind::PageSeries>(series->second)) return fail("Section child is not a page series", 0);
    for (const ExGuid& space : series->second.child_spaces) {
      auto page_revision = active_root_object(document, space);
      if (!page_revision) return std::unexpected(page_revision.error());
      const DocumentObject* manifest = default_root(**page_revision);
      if (!manifest) return fail("Page manifest is unavailable", 0);
      if (!kind_of<kind::Manifest>(*manifest)) return fail("Page space has no manifest", 0);
      for (const ExGuid& page : manifest->contents) {
        if (!kind_of<kind::Page>((*page_revision)->objects, page) || !listed.emplace(space, page).second) {
          return fail("Section page is missing, duplicated or has the wrong type", 0);
        }
        pages.push_back(SectionPage{space, page});
      }
    }
  }
  return pages;
}

Format merge_format(const Format& a, const Format& b) {
  Format merged;
  for_each_format_field([&](auto field) { merged.*field = (a.*field) ? a.*field : b.*field; });
  return merged;
}

Format format_difference(const Format& a, const Format& b) {
  Format difference;
  for_each_format_field([&](auto field) {
    const auto& mine = a.*field;
    const auto& theirs = b.*field;
    // Compared with == so that a NaN, equal to nothing, is always kept.
    if (mine && !(theirs && *mine == *theirs)) difference.*field = mine;
  });
  return difference;
}

Result<std::vector<StyledRun>> decode_rich_text(const DocumentRevision& revision, const ExGuid& id) {
  auto found = revision.objects.find(id);
  if (found == revision.objects.end()) return fail("Missing text object", 0);
  const DocumentObject& object = found->second;
  const auto* rich = kind_of<kind::RichText>(object);
  if (!rich) return fail("Expected a rich-text object", 0);

  static const Format kNoFormat;
  const Format* inherited = &kNoFormat;
  if (rich->paragraph_style) {
    auto style = style_format(revision, *rich->paragraph_style);
    if (!style) return std::unexpected(style.error());
    inherited = *style;
  }
  const Format base = merge_format(object.format, *inherited);

  const std::string_view text = rich->text;
  std::vector<StyledRun> runs;
  runs.reserve(rich->runs.size());
  std::uint64_t position = 0;  // UTF-16 units
  std::size_t at = 0;          // bytes
  std::optional<std::string_view> pending_target;
  for (const TextRun& run : rich->runs) {
    if (run.start != position || run.end < run.start) return fail("Text runs do not partition the text", 0);
    const std::size_t run_begin = at;
    while (position < run.end) {
      if (at == text.size()) return fail("Text run exceeds text", 0);
      const auto [length, units] = utf8_step(static_cast<unsigned char>(text[at]));
      at += std::min(length, text.size() - at);
      position += units;
      if (position > std::numeric_limits<std::uint32_t>::max()) return fail("Text exceeds UTF-16 offset range", 0);
      if (position > run.end) return fail("Text-run boundary splits a surrogate pair", 0);
    }

    StyledRun styled{base, text.substr(run_begin, at - run_begin), std::nullopt};
    if (run.format) {
      auto style = style_format(revision, *run.format);
      if (!style) return std::unexpected(style.error());
      styled.format = merge_format(**style, base);
    }
    if (run.extra_set && *run.extra_set < object.extra.size()) {
      auto math = read_math_object(object.extra[*run.extra_set]);
      if (!math) return std::unexpected(math.error());
      if (*math) styled.format.math_object = std::move(**math);
    }

    if (styled.format.hyperlink == true) {
      if (styled.format.hidden == true) {
        pending_target = field_code_target(styled.text);
      } else {
        styled.link = styled.format.hyperlink_label == true ? pending_target : styled.text;
      }
    } else {
      pending_target.reset();
    }
    runs.push_back(std::move(styled));
  }
  if (at != text.size()) return fail("Text runs do not cover the text", 0);
  return runs;
}

}  // namespace onestore

namespace onestore {

namespace {

using json::JsonResult;
using json::Presence;
using json::Value;

// --- Value codecs: one per encoding, each a writer and a reader ---

struct BoolCodec {
  using Type = bool;
  static Value write(bool b) { return b; }
  static JsonResult<bool> read(const Value& v) { return json::read_bool(v); }
};
struct U8Codec {
  using Type = std::uint8_t;
  static Value write(std::uint8_t n) { return static_cast<std::uint64_t>(n); }
  static JsonResult<std::uint8_t> read(const Value& v) { return json::read_u8(v); }
};
struct U16Codec {
  using Type = std::uint16_t;
  static Value write(std::uint16_t n) { return static_cast<std::uint64_t>(n); }
  static JsonResult<std::uint16_t> read(const Value& v) { return json::read_u16(v); }
};
struct U32Codec {
  using Type = std::uint32_t;
  static Value write(std::uint32_t n) { return static_cast<std::uint64_t>(n); }
  static JsonResult<std::uint32_t> read(const Value& v) { return json::read_u32(v); }
};
struct U64Codec {
  using Type = std::uint64_t;
  static Value write(std::uint64_t n) { return n; }
  static JsonResult<std::uint64_t> read(const Value& v) { return json::read_u64(v); }
};
struct F32Codec {
  using Type = float;
  static Value write(float f) { return json::write_f32(f); }
  static JsonResult<float> read(const Value& v) { return json::read_f32(v); }
};
struct TextCodec {
  using Type = std::string;
  static Value write(const std::string& s) { return s; }
  static JsonResult<std::string> read(const Value& v) { return json::read_string(v); }
};
struct CharCodec {
  using Type = char32_t;
  static Value write(char32_t c) { return json::write_char(c); }
  static JsonResult<char32_t> read(const Value& v) { return json::read_char(v); }
};
// Kind fields are read as buffered content of a tagged record, record fields as plain values; both
// take a string holding the text form.
struct ContentExGuidCodec {
  using Type = ExGuid;
  static Value write(const ExGuid& id) { return json::write_ex_guid(id); }
  static JsonResult<ExGuid> read(const Value& v) { return json::ex_guid_from_content(v); }
};
struct ExGuidCodec {
  using Type = ExGuid;
  static Value write(const ExGuid& id) { return json::write_ex_guid(id); }
  static JsonResult<ExGuid> read(const Value& v) { return json::deserialize_ex_guid(v); }
};
struct GuidCodec {
  using Type = Guid;
  static Value write(const Guid& g) { return json::write_guid_bytes(g); }
  static JsonResult<Guid> read(const Value& v) { return json::read_guid_bytes(v); }
};
struct BytesCodec {
  using Type = std::vector<std::uint8_t>;
  static Value write(const Type& bytes) { return json::write_byte_list(bytes); }
  static JsonResult<Type> read(const Value& v) { return json::read_byte_list(v); }
};
struct BoundsCodec {
  using Type = std::array<std::int32_t, 4>;
  static Value write(const Type& bounds) {
    Value out = Value::array();
    for (std::int32_t n : bounds) out.push_back(static_cast<std::int64_t>(n));
    return out;
  }
  static JsonResult<Type> read(const Value& v) { return json::read_array<std::int32_t, 4>(v, json::read_i32); }
};
template <class Element>
struct ListCodec {
  using Type = std::vector<typename Element::Type>;
  static Value write(const Type& list) {
    Value out = Value::array();
    out.get_ref<Value::array_t&>().reserve(list.size());
    for (const auto& element : list) out.push_back(Element::write(element));
    return out;
  }
  static JsonResult<Type> read(const Value& v) { return json::read_list<typename Element::Type>(v, Element::read); }
};
struct TextRunCodec {
  using Type = TextRun;
  static Value write(const TextRun& run) { return serialize_text_run(run); }
  static JsonResult<TextRun> read(const Value& v) { return deserialize_text_run(v); }
};
struct MathObjectCodec {
  using Type = MathObject;
  static Value write(const MathObject& math) { return serialize_math_object(math); }
  static JsonResult<MathObject> read(const Value& v) { return deserialize_math_object(v); }
};
struct FileReferenceCodec {
  using Type = FileDataReference;
  static Value write(const FileDataReference& r) { return serialize_file_data_reference(r); }
  static JsonResult<FileDataReference> read(const Value& v) { return deserialize_file_data_reference(v); }
};

// --- Field visitors: the field lists below are walked once to write and once to read ---

class FieldWriter {
 public:
  explicit FieldWriter(Value& out) : out_(out) {}
  template <class T, class C>
  void required(std::string_view name, const T& value, C) {
    out_[std::string(name)] = C::write(value);
  }
  template <class T, class C>
  void optional(std::string_view name, const std::optional<T>& value, C) {
    out_[std::string(name)] = value ? C::write(*value) : Value(nullptr);
  }
  // Left out of the object when absent.
  template <class T, class C>
  void omitted(std::string_view name, const std::optional<T>& value, C) {
    if (value) out_[std::string(name)] = C::write(*value);
  }

 private:
  Value& out_;
};

class FieldReader {
 public:
  template <class T, class C>
  void required(std::string_view name, T& slot, C) {
    specs_.push_back({name, Presence::Required, [&slot](const Value& v) -> JsonResult<void> {
                        auto r = C::read(v);
                        if (!r) return std::unexpected(r.error());
                        slot = std::move(*r);
                        return {};
                      }, {}});
  }
  template <class T, class C>
  void optional(std::string_view name, std::optional<T>& slot, C) {
    specs_.push_back({name, Presence::Optional, optional_reader<T, C>(slot), {}});
  }
  // Absent when missing, also when a positional array ends before it.
  template <class T, class C>
  void omitted(std::string_view name, std::optional<T>& slot, C) {
    specs_.push_back({name, Presence::Defaulted, optional_reader<T, C>(slot), [&slot] { slot.reset(); }});
  }
  std::span<const json::FieldSpec> specs() const { return specs_; }

 private:
  template <class T, class C>
  static std::function<JsonResult<void>(const Value&)> optional_reader(std::optional<T>& slot) {
    return [&slot](const Value& v) -> JsonResult<void> {
      auto r = json::read_optional(v, C::read);
      if (!r) return std::unexpected(r.error());
      slot = std::move(*r);
      return {};
    };
  }

  std::vector<json::FieldSpec> specs_;
};

// --- Field lists ---

template <class T>
struct Fields {
  static constexpr bool present = false;
};

template <>
struct Fields<Layout> {
  static constexpr bool present = true;
  static constexpr std::string_view name = "Layout";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("x", k.x, F32Codec{});
    v.optional("y", k.y, F32Codec{});
    v.optional("max_width", k.max_width, F32Codec{});
    v.optional("width_set_by_user", k.width_set_by_user, BoolCodec{});
    v.optional("max_height", k.max_height, F32Codec{});
    v.optional("reserved_width", k.reserved_width, F32Codec{});
  }
};

template <>
struct Fields<MathObject> {
  static constexpr bool present = true;
  static constexpr std::string_view name = "MathObject";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("kind", k.kind, U32Codec{});
    v.optional("arguments", k.arguments, U32Codec{});
    v.optional("columns", k.columns, U8Codec{});
    v.required("symbols", k.symbols, ListCodec<CharCodec>{});
  }
};

template <>
struct Fields<Format> {
  static constexpr bool present = true;
  static constexpr std::string_view name = "Format";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("bold", k.bold, BoolCodec{});
    v.optional("italic", k.italic, BoolCodec{});
    v.optional("underline", k.underline, BoolCodec{});
    v.optional("strike", k.strike, BoolCodec{});
    v.optional("superscript", k.superscript, BoolCodec{});
    v.optional("subscript", k.subscript, BoolCodec{});
    v.optional("hidden", k.hidden, BoolCodec{});
    v.optional("hyperlink", k.hyperlink, BoolCodec{});
    v.optional("hyperlink_label", k.hyperlink_label, BoolCodec{});
    v.optional("math", k.math, BoolCodec{});
    v.optional("embedded_object", k.embedded_object, BoolCodec{});
    v.optional("font", k.font, TextCodec{});
    v.optional("font_size", k.font_size, F32Codec{});
    v.optional("color", k.color, U32Codec{});
    v.optional("highlight", k.highlight, U32Codec{});
    v.optional("language", k.language, U32Codec{});
    v.optional("alignment", k.alignment, U8Codec{});
    v.optional("rtl", k.rtl, BoolCodec{});
    v.optional("space_before", k.space_before, F32Codec{});
    v.optional("space_after", k.space_after, F32Codec{});
    v.optional("line_spacing", k.line_spacing, F32Codec{});
    v.optional("list_spacing", k.list_spacing, F32Codec{});
    v.optional("math_object", k.math_object, MathObjectCodec{});
  }
};

template <>
struct Fields<TextRun> {
  static constexpr bool present = true;
  static constexpr std::string_view name = "TextRun";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("start", k.start, U32Codec{});
    v.required("end", k.end, U32Codec{});
    v.optional("format", k.format, ExGuidCodec{});
    v.optional("extra_set", k.extra_set, U64Codec{});
  }
};

template <>
struct Fields<Tag> {
  static constexpr bool present = true;
  static constexpr std::string_view name = "Tag";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("definition", k.definition, ExGuidCodec{});
    v.optional("action_type", k.action_type, U16Codec{});
    v.optional("shape", k.shape, U16Codec{});
    v.optional("property_status", k.property_status, U32Codec{});
    v.required("status", k.status, U16Codec{});
    v.optional("created", k.created, U32Codec{});
    v.optional("completed", k.completed, U32Codec{});
    v.optional("start", k.start, U32Codec{});
    v.optional("due", k.due, U32Codec{});
    v.optional("task_id", k.task_id, GuidCodec{});
    v.required("extra_set", k.extra_set, U64Codec{});
  }
};

// The Kind variants with fields. Those without (and Encrypted, whose ciphertext is written only) have
// no list: reading them ignores every member but the tag.

template <>
struct Fields<kind::Section> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("default_template", k.default_template, ContentExGuidCodec{});
  }
};

template <>
struct Fields<kind::Manifest> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("history", k.history, ContentExGuidCodec{});
  }
};

template <>
struct Fields<kind::VersionProxy> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("context", k.context, ContentExGuidCodec{});
    v.optional("modified_filetime", k.modified_filetime, U64Codec{});
  }
};

template <>
struct Fields<kind::TemplateMetadata> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, TextCodec{});
  }
};

template <>
struct Fields<kind::Page> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("alternate_title", k.alternate_title, TextCodec{});
    v.optional("level", k.level, U32Codec{});
    v.optional("width", k.width, F32Codec{});
    v.optional("height", k.height, F32Codec{});
    v.optional("margin_origin_x", k.margin_origin_x, F32Codec{});
    v.optional("margin_origin_y", k.margin_origin_y, F32Codec{});
    v.optional("rtl", k.rtl, BoolCodec{});
    v.required("recordings", k.recordings, ListCodec<GuidCodec>{});
  }
};

template <>
struct Fields<kind::Metadata> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("title", k.title, TextCodec{});
    v.optional("level", k.level, U32Codec{});
  }
};

template <>
struct Fields<kind::ConflictMetadata> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("title", k.title, TextCodec{});
    v.optional("level", k.level, U32Codec{});
    v.optional("author", k.author, TextCodec{});
  }
};

template <>
struct Fields<kind::RevisionMetadata> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("modified_filetime", k.modified_filetime, U64Codec{});
  }
};

template <>
struct Fields<kind::SectionMetadata> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, TextCodec{});
    v.optional("color", k.color, U32Codec{});
  }
};

template <>
struct Fields<kind::Outline> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("indents", k.indents, ListCodec<F32Codec>{});
  }
};

template <>
struct Fields<kind::Paragraph> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("lists", k.lists, ListCodec<ContentExGuidCodec>{});
    v.optional("paragraph_style", k.paragraph_style, ContentExGuidCodec{});
    v.optional("collapse_state", k.collapse_state, U8Codec{});
  }
};

template <>
struct Fields<kind::Ink> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("data", k.data, ContentExGuidCodec{});
    v.optional("scale_x", k.scale_x, F32Codec{});
    v.optional("scale_y", k.scale_y, F32Codec{});
    v.optional("shape_kind", k.shape_kind, U8Codec{});
    v.optional("line", k.line, BytesCodec{});
    v.optional("anchors", k.anchors, BytesCodec{});
  }
};

template <>
struct Fields<kind::InkData> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("strokes", k.strokes, ListCodec<ContentExGuidCodec>{});
    v.optional("bounds", k.bounds, BoundsCodec{});
  }
};

template <>
struct Fields<kind::InkStroke> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("path", k.path, BytesCodec{});
    v.optional("style", k.style, ContentExGuidCodec{});
    v.optional("bias", k.bias, U8Codec{});
    v.optional("language", k.language, U16Codec{});
    v.optional("identity", k.identity, GuidCodec{});
    v.optional("index", k.index, U32Codec{});
  }
};

template <>
struct Fields<kind::InkStyle> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("dimensions", k.dimensions, BytesCodec{});
    v.optional("width", k.width, F32Codec{});
    v.optional("height", k.height, F32Codec{});
    v.optional("color", k.color, U32Codec{});
    v.optional("transparency", k.transparency, U8Codec{});
    v.optional("pen_tip", k.pen_tip, U8Codec{});
    v.optional("raster_operation", k.raster_operation, U8Codec{});
    v.optional("antialiased", k.antialiased, BoolCodec{});
    v.optional("fit_to_curve", k.fit_to_curve, BoolCodec{});
    v.optional("ignore_pressure", k.ignore_pressure, BoolCodec{});
  }
};

template <>
struct Fields<kind::RichText> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("text", k.text, TextCodec{});
    v.required("runs", k.runs, ListCodec<TextRunCodec>{});
    v.optional("paragraph_style", k.paragraph_style, ContentExGuidCodec{});
    v.required("boilerplate", k.boilerplate, BoolCodec{});
  }
};

template <>
struct Fields<kind::Style> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, TextCodec{});
    v.omitted("next", k.next, TextCodec{});
  }
};

template <>
struct Fields<kind::List> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("font", k.font, TextCodec{});
    v.optional("format", k.format, TextCodec{});
    v.optional("restart", k.restart, U32Codec{});
    v.optional("bullet", k.bullet, U16Codec{});
  }
};

template <>
struct Fields<kind::Table> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("rows", k.rows, U32Codec{});
    v.optional("columns", k.columns, U32Codec{});
    v.required("widths", k.widths, ListCodec<F32Codec>{});
    v.required("locked", k.locked, ListCodec<BoolCodec>{});
    v.optional("borders", k.borders, BoolCodec{});
  }
};

template <>
struct Fields<kind::Cell> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("shading", k.shading, U32Codec{});
    v.required("indents", k.indents, ListCodec<F32Codec>{});
  }
};

template <>
struct Fields<kind::Image> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("container", k.container, ContentExGuidCodec{});
    v.optional("filename", k.filename, TextCodec{});
    v.optional("alt", k.alt, TextCodec{});
    v.optional("picture_width", k.picture_width, F32Codec{});
    v.optional("picture_height", k.picture_height, F32Codec{});
    v.optional("background", k.background, BoolCodec{});
    v.optional("printout", k.printout, BoolCodec{});
    v.optional("link", k.link, TextCodec{});
  }
};

template <>
struct Fields<kind::Attachment> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("container", k.container, ContentExGuidCodec{});
    v.optional("preview", k.preview, ContentExGuidCodec{});
    v.optional("filename", k.filename, TextCodec{});
    v.optional("source_path", k.source_path, TextCodec{});
    v.optional("recording_id", k.recording_id, GuidCodec{});
    v.optional("recording_type", k.recording_type, U32Codec{});
    v.optional("recording_duration", k.recording_duration, U32Codec{});
    v.optional("icon_width", k.icon_width, F32Codec{});
    v.optional("icon_height", k.icon_height, F32Codec{});
  }
};

template <>
struct Fields<kind::File> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("reference", k.reference, FileReferenceCodec{});
    v.required("extension", k.extension, TextCodec{});
  }
};

template <>
struct Fields<kind::Author> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, TextCodec{});
  }
};

template <>
struct Fields<kind::TagDefinition> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("label", k.label, TextCodec{});
    v.optional("action_type", k.action_type, U16Codec{});
    v.optional("shape", k.shape, U16Codec{});
    v.optional("color", k.color, U32Codec{});
    v.optional("highlight", k.highlight, U32Codec{});
  }
};

template <>
struct Fields<kind::Toc> {
  static constexpr bool present = true;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("entries", k.entries, ListCodec<ContentExGuidCodec>{});
    v.optional("filename", k.filename, TextCodec{});
    v.optional("identity", k.identity, GuidCodec{});
    v.optional("order", k.order, U32Codec{});
    v.optional("color", k.color, U32Codec{});
  }
};

// --- Records ---

template <class T>
Value write_record(const T& record) {
  Value out = Value::object();
  FieldWriter writer(out);
  Fields<T>::visit(record, writer);
  return out;
}

template <class T>
JsonResult<T> read_record(const Value& v) {
  T out{};
  FieldReader reader;
  Fields<T>::visit(out, reader);
  const std::string_view name = Fields<T>::name;
  auto r = json::read_record(v, json::struct_expectation(name), json::struct_expectation(name, reader.specs().size()),
                             reader.specs());
  if (!r) return std::unexpected(r.error());
  return out;
}

// --- Kinds ---

std::string hex_text(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

constexpr std::string_view kTag = "type";
constexpr std::string_view kKindExpectation = "internally tagged enum Kind";

template <std::size_t I>
JsonResult<Kind> read_alternative(const Value& v) {
  using T = std::variant_alternative_t<I, Kind>;
  T out{};
  if constexpr (Fields<T>::present) {
    FieldReader reader;
    Fields<T>::visit(out, reader);
    const std::string_view name = kKindNames[I];
    auto r = json::read_record(v, json::struct_variant_expectation("Kind", name),
                               json::struct_variant_expectation("Kind", name, reader.specs().size()), reader.specs(),
                               true, 1);
    if (!r) return std::unexpected(r.error());
  }
  return Kind(std::in_place_index<I>, std::move(out));
}

using AlternativeReader = JsonResult<Kind> (*)(const Value&);

template <std::size_t... I>
constexpr std::array<AlternativeReader, sizeof...(I)> alternative_readers(std::index_sequence<I...>) {
  return {&read_alternative<I>...};
}

constexpr auto kAlternativeReaders = alternative_readers(std::make_index_sequence<std::variant_size_v<Kind>>());

constexpr std::array<std::string_view, 3> kFileReferenceNames = {"Internal", "External", "Invalid"};

}  // namespace

Value serialize_kind(const Kind& kind) {
  Value out = Value::object();
  out[std::string(kTag)] = std::string(kind_name(kind));
  std::visit(
      [&out](const auto& k) {
        using T = std::decay_t<decltype(k)>;
        if constexpr (Fields<T>::present) {
          FieldWriter writer(out);
          Fields<T>::visit(k, writer);
        } else if constexpr (std::is_same_v<T, kind::Encrypted>) {
          out["ciphertext"] = hex_text(k.ciphertext);
        }
      },
      kind);
  return out;
}

json::JsonResult<Kind> deserialize_kind(const Value& value) {
  auto index = json::read_tag(value, kTag, kKindExpectation, kKindNames);
  if (!index) return std::unexpected(index.error());
  return kAlternativeReaders[*index](value);
}

Value serialize_shared_bytes(const std::optional<std::shared_ptr<const std::vector<std::uint8_t>>>& bytes) {
  // A present but empty handle holds no bytes either.
  if (!bytes || !*bytes) return nullptr;
  return json::base64_encode(**bytes);
}

Value serialize_layout(const Layout& layout) { return write_record(layout); }
json::JsonResult<Layout> deserialize_layout(const Value& value) { return read_record<Layout>(value); }
Value serialize_format(const Format& format) { return write_record(format); }
json::JsonResult<Format> deserialize_format(const Value& value) { return read_record<Format>(value); }
Value serialize_math_object(const MathObject& math) { return write_record(math); }
json::JsonResult<MathObject> deserialize_math_object(const Value& value) { return read_record<MathObject>(value); }
Value serialize_text_run(const TextRun& run) { return write_record(run); }
json::JsonResult<TextRun> deserialize_text_run(const Value& value) { return read_record<TextRun>(value); }
Value serialize_tag(const Tag& tag) { return write_record(tag); }
json::JsonResult<Tag> deserialize_tag(const Value& value) { return read_record<Tag>(value); }

Value serialize_file_data_reference(const FileDataReference& reference) {
  return std::visit(
      [](const auto& r) -> Value {
        using T = std::decay_t<decltype(r)>;
        Value out = Value::object();
        if constexpr (std::is_same_v<T, file_data_reference::Internal>) {
          out["Internal"] = json::write_guid_bytes(r.guid);
        } else if constexpr (std::is_same_v<T, file_data_reference::External>) {
          out["External"] = r.name;
        } else {
          out = "Invalid";
        }
        return out;
      },
      reference);
}

json::JsonResult<FileDataReference> deserialize_file_data_reference(const Value& value) {
  auto variant = json::read_external_variant(value, kFileReferenceNames, true);
  if (!variant) return std::unexpected(variant.error());
  switch (variant->index) {
    case 0: {
      auto payload = json::require_payload(*variant, "newtype variant");
      if (!payload) return std::unexpected(payload.error());
      auto guid = json::read_guid_bytes(**payload);
      if (!guid) return std::unexpected(guid.error());
      return file_data_reference::Internal{*guid};
    }
    case 1: {
      auto payload = json::require_payload(*variant, "newtype variant");
      if (!payload) return std::unexpected(payload.error());
      auto name = json::read_string(**payload);
      if (!name) return std::unexpected(name.error());
      return file_data_reference::External{std::move(*name)};
    }
    default: {
      auto unit = json::read_unit_payload(*variant);
      if (!unit) return std::unexpected(unit.error());
      return file_data_reference::Invalid{};
    }
  }
}

}  // namespace onestore
