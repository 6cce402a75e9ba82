// What the tests of the content-family appliers share: the text of a failure, an edit of page operations
// applied and committed, and the page model read back from the reopened section.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/op/tests/op_failure.hpp"
#include "onestore/page/open.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/tests/section_support.hpp"

namespace onestore::testing {

// Properties as (identifier as stored, value bytes), in order.
using Values = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

inline Op on_page(const ExGuid& space, PageOp op) { return op::Page{space, std::move(op)}; }

// A paragraph of one run of text in `style`, its paragraph style named `paragraph_style`.
inline ParagraphSpec text_paragraph(std::string text, RunStyle style = {}, std::string paragraph_style = "p") {
  ParagraphSpec paragraph;
  paragraph.runs.push_back({std::move(text), std::move(style), std::nullopt});
  paragraph.style = std::move(paragraph_style);
  return paragraph;
}

// A section of one page with one outline of the given paragraphs.
inline SectionStore one_outline_section(std::vector<ParagraphSpec> paragraphs) {
  SectionSpec spec;
  PageSpec& page = spec.pages.emplace_back();
  page.title = "Page";
  page.outlines.emplace_back().paragraphs = std::move(paragraphs);
  return build_section(spec);
}

// Applies `ops` to the page as one edit at `at`, commits, reopens and reads the page model back; the
// first outline of the model, or null after a failure (which fails the test).
struct ReadBackPage {
  Page model;
  const Outline* outline = nullptr;
};
inline ReadBackPage applied_and_read_back(const SectionStore& built, std::uint64_t at, std::vector<PageOp> ops) {
  ReadBackPage out;
  const ExGuid space = built.pages.front().space;
  OpenSection section = open_or_fail(built.image);
  Edit edit{at, {}};
  for (PageOp& op : ops) edit.ops.push_back(on_page(space, std::move(op)));
  auto applied = apply_ops(section, "Ann", edit);
  if (!applied) {
    ADD_FAILURE() << "apply_ops: " << to_string(applied.error());
    return out;
  }
  OpenSection reopened = committed_and_reopened(section);
  auto model = open_page_model(reopened, space);
  if (!model) {
    ADD_FAILURE() << "open_page_model: " << to_string(model.error());
    return out;
  }
  out.model = std::move(*model);
  for (const PageObject& object : out.model.objects) {
    if (const auto* outline = std::get_if<Outline>(&object); outline && !out.outline) out.outline = outline;
  }
  EXPECT_TRUE(out.outline) << "the page has no outline";
  return out;
}

}  // namespace onestore::testing
