// The JSON value tree's failure messages, ExGuid texts and tagged variants. Every message of every JSON
// reader of the system is composed here, so that they all read alike; callers contribute only
// expectation texts.
#include "onestore/support/json_value.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "onestore/support/json_text.hpp"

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

}  // namespace

std::string to_string(const JsonError& error) {
  if (error.line == 0) return error.message;
  return error.message + " at line " + std::to_string(error.line) + " column " + std::to_string(error.column);
}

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

}  // namespace onestore::json
