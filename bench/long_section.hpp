// The long page the window and queue benchmarks share: one page of 500 paragraphs in five outlines, each
// paragraph a bold lead and a clause, every seventh a bullet and every fifth nested.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>
#include <utility>

#include "onestore/read/tests/section_fixture.hpp"

namespace bench_support {

inline constexpr std::size_t kLongParagraphs = 500;
inline constexpr const char* kLongTitle = "Five hundred paragraphs";

inline onestore::testing::SectionSpec long_section() {
  using namespace onestore::testing;
  SectionSpec spec;
  PageSpec page;
  page.title = kLongTitle;
  for (std::size_t o = 0; o < 5; ++o) {
    OutlineSpec outline;
    outline.y = 2.0f + static_cast<float>(o) * 60.0f;
    for (std::size_t p = 0; p < kLongParagraphs / 5; ++p) {
      ParagraphSpec paragraph;
      RunStyle bold;
      bold.bold = true;
      paragraph.runs = {{"Paragraph " + std::to_string(o * 100 + p) + ": ", bold, std::nullopt},
                        {"the quick brown fox jumps over the lazy dog, and a second clause follows it.", {}, std::nullopt}};
      paragraph.list = p % 7 == 0 ? ListKind::Bullet : ListKind::None;
      paragraph.level = p % 5 == 4 ? 2 : 1;
      outline.paragraphs.push_back(std::move(paragraph));
    }
    page.outlines.push_back(std::move(outline));
  }
  spec.pages.push_back(std::move(page));
  return spec;
}

// The long section written into `folder` as "Long.one"; its path.
inline std::string write_long_section(const std::string& folder) {
  const std::string path = folder + "/Long.one";
  const auto image = onestore::testing::build_section(long_section()).image;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return path;
}

}  // namespace bench_support
