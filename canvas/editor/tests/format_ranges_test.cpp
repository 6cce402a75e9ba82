// Reformatting a range of one paragraph's text: runs cut at the range's ends, the change inside only,
// equal neighbours joined by all 23 fields, and each fixed change.
#include "canvas/editor/format/ranges.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "canvas/document/tests/fixture.hpp"

namespace {
namespace format_ranges_test {

using namespace canvas;
using canvas::testing::pieces;
using onestore::Format;

Format sized(float size) {
  Format f;
  f.font_size = size;
  return f;
}
Format linked(Format f) {
  f.hyperlink = true;
  return f;
}
// What link_range makes of a run: a link's visible label.
Format labelled(Format f) {
  f.hidden = false;
  f.hyperlink = true;
  f.hyperlink_label = true;
  return f;
}
Format with_bold_false() {
  Format f;
  f.bold = false;
  return f;
}
Format centred(Format f) {
  f.alignment = 1;
  return f;
}

// Each run as its end and format.
std::vector<std::pair<std::uint64_t, Format>> runs(const FormattedText& text) {
  std::vector<std::pair<std::uint64_t, Format>> out;
  for (const onestore::Span& span : text.spans) out.emplace_back(span.end, span.format);
  return out;
}

TEST(ReformatRange, CutsChangesAndJoins) {
  const FormattedText plain = pieces({{"hello world", Format{}}});
  const FormattedText two_sizes = pieces({{"hello", sized(11.0f)}, {" world", sized(14.0f)}});
  struct Case {
    const char* name;
    std::function<FormattedText()> change;
    std::vector<std::pair<std::uint64_t, Format>> expected;
  };
  const std::vector<Case> cases{
      {"a link over the end of one run", [&] { return link_range(plain, 6, 11); },
       {{6, Format{}}, {11, labelled(Format{})}}},
      {"a link over the rest joins the two", [&] { return link_range(link_range(plain, 6, 11), 0, 6); },
       {{11, labelled(Format{})}}},
      {"a link across two runs of two sizes", [&] { return link_range(two_sizes, 3, 8); },
       {{3, sized(11.0f)}, {5, labelled(sized(11.0f))}, {8, labelled(sized(14.0f))}, {11, sized(14.0f)}}},
      {"an empty range changes nothing", [&] { return link_range(two_sizes, 4, 4); }, runs(two_sizes)},
      {"an empty range merges equal neighbours",
       [&] { return link_range(pieces({{"ab", Format{}}, {"cd", Format{}}}), 1, 1); }, {{4, Format{}}}},
      {"runs that now differ only by unset against false stay apart",
       [&] { return reformat_range(pieces({{"ab", with_bold_false()}, {"cd", Format{}}}), 0, 4, [](Format&) {}); },
       {{2, with_bold_false()}, {4, Format{}}}},
      {"unset alignment over centred runs joins what differed only by it",
       [&] {
         return set_range_alignment(pieces({{"ab", centred(Format{})}, {"cd", Format{}}}), 0, 4, std::nullopt);
       },
       {{4, Format{}}}},
      {"the alignment copied from a format", [&] { return copy_range_alignment(plain, 0, 11, centred(Format{})); },
       {{11, centred(Format{})}}},
  };
  for (const Case& c : cases) {
    const FormattedText result = c.change();
    EXPECT_EQ(runs(result), c.expected) << c.name;
    EXPECT_EQ(result.text.size(), c.expected.back().first) << c.name << ": the text never changes";
  }
}

TEST(ReformatRange, AnEmptyTextIsAlwaysInside) {
  const FormattedText empty = onestore::rich_text_with_format(std::string(), sized(12.0f));
  const FormattedText result = link_range(empty, 0, 0);
  EXPECT_EQ(runs(result), (std::vector<std::pair<std::uint64_t, Format>>{{0, labelled(sized(12.0f))}}));
}

TEST(ReformatRange, UnlinkClearsOnlyWhatWasSet) {
  Format label = linked(Format{});
  label.hyperlink_label = true;
  Format field = label;
  field.hidden = true;
  const FormattedText text = pieces({{"ab", field}, {"cd", label}});
  const FormattedText result = unlink_range(text, 0, 4);
  Format hidden_off;
  hidden_off.hyperlink = false;
  hidden_off.hidden = false;
  Format label_off;
  label_off.hyperlink = false;
  EXPECT_EQ(runs(result), (std::vector<std::pair<std::uint64_t, Format>>{{2, hidden_off}, {4, label_off}}))
      << "a set flag becomes false, an unset hidden stays unset, the label flag goes";
}

TEST(ReformatRange, TheFixedChangesOfTheFormattingCommand) {
  Format styled;
  styled.bold = true;
  const FormattedText text = pieces({{"bold", styled}, {" rest", Format{}}});
  const FormattedText off = change_range_format(text, 0, 4, format_command::Toggle{FormatToggle::Bold}, false, styled);
  Format cleared;
  cleared.bold = false;
  EXPECT_EQ(runs(off), (std::vector<std::pair<std::uint64_t, Format>>{{4, cleared}, {9, Format{}}}));
  Format next;
  next.font = "Georgia";
  const FormattedText restyled = restyle_range(text, 0, 9, styled, next);
  EXPECT_EQ(runs(restyled), (std::vector<std::pair<std::uint64_t, Format>>{{9, next}}))
      << "both runs take the new style and join";
}

}  // namespace format_ranges_test
}  // namespace
