#include "onestore/op/paragraph_record.hpp"

#include <cmath>

#include "onestore/write/edit_time.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

namespace {

// NUL, line feed and the object replacement character cannot stand in paragraph text.
bool ordinary_paragraph_text(std::string_view text) {
  return text.find('\0') == std::string_view::npos && text.find('\n') == std::string_view::npos &&
         text.find("\xEF\xBF\xBC") == std::string_view::npos;
}

}  // namespace

Result<NewParagraphRecord> new_paragraph_record(const ExGuid& parent, const InsertAnchor& anchor,
                                                std::string_view text, std::string_view author) {
  auto guid = random_guid();
  if (!guid) return std::unexpected(guid.error());
  NewParagraphRecord record{std::string(text), std::string(author), anchor, *guid, parent, 0};
  auto time = edit_time_now();
  if (!time) return std::unexpected(time.error());
  record.time = time->time32;
  if (record.guid.is_zero() || parent.guid.is_zero() || !ordinary_paragraph_text(text) ||
      author.find('\0') != std::string_view::npos) {
    return fail(kInvalidNewParagraph, 0);
  }
  if (const auto* point = std::get_if<insert_anchor::AtPoint>(&anchor)) {
    if (!std::isfinite(point->x) || !std::isfinite(point->y)) return fail("Outline coordinates must be finite", 0);
  }
  return record;
}

Result<std::array<std::uint8_t, 4>> compact_id_bytes(const GlobalIdTable& table, const Guid& guid, std::uint32_t n) {
  const auto index = global_id_index(table, guid);
  if (!index) return fail("Object identity is absent from its global ID table", 0);
  if (n > kMaxCompactIdN) return fail("Object extension exceeds CompactID capacity", 0);
  const std::uint32_t value = n + (*index << 8);
  std::array<std::uint8_t, 4> out{};
  store_u32(out.data(), value);
  return out;
}

}  // namespace onestore
