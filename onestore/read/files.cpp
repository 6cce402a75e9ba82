// Finds and frames the FileDataStoreObjects of a store, and reads the FileDataReference texts by which
// objects name them (both laid out in files.hpp).
//
// A lookup scans every FileDataStoreObjectReferenceFND of every list, also past the match, so that a GUID
// announced twice is always refused rather than resolved to whichever node happens to come first.
#include "onestore/read/files.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "onestore/support/text.hpp"

namespace onestore {

const Guid& file_data_header_guid() {
  static const Guid g = guid_constant("{BDE316E7-2665-4511-A4C4-8D4D0B7A9EAC}");
  return g;
}

const Guid& file_data_footer_guid() {
  static const Guid g = guid_constant("{71FBA722-0F79-4A0B-BB13-899256426B24}");
  return g;
}

namespace {

constexpr const char* kTruncated = "Truncated structure";
constexpr const char* kLacksData = "File-data object lacks a data reference";

bool same_guid(ByteView sixteen, const Guid& guid) {
  return std::memcmp(sixteen.data(), guid.bytes.data(), 16) == 0;
}

// Where a node's body starts in the image. Bodies are views into the image; a body that is not (a
// hand-made node) is placed at its node.
std::uint64_t body_offset(const FileNode& node, ByteView image) {
  const std::uint8_t* begin = image.data();
  const std::uint8_t* at = node.body.data();
  if (at && begin && at >= begin && at <= begin + image.size()) return static_cast<std::uint64_t>(at - begin);
  return node.position;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}


}  // namespace

Result<ByteView> read_file_data_object(ByteView chunk, std::uint64_t offset) {
  const std::uint64_t n = chunk.size();
  if (n < 16) return fail(kTruncated, offset);
  if (!same_guid(chunk, file_data_header_guid())) return fail("Invalid file-data object header", offset);
  if (n < 24) return fail(kTruncated, offset + 16);
  if (n < kFileDataObjectDataAt) return fail(kTruncated, offset + 24);
  const std::uint64_t length = load_u64(chunk.data() + 16);
  if (n - kFileDataObjectDataAt < length) return fail(kTruncated, offset + kFileDataObjectDataAt);
  // Unsigned wrap-around keeps the residue right: 2^64 is a multiple of 8.
  const std::uint64_t padding = (4 - length) & 7;
  const std::uint64_t data_end = kFileDataObjectDataAt + length;
  if (n - data_end < padding) return fail(kTruncated, offset + data_end);
  const std::uint64_t footer_at = data_end + padding;
  if (n - footer_at < 16) return fail(kTruncated, offset + footer_at);
  if (n - footer_at > 16 || !same_guid(chunk.subspan(footer_at, 16), file_data_footer_guid())) {
    return fail("Invalid file-data object footer or length", offset + footer_at);
  }
  return chunk.subspan(kFileDataObjectDataAt, length);
}

std::vector<FileNode> file_data_candidates(const RevisionStore& store) {
  std::vector<FileNode> candidates;
  for (const auto& [list_id, list] : store.lists) {
    for (const FileNode& node : list.nodes) {
      if (node.id != kFileDataStoreObjectRef) continue;
      // An absent reference withdraws the node; a node without any reference still announces its GUID.
      if (node.reference.kind != RefKind::None && node.reference.is_absent()) continue;
      candidates.push_back(node);
    }
  }
  return candidates;
}

Result<ByteView> find_file_data_object(const RevisionStore& store, std::span<const FileNode> candidates,
                                       const Guid& guid) {
  const FileNode* match = nullptr;
  for (const FileNode& node : candidates) {
    if (node.body.size() < 16) return fail(kTruncated, body_offset(node, store.image));
    if (!same_guid(node.body, guid)) continue;
    const bool has_data = node.reference.kind == RefKind::Data;
    if (match) return fail(has_data ? "Duplicate file-data identity" : kLacksData, node.position);
    if (!has_data) return fail(kLacksData, node.position);
    match = &node;
  }
  if (!match) return fail("File-data object is not declared", 0);
  auto in_area = check_chunk(match->reference.stp, match->reference.cb, store.image.size());
  if (!in_area) return std::unexpected(in_area.error());
  return read_file_data_object(store.image.subspan(match->reference.stp, match->reference.cb), match->reference.stp);
}

FileDataIndex::FileDataIndex(const RevisionStore& store) : store_(&store), candidates_(file_data_candidates(store)) {
  by_guid_.reserve(candidates_.size());
  for (std::uint32_t at = 0; at < candidates_.size(); ++at) {
    const FileNode& node = candidates_[at];
    if (node.body.size() < 16) {
      if (!first_short_) first_short_ = at;
      continue;
    }
    by_guid_.emplace_back(guid_from_bytes(node.body.first(16)), at);
  }
  std::ranges::sort(by_guid_);
}

Result<ByteView> FileDataIndex::find(const Guid& guid) const {
  // The scan fails at the first of: a candidate too short, a match without data, a second match.
  auto matches = std::ranges::equal_range(by_guid_, guid, {}, [](const auto& entry) { return entry.first; });
  std::optional<std::uint32_t> failing;
  const char* message = nullptr;
  if (!matches.empty()) {
    const FileNode& first = candidates_[matches.front().second];
    if (first.reference.kind != RefKind::Data) {
      failing = matches.front().second;
      message = kLacksData;
    } else if (matches.size() > 1) {
      failing = matches[1].second;
      message = candidates_[*failing].reference.kind == RefKind::Data ? "Duplicate file-data identity" : kLacksData;
    }
  }
  if (first_short_ && (!failing || *first_short_ < *failing)) {
    return fail(kTruncated, body_offset(candidates_[*first_short_], store_->image));
  }
  if (failing) return fail(message, candidates_[*failing].position);
  if (matches.empty()) return fail("File-data object is not declared", 0);
  return find_file_data_object(*store_, std::span<const FileNode>(&candidates_[matches.front().second], 1), guid);
}

Result<ByteView> find_file_data_object(const RevisionStore& store, const Guid& guid) {
  return find_file_data_object(store, file_data_candidates(store), guid);
}

std::vector<std::uint16_t> utf16_units_le(ByteView bytes) {
  std::vector<std::uint16_t> units(bytes.size() / 2);
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = load_u16(bytes.data() + 2 * i);
  return units;
}

std::optional<std::string> utf16_to_utf8(std::span<const std::uint16_t> units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return std::nullopt;
    }
    append_utf8(out, cp);
  }
  return out;
}

std::optional<Guid> parse_guid_text(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<std::uint8_t, 16> written{};
  std::size_t pair = 0;
  for (std::size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int hi = hex_value(text[i]);
    const int lo = hex_value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    written[pair++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  // The first three groups are little-endian numbers; the last eight bytes keep their written order.
  constexpr std::size_t kStoredFrom[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  Guid guid;
  for (std::size_t k = 0; k < 16; ++k) guid.bytes[k] = written[kStoredFrom[k]];
  return guid;
}

Result<FileDataReference> parse_file_data_reference(std::string_view text) {
  auto invalid = [] { return fail("Invalid file-data reference syntax", 0); };

  if (text.size() < kExternalFileReference.size()) return invalid();
  if (starts_with(text, kExternalFileReference)) {
    const std::string_view name = text.substr(kExternalFileReference.size());
    if (name.size() < kExternalFileSuffix.size() || !name.ends_with(kExternalFileSuffix)) return invalid();
    if (!parse_guid_text(name.substr(0, name.size() - kExternalFileSuffix.size()))) return invalid();
    return file_data_reference::External{std::string(name)};
  }
  if (text.size() < kInternalFileReference.size()) return invalid();
  if (starts_with(text, kInternalFileReference) && text.size() > kInternalFileReference.size()) {
    if (text.back() != '}') return invalid();
    auto guid = parse_guid_text(text.substr(kInternalFileReference.size(), text.size() - kInternalFileReference.size() - 1));
    if (!guid) return invalid();
    return file_data_reference::Internal{*guid};
  }
  if (text == kNoFileReference) return file_data_reference::Invalid{};
  return invalid();
}

Result<FileDataReference> decode_file_data_reference(ByteView utf16le) {
  if (utf16le.size() % 2 != 0) return fail("Odd UTF-16 file-data reference length", 0);
  const auto units = utf16_units_le(utf16le);
  auto text = utf16_to_utf8(units);
  if (!text) return fail("Invalid UTF-16 file-data reference", 0);
  return parse_file_data_reference(*text);
}

Result<std::optional<FileDataReference>> decode_file_data_reference(const StoredObject& object) {
  const auto* file = std::get_if<object_data::FileData>(&object.data);
  if (!file) return std::optional<FileDataReference>{};
  auto reference = decode_file_data_reference(file->reference);
  if (!reference) return std::unexpected(reference.error());
  return std::optional<FileDataReference>{std::move(*reference)};
}

}  // namespace onestore
