#include "onestore/read/tests/section_fixture.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <tuple>
#include <utility>

namespace onestore::testing {

namespace {

// --- Object types ---
constexpr std::uint32_t kJcidSection = 0x00060007;
constexpr std::uint32_t kJcidPageSeries = 0x00060008;
constexpr std::uint32_t kJcidPage = 0x0006000B;
constexpr std::uint32_t kJcidOutline = 0x0006000C;
constexpr std::uint32_t kJcidElement = 0x0006000D;
constexpr std::uint32_t kJcidOutlineGroup = 0x00060019;
constexpr std::uint32_t kJcidRichText = 0x0006000E;
constexpr std::uint32_t kJcidImage = 0x00060011;
constexpr std::uint32_t kJcidList = 0x00060012;
constexpr std::uint32_t kJcidInk = 0x00060014;
constexpr std::uint32_t kJcidTable = 0x00060022;
constexpr std::uint32_t kJcidRow = 0x00060023;
constexpr std::uint32_t kJcidCell = 0x00060024;
constexpr std::uint32_t kJcidTitle = 0x0006002C;
constexpr std::uint32_t kJcidAttachment = 0x00060035;
constexpr std::uint32_t kJcidManifest = 0x00060037;
constexpr std::uint32_t kJcidPageMetadata = 0x00020030;
constexpr std::uint32_t kJcidInkData = 0x0002003B;
constexpr std::uint32_t kJcidInkStroke = 0x00020047;
constexpr std::uint32_t kJcidEmbeddedFile = 0x00080036;
constexpr std::uint32_t kJcidPictureFile = 0x00080039;
// Read-only property containers: declared with their MD5.
constexpr std::uint32_t kJcidAuthor = 0x00120001;
constexpr std::uint32_t kJcidVersionHistory = 0x0006003C;
constexpr std::uint32_t kJcidVersionProxy = 0x0006003D;
constexpr std::uint32_t kJcidRevisionMetadata = 0x00020044;
constexpr std::uint32_t kLastModifiedStamp = 0x18001D77;
constexpr std::uint32_t kVersionContext = 0x3400347B;
constexpr std::uint32_t kJcidTagDefinition = 0x00120043;
constexpr std::uint32_t kJcidInkStyle = 0x00120048;
constexpr std::uint32_t kJcidStyle = 0x0012004D;

// --- Properties ---
// Tree links.
constexpr std::uint32_t kChildren = 0x24001C20;
constexpr std::uint32_t kContents = 0x24001C1F;
constexpr std::uint32_t kStructure = 0x24001D5F;
constexpr std::uint32_t kChildSpaces = 0x2C001D63;
constexpr std::uint32_t kMetadataCopies = 0x24003442;
// Identity and times.
constexpr std::uint32_t kEntityGuid = 0x1C001C30;
constexpr std::uint32_t kTopologyCreated = 0x18001C65;
constexpr std::uint32_t kCreated = 0x14001D09;
constexpr std::uint32_t kModified = 0x14001D7A;
constexpr std::uint32_t kAuthorOriginal = 0x20001D78;
constexpr std::uint32_t kAuthorMostRecent = 0x20001D79;
constexpr std::uint32_t kAuthorName = 0x1C001D75;
constexpr std::uint32_t kAuthorInitials = 0x1C001DF8;
// Page and metadata.
constexpr std::uint32_t kCachedTitle = 0x1C001CF3;
constexpr std::uint32_t kTitleFromPage = 0x1C001D3C;
constexpr std::uint32_t kSchemaRead = 0x14001D82;
constexpr std::uint32_t kSchemaWrite = 0x1400348B;
constexpr std::uint32_t kPageLevel = 0x14001DFF;
constexpr std::uint32_t kPageWidth = 0x14001C01;
constexpr std::uint32_t kPageHeight = 0x14001C02;
constexpr std::uint32_t kMarginOriginX = 0x14001D0F;
constexpr std::uint32_t kMarginOriginY = 0x14001D10;
constexpr std::uint32_t kMarginTop = 0x14001C4C;
constexpr std::uint32_t kMarginBottom = 0x14001C4D;
constexpr std::uint32_t kMarginLeft = 0x14001C4E;
constexpr std::uint32_t kMarginRight = 0x14001C4F;
// Layout and structure.
constexpr std::uint32_t kOffsetX = 0x14001C14;
constexpr std::uint32_t kOffsetY = 0x14001C15;
constexpr std::uint32_t kMaxWidth = 0x14001C1B;
constexpr std::uint32_t kMaxHeight = 0x14001C1C;
constexpr std::uint32_t kIndents = 0x1C001C12;
constexpr std::uint32_t kChildLevel = 0x0C001C03;
constexpr std::uint32_t kIsTitleText = 0x08001CB4;
constexpr std::uint32_t kListNodes = 0x24001C26;
// Text.
constexpr std::uint32_t kTextUnicode = 0x1C001C22;
constexpr std::uint32_t kRunIndex = 0x1C001E12;
constexpr std::uint32_t kRunFormatting = 0x24001E13;
constexpr std::uint32_t kParagraphStyle = 0x2000342C;
constexpr std::uint32_t kTextLanguage = 0x10001CFE;
constexpr std::uint32_t kStyleName = 0x1C00345A;
constexpr std::uint32_t kStyleNext = 0x1C00348A;
constexpr std::uint32_t kBold = 0x08001C04;
constexpr std::uint32_t kItalic = 0x08001C05;
constexpr std::uint32_t kUnderline = 0x08001C06;
constexpr std::uint32_t kHyperlink = 0x08001E14;
constexpr std::uint32_t kHidden = 0x08001E16;
constexpr std::uint32_t kHyperlinkLabel = 0x08001E19;
constexpr std::uint32_t kFont = 0x1C001C0A;
constexpr std::uint32_t kFontSize = 0x10001C0B;
constexpr std::uint32_t kFontColor = 0x14001C0C;
constexpr std::uint32_t kLanguage = 0x14001C3B;
constexpr std::uint32_t kSpaceBefore = 0x1400342E;
constexpr std::uint32_t kSpaceAfter = 0x1400342F;
constexpr std::uint32_t kListFont = 0x1C001C52;
constexpr std::uint32_t kListFormat = 0x1C001C1A;
constexpr std::uint32_t kListRestart = 0x14001CB7;
constexpr std::uint32_t kListBullet = 0x10001D0E;
// Note tags.
constexpr std::uint32_t kNoteTags = 0x40003489;
constexpr std::uint32_t kTagDefinition = 0x20003488;
constexpr std::uint32_t kTagActionType = 0x10003463;
constexpr std::uint32_t kTagShape = 0x10003464;
constexpr std::uint32_t kTagStatus = 0x10003470;
constexpr std::uint32_t kTagCreated = 0x1400346E;
constexpr std::uint32_t kTagCompleted = 0x1400346F;
constexpr std::uint32_t kTagLabel = 0x1C003468;
constexpr std::uint32_t kTagTextColor = 0x14003466;
constexpr std::uint32_t kTagHighlight = 0x14003465;
// Tables.
constexpr std::uint32_t kRowCount = 0x14001D57;
constexpr std::uint32_t kColumnCount = 0x14001D58;
constexpr std::uint32_t kColumnWidths = 0x1C001D66;
constexpr std::uint32_t kColumnsLocked = 0x1C001D7D;
constexpr std::uint32_t kBordersVisible = 0x08001D5E;
constexpr std::uint32_t kCellShading = 0x14001E26;
// Pictures and attachments.
constexpr std::uint32_t kPictureContainer = 0x20001C3F;
constexpr std::uint32_t kPictureFilename = 0x1C001DD7;
constexpr std::uint32_t kPictureAlt = 0x1C001E58;
constexpr std::uint32_t kPictureWidth = 0x140034CD;
constexpr std::uint32_t kPictureHeight = 0x140034CE;
constexpr std::uint32_t kAttachmentContainer = 0x20001D9B;
constexpr std::uint32_t kAttachmentFilename = 0x1C001D9C;
constexpr std::uint32_t kAttachmentSource = 0x1C001D9D;
// Ink.
constexpr std::uint32_t kInkData = 0x20003415;
constexpr std::uint32_t kInkScaleX = 0x14001C46;
constexpr std::uint32_t kInkScaleY = 0x14001C47;
constexpr std::uint32_t kInkStrokes = 0x24003416;
constexpr std::uint32_t kInkBounds = 0x1C003418;
constexpr std::uint32_t kStrokePath = 0x1C00340B;
constexpr std::uint32_t kStrokeStyle = 0x20003409;
constexpr std::uint32_t kStrokeLanguage = 0x1000341B;
constexpr std::uint32_t kStrokeIndex = 0x14003419;
constexpr std::uint32_t kInkDimensions = 0x1C00340A;
constexpr std::uint32_t kInkWidth = 0x1400340D;
constexpr std::uint32_t kInkHeight = 0x1400340C;
constexpr std::uint32_t kInkColor = 0x1400340F;
constexpr std::uint32_t kInkTransparency = 0x0C003414;
constexpr std::uint32_t kInkPenTip = 0x0C003412;
constexpr std::uint32_t kInkAntialiased = 0x0800340E;
constexpr std::uint32_t kInkFitToCurve = 0x08003410;
constexpr std::uint32_t kInkIgnorePressure = 0x08003411;

// The dimension records of free-hand ink: X, then Y (GUID, minimum, maximum, units 2 for centimetres,
// resolution as f32), as new ink stores them.
std::vector<std::uint8_t> free_hand_dimensions() {
  ByteWriter table;
  table.guid(guid_constant("{598A6A8F-52C0-4BA0-93AF-AF357411A561}")).u32(0).u32(1920).u32(2).u32(0x41E2E221);
  table.guid(guid_constant("{B53F9F75-04E0-4498-A7EE-C30DBB5A9011}")).u32(0).u32(1080).u32(2).u32(0x41E2C58B);
  return table.data;
}

// The FILETIME of 1980-01-01, where Time32 counts from.
constexpr std::uint64_t kTime32Epoch = 0x01A8E79FE1D58000ull;
constexpr std::uint32_t kEnglish = 1033;
// The metadata copy of page G in the section space is (G XOR this, 1).
constexpr std::array<std::uint8_t, 16> kCopyMask = {0x75, 0xB8, 0xF3, 0x69, 0x59, 0x83, 0xBF, 0x74,
                                                    0xF3, 0x65, 0xF3, 0xBF, 0xCB, 0x60, 0x73, 0xC3};
constexpr std::uint32_t kFirstContentN = 20;
constexpr std::uint32_t kLastN = 255;  // the largest extension a CompactID carries

[[noreturn]] void broken(const char* what) { end_on_broken("section fixture invariant", what); }

// splitmix64 over (seed, a, b): distinct for distinct inputs in practice, never zero.
Guid fixture_guid(std::uint64_t seed, std::uint32_t a, std::uint32_t b) {
  return seeded_guid(seed * 0xD1B54A32D192ED03ull ^ ((std::uint64_t{a} << 32) | b));
}

constexpr std::uint32_t kRevisionPart = 0xFFFFFFFFu;
constexpr std::uint32_t kSeriesPart = 0xFFFFFFFEu;
constexpr std::uint32_t kFilePart = 0x80000000u;
constexpr std::uint32_t kVersionPart = 0xFFFFFFF0u;
// The context of version histories.
const Guid kVersionHistoryGuid = guid_constant("{7111497F-1B6B-4209-9491-C98B04CF4C5A}");

// Text with its terminating zero unit, as texts are stored.
std::vector<std::uint8_t> utf16z(std::string_view text) {
  std::vector<std::uint8_t> out = utf16le(text);
  out.push_back(0);
  out.push_back(0);
  return out;
}

std::uint32_t utf16_units(std::string_view text) { return static_cast<std::uint32_t>(utf16le(text).size() / 2); }

PropertySpec text_property(std::uint32_t id, std::string_view text) { return PropertySpec::blob(id, utf16z(text)); }
PropertySpec float_property(std::uint32_t id, float value) {
  return PropertySpec::u32(id, std::bit_cast<std::uint32_t>(value));
}
PropertySpec guid_property(std::uint32_t id, const Guid& g) {
  return PropertySpec::blob(id, std::vector<std::uint8_t>(g.bytes.begin(), g.bytes.end()));
}

// A count byte, `header - 1` zero bytes, then the floats.
std::vector<std::uint8_t> measurements(std::size_t header, const std::vector<float>& values) {
  ByteWriter w;
  w.u8(static_cast<std::uint8_t>(values.size())).zeros(header - 1);
  for (float v : values) w.u32(std::bit_cast<std::uint32_t>(v));
  return w.data;
}

std::string initials(std::string_view name) {
  std::string out;
  bool word_start = true;
  for (char c : name) {
    if (c == ' ') {
      word_start = true;
    } else if (word_start) {
      out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
      word_start = false;
    }
  }
  return out;
}

ObjectSpec object(ExGuid id, std::uint32_t jcid, PropertySetSpec properties) {
  ObjectSpec o;
  o.id = id;
  o.jcid = jcid;
  o.properties = std::move(properties);
  o.read_only = (jcid & 0x00100000u) != 0;
  return o;
}

// What one stored run's style object holds: the description's formatting plus the link flags.
struct StoredStyle {
  RunStyle style;
  bool hyperlink = false;
  bool hidden = false;
  bool label = false;
  friend auto operator<=>(const StoredStyle&, const StoredStyle&) = default;
};

struct StoredRun {
  std::string text;
  StoredStyle style;
};

// U+FDDF, then HYPERLINK, a space and the quoted target: the hidden field code before a link's label.
constexpr std::string_view kFieldCode = "\xEF\xB7\x9FHYPERLINK \"";

std::vector<StoredRun> stored_runs(const std::vector<TextRunSpec>& runs) {
  std::vector<StoredRun> out;
  out.reserve(runs.size());
  for (const TextRunSpec& run : runs) {
    if (run.link) {
      out.push_back({std::string(kFieldCode) + *run.link + "\"", {run.style, true, true, false}});
      out.push_back({run.text, {run.style, true, false, true}});
    } else {
      out.push_back({run.text, {run.style, false, false, false}});
    }
  }
  return out;
}

// The formatting of each named paragraph style; names without an entry get the body text's.
struct NamedStyle {
  std::string_view name;
  std::string_view font;
  std::uint16_t size;  // half points
  std::optional<std::uint32_t> color;
  std::optional<bool> italic;
  std::optional<float> space_before;  // half inches
  std::optional<std::string_view> next;
};
constexpr NamedStyle kNamedStyles[] = {
    {"PageTitle", "Calibri Light", 40, {}, {}, {}, {}},
    {"h1", "Calibri Light", 32, 0x00794E1Eu, {}, 0.25f, "p"},
    {"h2", "Calibri Light", 28, 0x00B5752Eu, {}, 0.125f, "p"},
    {"p", "Calibri", 22, {}, {}, {}, {}},
    {"code", "Consolas", 20, {}, {}, {}, {}},
    {"quote", "Calibri", 22, 0x00595959u, true, {}, {}},
};

// Builds the objects of one page space revision. Identities depend only on the description's shape, so
// rebuilding an edited description gives the same identities.
class PageBuilder {
 public:
  PageBuilder(const SectionSpec& section, std::size_t index, std::uint32_t version)
      : section_(section), index_(static_cast<std::uint32_t>(index)) {
    g_ = fixture_guid(section.seed, index_ + 1, 0);
    current_ = g_;
    created_ = section.created + 60 * index_;
    modified_ = created_ + 30 * version;
  }

  void build(const PageSpec& page) {
    Guid m = g_;
    for (int i = 0; i < 16; ++i) m.bytes[i] ^= kCopyMask[i];
    ids.space = ExGuid{g_, 1};
    ids.series = ExGuid{g_, 2};
    ids.metadata_copy = ExGuid{m, 1};
    ids.manifest = ExGuid{g_, 10};
    ids.metadata = ExGuid{g_, 11};
    ids.page = ExGuid{g_, 12};
    ids.title = ExGuid{g_, 13};
    ids.title_outline = ExGuid{g_, 14};
    ids.title_element = ExGuid{g_, 15};
    ids.title_text = ExGuid{g_, 16};
    ids.title_style = ExGuid{g_, 18};
    page_author_ = page.author;

    objects.push_back(object(ids.manifest, kJcidManifest, PropertySetSpec{{PropertySpec::objects(kContents, {ids.page})}}));
    metadata = metadata_properties(page);
    objects.push_back(object(ids.metadata, kJcidPageMetadata, metadata));

    // Reserved identities first, so that content allocation does not depend on what the title uses.
    if (!section_.authors.empty()) author(page.author);
    paragraph_style("PageTitle");
    run_style(StoredStyle{RunStyle{.language = kEnglish}});
    build_title(page);

    for (const OutlineSpec& outline : page.outlines) ids.outlines.push_back(build_outline(outline));

    PropertySetSpec p = stamped();
    p.properties.push_back(text_property(kTitleFromPage, page.title));
    p.properties.push_back(float_property(kPageWidth, 17.0f));
    p.properties.push_back(float_property(kPageHeight, 22.0f));
    p.properties.push_back(float_property(kMarginOriginX, 1.0f));
    p.properties.push_back(float_property(kMarginOriginY, 0.5f));
    p.properties.push_back(float_property(kMarginTop, 1.0f));
    p.properties.push_back(float_property(kMarginBottom, 1.0f));
    p.properties.push_back(float_property(kMarginLeft, 2.0f));
    p.properties.push_back(float_property(kMarginRight, 2.0f));
    p.properties.push_back(PropertySpec::objects(kStructure, {ids.title}));
    if (!ids.outlines.empty()) p.properties.push_back(PropertySpec::objects(kChildren, ids.outlines));
    authored(p, page.author);
    objects.push_back(object(ids.page, kJcidPage, std::move(p)));
  }

  PageIds ids;
  std::vector<ObjectSpec> objects;
  std::vector<FileDataSpec> files;
  PropertySetSpec metadata;  // the page metadata's properties, which the section's copy repeats

 private:
  ExGuid next_id() {
    if (n_ > kLastN) {
      current_ = fixture_guid(section_.seed, index_ + 1, ++part_);
      n_ = 1;
    }
    return ExGuid{current_, n_++};
  }

  std::uint64_t filetime() const { return std::uint64_t{created_} * 10000000u + kTime32Epoch; }

  PropertySetSpec stamped() const {
    PropertySetSpec p;
    p.properties.push_back(PropertySpec::u32(kCreated, created_));
    p.properties.push_back(PropertySpec::u32(kModified, modified_));
    return p;
  }

  void authored(PropertySetSpec& p, std::size_t index) {
    if (auto id = author(index)) {
      p.properties.push_back(PropertySpec::object(kAuthorOriginal, *id));
      p.properties.push_back(PropertySpec::object(kAuthorMostRecent, *id));
    }
  }

  std::optional<ExGuid> author(std::size_t index) {
    if (section_.authors.empty()) return std::nullopt;
    if (index >= section_.authors.size()) broken("author index outside the section's authors");
    if (auto it = ids.authors.find(index); it != ids.authors.end()) return it->second;
    const ExGuid id = index == page_author_ ? ExGuid{g_, 17} : next_id();
    const std::string& name = section_.authors[index];
    objects.push_back(object(id, kJcidAuthor,
                             PropertySetSpec{{text_property(kAuthorInitials, initials(name)), text_property(kAuthorName, name)}}));
    ids.authors.emplace(index, id);
    return id;
  }

  ExGuid paragraph_style(const std::string& name) {
    if (auto it = ids.paragraph_styles.find(name); it != ids.paragraph_styles.end()) return it->second;
    const ExGuid id = name == "PageTitle" ? ids.title_style : next_id();
    const NamedStyle* named = &kNamedStyles[3];
    for (const NamedStyle& s : kNamedStyles) {
      if (s.name == name) named = &s;
    }
    PropertySetSpec p;
    p.properties.push_back(text_property(kStyleName, name));
    if (named->next) p.properties.push_back(text_property(kStyleNext, *named->next));
    p.properties.push_back(text_property(kFont, named->font));
    p.properties.push_back(PropertySpec::u16(kFontSize, named->size));
    if (named->color) p.properties.push_back(PropertySpec::u32(kFontColor, *named->color));
    if (named->italic) p.properties.push_back(PropertySpec::boolean(kItalic, *named->italic));
    if (named->space_before) {
      p.properties.push_back(float_property(kSpaceBefore, *named->space_before));
      p.properties.push_back(float_property(kSpaceAfter, 0.0f));
    }
    objects.push_back(object(id, kJcidStyle, std::move(p)));
    ids.paragraph_styles.emplace(name, id);
    return id;
  }

  ExGuid run_style(const StoredStyle& style) {
    if (auto it = run_styles_.find(style); it != run_styles_.end()) return it->second;
    const ExGuid id = run_styles_.empty() ? ExGuid{g_, 19} : next_id();
    const RunStyle& s = style.style;
    PropertySetSpec p;
    if (s.bold) p.properties.push_back(PropertySpec::boolean(kBold, *s.bold));
    if (s.italic) p.properties.push_back(PropertySpec::boolean(kItalic, *s.italic));
    if (s.underline) p.properties.push_back(PropertySpec::boolean(kUnderline, *s.underline));
    if (style.hidden) p.properties.push_back(PropertySpec::boolean(kHidden, true));
    if (style.hyperlink) p.properties.push_back(PropertySpec::boolean(kHyperlink, true));
    if (style.label) p.properties.push_back(PropertySpec::boolean(kHyperlinkLabel, true));
    if (s.font) p.properties.push_back(text_property(kFont, *s.font));
    if (s.font_size) p.properties.push_back(PropertySpec::u16(kFontSize, *s.font_size));
    if (s.color) p.properties.push_back(PropertySpec::u32(kFontColor, *s.color));
    if (s.language) p.properties.push_back(PropertySpec::u32(kLanguage, *s.language));
    objects.push_back(object(id, kJcidStyle, std::move(p)));
    run_styles_.emplace(style, id);
    return id;
  }

  PropertySetSpec metadata_properties(const PageSpec& page) const {
    const std::size_t start = page.title.find_first_not_of(" \t\r\n");
    PropertySetSpec p;
    p.properties.push_back(guid_property(kEntityGuid, g_));
    p.properties.push_back(text_property(kCachedTitle, start == std::string::npos ? "" : page.title.substr(start)));
    p.properties.push_back(PropertySpec::u32(kSchemaRead, 40));
    p.properties.push_back(PropertySpec::u32(kSchemaWrite, 40));
    p.properties.push_back(PropertySpec::u32(kPageLevel, page.level));
    p.properties.push_back(PropertySpec::u64(kTopologyCreated, filetime()));
    return p;
  }

  ExGuid rich_text(ExGuid id, const std::vector<StoredRun>& runs, ExGuid style, bool title) {
    std::string text;
    std::vector<ExGuid> formats;
    ByteWriter boundaries;
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (i > 0) boundaries.u32(at);
      text += runs[i].text;
      at += utf16_units(runs[i].text);
      formats.push_back(run_style(runs[i].style));
    }
    PropertySetSpec p;
    p.properties.push_back(PropertySpec::u32(kModified, modified_));
    p.properties.push_back(text_property(kTextUnicode, text));
    if (runs.size() > 1) p.properties.push_back(PropertySpec::blob(kRunIndex, boundaries.data));
    p.properties.push_back(PropertySpec::objects(kRunFormatting, formats));
    p.properties.push_back(PropertySpec::object(kParagraphStyle, style));
    p.properties.push_back(PropertySpec::u16(kTextLanguage, kEnglish));
    if (title) p.properties.push_back(PropertySpec::boolean(kIsTitleText, true));
    objects.push_back(object(id, kJcidRichText, std::move(p)));
    return id;
  }

  void build_title(const PageSpec& page) {
    rich_text(ids.title_text, {StoredRun{page.title, StoredStyle{RunStyle{.language = kEnglish}}}}, ids.title_style, true);

    PropertySetSpec element = stamped();
    element.properties.push_back(PropertySpec::objects(kContents, {ids.title_text}));
    element.properties.push_back(PropertySpec::u8(kChildLevel, 1));
    authored(element, page.author);
    element.properties.push_back(PropertySpec::boolean(kIsTitleText, true));
    objects.push_back(object(ids.title_element, kJcidElement, std::move(element)));

    PropertySetSpec outline = stamped();
    outline.properties.push_back(PropertySpec::objects(kChildren, {ids.title_element}));
    outline.properties.push_back(PropertySpec::blob(kIndents, measurements(4, {0.5f, 0.0f, 0.75f, 0.75f})));
    outline.properties.push_back(PropertySpec::u8(kChildLevel, 1));
    outline.properties.push_back(float_property(kMaxHeight, 0.6f));
    outline.properties.push_back(PropertySpec::boolean(kIsTitleText, true));
    objects.push_back(object(ids.title_outline, kJcidOutline, std::move(outline)));

    PropertySetSpec title = stamped();
    title.properties.push_back(PropertySpec::objects(kChildren, {ids.title_outline}));
    title.properties.push_back(float_property(kOffsetX, 1.0f));
    title.properties.push_back(float_property(kOffsetY, 0.5f));
    objects.push_back(object(ids.title, kJcidTitle, std::move(title)));
  }

  ExGuid build_outline(const OutlineSpec& outline) {
    const ExGuid id = next_id();
    auto& elements = ids.elements.emplace_back(outline.paragraphs.size());
    std::size_t next = 0;
    unit_levels_ = outline.child_levels;
    const ChildList top = element_children(outline.paragraphs, next, 0, elements);
    unit_levels_ = true;

    PropertySetSpec p = stamped();
    if (!top.ids.empty()) p.properties.push_back(PropertySpec::objects(kChildren, top.ids));
    if (outline.child_levels || top.child_level != 1) p.properties.push_back(PropertySpec::u8(kChildLevel, top.child_level));
    if (outline.positioned) {
      p.properties.push_back(float_property(kOffsetX, outline.x));
      p.properties.push_back(float_property(kOffsetY, outline.y));
    }
    p.properties.push_back(float_property(kMaxWidth, outline.width));
    p.properties.push_back(PropertySpec::blob(kIndents, measurements(4, {0.0f, 0.375f})));
    objects.push_back(object(id, kJcidOutline, std::move(p)));
    return id;
  }

  // A child list and the stored child level of its holder: how much deeper than the holder its
  // shallowest children lie (1 when it has none).
  struct ChildList {
    std::vector<ExGuid> ids;
    std::uint8_t child_level = 1;
  };

  // The elements from `next` on whose level is above `level`, each with its own deeper followers. Runs of
  // children deeper than the shallowest one go into outline groups holding the difference.
  ChildList element_children(const std::vector<ParagraphSpec>& paragraphs, std::size_t& next, std::uint32_t level,
                             std::vector<ElementIds>& out) {
    std::vector<std::pair<std::uint8_t, ExGuid>> built;
    while (next < paragraphs.size() && paragraphs[next].level > level) {
      const std::size_t at = next++;
      built.emplace_back(paragraphs[at].level, build_element(paragraphs, at, next, out));
    }
    ChildList list;
    if (built.empty()) return list;
    std::uint8_t lowest = built.front().first;
    for (const auto& child : built) lowest = std::min(lowest, child.first);
    list.child_level = static_cast<std::uint8_t>(lowest - level);
    for (std::size_t i = 0; i < built.size();) {
      if (built[i].first == lowest) {
        list.ids.push_back(built[i++].second);
        continue;
      }
      std::vector<ExGuid> members;
      const std::uint8_t deeper = built[i].first;
      for (; i < built.size() && built[i].first == deeper; ++i) members.push_back(built[i].second);
      const ExGuid group = next_id();
      PropertySetSpec g = stamped();
      g.properties.push_back(PropertySpec::objects(kChildren, members));
      if (unit_levels_ || deeper - lowest != 1) {
        g.properties.push_back(PropertySpec::u8(kChildLevel, static_cast<std::uint8_t>(deeper - lowest)));
      }
      objects.push_back(object(group, kJcidOutlineGroup, std::move(g)));
      list.ids.push_back(group);
    }
    return list;
  }

  ExGuid build_element(const std::vector<ParagraphSpec>& paragraphs, std::size_t at, std::size_t& next,
                       std::vector<ElementIds>& out) {
    const ParagraphSpec& para = paragraphs[at];
    if (para.level < 1 || para.level > 31) broken("element level outside 1 to 31");
    ElementIds ids_here;
    ids_here.element = next_id();
    std::vector<ExGuid> contents;
    if (!para.runs.empty()) {
      ids_here.text = rich_text(next_id(), stored_runs(para.runs), paragraph_style(para.style), false);
      contents.push_back(*ids_here.text);
    }
    if (para.table) {
      ids_here.table = build_table(*para.table);
      contents.push_back(ids_here.table->table);
    }
    if (para.picture) {
      ids_here.picture = build_picture(*para.picture);
      contents.push_back(ids_here.picture->image);
    }
    if (para.attachment) {
      ids_here.attachment = build_attachment(*para.attachment);
      contents.push_back(ids_here.attachment->attachment);
    }
    if (para.ink) {
      ids_here.ink = build_ink(*para.ink);
      contents.push_back(ids_here.ink->ink);
    }
    if (para.list != ListKind::None) ids_here.list = build_list(para.list);

    std::vector<PropertySetSpec> tags;
    for (const NoteTagSpec& tag : para.tags) {
      const ExGuid definition = tag_definition(tag);
      ids_here.tag_definitions.push_back(definition);
      PropertySetSpec t;
      t.properties.push_back(PropertySpec::object(kTagDefinition, definition));
      if (tag.task) t.properties.push_back(PropertySpec::u16(kTagActionType, tag.action_type));
      t.properties.push_back(PropertySpec::u16(kTagStatus, static_cast<std::uint16_t>((tag.completed ? 1 : 0) | (tag.task ? 4 : 0))));
      t.properties.push_back(PropertySpec::u32(kTagCreated, created_));
      if (tag.completed) t.properties.push_back(PropertySpec::u32(kTagCompleted, modified_));
      tags.push_back(std::move(t));
    }

    const ChildList children = element_children(paragraphs, next, para.level, out);

    PropertySetSpec p = stamped();
    if (!children.ids.empty()) p.properties.push_back(PropertySpec::objects(kChildren, children.ids));
    if (!contents.empty()) p.properties.push_back(PropertySpec::objects(kContents, contents));
    if (unit_levels_ || children.child_level != 1) p.properties.push_back(PropertySpec::u8(kChildLevel, children.child_level));
    if (ids_here.list) p.properties.push_back(PropertySpec::objects(kListNodes, {*ids_here.list}));
    if (!tags.empty()) p.properties.push_back(PropertySpec::array(kNoteTags, std::move(tags)));
    authored(p, para.author.value_or(page_author_));
    objects.push_back(object(ids_here.element, kJcidElement, std::move(p)));
    const ExGuid id = ids_here.element;
    out[at] = std::move(ids_here);
    return id;
  }

  ExGuid tag_definition(const NoteTagSpec& tag) {
    const auto key = std::make_tuple(tag.label, tag.action_type, tag.shape);
    if (auto it = tag_definitions_.find(key); it != tag_definitions_.end()) return it->second;
    const ExGuid id = next_id();
    objects.push_back(object(id, kJcidTagDefinition,
                             PropertySetSpec{{text_property(kTagLabel, tag.label), PropertySpec::u16(kTagActionType, tag.action_type),
                                              PropertySpec::u16(kTagShape, tag.shape), PropertySpec::u32(kTagTextColor, 0xFF000000u),
                                              PropertySpec::u32(kTagHighlight, 0xFF000000u)}}));
    tag_definitions_.emplace(key, id);
    return id;
  }

  ExGuid build_list(ListKind kind) {
    const ExGuid id = next_id();
    PropertySetSpec p;
    if (kind == ListKind::Bullet) {
      p.properties.push_back(PropertySpec::blob(kListFormat, ByteWriter().u16(1).u16(0x2022).data));
      p.properties.push_back(text_property(kListFont, "Symbol"));
      p.properties.push_back(PropertySpec::u16(kListBullet, 2));
    } else {
      p.properties.push_back(PropertySpec::blob(kListFormat, ByteWriter().u16(2).utf16("1.").data));
      p.properties.push_back(text_property(kListFont, "Calibri"));
      p.properties.push_back(PropertySpec::u32(kListRestart, 1));
    }
    objects.push_back(object(id, kJcidList, std::move(p)));
    return id;
  }

  TableIds build_table(const TableSpec& table) {
    const std::size_t columns = table.column_widths.size();
    TableIds t;
    t.table = next_id();
    const ExGuid cell_style = paragraph_style("p");
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      if (table.rows[r].size() != columns) broken("a table row without one cell per column");
      const ExGuid row = next_id();
      t.rows.push_back(row);
      std::vector<ExGuid> cells;
      for (std::size_t c = 0; c < columns; ++c) {
        const ExGuid cell = next_id(), element = next_id(), text = next_id();
        rich_text(text, {StoredRun{table.rows[r][c], StoredStyle{}}}, cell_style, false);
        PropertySetSpec e = stamped();
        e.properties.push_back(PropertySpec::objects(kContents, {text}));
        e.properties.push_back(PropertySpec::u8(kChildLevel, 1));
        authored(e, page_author_);
        objects.push_back(object(element, kJcidElement, std::move(e)));
        PropertySetSpec pc = stamped();
        pc.properties.push_back(PropertySpec::objects(kChildren, {element}));
        pc.properties.push_back(PropertySpec::u8(kChildLevel, 1));
        pc.properties.push_back(float_property(kMaxWidth, table.column_widths[c]));
        if (r == 0 && table.header_shading) pc.properties.push_back(PropertySpec::u32(kCellShading, *table.header_shading));
        pc.properties.push_back(PropertySpec::blob(kIndents, measurements(4, {0.0f})));
        objects.push_back(object(cell, kJcidCell, std::move(pc)));
        cells.push_back(cell);
        t.cells.push_back(cell);
        t.cell_texts.push_back(text);
      }
      PropertySetSpec pr = stamped();
      pr.properties.push_back(PropertySpec::objects(kChildren, cells));
      objects.push_back(object(row, kJcidRow, std::move(pr)));
    }
    ByteWriter locks;
    locks.u8(static_cast<std::uint8_t>(columns)).zeros((columns + 7) / 8);
    PropertySetSpec p = stamped();
    p.properties.push_back(PropertySpec::objects(kChildren, t.rows));
    p.properties.push_back(PropertySpec::u32(kRowCount, static_cast<std::uint32_t>(table.rows.size())));
    p.properties.push_back(PropertySpec::u32(kColumnCount, static_cast<std::uint32_t>(columns)));
    p.properties.push_back(PropertySpec::blob(kColumnWidths, measurements(1, table.column_widths)));
    p.properties.push_back(PropertySpec::blob(kColumnsLocked, locks.data));
    p.properties.push_back(PropertySpec::boolean(kBordersVisible, table.borders));
    objects.push_back(object(t.table, kJcidTable, std::move(p)));
    return t;
  }

  // A file-data object naming a FileDataStoreObject of the store, which holds `bytes`.
  ExGuid file_object(std::uint32_t jcid, const std::string& extension, const std::vector<std::uint8_t>& bytes, Guid& payload) {
    payload = fixture_guid(section_.seed, index_ + 1, kFilePart + file_count_++);
    ObjectSpec o;
    o.id = next_id();
    o.jcid = jcid;
    o.file_reference = "<ifndf>" + guid_text(payload);
    o.file_extension = extension;
    objects.push_back(std::move(o));
    files.push_back(FileDataSpec{payload, bytes});
    return objects.back().id;
  }

  PictureIds build_picture(const PictureSpec& picture) {
    PictureIds ids_here;
    ids_here.image = next_id();
    ids_here.file = file_object(kJcidPictureFile, picture.extension, picture.bytes, ids_here.payload);
    PropertySetSpec p = stamped();
    p.properties.push_back(PropertySpec::object(kPictureContainer, ids_here.file));
    p.properties.push_back(text_property(kPictureFilename, picture.filename));
    p.properties.push_back(text_property(kPictureAlt, picture.alt));
    p.properties.push_back(float_property(kPictureWidth, picture.width));
    p.properties.push_back(float_property(kPictureHeight, picture.height));
    p.properties.push_back(float_property(kMaxWidth, picture.width));
    p.properties.push_back(float_property(kMaxHeight, picture.height));
    objects.push_back(object(ids_here.image, kJcidImage, std::move(p)));
    return ids_here;
  }

  AttachmentIds build_attachment(const AttachmentSpec& attachment) {
    AttachmentIds ids_here;
    ids_here.attachment = next_id();
    ids_here.file = file_object(kJcidEmbeddedFile, attachment.extension, attachment.bytes, ids_here.payload);
    PropertySetSpec p = stamped();
    p.properties.push_back(PropertySpec::object(kAttachmentContainer, ids_here.file));
    p.properties.push_back(text_property(kAttachmentFilename, attachment.filename));
    p.properties.push_back(text_property(kAttachmentSource, attachment.source_path));
    p.properties.push_back(float_property(kPictureWidth, 0.75f));
    p.properties.push_back(float_property(kPictureHeight, 1.0f));
    objects.push_back(object(ids_here.attachment, kJcidAttachment, std::move(p)));
    return ids_here;
  }

  InkIds build_ink(const InkSpec& ink) {
    InkIds ids_here;
    ids_here.ink = next_id();
    ids_here.data = next_id();
    const auto key = std::make_tuple(ink.color, ink.pen_width, ink.pen_height);
    if (auto it = ink_styles_.find(key); it != ink_styles_.end()) {
      ids_here.style = it->second;
    } else {
      ids_here.style = next_id();
      PropertySetSpec s;
      s.properties.push_back(PropertySpec::blob(kInkDimensions, free_hand_dimensions()));
      s.properties.push_back(float_property(kInkWidth, ink.pen_width));
      s.properties.push_back(float_property(kInkHeight, ink.pen_height));
      s.properties.push_back(PropertySpec::u32(kInkColor, ink.color));
      s.properties.push_back(PropertySpec::u8(kInkTransparency, 0));
      s.properties.push_back(PropertySpec::u8(kInkPenTip, 0));
      s.properties.push_back(PropertySpec::boolean(kInkAntialiased, true));
      s.properties.push_back(PropertySpec::boolean(kInkFitToCurve, true));
      s.properties.push_back(PropertySpec::boolean(kInkIgnorePressure, false));
      objects.push_back(object(ids_here.style, kJcidInkStyle, std::move(s)));
      ink_styles_.emplace(key, ids_here.style);
    }
    for (std::size_t i = 0; i < ink.strokes.size(); ++i) {
      const ExGuid stroke = next_id();
      PropertySetSpec s;
      s.properties.push_back(PropertySpec::blob(kStrokePath, ink.strokes[i]));
      s.properties.push_back(PropertySpec::object(kStrokeStyle, ids_here.style));
      s.properties.push_back(PropertySpec::u16(kStrokeLanguage, kEnglish));
      s.properties.push_back(PropertySpec::u32(kStrokeIndex, static_cast<std::uint32_t>(i)));
      objects.push_back(object(stroke, kJcidInkStroke, std::move(s)));
      ids_here.strokes.push_back(stroke);
    }
    ByteWriter bounds;
    for (std::int32_t b : ink.bounds) bounds.u32(static_cast<std::uint32_t>(b));
    PropertySetSpec d;
    d.properties.push_back(PropertySpec::objects(kInkStrokes, ids_here.strokes));
    d.properties.push_back(PropertySpec::blob(kInkBounds, bounds.data));
    objects.push_back(object(ids_here.data, kJcidInkData, std::move(d)));

    PropertySetSpec p = stamped();
    p.properties.push_back(PropertySpec::object(kInkData, ids_here.data));
    p.properties.push_back(float_property(kInkScaleX, 1.0f));
    p.properties.push_back(float_property(kInkScaleY, 1.0f));
    objects.push_back(object(ids_here.ink, kJcidInk, std::move(p)));
    return ids_here;
  }

  const SectionSpec& section_;
  std::uint32_t index_;
  Guid g_;
  Guid current_;
  std::uint32_t n_ = kFirstContentN;
  std::uint32_t part_ = 0;
  std::uint32_t file_count_ = 0;
  std::uint32_t created_ = 0;
  std::uint32_t modified_ = 0;
  std::size_t page_author_ = 0;
  bool unit_levels_ = true;  // whether the outline being built stores child levels of 1
  std::map<StoredStyle, ExGuid> run_styles_;
  std::map<std::tuple<std::string, std::uint16_t, std::uint16_t>, ExGuid> tag_definitions_;
  std::map<std::tuple<std::uint32_t, float, float>, ExGuid> ink_styles_;
};

// The version history of a page space whose revisions before the last are its versions: the history
// root (H, 1) lists the proxies (H, 2 + k), newest first; proxy k names the context (C, k + 1), to which
// revision k is assigned, its time and the author (H, 200). Every revision of the page gets revision
// metadata with its time and the page's author.
void add_version_history(const SectionSpec& section, std::size_t index, SpaceSpec& space, PageIds& ids) {
  const Guid h = fixture_guid(section.seed, static_cast<std::uint32_t>(index) + 1, kVersionPart);
  const Guid c = fixture_guid(section.seed, static_cast<std::uint32_t>(index) + 1, kVersionPart - 1);
  const std::string author = section.authors.empty() ? std::string("Fixture") : section.authors.front();
  RevisionSpec history;
  history.rid = ExGuid{h, 1};
  history.context = ExGuid{kVersionHistoryGuid, 1};
  const ExGuid root{h, 1};
  const ExGuid author_id{h, 200};
  std::vector<ExGuid> proxies;
  std::vector<ObjectSpec> objects;
  for (std::size_t k = space.revisions.size() - 1; k-- > 0;) {
    const ExGuid proxy{h, static_cast<std::uint32_t>(2 + k)};
    const ExGuid context{c, static_cast<std::uint32_t>(k + 1)};
    proxies.push_back(proxy);
    ids.versions.push_back(context);
    const std::uint32_t filed = section.created + 60 * static_cast<std::uint32_t>(index) + static_cast<std::uint32_t>(k);
    PropertySetSpec p;
    p.properties.push_back(PropertySpec::u32(kCreated, filed));
    p.properties.push_back(PropertySpec::u64(kLastModifiedStamp, std::uint64_t{filed} * 10000000u + kTime32Epoch));
    p.properties.push_back(PropertySpec::object(kAuthorMostRecent, author_id));
    p.properties.push_back(PropertySpec::contexts(kVersionContext, {context}));
    objects.push_back(object(proxy, kJcidVersionProxy, std::move(p)));
    space.declarations.push_back(RoleDeclaration{space.revisions[k].rid, 1, context});
  }
  // Each revision of the page names its time and author in its revision metadata (role 4), (R, 1).
  const ExGuid metadata{fixture_guid(section.seed, static_cast<std::uint32_t>(index) + 1, kVersionPart - 2), 1};
  for (std::size_t k = 0; k < space.revisions.size(); ++k) {
    const std::uint32_t filed = section.created + 60 * static_cast<std::uint32_t>(index) + static_cast<std::uint32_t>(k);
    PropertySetSpec p;
    p.properties.push_back(PropertySpec::u64(kLastModifiedStamp, std::uint64_t{filed} * 10000000u + kTime32Epoch));
    if (!ids.authors.empty()) p.properties.push_back(PropertySpec::object(kAuthorMostRecent, ids.authors.begin()->second));
    space.revisions[k].objects.push_back(object(metadata, kJcidRevisionMetadata, std::move(p)));
    space.revisions[k].roots[4] = metadata;
    ++ids.objects;
  }
  history.objects.push_back(object(root, kJcidVersionHistory, PropertySetSpec{{PropertySpec::objects(kChildren, proxies)}}));
  for (ObjectSpec& o : objects) history.objects.push_back(std::move(o));
  history.objects.push_back(object(author_id, kJcidAuthor, PropertySetSpec{{text_property(kAuthorName, author)}}));
  history.roots = {{1, root}};
  space.revisions.push_back(std::move(history));
}

std::map<std::uint32_t, ExGuid> page_roots(const PageIds& ids) { return {{1, ids.manifest}, {2, ids.metadata}}; }

// The page space: a first revision with every object, then one revision per edit redeclaring the path
// from the manifest down to the edited text.
SpaceSpec page_space(const SectionSpec& section, std::size_t index, PageIds& ids, std::vector<FileDataSpec>& files,
                     PropertySetSpec& metadata) {
  const PageSpec& page = section.pages[index];
  const Guid revisions = fixture_guid(section.seed, static_cast<std::uint32_t>(index) + 1, kRevisionPart);
  SpaceSpec space;
  {
    PageBuilder builder(section, index, 0);
    builder.build(page);
    ids = std::move(builder.ids);
    metadata = std::move(builder.metadata);
    for (FileDataSpec& f : builder.files) files.push_back(std::move(f));
    RevisionSpec first;
    first.rid = ExGuid{revisions, 1};
    first.roots = page_roots(ids);
    first.objects = std::move(builder.objects);
    ids.objects = first.objects.size();
    space.revisions.push_back(std::move(first));
  }
  space.gosid = ids.space;

  PageSpec edited = page;
  for (std::uint32_t k = 1; k <= page.edits; ++k) {
    std::vector<ExGuid> path = {ids.manifest, ids.page};
    if (!edited.outlines.empty() && !edited.outlines[0].paragraphs.empty()) {
      path.push_back(ids.outlines[0]);
      const ElementIds& first = ids.elements[0][0];
      path.push_back(first.element);
      if (first.text) {
        path.push_back(*first.text);
        edited.outlines[0].paragraphs[0].runs.back().text += " (edit " + std::to_string(k) + ")";
      }
    }
    PageBuilder builder(section, index, k);
    builder.build(edited);
    RevisionSpec later;
    later.rid = ExGuid{revisions, k + 1};
    later.dependency = space.revisions.back().rid;
    later.roots = page_roots(ids);
    for (const ExGuid& id : path) {
      for (ObjectSpec& o : builder.objects) {
        if (o.id == id) later.objects.push_back(std::move(o));
      }
    }
    ids.objects += later.objects.size();
    space.revisions.push_back(std::move(later));
  }
  ids.revision = space.revisions.back().rid;
  if (page.versions) add_version_history(section, index, space, ids);
  return space;
}

// Deterministic words and bytes for the varied section.
class Content {
 public:
  explicit Content(std::uint64_t seed) : rng_(seed) {}

  std::string words(std::size_t count) {
    static constexpr std::string_view kWords[] = {
        "meeting", "notes",  "agenda",  "review", "budget", "draft",  "plan",     "summary", "action", "items",
        "follow",  "up",     "design",  "travel", "café",   "naïve",  "résumé",   "quarter", "report", "ideas",
        "launch",  "timing", "risks",   "owners", "sketch", "lunch",  "Zürich",   "the",     "of",     "and",
        "with",    "for",    "project", "status", "week",   "δοκιμή", "テスト", "🙂",      "data",   "team"};
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      if (i) out += ' ';
      out += kWords[pick(std::size(kWords))];
    }
    return out;
  }
  std::vector<std::uint8_t> bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng_() >> 56);
    return out;
  }
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
  std::size_t between(std::size_t lo, std::size_t hi) { return lo + pick(hi - lo + 1); }

 private:
  std::mt19937_64 rng_;
};

// The packet of a stroke over the free-hand X and Y dimensions drawn from random bytes, one point a
// pair: a line of writing from left to right, `row` lines down. Values are differences from the point
// before in sign-and-magnitude form, the count first (twice the number of values), all X, then all Y.
std::vector<std::uint8_t> written_stroke(const std::vector<std::uint8_t>& noise, std::size_t row) {
  const std::size_t points = noise.size() / 2;
  ByteWriter packet;
  packet.varint(4 * points);
  auto value = [&](std::int64_t v) {
    const auto magnitude = static_cast<std::uint64_t>(v < 0 ? -v : v);
    packet.varint(magnitude << 1 | (v < 0 ? 1 : 0));
  };
  for (std::size_t k = 0; k < points; ++k) value(20 + noise[k] % 40);
  const auto line_down = 600 * static_cast<std::int64_t>(row);
  for (std::size_t k = 0; k < points; ++k) value(std::int64_t{noise[points + k]} - 128 + (k == 0 ? line_down : 0));
  return packet.data;
}

std::vector<TextRunSpec> varied_runs(Content& c, std::size_t page, std::size_t para) {
  static const RunStyle kStyles[] = {
      RunStyle{},
      RunStyle{.bold = true},
      RunStyle{.italic = true},
      RunStyle{.underline = true, .color = 0x00C00000u},
      RunStyle{.font = "Consolas", .font_size = 20},
      RunStyle{.bold = true, .italic = true, .language = 1031},
  };
  std::vector<TextRunSpec> runs;
  const std::size_t count = c.between(1, 5);
  for (std::size_t r = 0; r < count; ++r) {
    TextRunSpec run;
    run.text = c.words(c.between(2, 12)) + (r + 1 < count ? " " : ".");
    run.style = kStyles[c.pick(std::size(kStyles))];
    if ((page + para + r) % 11 == 5) run.link = "https://example.com/" + std::to_string(page) + "/" + std::to_string(para);
    runs.push_back(std::move(run));
  }
  return runs;
}

}  // namespace

std::string stored_text(const std::vector<TextRunSpec>& runs) {
  std::string out;
  for (const StoredRun& run : stored_runs(runs)) out += run.text;
  return out;
}

SectionStore build_section(const SectionSpec& spec) {
  SectionStore out;
  const Guid s = fixture_guid(spec.seed, 0, 0);
  out.space = ExGuid{s, 1};
  out.section = ExGuid{s, 2};

  StoreSpec store;
  store.spaces.reserve(spec.pages.size() + 1);
  store.spaces.emplace_back();
  out.pages.resize(spec.pages.size());

  RevisionSpec root;
  root.rid = ExGuid{fixture_guid(spec.seed, 0, kRevisionPart), 1};
  root.roots = {{1, out.section}};
  std::vector<PropertySetSpec> metadata(spec.pages.size());
  for (std::size_t i = 0; i < spec.pages.size(); ++i) {
    store.spaces.push_back(page_space(spec, i, out.pages[i], store.files, metadata[i]));
    out.objects += out.pages[i].objects;
  }

  // Page series: a top-level page and the subpages after it.
  std::vector<std::pair<std::size_t, std::size_t>> groups;  // [first, end) of each series
  for (std::size_t i = 0; i < spec.pages.size(); ++i) {
    if (i == 0 || spec.pages[i].level <= 1) groups.emplace_back(i, i);
    groups.back().second = i + 1;
  }
  for (auto [first, end] : groups) {
    const ExGuid series = out.pages[first].series;
    std::vector<ExGuid> spaces, copies;
    for (std::size_t i = first; i < end; ++i) {
      out.pages[i].series = series;
      spaces.push_back(out.pages[i].space);
      copies.push_back(out.pages[i].metadata_copy);
      root.objects.push_back(object(out.pages[i].metadata_copy, kJcidPageMetadata, metadata[i]));
    }
    PropertySetSpec p;
    p.properties.push_back(guid_property(kEntityGuid, fixture_guid(spec.seed, static_cast<std::uint32_t>(first) + 1, kSeriesPart)));
    p.properties.push_back(PropertySpec::u64(kTopologyCreated, std::uint64_t{spec.created + 60 * static_cast<std::uint32_t>(first)} * 10000000u + kTime32Epoch));
    p.properties.push_back(PropertySpec::object_spaces(kChildSpaces, std::move(spaces)));
    p.properties.push_back(PropertySpec::objects(kMetadataCopies, std::move(copies)));
    root.objects.push_back(object(series, kJcidPageSeries, std::move(p)));
    out.series.push_back(series);
  }
  PropertySetSpec section;
  section.properties.push_back(guid_property(kEntityGuid, s));
  section.properties.push_back(PropertySpec::u32(kCreated, spec.created));
  section.properties.push_back(PropertySpec::u32(kModified, spec.created + 60 * static_cast<std::uint32_t>(spec.pages.size())));
  section.properties.push_back(PropertySpec::objects(kChildren, out.series));
  root.objects.insert(root.objects.begin(), object(out.section, kJcidSection, std::move(section)));
  out.objects += root.objects.size();

  store.spaces[0].gosid = out.space;
  store.spaces[0].revisions.push_back(std::move(root));
  store.root = out.space;
  out.image = build_store(store);
  return out;
}

SectionSpec versioned_section_spec() {
  SectionSpec spec;
  spec.authors = {"Ann Lee"};
  PageSpec& page = spec.pages.emplace_back();
  page.title = "Notes";
  page.edits = 2;
  page.versions = true;
  TextRunSpec run;
  run.text = "Text";
  page.outlines.emplace_back().paragraphs.emplace_back().runs.push_back(run);
  spec.pages.emplace_back().title = "Other";
  return spec;
}

SectionSpec varied_section_spec(std::size_t pages, std::uint64_t seed) {
  static constexpr std::uint32_t kLevels[] = {1, 2, 3, 1, 1, 2};
  Content c(seed);
  SectionSpec spec;
  spec.seed = seed;
  spec.authors = {"Ada Lovelace", "Grace Hopper", "Alan Turing"};
  spec.pages.reserve(pages);
  for (std::size_t i = 0; i < pages; ++i) {
    PageSpec page;
    page.title = "Page " + std::to_string(i + 1) + ": " + c.words(3);
    page.level = kLevels[i % std::size(kLevels)];
    page.author = i % spec.authors.size();
    page.edits = i % 10 == 9 ? 2 : 0;
    const std::size_t outlines = i % 3 == 0 ? 2 : 1;
    for (std::size_t o = 0; o < outlines; ++o) {
      OutlineSpec outline;
      outline.x = 1.0f + static_cast<float>(o) * 8.0f;
      outline.y = 2.0f + static_cast<float>(o);
      ParagraphSpec heading;
      heading.style = o == 0 ? "h1" : "h2";
      heading.runs = {TextRunSpec{c.words(c.between(2, 5)), RunStyle{}, {}}};
      outline.paragraphs.push_back(std::move(heading));
      const std::size_t count = c.between(2, 6);
      for (std::size_t k = 0; k < count; ++k) {
        ParagraphSpec para;
        para.runs = varied_runs(c, i, k);
        para.style = k % 5 == 4 ? "quote" : "p";
        para.level = k % 3 == 2 ? 2 : 1;
        if (para.level == 2) para.list = k % 2 ? ListKind::Number : ListKind::Bullet;
        if (k == 0 && i % 2 == 0) para.tags.push_back(NoteTagSpec{"To Do", 0, 3, i % 4 == 2, false});
        if (k == 0 && i % 4 == 0) para.tags.push_back(NoteTagSpec{"Important", 1, 13, false, false});
        if (k == 1 && i % 8 == 0) para.tags.push_back(NoteTagSpec{"Call back", 7, 21, false, true});
        if (k == 1) para.author = (i + 1) % spec.authors.size();
        outline.paragraphs.push_back(std::move(para));
      }
      if (o == 0) {
        // Each object in a paragraph of its own: a stored paragraph holds one content object.
        auto holding = [&](auto member, auto object) {
          ParagraphSpec holder;
          holder.*member = std::move(object);
          outline.paragraphs.push_back(std::move(holder));
        };
        if (i % 3 == 1) {
          TableSpec table;
          table.column_widths = {2.0f, 3.0f, 1.5f};
          table.header_shading = 0x00D9D9D9u;
          table.rows.push_back({"Item", "Owner", "Due"});
          for (std::size_t r = 0; r < 1 + i % 3; ++r) table.rows.push_back({c.words(2), c.words(1), c.words(1)});
          holding(&ParagraphSpec::table, std::move(table));
        }
        if (i % 4 == 2) {
          std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
          const auto body = c.bytes(c.between(200, 2000));
          png.insert(png.end(), body.begin(), body.end());
          holding(&ParagraphSpec::picture,
                  PictureSpec{"photo-" + std::to_string(i) + ".png", ".png", std::move(png), c.words(3), 4.0f, 3.0f});
        }
        if (i % 5 == 3) {
          const std::string text = c.words(c.between(20, 80));
          holding(&ParagraphSpec::attachment,
                  AttachmentSpec{"notes-" + std::to_string(i) + ".txt", ".txt",
                                 std::vector<std::uint8_t>(text.begin(), text.end()),
                                 "C:\\Users\\ada\\Documents\\notes-" + std::to_string(i) + ".txt"});
        }
        if (i % 6 == 4) {
          InkSpec ink;
          for (std::size_t s = 0; s < c.between(3, 5); ++s) {
            ink.strokes.push_back(written_stroke(c.bytes(c.between(40, 200)), s));
          }
          ink.color = 0x00202080u;
          ink.bounds = {0, 0, 4000 + static_cast<std::int32_t>(i), 3000};
          holding(&ParagraphSpec::ink, std::move(ink));
        }
      }
      page.outlines.push_back(std::move(outline));
    }
    spec.pages.push_back(std::move(page));
  }
  return spec;
}

}  // namespace onestore::testing
