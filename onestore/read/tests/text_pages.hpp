// A section of plain text pages for tests and benchmarks: each page one outline holding the given
// paragraphs, one run each, written by the section fixture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "onestore/read/tests/section_fixture.hpp"

namespace onestore::testing {

inline SectionStore text_pages_section(std::uint64_t seed, const std::vector<std::string>& titles,
                                       const std::vector<std::string>& paragraphs) {
  SectionSpec spec;
  spec.seed = seed;
  spec.authors = {"Ann"};
  for (const std::string& title : titles) {
    PageSpec page;
    page.title = title;
    OutlineSpec outline;
    for (const std::string& text : paragraphs) {
      ParagraphSpec paragraph;
      paragraph.runs.push_back({text, {}, std::nullopt});
      outline.paragraphs.push_back(paragraph);
    }
    page.outlines.push_back(outline);
    spec.pages.push_back(page);
  }
  return build_section(spec);
}

// "Page 0", "Page 1", ...
inline std::vector<std::string> numbered_titles(std::size_t count) {
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < count; ++i) titles.push_back("Page " + std::to_string(i));
  return titles;
}

}  // namespace onestore::testing
