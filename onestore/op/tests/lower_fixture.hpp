// Page models for the lowering tests: an outline of text paragraphs built in one line, and the check that
// pins a lowering down: the exact operations, and that those operations carry the page before to the page
// after.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "onestore/op/lower/lower.hpp"
#include "onestore/page/json/edit.hpp"
#include "onestore/page/json/page.hpp"
#include "onestore/page/op/resolve.hpp"

namespace onestore::testing {

inline ExGuid lid(std::uint32_t n) { return ExGuid{guid_constant("{0a0b0c0d-1111-2222-3333-444455556666}"), n}; }

// A paragraph `id` whose text object is `id + 1000`, at level 1.
inline PageParagraph text_para(std::uint32_t id, std::string words, std::optional<std::uint32_t> parent = {}) {
  PageParagraph p;
  p.id = lid(id);
  if (parent) p.parent = lid(*parent);
  p.level = 1;
  p.content = TextObject{lid(id + 1000), std::nullopt, rich_text_with_format(std::move(words), Format{}), {}};
  return p;
}

// A table paragraph `id` of one row `id + 100` with one cell `id + 200` holding `cell`; the table is
// `id + 300`.
inline PageParagraph table_para(std::uint32_t id, std::vector<PageParagraph> cell) {
  TableCell c;
  c.id = lid(id + 200);
  c.paragraphs = std::move(cell);
  Table table;
  table.id = lid(id + 300);
  table.columns = {{72.0f, false}};
  table.rows = {TableRow{lid(id + 100), {c}}};
  PageParagraph p;
  p.id = lid(id);
  p.level = 1;
  p.content = table;
  return p;
}

// A paragraph `id` at level 1 holding `content`.
inline PageParagraph content_para(std::uint32_t id, ParagraphContent content) {
  PageParagraph p;
  p.id = lid(id);
  p.level = 1;
  p.content = std::move(content);
  return p;
}

inline Outline outline_of(std::uint32_t id, std::vector<PageParagraph> paragraphs) {
  Outline outline;
  outline.id = lid(id);
  outline.paragraphs = std::move(paragraphs);
  return outline;
}

inline Page page_of(std::vector<PageObject> objects) {
  Page page;
  page.objects = std::move(objects);
  return page;
}

// The paragraphs of the page's first outline, to edit in place.
inline std::vector<PageParagraph>& first_paragraphs(Page& page) {
  return std::get<Outline>(page.objects.front()).paragraphs;
}

inline std::string ops_text(const std::vector<PageOp>& ops) {
  Edit edit;
  for (const auto& op : ops) edit.ops.push_back(op::Page{ExGuid{}, op});
  auto value = edit_to_value(edit);
  return value ? value->dump(1) : "(not writable)";
}

inline std::string page_text(const Page& page) {
  auto text = page_to_text(page);
  return text ? *text : "(not writable)";
}

// Lowers, compares the operations with `expected`, then applies them to a fresh copy of the page before
// and compares the result with the page after.
inline void expect_lowering(const Page& before, const Page& after, const std::vector<PageOp>& expected) {
  auto ops = lower_page_change(before, after);
  ASSERT_TRUE(ops) << ops.error().message;
  EXPECT_EQ(*ops, expected) << "lowered:\n" << ops_text(*ops) << "\nexpected:\n" << ops_text(expected);
  Page working = before;
  for (const auto& op : *ops) {
    auto applied = resolve_page_op(working, op);
    ASSERT_TRUE(applied) << applied.error().message;
  }
  EXPECT_EQ(working, after) << "applied:\n" << page_text(working) << "\nafter:\n" << page_text(after);
}

// Lowering fails with exactly `message`.
inline void expect_refused(const Page& before, const Page& after, std::string_view message) {
  auto ops = lower_page_change(before, after);
  ASSERT_FALSE(ops) << ops_text(*ops);
  EXPECT_EQ(std::string_view(ops.error().message), message);
}

// Runs one phase on a working copy of `before` against the index of `after`: the operations it recorded,
// or its failure. For cases that the phases before it would change, or that no whole lowering reaches.
template <class Phase>
Result<std::vector<PageOp>> run_phase(const Page& before, const Page& after, Phase&& phase) {
  auto index = index_page_model(after, false);
  if (!index) return std::unexpected(index.error());
  LoweringContext context;
  context.page = before;
  if (auto r = phase(context, *index); !r) return std::unexpected(r.error());
  return std::move(context.ops);
}

}  // namespace onestore::testing
