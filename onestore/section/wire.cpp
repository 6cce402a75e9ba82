// The stored text of a prepared transaction: written by hand, compact and in key order, and read by the
// support layer's JSON text reader over the declared fields of Wire.
#include "onestore/section/wire.hpp"

#include <string>

#include "onestore/read/schema.hpp"
#include "onestore/support/json.hpp"

namespace onestore::json {

template <>
struct Fields<Wire> {
  static constexpr std::string_view name = "Wire";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("base", k.base, ByteList{});
    v.required("length", k.length, U64{});
    v.required("append", k.append, ByteList{});
    v.required("patches", k.patches, List<Pair<U64, ByteList, TupleOfTwo>>{});
    v.required("header", k.header, ByteList{});
  }
};

}  // namespace onestore::json

namespace onestore {

namespace {

using json::JsonResult;
using json::Value;

void write_bytes(std::string& out, std::span<const std::uint8_t> bytes) {
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(bytes[i]);
  }
  out += ']';
}

// The stored text of an optional transaction, read straight from the text: null, or a Wire whose two
// headers hold 1024 bytes each. The header check is the reader's failure at the end of the value, so it
// comes before whatever trails the value.
struct StoredTransaction {
  using Type = std::optional<Transaction>;
  static bool parse(json::TextReader& in, Type& out) {
    if (in.peek() == 'n') {
      out.reset();
      return in.literal("null");
    }
    Wire wire;
    if (!json::Record<Wire>::parse(in, wire)) return false;
    auto transaction = transaction_of(std::move(wire));
    if (!transaction) return in.fail(transaction.error().message);
    out = std::move(*transaction);
    return true;
  }
};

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

JsonResult<Wire> read_wire(const Value& value) { return json::from_value<Wire>(value); }

JsonResult<std::optional<Transaction>> read_transaction(const Value& value) {
  if (value.is_null()) return std::optional<Transaction>{};
  auto wire = read_wire(value);
  if (!wire) return std::unexpected(wire.error());
  auto transaction = transaction_of(std::move(*wire));
  if (!transaction) return std::unexpected(json::custom(transaction.error().message));
  return std::optional<Transaction>(std::move(*transaction));
}

JsonResult<std::optional<Transaction>> read_transaction_json(std::string_view text) {
  return json::read_text<StoredTransaction>(text);
}

}  // namespace onestore
