#include "onestore/section/wire.hpp"

#include <array>
#include <set>
#include <string>

#include "onestore/read/schema.hpp"

namespace onestore {

namespace {

using json::JsonResult;
using json::Value;

constexpr const char* kWire = "Wire";
constexpr std::size_t kWireFields = 5;

void write_bytes(std::string& out, std::span<const std::uint8_t> bytes) {
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(bytes[i]);
  }
  out += ']';
}

JsonResult<std::pair<std::uint64_t, std::vector<std::uint8_t>>> read_patch(const Value& v) {
  static constexpr std::string_view kPair = "a tuple of size 2";
  if (!v.is_array()) return std::unexpected(json::invalid_type(v, kPair));
  if (v.size() != 2) return std::unexpected(json::invalid_length(v.size(), kPair));
  auto offset = json::read_u64(v[0]);
  if (!offset) return std::unexpected(offset.error());
  auto bytes = json::read_byte_list(v[1]);
  if (!bytes) return std::unexpected(bytes.error());
  return std::pair{*offset, std::move(*bytes)};
}

// The message of a syntax error without the library's error-code prefix.
std::string syntax_message(const char* what) {
  std::string message = what;
  if (auto at = message.find("] "); message.starts_with("[json.exception") && at != std::string::npos) {
    message.erase(0, at + 2);
  }
  return message;
}

}  // namespace

Wire wire_of(Transaction transaction) {
  Wire wire;
  wire.base = std::move(transaction.base);
  wire.length = transaction.length;
  wire.append = std::move(transaction.append);
  wire.patches.reserve(transaction.patches.size());
  for (Patch& patch : transaction.patches) wire.patches.emplace_back(patch.offset, std::move(patch.bytes));
  wire.header = std::move(transaction.header);
  return wire;
}

Result<Transaction> transaction_of(Wire wire) {
  if (wire.base.size() != kHeaderSize || wire.header.size() != kHeaderSize) {
    return fail("A transaction header is 1024 bytes", 0);
  }
  Transaction transaction;
  transaction.base = std::move(wire.base);
  transaction.length = wire.length;
  transaction.append = std::move(wire.append);
  transaction.patches.reserve(wire.patches.size());
  for (auto& [offset, bytes] : wire.patches) transaction.patches.push_back(Patch{offset, std::move(bytes)});
  transaction.header = std::move(wire.header);
  return transaction;
}

std::string transaction_json(const std::optional<Transaction>& transaction) {
  if (!transaction) return "null";
  std::string out;
  out.reserve(4 * (transaction->base.size() + transaction->header.size() + transaction->append.size()) + 64);
  out += "{\"base\":";
  write_bytes(out, transaction->base);
  out += ",\"length\":";
  out += std::to_string(transaction->length);
  out += ",\"append\":";
  write_bytes(out, transaction->append);
  out += ",\"patches\":[";
  for (std::size_t i = 0; i < transaction->patches.size(); ++i) {
    if (i) out += ',';
    out += '[';
    out += std::to_string(transaction->patches[i].offset);
    out += ',';
    write_bytes(out, transaction->patches[i].bytes);
    out += ']';
  }
  out += "],\"header\":";
  write_bytes(out, transaction->header);
  out += '}';
  return out;
}

JsonResult<Wire> read_wire(const Value& value) {
  Wire wire;
  const auto bytes_into = [](std::vector<std::uint8_t>& target) {
    return [&target](const Value& v) -> JsonResult<void> {
      auto bytes = json::read_byte_list(v);
      if (!bytes) return std::unexpected(bytes.error());
      target = std::move(*bytes);
      return {};
    };
  };
  const std::array<json::FieldSpec, kWireFields> fields{
      json::FieldSpec{"base", json::Presence::Required, bytes_into(wire.base), {}},
      json::FieldSpec{"length", json::Presence::Required,
                      [&wire](const Value& v) -> JsonResult<void> {
                        auto length = json::read_u64(v);
                        if (!length) return std::unexpected(length.error());
                        wire.length = *length;
                        return {};
                      },
                      {}},
      json::FieldSpec{"append", json::Presence::Required, bytes_into(wire.append), {}},
      json::FieldSpec{"patches", json::Presence::Required,
                      [&wire](const Value& v) -> JsonResult<void> {
                        auto patches = json::read_list<std::pair<std::uint64_t, std::vector<std::uint8_t>>>(v, read_patch);
                        if (!patches) return std::unexpected(patches.error());
                        wire.patches = std::move(*patches);
                        return {};
                      },
                      {}},
      json::FieldSpec{"header", json::Presence::Required, bytes_into(wire.header), {}},
  };
  if (auto read = json::read_record(value, json::struct_expectation(kWire),
                                    json::struct_expectation(kWire, kWireFields), fields);
      !read) {
    return std::unexpected(read.error());
  }
  return wire;
}

JsonResult<std::optional<Transaction>> read_transaction(const Value& value) {
  if (value.is_null()) return std::optional<Transaction>{};
  auto wire = read_wire(value);
  if (!wire) return std::unexpected(wire.error());
  auto transaction = transaction_of(std::move(*wire));
  if (!transaction) return std::unexpected(json::custom(transaction.error().message));
  return std::optional<Transaction>(std::move(*transaction));
}

JsonResult<std::optional<Transaction>> read_transaction_json(std::string_view text) {
  // Keys met so far in each open object; the first repeated one is reported once parsing ends.
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> repeated;
  const Value::parser_callback_t track = [&](int, Value::parse_event_t event, Value& parsed) {
    switch (event) {
      case Value::parse_event_t::object_start: open_objects.emplace_back(); break;
      case Value::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Value::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second && !repeated) {
          repeated = parsed.get<std::string>();
        }
        break;
      default: break;
    }
    return true;
  };
  Value value;
  try {
    value = Value::parse(text, track);
  } catch (const Value::parse_error& error) {
    return std::unexpected(json::custom(syntax_message(error.what())));
  }
  if (repeated) return std::unexpected(json::duplicate_field(*repeated));
  return read_transaction(value);
}

}  // namespace onestore
