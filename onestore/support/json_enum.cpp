// The text reader of declared enumerations.
#include "onestore/support/json_enum.hpp"

#include <utility>

namespace onestore::json {

namespace detail {

bool parse_variant_head(TextReader& in, std::span<const std::string_view> variants, VariantHead& head) {
  return parse_variant_head(in, variants, head, variants);
}

bool parse_variant_head(TextReader& in, std::span<const std::string_view> variants, VariantHead& head,
                        std::span<const std::string_view> listed) {
  const auto lookup = [&](std::string_view name, std::size_t at) {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      if (variants[i] == name) {
        head.index = i;
        return true;
      }
    }
    return in.fail_at(at, unknown_variant(name, listed));
  };
  const int c = in.peek();
  head.at = in.position();
  if (c == '"') {
    std::string_view name;
    if (!in.string(name)) return false;
    head.object = false;
    return lookup(name, head.at);
  }
  if (c == '{') {
    if (in.buffered()) {
      std::size_t members = 0;
      if (!in.count_members(members)) return false;
      if (members != 1) return in.fail(invalid_value(Value::object(), "map with a single key"));
    }
    if (!in.enter()) return false;
    bool first = true;
    std::string_view name;
    const std::size_t at = in.position();
    const int r = in.next_key(name, first);
    if (r < 0) return false;
    if (r == 0) return in.fail_at(at, "expected value");
    head.object = true;
    return lookup(name, at);
  }
  if (in.buffered()) return in.invalid_type("string or map");
  return in.expected_value();
}

bool parse_unit_payload(TextReader& in) {
  const int c = in.peek();
  if (c == 'n') return in.literal("null");
  if (c == '{' && in.buffered()) {
    const std::size_t at = in.position();
    std::size_t members = 0;
    if (!in.count_members(members)) return false;
    if (members != 0) return in.fail_at(at, invalid_type(Value::object(), "unit"));
    return in.skip_value();
  }
  return in.invalid_type("unit");
}

bool unit_variant_error(TextReader& in, const VariantHead& head, std::string_view kind) {
  return in.fail_at(head.at, "invalid type: unit variant, expected " + std::string(kind));
}

}  // namespace detail

}  // namespace onestore::json
