// The record shapes and the text reader of declared records.
#include "onestore/support/json_record.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace onestore::json {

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

}  // namespace onestore::json
