// The typed document: every stored object of a revision decoded into a DocumentObject holding one of
// the 34 object kinds, whole revisions and documents decoded with their cross-object checks, a section's
// page list, and rich text with its inherited formatting.
//
// Decoding is strict: each property a reader uses must have the shape it expects (a Boolean, bytes of an
// exact length, references from a given stream, property sets); the first that does not fails the whole
// object. Properties no reader takes are kept, with their references resolved, in the object's `extra`
// lists, one per property set. Stored lengths in half inches are multiplied by 36 to give points and must
// be finite. Text properties are UTF-16LE with one terminating zero unit dropped.
//
// A decoded value refers into the store image for its leftover bytes, its ciphertext and its file
// payloads: the image must outlive it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/read/files.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/support/json.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"

namespace onestore {

// --- Records beside the object kinds ---

struct MathObject {
  std::uint32_t kind = 0;
  std::optional<std::uint32_t> arguments;
  std::optional<std::uint8_t> columns;
  std::vector<char32_t> symbols;
  friend bool operator==(const MathObject&, const MathObject&) = default;
};

// The 23 character and paragraph format fields; unset means the object does not store the property.
struct Format {
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<bool> strike;
  std::optional<bool> superscript;
  std::optional<bool> subscript;
  std::optional<bool> hidden;
  std::optional<bool> hyperlink;
  std::optional<bool> hyperlink_label;
  std::optional<bool> math;
  std::optional<bool> embedded_object;
  std::optional<std::string> font;
  std::optional<float> font_size;  // points
  std::optional<std::uint32_t> color;
  std::optional<std::uint32_t> highlight;
  std::optional<std::uint32_t> language;
  std::optional<std::uint8_t> alignment;
  std::optional<bool> rtl;
  std::optional<float> space_before;  // points
  std::optional<float> space_after;
  std::optional<float> line_spacing;
  std::optional<float> list_spacing;
  std::optional<MathObject> math_object;
  friend bool operator==(const Format&, const Format&) = default;
};

struct Layout {
  std::optional<float> x;  // points, from the parent
  std::optional<float> y;
  std::optional<float> max_width;
  std::optional<bool> width_set_by_user;
  std::optional<float> max_height;
  std::optional<float> reserved_width;
  friend bool operator==(const Layout&, const Layout&) = default;
};

struct Tag {
  std::optional<ExGuid> definition;
  std::optional<std::uint16_t> action_type;
  std::optional<std::uint16_t> shape;
  std::optional<std::uint32_t> property_status;
  std::uint16_t status = 0;  // bit 2 marks a task tag
  std::optional<std::uint32_t> created;
  std::optional<std::uint32_t> completed;
  std::optional<std::uint32_t> start;
  std::optional<std::uint32_t> due;
  std::optional<Guid> task_id;
  std::uint64_t extra_set = 0;  // the tag's property set, and so its list in `extra`
  friend bool operator==(const Tag&, const Tag&) = default;
};

struct TextRun {
  std::uint32_t start = 0;  // UTF-16 code units
  std::uint32_t end = 0;
  std::optional<ExGuid> format;
  std::optional<std::uint64_t> extra_set;  // a property set of the object, and so a list in `extra`
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// --- The 34 object kinds, in their fixed order ---

namespace kind {
struct Section {
  std::optional<ExGuid> default_template;
  friend bool operator==(const Section&, const Section&) = default;
};
struct PageSeries {
  friend bool operator==(const PageSeries&, const PageSeries&) = default;
};
struct Manifest {
  std::optional<ExGuid> history;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};
struct VersionHistory {
  friend bool operator==(const VersionHistory&, const VersionHistory&) = default;
};
struct VersionProxy {
  ExGuid context;
  std::optional<std::uint64_t> modified_filetime;
  friend bool operator==(const VersionProxy&, const VersionProxy&) = default;
};
struct VersionHistoryMetadata {
  friend bool operator==(const VersionHistoryMetadata&, const VersionHistoryMetadata&) = default;
};
struct TemplateMetadata {
  std::optional<std::string> name;
  friend bool operator==(const TemplateMetadata&, const TemplateMetadata&) = default;
};
struct Page {
  std::optional<std::string> alternate_title;
  std::optional<std::uint32_t> level;
  std::optional<float> width;
  std::optional<float> height;
  std::optional<float> margin_origin_x;
  std::optional<float> margin_origin_y;
  std::optional<bool> rtl;
  std::vector<Guid> recordings;
  friend bool operator==(const Page&, const Page&) = default;
};
struct Metadata {
  std::optional<std::string> title;
  std::optional<std::uint32_t> level;
  friend bool operator==(const Metadata&, const Metadata&) = default;
};
struct ConflictMetadata {
  std::optional<std::string> title;
  std::optional<std::uint32_t> level;
  std::optional<std::string> author;
  friend bool operator==(const ConflictMetadata&, const ConflictMetadata&) = default;
};
struct RevisionMetadata {
  std::optional<std::uint64_t> modified_filetime;
  friend bool operator==(const RevisionMetadata&, const RevisionMetadata&) = default;
};
struct SectionMetadata {
  std::optional<std::string> name;
  std::optional<std::uint32_t> color;
  friend bool operator==(const SectionMetadata&, const SectionMetadata&) = default;
};
struct Title {
  friend bool operator==(const Title&, const Title&) = default;
};
struct Outline {
  std::vector<float> indents;
  friend bool operator==(const Outline&, const Outline&) = default;
};
struct Paragraph {
  std::vector<ExGuid> lists;
  std::optional<ExGuid> paragraph_style;
  std::optional<std::uint8_t> collapse_state;
  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};
struct OutlineGroup {
  friend bool operator==(const OutlineGroup&, const OutlineGroup&) = default;
};
struct Ink {
  std::optional<ExGuid> data;
  std::optional<float> scale_x;
  std::optional<float> scale_y;
  std::optional<std::uint8_t> shape_kind;
  std::optional<std::vector<std::uint8_t>> line;
  std::optional<std::vector<std::uint8_t>> anchors;
  friend bool operator==(const Ink&, const Ink&) = default;
};
struct InkData {
  std::vector<ExGuid> strokes;
  std::optional<std::array<std::int32_t, 4>> bounds;
  friend bool operator==(const InkData&, const InkData&) = default;
};
struct InkStroke {
  std::vector<std::uint8_t> path;
  std::optional<ExGuid> style;
  std::optional<std::uint8_t> bias;
  std::optional<std::uint16_t> language;
  std::optional<Guid> identity;
  std::optional<std::uint32_t> index;
  friend bool operator==(const InkStroke&, const InkStroke&) = default;
};
struct InkStyle {
  std::vector<std::uint8_t> dimensions;
  std::optional<float> width;
  std::optional<float> height;
  std::optional<std::uint32_t> color;
  std::optional<std::uint8_t> transparency;
  std::optional<std::uint8_t> pen_tip;
  std::optional<std::uint8_t> raster_operation;
  std::optional<bool> antialiased;
  std::optional<bool> fit_to_curve;
  std::optional<bool> ignore_pressure;
  friend bool operator==(const InkStyle&, const InkStyle&) = default;
};
struct RichText {
  std::string text;  // UTF-8
  std::vector<TextRun> runs;
  std::optional<ExGuid> paragraph_style;
  bool boilerplate = false;
  friend bool operator==(const RichText&, const RichText&) = default;
};
struct Style {
  std::optional<std::string> name;
  std::optional<std::string> next;
  friend bool operator==(const Style&, const Style&) = default;
};
struct List {
  std::optional<std::string> font;
  std::optional<std::string> format;
  std::optional<std::uint32_t> restart;
  std::optional<std::uint16_t> bullet;
  friend bool operator==(const List&, const List&) = default;
};
struct Table {
  std::optional<std::uint32_t> rows;
  std::optional<std::uint32_t> columns;
  std::vector<float> widths;
  std::vector<bool> locked;
  std::optional<bool> borders;
  friend bool operator==(const Table&, const Table&) = default;
};
struct Row {
  friend bool operator==(const Row&, const Row&) = default;
};
struct Cell {
  std::optional<std::uint32_t> shading;
  std::vector<float> indents;
  friend bool operator==(const Cell&, const Cell&) = default;
};
struct Image {
  std::optional<ExGuid> container;
  std::optional<std::string> filename;
  std::optional<std::string> alt;
  std::optional<float> picture_width;
  std::optional<float> picture_height;
  std::optional<bool> background;
  std::optional<bool> printout;
  std::optional<std::string> link;
  friend bool operator==(const Image&, const Image&) = default;
};
struct Attachment {
  std::optional<ExGuid> container;
  std::optional<ExGuid> preview;
  std::optional<std::string> filename;
  std::optional<std::string> source_path;
  std::optional<Guid> recording_id;
  std::optional<std::uint32_t> recording_type;
  std::optional<std::uint32_t> recording_duration;
  std::optional<float> icon_width;
  std::optional<float> icon_height;
  friend bool operator==(const Attachment&, const Attachment&) = default;
};
struct File {
  FileDataReference reference;
  std::string extension;
  // The bytes of an Internal reference, a view owned elsewhere; not part of the JSON form.
  std::optional<ByteView> payload;
  friend bool operator==(const File& a, const File& b) {
    if (a.reference != b.reference || a.extension != b.extension || a.payload.has_value() != b.payload.has_value()) {
      return false;
    }
    return !a.payload || std::ranges::equal(*a.payload, *b.payload);
  }
};
struct Author {
  std::optional<std::string> name;
  friend bool operator==(const Author&, const Author&) = default;
};
struct TagDefinition {
  std::optional<std::string> label;
  std::optional<std::uint16_t> action_type;
  std::optional<std::uint16_t> shape;
  std::optional<std::uint32_t> color;
  std::optional<std::uint32_t> highlight;
  friend bool operator==(const TagDefinition&, const TagDefinition&) = default;
};
struct Toc {
  std::vector<ExGuid> entries;
  std::optional<std::string> filename;
  std::optional<Guid> identity;
  std::optional<std::uint32_t> order;
  std::optional<std::uint32_t> color;
  friend bool operator==(const Toc&, const Toc&) = default;
};
struct Encrypted {
  ByteView ciphertext;  // as stored, a view into the image
  friend bool operator==(const Encrypted& a, const Encrypted& b) {
    return std::ranges::equal(a.ciphertext, b.ciphertext);
  }
};
struct Unknown {
  friend bool operator==(const Unknown&, const Unknown&) = default;
};
}  // namespace kind

using Kind = std::variant<kind::Section, kind::PageSeries, kind::Manifest, kind::VersionHistory, kind::VersionProxy,
                          kind::VersionHistoryMetadata, kind::TemplateMetadata, kind::Page, kind::Metadata,
                          kind::ConflictMetadata, kind::RevisionMetadata, kind::SectionMetadata, kind::Title,
                          kind::Outline, kind::Paragraph, kind::OutlineGroup, kind::Ink, kind::InkData,
                          kind::InkStroke, kind::InkStyle, kind::RichText, kind::Style, kind::List, kind::Table,
                          kind::Row, kind::Cell, kind::Image, kind::Attachment, kind::File, kind::Author,
                          kind::TagDefinition, kind::Toc, kind::Encrypted, kind::Unknown>;

// The variant names, in variant order; also the JSON tags.
extern const std::array<std::string_view, 34> kKindNames;
inline std::string_view kind_name(const Kind& k) { return kKindNames[k.index()]; }

// --- Decoded objects ---

namespace extra_value {
struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};
struct Bytes {
  ByteView bytes;
  friend bool operator==(const Bytes& a, const Bytes& b) { return std::ranges::equal(a.bytes, b.bytes); }
};
struct ObjectIds {
  std::vector<ExGuid> ids;
  friend bool operator==(const ObjectIds&, const ObjectIds&) = default;
};
struct ObjectSpaceIds {
  std::vector<ExGuid> ids;
  friend bool operator==(const ObjectSpaceIds&, const ObjectSpaceIds&) = default;
};
struct ContextIds {
  std::vector<ExGuid> ids;
  friend bool operator==(const ContextIds&, const ContextIds&) = default;
};
struct Sets {
  std::uint32_t first = 0;  // [first, end) into the object's property sets, and so into `extra`
  std::uint32_t end = 0;
  friend bool operator==(const Sets&, const Sets&) = default;
};
}  // namespace extra_value

using ExtraValue = std::variant<extra_value::Empty, extra_value::Bytes, extra_value::ObjectIds,
                                extra_value::ObjectSpaceIds, extra_value::ContextIds, extra_value::Sets>;

// One property no reader took.
struct ExtraProperty {
  std::uint32_t id = 0;  // as stored, bit 31 included
  ExtraValue value;
  friend bool operator==(const ExtraProperty&, const ExtraProperty&) = default;
};

struct DocumentObject {
  std::vector<ExGuid> children;      // 0x24001C20 ElementChildNodes
  std::vector<ExGuid> contents;      // 0x24001C1F ContentChildNodes
  std::vector<ExGuid> structure;     // 0x24001D5F
  std::vector<ExGuid> child_spaces;  // 0x2C001D63 ChildGraphSpaceElementNodes
  std::vector<Guid> media;           // 0x1C001C98
  std::vector<Tag> tags;             // at most nine
  std::vector<std::vector<ExtraProperty>> extra;  // per property set, in set order
  Format format;
  Kind kind;
  std::optional<std::uint32_t> created;  // Time32 as stored
  std::optional<std::uint32_t> modified;
  std::optional<ExGuid> author_original;
  std::optional<ExGuid> author_most_recent;
  std::optional<std::uint32_t> media_time;
  Layout layout;
  std::uint32_t jcid = 0;
  std::optional<std::uint8_t> level;  // 1 to 31
};

// --- Property readers ---
//
// An object's property sets as the readers consume them: set 0 is the root set. Every take_* reader looks
// its id up (bit 31 cleared) in set 0 and removes the property it finds, whether the read then succeeds or
// fails. Errors carry offset 0 unless they come from resolving references.

struct ObjectProperties {
  std::vector<std::vector<PropertyEntry>> sets;
  SharedGlobalIdTable global_ids;
};

// "Expected document properties" unless Plain; "Repeated document property" when one set holds an id
// (bit 31 cleared) twice; the parser's failures pass through.
Result<ObjectProperties> object_property_sets(const StoredObject& object);

std::optional<PropertyEntry> take_property(ObjectProperties& props, std::uint32_t id);
Result<std::optional<bool>> take_flag_property(ObjectProperties& props, std::uint32_t id);
Result<std::optional<std::uint8_t>> take_u8_property(ObjectProperties& props, std::uint32_t id);
Result<std::optional<std::uint16_t>> take_u16_property(ObjectProperties& props, std::uint32_t id);
Result<std::optional<std::uint32_t>> take_u32_property(ObjectProperties& props, std::uint32_t id);
Result<std::optional<std::uint64_t>> take_last_modified_stamp(ObjectProperties& props);
Result<std::optional<ByteView>> take_bytes_property(ObjectProperties& props, std::uint32_t id);
// UTF-16LE text, one terminating zero unit dropped.
Result<std::optional<std::string>> take_string_property(ObjectProperties& props, std::uint32_t id);
// 16 bytes in stored order.
Result<std::optional<Guid>> take_guid(ObjectProperties& props, std::uint32_t id);
Result<std::optional<float>> take_measurement_property(ObjectProperties& props, std::uint32_t id, float scale);
Result<std::vector<Guid>> take_guid_list_property(ObjectProperties& props, std::uint32_t id);
Result<std::vector<ExGuid>> take_references_property(ObjectProperties& props, std::uint32_t id,
                                                     ReferenceStream stream);
Result<std::optional<ExGuid>> take_reference_property(ObjectProperties& props, std::uint32_t id);
// A count byte at 0, `header` bytes of header, then count floats, each × 36.
Result<std::vector<float>> take_measurement_array_property(ObjectProperties& props, std::uint32_t id,
                                                           std::size_t header);

// Bytes of the same layout as take_measurement_array_property reads; absent gives an empty list.
Result<std::vector<float>> measurement_array(std::optional<ByteView> bytes, std::size_t header);
// Booleans for indices [0, count): bit (i mod 8) of byte 1 + i div 8, least significant first.
std::vector<bool> unpack_bits(ByteView bytes, std::size_t count);
void append_u32_values(std::vector<std::uint32_t>& out, ByteView bytes);
bool indices_out_of_order(std::span<const std::uint32_t> indices);
// One run per neighbouring pair of boundaries (at least two boundaries).
std::vector<TextRun> build_text_runs(std::span<const std::uint32_t> boundaries, std::span<const ExGuid> formats,
                                     std::optional<std::uint64_t> first_data_set);

// CompactIDs (4 bytes each) resolved through a table: "Compact ID refers to a missing global ID" at
// 4 x position, "Truncated structure" at the length rounded down to 4 for a remainder.
Result<std::vector<ExGuid>> compact_ids_to_ex_guids(ByteView bytes, const GlobalIdTable& table);

// --- Document strings ---

Result<std::string> utf16_to_string(ByteView bytes);  // one final zero unit dropped, strict decoding
std::string latin1_to_string(ByteView bytes);
std::optional<std::vector<std::uint8_t>> string_to_latin1(std::string_view text);
Result<std::string> list_format_to_string(ByteView bytes);  // u16 count, then count UTF-16 units
std::uint64_t utf16_length(std::string_view text);

// --- Payloads of file data objects ---

// What turns the GUID of an Internal file-data reference into bytes. The kinds differ only in where the
// bytes come from; protected sections add theirs with the protection services.
class PayloadSource {
 public:
  using Function = std::function<Result<ByteView>(const Guid&)>;

  // Always fails with `message` ("Page metadata holds no payload", "Version metadata holds no payload").
  static PayloadSource refusing(const char* message);
  // find_file_data_object over the store.
  static PayloadSource store(const RevisionStore& store);
  // The bytes in the map, or "Protected file payload was not decoded".
  static PayloadSource decrypted_map(std::shared_ptr<const std::map<Guid, ByteView>> files);
  static PayloadSource shared_function(std::shared_ptr<const Function> function);
  // The first pair with the GUID, else the function.
  static PayloadSource overrides_then(std::vector<std::pair<Guid, ByteView>> overrides,
                                      std::shared_ptr<const Function> function);

  Result<ByteView> payload(const Guid& guid) const;

 private:
  struct Refusing {
    const char* message;
  };
  struct Store {
    const RevisionStore* store;
    std::shared_ptr<const std::vector<FileNode>> candidates;
  };
  struct DecryptedMap {
    std::shared_ptr<const std::map<Guid, ByteView>> files;
  };
  struct Shared {
    std::shared_ptr<const Function> function;
  };
  struct Overrides {
    std::vector<std::pair<Guid, ByteView>> overrides;
    std::shared_ptr<const Function> function;
  };
  using Source = std::variant<Refusing, Store, DecryptedMap, Shared, Overrides>;
  explicit PayloadSource(Source source) : source_(std::move(source)) {}
  Source source_;
};

// --- Decoding objects, revisions and documents ---

Result<DocumentObject> decode_kind(const StoredObject& object, bool decode_toc, const PayloadSource& payloads);

// Variant readers called by decode_kind's dispatch; each reads its kind's properties from the root set.
namespace document_detail {
Result<Kind> read_rich_text(ObjectProperties& props);
Result<Kind> read_style(ObjectProperties& props);
Result<Kind> read_list(ObjectProperties& props);
Result<Kind> read_table(ObjectProperties& props);
Result<Kind> read_cell(ObjectProperties& props);
Result<Kind> read_image(ObjectProperties& props);
Result<Kind> read_attachment(ObjectProperties& props);
Result<Kind> read_ink(ObjectProperties& props);
Result<Kind> read_ink_data(ObjectProperties& props);
Result<Kind> read_ink_stroke(ObjectProperties& props);
Result<Kind> read_ink_style(ObjectProperties& props);
Result<kind::File> read_file(const object_data::FileData& data, const PayloadSource& payloads);
}  // namespace document_detail

struct DecodedRevision {
  std::map<std::uint32_t, ExGuid> roots;
  std::map<ExGuid, DocumentObject> objects;  // every object reachable from the roots
  // Per decoded, non-encrypted object in ascending order: (referenced space, zero context) for each
  // object-space reference, then (this space, context) for each context reference.
  std::vector<std::pair<ExGuid, ExGuid>> space_references;
};
using DocumentRevision = DecodedRevision;

Result<DecodedRevision> decode_revision(const ExGuid& space, const LoadedRevision& revision, bool decode_toc,
                                        const PayloadSource& payloads);

struct DocumentSpace {
  std::map<ExGuid, ExGuid> contexts;  // context reached -> the revision in force for it (role 1)
  std::map<ExGuid, DocumentRevision> revisions;
};

struct Document {
  Guid file_id;
  std::map<ExGuid, DocumentSpace> spaces;
  ExGuid root;
};

// The context of version histories, skipped when it has no revision.
const ExGuid& version_history_context();

Result<Document> decode_document(const Revisions& revisions);

// What the protected-section services fill while decrypting: the clear stored object of every encrypted
// object, and the clear bytes of every embedded file.
struct ProtectionState {
  std::map<ExGuid, StoredObject> objects;
  std::shared_ptr<const std::map<Guid, ByteView>> files;
};

// Loads a revision and replaces each Encrypted object by its clear counterpart; one without fails with
// "Protected object was not decoded".
Result<LoadedRevision> load_protected_revision(const ProtectionState& state, const Revisions& revisions,
                                               const ExGuid& space, const ExGuid& revision);
Result<Document> decode_protected_document(const Revisions& revisions, const ProtectionState& state);

// The revision the space's default context resolves to, or "Object space has no active revision".
Result<const DocumentRevision*> active_root_object(const Document& document, const ExGuid& space);
// For every object reachable from `from` through children, contents and structure: the objects that
// reference it, once per reference; "Page content is unavailable" for a missing object.
Result<std::map<ExGuid, std::vector<ExGuid>>> reachable_objects_from(const DocumentRevision& revision,
                                                                    std::span<const ExGuid> from);

// --- Pages of a section ---

struct SectionPage {
  ExGuid space;
  ExGuid page;
  friend bool operator==(const SectionPage&, const SectionPage&) = default;
};

Result<std::vector<SectionPage>> section_pages(const Document& document);

// --- Rich text ---

struct StyledRun {
  Format format;
  std::string_view text;                 // a view into the document
  std::optional<std::string_view> link;  // the hyperlink target of visible link text
};

Result<std::vector<StyledRun>> decode_rich_text(const DocumentRevision& revision, const ExGuid& id);
// a over b, field by field.
Format merge_format(const Format& a, const Format& b);
// What a sets differently from b.
Format format_difference(const Format& a, const Format& b);

// --- JSON value form ---

json::Value serialize_kind(const Kind& kind);
json::JsonResult<Kind> deserialize_kind(const json::Value& value);
json::Value serialize_shared_bytes(const std::optional<std::shared_ptr<const std::vector<std::uint8_t>>>& bytes);

json::Value serialize_layout(const Layout& layout);
json::JsonResult<Layout> deserialize_layout(const json::Value& value);
json::Value serialize_format(const Format& format);
json::JsonResult<Format> deserialize_format(const json::Value& value);
json::Value serialize_math_object(const MathObject& math);
json::JsonResult<MathObject> deserialize_math_object(const json::Value& value);
json::Value serialize_text_run(const TextRun& run);
json::JsonResult<TextRun> deserialize_text_run(const json::Value& value);
json::Value serialize_tag(const Tag& tag);
json::JsonResult<Tag> deserialize_tag(const json::Value& value);
json::Value serialize_file_data_reference(const FileDataReference& reference);
json::JsonResult<FileDataReference> deserialize_file_data_reference(const json::Value& value);

}  // namespace onestore
