#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ui/text/tests/text_fixture.hpp"
#include "ui/text/text.hpp"

namespace {
namespace text_layout_test {

using ui_text_testing::cluster_at;
using ui_text_testing::family_at;
using ui_text_testing::shape;

// Arabic "marhaban" (five letters, two bytes each), Hebrew "shalom", Chinese "ni hao", a thumbs-up with a
// skin tone (one cluster of eight bytes).
constexpr std::string_view kArabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";
constexpr std::string_view kHebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";
constexpr std::string_view kChinese = "\xe4\xbd\xa0\xe5\xa5\xbd";
constexpr std::string_view kThumbsUp = "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd";

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// A line's trailing white space is found cluster by cluster: ASCII and the rest must agree with the
// Unicode White_Space property.
TEST(TextMeasure, WhiteSpaceFollowsTheUnicodeProperty) {
  const struct {
    const char* text;
    bool white;
  } cases[] = {
      {" ", true},           {"\t\n\v\f\r", true}, {"\x1c", false},          {"a", false},
      {" a", false},         {"", false},            {"\xc2\xa0", true},     {"\xe3\x80\x80", true},
      {"\xc2\x85 ", true},   {"\xe2\x80\x8b", false}, {"\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::is_white_space(c.text), c.white) << c.text;
}

TEST(TextMeasure, HardLineBreaksStartLines) {
  ui::TextContext text = ui::new_text_context();
  const float one_line = shape(text, "ab")->height();
  const float ab = shape(text, "ab")->width();
  const float wider = shape(text, "wide line")->width();
  struct Case {
    const char* name;
    std::string_view content;
    std::size_t lines;
    float width;
  };
  const Case cases[] = {
      {"LF", "ab\nwide line", 2, wider},
      {"CR LF", "wide line\r\nab", 2, wider},
      {"CR", "ab\rab", 2, ab},
      {"line separator", "ab\xe2\x80\xa8wide line", 2, wider},
      {"paragraph separator", "ab\xe2\x80\xa9" "ab", 2, ab},
      {"a break at the end", "ab\n", 2, ab},
      {"two breaks", "ab\n\nab", 3, ab},
  };
  for (const Case& c : cases) {
    const ui::ShapedTextHandle shaped = shape(text, c.content);
    EXPECT_EQ(shaped->lines().size(), c.lines) << c.name;
    EXPECT_FLOAT_EQ(shaped->height(), one_line * static_cast<float>(c.lines)) << c.name;
    EXPECT_EQ(shaped->width(), c.width) << c.name;
    for (std::size_t l = 1; l < shaped->lines().size(); ++l) {
      EXPECT_FLOAT_EQ(shaped->lines()[l].top, one_line * static_cast<float>(l)) << c.name;
    }
  }
}

TEST(TextMeasure, EmptyTextHasNoWidthAndOneLine) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle empty = shape(text, "");
  EXPECT_EQ(empty->width(), 0.0f);
  ASSERT_EQ(empty->lines().size(), 1u);
  EXPECT_FLOAT_EQ(empty->height(), shape(text, "a")->height()) << "a caret still has a line to stand on";
  EXPECT_TRUE(empty->clusters().empty());
  EXPECT_TRUE(ui_text_testing::runs_of(*empty).empty());
  EXPECT_EQ(ui::ui_wrap_text(*empty, ui::kAlignCentre, 50.0f)->lines().size(), 1u);
}

TEST(TextMeasure, WidthIsTheSumOfAdvancesWithTrailingSpace) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle spaced = shape(text, "Hello ");
  float sum = 0;
  for (const ui::ClusterBox& c : spaced->clusters()) sum += c.advance;
  EXPECT_EQ(spaced->width(), sum);
  EXPECT_GT(spaced->width(), shape(text, "Hello")->width());
  EXPECT_EQ(shape(text, "Hello", 1, 26.0f)->width(), 2 * shape(text, "Hello", 1, 13.0f)->width())
      << "advances scale with the size";
}

TEST(Ellipsis, KeepsTheClustersThatFitAndTrimsSpace) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle label = shape(text, "Hello world");
  const float e = shape(text, "\u2026")->width();
  const float hello = shape(text, "Hello")->width();
  const float hello_space = shape(text, "Hello ")->width();
  struct Case {
    const char* name;
    float available;
    std::string_view shown;
  };
  const Case cases[] = {
      {"Hello, the space and the ellipsis", hello_space + e + 0.01f, "Hello\u2026"},
      {"Hello and the ellipsis", hello + e + 0.01f, "Hello\u2026"},
      {"one cluster less", hello + e - 0.01f, "Hell\u2026"},
      {"everything", label->width() + e, "Hello world\u2026"},
      {"less than the ellipsis", e / 2, "\u2026"},
      {"no room", 0.0f, "\u2026"},
      {"less than none", -5.0f, "\u2026"},
  };
  for (const Case& c : cases) {
    const ui::ShapedTextHandle cut = ui::ui_ellipsize_text(text, *label, 1, c.available);
    EXPECT_EQ(cut->text(), c.shown) << c.name;
  }
}

TEST(Ellipsis, CachedUnderTheCutTextWithTheOriginalStyle) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle label = shape(text, "A bold label", 1, 15.0f, true, true);
  const ui::ShapedTextHandle cut = ui::ui_ellipsize_text(text, *label, 1, 40.0f);
  EXPECT_EQ(cut->key().size, 15.0f);
  EXPECT_TRUE(cut->key().bold);
  EXPECT_TRUE(cut->key().italic);
  EXPECT_LE(cut->width(), 40.0f);
  const std::uint64_t shaped = ui::text_shape_count(text);
  EXPECT_EQ(ui::ui_ellipsize_text(text, *label, 2, 40.0f), cut);
  EXPECT_EQ(ui::text_shape_count(text), shaped) << "a settled truncation shapes nothing";
}

std::vector<std::string> line_texts(const ui::ShapedText& shaped) {
  std::vector<std::string> out;
  for (const ui::TextLine& line : shaped.lines()) {
    out.push_back(shaped.text().substr(line.text_start, line.text_end - line.text_start));
  }
  return out;
}

TEST(Wrap, BreaksAtWordsAndAligns) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle label = shape(text, "Hello world");
  const float width = label->width() - 1.0f;
  const float hello = shape(text, "Hello")->width();
  const float world = shape(text, "world")->width();
  const std::uint64_t shaped = ui::text_shape_count(text);

  const ui::ShapedTextHandle start = ui::ui_wrap_text(*label, ui::kAlignStart, width);
  EXPECT_EQ(line_texts(*start), (std::vector<std::string>{"Hello ", "world"}));
  EXPECT_EQ(start->width(), width);
  EXPECT_FLOAT_EQ(start->height(), 2 * label->height());
  EXPECT_EQ(start->lines()[0].x, 0.0f);
  EXPECT_EQ(start->lines()[1].x, 0.0f);

  const ui::ShapedTextHandle centred = ui::ui_wrap_text(*label, ui::kAlignCentre, width);
  EXPECT_FLOAT_EQ(centred->lines()[0].x, (width - hello) / 2) << "the trailing space does not count";
  EXPECT_FLOAT_EQ(centred->lines()[1].x, (width - world) / 2);
  EXPECT_FLOAT_EQ(cluster_at(*centred, 6)->x, (width - world) / 2);

  EXPECT_NE(ui::ui_wrap_text(*label, ui::kAlignStart, width), start) << "wrapped copies are not cached";
  EXPECT_EQ(ui::text_shape_count(text), shaped);
  EXPECT_EQ(label->lines().size(), 1u) << "the shaped text is unchanged";
}

TEST(Wrap, AWordWithoutBreaksBreaksBetweenCharacters) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle word = shape(text, "abcdefghijkl");
  const float width = shape(text, "abc")->width() + 0.5f;
  const ui::ShapedTextHandle wrapped = ui::ui_wrap_text(*word, ui::kAlignStart, width);
  const auto lines = line_texts(*wrapped);
  ASSERT_GE(lines.size(), 3u);
  std::string joined;
  for (const auto& l : lines) joined += l;
  EXPECT_EQ(joined, "abcdefghijkl");
  for (const ui::TextLine& line : wrapped->lines()) EXPECT_LE(line.advance, width);

  // A width smaller than any cluster still puts one cluster on each line.
  const ui::ShapedTextHandle narrow = ui::ui_wrap_text(*word, ui::kAlignStart, 0.5f);
  EXPECT_EQ(narrow->lines().size(), 12u);
}

TEST(Wrap, RightToLeftLinesEndAtTheRightEdge) {
  ui::TextContext text = ui::new_text_context();
  const std::string two_words = cat({kArabic, " ", kArabic});
  const ui::ShapedTextHandle arabic = shape(text, two_words);
  const float width = arabic->width() - 1.0f;
  const ui::ShapedTextHandle wrapped = ui::ui_wrap_text(*arabic, ui::kAlignStart, width);
  ASSERT_EQ(wrapped->lines().size(), 2u);
  for (const ui::TextLine& line : wrapped->lines()) {
    EXPECT_TRUE(line.right_to_left);
    EXPECT_FLOAT_EQ(line.x + line.advance, width);
  }
  // A line wider than the wrap width keeps its right edge.
  const ui::ShapedTextHandle narrow = ui::ui_wrap_text(*shape(text, kArabic), ui::kAlignStart, 5.0f);
  for (const ui::TextLine& line : narrow->lines()) EXPECT_FLOAT_EQ(line.x + line.advance, 5.0f);
}

TEST(Wrap, SpaceEndingALineStaysAtItsEnd) {
  ui::TextContext text = ui::new_text_context();
  // The space between the Arabic words runs right to left with them; where the line breaks after it, it
  // takes the paragraph's direction and stands at the line's right end, not inside the Arabic.
  const std::string content = cat({"ab ", kArabic, " ", kArabic});
  const ui::ShapedTextHandle shaped = shape(text, content);
  const float width = shape(text, cat({"ab ", kArabic, " "}))->width() + 1.0f;
  const ui::ShapedTextHandle wrapped = ui::ui_wrap_text(*shaped, ui::kAlignStart, width);
  ASSERT_EQ(wrapped->lines().size(), 2u);
  const ui::TextLine& first = wrapped->lines()[0];
  const ui::ClusterBox* space = cluster_at(*wrapped, static_cast<std::uint32_t>(3 + kArabic.size()));
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->line, 0u);
  EXPECT_FLOAT_EQ(space->x + space->advance, first.x + first.advance);
  // Unwrapped, the same space stays between the Arabic words.
  const ui::ClusterBox* inside = cluster_at(*shaped, static_cast<std::uint32_t>(3 + kArabic.size()));
  EXPECT_LT(inside->x + inside->advance, shaped->width() - 1.0f);
}

// "ab", an object of 20 points standing for U+FFFC, "cd": one paragraph assembled from two shaped texts,
// as a caller with objects inside its lines builds it.
ui::ShapedParagraphs with_object(ui::TextContext& text, float object_width) {
  ui::ShapedParagraphs out;
  out.text = "ab\xEF\xBF\xBC" "cd";
  out.runs.push_back(shape(text, "ab")->shaped().runs.at(0));
  ui::ShapedRun object;
  object.text_start = 2;
  object.text_end = 5;
  object.glyphs.push_back({0, 0, 0});
  object.advances.push_back(object_width);
  object.clusters.push_back({2, 5, 1});
  out.runs.push_back(std::move(object));
  ui::ShapedRun cd = shape(text, "cd")->shaped().runs.at(0);
  cd.text_start += 5;
  cd.text_end += 5;
  for (draw::GlyphCluster& c : cd.clusters) {
    c.text_start += 5;
    c.text_end += 5;
  }
  out.runs.push_back(std::move(cd));
  out.breaks = {2, 5};
  out.paragraphs.push_back({0, 7, 0, 3, false});
  return out;
}

std::vector<std::string> line_texts(const ui::ShapedParagraphs& shaped, const ui::LineLayout& layout) {
  std::vector<std::string> out;
  for (const ui::TextLine& line : layout.lines) {
    out.push_back(shaped.text.substr(line.text_start, line.text_end - line.text_start));
  }
  return out;
}

TEST(LineBreaking, ForcedBreaksEndLinesInsideAParagraph) {
  ui::TextContext text = ui::new_text_context();
  const float wide = std::numeric_limits<float>::max();
  const struct {
    const char* name;
    std::vector<std::uint32_t> forced;
    std::vector<std::string> lines;
  } cases[] = {
      {"none", {}, {"ab cd"}},
      {"after the space", {3}, {"ab ", "cd"}},
      {"inside a word", {1}, {"a", "b cd"}},
      {"two", {1, 4}, {"a", "b c", "d"}},
      {"at the paragraph's end", {5}, {"ab cd"}},
  };
  for (const auto& c : cases) {
    ui::ShapedParagraphs paragraphs = shape(text, "ab cd")->shaped();
    paragraphs.forced_breaks = c.forced;
    EXPECT_EQ(line_texts(paragraphs, ui::lay_out_lines(paragraphs, wide, ui::kAlignStart, wide)), c.lines) << c.name;
  }
}

TEST(LineBreaking, AnObjectBreaksAndMovesWithTheTextButIsNotDrawn) {
  ui::TextContext text = ui::new_text_context();
  const auto paragraphs = std::make_shared<const ui::ShapedParagraphs>(with_object(text, 20));
  const float ab = shape(text, "ab")->width();
  const float cd = shape(text, "cd")->width();
  const ui::LineLayout one = ui::lay_out_lines(*paragraphs, 1000, ui::kAlignStart, 1000);
  ASSERT_EQ(one.lines.size(), 1u);
  ASSERT_EQ(one.lines[0].pieces.size(), 3u);
  EXPECT_FLOAT_EQ(one.lines[0].pieces[1].x, ab);
  EXPECT_FLOAT_EQ(one.lines[0].advance, ab + 20 + cd);

  // Too narrow for all of it: the line breaks after the object, at its break chance.
  ui::LineLayout two = ui::lay_out_lines(*paragraphs, ab + 20 + 0.5f, ui::kAlignStart, ab + 20 + 0.5f);
  EXPECT_EQ(line_texts(*paragraphs, two), (std::vector<std::string>{"ab\xEF\xBF\xBC", "cd"}));

  // The walk gives the two runs of text only, each glyph where its line puts it.
  const ui::ShapedText shaped(paragraphs, std::move(one.lines), ui::TextKey{}, one.width, one.height);
  const auto runs = ui_text_testing::runs_of(shaped);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text_start, 0u);
  EXPECT_EQ(runs[1].text_start, 5u);
  EXPECT_FLOAT_EQ(runs[1].glyphs.front().x, ab + 20);
}

TEST(LineBreaking, LinesAlignToTheBoxByTheParagraphsDirection) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle latin = shape(text, "Hello world");
  const ui::ShapedTextHandle arabic = shape(text, cat({kArabic, " ", kArabic}));
  const float hello = shape(text, "Hello")->width();
  const float space = shape(text, " ")->width();
  const float box = 400;
  const float latin_width = latin->width() - 1.0f;
  const float arabic_width = arabic->width() - 1.0f;
  const struct {
    const char* name;
    const ui::ShapedText* shaped;
    float max_width;
    std::uint8_t alignment;
    float first_x;  // the first line's left edge, trailing white space included
  } cases[] = {
      {"start, left to right", latin.get(), latin_width, ui::kAlignStart, 0},
      {"centre, left to right", latin.get(), latin_width, ui::kAlignCentre, (box - hello) / 2},
      {"end, left to right", latin.get(), latin_width, ui::kAlignEnd, box - hello},
      {"other values align to the start", latin.get(), latin_width, 3, 0},
      // Right to left, the first line's trailing space stands at its left end and hangs past the content.
      {"start, right to left", arabic.get(), arabic_width, ui::kAlignStart,
       box - shape(text, kArabic)->width() - space},
      {"end, right to left", arabic.get(), arabic_width, ui::kAlignEnd, -space},
  };
  for (const auto& c : cases) {
    const ui::LineLayout layout = ui::lay_out_lines(c.shaped->shaped(), c.max_width, c.alignment, box);
    ASSERT_EQ(layout.lines.size(), 2u) << c.name;
    EXPECT_NEAR(layout.lines[0].x, c.first_x, 1e-3) << c.name;
    EXPECT_EQ(layout.width, box) << c.name;
  }
}

// Glyph ids in text order of clusters, one list per cluster.
std::vector<std::vector<std::uint32_t>> glyphs_by_cluster(const ui::ShapedParagraphs& shaped) {
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> clusters;
  for (const ui::ShapedRun& run : shaped.runs) {
    std::size_t glyph = 0;
    for (const draw::GlyphCluster& cluster : run.clusters) {
      clusters.push_back({cluster.text_start, {}});
      for (std::uint32_t g = 0; g < cluster.glyph_count; ++g) clusters.back().second.push_back(run.glyphs[glyph++].id);
    }
  }
  std::sort(clusters.begin(), clusters.end());
  std::vector<std::vector<std::uint32_t>> out;
  for (auto& [start, ids] : clusters) out.push_back(std::move(ids));
  return out;
}

ui::TextStyle style(std::vector<std::string> families, float size, bool bold = false) {
  ui::TextStyle out;
  out.families = std::move(families);
  out.size = size;
  out.bold = bold;
  return out;
}

TEST(StyledText, EachSpanTakesItsStyleAndTagsItsRuns) {
  ui::TextContext text = ui::new_text_context();
  const ui::TextStyle styles[] = {style({"DejaVu Sans"}, 10), style({"No Such Family", "DejaVu Serif"}, 20, true)};
  const struct {
    const char* name;
    std::vector<ui::StyledSpan> spans;
    std::vector<std::uint32_t> run_spans;
    std::vector<std::string> families;
    std::vector<float> sizes;
  } cases[] = {
      {"two spans", {{2, 0}, {4, 1}}, {0, 1}, {"DejaVu Sans", "DejaVu Serif"}, {10, 20}},
      {"past the last span, the first", {{2, 1}}, {0}, {"DejaVu Serif"}, {20}},
      {"no spans, the first style", {}, {0}, {"DejaVu Sans"}, {10}},
      {"a style that is not there, the first", {{4, 7}}, {0}, {"DejaVu Sans"}, {10}},
  };
  for (const auto& c : cases) {
    const auto shaped = ui::ui_shape_styled_text(text, {"abcd", styles, c.spans, {}, std::nullopt});
    std::vector<std::uint32_t> run_spans;
    std::vector<std::string> families;
    std::vector<float> sizes;
    for (const ui::ShapedRun& run : shaped->runs) {
      run_spans.push_back(run.span);
      families.push_back(run.font->family());
      sizes.push_back(run.size);
      EXPECT_FALSE(run.synthetic_bold) << c.name << ": DejaVu Serif has a bold face";
    }
    EXPECT_EQ(run_spans, c.run_spans) << c.name;
    EXPECT_EQ(families, c.families) << c.name;
    EXPECT_EQ(sizes, c.sizes) << c.name;
  }
}

TEST(StyledText, LettersJoinAndWordsGoOnAcrossSpans) {
  ui::TextContext text = ui::new_text_context();
  const ui::TextStyle styles[] = {style({}, 13), style({}, 13, true)};
  // Arabic "marhaban" with its fourth letter (bytes 6 to 8) in a span of its own.
  const ui::StyledSpan spans[] = {{6, 0}, {8, 1}, {10, 0}};
  const auto styled = ui::ui_shape_styled_text(text, {kArabic, styles, spans, {}, std::nullopt});
  EXPECT_EQ(styled->runs.size(), 3u);
  const auto bold = ui::ui_shape_styled_text(text, {kArabic, std::span(styles).subspan(1), {}, {}, std::nullopt});
  const std::vector<std::vector<std::uint32_t>> plain = glyphs_by_cluster(shape(text, kArabic)->shaped());
  EXPECT_EQ(glyphs_by_cluster(*styled)[3], glyphs_by_cluster(*bold)[3]) << "the medial form";
  EXPECT_EQ(glyphs_by_cluster(*styled)[2], plain[2]) << "the letter before joins it";
  EXPECT_NE(glyphs_by_cluster(shape(text, kArabic.substr(6))->shaped())[0], glyphs_by_cluster(*bold)[3])
      << "alone it takes another form";

  // A change of style inside a word is no line-break chance and no word boundary.
  const ui::StyledSpan word_spans[] = {{2, 0}, {4, 1}, {9, 0}};
  const auto words = ui::ui_shape_styled_text(text, {"abcd efg", styles, word_spans, {}, std::nullopt});
  EXPECT_EQ(words->breaks, (std::vector<std::uint32_t>{0, 5, 8}));
  std::vector<std::uint32_t> boundaries;
  for (const auto& w : words->words) boundaries.push_back(w.offset);
  EXPECT_EQ(boundaries, (std::vector<std::uint32_t>{0, 4, 5, 8}));
}

TEST(StyledText, ASpaceLeavingARightToLeftWordTakesTheFaceOfTheTextAfterIt) {
  ui::TextContext text = ui::new_text_context();
  const std::string content = cat({kArabic, " back"});
  const auto family_of = [](const ui::ShapedParagraphs& shaped, std::uint32_t at) {
    for (const ui::ShapedRun& run : shaped.runs) {
      if (run.text_start <= at && at < run.text_end) return run.font->family();
    }
    return std::string("(none)");
  };
  // DejaVu Serif has no Arabic letters.
  const ui::TextStyle styles[] = {style({"DejaVu Serif"}, 13)};
  const auto styled = ui::ui_shape_styled_text(text, {content, styles, {}, {}, false});
  EXPECT_EQ(family_of(*styled, 10), family_of(*styled, 11));
  EXPECT_NE(family_of(*styled, 10), family_of(*styled, 0));
  // A text of one style keeps the face before a common character whatever its direction.
  const ui::ShapedParagraphs& one_style = shape(text, content, 1, 13.0f, false, false, "DejaVu Serif")->shaped();
  EXPECT_EQ(family_of(one_style, 10), family_of(one_style, 0));
}

TEST(StyledText, FeaturesAndDirectionApplyToTheWholeText) {
  ui::TextContext text = ui::new_text_context();
  const ui::TextStyle styles[] = {style({"DejaVu Sans"}, 20)};
  const ui::FontFeature no_kerning[] = {{ui::font_feature_tag("kern"), 0}};
  const auto width = [](const ui::ShapedParagraphs& shaped) {
    float sum = 0;
    for (const ui::ShapedRun& run : shaped.runs) {
      for (float advance : run.advances) sum += advance;
    }
    return sum;
  };
  const auto kerned = ui::ui_shape_styled_text(text, {"AVAV", styles, {}, {}, std::nullopt});
  const auto unkerned = ui::ui_shape_styled_text(text, {"AVAV", styles, {}, no_kerning, std::nullopt});
  const auto apart = ui::ui_shape_styled_text(text, {"A", styles, {}, {}, std::nullopt});
  const auto v = ui::ui_shape_styled_text(text, {"V", styles, {}, {}, std::nullopt});
  EXPECT_LT(width(*kerned), width(*unkerned));
  EXPECT_FLOAT_EQ(width(*unkerned), 2 * (width(*apart) + width(*v)));

  EXPECT_FALSE(ui::ui_shape_styled_text(text, {"abc", styles, {}, {}, std::nullopt})->paragraphs[0].right_to_left);
  const auto given = ui::ui_shape_styled_text(text, {"abc", styles, {}, {}, true});
  EXPECT_TRUE(given->paragraphs[0].right_to_left);
  EXPECT_EQ(given->runs[0].level, 2) << "left-to-right text inside a right-to-left paragraph";
  EXPECT_EQ(ui::ui_shape_styled_text(text, {kArabic, styles, {}, {}, false})->runs[0].level, 1);
}

TEST(Fallback, EachClusterFromAFaceThatCoversIt) {
  ui::TextContext text = ui::new_text_context();
  const std::string mixed = cat({"Hi ", kArabic, " ", kHebrew, " ", kChinese, " ", kThumbsUp, " ok"});
  const ui::ShapedTextHandle shaped = shape(text, mixed);
  const auto at = [&](std::string_view part) { return static_cast<std::uint32_t>(mixed.find(part)); };
  struct Case {
    const char* name;
    std::uint32_t offset;
    const char* family;
  };
  const Case cases[] = {
      {"Latin", 0, "Noto Sans"},
      {"Arabic", at(kArabic), "Noto Sans Arabic"},
      {"Arabic, last letter", at(kArabic) + 8, "Noto Sans Arabic"},
      {"Hebrew", at(kHebrew), "Noto Sans Hebrew"},
      {"Chinese", at(kChinese), "Noto Sans CJK SC"},
      {"emoji", at(kThumbsUp), "Noto Color Emoji"},
      // Emoji belong to no script, so the script before them still chooses; the colour face's wide space
      // is never used for text.
      {"the space after the emoji", at(kThumbsUp) + 8, "Noto Sans CJK SC"},
      {"Latin again", at(" ok") + 1, "Noto Sans"},
  };
  for (const Case& c : cases) EXPECT_EQ(family_at(*shaped, c.offset), c.family) << c.name;

  // The skin-toned thumb is one cluster, and the colour strike is scaled to the size asked for.
  const ui::ClusterBox* thumb = cluster_at(*shaped, at(kThumbsUp));
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->text_end - thumb->text_start, 8u);
  EXPECT_GT(thumb->advance, 13.0f);
  EXPECT_LT(thumb->advance, 20.0f);
  const ui::ShapedTextHandle large = shape(text, kThumbsUp, 1, 26.0f);
  EXPECT_FLOAT_EQ(large->clusters()[0].advance, 2 * shape(text, kThumbsUp, 1, 13.0f)->clusters()[0].advance);

  // Every cluster has a face, and together the clusters cover the text.
  std::uint32_t next = 0;
  for (const ui::ClusterBox& c : shaped->clusters()) {
    EXPECT_EQ(c.text_start, next);
    EXPECT_NE(c.font, nullptr);
    next = c.text_end;
  }
  EXPECT_EQ(next, mixed.size());
}

TEST(Fallback, SystemFamiliesAndStyles) {
  ui::TextContext text = ui::new_text_context();
  struct Case {
    const char* name;
    std::optional<std::string_view> family;
    bool bold;
    bool italic;
    const char* file;  // the end of the face's path
    bool synthetic_bold;
  };
  const Case cases[] = {
      {"default", std::nullopt, false, false, "/NotoSans-Regular.ttf", false},
      {"bold", std::nullopt, true, false, "/NotoSans-Bold.ttf", false},
      {"italic", std::nullopt, false, true, "/NotoSans-Italic.ttf", false},
      {"a system family", "DejaVu Sans", false, false, "/DejaVuSans.ttf", false},
      {"a system family, bold", "DejaVu Sans", true, false, "/DejaVuSans-Bold.ttf", false},
      {"a family nobody has", "No Such Family", false, false, "/NotoSans-Regular.ttf", false},
  };
  for (const Case& c : cases) {
    const ui::ShapedTextHandle shaped = shape(text, "Text", 1, 13.0f, c.bold, c.italic, c.family);
    const ui::ClusterBox* first = cluster_at(*shaped, 0);
    ASSERT_NE(first, nullptr) << c.name;
    const std::string& path = first->font->path();
    EXPECT_TRUE(path.ends_with(c.file)) << c.name << ": " << path;
    const auto runs = ui_text_testing::runs_of(*shaped);
    ASSERT_EQ(runs.size(), 1u) << c.name;
    EXPECT_EQ(runs[0].bold, c.synthetic_bold) << c.name;
    EXPECT_FALSE(runs[0].italic) << c.name;
  }
}

TEST(Bidi, RunsInVisualOrder) {
  ui::TextContext text = ui::new_text_context();
  struct Case {
    const char* name;
    std::string content;
    bool right_to_left;
    std::vector<std::string> runs;  // left to right
  };
  const Case cases[] = {
      // The space between Arabic and Latin takes the paragraph's direction; it stays in the Arabic face
      // it follows, so it is a run of its own.
      {"Arabic inside Latin", cat({"abc ", kArabic, " def"}), false, {"abc ", std::string(kArabic), " ", "def"}},
      {"Latin inside Arabic", cat({kArabic, " abc"}), true, {"abc", std::string(kArabic) + " "}},
      {"numbers after Arabic", cat({"x ", kArabic, " 123"}), false, {"x ", "123", std::string(kArabic) + " "}},
  };
  for (const Case& c : cases) {
    const ui::ShapedTextHandle shaped = shape(text, c.content);
    ASSERT_EQ(shaped->lines().size(), 1u) << c.name;
    EXPECT_EQ(shaped->lines()[0].right_to_left, c.right_to_left) << c.name;
    std::vector<std::string> runs;
    float x = -1;
    for (const auto& run : ui_text_testing::runs_of(*shaped)) {
      runs.push_back(c.content.substr(run.text_start, run.text_end - run.text_start));
      EXPECT_GE(run.glyphs.front().x, x) << c.name;
      x = run.glyphs.front().x;
    }
    EXPECT_EQ(runs, c.runs) << c.name;
  }
}

TEST(Bidi, RightToLeftClustersRunLeftwards) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle shaped = shape(text, kArabic);
  float previous_x = 1e9f;
  for (std::uint32_t at = 0; at < kArabic.size(); at += 2) {
    const ui::ClusterBox* c = cluster_at(*shaped, at);
    ASSERT_NE(c, nullptr) << at;
    EXPECT_TRUE(c->right_to_left);
    EXPECT_LT(c->x, previous_x) << at;
    previous_x = c->x;
  }
  EXPECT_FLOAT_EQ(cluster_at(*shaped, 0)->x + cluster_at(*shaped, 0)->advance, shaped->width());
}

TEST(GlyphSource, WalkStopsAtTheFirstError) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle shaped = shape(text, cat({"abc ", kArabic, " def\nsecond line"}));
  std::size_t all = ui_text_testing::runs_of(*shaped).size();
  ASSERT_GE(all, 4u);
  std::size_t visits = 0;
  const auto walked = shaped->walk_runs([&](const draw::GlyphRun&) -> std::expected<void, draw::RenderError> {
    if (++visits == 2) return std::unexpected(draw::render_error(draw::RenderErrorKind::AtlasFull));
    return {};
  });
  ASSERT_FALSE(walked.has_value());
  EXPECT_EQ(walked.error().kind, draw::RenderErrorKind::AtlasFull);
  EXPECT_EQ(visits, 2u);
  EXPECT_EQ(shaped->type_identity(), ui::ShapedText::kTypeIdentity);
}

TEST(GlyphSource, RunsStandOnTheirLinesBaselines) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle shaped = shape(text, "first\nsecond");
  const auto runs = ui_text_testing::runs_of(*shaped);
  ASSERT_EQ(runs.size(), 2u);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ui::TextLine& line = shaped->lines()[i];
    EXPECT_EQ(runs[i].top, line.top);
    EXPECT_EQ(runs[i].height, line.height);
    EXPECT_EQ(runs[i].size, 13.0f);
    EXPECT_GT(line.baseline, line.top);
    EXPECT_LT(line.baseline, line.top + line.height);
    for (const draw::PlacedGlyph& g : runs[i].glyphs) EXPECT_EQ(g.y, line.baseline);
  }
  EXPECT_EQ(runs[1].glyphs.front().x, 0.0f);
}

TEST(TextMeasure, OddSizesAndBytesShapeWithoutHarm) {
  ui::TextContext text = ui::new_text_context();
  struct Case {
    const char* name;
    float size;
    bool empty;  // nothing wide or tall
  };
  const Case sizes[] = {
      {"zero", 0.0f, true},
      {"negative", -4.0f, true},
      {"no number", std::numeric_limits<float>::quiet_NaN(), true},
      {"infinite", std::numeric_limits<float>::infinity(), true},
      {"tiny", 0.01f, false},
      {"huge", 5000.0f, false},
  };
  for (const Case& c : sizes) {
    const ui::ShapedTextHandle shaped = shape(text, "Size", 1, c.size);
    EXPECT_EQ(shaped->width() == 0.0f, c.empty) << c.name;
    EXPECT_TRUE(std::isfinite(shaped->width()) && std::isfinite(shaped->height())) << c.name;
    EXPECT_EQ(shape(text, "Size", 1, c.size), shaped) << c.name << ": the key compares equal to itself";
  }
  // Bytes that are not UTF-8 still make clusters that cover the text, and wrapping them places them.
  const std::string broken = "ab\xff\xfe" "cd\xe2\x82";
  const ui::ShapedTextHandle shaped = shape(text, broken);
  std::uint32_t next = 0;
  for (const ui::ClusterBox& c : shaped->clusters()) {
    EXPECT_EQ(c.text_start, next);
    next = c.text_end;
  }
  EXPECT_EQ(next, broken.size());
  for (float width : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    const ui::ShapedTextHandle wrapped = ui::ui_wrap_text(*shaped, ui::kAlignCentre, width);
    for (const ui::TextLine& line : wrapped->lines()) EXPECT_TRUE(std::isfinite(line.x)) << width;
  }
}

}  // namespace text_layout_test
}  // namespace
