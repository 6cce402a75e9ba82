// The JSON form of a prepared transaction, as the notebook cache stores it: `Wire`, five members in this
// order, bytes always as arrays of decimal integers:
//   "base"     exactly 1024 integers 0..255, the header the transaction was prepared against
//   "length"   unsigned 64-bit, the file length it was prepared against
//   "append"   integers 0..255, possibly none, written at `length`
//   "patches"  two-element arrays (offset, array of integers 0..255), in the transaction's order
//   "header"   exactly 1024 integers 0..255, the new header
// A stored null is no transaction. The text is compact (no spaces or line breaks) with the keys in that
// order. Reading takes the keyed form (keys in any order, unknown keys skipped with their values, a
// repeated key refused) or the positional form of exactly five elements; a `Wire` becomes a transaction
// only when both headers hold exactly 1024 bytes. Nothing here checks `length` or the patch offsets:
// applying the transaction does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/support/json_value.hpp"
#include "onestore/write/commit.hpp"

namespace onestore {

struct Wire {
  std::vector<std::uint8_t> base;
  std::uint64_t length = 0;
  std::vector<std::uint8_t> append;
  std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> patches;
  std::vector<std::uint8_t> header;
  friend bool operator==(const Wire&, const Wire&) = default;
};

Wire wire_of(Transaction transaction);
// "A transaction header is 1024 bytes" at 0 unless both headers hold exactly 1024 bytes.
Result<Transaction> transaction_of(Wire wire);

// The compact JSON text of an optional transaction: null, or the Wire object.
std::string transaction_json(const std::optional<Transaction>& transaction);

// A Wire from a JSON value in either form; failures in the facility's wording, expecting "struct Wire"
// or "struct Wire with 5 elements".
json::JsonResult<Wire> read_wire(const json::Value& value);
// An optional transaction from a JSON value (null: none); a header of another length fails with
// "A transaction header is 1024 bytes".
json::JsonResult<std::optional<Transaction>> read_transaction(const json::Value& value);
// The same from a stored text, read straight by the text reader (json_text.hpp): every failure carries
// the line and column where reading stopped and is the reader's own (a key repeated, the first key
// missing in declaration order, an array of fewer than five elements "expected struct Wire with 5
// elements", one of more "trailing characters", a value of the wrong type or out of range, anything
// after the value but whitespace), except "A transaction header is 1024 bytes", placed at the end of
// the value.
json::JsonResult<std::optional<Transaction>> read_transaction_json(std::string_view text);

}  // namespace onestore
