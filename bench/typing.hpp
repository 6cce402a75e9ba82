// The typing the cache benchmarks share: a section of text pages, the edit of one Text operation that
// types a character at the start of a page's first paragraph, the pages in turn, and the edit of a
// paste of kPastedParagraphs paragraphs (some 45 KB of text) as a new outline, the pages in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "onestore/page/op/edit.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/read/tests/text_pages.hpp"
#include "onestore/support/identity.hpp"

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

inline constexpr std::uint32_t kPastedParagraphs = 300;

// The `edit`-th paste, its identities its own: each paragraph's and its text's GUID ends in the edit and
// the paragraph's number (a compact identity's number takes only a byte), the outline's in the edit alone.
inline onestore::Edit pasting(std::size_t edit) {
  const auto identity = [edit](std::uint32_t i, std::uint32_t n) {
    onestore::Guid guid = onestore::guid_constant("{6B2E4F10-3C5D-4A7E-8F90-1A2B3C4D5E6F}");
    const std::uint32_t tail = static_cast<std::uint32_t>(edit) * 1000 + i;
    for (int b = 0; b < 4; ++b) guid.bytes[12 + b] = static_cast<std::uint8_t>(tail >> (8 * b));
    return onestore::ExGuid{guid, n};
  };
  const auto& page = typing_section().pages[edit % kTypingPages];
  onestore::Outline outline;
  outline.id = identity(999, 1);
  outline.layout.x = 72;
  outline.layout.y = 288;
  for (std::uint32_t i = 0; i < kPastedParagraphs; ++i) {
    onestore::PageParagraph paragraph;
    paragraph.id = identity(i, 1);
    paragraph.level = 1;
    const std::string words = "Pasted paragraph " + std::to_string(i) +
                              " of the notes, with enough words in it to make a line of about one hundred "
                              "and fifty letters long.";
    paragraph.content = onestore::TextObject{identity(i, 2), std::nullopt,
                                             onestore::Paragraph{words, {onestore::Span{words.size(), {}}}}, {}};
    outline.paragraphs.push_back(std::move(paragraph));
  }
  return onestore::Edit{kTypingTime + edit * 10000000ull,
                        {onestore::op::Page{page.space, onestore::page_op::Add{std::move(outline), std::nullopt}}}};
}

}  // namespace bench_support
