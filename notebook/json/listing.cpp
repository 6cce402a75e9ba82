#include "notebook/json/listing.hpp"

#include "onestore/support/text.hpp"

namespace notebook {

namespace json = onestore::json;

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A name given twice keeps its later record, as the writer would have put the newer one last.
using ListingCodec = json::TextMap<json::Record<Read>>;

}  // namespace

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  std::string out;
  onestore::append_hex(bytes, out);
  return out;
}

std::optional<std::vector<std::uint8_t>> listing_header_from_hex(std::string_view text) {
  if (text.size() != 2 * kListingHeaderBytes) return std::nullopt;
  std::vector<std::uint8_t> out(kListingHeaderBytes);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = hex_digit(text[2 * i]);
    const int low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return out;
}

json::JsonResult<std::string> listing_to_json(const FolderListing& listing) {
  return json::write_text<ListingCodec>(listing);
}

json::JsonResult<FolderListing> read_listing(std::span<const std::uint8_t> bytes) {
  return json::read_bytes<ListingCodec>(bytes);
}

}  // namespace notebook

namespace onestore::json {

bool ListingHeader::parse(TextReader& in, Type& out) {
  out.reset();
  if (in.peek() != '"') return in.skip_value();
  std::string text;
  if (!parse_string(in, text)) return false;
  out = notebook::listing_header_from_hex(text);
  return true;
}

}  // namespace onestore::json
