// A whole value tree from bytes, by the byte reader's grammar.
#include "onestore/support/json.hpp"

#include <charconv>
#include <string>

namespace onestore::json {

namespace {

bool build_value(TextReader& in, Value& out) {
  const int c = in.peek();
  switch (c) {
    case '{': {
      if (!in.enter()) return false;
      out = Value::object();
      auto& members = out.get_ref<Value::object_t&>();
      bool first = true;
      std::string_view key;
      for (;;) {
        const int r = in.next_key(key, first);
        if (r <= 0) return r == 0;
        // A key met twice keeps its last value, as the tree holds one value per key.
        Value& slot = members[std::string(key)];
        if (!build_value(in, slot)) return false;
      }
    }
    case '[': {
      if (!in.enter()) return false;
      out = Value::array();
      auto& elements = out.get_ref<Value::array_t&>();
      bool first = true;
      for (;;) {
        const int r = in.next_element(first);
        if (r <= 0) return r == 0;
        if (!build_value(in, elements.emplace_back())) return false;
      }
    }
    case '"': {
      std::string_view s;
      if (!in.string(s)) return false;
      out = std::string(s);
      return true;
    }
    case 't': out = true; return in.literal("true");
    case 'f': out = false; return in.literal("false");
    case 'n': out = nullptr; return in.literal("null");
    default: break;
  }
  if (!starts_number(c)) return in.expected_value();
  Number n;
  if (!in.number(n)) return false;
  switch (n.kind) {
    case Number::Kind::Unsigned: out = n.u; return true;
    case Number::Kind::Negative: out = n.i; return true;
    case Number::Kind::BigInteger:
    case Number::Kind::Float: break;
  }
  double d = 0;
  const auto [end, ec] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), d);
  (void)end;  // the reader checked the token
  if (ec == std::errc::result_out_of_range) d = std::strtod(std::string(n.text).c_str(), nullptr);
  out = d;
  return true;
}

}  // namespace

JsonResult<Value> parse_value_bytes(std::span<const std::uint8_t> bytes) {
  TextReader in(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), true);
  Value out;
  if (!build_value(in, out) || !in.finish()) return std::unexpected(in.take_error());
  return out;
}

}  // namespace onestore::json
