// The section fixture's varied pages as the page model reads them: the model holds one content object a
// paragraph, so a paragraph that holds several (a table and a picture) becomes one paragraph per object,
// the first keeping the tags; ink (random path bytes, no text) is left out, since no page model reads
// it. The search benchmarks share it.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "onestore/read/tests/section_fixture.hpp"

namespace onestore::bench {

inline onestore::testing::SectionSpec page_model_spec(onestore::testing::SectionSpec spec) {
  for (onestore::testing::PageSpec& page : spec.pages) {
    for (onestore::testing::OutlineSpec& outline : page.outlines) {
      std::vector<onestore::testing::ParagraphSpec> split;
      for (onestore::testing::ParagraphSpec& paragraph : outline.paragraphs) {
        paragraph.ink.reset();
        onestore::testing::ParagraphSpec bare = paragraph;
        bare.table.reset();
        bare.picture.reset();
        bare.attachment.reset();
        bare.ink.reset();
        const std::size_t objects =
            paragraph.table.has_value() + paragraph.picture.has_value() + paragraph.attachment.has_value();
        if (objects == 0 && paragraph.runs.empty()) continue;  // it held ink alone
        if (objects <= 1) {
          split.push_back(std::move(paragraph));
          continue;
        }
        auto add = [&](auto member, auto& value) {
          if (!value) return;
          onestore::testing::ParagraphSpec one = bare;
          one.*member = std::move(value);
          split.push_back(std::move(one));
          bare.tags.clear();  // the first keeps the tags
        };
        add(&onestore::testing::ParagraphSpec::table, paragraph.table);
        add(&onestore::testing::ParagraphSpec::picture, paragraph.picture);
        add(&onestore::testing::ParagraphSpec::attachment, paragraph.attachment);
      }
      outline.paragraphs = std::move(split);
    }
  }
  return spec;
}

}  // namespace onestore::bench
