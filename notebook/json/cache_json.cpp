#include "notebook/json/cache_json.hpp"

namespace notebook {

JsonResult<std::string> page_to_cache_json(const onestore::Page& page) { return to_cache_json(page); }
JsonResult<onestore::Page> page_from_cache_json_text(std::string_view text) {
  return from_cache_json_text<onestore::Page>(text);
}
JsonResult<onestore::Page> page_from_cache_json_bytes(std::span<const std::uint8_t> bytes) {
  return from_cache_json_bytes<onestore::Page>(bytes);
}
JsonResult<std::string> kind_to_cache_json(const onestore::Kind& kind) { return to_cache_json(kind); }
JsonResult<onestore::Kind> kind_from_cache_json_text(std::string_view text) {
  return from_cache_json_text<onestore::Kind>(text);
}
JsonResult<onestore::Kind> kind_from_cache_json_bytes(std::span<const std::uint8_t> bytes) {
  return from_cache_json_bytes<onestore::Kind>(bytes);
}

namespace {

using RevisionCodec = onestore::json::ExGuidMap<onestore::json::ExGuidText>;
using NamesCodec = onestore::json::List<onestore::json::Optional<onestore::json::Text>>;

}  // namespace

JsonResult<std::string> revision_map_to_json(const RevisionMap& map) {
  return onestore::json::write_text<RevisionCodec>(map);
}
JsonResult<RevisionMap> revision_map_from_json_text(std::string_view text) {
  return onestore::json::read_text<RevisionCodec>(text);
}
JsonResult<std::string> payload_names_to_json(const PayloadNames& names) {
  return onestore::json::write_text<NamesCodec>(names);
}
JsonResult<PayloadNames> payload_names_from_json_text(std::string_view text) {
  return onestore::json::read_text<NamesCodec>(text);
}

}  // namespace notebook
