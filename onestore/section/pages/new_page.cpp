#include "onestore/section/pages/new_page.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "onestore/read/schema.hpp"
#include "onestore/section/active.hpp"
#include "onestore/section/edits.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/section/titles.hpp"
#include "onestore/section/working.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr std::uint64_t kTime32EpochFiletime = 119600064000000000ull;  // 1980-01-01 00:00 UTC
constexpr std::string_view kDefaultTitleFont = "Calibri";
constexpr std::uint32_t kEnglishLanguage = 1033;
constexpr std::uint32_t kPageSchemaRevision = kSchemaRevision;
// The title's place in its page: centred horizontally, at the top.
constexpr std::uint32_t kTitleAlignmentInParent = 0x0009000C;
constexpr std::uint32_t kOutlineAlignmentSelf = 12;
constexpr std::uint32_t kTitleFontHalfPoints = 34;
constexpr std::uint32_t kDateFontHalfPoints = 20;
constexpr std::uint32_t kDateColor = 0x00808080;
constexpr std::uint32_t kNoHighlight = 0xFF000000;

// Object numbers of a new page's identities (G, n).
enum : std::uint32_t {
  kSpace = 1, kSeries = 2, kManifest = 10, kMetadata = 11, kPage = 12, kTitle = 13, kTitleOutline = 14,
  kTitleElement = 15, kTitleText = 16, kAuthor = 17, kTitleStyle = 18, kRunFormat = 19, kDateOutline = 20,
  kDateElement = 21, kDateText = 22, kDateStyle = 23, kTimeElement = 24, kTimeText = 25,
};
constexpr std::uint32_t kCopyReference = 257;  // (M, 1): table index 1, n 1

PropertyUpdate value(std::uint32_t id, std::vector<std::uint8_t> bytes) { return PropertyUpdate{id, std::move(bytes)}; }
PropertyUpdate u8(std::uint32_t id, std::uint8_t v) { return value(id, le_value(v, 1)); }
PropertyUpdate u16(std::uint32_t id, std::uint16_t v) { return value(id, le_value(v, 2)); }
PropertyUpdate u32(std::uint32_t id, std::uint32_t v) { return value(id, le_value(v, 4)); }
PropertyUpdate u64(std::uint32_t id, std::uint64_t v) { return value(id, le_value(v, 8)); }
PropertyUpdate f32(std::uint32_t id, float v) { return value(id, float_value(v)); }
PropertyUpdate text(std::uint32_t id, std::string_view s) { return value(id, utf16le_bytes(s)); }
PropertyUpdate flag(std::uint32_t id) { return PropertyUpdate{id, {}}; }
// A Boolean written false: its id with the value bit clear.
PropertyUpdate cleared(std::uint32_t id) { return PropertyUpdate{id & 0x7FFFFFFFu, {}}; }
PropertyUpdate refs(std::uint32_t id, std::initializer_list<std::uint32_t> ids) {
  return value(id, compact_ids_value(std::span(ids.begin(), ids.size())));
}

// A date or time text: one byte per character when every character lies below U+0100, else UTF-16LE.
PropertyUpdate date_text(std::string_view s) {
  std::vector<std::uint8_t> latin;
  for (std::size_t at = 0; at < s.size();) {
    const std::optional<char32_t> cp = next_utf8_code_point(s, at);
    if (!cp || *cp >= 0x100) return text(kTextUnicodePid, s);
    latin.push_back(static_cast<std::uint8_t>(*cp));
  }
  return value(kTextAsciiPid, std::move(latin));
}

// The indents of the title and date outlines: 18, 0, 27 and 27 points under a 4-byte header.
std::vector<std::uint8_t> outline_indents() {
  static constexpr std::array<float, 4> kIndents = {18.0f, 0.0f, 27.0f, 27.0f};
  auto encoded = encode_measurements(kIndents, 4);
  if (!encoded) end_on_broken("new page invariant", "the fixed title indents encode");
  return std::move(*encoded);
}

std::uint64_t page_time(const PageCreation& creation) {
  if (creation.kept) return creation.kept->second;
  return std::uint64_t{creation.created} * 10000000 + kTime32EpochFiletime;
}

// The element and text of a date or time line.
std::vector<PropertyUpdate> date_element(std::uint32_t created, std::uint32_t content) {
  return {u32(kModifiedPid, created), refs(kAuthorMostRecentPid, {kAuthor}), refs(kAuthorOriginalPid, {kAuthor}),
          u32(kCreatedPid, created), u8(kLevelPid, 1), refs(kContentsPid, {content}), flag(kCannotBeSelectedFlag),
          flag(kDeletableFlag), cleared(kElementRtlPid)};
}
std::vector<PropertyUpdate> date_line(std::uint32_t created, std::string_view s, std::uint32_t marker) {
  return {u32(kModifiedPid, created), refs(kParagraphStylePid, {kDateStyle}), flag(kReadOnlyFlag),
          flag(kTightLayoutFlag), flag(kBoilerTextFlag), flag(kDeletableFlag), flag(marker),
          u16(kTextLanguagePid, kEnglishLanguage), value(kTextRunHintsPid, {0, 0, 0, 0, 3}), date_text(s),
          refs(kTextRunFormattingPid, {kRunFormat}), flag(kDateTextMarkFlag)};
}

std::vector<NewPageObject> title_objects(const PageCreation& c, const std::string& title) {
  const std::uint32_t t = c.created;
  std::vector<PropertyUpdate> title_children = {refs(kChildrenPid, {kTitleOutline})};
  if (c.date) title_children = {refs(kChildrenPid, {kTitleOutline, kDateOutline})};
  std::vector<PropertyUpdate> style = {text(kStyleIdPid, "PageTitle"),
                                       text(kFontPid, c.title_font.value_or(std::string(kDefaultTitleFont))),
                                       u16(kFontSizePid, kTitleFontHalfPoints)};
  if (c.title_color) style.push_back(u32(kFontColorPid, *c.title_color));
  std::vector<PropertyUpdate> node = {u32(kModifiedPid, t)};
  node.push_back(std::move(title_children.front()));
  for (PropertyUpdate p : {u32(kLayoutXPid, 0), u32(kLayoutYPid, 0), u32(kAlignmentInParentPid, kTitleAlignmentInParent),
                           u32(kAlignmentSelfPid, 0), u32(kCollisionPriorityPid, 0)}) {
    node.push_back(std::move(p));
  }
  return {
      {kTitle, kTitleJcid, std::move(node)},
      {kTitleOutline, kOutlineJcid,
       {u32(kModifiedPid, t), refs(kChildrenPid, {kTitleElement}), value(kIndentsPid, outline_indents()),
        u8(kBodyTextAlignmentPid, 0), u8(kLevelPid, 1), f32(kMaxHeightPid, 0.6f), flag(kDescendantsFixedFlag),
        flag(kCannotBeSelectedFlag), flag(kTitleTextFlag), flag(kEnforceOutlineStructureFlag),
        f32(kMinimumOutlineWidthPid, 4.5f), flag(kTightAlignmentFlag), u32(kAlignmentInParentPid, 0),
        u32(kAlignmentSelfPid, kOutlineAlignmentSelf)}},
      {kTitleElement, kParagraphJcid,
       {u32(kModifiedPid, t), refs(kContentsPid, {kTitleText}), u8(kLevelPid, 1), refs(kAuthorOriginalPid, {kAuthor}),
        refs(kAuthorMostRecentPid, {kAuthor}), u32(kCreatedPid, t), flag(kCannotBeSelectedFlag), flag(kTitleTextFlag)}},
      {kTitleText, kRichTextJcid,
       {u32(kModifiedPid, t), text(kTextUnicodePid, title), refs(kTextRunFormattingPid, {kRunFormat}),
        refs(kParagraphStylePid, {kTitleStyle}), u16(kTextLanguagePid, kEnglishLanguage), flag(kTitleTextFlag)}},
      {kAuthor, kAuthorJcid, author_properties(c.author)},
      {kTitleStyle, kStyleJcid, std::move(style)},
      {kRunFormat, kStyleJcid, {u32(kLanguagePid, kEnglishLanguage)}},
  };
}

Result<EditableObject> encoded_object(std::uint32_t jcid, std::span<const PropertyUpdate> properties,
                                      const SharedGlobalIdTable& table) {
  auto bytes = encode_property_set(properties);
  if (!bytes) return std::unexpected(bytes.error());
  return EditableObject{std::move(*bytes), table, jcid};
}

// The page's own metadata: its management identity, cached title, schema revisions, level and time.
std::vector<PropertyUpdate> page_metadata(const PageCreation& c) {
  const Guid identity = c.kept ? c.kept->first : c.guid;
  const std::string title = c.title ? std::string(without_leading_white_space(*c.title)) : std::string();
  return {value(kEntityGuidPid, guid_value(identity)), text(kTitlePid, title),
          u32(kSchemaReadRevisionPid, kPageSchemaRevision), u32(kSchemaWriteRevisionPid, kPageSchemaRevision),
          u32(kPageLevelPid, 1), u64(kSectionCreatedPid, page_time(c))};
}

// Where the new series goes among the section root's children: the end, or the place of the series whose
// first page is `before`.
Result<std::size_t> series_index(const PageCreation& creation, const DocumentObject& root, const ActiveView& view) {
  if (!creation.before) return root.children.size();
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    auto series = view.decoded.objects.find(root.children[i]);
    if (series == view.decoded.objects.end() || series->second.child_spaces.empty()) continue;
    if (series->second.child_spaces.front() == *creation.before) return i;
  }
  return fail("Insert before the first page of an existing series, or append", 0);
}

}  // namespace

ExGuid metadata_copy_identity(const Guid& page) {
  ExGuid copy{page, 1};
  for (std::size_t i = 0; i < 16; ++i) copy.guid.bytes[i] ^= kMetadataCopyMask[i];
  return copy;
}

std::vector<NewPageObject> page_date_objects(const PageCreation& creation, std::string_view date,
                                             std::string_view time) {
  const std::uint32_t t = creation.created;
  return {
      {kDateOutline, kOutlineJcid,
       {u32(kModifiedPid, t), refs(kChildrenPid, {kDateElement, kTimeElement}), value(kIndentsPid, outline_indents()),
        u8(kBodyTextAlignmentPid, 0), u8(kLevelPid, 1), f32(kMaxHeightPid, 0.6f), flag(kTitleDateFlag),
        flag(kTightLayoutFlag), flag(kCannotBeSelectedFlag), flag(kReadOnlyFlag), flag(kDeletableFlag),
        u32(kAlignmentInParentPid, 0), u32(kAlignmentSelfPid, kOutlineAlignmentSelf)}},
      {kDateElement, kParagraphJcid, date_element(t, kDateText)},
      {kDateText, kRichTextJcid, date_line(t, date, kTitleDateFlag)},
      {kDateStyle, kStyleJcid,
       {text(kStyleIdPid, "PageDateTime"), cleared(kBoldPid), cleared(kItalicPid), cleared(kUnderlinePid),
        u32(kFontColorPid, kDateColor), text(kFontPid, kDefaultTitleFont), u16(kFontSizePid, kDateFontHalfPoints),
        u32(kSpaceBeforePid, 0), u32(kSpaceAfterPid, 0), u32(kLineSpacingPid, 0), cleared(kStrikePid),
        u32(kHighlightPid, kNoHighlight), cleared(kSubscriptPid), cleared(kSuperscriptPid)}},
      {kTimeElement, kParagraphJcid, date_element(t, kTimeText)},
      {kTimeText, kRichTextJcid, date_line(t, time, kTitleTimeFlag)},
  };
}

Result<NewPage> build_new_page(const PageCreation& creation, const WorkingRevision& section) {
  const LoadedRevision& stored = section.objects.revision;
  const Guid g = creation.guid;
  const ExGuid copy_id = metadata_copy_identity(g);
  const Guid m = copy_id.guid;

  auto root_id = stored.roots.find(1);
  const DocumentObject* root = nullptr;
  if (root_id != stored.roots.end()) {
    auto decoded = section.view.decoded.objects.find(root_id->second);
    if (decoded != section.view.decoded.objects.end()) root = &decoded->second;
  }
  if (!root || !kind_of<kind::Section>(*root) || has_own_property(*root, kReadOnlyFlag) ||
      !stored.objects.contains(root_id->second)) {
    return fail("Choose an editable section for the new page", 0);
  }
  auto index = series_index(creation, *root, section.view);
  if (!index) return std::unexpected(index.error());

  const auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, g}, {1, m}});
  const std::uint32_t t = creation.created;
  std::vector<NewPageObject> objects = {
      {kManifest, kManifestJcid, {refs(kContentsPid, {kPage})}},
      {kMetadata, kMetadataJcid, page_metadata(creation)},
      {kPage, kPageJcid,
       {u32(kModifiedPid, t), text(kAuthorNamePid, creation.author),
        text(kAuthorInitialsPid, author_initials(creation.author)), text(kAlternateTitlePid, ""),
        f32(kPageMarginTopPid, 1.0f), f32(kPageMarginBottomPid, 1.0f), f32(kPageMarginLeftPid, 2.0f),
        f32(kPageMarginRightPid, 2.0f)}},
  };
  if (creation.title) {
    objects[2].properties.push_back(refs(kStructurePid, {kTitle}));
    for (NewPageObject& object : title_objects(creation, *creation.title)) objects.push_back(std::move(object));
    if (creation.date) {
      for (NewPageObject& object : page_date_objects(creation, creation.date->first, creation.date->second)) {
        objects.push_back(std::move(object));
      }
    }
  }
  NewPage page;
  page.roles = {{1, ExGuid{g, kManifest}}, {2, ExGuid{g, kMetadata}}};
  for (const NewPageObject& object : objects) {
    auto encoded = encoded_object(object.jcid, object.properties, table);
    if (!encoded) return std::unexpected(encoded.error());
    page.page_objects.emplace(ExGuid{g, object.n}, std::move(*encoded));
  }

  const ExGuid series_id{g, kSeries};
  if (stored.objects.contains(series_id) || stored.objects.contains(copy_id)) {
    return fail("The new page's section identities already exist", 0);
  }
  const std::vector<PropertyUpdate> series = {value(kEntityGuidPid, guid_value(creation.series_guid)),
                                              u64(kSectionCreatedPid, page_time(creation)),
                                              refs(kChildSpacesPid, {kSpace}),
                                              refs(kMetadataCopiesPid, {kCopyReference})};
  auto series_object = encoded_object(kPageSeriesJcid, series, table);
  if (!series_object) return std::unexpected(series_object.error());

  auto root_object = editable_properties(stored.objects.at(root_id->second));
  if (!root_object) return std::unexpected(root_object.error());
  std::vector<ExGuid> children = root->children;
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(*index), series_id);
  if (auto set = set_reference_list(*root_object, kChildrenPid, children); !set) return std::unexpected(set.error());
  const EditableObject& metadata = page.page_objects.at(ExGuid{g, kMetadata});
  page.section_changes.emplace(root_id->second, std::move(*root_object));
  page.section_changes.emplace(series_id, std::move(*series_object));
  page.section_changes.emplace(copy_id, metadata);
  return page;
}

Result<NewPage> insert_new_page(OpenSection& section, const PageCreation& creation) {
  if (auto valid = validate_page_creation(creation); !valid) return std::unexpected(valid.error());
  if (section.spaces.contains(ExGuid{creation.guid, kSpace})) {
    return fail("This page identity already exists; reconcile the original creation", 0);
  }
  auto working = working_revision(section, section.root);
  if (!working) return std::unexpected(working.error());
  return build_new_page(creation, **working);
}

Result<NewPage> insert_conflict_page(OpenSection& section, const PageCreation& creation, std::string_view title,
                                     std::uint32_t level) {
  if (creation.before) return fail("A conflict page is not placed in the page list", 0);
  auto page = insert_new_page(section, creation);
  if (!page) return std::unexpected(page.error());
  const Guid identity = creation.kept ? creation.kept->first : creation.guid;
  const std::vector<PropertyUpdate> metadata = {
      text(kTitlePid, title), value(kEntityGuidPid, guid_value(identity)), u32(kPageLevelPid, level),
      u32(kSchemaReadRevisionPid, kPageSchemaRevision), u32(kSchemaWriteRevisionPid, kPageSchemaRevision),
      u64(kSectionCreatedPid, page_time(creation)), text(kConflictAuthorPid, creation.author),
      text(kConflictInitialsPid, author_initials(creation.author))};
  const auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, creation.guid}});
  auto encoded = encoded_object(kConflictMetadataJcid, metadata, table);
  if (!encoded) return std::unexpected(encoded.error());
  page->page_objects.insert_or_assign(ExGuid{creation.guid, kMetadata}, std::move(*encoded));
  return page;
}

Result<std::optional<ExGuid>> page_with_management_guid(std::span<const ExGuid> pages, const Guid& guid,
                                                        const WorkingRevision& section) {
  for (const ExGuid& id : pages) {
    auto object = section.objects.revision.objects.find(id);
    if (object == section.objects.revision.objects.end()) continue;
    auto identity = own_guid_property(object->second, kEntityGuidPid);
    if (!identity) return std::unexpected(identity.error());
    if (*identity == guid) return std::optional<ExGuid>(id);
  }
  return std::optional<ExGuid>{};
}

}  // namespace onestore
