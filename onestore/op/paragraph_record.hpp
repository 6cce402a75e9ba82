// What every new paragraph starts from, checked once before the insertion command changes anything: a
// fresh GUID, the parent that will hold it, where it goes, its text, its author and the edit time; and the
// four bytes of a CompactID as a reference property stores it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "onestore/read/objects.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// Where a new paragraph goes: after the parent's last child, directly before one of its children, or (as
// the first paragraph of a new outline) at a point of the page, in points.
namespace insert_anchor {
struct AtEnd {
  friend bool operator==(const AtEnd&, const AtEnd&) = default;
};
struct BeforeChild {
  ExGuid child;
  friend bool operator==(const BeforeChild&, const BeforeChild&) = default;
};
struct AtPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const AtPoint&, const AtPoint&) = default;
};
}  // namespace insert_anchor
using InsertAnchor = std::variant<insert_anchor::AtEnd, insert_anchor::BeforeChild, insert_anchor::AtPoint>;

struct NewParagraphRecord {
  std::string text;
  std::string author;
  InsertAnchor anchor;
  Guid guid;  // fresh, version 4
  ExGuid parent;
  std::uint32_t time = 0;  // Time32 of the edit
};

inline constexpr const char* kInvalidNewParagraph =
    "Use an editable parent, ordinary paragraph text and a valid author";

// Failures at 0, in this order: "System random source failed"; the edit-time failures ("An edit time
// precedes the Unix epoch", "System time precedes the Unix epoch", "System time exceeds the Time32
// range"); kInvalidNewParagraph for a zero drawn GUID, a zero parent GUID, text holding U+0000, a line
// feed or U+FFFC, or an author holding a zero byte; "Outline coordinates must be finite" for a point
// anchor with a coordinate that is not finite.
Result<NewParagraphRecord> new_paragraph_record(const ExGuid& parent, const InsertAnchor& anchor,
                                                std::string_view text, std::string_view author);

// n + 256 × the GUID's index in `table`, little-endian. "Object identity is absent from its global ID
// table" when the table lacks the GUID; "Object extension exceeds CompactID capacity" for n above 255.
Result<std::array<std::uint8_t, 4>> compact_id_bytes(const GlobalIdTable& table, const Guid& guid, std::uint32_t n);

}  // namespace onestore
