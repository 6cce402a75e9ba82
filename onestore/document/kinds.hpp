// The typed document's objects: the 34 object kinds, the records beside them (format, layout, note tags,
// text runs, math objects), the properties no reader took, and the DocumentObject that holds one decoded
// stored object; decode_kind decodes one (its layout is described in kinds.cpp).
//
// Stored lengths in half inches become points (x 36) and are finite; texts are UTF-8. A decoded value
// refers into the store image for its leftover bytes, its ciphertext and its file payloads: the image must
// outlive it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/document/payloads.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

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
  // The bytes `ciphertext` views when they were read from cache JSON rather than from an image.
  std::shared_ptr<const std::vector<std::uint8_t>> held = nullptr;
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

// The properties no reader took, set by set in set order (the sets that `extra_set` fields name), in
// one list: most objects have one set and few leftovers, so a list per set cost an allocation or two
// for each decoded object.
class ExtraProperties {
 public:
  ExtraProperties() = default;
  // Sets given whole, as a test or a hand-built object gives them.
  ExtraProperties(std::initializer_list<std::vector<ExtraProperty>> sets) {
    for (const auto& set : sets) {
      add_set();
      properties_.insert(properties_.end(), set.begin(), set.end());
    }
  }

  // The number of sets.
  std::size_t size() const { return sets_; }
  bool empty() const { return sets_ == 0; }
  std::span<const ExtraProperty> operator[](std::size_t set) const {
    const std::size_t first = set == 0 ? 0 : starts_[set - 1];
    const std::size_t end = set + 1 == sets_ ? properties_.size() : starts_[set];
    return std::span<const ExtraProperty>(properties_).subspan(first, end - first);
  }
  std::span<const ExtraProperty> at(std::size_t set) const {
    if (set >= sets_) throw std::out_of_range("ExtraProperties::at");
    return (*this)[set];
  }
  std::span<const ExtraProperty> front() const { return (*this)[0]; }

  // Room for `properties` in all.
  void reserve(std::size_t properties) { properties_.reserve(properties); }
  // An empty set after the last.
  void add_set() {
    if (sets_ != 0) starts_.push_back(static_cast<std::uint32_t>(properties_.size()));
    ++sets_;
  }
  // A property at the end of the last set, which must exist.
  void push_back(ExtraProperty property) {
    if (sets_ == 0) end_on_broken("extra properties", "a property goes into a set");
    properties_.push_back(std::move(property));
  }
  // A property at the end of set `set`, which must exist; the sets after it move up.
  void push_back(std::size_t set, ExtraProperty property) {
    if (set >= sets_) end_on_broken("extra properties", "a property goes into a set");
    const std::size_t end = set + 1 == sets_ ? properties_.size() : starts_[set];
    properties_.insert(properties_.begin() + static_cast<std::ptrdiff_t>(end), std::move(property));
    for (std::size_t later = set; later < starts_.size(); ++later) ++starts_[later];
  }

  // Equal sets give equal members: the first set's start is not stored, and every other set's is.
  friend bool operator==(const ExtraProperties&, const ExtraProperties&) = default;
  friend bool operator==(const ExtraProperties& a, const std::vector<std::vector<ExtraProperty>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t s = 0; s < b.size(); ++s) {
      if (!std::ranges::equal(a[s], b[s])) return false;
    }
    return true;
  }

 private:
  std::vector<ExtraProperty> properties_;
  std::vector<std::uint32_t> starts_;  // where each set after the first begins in `properties_`
  std::uint32_t sets_ = 0;
};

struct DocumentObject {
  std::vector<ExGuid> children;      // kChildrenPid
  std::vector<ExGuid> contents;      // kContentsPid
  std::vector<ExGuid> structure;     // kStructurePid
  std::vector<ExGuid> child_spaces;  // kChildSpacesPid
  std::vector<Guid> media;           // kMediaPid
  std::vector<Tag> tags;             // at most nine
  ExtraProperties extra;             // per property set, in set order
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

// How many levels deeper than `object` its children (or a group's members) lie: its stored child level,
// 1 where it stores none, since the property is optional and one level is what nesting means.
inline std::uint32_t child_level(const DocumentObject& object) { return object.level.value_or(1); }

// The alternative K of an object's kind, or null; objects.hpp has the form that looks an object up.
template <class K>
const K* kind_of(const DocumentObject& object) {
  return std::get_if<K>(&object.kind);
}

// One stored object decoded: file data gives File (its payload fetched through `payloads` when Internal),
// ciphertext gives Encrypted, a property set everything else; `decode_toc` reads table-of-contents
// entries as Toc (Unknown otherwise).
Result<DocumentObject> decode_kind(const StoredObject& object, bool decode_toc, const PayloadSource& payloads);

namespace document_detail {
// decode_kind into `out`, a default DocumentObject. A Plain object's sets may come parsed already (as
// parse_property_set gives them), so that a caller which has parsed them does not parse them twice; they
// are consumed (the readers take properties out) and handed back in `*parsed`, so that their room can
// serve the next object. Null: the object's property set is parsed here.
Result<void> decode_object(const StoredObject& object, std::vector<std::vector<PropertyEntry>>* parsed,
                           bool decode_toc, const PayloadSource& payloads, DocumentObject& out);
}  // namespace document_detail

}  // namespace onestore
