// The two page records that section operations carry: a PageCreation describes a page to create, a
// PageEdit where a page goes in the page list and at which indentation level. They sit below the section
// layer, which builds and places pages from them (section/pages/placement.hpp has their constructors and
// checks), so that the page layer's edit records hold them without reaching up.
//
// Records are plain values; every field order is binding (the JSON keys and positional forms of queued
// operations follow it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "onestore/support/identity.hpp"

namespace onestore {

// A new page's creation record. Title, date and time texts are single-line text (no U+0000, U+000A,
// U+000D, U+FDDF or U+FFFC); only a titled page shows a date.
struct PageCreation {
  Guid guid;         // the new page's identity; every identity of the page derives from it
  Guid series_guid;  // the management identity of the page's new series
  std::optional<ExGuid> before;  // the first page of an existing series to go before; absent: at the end
  std::optional<std::string> title;
  std::string author;
  std::uint32_t created = 0;  // Time32
  std::optional<std::pair<std::string, std::string>> date;  // date text, time text
  std::optional<std::pair<Guid, std::uint64_t>> kept;  // an earlier page's identity and creation FILETIME
  std::optional<std::string> title_font;  // absent: the default title font
  std::optional<std::uint32_t> title_color;
  friend bool operator==(const PageCreation&, const PageCreation&) = default;
};

namespace page_position {
struct Before {
  std::optional<ExGuid> page;  // absent: at the end
  friend bool operator==(const Before&, const Before&) = default;
};
struct Keep {
  friend bool operator==(const Keep&, const Keep&) = default;
};
}  // namespace page_position
using PagePosition = std::variant<page_position::Before, page_position::Keep>;

// A page's place and level: `space` names the page by its object space, `level` is 1 to 3.
struct PageEdit {
  Guid guid;
  ExGuid space;
  std::uint32_t level = 0;
  PagePosition position;
  friend bool operator==(const PageEdit&, const PageEdit&) = default;
};

}  // namespace onestore
