// The JSON of the notebook cache: every record a queued edit carries (a page with its objects, tables,
// pictures, attached files, recordings, ink, formats and note tags, the records of a page creation and a
// page-list change, the document's object kinds) as compact text, and read back by the two readers: the
// text reader for stored text, the byte reader for unsealed bytes, which checks every string to be UTF-8.
//
// The records' fields are declared once, with the page model's records (onestore/page/json/page.hpp,
// onestore/document/json.hpp); this is their text form, served from the same declarations:
//   written   compact, keys in declaration order, an absent optional value as null (Kind::Style's
//             `next` left out instead); floats in their shortest digits, whole values with ".0"
//   read      an object (keys in any order; unknown keys skipped with their values, whatever they hold,
//             except where a record refuses them; a key twice fails before its value is read; missing
//             keys settled after the closing brace, in declaration order) or an array of the values in
//             declaration order ("invalid length" when short, "trailing characters" when long)
//   Kind      tagged by "type" anywhere in the object, or the first element of an array; the rest is read
//             once the whole value is known (json_text.hpp's buffered mode); Encrypted reads its
//             hexadecimal ciphertext back
//   payloads  picture and file bytes as Base64 (the facility's strict codec), null when absent
// A failure is the first fault in reading order, with the line and column where reading stopped.
//
// What no reader could take back is refused by the writer instead of written: a float that is not finite
// where the field cannot hold null (an optional float is written null and reads back absent), and nesting
// deeper than the readers follow (tables in cells, ink in ink).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/document/json.hpp"
#include "onestore/page/json/edit.hpp"
#include "onestore/page/json/page.hpp"
#include "onestore/support/json.hpp"

namespace notebook {

using onestore::json::JsonError;
using onestore::json::JsonResult;

// The codec of a record of the cache.
template <class T>
struct CacheCodec {
  using type = typename onestore::json::CodecFor<T>::type;
};
template <>
struct CacheCodec<onestore::Kind> {
  using type = onestore::json::KindValue;
};
template <>
struct CacheCodec<onestore::FileDataReference> {
  using type = onestore::json::FileReference;
};

template <class T>
using CacheCodecOf = typename CacheCodec<T>::type;

// A record's compact text; fails only on what could not be read back (above).
template <class T>
JsonResult<std::string> to_cache_json(const T& value) {
  return onestore::json::write_text<CacheCodecOf<T>>(value);
}

// The text reader.
template <class T>
JsonResult<T> from_cache_json_text(std::string_view text) {
  return onestore::json::read_text<CacheCodecOf<T>>(text);
}

// The byte reader.
template <class T>
JsonResult<T> from_cache_json_bytes(std::span<const std::uint8_t> bytes) {
  return onestore::json::read_bytes<CacheCodecOf<T>>(bytes);
}

// The common records by name, for callers that want no templates.
JsonResult<std::string> page_to_cache_json(const onestore::Page& page);
JsonResult<onestore::Page> page_from_cache_json_text(std::string_view text);
JsonResult<onestore::Page> page_from_cache_json_bytes(std::span<const std::uint8_t> bytes);
JsonResult<std::string> kind_to_cache_json(const onestore::Kind& kind);
JsonResult<onestore::Kind> kind_from_cache_json_text(std::string_view text);
JsonResult<onestore::Kind> kind_from_cache_json_bytes(std::span<const std::uint8_t> bytes);

// Two columns of the queue, each one whole text (text reader): a batch's revision map (an object from
// identity text to identity text, keys in ascending identity order) and an edit's payload names (an array
// of strings and nulls, in slot order).
using RevisionMap = std::map<onestore::ExGuid, onestore::ExGuid>;
using PayloadNames = std::vector<std::optional<std::string>>;
JsonResult<std::string> revision_map_to_json(const RevisionMap& map);
JsonResult<RevisionMap> revision_map_from_json_text(std::string_view text);
JsonResult<std::string> payload_names_to_json(const PayloadNames& names);
JsonResult<PayloadNames> payload_names_from_json_text(std::string_view text);

}  // namespace notebook
