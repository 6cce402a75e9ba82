// The constants of the revision store format, in one place: the magic numbers and fixed sizes of its
// structures, the FileNodeIDs, the JCIDs and their flag bits, property ids and property types. Each
// structure's byte layout is described at the top of the module that reads it; the writer cites these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace onestore {

// --- Header ---

// ffvOldestCodeThatMayReadThisFile of the two file types.
inline constexpr std::uint32_t kSectionReaderVersion = 0x2A;
inline constexpr std::uint32_t kTocReaderVersion = 0x1B;

// --- File node lists and the transaction log ---

inline constexpr std::uint64_t kFragmentHeaderMagic = 0xA4567AB1F5F7F4C4ull;
inline constexpr std::uint64_t kFragmentFooterMagic = 0x8BC215C38233BA4Bull;
inline constexpr std::uint16_t kChunkTerminatorFnd = 0x0FF;

// Layout sizes of file node list fragments and transaction log fragments.
inline constexpr std::uint64_t kFragmentNodesAt = 16;  // header: magic, list id, sequence
inline constexpr std::uint64_t kFragmentTrailer = 20;  // nextFragment and footer
inline constexpr std::uint64_t kFragmentMin = 36;
inline constexpr std::uint64_t kEntrySize = 8;  // one transaction log entry
inline constexpr std::uint64_t kLogLinkSize = 12;
// A chunk's length must stay below this to be encoded in a 32-bit cb.
inline constexpr std::uint64_t kChunkLimit = std::uint64_t{1} << 32;

// FileNodeID values. "Small" nodes hold a u8 reference count (or, for 0x041, a u32 count and flags in
// one field); their twins hold a u32 count.
inline constexpr std::uint16_t kObjectSpaceManifestRoot = 0x004;
inline constexpr std::uint16_t kObjectSpaceManifestListRef = 0x008;
inline constexpr std::uint16_t kObjectSpaceManifestListStart = 0x00C;
inline constexpr std::uint16_t kRevisionManifestListRef = 0x010;
inline constexpr std::uint16_t kRevisionManifestListStart = 0x014;
inline constexpr std::uint16_t kRevisionManifestStart4 = 0x01B;
inline constexpr std::uint16_t kRevisionManifestEnd = 0x01C;
inline constexpr std::uint16_t kRevisionManifestStart6 = 0x01E;
inline constexpr std::uint16_t kRevisionManifestStart7 = 0x01F;
inline constexpr std::uint16_t kGlobalIdTableStart = 0x021;
inline constexpr std::uint16_t kGlobalIdTableStart2 = 0x022;
inline constexpr std::uint16_t kGlobalIdTableEntry = 0x024;
inline constexpr std::uint16_t kGlobalIdTableEntry2 = 0x025;
inline constexpr std::uint16_t kGlobalIdTableEntry3 = 0x026;
inline constexpr std::uint16_t kGlobalIdTableEnd = 0x028;
inline constexpr std::uint16_t kTocDeclarationSmall = 0x02D;
inline constexpr std::uint16_t kTocDeclaration = 0x02E;
inline constexpr std::uint16_t kTocRevisionSmall = 0x041;
inline constexpr std::uint16_t kTocRevision = 0x042;
inline constexpr std::uint16_t kRootReferenceToc = 0x059;
inline constexpr std::uint16_t kRootReference = 0x05A;
inline constexpr std::uint16_t kRevisionRoleDeclaration = 0x05C;
inline constexpr std::uint16_t kRevisionRoleAndContextDeclaration = 0x05D;
inline constexpr std::uint16_t kFileDataDeclarationSmall = 0x072;
inline constexpr std::uint16_t kFileDataDeclaration = 0x073;
inline constexpr std::uint16_t kEncryptionKey = 0x07C;
inline constexpr std::uint16_t kDependencyOverrides = 0x084;
inline constexpr std::uint16_t kDataSignatureGroup = 0x08C;
inline constexpr std::uint16_t kFileDataStoreListRef = 0x090;
inline constexpr std::uint16_t kFileDataStoreObjectRef = 0x094;
inline constexpr std::uint16_t kDeclarationSmall = 0x0A4;
inline constexpr std::uint16_t kDeclaration = 0x0A5;
inline constexpr std::uint16_t kObjectGroupListRef = 0x0B0;
inline constexpr std::uint16_t kObjectGroupStart = 0x0B4;
inline constexpr std::uint16_t kObjectGroupEnd = 0x0B8;
inline constexpr std::uint16_t kHashedChunkDescriptor = 0x0C2;
inline constexpr std::uint16_t kReadOnlyDeclarationSmall = 0x0C4;
inline constexpr std::uint16_t kReadOnlyDeclaration = 0x0C5;

// --- Encryption key containers ---

inline constexpr std::uint64_t kKeyContainerHeader = 0xFB6BA385DAD1A067ull;
inline constexpr std::uint64_t kKeyContainerFooter = 0x2649294F8E198B3Cull;

// --- JCIDs ---

inline constexpr std::uint32_t kJcidIsBinary = 0x00010000;
inline constexpr std::uint32_t kJcidIsPropertySet = 0x00020000;
inline constexpr std::uint32_t kJcidIsGraphNode = 0x00040000;
inline constexpr std::uint32_t kJcidIsFileData = 0x00080000;
inline constexpr std::uint32_t kJcidIsReadOnly = 0x00100000;

// The JCIDs whose objects carry a file-data declaration instead of a property set.
inline constexpr std::uint32_t kFirstFileDataJcid = 0x00080036;

// --- JCIDs of the document kinds ---

// The JCID selecting each variant of the typed document, compared whole (flag bits included), in the
// variants' order. File is any object carrying file data (see kFirstFileDataJcid); Encrypted is chosen by
// the object's data and Unknown by a JCID not listed here, so neither has one of its own.
inline constexpr std::uint32_t kSectionJcid = 0x00060007;
inline constexpr std::uint32_t kPageSeriesJcid = 0x00060008;
inline constexpr std::uint32_t kManifestJcid = 0x00060037;
inline constexpr std::uint32_t kVersionHistoryJcid = 0x0006003C;
inline constexpr std::uint32_t kVersionProxyJcid = 0x0006003D;
inline constexpr std::uint32_t kVersionHistoryMetadataJcid = 0x00020046;
inline constexpr std::uint32_t kTemplateMetadataJcid = 0x0002003E;
inline constexpr std::uint32_t kPageJcid = 0x0006000B;
inline constexpr std::uint32_t kMetadataJcid = 0x00020030;
inline constexpr std::uint32_t kConflictMetadataJcid = 0x00020038;
inline constexpr std::uint32_t kRevisionMetadataJcid = 0x00020044;
inline constexpr std::uint32_t kSectionMetadataJcid = 0x00020031;
inline constexpr std::uint32_t kTitleJcid = 0x0006002C;
inline constexpr std::uint32_t kOutlineJcid = 0x0006000C;
inline constexpr std::uint32_t kParagraphJcid = 0x0006000D;
inline constexpr std::uint32_t kOutlineGroupJcid = 0x00060019;
inline constexpr std::uint32_t kInkJcid = 0x00060014;
inline constexpr std::uint32_t kInkDataJcid = 0x0002003B;
inline constexpr std::uint32_t kInkStrokeJcid = 0x00020047;
inline constexpr std::uint32_t kInkStyleJcid = 0x00120048;
inline constexpr std::uint32_t kRichTextJcid = 0x0006000E;
inline constexpr std::uint32_t kStyleJcid = 0x0012004D;
inline constexpr std::uint32_t kListJcid = 0x00060012;
inline constexpr std::uint32_t kTableJcid = 0x00060022;
inline constexpr std::uint32_t kRowJcid = 0x00060023;
inline constexpr std::uint32_t kCellJcid = 0x00060024;
inline constexpr std::uint32_t kImageJcid = 0x00060011;
inline constexpr std::uint32_t kAttachmentJcid = 0x00060035;
inline constexpr std::uint32_t kAuthorJcid = 0x00120001;
inline constexpr std::uint32_t kTagDefinitionJcid = 0x00120043;
// The Toc variant; also what a writer declares every table-of-contents object with.
inline constexpr std::uint32_t kTocEntryJcid = 0x00020001;

// --- Property sets ---

// Bits of a reference stream header: the CompactID count, and the two flags of the OIDs header.
inline constexpr std::uint32_t kStreamCountMask = 0x00FFFFFF;
inline constexpr std::uint32_t kExtendedStreamsPresent = 1u << 30;
inline constexpr std::uint32_t kOsidStreamNotPresent = 1u << 31;

// The value type of a PropertyId, bits 26 to 30.
enum class PropertyType : std::uint8_t {
  NoData = 0x1,
  Bool = 0x2,
  OneByte = 0x3,
  TwoBytes = 0x4,
  FourBytes = 0x5,
  EightBytes = 0x6,
  LengthPrefixed = 0x7,
  ObjectId = 0x8,
  ObjectIds = 0x9,
  ObjectSpaceId = 0xA,
  ObjectSpaceIds = 0xB,
  ContextId = 0xC,
  ContextIds = 0xD,
  PropertySets = 0x10,
  PropertySet = 0x11,
};

inline constexpr PropertyType property_type(std::uint32_t id) { return static_cast<PropertyType>((id >> 26) & 0x1F); }
inline constexpr std::uint32_t type_bits(PropertyType type) { return static_cast<std::uint32_t>(type); }
// The size of a OneByte to EightBytes value; 0 for every other type.
inline constexpr std::size_t fixed_value_size(PropertyType type) {
  const std::uint32_t t = type_bits(type);
  return t >= 0x3 && t <= 0x6 ? std::size_t{1} << (t - 3) : 0;
}
// Types 0x8 to 0xD name CompactIDs of a reference stream: the odd ones an array with a u32 count in
// rgData, the even ones a single reference.
inline constexpr bool is_reference_type(PropertyType type) { return type_bits(type) >= 0x8 && type_bits(type) <= 0xD; }
inline constexpr bool is_reference_array(PropertyType type) { return is_reference_type(type) && (type_bits(type) & 1); }
// 0 for the OIDs, 1 for the OSIDs, 2 for the ContextIDs; reference types only.
inline constexpr std::size_t reference_stream_index(PropertyType type) { return (type_bits(type) - 0x8) / 2; }

// The longest value of a length-prefixed property.
inline constexpr std::uint32_t kMaxLengthPrefixed = 0x3FFFFFFF;

// --- Property ids ---

// The full PropertyIds the document decoder reads, type bits included (a property is matched on bits 0
// to 30). Where two kinds read the same property, one name serves both.

// Every object: child lists, indentation level, layout.
inline constexpr std::uint32_t kChildrenPid = 0x24001C20;
inline constexpr std::uint32_t kContentsPid = 0x24001C1F;
inline constexpr std::uint32_t kStructurePid = 0x24001D5F;
inline constexpr std::uint32_t kChildSpacesPid = 0x2C001D63;  // object-space references
inline constexpr std::uint32_t kLevelPid = 0x0C001C03;
inline constexpr std::uint32_t kLayoutXPid = 0x14001C14;
inline constexpr std::uint32_t kLayoutYPid = 0x14001C15;
inline constexpr std::uint32_t kMaxWidthPid = 0x14001C1B;
inline constexpr std::uint32_t kWidthSetByUserPid = 0x08001CBD;
inline constexpr std::uint32_t kMaxHeightPid = 0x14001C1C;
inline constexpr std::uint32_t kReservedWidthPid = 0x14001CDB;

// Every object: character and paragraph format.
inline constexpr std::uint32_t kBoldPid = 0x08001C04;
inline constexpr std::uint32_t kItalicPid = 0x08001C05;
inline constexpr std::uint32_t kUnderlinePid = 0x08001C06;
inline constexpr std::uint32_t kStrikePid = 0x08001C07;
inline constexpr std::uint32_t kSuperscriptPid = 0x08001C08;
inline constexpr std::uint32_t kSubscriptPid = 0x08001C09;
inline constexpr std::uint32_t kHiddenPid = 0x08001E16;
inline constexpr std::uint32_t kHyperlinkPid = 0x08001E14;
inline constexpr std::uint32_t kHyperlinkLabelPid = 0x08001E19;
inline constexpr std::uint32_t kMathPid = 0x08003401;
inline constexpr std::uint32_t kEmbeddedObjectPid = 0x08001E22;
inline constexpr std::uint32_t kFontPid = 0x1C001C0A;
inline constexpr std::uint32_t kFontSizePid = 0x10001C0B;  // half points
inline constexpr std::uint32_t kFontColorPid = 0x14001C0C;
inline constexpr std::uint32_t kHighlightPid = 0x14001C0D;
inline constexpr std::uint32_t kLanguagePid = 0x14001C3B;
inline constexpr std::uint32_t kAlignmentPid = 0x0C003477;
inline constexpr std::uint32_t kRtlPid = 0x08003476;
inline constexpr std::uint32_t kSpaceBeforePid = 0x1400342E;
inline constexpr std::uint32_t kSpaceAfterPid = 0x1400342F;
inline constexpr std::uint32_t kLineSpacingPid = 0x14003430;
inline constexpr std::uint32_t kListSpacingPid = 0x14001CCB;

// Every object: note tags, an array of nested sets holding the properties after it; a tag definition
// reads the action type and shape too.
inline constexpr std::uint32_t kNoteTagsPid = 0x40003489;
inline constexpr std::uint32_t kNoteTagDefinitionPid = 0x20003488;
inline constexpr std::uint32_t kNoteTagActionTypePid = 0x10003463;
inline constexpr std::uint32_t kNoteTagShapePid = 0x10003464;
inline constexpr std::uint32_t kNoteTagPropertyStatusPid = 0x14003467;
inline constexpr std::uint32_t kNoteTagStatusPid = 0x10003470;
inline constexpr std::uint32_t kNoteTagCreatedPid = 0x1400346E;
inline constexpr std::uint32_t kNoteTagCompletedPid = 0x1400346F;
inline constexpr std::uint32_t kNoteTagStartPid = 0x1400346A;
inline constexpr std::uint32_t kNoteTagDuePid = 0x1400346B;
inline constexpr std::uint32_t kNoteTagTaskIdPid = 0x1C003469;
// The element sets of the note-tag array, and the schema version a tag definition or task state holds.
inline constexpr std::uint32_t kNoteTagStatePid = 0x44000811;
inline constexpr std::uint32_t kActionItemSchemaVersionPid = 0x0C003473;

// Every object, read last: media, times and authors.
inline constexpr std::uint32_t kMediaPid = 0x1C001C98;
inline constexpr std::uint32_t kCreatedPid = 0x14001D09;
inline constexpr std::uint32_t kModifiedPid = 0x14001D7A;
inline constexpr std::uint32_t kAuthorOriginalPid = 0x20001D78;
inline constexpr std::uint32_t kAuthorMostRecentPid = 0x20001D79;
inline constexpr std::uint32_t kMediaTimePid = 0x14001C99;

// The structural kinds.
inline constexpr std::uint32_t kLastModifiedStampPid = 0x18001D77;  // a FILETIME
inline constexpr std::uint32_t kDefaultTemplatePid = 0x2C001D62;
inline constexpr std::uint32_t kVersionContextPid = 0x3400347B;  // a manifest's history, a proxy's version
inline constexpr std::uint32_t kTemplateNamePid = 0x1C001CA5;
inline constexpr std::uint32_t kAlternateTitlePid = 0x1C001D3C;
inline constexpr std::uint32_t kPageLevelPid = 0x14001DFF;
inline constexpr std::uint32_t kPageWidthPid = 0x14001C01;
inline constexpr std::uint32_t kPageHeightPid = 0x14001C02;
inline constexpr std::uint32_t kMarginOriginXPid = 0x14001D0F;
inline constexpr std::uint32_t kMarginOriginYPid = 0x14001D10;
inline constexpr std::uint32_t kPageRtlPid = 0x08001C92;
inline constexpr std::uint32_t kRecordingsPid = 0x1C001CA3;
inline constexpr std::uint32_t kTitlePid = 0x1C001CF3;
inline constexpr std::uint32_t kConflictAuthorPid = 0x1C001D9E;
inline constexpr std::uint32_t kSectionNamePid = 0x1C00349B;
inline constexpr std::uint32_t kSectionColorPid = 0x14001CBE;  // section metadata and table-of-contents entries
inline constexpr std::uint32_t kIndentsPid = 0x1C001C12;       // outlines and cells
inline constexpr std::uint32_t kListsPid = 0x24001C26;
inline constexpr std::uint32_t kParagraphStylePid = 0x2000342C;  // paragraphs and rich text
inline constexpr std::uint32_t kCollapseStatePid = 0x0C001C11;
inline constexpr std::uint32_t kAuthorNamePid = 0x1C001D75;
inline constexpr std::uint32_t kNoteTagLabelPid = 0x1C003468;
inline constexpr std::uint32_t kNoteTagColorPid = 0x14003466;
inline constexpr std::uint32_t kNoteTagHighlightPid = 0x14003465;
inline constexpr std::uint32_t kTocEntriesPid = 0x24001CF6;
inline constexpr std::uint32_t kTocFilenamePid = 0x1C001D6B;
inline constexpr std::uint32_t kTocIdentityPid = 0x1C001D94;
inline constexpr std::uint32_t kTocOrderPid = 0x14001CB9;

// Rich text, styles and lists.
inline constexpr std::uint32_t kTextUnicodePid = 0x1C001C22;  // UTF-16LE
inline constexpr std::uint32_t kTextAsciiPid = 0x1C003498;    // a code point per byte
inline constexpr std::uint32_t kTextRunIndexPid = 0x1C001E12;
inline constexpr std::uint32_t kTextRunFormattingPid = 0x24001E13;
inline constexpr std::uint32_t kTextRunDataPid = 0x40003499;
inline constexpr std::uint32_t kTextRunDataObjectPid = 0x24003458;  // objects a run's data refers to
// Any of them true marks boilerplate text.
inline constexpr std::uint32_t kBoilerplatePids[] = {0x08001C87, 0x08001C88, 0x08001CB5};
inline constexpr std::uint32_t kStyleIdPid = 0x1C00345A;
inline constexpr std::uint32_t kNextStyleIdPid = 0x1C00348A;
inline constexpr std::uint32_t kListFormatPid = 0x1C001C1A;
inline constexpr std::uint32_t kListFontPid = 0x1C001C52;
inline constexpr std::uint32_t kListRestartPid = 0x14001CB7;
inline constexpr std::uint32_t kListBulletPid = 0x10001D0E;

// Math objects, read from a text run's data set.
inline constexpr std::uint32_t kMathKindPid = 0x1400344F;
inline constexpr std::uint32_t kMathArgumentsPid = 0x14003450;
inline constexpr std::uint32_t kMathColumnsPid = 0x0C003451;
inline constexpr std::uint32_t kMathSymbolPids[] = {0x10003453, 0x10003454, 0x10003455};
// Equations as the page operations write them: one run data element per run; the kind of plain equation
// text; the text language of a text that is all math and the layout alignment it is given; the language
// of a run that names none.
inline constexpr std::uint32_t kTextRunDataElementPid = 0x44000811;
inline constexpr std::uint32_t kMathTextKind = 0x90000000;
inline constexpr std::uint16_t kMathTextLanguage = 0x007F;
inline constexpr std::uint32_t kMathLayoutAlignment = 1;
inline constexpr std::uint32_t kRunDefaultLanguage = 0x0409;

// Tables and cells.
inline constexpr std::uint32_t kRowCountPid = 0x14001D57;
inline constexpr std::uint32_t kColumnCountPid = 0x14001D58;
inline constexpr std::uint32_t kColumnWidthsPid = 0x1C001D66;
inline constexpr std::uint32_t kColumnsLockedPid = 0x1C001D7D;
inline constexpr std::uint32_t kBordersVisiblePid = 0x08001D5E;
inline constexpr std::uint32_t kCellShadingPid = 0x14001E26;

// Pictures and attachments.
inline constexpr std::uint32_t kPictureContainerPid = 0x20001C3F;  // an attachment's preview too
inline constexpr std::uint32_t kImageFilenamePid = 0x1C001DD7;
inline constexpr std::uint32_t kImageAltPid = 0x1C001E58;
inline constexpr std::uint32_t kPictureWidthPid = 0x140034CD;  // an attachment's icon too
inline constexpr std::uint32_t kPictureHeightPid = 0x140034CE;
inline constexpr std::uint32_t kImageBackgroundPid = 0x08001D13;
inline constexpr std::uint32_t kImagePrintoutPid = 0x08001D85;
inline constexpr std::uint32_t kImageLinkPid = 0x1C001E20;
inline constexpr std::uint32_t kAttachmentContainerPid = 0x20001D9B;
inline constexpr std::uint32_t kAttachmentFilenamePid = 0x1C001D9C;
inline constexpr std::uint32_t kAttachmentSourcePathPid = 0x1C001D9D;
inline constexpr std::uint32_t kRecordingIdPid = 0x1C001C97;
inline constexpr std::uint32_t kRecordingTypePid = 0x14001D24;
inline constexpr std::uint32_t kRecordingDurationPid = 0x14001CFD;
// What new pictures and attached files write besides: a picture's shown raster (a second container),
// its page of a printout, the properties a picture's recognized text and a printout page keep as stored,
// and the two fixed records an attached file carries (32 zero bytes; five u32s).
inline constexpr std::uint32_t kPictureDisplayPid = 0x200034C8;
inline constexpr std::uint32_t kPrintoutPagePid = 0x14001DF9;
inline constexpr std::uint32_t kRecognizedStoredPids[] = {0x1C001D61, 0x10001CFE};
inline constexpr std::uint32_t kPrintoutStoredPids[] = {0x1C001DD7, 0x1C001DFB, 0x1C001DFC,
                                                        0x14003480, 0x14003481, 0x1C001D84};
inline constexpr std::uint32_t kAttachmentBlankPid = 0x1C001DCF;
inline constexpr std::uint32_t kAttachmentRecordPid = 0x1C001D61;
// The language new pictures and attached files are marked with (en-US).
inline constexpr std::uint32_t kNewContentLanguage = 1033;
// The alignment values of an attached file directly on the page (kAlignmentSelfPid) and in a paragraph
// (both kAlignmentInParentPid and kAlignmentSelfPid).
inline constexpr std::uint32_t kPageFileAlignment = 9;
inline constexpr std::uint32_t kParagraphFileAlignment = 1;

// The leading bytes of the picture formats a new picture may be, and of the package a printout is.
inline constexpr std::string_view kPngSignature{"\x89PNG", 4};
inline constexpr std::string_view kJpegSignature{"\xFF\xD8\xFF", 3};
inline constexpr std::string_view kBmpSignature{"BM", 2};
inline constexpr std::string_view kGifSignature{"GIF8", 4};
inline constexpr std::string_view kTiffIntelSignature{"II*\0", 4};
inline constexpr std::string_view kTiffMotorolaSignature{"MM\0*", 4};
inline constexpr std::string_view kXpsSignature{"PK\x03\x04", 4};

// Ink: the drawing, its data, strokes and styles.
inline constexpr std::uint32_t kInkDataPid = 0x20003415;
inline constexpr std::uint32_t kInkScaleXPid = 0x14001C46;
inline constexpr std::uint32_t kInkScaleYPid = 0x14001C47;
inline constexpr std::uint32_t kInkShapeKindPid = 0x0C001D4F;
inline constexpr std::uint32_t kInkLinePid = 0x1C001DAC;
inline constexpr std::uint32_t kInkAnchorsPid = 0x1C001DAA;
inline constexpr std::uint32_t kInkStrokesPid = 0x24003416;
inline constexpr std::uint32_t kInkBoundsPid = 0x1C003418;
inline constexpr std::uint32_t kStrokePathPid = 0x1C00340B;
inline constexpr std::uint32_t kStrokeStylePid = 0x20003409;
inline constexpr std::uint32_t kStrokeBiasPid = 0x0C00341C;
inline constexpr std::uint32_t kStrokeLanguagePid = 0x1000341B;
inline constexpr std::uint32_t kStrokeIdentityPid = 0x1C00341A;
inline constexpr std::uint32_t kStrokeIndexPid = 0x14003419;
inline constexpr std::uint32_t kInkDimensionsPid = 0x1C00340A;
inline constexpr std::uint32_t kInkWidthPid = 0x1400340D;
inline constexpr std::uint32_t kInkHeightPid = 0x1400340C;
inline constexpr std::uint32_t kInkColorPid = 0x1400340F;
inline constexpr std::uint32_t kInkTransparencyPid = 0x0C003414;
inline constexpr std::uint32_t kPenTipPid = 0x0C003412;
inline constexpr std::uint32_t kRasterOperationPid = 0x0C003413;
inline constexpr std::uint32_t kAntialiasedPid = 0x0800340E;
inline constexpr std::uint32_t kFitToCurvePid = 0x08003410;
inline constexpr std::uint32_t kIgnorePressurePid = 0x08003411;
// Written with new ink: the drawing's kind (u32, 1 free-hand, 2 a shape), a stroke's creation time (a
// FILETIME) and its origin (two f32 half inches: the smallest point less half the pen).
inline constexpr std::uint32_t kInkKindPid = 0x14001D4E;
inline constexpr std::uint32_t kStrokeTimePid = 0x1C00341D;
inline constexpr std::uint32_t kStrokeOriginPid = 0x1C00345B;
// Shape kinds (kInkShapeKindPid).
inline constexpr std::uint8_t kInkShapeLine = 11;
inline constexpr std::uint8_t kInkShapeClosed = 12;

// Ink dimensions: the packet properties a dimension table names, and the fields of the fixed records new
// ink stores (the layout is described in page/ink/ink.hpp).
inline constexpr std::string_view kInkDimensionXGuid = "{598A6A8F-52C0-4BA0-93AF-AF357411A561}";
inline constexpr std::string_view kInkDimensionYGuid = "{B53F9F75-04E0-4498-A7EE-C30DBB5A9011}";
inline constexpr std::string_view kInkDimensionPressureGuid = "{7307502D-F9F4-4E18-B3F2-2CE1B1A3610C}";
inline constexpr std::int32_t kInkFreehandMaxX = 1920;
inline constexpr std::int32_t kInkFreehandMaxY = 1080;
inline constexpr std::int32_t kInkPressureLevels = 1023;  // the largest stored pressure level
inline constexpr std::uint32_t kInkUnitsCentimetres = 2;
inline constexpr std::uint32_t kInkUnitsNone = 0;
inline constexpr std::uint32_t kInkFreehandResolutionX = 0x41E2E221;  // f32 bits of 28.360414
inline constexpr std::uint32_t kInkFreehandResolutionY = 0x41E2C58B;  // 28.346457
inline constexpr std::uint32_t kInkShapeResolution = 0x447A0000;      // 1000.0
inline constexpr std::uint32_t kInkPressureResolution = 0x3F800000;   // 1.0
// The raster operation of a highlighter pen, and the stroke bias (kStrokeBiasPid) new ink stores for it
// (every other stroke stores 0).
inline constexpr std::uint8_t kHighlighterRasterOperation = 9;
inline constexpr std::uint8_t kHighlighterStrokeBias = 2;
// A stroke's language (kStrokeLanguagePid) as new ink stores it: U.S. English.
inline constexpr std::uint16_t kStrokeLanguage = 1033;

// --- File data references ---

// The texts a file-data reference starts with: a file beside the store, a file data object of the
// store, or none.
inline constexpr std::string_view kExternalFileReference = "<file>";
inline constexpr std::string_view kExternalFileSuffix = ".onebin";
inline constexpr std::string_view kInternalFileReference = "<ifndf>{";
inline constexpr std::string_view kNoFileReference = "<invfdo>";

// --- Fields, flags and limits of several structures ---

// Header: the stp of both legacy references (their cb is 0).
inline constexpr std::uint32_t kLegacyNilStp = 0xFFFFFFFF;

// File nodes and the transaction log. A file node header: FileNodeID bits 0-9, Size (the whole node)
// bits 10-22, BaseType bits 27-30, Reserved bit 31, always set.
inline constexpr std::uint32_t kFileNodeIdMask = 0x3FF;
inline constexpr unsigned kFileNodeSizeShift = 10;
inline constexpr unsigned kFileNodeBaseTypeShift = 27;
inline constexpr std::uint32_t kFileNodeReserved = 1u << 31;
// A node's Size must stay below this.
inline constexpr std::uint64_t kFileNodeSizeLimit = 8192;
// The srcID of the log entry that closes a transaction, and the lowest FileNodeListID.
inline constexpr std::uint32_t kLogSentinelSrc = 1;
inline constexpr std::uint32_t kFirstFileNodeListId = 0x10;

// Revision manifests: odcsDefault of a plain and of an encrypted revision.
inline constexpr std::uint16_t kOdcsPlain = 0;
inline constexpr std::uint16_t kOdcsEncrypted = 2;

// CompactIDs and global ID tables: the largest n and table index a CompactID holds, and the largest
// index a table entry may have.
inline constexpr std::uint32_t kMaxCompactIdN = 0xFF;
inline constexpr std::uint32_t kMaxCompactIdIndex = 0x00FFFFFF;
inline constexpr std::uint32_t kMaxGlobalIdIndex = 0xFFFFFE;
inline constexpr std::uint64_t kMaxGlobalIdEntries = kMaxGlobalIdIndex + 1;

// Object declarations: the flags of 0x0A4, 0x0A5, 0x0C4 and 0x0C5 (also the low bits of 0x041/0x042),
// and the u32 after the CompactID of a table-of-contents declaration (0x02D, 0x02E): jci in bits 0-9,
// fHasOidReferences in bit 16.
inline constexpr std::uint8_t kDeclarationHasOids = 1;
inline constexpr std::uint8_t kDeclarationHasOsids = 2;
inline constexpr std::uint32_t kTocDeclarationJci = 0x0001;
inline constexpr std::uint32_t kTocDeclarationHasOids = 1u << 16;

// File data objects: where the data starts in a FileDataStoreObject.
inline constexpr std::uint64_t kFileDataObjectDataAt = 36;

// Property sets: the largest cProperties, and bits 24-29 of a stream header, which readers ignore.
inline constexpr std::size_t kMaxSetProperties = 0xFFFF;
inline constexpr std::uint32_t kStreamReservedBits = 0x3F000000;

// The file-data JCID that new file-data objects are declared with.
inline constexpr std::uint32_t kPictureFileJcid = 0x00080039;
// The file-data JCIDs of an attached file's container and of a printout's XPS payload.
inline constexpr std::uint32_t kAttachedFileJcid = 0x00080036;
inline constexpr std::uint32_t kPrintoutFileJcid = 0x0008003A;

// Property ids and values of new sections, tables of contents and authors.
inline constexpr std::uint32_t kEntityGuidPid = 0x1C001C30;
inline constexpr std::uint32_t kSectionCreatedPid = 0x18001C65;  // a FILETIME
inline constexpr std::uint32_t kSchemaReadRevisionPid = 0x14001D82;
inline constexpr std::uint32_t kSchemaWriteRevisionPid = 0x1400348B;
inline constexpr std::uint32_t kSchemaRevision = 40;  // the value of both
inline constexpr std::uint32_t kNoSectionColor = 0xFFFFFFFF;  // kSectionColorPid when none is set
inline constexpr std::uint32_t kAuthorInitialsPid = 0x1C001DF8;

// Boolean flags of stored page objects, each compared as its whole identifier (the value bit set: true):
// title text, read-only content, and a conflict page's conflicting change.
inline constexpr std::uint32_t kTitleTextFlag = 0x88001CB4;
inline constexpr std::uint32_t kReadOnlyFlag = 0x88001CDE;
inline constexpr std::uint32_t kConflictingChangeFlag = 0x88001D96;

// --- New pages, the page list and page versions ---

// The page list: a series' metadata copies, a removed page's mark, a conflict page's author initials.
inline constexpr std::uint32_t kMetadataCopiesPid = 0x24003442;
inline constexpr std::uint32_t kDeletedPageFlag = 0x88001DE9;
inline constexpr std::uint32_t kConflictInitialsPid = 0x1C001D9F;

// Objects of a new page: page margins, outline layout and flags, text language, date and time texts.
inline constexpr std::uint32_t kPageMarginTopPid = 0x14001C4C;
inline constexpr std::uint32_t kPageMarginBottomPid = 0x14001C4D;
inline constexpr std::uint32_t kPageMarginLeftPid = 0x14001C4E;
inline constexpr std::uint32_t kPageMarginRightPid = 0x14001C4F;
inline constexpr std::uint32_t kAlignmentInParentPid = 0x14001C3E;
inline constexpr std::uint32_t kAlignmentSelfPid = 0x14001C84;
inline constexpr std::uint32_t kCollisionPriorityPid = 0x14001CF1;
inline constexpr std::uint32_t kBodyTextAlignmentPid = 0x0C001C13;
inline constexpr std::uint32_t kMinimumOutlineWidthPid = 0x14001CEC;
inline constexpr std::uint32_t kTextLanguagePid = 0x10001CFE;
inline constexpr std::uint32_t kTextRunHintsPid = 0x1C001CC8;
inline constexpr std::uint32_t kElementRtlPid = 0x08001C34;
// Flags written set (value bit 31 on); a false Boolean is the same id with bit 31 clear.
inline constexpr std::uint32_t kDescendantsFixedFlag = 0x88001CF9;
inline constexpr std::uint32_t kCannotBeSelectedFlag = 0x88001CB2;
inline constexpr std::uint32_t kEnforceOutlineStructureFlag = 0x88001C91;
inline constexpr std::uint32_t kTightAlignmentFlag = 0x88001CFF;
inline constexpr std::uint32_t kTightLayoutFlag = 0x88001C00;
inline constexpr std::uint32_t kDeletableFlag = 0x88001D0C;
inline constexpr std::uint32_t kTitleDateFlag = 0x88001CB5;
inline constexpr std::uint32_t kTitleTimeFlag = 0x88001C87;
inline constexpr std::uint32_t kBoilerTextFlag = 0x88001C88;
inline constexpr std::uint32_t kDateTextMarkFlag = 0x880034DD;

// Page and section operations: a page's background colour (four bytes as given), its rule lines (the
// line colour 0xFFBBGGRR, the horizontal kind 1, the spacing as a float, the vertical kind 1 grid or 3
// margin, the grid spacing as a float or 0, the vertical line colour), its creation FILETIME, and the
// Boolean metadata flags that mark a page with versions or with conflict pages.
inline constexpr std::uint32_t kPageColorPid = 0x14001D2A;
inline constexpr std::uint32_t kRuleLinesColorPid = 0x14001CD5;
inline constexpr std::uint32_t kRuleLinesHorizontalPid = 0x14001CD3;
inline constexpr std::uint32_t kRuleLinesSpacingPid = 0x14001CD4;
inline constexpr std::uint32_t kRuleLinesVerticalPid = 0x14001CD6;
inline constexpr std::uint32_t kRuleLinesVerticalSpacingPid = 0x14001CD7;
inline constexpr std::uint32_t kRuleLinesVerticalColorPid = 0x14001CD8;
inline constexpr std::uint32_t kPageCreatedPid = 0x18001C65;  // a FILETIME, like kSectionCreatedPid
inline constexpr std::uint32_t kVersionPagesFlag = 0x88003462;
inline constexpr std::uint32_t kConflictPagesFlag = 0x88001D97;

// A conflict page's own flags: on its page node (besides kReadOnlyFlag and kDeletableFlag) the mark of a
// conflict page, and on each conflicting change that is not a table (besides kConflictingChangeFlag) the
// mark that shows it as one.
inline constexpr std::uint32_t kConflictPageMarkFlag = 0x88001D7C;
inline constexpr std::uint32_t kConflictShownFlag = 0x88001DDB;

// List definitions: the bullet's companion byte.
inline constexpr std::uint32_t kListBulletFlagsPid = 0x0C001CC0;

}  // namespace onestore
