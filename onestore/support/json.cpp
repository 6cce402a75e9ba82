// The JSON value facility: failure messages, primitive and record readers, enumerations, identities
// and Base64. Every message of every JSON reader of the system is composed here, so that they all read
// alike; callers contribute only expectation texts.
#include "onestore/support/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "onestore/support/text.hpp"

namespace onestore::json {

namespace {

// Shortest digits that read back as the same double, laid out as decimal text for decimal exponents -5
// to 15 and in exponent form ("1e16", "1.5e-7") beyond; a text that would read as an integer gets ".0".
std::string float_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
  return decimal_layout(std::string_view(buffer, ec == std::errc() ? end : buffer));
}

void append_hex(std::string& out, std::uint32_t value) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  out.append(buffer, end);
}

// A string as a quoted literal: quotes, backslashes and control characters escaped.
std::string quoted(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += "\\u{";
          append_hex(out, u);
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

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

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// --- Failure messages ---

std::string describe(const Value& found) {
  switch (found.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return found.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_unsigned: return "integer `" + std::to_string(found.get<std::uint64_t>()) + "`";
    case Value::value_t::number_integer: return "integer `" + std::to_string(found.get<std::int64_t>()) + "`";
    case Value::value_t::number_float: return "floating point `" + float_text(found.get<double>()) + "`";
    case Value::value_t::string: return "string " + quoted(found.get_ref<const std::string&>());
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    case Value::value_t::binary: return "byte array";
    case Value::value_t::discarded: break;
  }
  return "unit value";
}

JsonError invalid_type(const Value& found, std::string_view expected) {
  return {"invalid type: " + describe(found) + ", expected " + std::string(expected)};
}

JsonError invalid_value(const Value& found, std::string_view expected) {
  return {"invalid value: " + describe(found) + ", expected " + std::string(expected)};
}

JsonError invalid_length(std::size_t length, std::string_view expected) {
  return {"invalid length " + std::to_string(length) + ", expected " + std::string(expected)};
}

JsonError missing_field(std::string_view name) { return {"missing field `" + std::string(name) + "`"}; }

JsonError duplicate_field(std::string_view name) { return {"duplicate field `" + std::string(name) + "`"}; }

namespace {

// "unknown <what> `<name>`, expected `A`" ("`A` or `B`" for two, "one of `A`, `B`, `C`" for more).
JsonError unknown_name(std::string_view what, std::string_view name, std::span<const std::string_view> known,
                       std::string_view none) {
  std::string message = "unknown " + std::string(what) + " `" + std::string(name) + "`, ";
  if (known.empty()) return {message + std::string(none)};
  auto quoted_name = [](std::string_view v) { return "`" + std::string(v) + "`"; };
  message += "expected ";
  if (known.size() == 1) return {message + quoted_name(known[0])};
  if (known.size() == 2) return {message + quoted_name(known[0]) + " or " + quoted_name(known[1])};
  message += "one of ";
  for (std::size_t i = 0; i < known.size(); ++i) {
    if (i > 0) message += ", ";
    message += quoted_name(known[i]);
  }
  return {std::move(message)};
}

}  // namespace

JsonError unknown_variant(std::string_view name, std::span<const std::string_view> variants) {
  return unknown_name("variant", name, variants, "there are no variants");
}

JsonError unknown_field(std::string_view name, std::span<const std::string_view> fields) {
  return unknown_name("field", name, fields, "there are no fields");
}

JsonError custom(std::string message) { return {std::move(message)}; }

JsonError text_not_utf8() { return custom("a text that is not UTF-8 cannot be read back"); }

std::string struct_expectation(std::string_view name) { return "struct " + std::string(name); }

std::string struct_expectation(std::string_view name, std::size_t fields) {
  return struct_expectation(name) + " with " + std::to_string(fields) + (fields == 1 ? " element" : " elements");
}

std::string struct_variant_expectation(std::string_view enumeration, std::string_view variant) {
  return "struct variant " + std::string(enumeration) + "::" + std::string(variant);
}

std::string struct_variant_expectation(std::string_view enumeration, std::string_view variant, std::size_t fields) {
  return struct_variant_expectation(enumeration, variant) + " with " + std::to_string(fields) +
         (fields == 1 ? " element" : " elements");
}

std::string array_expectation(std::size_t length) { return "an array of length " + std::to_string(length); }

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

Value F32::write(float f, WriteFault& fault) {
  if (unwritable(f)) {
    fault.refuse(invalid_value(Value(static_cast<double>(f)), "a finite f32"));
    return nullptr;
  }
  return static_cast<double>(f);
}

Value write_char(char32_t c) {
  // Not a scalar value (a lone surrogate or past U+10FFFF): the replacement character, since the tree
  // holds UTF-8 text only.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  std::string text;
  append_utf8(text, c);
  return text;
}

// --- Records ---

void finish_shape(RecordShape& shape) {
  const std::size_t n = shape.names.size();
  if (n > kMaxFields) end_on_broken("record declaration", "more fields than a record may declare");
  shape.positional_expectation =
      shape.expectation + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
  shape.by_key.resize(n);
  for (std::size_t i = 0; i < n; ++i) shape.by_key[i] = static_cast<std::uint8_t>(i);
  std::sort(shape.by_key.begin(), shape.by_key.end(),
            [&shape](std::uint8_t a, std::uint8_t b) { return shape.names[a] < shape.names[b]; });
  for (std::size_t i = 1; i < n; ++i) {
    if (shape.names[shape.by_key[i - 1]] == shape.names[shape.by_key[i]]) {
      end_on_broken("record declaration", "a field name declared twice");
    }
  }
}

// Both the members and the field names are in byte order, so one pass pairs them.
KeyedMatch match_members(const Value::object_t& members, const RecordShape& shape) {
  KeyedMatch match;
  const std::size_t n = shape.names.size();
  std::size_t next = 0;  // into by_key
  std::uint32_t position = 0;
  for (const auto& [key, value] : members) {
    const std::string_view name(key);
    while (next < n && shape.names[shape.by_key[next]] < name) ++next;
    if (next < n && shape.names[shape.by_key[next]] == name) {
      const std::size_t field = shape.by_key[next++];
      match.found[field] = &value;
      match.rank[field] = position;
    } else if (shape.keys == Keys::Refuse && !match.error) {
      match.error = unknown_field(name, shape.names);
      match.error_rank = position;
    }
    ++position;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!match.found[i] && shape.presence[i] == Presence::Required) {
      match.missing = i;
      break;
    }
  }
  return match;
}

JsonResult<void> KeyedMatch::finish(const RecordShape& shape) {
  if (error) return std::unexpected(std::move(*error));
  if (missing < shape.names.size()) return std::unexpected(missing_field(shape.names[missing]));
  return {};
}

JsonResult<void> PositionalFields::finish() const {
  if (error_) return std::unexpected(*error_);
  const std::size_t length = elements_.size() > first_ ? elements_.size() - first_ : 0;
  if (length > shape_.names.size()) return std::unexpected(invalid_length(length, "fewer elements in array"));
  return {};
}

// --- Enumerations ---

namespace {

JsonResult<std::size_t> variant_index(const Value& name, std::span<const std::string_view> variants) {
  if (!name.is_string()) return std::unexpected(invalid_type(name, "variant identifier"));
  const std::string& text = name.get_ref<const std::string&>();
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (variants[i] == text) return i;
  }
  return std::unexpected(unknown_variant(text, variants));
}

}  // namespace

JsonResult<std::size_t> read_tag(const Value& v, std::string_view tag, std::string_view expectation,
                                 std::span<const std::string_view> variants) {
  if (v.is_object()) {
    const auto& members = v.get_ref<const Value::object_t&>();
    auto found = members.find(tag);
    if (found == members.end()) return std::unexpected(missing_field(tag));
    return variant_index(found->second, variants);
  }
  if (v.is_array()) {
    if (v.empty()) return std::unexpected(invalid_length(0, expectation));
    return variant_index(v[0], variants);
  }
  return std::unexpected(invalid_type(v, expectation));
}

JsonResult<ExternalVariant> read_external_variant(const Value& v, std::span<const std::string_view> variants,
                                                  bool accept_index) {
  if (v.is_string()) {
    auto index = variant_index(v, variants);
    if (!index) return std::unexpected(index.error());
    return ExternalVariant{*index, nullptr};
  }
  if (accept_index && v.is_number_unsigned()) {
    const auto index = v.get<std::uint64_t>();
    if (index >= variants.size()) {
      return std::unexpected(invalid_value(v, "variant index 0 <= i < " + std::to_string(variants.size())));
    }
    return ExternalVariant{static_cast<std::size_t>(index), nullptr};
  }
  if (v.is_object()) {
    if (v.size() != 1) return std::unexpected(invalid_value(v, "map with a single key"));
    const auto& [key, payload] = *v.get_ref<const Value::object_t&>().begin();
    auto index = variant_index(Value(key), variants);
    if (!index) return std::unexpected(index.error());
    return ExternalVariant{*index, &payload};
  }
  return std::unexpected(invalid_type(v, "string or map"));
}

JsonResult<void> read_unit_payload(const ExternalVariant& variant) {
  if (variant.payload && !variant.payload->is_null()) {
    return std::unexpected(invalid_type(*variant.payload, "unit"));
  }
  return {};
}

JsonResult<const Value*> require_payload(const ExternalVariant& variant, std::string_view kind) {
  if (!variant.payload) return std::unexpected(custom("invalid type: unit variant, expected " + std::string(kind)));
  return variant.payload;
}

// --- Text forms ---

std::string to_string(const JsonError& error) {
  if (error.line == 0) return error.message;
  return error.message + " at line " + std::to_string(error.line) + " column " + std::to_string(error.column);
}

namespace {

bool starts_number(int c) { return c == '-' || (c >= '0' && c <= '9'); }

}  // namespace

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
    case Number::Kind::Negative:
    case Number::Kind::BigInteger: return in.invalid_value_number(n, at, expectation);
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
    case Number::Kind::BigInteger: return in.invalid_value_number(n, at, "i32");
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
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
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

void F32::emit(float f, TextWriter& out) {
  if (unwritable(f)) {
    out.fault().refuse(invalid_value(Value(static_cast<double>(f)), "a finite f32"));
    return out.null();
  }
  out.f32(f);
}

bool Text::writable(std::string_view s, WriteFault& fault) {
  if (is_valid_utf8(s)) return true;
  fault.refuse(text_not_utf8());
  return false;
}

Value Text::write(const std::string& s, WriteFault& fault) {
  if (!writable(s, fault)) return nullptr;
  return s;
}

void Char::emit(char32_t c, TextWriter& out) { out.string(write_char(c).get_ref<const std::string&>()); }

void ExGuidText::emit(const ExGuid& id, TextWriter& out) { out.string(ex_guid_text(id)); }

namespace {

// The field a key names, or n.
std::size_t field_of_key(const RecordShape& shape, std::string_view key) {
  const auto found = std::lower_bound(shape.by_key.begin(), shape.by_key.end(), key,
                                      [&shape](std::uint8_t i, std::string_view k) { return shape.names[i] < k; });
  if (found != shape.by_key.end() && shape.names[*found] == key) return *found;
  return shape.names.size();
}

}  // namespace

bool parse_record(TextReader& in, void* record, const RecordShape& shape, std::span<const StreamField> fields,
                  std::size_t leading) {
  char* base = static_cast<char*>(record);
  const std::size_t n = fields.size();
  const int c = in.peek();
  if (c == '{') {
    if (!in.enter()) return false;
    std::uint32_t seen = 0;
    bool first = true;
    std::string_view key;
    for (;;) {
      const std::size_t at = in.position();
      const int r = in.next_key(key, first);
      if (r < 0) return false;
      if (r == 0) break;
      const std::size_t i = field_of_key(shape, key);
      if (i == n) {
        if (shape.keys == Keys::Refuse) return in.fail_at(at, unknown_field(key, shape.names));
        if (!in.skip_value()) return false;
        continue;
      }
      if (seen >> i & 1) return in.fail(duplicate_field(shape.names[i]));
      seen |= std::uint32_t{1} << i;
      if (!fields[i].parse(in, base + fields[i].offset)) return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (seen >> i & 1) continue;
      if (shape.presence[i] == Presence::Required) return in.fail(missing_field(shape.names[i]));
      fields[i].reset(base + fields[i].offset);
    }
    return true;
  }
  if (c == '[' && shape.positional) {
    if (!in.enter()) return false;
    bool first = true;
    for (std::size_t k = 0; k < leading; ++k) {
      const int r = in.next_element(first);
      if (r < 0) return false;
      if (r == 0) return in.fail(invalid_length(k, shape.positional_expectation));
      if (!in.skip_value()) return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const int r = in.next_element(first);
      if (r < 0) return false;
      if (r == 0) {
        for (std::size_t j = i; j < n; ++j) {
          if (shape.presence[j] != Presence::Defaulted) return in.fail(invalid_length(j, shape.positional_expectation));
          fields[j].reset(base + fields[j].offset);
        }
        return true;
      }
      if (!fields[i].parse(in, base + fields[i].offset)) return false;
    }
    return in.end_array(n, first);
  }
  return in.invalid_type(shape.expectation);
}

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

// --- Base64 ---

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kBase64Alphabet[group >> 18];
    out += kBase64Alphabet[(group >> 12) & 0x3F];
    out += kBase64Alphabet[(group >> 6) & 0x3F];
    out += kBase64Alphabet[group & 0x3F];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    out += kBase64Alphabet[group >> 18];
    out += kBase64Alphabet[(group >> 12) & 0x3F];
    out += "==";
  } else if (rest == 2) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    out += kBase64Alphabet[group >> 18];
    out += kBase64Alphabet[(group >> 12) & 0x3F];
    out += kBase64Alphabet[(group >> 6) & 0x3F];
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding only closes the last group: "xx==" or "xxx=".
    std::size_t padding = 0;
    if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int value = 0;
      if (k < 4 - padding) {
        value = base64_value(text[i + k]);
        if (value < 0) return std::nullopt;
      }
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
    // Canonical form: the bits the padding leaves unused are zero.
    if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
  }
  return out;
}

}  // namespace onestore::json
