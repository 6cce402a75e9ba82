#include "canvas/layout/text_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "canvas/layout/tests/layout_fixture.hpp"

namespace {
namespace text_layout_test {

using canvas::InlineBox;
using canvas::LayoutError;
using canvas::TextLayout;
using canvas::testing::font;
using canvas::testing::plain;
using canvas::testing::runs;
using canvas::testing::shared_fonts;

TextLayout lay_out(const canvas::FormattedText& text, float width = 1000, std::vector<InlineBox> boxes = {}) {
  auto laid = canvas::lay_out_text(shared_fonts(), text, boxes, width);
  EXPECT_TRUE(laid) << (laid ? "" : canvas::display_text(laid.error()));
  return laid ? std::move(*laid) : TextLayout{};
}

// The lines are contiguous, start at 0, end at the text's length and stack without gaps.
void expect_well_formed(const TextLayout& layout) {
  ASSERT_FALSE(layout.lines.empty());
  std::uint64_t start = 0;
  float top = 0;
  for (const auto& line : layout.lines) {
    EXPECT_EQ(line.start, start);
    EXPECT_FLOAT_EQ(line.top, top);
    EXPECT_GT(line.height, 0);
    start = line.end;
    top += line.height;
  }
  EXPECT_EQ(start, layout.text->size());
}

TEST(TextLayout, LineBoxesFollowTheMetricsOfEachFamily) {
  // Arimo by hhea, the others by their OS/2 win metrics, all at 2048 units per em.
  const struct {
    const char* family;
    float size;
    float ascent_units;
    float descent_units;
  } cases[] = {
      {"Calibri", 11, 1950, 550}, {"Calibri", 24, 1950, 550},         {"Arial", 11, 1854, 434},
      {"Arial", 7.5f, 1854, 434}, {"Times New Roman", 12, 1825, 443}, {"Courier New", 10, 1705, 615},
  };
  for (const auto& c : cases) {
    const TextLayout layout = lay_out(plain("Hello world", font(c.family, c.size)));
    ASSERT_EQ(layout.lines.size(), 1u) << c.family;
    const auto& line = layout.lines[0];
    EXPECT_NEAR(line.baseline - line.top, c.ascent_units * c.size / 2048, 1e-3) << c.family << " " << c.size;
    EXPECT_NEAR(line.height, (c.ascent_units + c.descent_units) * c.size / 2048, 1e-3) << c.family << " " << c.size;
  }
}

TEST(TextLayout, CalibriIsSetInCarlitoWhenTheSystemHasNoCalibri) {
  const TextLayout layout = lay_out(plain("Calibri text", font("Calibri", 11)));
  const auto& shaped = layout.layout->shaped();
  ASSERT_FALSE(shaped.clusters().empty());
  for (const auto& cluster : shaped.clusters()) {
    ASSERT_NE(cluster.font, nullptr);
    EXPECT_EQ(cluster.font->family(), "Calibri");
  }
  // Carlito's advances: the same text in Arimo is wider.
  const float carlito = shaped.lines()[0].advance;
  const float arimo = lay_out(plain("Calibri text", font("Arial", 11))).layout->shaped().lines()[0].advance;
  EXPECT_LT(carlito, arimo);
}

TEST(TextLayout, ALineOfSeveralSizesIsAsTallAsItsLargestAscentAndDescent) {
  const TextLayout layout =
      lay_out(runs({{"small ", font("Calibri", 8)}, {"big ", font("Calibri", 30)}, {"arial", font("Arial", 12)}}));
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_NEAR(layout.lines[0].baseline, 1950.0f * 30 / 2048, 1e-3);
  EXPECT_NEAR(layout.lines[0].height, 2500.0f * 30 / 2048, 1e-3);
}

TEST(TextLayout, AnEmptyParagraphHasOneLineInTheStyleOfItsRun) {
  const TextLayout layout = lay_out(plain("", font("Calibri", 20)));
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.lines[0].start, 0u);
  EXPECT_EQ(layout.lines[0].end, 0u);
  EXPECT_NEAR(layout.lines[0].height, 2500.0f * 20 / 2048, 1e-3);
  // Without a font the run is Arial.
  EXPECT_NEAR(lay_out(plain("")).lines[0].height, (1854.0f + 434) * 11 / 2048, 1e-3);
}

TEST(TextLayout, WrappedLinesAreContiguousAndStack) {
  const TextLayout layout =
      lay_out(plain("The quick brown fox jumps over the lazy dog and keeps running", font("Calibri", 11)), 80);
  EXPECT_GT(layout.lines.size(), 2u);
  expect_well_formed(layout);
  // Lines break after spaces.
  for (std::size_t l = 0; l + 1 < layout.lines.size(); ++l) EXPECT_EQ((*layout.text)[layout.lines[l].end - 1], ' ');
  // A word wider than the width breaks between characters.
  const TextLayout word = lay_out(plain("Supercalifragilistic", font("Calibri", 11)), 30);
  EXPECT_GT(word.lines.size(), 2u);
  expect_well_formed(word);
}

TEST(TextLayout, AChangeOfStyleInsideAWordIsNoPlaceToBreakOrEndTheWord) {
  onestore::Format bold = font("Calibri", 11);
  bold.bold = true;
  const canvas::FormattedText text =
      runs({{"aaaaaa bb", font("Calibri", 11)}, {"c", bold}, {"d", font("Calibri", 11)}});
  // Wide enough for "aaaaaa bb" and "bbcd", not for "aaaaaa bbc".
  const float first = lay_out(plain("aaaaaa bb", font("Calibri", 11))).layout->shaped().lines()[0].advance;
  const TextLayout layout = lay_out(text, first + 1);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0].end, 7u);
  // The word motions see "bbcd" as one word.
  const auto& words = layout.layout->shaped().shaped().words;
  EXPECT_FALSE(std::any_of(words.begin(), words.end(), [](const auto& w) { return w.offset == 9 || w.offset == 10; }));
  const auto next = ui::move_selection(layout.layout->shaped(), ui::collapsed_at({7, ui::Affinity::Downstream}),
                                       ui::TextMotion::NextWord, false);
  EXPECT_EQ(next.focus.offset, 11u);
}

// The glyphs of each cluster, by the cluster's first byte.
std::map<std::uint32_t, std::vector<std::uint32_t>> cluster_glyphs(const TextLayout& layout) {
  std::map<std::uint32_t, std::vector<std::uint32_t>> out;
  for (const ui::ShapedRun& run : layout.layout->shaped().shaped().runs) {
    std::size_t glyph = 0;
    for (const draw::GlyphCluster& cluster : run.clusters) {
      for (std::uint32_t g = 0; g < cluster.glyph_count; ++g) out[cluster.text_start].push_back(run.glyphs[glyph++].id);
    }
  }
  return out;
}

TEST(TextLayout, LettersJoinAcrossAChangeOfStyle) {
  // Arabic "marhaban" with its fourth letter red, and then bold: the letters keep the forms they take
  // in one run.
  const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";
  onestore::Format red = font("Calibri", 12);
  red.color = 0x0000FFu;
  onestore::Format bold = font("Calibri", 12);
  bold.bold = true;
  const onestore::Format calibri = font("Calibri", 12);
  const auto joined = cluster_glyphs(lay_out(plain(arabic, calibri)));
  for (const onestore::Format& other : {red, bold}) {
    const TextLayout styled =
        lay_out(runs({{arabic.substr(0, 6), calibri}, {arabic.substr(6, 2), other}, {arabic.substr(8), calibri}}));
    EXPECT_EQ(cluster_glyphs(styled), joined);
    const auto& shaped_runs = styled.layout->shaped().shaped().runs;
    ASSERT_EQ(shaped_runs.size(), 3u);
    for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(styled.layout->styles()[r].input_run, r);
  }
  // Apart, the fourth letter starts a word and takes another form: what the comparison above would show.
  EXPECT_NE(cluster_glyphs(lay_out(plain(arabic.substr(0, 6) + "\n" + arabic.substr(6), calibri))).at(7), joined.at(6));
}

TEST(TextLayout, KerningIsOff) {
  // Carlito kerns "To" and "AV"; the canvas sets each letter at its own advance.
  for (const char* pair : {"To", "AV"}) {
    const auto advance = [](std::string text) {
      return lay_out(plain(std::move(text), font("Calibri", 20))).layout->shaped().lines()[0].advance;
    };
    EXPECT_FLOAT_EQ(advance(pair), advance(std::string(1, pair[0])) + advance(std::string(1, pair[1]))) << pair;
  }
}

TEST(TextLayout, AVerticalTabAndALineSeparatorEndALineInsideTheParagraph) {
  const TextLayout layout = lay_out(plain("one\vtwo\xe2\x80\xa8three", font("Calibri", 11)));
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[0].end, 4u);
  EXPECT_EQ(layout.lines[1].end, 10u);
  expect_well_formed(layout);
}

TEST(TextLayout, HardBreaksEndLinesAndATrailingOneLeavesAnEmptyLine) {
  const TextLayout layout = lay_out(plain("one\ntwo\n", font("Calibri", 11)));
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[0].end, 4u);
  EXPECT_EQ(layout.lines[1].end, 8u);
  EXPECT_EQ(layout.lines[2].start, 8u);
  expect_well_formed(layout);
  EXPECT_FLOAT_EQ(layout.lines[2].height, layout.lines[0].height);
}

TEST(TextLayout, SuperscriptAndSubscriptShrinkAndShiftTheirRuns) {
  onestore::Format super = font("Calibri", 12);
  super.superscript = true;
  onestore::Format sub = font("Calibri", 12);
  sub.subscript = true;
  onestore::Format both = super;
  both.subscript = true;
  const struct {
    const char* name;
    onestore::Format format;
    float size;
    float shift;
  } cases[] = {{"superscript", super, 8, 4},
               {"subscript", sub, 8, -0.96f},
               {"both", both, 8, 4},
               {"neither", font("Calibri", 12), 12, 0}};
  for (const auto& c : cases) {
    auto styled =
        canvas::push_run_styles(shared_fonts(), runs({{"x", font("Calibri", 12)}, {"2", c.format}}), {}, 1000);
    ASSERT_TRUE(styled) << c.name;
    ASSERT_EQ(styled->shaped->runs.size(), 2u) << c.name;
    const auto& run = styled->shaped->runs[1];
    EXPECT_FLOAT_EQ(run.size, c.size) << c.name;
    EXPECT_FLOAT_EQ(styled->styles[1].brush.shift, c.shift) << c.name;
    EXPECT_FLOAT_EQ(run.baseline_shift, c.shift) << c.name;
    // Its glyphs are drawn above (or below) the baseline by the shift.
    const auto laid =
        canvas::lay_out_text(shared_fonts(), runs({{"x", font("Calibri", 12)}, {"2", c.format}}), {}, 1000);
    ASSERT_TRUE(laid) << c.name;
    std::vector<float> ys;
    ASSERT_TRUE(laid->layout->walk_runs([&](const draw::GlyphRun& drawn) -> std::expected<void, draw::RenderError> {
      ys.push_back(drawn.glyphs[0].y);
      return {};
    }));
    ASSERT_EQ(ys.size(), 2u) << c.name;
    EXPECT_NEAR(ys[1] - ys[0], -c.shift, 1e-4) << c.name;
  }
}

TEST(TextLayout, BrushesTakeColoursHighlightsAndHyperlinks) {
  onestore::Format automatic;
  automatic.color = 0xFF000000u;
  onestore::Format red;
  red.color = 0x0000FFu;
  red.highlight = 0x00FFFFu;
  onestore::Format link;
  link.hyperlink = true;
  onestore::Format red_link = red;
  red_link.hyperlink = true;
  red_link.strike = true;
  const struct {
    const char* name;
    onestore::Format format;
    canvas::RunBrush brush;
    bool underline;
    bool strike;
  } cases[] = {
      {"automatic", automatic, {}, false, false},
      {"coloured", red, {0x0000FFu, 0x00FFFFu, 0}, false, false},
      {"link", link, {0xFF0000u, std::nullopt, 0}, true, false},
      {"coloured link", red_link, {0x0000FFu, 0x00FFFFu, 0}, true, true},
  };
  for (const auto& c : cases) {
    auto styled = canvas::push_run_styles(shared_fonts(), plain("text", c.format), {}, 1000);
    ASSERT_TRUE(styled) << c.name;
    EXPECT_EQ(styled->styles[0].brush, c.brush) << c.name;
    EXPECT_EQ(styled->styles[0].underline, c.underline) << c.name;
    EXPECT_EQ(styled->styles[0].strike, c.strike) << c.name;
  }
}

TEST(TextLayout, LinesAlignByTheFirstRunsAlignment) {
  const float advance = lay_out(plain("Centre me", font("Calibri", 11))).layout->shaped().lines()[0].advance;
  const struct {
    std::optional<std::uint8_t> alignment;
    float offset;
  } cases[] = {{std::nullopt, 0}, {0, 0}, {1, (300 - advance) / 2}, {2, 300 - advance}, {3, 0}};
  for (const auto& c : cases) {
    onestore::Format format = font("Calibri", 11);
    format.alignment = c.alignment;
    const TextLayout layout = lay_out(plain("Centre me", format), 300);
    EXPECT_NEAR(layout.layout->shaped().lines()[0].x, c.offset, 1e-3) << int(c.alignment.value_or(255));
  }
}

TEST(TextLayout, ARightToLeftParagraphStandsFlushRight) {
  const TextLayout layout = lay_out(plain("שלום עולם", font("Arial", 11)), 300);
  const auto& line = layout.layout->shaped().lines()[0];
  EXPECT_TRUE(line.right_to_left);
  EXPECT_NEAR(line.x + line.advance - line.trailing_advance, 300, 1e-3);
  // Its first character is at the right.
  const auto first = canvas::text_layout_caret(layout, 0, false, 1);
  const auto last = canvas::text_layout_caret(layout, layout.text->size(), false, 1);
  EXPECT_GT(first.x0, last.x0);
}

TEST(TextLayout, InlineBoxesRaiseTheirLineAndAreReportedOnIt) {
  const std::string text = "first line of words \xEF\xBF\xBC after";
  const std::vector<InlineBox> boxes = {{20, 30, 40, 10}};
  const TextLayout layout = lay_out(plain(text, font("Calibri", 11)), 120, boxes);
  expect_well_formed(layout);
  ASSERT_EQ(layout.boxes.size(), 1u);
  const auto& placed = layout.boxes[0];
  EXPECT_EQ(placed.box_index, 0u);
  const auto& line = layout.lines[placed.line];
  EXPECT_LE(line.start, 20u);
  EXPECT_GT(line.end, 20u);
  EXPECT_FLOAT_EQ(line.baseline - line.top, 40);
  EXPECT_FLOAT_EQ(line.height, 50);
  // The box is one cluster: the caret after it is its width to the right.
  const auto before = canvas::text_layout_caret(layout, 20, false, 0);
  const auto after = canvas::text_layout_caret(layout, 23, false, 0);
  EXPECT_NEAR(after.x0 - before.x0, 30, 1e-3);
  EXPECT_NEAR(before.x0, placed.x, 1e-3);

  // A line of nothing but a box is as tall as the box; a box where the text holds no mark covers nothing.
  const TextLayout alone = lay_out(plain("\xEF\xBF\xBC", font("Calibri", 11)), 120, {{0, 10, 5, 2}});
  ASSERT_EQ(alone.lines.size(), 1u);
  EXPECT_FLOAT_EQ(alone.lines[0].height, 7);
  EXPECT_EQ(alone.lines[0].end, 3u);
  const TextLayout unmarked = lay_out(plain("ab", font("Calibri", 11)), 120, {{1, 10, 5, 2}});
  ASSERT_EQ(unmarked.boxes.size(), 1u);
  EXPECT_EQ(unmarked.lines.back().end, 2u);
  // The box stands between the two letters.
  const auto& box_line = unmarked.layout->shaped().lines()[0];
  EXPECT_NEAR(box_line.advance, lay_out(plain("ab", font("Calibri", 11))).layout->shaped().lines()[0].advance + 10,
              1e-3);
}

TEST(TextLayout, ALineOfOnlyAnEmojiIsAsTallAsMgInItsStyle) {
  const TextLayout emoji = lay_out(plain("\xF0\x9F\x98\x80", font("Calibri", 14)));
  const TextLayout mg = lay_out(plain("Mg", font("Calibri", 14)));
  EXPECT_FLOAT_EQ(emoji.lines[0].height, mg.lines[0].height);
  EXPECT_FLOAT_EQ(emoji.lines[0].baseline, mg.lines[0].baseline);
}

TEST(TextLayout, BadWidthsAndSizesAreRefused) {
  const struct {
    const char* name;
    canvas::FormattedText text;
    float width;
    LayoutError error;
  } cases[] = {
      {"zero width", plain("x"), 0, LayoutError::InvalidWidth},
      {"negative width", plain("x"), -5, LayoutError::InvalidWidth},
      {"infinite width", plain("x"), std::numeric_limits<float>::infinity(), LayoutError::InvalidWidth},
      {"no width", plain("x"), std::nanf(""), LayoutError::InvalidWidth},
      {"size 0", plain("x", font("Calibri", 0)), 100, LayoutError::InvalidFontSize},
      {"size 0 of an empty text", plain("", font("Calibri", 0)), 100, LayoutError::InvalidFontSize},
      {"size not a number", plain("x", font("Calibri", std::nanf(""))), 100, LayoutError::InvalidFontSize},
  };
  for (const auto& c : cases) {
    const auto laid = canvas::lay_out_text(shared_fonts(), c.text, {}, c.width);
    ASSERT_FALSE(laid) << c.name;
    EXPECT_EQ(laid.error(), c.error) << c.name;
  }
  // A positive subnormal width passes.
  EXPECT_TRUE(canvas::lay_out_text(shared_fonts(), plain("x"), {}, std::numeric_limits<float>::denorm_min()));
}

TEST(TextLayout, RunsAreShapedInTheirFontOrArialAndCambriaMathFallsBackToStix) {
  canvas::CanvasFonts with_cambria =
      canvas::register_font_substitutes([](std::string_view family) { return family == "Cambria Math"; });
  canvas::CanvasFonts without = canvas::register_font_substitutes([](std::string_view) { return false; });
  const struct {
    std::optional<std::string> font;
    const char* with;
    const char* without;
  } cases[] = {
      {std::nullopt, "Arial", "Arial"},
      {"Calibri", "Calibri", "Calibri"},
      {"Cambria Math", "Cambria Math", "STIX Two Math"},
      {"cambria math", "cambria math", "cambria math"},
  };
  for (const auto& c : cases) {
    onestore::Format format;
    format.font = c.font;
    EXPECT_EQ(canvas::shaping_family(with_cambria, format), c.with);
    EXPECT_EQ(canvas::shaping_family(without, format), c.without);
  }
}

TEST(TextLayout, TextPastTheLastRunTakesTheFirstRunsStyleAndNoRunsAtAllIsOneUnsetRun) {
  canvas::FormattedText short_runs = runs({{"small", font("Calibri", 8)}, {"big", font("Calibri", 30)}});
  short_runs.text += " tail";
  auto styled = canvas::push_run_styles(shared_fonts(), short_runs, {}, 1000);
  ASSERT_TRUE(styled);
  EXPECT_EQ(styled->shaped->runs.back().text_end, short_runs.text.size());
  EXPECT_FLOAT_EQ(styled->shaped->runs.back().size, 8);
  EXPECT_FLOAT_EQ(styled->shaped->runs[1].size, 30);
  const TextLayout none = lay_out(canvas::FormattedText{"no runs", {}});
  EXPECT_NEAR(none.lines[0].height, (1854.0f + 434) * 11 / 2048, 1e-3);
}

TEST(TextLayout, EveryLayoutHasAnIdentityOfItsOwn) {
  const TextLayout a = lay_out(plain("same"));
  const TextLayout b = lay_out(plain("same"));
  EXPECT_NE(a.identity, b.identity);
  EXPECT_GT(b.identity, a.identity);
}

// ---- geometry ---------------------------------------------------------------------------------------

TEST(TextLayoutGeometry, CaretsAtEveryOffsetOfAMixedParagraphSpanTheirLineAndHitBackToTheirOffset) {
  // Latin, Hebrew with digits, Arabic, a surrogate pair and CJK, wrapped over several lines, in a
  // left-to-right and a right-to-left paragraph.
  for (const std::string text :
       {"Mixed שלום 123 עולם text مرحبا بالعالم 😀 and 漢字かな end", "שלום mixed עולם (123) مرحبا text 😀 漢字 סוף"}) {
    SCOPED_TRACE(text);
    const TextLayout layout = lay_out(plain(text, font("Calibri", 12)), 110);
    std::uint32_t exact = 0, shared = 0;
    expect_well_formed(layout);
    ASSERT_GT(layout.lines.size(), 2u);
    const auto units = onestore::utf16_units(text);
    ASSERT_TRUE(units);
    for (std::uint32_t unit = 0; unit <= *units; ++unit) {
      const auto offset = canvas::layout_offset(layout, unit);
      if (!offset) {
        EXPECT_EQ(offset.error(), canvas::EditError::InvalidRange);  // between the halves of the emoji
        continue;
      }
      const auto caret = canvas::text_layout_caret(layout, *offset, false, 1);
      // The caret spans exactly one line box.
      const auto line = std::find_if(layout.lines.begin(), layout.lines.end(),
                                     [&](const canvas::TextLine& l) { return l.top == caret.y0; });
      ASSERT_NE(line, layout.lines.end()) << unit;
      EXPECT_FLOAT_EQ(caret.y1 - caret.y0, line->height) << unit;
      EXPECT_NEAR(caret.x1 - caret.x0, 1, 1e-4) << unit;
      // A click on the caret comes back to the same offset.
      const auto hit = canvas::text_layout_hit(layout, static_cast<float>((caret.x0 + caret.x1) / 2),
                                               static_cast<float>((caret.y0 + caret.y1) / 2));
      const auto back = canvas::model_offset(layout, hit.offset);
      ASSERT_TRUE(back);
      if (*back != unit) {
        // At a change of direction two offsets share one edge; the hit must name a caret there.
        const auto other = canvas::text_layout_caret(layout, hit.offset, hit.affinity == ui::Affinity::Upstream, 1);
        EXPECT_NEAR(other.x0, caret.x0, 0.5) << "offset " << unit << " came back as " << *back;
        EXPECT_EQ(other.y0, caret.y0) << unit;
        ++shared;
      } else {
        ++exact;
      }
    }
    // Edges shared by two offsets are the exception.
    EXPECT_GT(exact, 4 * shared);
  }
}

TEST(TextLayoutGeometry, AnUpstreamCaretAtTheEndOfAWrappedLineStaysOnIt) {
  const TextLayout layout = lay_out(plain("first second third fourth", font("Calibri", 11)), 60);
  ASSERT_GT(layout.lines.size(), 1u);
  const auto boundary = layout.lines[0].end;
  const auto upstream = canvas::text_layout_caret(layout, boundary, true, 1);
  const auto downstream = canvas::text_layout_caret(layout, boundary, false, 1);
  EXPECT_FLOAT_EQ(upstream.y0, layout.lines[0].top);
  EXPECT_FLOAT_EQ(downstream.y0, layout.lines[1].top);
}

TEST(TextLayoutGeometry, AnUpstreamCaretAtTheEndOfAWrappedRightToLeftLineStandsAtItsLeftEnd) {
  const TextLayout layout = lay_out(plain("שלום עולם גדול ויפה מאוד", font("Arial", 11)), 50);
  ASSERT_GT(layout.lines.size(), 1u);
  const auto boundary = layout.lines[0].end;
  const auto upstream = canvas::text_layout_caret(layout, boundary, true, 1);
  EXPECT_FLOAT_EQ(upstream.y0, layout.lines[0].top);
  EXPECT_FLOAT_EQ(upstream.y1, layout.lines[0].top + layout.lines[0].height);
  // The last cluster of the line (its trailing space) is its leftmost; the caret starts at its left edge.
  const auto& clusters = layout.layout->shaped().clusters();
  const auto last =
      std::find_if(clusters.begin(), clusters.end(), [&](const ui::ClusterBox& c) { return c.text_end == boundary; });
  ASSERT_NE(last, clusters.end());
  EXPECT_FLOAT_EQ(upstream.x0, last->x);
  EXPECT_FLOAT_EQ(upstream.x1, last->x + 1);
  const auto downstream = canvas::text_layout_caret(layout, boundary, false, 1);
  EXPECT_FLOAT_EQ(downstream.y0, layout.lines[1].top);
}

TEST(TextLayoutGeometry, AnEmptyParagraphHasACaretAndAHitAtZero) {
  const TextLayout layout = lay_out(plain("", font("Calibri", 11)));
  const auto caret = canvas::text_layout_caret(layout, 0, false, 1);
  EXPECT_FLOAT_EQ(caret.y0, 0);
  EXPECT_FLOAT_EQ(caret.y1, layout.lines[0].height);
  EXPECT_EQ(canvas::text_layout_hit(layout, 50, 5).offset, 0u);
  EXPECT_TRUE(canvas::range_rectangles(layout, 0, 0).empty());
}

TEST(TextLayoutGeometry, HitsFindTheirLineByItsBand) {
  const TextLayout layout = lay_out(plain("first second third fourth", font("Calibri", 11)), 60);
  ASSERT_GT(layout.lines.size(), 1u);
  const auto& first = layout.lines[0];
  // On the boundary: the lower line.
  const auto on_boundary = canvas::text_layout_hit(layout, 0, first.top + first.height);
  EXPECT_EQ(on_boundary.offset, layout.lines[1].start);
  // Below everything: the last line.
  const auto below = canvas::text_layout_hit(layout, 1000, 1e6f);
  EXPECT_EQ(below.offset, layout.text->size());
  // Above everything: the first line.
  EXPECT_EQ(canvas::text_layout_hit(layout, -10, -10).offset, 0u);
}

TEST(TextLayoutGeometry, SelectionsAcrossLinesGiveOneRectangleALineSpanningItsBox) {
  const TextLayout layout = lay_out(plain("first second third fourth fifth", font("Calibri", 11)), 45);
  ASSERT_GE(layout.lines.size(), 3u);
  const std::uint64_t start = 2;
  const std::uint64_t end = layout.lines[2].start + 2;
  const auto rectangles = canvas::range_rectangles(layout, start, end);
  ASSERT_EQ(rectangles.size(), 3u);
  const auto baselines = canvas::range_baselines(layout, start, end);
  ASSERT_EQ(baselines.size(), 3u);
  for (std::size_t l = 0; l < 3; ++l) {
    EXPECT_FLOAT_EQ(rectangles[l].y0, layout.lines[l].top);
    EXPECT_FLOAT_EQ(rectangles[l].y1, layout.lines[l].top + layout.lines[l].height);
    EXPECT_FLOAT_EQ(baselines[l].baseline, layout.lines[l].baseline);
    EXPECT_FLOAT_EQ(baselines[l].x0, rectangles[l].x0);
  }
  // The first segment starts at the caret of its start, the last ends at the caret of its end.
  EXPECT_NEAR(rectangles[0].x0, canvas::text_layout_caret(layout, start, false, 0).x0, 1e-3);
  EXPECT_NEAR(rectangles[2].x1, canvas::text_layout_caret(layout, end, false, 0).x0, 1e-3);
  EXPECT_TRUE(canvas::range_rectangles(layout, 4, 4).empty());
}

TEST(TextLayoutGeometry, OffsetsConvertBetweenTheModelsUnitsAndBytes) {
  const TextLayout layout = lay_out(plain("aé😀b"));
  const struct {
    std::uint32_t unit;
    std::uint64_t byte;
  } cases[] = {{0, 0}, {1, 1}, {2, 3}, {4, 7}, {5, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(canvas::layout_offset(layout, c.unit), c.byte);
    EXPECT_EQ(canvas::model_offset(layout, c.byte), c.unit);
  }
  EXPECT_EQ(canvas::layout_offset(layout, 3).error(), canvas::EditError::InvalidRange);
  EXPECT_EQ(canvas::layout_offset(layout, 6).error(), canvas::EditError::InvalidRange);
  EXPECT_FALSE(canvas::model_offset(layout, 4));
}

// ---- placeholders -----------------------------------------------------------------------------------

TEST(Placeholder, IsAtLeast160By42AndBreaksItsCaptionAt144) {
  const onestore::PageObject object = onestore::Unsupported{};
  onestore::Layout placement;
  placement.x = 10;
  placement.y = 20;
  auto box = canvas::build_text_layout(shared_fonts(), object, placement, 5, 6, "Unsupported content\nRead-only");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->layout.lines.size(), 2u);
  const auto bounds = canvas::placeholder_bounds(*box);
  const auto& last = box->layout.lines.back();
  EXPECT_EQ(bounds, (draw::Rectangle{15, 26, 175, 26 + std::max(42.0f, last.top + last.height + 16)}));
  // A long caption wraps within 144 points.
  auto long_box = canvas::build_text_layout(shared_fonts(), object, {}, 0, 0,
                                            "Image unavailable because its data or dimensions are missing\nRead-only");
  ASSERT_TRUE(long_box);
  EXPECT_GT(long_box->layout.lines.size(), 2u);
  for (const auto& line : long_box->layout.layout->shaped().lines()) {
    EXPECT_LE(line.advance - line.trailing_advance, 144);
  }
  EXPECT_GT(canvas::placeholder_bounds(*long_box).y1, 42);
}

TEST(Placeholder, BadGeometryIsRefused) {
  const onestore::PageObject object = onestore::Unsupported{};
  const auto with = [](auto set) {
    onestore::Layout placement;
    set(placement);
    return placement;
  };
  const struct {
    const char* name;
    onestore::Layout placement;
  } cases[] = {
      {"width 0", with([](onestore::Layout& p) { p.max_width = 0.0f; })},
      {"height negative", with([](onestore::Layout& p) { p.max_height = -1.0f; })},
      {"x infinite", with([](onestore::Layout& p) { p.x = std::numeric_limits<float>::infinity(); })},
  };
  for (const auto& c : cases) {
    auto box = canvas::build_text_layout(shared_fonts(), object, c.placement, 0, 0, "caption");
    ASSERT_FALSE(box) << c.name;
    EXPECT_EQ(box.error(), canvas::EditorError{canvas::editor_error::InvalidGeometry{}}) << c.name;
  }
}

// The fold over a line's glyph runs: the larger value in each place, a NaN giving way, inline boxes
// left to the caller.
TEST(MaxLineExtent, TakesTheLargerOfEachPlace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto text = plain("words", font("Calibri", 11));
  auto styled = canvas::push_run_styles(shared_fonts(), text, {}, 1000);
  ASSERT_TRUE(styled);
  ASSERT_EQ(styled->lines.size(), 1u);
  const auto alone = canvas::max_line_extent(shared_fonts(), *styled, text, styled->lines[0], {0, 0});
  ASSERT_TRUE(alone);
  ASSERT_GT(alone->ascent, 0);
  ASSERT_GT(alone->descent, 0);
  struct Case {
    const char* name;
    canvas::VerticalMetrics initial;
    canvas::VerticalMetrics expected;
  };
  const std::vector<Case> cases = {
      {"zero initial", {0, 0}, *alone},
      {"a larger ascent stays", {100, 0}, {100, alone->descent}},
      {"a larger descent stays", {0, 100}, {alone->ascent, 100}},
      {"NaN gives way", {nan, nan}, *alone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = canvas::max_line_extent(shared_fonts(), *styled, text, styled->lines[0], c.initial);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.expected);
  }

  // A line of one inline box has no glyph run: the initial pair comes back, NaN and all.
  auto box_text = plain("\xEF\xBF\xBC", font("Calibri", 11));
  auto boxed = canvas::push_run_styles(shared_fonts(), box_text, {{0, 30, 40, 10}}, 1000);
  ASSERT_TRUE(boxed);
  const auto boxes_only = canvas::max_line_extent(shared_fonts(), *boxed, box_text, boxed->lines[0], {3, nan});
  ASSERT_TRUE(boxes_only);
  EXPECT_EQ(boxes_only->ascent, 3);
  EXPECT_TRUE(std::isnan(boxes_only->descent));
}

}  // namespace text_layout_test
}  // namespace
