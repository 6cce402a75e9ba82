// Texts put together at random from pieces of many kinds (scripts, emoji, combining marks, joiners,
// line breaks, bytes that are not UTF-8), shaped, wrapped at several widths and walked through every
// position and motion: what must hold for any text, checked where a slip would read out of bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ui/text/selection.hpp"
#include "ui/text/tests/text_fixture.hpp"

namespace {
namespace text_invariants_test {

constexpr const char* kPieces[] = {
    "a",  "Word", " ",  "  ", "\xd9\x85\xd8\xb1",  "\xd7\xa9\xd7\x9c", "\xe4\xbd\xa0", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd",
    "e\xcc\x81", "\n", "\r\n", "\xe2\x80\x8d", "123", "\xff", "\t", "\xe2\x80\xa8", ",", "\xef\xb8\x8f",
};

std::string random_text(std::mt19937& random) {
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::string out;
  for (int n = length(random); n > 0; --n) out += kPieces[piece(random)];
  return out;
}

bool finite(const draw::Rectangle& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

void check(const ui::ShapedText& shaped, const std::string& name) {
  const auto length = static_cast<std::uint32_t>(shaped.text().size());
  // Clusters: in order, apart, inside the text.
  std::uint32_t previous_end = 0;
  for (const ui::ClusterBox& c : shaped.clusters()) {
    ASSERT_LE(previous_end, c.text_start) << name;
    ASSERT_LT(c.text_start, c.text_end) << name;
    ASSERT_LE(c.text_end, length) << name;
    ASSERT_LT(c.line, shaped.lines().size()) << name;
    ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.advance)) << name;
    previous_end = c.text_end;
  }
  // The walk hands out every glyph once, each run's clusters inside the text.
  std::size_t glyphs = 0;
  const auto walked = shaped.walk_runs([&](const draw::GlyphRun& run) -> std::expected<void, draw::RenderError> {
    std::uint32_t counted = 0;
    for (const draw::GlyphCluster& c : run.clusters) {
      EXPECT_LE(c.text_end, run.text.size()) << name;
      counted += c.glyph_count;
    }
    EXPECT_EQ(counted, run.glyphs.size()) << name;
    for (const draw::PlacedGlyph& g : run.glyphs) EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y)) << name;
    glyphs += run.glyphs.size();
    return {};
  });
  ASSERT_TRUE(walked.has_value()) << name;
  std::size_t expected = 0;
  for (const ui::TextLine& line : shaped.lines()) {
    for (const ui::LinePiece& piece : line.pieces) expected += piece.glyph_count;
  }
  EXPECT_EQ(glyphs, expected) << name;

  // Every offset and every motion from it stays in the text.
  const ui::TextMotion motions[] = {ui::TextMotion::VisualLeft, ui::TextMotion::VisualRight,
                                    ui::TextMotion::PreviousWord, ui::TextMotion::NextWord,
                                    ui::TextMotion::LineStart,   ui::TextMotion::LineEnd,
                                    ui::TextMotion::TextStart,   ui::TextMotion::TextEnd};
  for (std::uint32_t offset = 0; offset <= length + 1; ++offset) {
    for (ui::Affinity affinity : {ui::Affinity::Upstream, ui::Affinity::Downstream}) {
      const ui::TextPosition at = ui::position_at_offset(shaped, offset, affinity);
      ASSERT_LE(at.offset, length) << name;
      EXPECT_TRUE(finite(ui::caret_rectangle(shaped, at, 1))) << name;
      for (ui::TextMotion motion : motions) {
        const ui::TextSelection moved = ui::move_selection(shaped, ui::collapsed_at(at), motion, true);
        EXPECT_LE(moved.focus.offset, length) << name;
      }
      for (const auto& r : ui::selection_rectangles(shaped, {ui::TextPosition{0}, at, std::nullopt})) {
        EXPECT_TRUE(finite(r)) << name;
      }
    }
    if (const auto range = ui::cluster_range_at(shaped, offset)) {
      EXPECT_LE(range->start, offset) << name;
      EXPECT_LT(offset, range->end) << name;
      EXPECT_LE(range->end, length) << name;
    }
  }
  for (float x : {-5.0f, 0.0f, 7.0f, 1e6f}) {
    for (float y : {-5.0f, 5.0f, 1e6f}) {
      EXPECT_LE(ui::position_at_point(shaped, x, y).offset, length) << name;
      for (std::uint8_t clicks : {0, 1, 2}) {
        EXPECT_LE(ui::selection_at_point(shaped, x, y, clicks).end(), length) << name;
      }
    }
  }
}

TEST(TextInvariants, HoldForRandomTexts) {
  std::mt19937 random(20261219);
  ui::TextContext text = ui::new_text_context();
  for (int i = 0; i < 150; ++i) {
    const std::string content = random_text(random);
    const ui::ShapedTextHandle shaped = ui_text_testing::shape(text, content, static_cast<std::uint64_t>(i));
    const std::string name = "text " + std::to_string(i);
    check(*shaped, name);
    for (float width : {0.0f, 12.0f, 40.0f, std::numeric_limits<float>::infinity()}) {
      for (std::uint8_t alignment : {ui::kAlignStart, ui::kAlignCentre}) {
        check(*ui::ui_wrap_text(*shaped, alignment, width), name + " wrapped at " + std::to_string(width));
      }
    }
    EXPECT_FALSE(ui::ui_ellipsize_text(text, *shaped, static_cast<std::uint64_t>(i), 20.0f)->text().empty());
    ui::evict_stale_text(text, static_cast<std::uint64_t>(i));
  }
}

}  // namespace text_invariants_test
}  // namespace
