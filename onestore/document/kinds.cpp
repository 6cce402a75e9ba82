// Decoding one stored object into a DocumentObject: the reads every object gets, the structural kinds'
// variant readers and the dispatch by JCID; the content kinds are read in content.cpp.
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
//   Variant       chosen by the whole JCID (the kinds' JCIDs in schema.hpp); see `read_variant`.
//   Closing       0x1C001C98 media (16-byte identifiers), 0x14001D09 created, 0x14001D7A modified
//                 (Time32), 0x20001D78 and 0x20001D79 authors (one object reference each), 0x14001C99.
//   Leftovers     whatever no reader took, per set in stored order, references resolved.
//
// Reads run in exactly that order and the first failure ends the object, so which of two broken
// properties is reported is fixed. Encrypted objects are not parsed at all; file-data objects carry no
// property set and only get their File variant. The ids and JCIDs are named in read/schema.hpp.
#include "onestore/document/kinds.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/document/content.hpp"
#include "onestore/document/readers.hpp"
#include "onestore/document/tag_limit.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

const std::array<std::string_view, 34> kKindNames{
    "Section", "PageSeries", "Manifest", "VersionHistory", "VersionProxy", "VersionHistoryMetadata",
    "TemplateMetadata", "Page", "Metadata", "ConflictMetadata", "RevisionMetadata", "SectionMetadata", "Title",
    "Outline", "Paragraph", "OutlineGroup", "Ink", "InkData", "InkStroke", "InkStyle", "RichText", "Style", "List",
    "Table", "Row", "Cell", "Image", "Attachment", "File", "Author", "TagDefinition", "Toc", "Encrypted", "Unknown",
};

namespace {

using namespace document_detail;

struct FlagField {
  std::uint32_t id;
  std::optional<bool> Format::*field;
};

// In reading order, which is also Format's declared order.
constexpr FlagField kFormatFlags[] = {
    {kBoldPid, &Format::bold},
    {kItalicPid, &Format::italic},
    {kUnderlinePid, &Format::underline},
    {kStrikePid, &Format::strike},
    {kSuperscriptPid, &Format::superscript},
    {kSubscriptPid, &Format::subscript},
    {kHiddenPid, &Format::hidden},
    {kHyperlinkPid, &Format::hyperlink},
    {kHyperlinkLabelPid, &Format::hyperlink_label},
    {kMathPid, &Format::math},
    {kEmbeddedObjectPid, &Format::embedded_object},
};

struct MeasurementField {
  std::uint32_t id;
  std::optional<float> Format::*field;
};

constexpr MeasurementField kFormatSpacings[] = {
    {kSpaceBeforePid, &Format::space_before},
    {kSpaceAfterPid, &Format::space_after},
    {kLineSpacingPid, &Format::line_spacing},
    {kListSpacingPid, &Format::list_spacing},
};

Result<void> read_level(ObjectProperties& props, DocumentObject& out) {
  auto level = take_u8_property(props, kLevelPid);
  if (!level) return std::unexpected(level.error());
  if (*level && (**level < 1 || **level > 31)) return fail("Child indentation level is out of range", 0);
  out.level = *level;
  return {};
}

Result<void> read_layout(ObjectProperties& props, Layout& layout) {
  if (auto r = read_into(props, kLayoutXPid, layout.x, kHalfInch); !r) return r;
  if (auto r = read_into(props, kLayoutYPid, layout.y, kHalfInch); !r) return r;
  if (auto r = read_into(props, kMaxWidthPid, layout.max_width, kHalfInch); !r) return r;
  if (auto r = read_into(props, kWidthSetByUserPid, layout.width_set_by_user); !r) return r;
  if (auto r = read_into(props, kMaxHeightPid, layout.max_height, kHalfInch); !r) return r;
  return read_into(props, kReservedWidthPid, layout.reserved_width, kHalfInch);
}

// The loops over the tables are unrolled so that each id, and the key bit that settles most absent
// properties, is a constant: looping, every object computed fifteen key bits at run time.
Result<void> read_format(ObjectProperties& props, Format& format) {
#pragma GCC unroll 16
  for (const FlagField& flag : kFormatFlags) {
    if (auto r = read_into(props, flag.id, format.*flag.field); !r) return r;
  }
  if (auto r = read_into(props, kFontPid, format.font); !r) return r;
  auto size = take_u16_property(props, kFontSizePid);  // half points
  if (!size) return std::unexpected(size.error());
  if (*size) format.font_size = static_cast<float>(**size) * 0.5f;
  if (auto r = read_into(props, kFontColorPid, format.color); !r) return r;
  if (auto r = read_into(props, kHighlightPid, format.highlight); !r) return r;
  if (auto r = read_into(props, kLanguagePid, format.language); !r) return r;
  if (auto r = read_into(props, kAlignmentPid, format.alignment); !r) return r;
  if (auto r = read_into(props, kRtlPid, format.rtl); !r) return r;
#pragma GCC unroll 4
  for (const MeasurementField& spacing : kFormatSpacings) {
    if (auto r = read_into(props, spacing.id, format.*spacing.field, kHalfInch); !r) return r;
  }
  return {};
}

Result<void> read_tag(PropertyList& set, const GlobalIdTable& table, Tag& tag) {
  if (auto r = assign(tag.definition, take_reference_from(set, table, kNoteTagDefinitionPid)); !r) return r;
  if (auto r = assign(tag.action_type, take_scalar_from<std::uint16_t>(set, kNoteTagActionTypePid)); !r) return r;
  if (auto r = assign(tag.shape, take_scalar_from<std::uint16_t>(set, kNoteTagShapePid)); !r) return r;
  if (auto r = assign(tag.property_status, take_scalar_from<std::uint32_t>(set, kNoteTagPropertyStatusPid)); !r) {
    return r;
  }
  auto status = take_scalar_from<std::uint16_t>(set, kNoteTagStatusPid);
  if (!status) return std::unexpected(status.error());
  if (!*status) return fail("Note tag has no status", 0);
  tag.status = **status;
  if (auto r = assign(tag.created, take_scalar_from<std::uint32_t>(set, kNoteTagCreatedPid)); !r) return r;
  if (auto r = assign(tag.completed, take_scalar_from<std::uint32_t>(set, kNoteTagCompletedPid)); !r) return r;
  if (auto r = assign(tag.start, take_scalar_from<std::uint32_t>(set, kNoteTagStartPid)); !r) return r;
  if (auto r = assign(tag.due, take_scalar_from<std::uint32_t>(set, kNoteTagDuePid)); !r) return r;
  return assign(tag.task_id, take_guid_from(set, kNoteTagTaskIdPid));
}

// Each tag is its own nested set; what its readers leave stays in that set, so it lands in the set's
// `extra` list, which `extra_set` names.
Result<void> read_tags(ObjectProperties& props, std::vector<Tag>& tags) {
  auto entry = take_property(props, kNoteTagsPid);
  if (!entry) return {};
  const auto* sets = std::get_if<property_value::Sets>(&entry->value);
  if (!sets) return fail("Note tags require property sets", 0);
  if (sets->end <= sets->first) return {};
  if (sets->end - sets->first > kMaxNoteTags) return fail(kTooManyNoteTags, 0);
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

// --- The structural variants; the content variants are read in content.cpp ---

Result<void> read_section(ObjectProperties& props, kind::Section& section) {
  auto templates = take_references_property(props, kDefaultTemplatePid, ReferenceStream::ObjectSpaces);
  if (!templates) return std::unexpected(templates.error());
  if (templates->size() > 1) return fail("Section has multiple default page templates", 0);
  if (!templates->empty()) section.default_template = templates->front();
  return {};
}

Result<void> read_manifest(ObjectProperties& props, kind::Manifest& manifest) {
  auto history = take_references_property(props, kVersionContextPid, ReferenceStream::Contexts);
  if (!history) return std::unexpected(history.error());
  if (history->size() > 1) return fail("Page manifest has multiple history contexts", 0);
  if (!history->empty()) manifest.history = history->front();
  return {};
}

Result<void> read_version_proxy(ObjectProperties& props, kind::VersionProxy& proxy) {
  auto context = take_references_property(props, kVersionContextPid, ReferenceStream::Contexts);
  if (!context) return std::unexpected(context.error());
  if (context->size() != 1) return fail("Version proxy requires one context", 0);
  proxy.context = context->front();
  return read_into(props, kLastModifiedStampPid, proxy.modified_filetime);
}

Result<void> read_template_metadata(ObjectProperties& props, kind::TemplateMetadata& metadata) {
  return read_into(props, kTemplateNamePid, metadata.name);
}

Result<void> read_page(ObjectProperties& props, kind::Page& page) {
  if (auto r = read_into(props, kAlternateTitlePid, page.alternate_title); !r) return r;
  if (auto r = read_into(props, kPageLevelPid, page.level); !r) return r;
  if (auto r = read_into(props, kPageWidthPid, page.width, kHalfInch); !r) return r;
  if (auto r = read_into(props, kPageHeightPid, page.height, kHalfInch); !r) return r;
  if (auto r = read_into(props, kMarginOriginXPid, page.margin_origin_x, kHalfInch); !r) return r;
  if (auto r = read_into(props, kMarginOriginYPid, page.margin_origin_y, kHalfInch); !r) return r;
  if (auto r = read_into(props, kPageRtlPid, page.rtl); !r) return r;
  return read_into(props, kRecordingsPid, page.recordings);
}

Result<void> read_metadata(ObjectProperties& props, kind::Metadata& metadata) {
  if (auto r = read_into(props, kTitlePid, metadata.title); !r) return r;
  return read_into(props, kPageLevelPid, metadata.level);
}

Result<void> read_conflict_metadata(ObjectProperties& props, kind::ConflictMetadata& metadata) {
  if (auto r = read_into(props, kTitlePid, metadata.title); !r) return r;
  if (auto r = read_into(props, kPageLevelPid, metadata.level); !r) return r;
  return read_into(props, kConflictAuthorPid, metadata.author);
}

Result<void> read_revision_metadata(ObjectProperties& props, kind::RevisionMetadata& metadata) {
  return read_into(props, kLastModifiedStampPid, metadata.modified_filetime);
}

Result<void> read_section_metadata(ObjectProperties& props, kind::SectionMetadata& metadata) {
  if (auto r = read_into(props, kSectionNamePid, metadata.name); !r) return r;
  return read_into(props, kSectionColorPid, metadata.color);
}

Result<void> read_outline(ObjectProperties& props, kind::Outline& outline) {
  return read_into(props, kIndentsPid, outline.indents, 4);
}

Result<void> read_paragraph(ObjectProperties& props, kind::Paragraph& paragraph) {
  if (auto r = read_into(props, kListsPid, paragraph.lists, ReferenceStream::Objects); !r) return r;
  if (auto r = read_into(props, kParagraphStylePid, paragraph.paragraph_style); !r) return r;
  return read_into(props, kCollapseStatePid, paragraph.collapse_state);
}

Result<void> read_author(ObjectProperties& props, kind::Author& author) {
  return read_into(props, kAuthorNamePid, author.name);
}

Result<void> read_tag_definition(ObjectProperties& props, kind::TagDefinition& definition) {
  if (auto r = read_into(props, kNoteTagLabelPid, definition.label); !r) return r;
  if (auto r = read_into(props, kNoteTagActionTypePid, definition.action_type); !r) return r;
  if (auto r = read_into(props, kNoteTagShapePid, definition.shape); !r) return r;
  if (auto r = read_into(props, kNoteTagColorPid, definition.color); !r) return r;
  return read_into(props, kNoteTagHighlightPid, definition.highlight);
}

Result<void> read_toc(ObjectProperties& props, kind::Toc& toc) {
  if (auto r = read_into(props, kTocEntriesPid, toc.entries, ReferenceStream::Objects); !r) return r;
  if (auto r = read_into(props, kTocFilenamePid, toc.filename); !r) return r;
  if (auto r = read_into(props, kTocIdentityPid, toc.identity); !r) return r;
  if (auto r = read_into(props, kTocOrderPid, toc.order); !r) return r;
  return read_into(props, kSectionColorPid, toc.color);
}

// A variant of Kind filled in place by its reader.
template <class V>
Result<void> filled(ObjectProperties& props, Result<void> (*read)(ObjectProperties&, V&), Kind& kind) {
  return read(props, kind.emplace<V>());
}

// A variant without properties of its own.
template <class V>
Result<void> plain(Kind& kind) {
  kind.emplace<V>();
  return {};
}

// The JCID is compared whole: its flag bits are part of what selects the variant.
Result<void> read_variant(ObjectProperties& props, std::uint32_t jcid, bool decode_toc, Kind& kind) {
  switch (jcid) {
    case kTocEntryJcid: return decode_toc ? filled(props, read_toc, kind) : plain<kind::Unknown>(kind);
    case kMetadataJcid: return filled(props, read_metadata, kind);
    case kSectionMetadataJcid: return filled(props, read_section_metadata, kind);
    case kConflictMetadataJcid: return filled(props, read_conflict_metadata, kind);
    case kInkDataJcid: return filled(props, read_ink_data, kind);
    case kTemplateMetadataJcid: return filled(props, read_template_metadata, kind);
    case kRevisionMetadataJcid: return filled(props, read_revision_metadata, kind);
    case kVersionHistoryMetadataJcid: return plain<kind::VersionHistoryMetadata>(kind);
    case kInkStrokeJcid: return filled(props, read_ink_stroke, kind);
    case kSectionJcid: return filled(props, read_section, kind);
    case kPageSeriesJcid: return plain<kind::PageSeries>(kind);
    case kPageJcid: return filled(props, read_page, kind);
    case kOutlineJcid: return filled(props, read_outline, kind);
    case kParagraphJcid: return filled(props, read_paragraph, kind);
    case kRichTextJcid: return filled(props, read_rich_text, kind);
    case kImageJcid: return filled(props, read_image, kind);
    case kListJcid: return filled(props, read_list, kind);
    case kInkJcid: return filled(props, read_ink, kind);
    case kOutlineGroupJcid: return plain<kind::OutlineGroup>(kind);
    case kTableJcid: return filled(props, read_table, kind);
    case kRowJcid: return plain<kind::Row>(kind);
    case kCellJcid: return filled(props, read_cell, kind);
    case kTitleJcid: return plain<kind::Title>(kind);
    case kAttachmentJcid: return filled(props, read_attachment, kind);
    case kManifestJcid: return filled(props, read_manifest, kind);
    case kVersionHistoryJcid: return plain<kind::VersionHistory>(kind);
    case kVersionProxyJcid: return filled(props, read_version_proxy, kind);
    case kAuthorJcid: return filled(props, read_author, kind);
    case kTagDefinitionJcid: return filled(props, read_tag_definition, kind);
    case kInkStyleJcid: return filled(props, read_ink_style, kind);
    case kStyleJcid: return filled(props, read_style, kind);
    default: return plain<kind::Unknown>(kind);
  }
}

Result<void> read_common(ObjectProperties& props, DocumentObject& out) {
  if (auto r = read_into(props, kChildrenPid, out.children, ReferenceStream::Objects); !r) return r;
  if (auto r = read_into(props, kContentsPid, out.contents, ReferenceStream::Objects); !r) return r;
  if (auto r = read_into(props, kStructurePid, out.structure, ReferenceStream::Objects); !r) return r;
  if (auto r = read_into(props, kChildSpacesPid, out.child_spaces, ReferenceStream::ObjectSpaces); !r) return r;
  if (auto r = read_level(props, out); !r) return r;
  if (auto r = read_layout(props, out.layout); !r) return r;
  return read_format(props, out.format);
}

Result<void> read_closing(ObjectProperties& props, DocumentObject& out) {
  if (auto r = read_into(props, kMediaPid, out.media); !r) return r;
  if (auto r = read_into(props, kCreatedPid, out.created); !r) return r;
  if (auto r = read_into(props, kModifiedPid, out.modified); !r) return r;
  if (auto r = read_into(props, kAuthorOriginalPid, out.author_original); !r) return r;
  if (auto r = read_into(props, kAuthorMostRecentPid, out.author_most_recent); !r) return r;
  return read_into(props, kMediaTimePid, out.media_time);
}

Result<ExtraValue> leftover_value(const PropertyValue& value, const GlobalIdTable& table) {
  return std::visit(
      overloaded{
          [](const property_value::Empty&) -> Result<ExtraValue> { return extra_value::Empty{}; },
          [](const property_value::Bytes& bytes) -> Result<ExtraValue> { return extra_value::Bytes{bytes.bytes}; },
          [&table](const property_value::References& refs) -> Result<ExtraValue> {
            auto ids = compact_ids_to_ex_guids(refs.ids, table);
            if (!ids) return std::unexpected(ids.error());
            switch (refs.stream) {
              case ReferenceStream::Objects: return extra_value::ObjectIds{std::move(*ids)};
              case ReferenceStream::ObjectSpaces: return extra_value::ObjectSpaceIds{std::move(*ids)};
              case ReferenceStream::Contexts: return extra_value::ContextIds{std::move(*ids)};
            }
            broken("a reference stream is objects, object spaces or contexts");
          },
          [](const property_value::Sets& sets) -> Result<ExtraValue> {
            return extra_value::Sets{sets.first, sets.end};
          },
      },
      value);
}

Result<void> read_leftovers(const ObjectProperties& props, ExtraProperties& extra) {
  const GlobalIdTable& table = id_table(props);
  std::size_t count = 0;
  for (const PropertyList& set : props.sets) count += set.size();
  extra.reserve(count);
  for (const PropertyList& set : props.sets) {
    extra.add_set();
    for (const PropertyEntry& entry : set) {
      auto value = leftover_value(entry.value, table);
      if (!value) return std::unexpected(value.error());
      extra.push_back(ExtraProperty{entry.id, std::move(*value)});
    }
  }
  return {};
}

Result<void> read_properties(ObjectProperties& props, std::uint32_t jcid, bool decode_toc, DocumentObject& out) {
  if (auto r = read_common(props, out); !r) return r;
  if (auto r = read_tags(props, out.tags); !r) return r;
  if (auto r = read_variant(props, jcid, decode_toc, out.kind); !r) return r;
  if (auto r = read_closing(props, out); !r) return r;
  return read_leftovers(props, out.extra);
}

}  // namespace

Result<void> document_detail::decode_object(const StoredObject& object, std::vector<PropertyList>* parsed,
                                            bool decode_toc, const PayloadSource& payloads, DocumentObject& out) {
  out.jcid = object.jcid;
  return std::visit(
      overloaded{
          [&](const object_data::Plain&) -> Result<void> {
            // The properties live no longer than `object`, so they view its table without a share of
            // it: two atomic counts an object were a noticeable part of decoding.
            auto props = parsed ? checked_property_sets(std::move(*parsed),
                                                        SharedGlobalIdTable(SharedGlobalIdTable(), object.global_ids.get()))
                                : object_property_sets(object);
            if (!props) return std::unexpected(props.error());
            auto read = read_properties(*props, object.jcid, decode_toc, out);
            if (parsed) *parsed = std::move(props->sets);
            return read;
          },
          // Ciphertext cannot be parsed; the object is kept as stored so a writer can carry it over.
          [&](const object_data::Encrypted& encrypted) -> Result<void> {
            out.kind = kind::Encrypted{encrypted.bytes};
            return {};
          },
          [&](const object_data::FileData& file) -> Result<void> {
            auto read = read_file(file, payloads);
            if (!read) return std::unexpected(read.error());
            out.kind = std::move(*read);
            return {};
          },
      },
      object.data);
}

Result<DocumentObject> decode_kind(const StoredObject& object, bool decode_toc, const PayloadSource& payloads) {
  DocumentObject out;
  if (auto r = document_detail::decode_object(object, nullptr, decode_toc, payloads, out); !r) {
    return std::unexpected(r.error());
  }
  return out;
}

}  // namespace onestore
