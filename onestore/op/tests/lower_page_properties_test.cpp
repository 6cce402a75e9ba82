#include "onestore/op/lower/page_properties.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "onestore/op/tests/lower_fixture.hpp"

namespace onestore {
namespace {
namespace lower_page_properties_test {

using namespace testing;

// A page created at FILETIME 5 whose title (5) shows its date in outline 6: "Monday" (text object 1007)
// and "10:00" (text object 1008); one outline of text below.
Page dated_page() {
  Title title;
  title.id = lid(5);
  title.date = lid(6);
  title.outlines = {outline_of(6, {text_para(7, "Monday"), text_para(8, "10:00")})};
  Page page = page_of({title, outline_of(1, {text_para(2, "body")})});
  page.created = 5;
  return page;
}

PageParagraph& date_paragraph(Page& page, std::size_t i) {
  return std::get<Title>(page.objects.front()).outlines.front().paragraphs[i];
}

void set_field(Page& page, std::size_t i, std::string words) {
  std::get<TextObject>(date_paragraph(page, i).content).text = rich_text_with_format(std::move(words), Format{});
}

// The dated page changed by `before`, and that page changed by `after`.
std::pair<Page, Page> page_pair(const std::function<void(Page&)>& before, const std::function<void(Page&)>& after) {
  Page first = dated_page();
  before(first);
  Page second = first;
  after(second);
  return {std::move(first), std::move(second)};
}

const RuleLines kMargin{18, 0x112233, vertical_rule::Margin{0xFF0000}};

struct Case {
  const char* name;
  std::function<void(Page&)> before;  // from the dated page
  std::function<void(Page&)> after;   // from the page before
  std::vector<PageOp> ops;
};

TEST(LowerPageProperties, ColourRuleLinesAndDateBecomeTheirOperations) {
  const auto none = [](Page&) {};
  const std::vector<DateText> fields = {{lid(1007), "Monday"}, {lid(1008), "10:00"}};
  const std::vector<Case> cases = {
      {"a colour set", none, [](Page& p) { p.color = 0x00AABBCC; }, {page_op::Color{0x00AABBCC}}},
      {"the colour removed", [](Page& p) { p.color = 0x00AABBCC; }, [](Page& p) { p.color.reset(); },
       {page_op::Color{std::nullopt}}},
      {"rule lines added", none, [](Page& p) { p.rule_lines = kMargin; }, {page_op::RuleLines{kMargin}}},
      {"rule lines from margin to grid, spacing and colour kept", [](Page& p) { p.rule_lines = kMargin; },
       [](Page& p) { p.rule_lines->vertical = vertical_rule::Grid{18, 0xFF0000}; },
       {page_op::RuleLines{RuleLines{18, 0x112233, vertical_rule::Grid{18, 0xFF0000}}}}},
      {"the grid spacing alone", [](Page& p) { p.rule_lines = RuleLines{18, 0, vertical_rule::Grid{18, 0}}; },
       [](Page& p) { p.rule_lines->vertical = vertical_rule::Grid{36, 0}; },
       {page_op::RuleLines{RuleLines{18, 0, vertical_rule::Grid{36, 0}}}}},
      {"the margin colour alone", [](Page& p) { p.rule_lines = kMargin; },
       [](Page& p) { p.rule_lines->vertical = vertical_rule::Margin{0x00FF00}; },
       {page_op::RuleLines{RuleLines{18, 0x112233, vertical_rule::Margin{0x00FF00}}}}},
      {"rule lines removed", [](Page& p) { p.rule_lines = kMargin; }, [](Page& p) { p.rule_lines.reset(); },
       {page_op::RuleLines{std::nullopt}}},
      {"the time in the title: every field with the creation time kept", none,
       [](Page& p) { set_field(p, 1, "11:30"); },
       {page_op::Date{5, {{lid(1007), "Monday"}, {lid(1008), "11:30"}}}}},
      {"the creation time changed", none, [](Page& p) { p.created = 9; }, {page_op::Date{9, fields}}},
      {"a creation time given to an undated page", [](Page& p) { p.created.reset(); },
       [](Page& p) { p.created = 9; }, {page_op::Date{9, fields}}},
      {"an undated page whose fields stay", [](Page& p) { p.created.reset(); },
       [](Page& p) { p.color = 1; }, {page_op::Color{1}}},
      {"all three, colour first and the date last", none,
       [](Page& p) {
         p.created = 7;
         p.rule_lines = kMargin;
         p.color = 2;
       },
       {page_op::Color{2}, page_op::RuleLines{kMargin}, page_op::Date{7, fields}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [before, after] = page_pair(c.before, c.after);
    expect_lowering(before, after, c.ops);
  }
}

TEST(LowerPageProperties, PageWithoutDateFieldsStillCarriesItsCreationTime) {
  Page before = page_of({outline_of(1, {text_para(2, "body")})});
  before.created = 5;
  Page after = before;
  after.created = 6;
  expect_lowering(before, after, {page_op::Date{6, {}}});
}

TEST(LowerPageProperties, ADateThatCannotBeStoredIsRefused) {
  struct Refusal {
    const char* name;
    std::function<void(Page&)> before;
    std::function<void(Page&)> after;
    std::string_view message;
  };
  const std::vector<Refusal> cases = {
      {"the creation time cleared", [](Page&) {}, [](Page& p) { p.created.reset(); },
       "A page date cannot be removed"},
      {"the creation time cleared with the fields unchanged", [](Page& p) { p.color = 1; },
       [](Page& p) {
         p.created.reset();
         p.color.reset();
       },
       "A page date cannot be removed"},
      {"a field edited on an undated page", [](Page& p) { p.created.reset(); },
       [](Page& p) { set_field(p, 0, "Tuesday"); }, "A page date cannot be removed"},
      {"a field of two lines", [](Page&) {}, [](Page& p) { set_field(p, 0, "Mon\rday"); },
       "Use a date as one line of text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [before, after] = page_pair(c.before, c.after);
    expect_refused(before, after, c.message);
  }
}

}  // namespace lower_page_properties_test
}  // namespace
}  // namespace onestore
