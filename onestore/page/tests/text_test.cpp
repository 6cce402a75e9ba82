#include "onestore/page/text/text.hpp"

#include <gtest/gtest.h>

#include "onestore/page/tests/helpers.hpp"

#include <string>
#include <vector>

#include "onestore/page/text/display.hpp"
#include "onestore/section/titles.hpp"

namespace onestore {
namespace {
namespace text_test {

using testing::bold;
using testing::italic;
Format hidden() {
  Format f;
  f.hidden = true;
  return f;
}

Paragraph spans(std::vector<std::pair<std::string, Format>> pieces) {
  std::vector<TextPiece> views;
  for (const auto& [text, format] : pieces) views.push_back(TextPiece{text, format});
  return formatted_text_from_pieces(views);
}

// a (1 byte, 1 unit), é (2, 1), € (3, 1), U+1F600 (4, 2), b (1, 1).
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";

TEST(Utf16Positions, ConvertAtEveryPositionOfMixedWidthText) {
  // UTF-16 offset -> byte position; -1: refused (inside the pair, or past the end).
  const std::vector<long> bytes_of_unit{0, 1, 3, 6, -1, 10, 11, -1};
  for (std::uint32_t u = 0; u < bytes_of_unit.size(); ++u) {
    auto b = byte_offset(kMixed, u);
    if (bytes_of_unit[u] < 0) {
      EXPECT_EQ(b, std::unexpected(PageModelError::InvalidRange)) << u;
    } else {
      EXPECT_EQ(b, static_cast<std::uint64_t>(bytes_of_unit[u])) << u;
    }
  }
  // Byte position -> UTF-16 offset; -1: refused (a continuation byte, or past the end).
  const std::vector<long> unit_of_byte{0, 1, -1, 2, -1, -1, 3, -1, -1, -1, 5, 6, -1};
  for (std::uint64_t b = 0; b < unit_of_byte.size(); ++b) {
    auto u = utf16_offset(kMixed, b);
    if (unit_of_byte[b] < 0) {
      EXPECT_EQ(u, std::unexpected(PageModelError::InvalidRange)) << b;
    } else {
      EXPECT_EQ(u, static_cast<std::uint32_t>(unit_of_byte[b])) << b;
    }
  }
  EXPECT_EQ(utf16_units(kMixed), 6u);
  EXPECT_EQ(byte_offset("", 0), 0u);
  EXPECT_EQ(byte_offset("", 1), std::unexpected(PageModelError::InvalidRange));
}

TEST(Utf16Positions, RunAtTakesTheEarlierSpanAtABoundary) {
  const Paragraph text = spans({{"abc", bold()}, {"def", italic()}});
  const std::vector<std::pair<std::uint32_t, Format>> cases{{0, bold()}, {3, bold()}, {4, italic()}, {6, italic()}};
  for (const auto& [offset, format] : cases) {
    auto run = run_at(text, offset);
    ASSERT_TRUE(run) << offset;
    EXPECT_EQ((*run)->format, format) << offset;
  }
  EXPECT_EQ(run_at(text, 7), std::unexpected(PageModelError::InvalidRange));
}

TEST(FormattedText, SlicesAndSplicesAndTheirUndoAtEveryBoundary) {
  // Two spans over mixed-width text: "aé€" bold, then the pair and "b" italic.
  const Paragraph original = spans({{"a\xC3\xA9\xE2\x82\xAC", bold()}, {"\xF0\x9F\x98\x80" "b", italic()}});
  const std::vector<std::uint32_t> boundaries{0, 1, 2, 3, 5, 6};
  const std::vector<std::uint64_t> bytes{0, 1, 3, 6, 10, 11};
  Format plain;
  for (std::size_t i = 0; i < boundaries.size(); ++i) {
    for (std::size_t j = i; j < boundaries.size(); ++j) {
      const std::uint32_t start = boundaries[i], end = boundaries[j];
      SCOPED_TRACE(::testing::Message() << start << ".." << end);
      auto slice = text_range_bytes(original, start, end);
      ASSERT_TRUE(slice);
      EXPECT_EQ(slice->text, kMixed.substr(bytes[i], bytes[j] - bytes[i]));
      EXPECT_EQ(slice->spans.back().end, slice->text.size());

      Paragraph changed = original;
      auto undo = replace_text_range(changed, TextReplacement{{start, end}, rich_text_with_format("X", plain)});
      ASSERT_TRUE(undo);
      EXPECT_EQ(changed.text, kMixed.substr(0, bytes[i]) + "X" + kMixed.substr(bytes[j]));
      EXPECT_EQ(undo->range, (Utf16Range{start, start + 1}));
      EXPECT_EQ(undo->with, *slice);
      auto redo = replace_text_range(changed, *undo);
      ASSERT_TRUE(redo);
      EXPECT_EQ(changed, original);
    }
  }
  // A range reaching into the pair, past the end, or reversed is refused and changes nothing.
  for (const Utf16Range range : {Utf16Range{4, 5}, Utf16Range{0, 4}, Utf16Range{0, 7}, Utf16Range{3, 2}}) {
    Paragraph changed = original;
    auto r = replace_text_range(changed, TextReplacement{range, rich_text_with_format("X", plain)});
    EXPECT_EQ(r, std::unexpected(PageModelError::InvalidRange)) << range.start << ".." << range.end;
    EXPECT_EQ(changed, original);
    EXPECT_EQ(text_range_bytes(original, range.start, range.end), std::unexpected(PageModelError::InvalidRange));
  }
}

TEST(FormattedText, SplicesKeepAndMergeTheFormattingAround) {
  Format f = bold(), g = italic();
  struct Case {
    const char* name;
    Paragraph target;
    Utf16Range range;
    Paragraph with;
    Paragraph expected;
  };
  const std::vector<Case> cases{
      {"a text of another format", rich_text_with_format("abc", f), {1, 2}, rich_text_with_format("X", g),
       spans({{"a", f}, {"X", g}, {"c", f}})},
      {"a text of the same format merges", rich_text_with_format("abc", f), {1, 2}, rich_text_with_format("X", f),
       rich_text_with_format("aXc", f)},
      {"everything by an empty text takes its format", rich_text_with_format("abc", f), {0, 3},
       rich_text_with_format("", g), rich_text_with_format("", g)},
      {"a part by an empty text only removes it", rich_text_with_format("abc", f), {0, 1}, rich_text_with_format("", g),
       rich_text_with_format("bc", f)},
      {"deleting between equal spans merges them", spans({{"ab", f}, {"X", g}, {"cd", f}}), {2, 3},
       rich_text_with_format("", g), rich_text_with_format("abcd", f)},
  };
  for (const Case& c : cases) {
    Paragraph target = c.target;
    auto r = replace_text_range(target, TextReplacement{c.range, c.with});
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(target, c.expected) << c.name;
  }
  Paragraph empty = rich_text_with_format("", f);
  ASSERT_TRUE(append_text(empty, rich_text_with_format("ab", g)));
  EXPECT_EQ(empty, rich_text_with_format("ab", g));
}

TEST(FormattedText, EmptyRangeTakesTheFormatOfTheSpanEndingThere) {
  const Paragraph text = spans({{"ab", bold()}, {"cd", italic()}});
  auto at_boundary = text_range_bytes(text, 2, 2);
  ASSERT_TRUE(at_boundary);
  EXPECT_EQ(*at_boundary, rich_text_with_format("", bold()));
  auto inside = text_range_bytes(text, 3, 3);
  ASSERT_TRUE(inside);
  EXPECT_EQ(*inside, rich_text_with_format("", italic()));
}

TEST(FormattedText, BuilderMergesAndDropsPieces) {
  Format f = bold(), g = italic();
  EXPECT_EQ(spans({{"ab", f}, {"", g}, {"cd", f}}), rich_text_with_format("abcd", f));
  EXPECT_EQ(spans({{"", f}, {"", g}}), rich_text_with_format("", g));
  EXPECT_EQ(spans({}), rich_text_with_format("", Format{}));
}

TEST(DisplayedText, HiddenSpansAndTheirStoredOffsets) {
  const Paragraph stored = spans({{"ab", Format{}}, {"cd", hidden()}, {"ef", bold()}});
  auto shown = format_text_range(stored);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text.text, "abef");
  EXPECT_EQ(shown->segments, (std::vector<TextSegment>{{0, 2, 0}, {2, 4, 4}}));
  EXPECT_EQ(shown->stored_len, 6u);
  // (displayed offset, forward, backward)
  for (const auto& [x, forward, backward] : std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>{
           {0, 0, 0}, {1, 1, 1}, {2, 4, 2}, {3, 5, 5}, {4, 6, 6}}) {
    EXPECT_EQ(display_offset(*shown, x, true), forward) << x;
    EXPECT_EQ(display_offset(*shown, x, false), backward) << x;
  }
  EXPECT_EQ(display_offset(*shown, 5, true), std::unexpected(PageModelError::InvalidRange));
  const std::vector<std::uint32_t> displayed{0, 1, 2, 2, 2, 3, 4};
  for (std::uint32_t y = 0; y < displayed.size(); ++y) EXPECT_EQ(stored_offset(*shown, y), displayed[y]) << y;
  EXPECT_EQ(stored_offset(*shown, 7), std::unexpected(PageModelError::InvalidRange));
  EXPECT_EQ(display_positions(*shown),
            (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, 6}}));
}

TEST(DisplayedText, EdgeForms) {
  // Only the first span hidden.
  auto first_hidden = format_text_range(spans({{"ab", hidden()}, {"cdef", Format{}}}));
  ASSERT_TRUE(first_hidden);
  EXPECT_EQ(first_hidden->segments, (std::vector<TextSegment>{{0, 4, 2}}));
  EXPECT_EQ(display_offset(*first_hidden, 0, true), 2u);
  EXPECT_EQ(display_offset(*first_hidden, 0, false), 0u);

  // Everything hidden: an empty text in the first span's format, shown.
  Format unhidden = hidden();
  unhidden.hidden = false;
  auto all_hidden = format_text_range(spans({{"ab", hidden()}, {"cd", [] { Format f = hidden(); f.bold = true; return f; }()}}));
  ASSERT_TRUE(all_hidden);
  EXPECT_EQ(all_hidden->text, rich_text_with_format("", unhidden));
  EXPECT_TRUE(all_hidden->segments.empty());
  EXPECT_EQ(display_offset(*all_hidden, 0, true), 4u);
  EXPECT_EQ(display_offset(*all_hidden, 0, false), 0u);
  for (std::uint32_t y = 0; y <= 4; ++y) EXPECT_EQ(stored_offset(*all_hidden, y), 0u);

  // Equal shown spans on both sides of a hidden one: one span, two segments; a vertical tab shows as a
  // line feed.
  auto merged = format_text_range(spans({{"a\vb", bold()}, {"x", hidden()}, {"c", bold()}}));
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->text, rich_text_with_format("a\nbc", bold()));
  EXPECT_EQ(merged->segments.size(), 2u);

  // A pair in the stored text: the offset between its units is refused both ways.
  auto pair = format_text_range(rich_text_with_format("\xF0\x9F\x98\x80", Format{}));
  ASSERT_TRUE(pair);
  EXPECT_EQ(stored_offset(*pair, 1), std::unexpected(PageModelError::InvalidRange));
  EXPECT_EQ(display_offset(*pair, 1, true), std::unexpected(PageModelError::InvalidRange));
}

TEST(VisibleText, PlaceholdersLinksAndTitles) {
  const std::string placeholder = "\xEF\xB7\x9F";
  struct Case {
    std::string stored;
    std::string visible;
    std::string title;
  };
  const std::vector<Case> cases{
      // A placeholder that opens no link instruction goes alone, and the instruction after it still goes.
      {"A" + placeholder + "B" + placeholder + "HYPERLINK \"x\"C", "ABC", "ABC"},
      {placeholder + "HYPERLINK \"https://example.org\"label", "label", "label"},
      {"  Notes \rmore", "  Notes \rmore", "Notes"},
      {"\xE3\x80\x80" "x\xC2\xA0", "\xE3\x80\x80" "x\xC2\xA0", "x"},
      {std::string(254, 'a') + "b c", std::string(254, 'a') + "b c", std::string(254, 'a') + "b"},
      {std::string(254, 'a') + " bc", std::string(254, 'a') + " bc", std::string(254, 'a')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visible_text(c.stored), c.visible) << c.stored;
    EXPECT_EQ(title_text(c.stored), c.title) << c.stored;
  }
}

}  // namespace text_test
}  // namespace
}  // namespace onestore
