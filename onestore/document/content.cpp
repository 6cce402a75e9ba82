// The content kinds of the typed document: rich text with its text runs, styles, lists, tables, cells,
// pictures, attachments, embedded files and ink. Each reader runs inside decode_kind after the common
// reads and takes its properties out of the root set, in the order below; the first failing read fails
// the object. Scalars are little-endian; "x 36" turns half inches into points and must stay finite. The
// JCIDs are named k<Kind>Jcid in read/schema.hpp, the ids as given here or after their fields.
//
// RichText (0x0006000E)
//   0x1C001C22 kTextUnicodePid        UTF-16LE text, one final zero unit dropped; else
//   0x1C003498 kTextAsciiPid          8-bit text, a code point per byte; neither: the empty text
//   0x1C001E12 kTextRunIndexPid       u32 run boundaries in UTF-16 units, a multiple of 4 bytes long
//   0x24001E13 kTextRunFormattingPid  object references, none or one per run (a Style each)
//   0x40003499 kTextRunDataPid        an array of property sets, one per run when present
//   kBoilerplatePids                  0x08001C87, 0x08001C88, 0x08001CB5: Booleans; any true one marks
//                                     boilerplate text
//   0x2000342C kParagraphStylePid     one object reference
//   The boundaries are 0, the stored indices, then the text's UTF-16 length L; they must not decrease
//   (so none passes L) and none may fall between the halves of a surrogate pair. Neighbours bound a run.
// Style (0x0012004D): 0x1C00345A kStyleIdPid, 0x1C00348A kNextStyleIdPid (the next style's), both
//   UTF-16LE.
// List (0x00060012): 0x1C001C1A kListFormatPid (u16 count N, then exactly N UTF-16LE units),
//   0x1C001C52 kListFontPid (UTF-16LE), 0x14001CB7 kListRestartPid u32, 0x10001D0E kListBulletPid u16.
// Table (0x00060022): 0x14001D58 kColumnCountPid u32, 0x1C001D66 kColumnWidthsPid (count byte, count
//   f32 x 36), 0x1C001D7D kColumnsLockedPid (count byte n, ceil(n / 8) bytes of bits, least significant
//   first), 0x14001D57 kRowCountPid u32, 0x08001D5E kBordersVisiblePid. Widths and locks, when given,
//   must agree with the column count.
// Cell (0x00060024): 0x14001E26 shading u32, 0x1C001C12 indents (count byte, 3 bytes not read, count
//   f32 x 36).
// Image (0x00060011): 0x20001C3F kPictureContainerPid, 0x1C001DD7 filename, 0x1C001E58 alt text,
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
#include "onestore/document/content.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/document/strings.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/text.hpp"

namespace onestore::document_detail {

namespace {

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

std::optional<std::vector<std::uint8_t>> copy_bytes(const std::optional<ByteView>& bytes) {
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// The first byte at or after `from` that leads a four-byte sequence (0xF0 and above), or the text's size;
// eight bytes are tested at a time.
std::size_t next_four_byte_lead(std::string_view text, std::size_t from) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  for (; from + 8 <= text.size(); from += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, text.data() + from, 8);
    // A zero byte of (eight & F0..) ^ F0.. marks a lead byte.
    const std::uint64_t leads = (eight & (0xF0 * kOnes)) ^ (0xF0 * kOnes);
    if (((leads - kOnes) & ~leads & (0x80 * kOnes)) != 0) break;
  }
  while (from < text.size() && static_cast<unsigned char>(text[from]) < 0xF0) ++from;
  return from;
}

// UTF-8 text (valid, as the decoders make it) with the boundaries, in order: only a code point of two
// UTF-16 units (a four-byte sequence) can have a boundary between the halves of its pair.
bool splits_surrogate_pair(std::string_view text, std::span<const std::uint32_t> boundaries) {
  std::uint64_t offset = 0;  // UTF-16 units before `from`
  for (std::size_t from = 0;;) {
    const std::size_t lead = next_four_byte_lead(text, from);
    if (lead >= text.size()) return false;
    offset += utf16_length(text.substr(from, lead - from));
    if (std::ranges::binary_search(boundaries, offset + 1)) return true;
    offset += 2;
    from = std::min(lead + 4, text.size());
  }
}

}  // namespace

Result<void> read_rich_text(ObjectProperties& props, kind::RichText& rich) {
  // Both text properties are taken, so that neither is left over when the first wins.
  auto unicode = take_bytes_property(props, kTextUnicodePid);
  if (!unicode) return std::unexpected(unicode.error());
  auto ascii = take_bytes_property(props, kTextAsciiPid);
  if (!ascii) return std::unexpected(ascii.error());

  std::uint64_t length = 0;  // in UTF-16 units
  if (*unicode) {
    auto text = utf16_to_string(**unicode);
    if (!text) return std::unexpected(text.error());
    rich.text = std::move(*text);
    // The units converted strictly, less the terminating zero unit the conversion drops.
    const ByteView units = **unicode;
    length = units.size() / 2 - (units.size() >= 2 && units[units.size() - 2] == 0 && units.back() == 0 ? 1 : 0);
  } else {
    rich.text = latin1_to_string(ascii->value_or(ByteView{}));
    length = ascii->value_or(ByteView{}).size();
  }
  if (length > std::numeric_limits<std::uint32_t>::max()) return fail(kTextTooLong, 0);

  auto index = take_bytes_property(props, kTextRunIndexPid);
  if (!index) return std::unexpected(index.error());
  const ByteView stored = index->value_or(ByteView{});
  if (stored.size() % 4 != 0) return fail(kRunIndexLength, 0);
  // Kept per thread: a document holds thousands of texts, and their boundaries are only checked here.
  // A list grown by a text of very many runs is let go.
  thread_local std::vector<std::uint32_t> boundaries;
  if (boundaries.capacity() > 4096) boundaries = {};
  boundaries.clear();
  boundaries.reserve(stored.size() / 4 + 2);
  boundaries.push_back(0);
  append_u32_values(boundaries, stored);
  boundaries.push_back(static_cast<std::uint32_t>(length));
  if (indices_out_of_order(boundaries)) return fail(kRunIndexOrder, 0);
  // Without stored indices the boundaries are 0 and L, which no pair can straddle; nor can any boundary
  // in ASCII text, whose UTF-8 bytes are as many as its UTF-16 units.
  if (!stored.empty() && rich.text.size() != length && splits_surrogate_pair(rich.text, boundaries)) {
    return fail(kRunSplitsPair, 0);
  }
  const std::size_t runs = boundaries.size() - 1;

  // Per thread as the boundaries are: the runs copy the formats they need.
  thread_local std::vector<ExGuid> formats;
  if (formats.capacity() > 4096) formats = {};
  formats.clear();
  if (may_hold(props, kTextRunFormattingPid)) {
    if (auto r = append_references_from(root_set(props), id_table(props), kTextRunFormattingPid,
                                        ReferenceStream::Objects, formats);
        !r) {
      return r;
    }
  }
  if (!formats.empty() && formats.size() != runs) return fail(kRunFormats, 0);

  std::optional<std::uint64_t> first_data_set;
  if (auto data = take_property(props, kTextRunDataPid)) {
    const auto* sets = std::get_if<property_value::Sets>(&data->value);
    if (!sets) return fail(kRunDataShape, 0);
    const std::size_t count = sets->end > sets->first ? sets->end - sets->first : 0;
    if (count != runs) return fail(kRunData, 0);
    first_data_set = sets->first;
  }
  rich.runs = build_text_runs(boundaries, formats, first_data_set);

  for (std::uint32_t id : kBoilerplatePids) {
    auto flag = take_flag_property(props, id);
    if (!flag) return std::unexpected(flag.error());
    if (flag->value_or(false)) rich.boilerplate = true;
  }
  if (auto r = read_into(props, kParagraphStylePid, rich.paragraph_style); !r) return std::unexpected(r.error());
  return {};
}

Result<void> read_style(ObjectProperties& props, kind::Style& style) {
  if (auto r = read_into(props, kStyleIdPid, style.name); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kNextStyleIdPid, style.next); !r) return std::unexpected(r.error());
  return {};
}

Result<void> read_list(ObjectProperties& props, kind::List& list) {
  auto format = take_bytes_property(props, kListFormatPid);
  if (!format) return std::unexpected(format.error());
  if (*format) {
    auto text = list_format_to_string(**format);
    if (!text) return std::unexpected(text.error());
    list.format = std::move(*text);
  }
  if (auto r = read_into(props, kListFontPid, list.font); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kListRestartPid, list.restart); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kListBulletPid, list.bullet); !r) return std::unexpected(r.error());
  return {};
}

Result<void> read_table(ObjectProperties& props, kind::Table& table) {
  if (auto r = read_into(props, kColumnCountPid, table.columns); !r) return std::unexpected(r.error());

  auto widths = take_bytes_property(props, kColumnWidthsPid);
  if (!widths) return std::unexpected(widths.error());
  if (auto r = assign(table.widths, measurement_array(*widths, 1)); !r) return std::unexpected(r.error());

  auto locks = take_bytes_property(props, kColumnsLockedPid);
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

  if (auto r = read_into(props, kRowCountPid, table.rows); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kBordersVisiblePid, table.borders); !r) return std::unexpected(r.error());
  return {};
}

Result<void> read_cell(ObjectProperties& props, kind::Cell& cell) {
  if (auto r = read_into(props, kCellShadingPid, cell.shading); !r) return std::unexpected(r.error());
  auto indents = take_bytes_property(props, kIndentsPid);
  if (!indents) return std::unexpected(indents.error());
  if (auto r = assign(cell.indents, measurement_array(*indents, 4)); !r) return std::unexpected(r.error());
  return {};
}

Result<void> read_image(ObjectProperties& props, kind::Image& image) {
  if (auto r = read_into(props, kPictureContainerPid, image.container); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kImageFilenamePid, image.filename); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kImageAltPid, image.alt); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kPictureWidthPid, image.picture_width, kHalfInch); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = read_into(props, kPictureHeightPid, image.picture_height, kHalfInch); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = read_into(props, kImageBackgroundPid, image.background); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kImagePrintoutPid, image.printout); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kImageLinkPid, image.link); !r) return std::unexpected(r.error());
  return {};
}

Result<void> read_attachment(ObjectProperties& props, kind::Attachment& attachment) {
  if (auto r = read_into(props, kAttachmentContainerPid, attachment.container); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kPictureContainerPid, attachment.preview); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kAttachmentFilenamePid, attachment.filename); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kAttachmentSourcePathPid, attachment.source_path); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = read_into(props, kRecordingIdPid, attachment.recording_id); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kRecordingTypePid, attachment.recording_type); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kRecordingDurationPid, attachment.recording_duration); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = read_into(props, kPictureWidthPid, attachment.icon_width, kHalfInch); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = read_into(props, kPictureHeightPid, attachment.icon_height, kHalfInch); !r) {
    return std::unexpected(r.error());
  }
  return {};
}

Result<void> read_ink(ObjectProperties& props, kind::Ink& ink) {
  if (auto r = read_into(props, kInkDataPid, ink.data); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kInkScaleXPid, ink.scale_x, kAsStored); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kInkScaleYPid, ink.scale_y, kAsStored); !r) return std::unexpected(r.error());
  auto shape = take_bytes_property(props, kInkShapeKindPid);
  if (!shape) return std::unexpected(shape.error());
  if (*shape && !(*shape)->empty()) ink.shape_kind = (**shape)[0];
  auto line = take_bytes_property(props, kInkLinePid);
  if (!line) return std::unexpected(line.error());
  ink.line = copy_bytes(*line);
  auto anchors = take_bytes_property(props, kInkAnchorsPid);
  if (!anchors) return std::unexpected(anchors.error());
  ink.anchors = copy_bytes(*anchors);
  return {};
}

Result<void> read_ink_data(ObjectProperties& props, kind::InkData& data) {
  if (auto r = read_into(props, kInkStrokesPid, data.strokes, ReferenceStream::Objects); !r) {
    return std::unexpected(r.error());
  }
  auto bounds = take_guid(props, kInkBoundsPid);
  if (!bounds) return std::unexpected(bounds.error());
  if (*bounds) {
    std::array<std::int32_t, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      values[i] = static_cast<std::int32_t>(load_u32((*bounds)->bytes.data() + 4 * i));
    }
    data.bounds = values;
  }
  return {};
}

Result<void> read_ink_stroke(ObjectProperties& props, kind::InkStroke& stroke) {
  auto path = take_bytes_property(props, kStrokePathPid);
  if (!path) return std::unexpected(path.error());
  if (*path) stroke.path.assign((*path)->begin(), (*path)->end());
  if (auto r = read_into(props, kStrokeStylePid, stroke.style); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kStrokeBiasPid, stroke.bias); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kStrokeLanguagePid, stroke.language); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kStrokeIdentityPid, stroke.identity); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kStrokeIndexPid, stroke.index); !r) return std::unexpected(r.error());
  return {};
}

Result<void> read_ink_style(ObjectProperties& props, kind::InkStyle& style) {
  auto dimensions = take_bytes_property(props, kInkDimensionsPid);
  if (!dimensions) return std::unexpected(dimensions.error());
  if (*dimensions) style.dimensions.assign((*dimensions)->begin(), (*dimensions)->end());
  if (auto r = read_into(props, kInkWidthPid, style.width, kAsStored); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kInkHeightPid, style.height, kAsStored); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kInkColorPid, style.color); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kInkTransparencyPid, style.transparency); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kPenTipPid, style.pen_tip); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kRasterOperationPid, style.raster_operation); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kAntialiasedPid, style.antialiased); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kFitToCurvePid, style.fit_to_curve); !r) return std::unexpected(r.error());
  if (auto r = read_into(props, kIgnorePressurePid, style.ignore_pressure); !r) return std::unexpected(r.error());
  return {};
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
