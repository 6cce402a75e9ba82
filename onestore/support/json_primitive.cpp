// The primitive readers and writers of both JSON forms.
#include "onestore/support/json_primitive.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "onestore/support/json_codec.hpp"
#include "onestore/support/text.hpp"

namespace onestore::json {

namespace {

// The Unicode scalar values of UTF-8 text, or nothing when the text is not well-formed UTF-8.
std::optional<std::vector<char32_t>> utf8_scalars(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = next_utf8_code_point(text, at);
    if (!c) return std::nullopt;
    out.push_back(*c);
  }
  return out;
}

// Integers only: a float is invalid type, a value outside T invalid value naming the number.
template <class T>
JsonResult<T> read_integer(const Value& v, std::string_view expectation) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (!std::in_range<T>(n)) return std::unexpected(invalid_value(v, expectation));
    return static_cast<T>(n);
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (!std::in_range<T>(n)) return std::unexpected(invalid_value(v, expectation));
    return static_cast<T>(n);
  }
  return std::unexpected(invalid_type(v, expectation));
}

}  // namespace

// --- Primitive readers ---

JsonResult<bool> read_bool(const Value& v) {
  if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

JsonResult<std::uint8_t> read_u8(const Value& v) { return read_integer<std::uint8_t>(v, "u8"); }
JsonResult<std::uint16_t> read_u16(const Value& v) { return read_integer<std::uint16_t>(v, "u16"); }
JsonResult<std::uint32_t> read_u32(const Value& v) { return read_integer<std::uint32_t>(v, "u32"); }
JsonResult<std::uint64_t> read_u64(const Value& v) { return read_integer<std::uint64_t>(v, "u64"); }
JsonResult<std::int32_t> read_i32(const Value& v) { return read_integer<std::int32_t>(v, "i32"); }

JsonResult<float> read_f32(const Value& v) {
  if (v.is_number_unsigned()) return static_cast<float>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<float>(v.get<std::int64_t>());
  // Out of range doubles become infinities (IEEE conversion), which is the rule: no range check.
  if (v.is_number_float()) return static_cast<float>(v.get<double>());
  return std::unexpected(invalid_type(v, "f32"));
}

JsonResult<std::string> read_string(const Value& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return v.get<std::string>();
}

JsonResult<char32_t> read_char(const Value& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a character"));
  auto scalars = utf8_scalars(v.get_ref<const std::string&>());
  if (!scalars || scalars->size() != 1) return std::unexpected(invalid_value(v, "a character"));
  return (*scalars)[0];
}

JsonResult<std::vector<std::uint8_t>> read_byte_list(const Value& v) {
  return read_list<std::uint8_t>(v, read_u8);
}

JsonResult<Guid> read_guid_bytes(const Value& v) {
  auto bytes = read_array<std::uint8_t, 16>(v, read_u8);
  if (!bytes) return std::unexpected(bytes.error());
  return Guid{*bytes};
}

Value write_guid_bytes(const Guid& g) { return write_byte_list(g.bytes); }

Value write_byte_list(std::span<const std::uint8_t> bytes) {
  Value out = Value::array();
  out.get_ref<Value::array_t&>().reserve(bytes.size());
  for (std::uint8_t b : bytes) out.push_back(static_cast<std::uint64_t>(b));
  return out;
}

Value write_f32(float f) {
  if (!std::isfinite(f)) return nullptr;
  return static_cast<double>(f);
}

bool F32::unwritable(float f) { return !std::isfinite(f); }

Value write_char(char32_t c) {
  // Not a scalar value (a lone surrogate or past U+10FFFF): the replacement character, since the tree
  // holds UTF-8 text only.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  std::string text;
  append_utf8(text, c);
  return text;
}

// --- Identities ---

JsonError store_error_to_json(const Error& error) { return custom(to_string(error)); }

JsonResult<ExGuid> deserialize_ex_guid(const Value& v) {
  auto text = read_string(v);
  if (!text) return std::unexpected(text.error());
  return ex_guid_from_string(*text);
}

JsonResult<ExGuid> ex_guid_from_content(const Value& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return ex_guid_from_string(v.get_ref<const std::string&>());
}

JsonResult<ExGuid> ex_guid_from_string(std::string_view text) {
  auto id = parse_ex_guid(text);
  if (!id) return std::unexpected(store_error_to_json(id.error()));
  return *id;
}

JsonResult<ExGuid> ex_guid_from_key(std::string_view key) { return ex_guid_from_string(key); }

Value write_ex_guid(const ExGuid& id) { return ex_guid_text(id); }

bool parse_bool(TextReader& in, bool& out) {
  const int c = in.peek();
  if (c == 't') {
    out = true;
    return in.literal("true");
  }
  if (c == 'f') {
    out = false;
    return in.literal("false");
  }
  return in.invalid_type("a boolean");
}

bool parse_u64_in(TextReader& in, std::uint64_t max, std::string_view expectation, std::uint64_t& out) {
  if (!starts_number(in.peek())) return in.invalid_type(expectation);
  const std::size_t at = in.position();
  Number n;
  if (!in.number(n)) return false;
  switch (n.kind) {
    case Number::Kind::Unsigned:
      if (n.u > max) return in.invalid_value_number(n, at, expectation);
      out = n.u;
      return true;
    case Number::Kind::Negative: return in.invalid_value_number(n, at, expectation);
    // Beyond 64 bits a number is no integer of any width here: the wrong type, as a fraction is.
    case Number::Kind::BigInteger:
    case Number::Kind::Float: break;
  }
  return in.invalid_type_number(n, at, expectation);
}

bool parse_i32(TextReader& in, std::int32_t& out) {
  if (!starts_number(in.peek())) return in.invalid_type("i32");
  const std::size_t at = in.position();
  Number n;
  if (!in.number(n)) return false;
  switch (n.kind) {
    case Number::Kind::Unsigned:
      if (!std::in_range<std::int32_t>(n.u)) return in.invalid_value_number(n, at, "i32");
      out = static_cast<std::int32_t>(n.u);
      return true;
    case Number::Kind::Negative:
      if (!std::in_range<std::int32_t>(n.i)) return in.invalid_value_number(n, at, "i32");
      out = static_cast<std::int32_t>(n.i);
      return true;
    case Number::Kind::BigInteger:
    case Number::Kind::Float: break;
  }
  return in.invalid_type_number(n, at, "i32");
}

bool parse_f32(TextReader& in, float& out) {
  if (!starts_number(in.peek())) return in.invalid_type("f32");
  const std::size_t at = in.position();
  Number n;
  if (!in.number(n)) return false;
  float f = 0;
  const auto [end, ec] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), f);
  (void)end;  // the reader checked the token
  if (ec == std::errc::result_out_of_range) {
    // Too small a magnitude rounds to zero; too large has no float.
    const double d = std::strtod(std::string(n.text).c_str(), nullptr);
    if (std::fabs(d) >= 1) return in.invalid_value_number(n, at, "a finite f32");
    f = std::signbit(d) ? -0.0f : 0.0f;
  }
  if (!std::isfinite(f)) return in.invalid_value_number(n, at, "a finite f32");
  out = f;
  return true;
}

bool parse_string(TextReader& in, std::string& out, std::string_view expectation) {
  if (in.peek() != '"') return in.invalid_type(expectation);
  std::string_view s;
  if (!in.string(s)) return false;
  out.assign(s);
  return true;
}

bool parse_char(TextReader& in, char32_t& out) {
  if (in.peek() != '"') return in.invalid_type("a character");
  const std::size_t at = in.position();
  std::string_view s;
  if (!in.string(s)) return false;
  auto scalars = utf8_scalars(s);
  if (!scalars || scalars->size() != 1) return in.fail_at(at, invalid_value(Value(std::string(s)), "a character"));
  out = (*scalars)[0];
  return true;
}

bool parse_ex_guid_text(TextReader& in, ExGuid& out) {
  if (in.peek() != '"') return in.invalid_type("a string");
  const std::size_t at = in.position();
  std::string_view s;
  if (!in.string(s)) return false;
  auto id = ex_guid_from_text(s);
  if (!id) return in.fail_at(at, std::move(id.error()));
  out = *id;
  return true;
}

JsonResult<ExGuid> ex_guid_from_text(std::string_view text) {
  auto id = parse_ex_guid(text);
  if (!id) return std::unexpected(custom(id.error().message));
  return *id;
}

bool parse_guid_bytes(TextReader& in, Guid& out) { return Fixed<U8, 16>::parse(in, out.bytes); }

bool parse_byte_list(TextReader& in, std::vector<std::uint8_t>& out) { return List<U8>::parse(in, out); }

void emit_bytes(std::span<const std::uint8_t> bytes, TextWriter& out) {
  out.open('[');
  bool first = true;
  for (const std::uint8_t b : bytes) {
    out.comma(first);
    out.u64(b);
  }
  out.close(']');
}

void emit_hex(std::span<const std::uint8_t> bytes, TextWriter& out) {
  std::string text;
  onestore::append_hex(bytes, text);
  out.string(text);
}

bool parse_hex(TextReader& in, std::vector<std::uint8_t>& out) {
  static constexpr std::string_view kExpectation = "lowercase hexadecimal text, two digits per byte";
  if (in.peek() != '"') return in.invalid_type(kExpectation);
  const std::size_t at = in.position();
  std::string_view s;
  if (!in.string(s)) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  out.clear();
  out.reserve(s.size() / 2);
  bool valid = s.size() % 2 == 0;
  for (std::size_t i = 0; valid && i < s.size(); i += 2) {
    const int high = digit(s[i]);
    const int low = digit(s[i + 1]);
    valid = high >= 0 && low >= 0;
    out.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  if (!valid) return in.fail_at(at, invalid_value(Value(std::string(s)), kExpectation));
  return true;
}

}  // namespace onestore::json
