// The typing the cache benchmarks share: a section of text pages, and the edit of one Text operation
// that types a character at the start of a page's first paragraph, the pages in turn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "onestore/page/op/edit.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/read/tests/text_pages.hpp"

namespace bench_support {

inline constexpr std::size_t kTypingPages = 50;
inline constexpr std::uint64_t kTypingTime = 132670944000000000ull;

// Pages of one outline with one paragraph of text each.
inline const onestore::testing::SectionStore& typing_section() {
  static const onestore::testing::SectionStore built = onestore::testing::text_pages_section(
      5, onestore::testing::numbered_titles(kTypingPages), {"The quick brown fox jumps over the lazy dog."});
  return built;
}

// The `edit`-th character typed, one second after the one before.
inline onestore::Edit typing(std::size_t edit) {
  const auto& page = typing_section().pages[edit % kTypingPages];
  return onestore::Edit{kTypingTime + edit * 10000000ull,
                        {onestore::op::Page{page.space, onestore::page_op::Text{*page.elements[0][0].text, {0, 0}, "x"}}}};
}

}  // namespace bench_support
