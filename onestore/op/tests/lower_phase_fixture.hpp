// One lowering phase run on its own: both pages indexed and a fresh context, so a test sees what the phase
// records and hands on, whatever the phases around it do.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "onestore/op/lower/lower.hpp"
#include "onestore/op/tests/lower_fixture.hpp"

namespace onestore::testing {

class PhaseRun {
 public:
  PhaseRun(Page before, Page after, bool lenient = false) : before_(std::move(before)), after_(std::move(after)) {
    auto b = index_page_model(before_, lenient);
    auto a = index_page_model(after_, lenient);
    if (!b || !a) {
      ADD_FAILURE() << "a test page does not index";
      return;
    }
    before_index = std::move(*b);
    after_index = std::move(*a);
    children = before_index.children;
    context.page = before_;
  }
  PhaseRun(const PhaseRun&) = delete;
  PhaseRun& operator=(const PhaseRun&) = delete;

  const Page& before() const { return before_; }
  const Page& after() const { return after_; }

 private:
  Page before_;
  Page after_;

 public:
  IndexedPage before_index;
  IndexedPage after_index;
  ChildrenMap children;  // the working children map the detection steps hand on
  LoweringContext context;
};

// A text paragraph at a level, under a parent or not.
inline PageParagraph nested_para(std::uint32_t id, std::string words, std::uint32_t parent, std::uint32_t level) {
  PageParagraph p = text_para(id, std::move(words), parent);
  p.level = level;
  return p;
}

// A text paragraph whose text is made of runs, each with its own format.
inline PageParagraph runs_para(std::uint32_t id, std::vector<std::pair<std::string, Format>> runs) {
  PageParagraph p = text_para(id, "");
  PieceBuilder builder;
  for (auto& [words, format] : runs) builder.add(words, format);
  std::get<TextObject>(p.content).text = std::move(builder).finish();
  return p;
}

// A paragraph `id` holding a table `id + 1` (cells with their indents) of one row `id + 2` and one cell `id + 3` with the paragraphs.
inline PageParagraph cell_table_para(std::uint32_t id, std::vector<PageParagraph> cell_paragraphs) {
  PageParagraph p;
  p.id = lid(id);
  p.level = 1;
  TableCell cell;
  cell.id = lid(id + 3);
  cell.indents = default_cell_indents();
  cell.paragraphs = std::move(cell_paragraphs);
  Table table;
  table.id = lid(id + 1);
  table.columns = {TableColumn{72.0f, false}};
  table.rows = {TableRow{lid(id + 2), {std::move(cell)}}};
  p.content = std::move(table);
  return p;
}

// The page with the title its outlines give it, as every structural operation leaves it.
inline Page entitled(Page page) {
  refresh_page_title(page, std::nullopt);
  return page;
}

// expect_lowering of two pages whose titles follow their outlines.
inline void expect_entitled_lowering(const Page& before, const Page& after, const std::vector<PageOp>& expected) {
  expect_lowering(entitled(before), entitled(after), expected);
}

// A paragraph as an insert leaves it: its runs in the default language.
inline PageParagraph typed_para(std::uint32_t id, std::string words, std::optional<std::uint32_t> parent = {},
                                std::uint32_t level = 1) {
  PageParagraph p = text_para(id, "", parent);
  p.level = level;
  Format format;
  format.language = 0x0409;
  std::get<TextObject>(p.content).text = rich_text_with_format(std::move(words), format);
  return p;
}

// A whole lowering pinned down: its exact operations, and the page after once they are applied.
struct LoweringCase {
  const char* name;
  Page before;
  Page after;
  std::vector<PageOp> ops;
};

inline void expect_lowerings(const std::vector<LoweringCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_entitled_lowering(c.before, c.after, c.ops);
  }
}

}  // namespace onestore::testing
