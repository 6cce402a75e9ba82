#include "canvas/outline/restyle.hpp"

#include <gtest/gtest.h>

namespace {
namespace restyle_test {

using canvas::RestyleSpan;
using canvas::SpanKind;
using canvas::StyledPiece;
using onestore::Format;

Format sized(float size) {
  Format f;
  f.font_size = size;
  return f;
}

// "abcdef" in two runs: "abc" at 10 points, "def" at 12 with superscript.
onestore::Paragraph two_runs() {
  Format second = sized(12);
  second.superscript = true;
  return {"abcdef", {{3, sized(10)}, {6, second}}};
}

TEST(RunRestyling, Pieces) {
  Format link10 = sized(10), link12 = sized(12);
  link10.hyperlink = true;
  link12.hyperlink = true;
  link12.superscript = true;
  Format twelve = sized(12);
  twelve.superscript = true;
  Format equation = sized(0.01f);
  const struct {
    const char* name;
    std::vector<RestyleSpan> spans;
    std::vector<StyledPiece> pieces;
  } cases[] = {
      {"no span: one piece per run", {}, {{"abc", sized(10)}, {"def", twelve}}},
      {"a link across the runs",
       {{2, 4, SpanKind::Link}},
       {{"ab", sized(10)}, {"c", link10}, {"", sized(10)}, {"", twelve}, {"d", link12}, {"ef", twelve}}},
      {"a span at a run's start and end",
       {{0, 3, SpanKind::Link}},
       {{"", sized(10)}, {"abc", link10}, {"", sized(10)}, {"def", twelve}}},
      {"an equation is shrunk and never raised",
       {{3, 6, SpanKind::Equation}},
       {{"abc", sized(10)}, {"", twelve}, {"def", equation}, {"", twelve}}},
      {"overlapping spans: the later from the cursor on",
       {{0, 2, SpanKind::Link}, {1, 3, SpanKind::Equation}},
       {{"", sized(10)}, {"ab", link10}, {"", sized(10)}, {"c", sized(0.01f)}, {"", sized(10)}, {"def", twelve}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canvas::restyle_runs(two_runs(), c.spans, std::nullopt, std::nullopt), c.pieces) << c.name;
  }
}

TEST(RunRestyling, TagColoursApplyToEveryRun) {
  const auto pieces = canvas::restyle_runs(two_runs(), {}, 0x0000FFu, 0x00FFFFu);
  ASSERT_EQ(pieces.size(), 2u);
  for (const StyledPiece& piece : pieces) {
    EXPECT_EQ(piece.format.color, 0x0000FFu);
    EXPECT_EQ(piece.format.highlight, 0x00FFFFu);
  }
  EXPECT_EQ(canvas::text_from_pieces(pieces).text, "abcdef");
}

// One run at a time: a caller that stops after the first run has only that run's pieces, and the collection
// of the rest gives the remaining runs'.
TEST(RunRestyling, OneRunAtATime) {
  const onestore::Paragraph text = two_runs();
  const std::vector<RestyleSpan> spans = {{2, 4, SpanKind::Link}};
  canvas::RunRestyling restyling(text, spans, std::nullopt, std::nullopt);
  std::vector<StyledPiece> first;
  ASSERT_TRUE(restyling.next_run(first));
  Format link10 = sized(10);
  link10.hyperlink = true;
  EXPECT_EQ(first, (std::vector<StyledPiece>{{"ab", sized(10)}, {"c", link10}, {"", sized(10)}}));
  const std::vector<StyledPiece> rest = canvas::restyled_pieces(restyling);
  ASSERT_EQ(rest.size(), 3u);
  EXPECT_EQ(rest[1].text, "d");
  std::vector<StyledPiece> none;
  EXPECT_FALSE(restyling.next_run(none));
  EXPECT_TRUE(none.empty());
}

}  // namespace restyle_test
}  // namespace
