// The long page of the JSON benchmarks: 20 outlines of 100 paragraphs (every fifth nested under the one
// before it), each paragraph a text of two spans, the first bold, with a paragraph style and a list; three
// definitions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "onestore/page/page.hpp"
#include "onestore/page/text/text.hpp"

namespace onestore::bench {

inline constexpr std::size_t kOutlines = 20;
inline constexpr std::size_t kPerOutline = 100;

inline ExGuid identity(std::uint32_t n) { return ExGuid{guid_constant("{6B1A3E0C-52D4-4F1B-9A77-0C3D2E5F8B91}"), n}; }

inline Page long_page() {
  const ExGuid style = identity(1), list = identity(2), tag = identity(3);
  std::uint32_t next = 10;
  Page page;
  page.title = "Long page";
  page.created = 133'000'000'000'000'000ull;
  Format bold;
  bold.bold = true;
  bold.font = "Calibri";
  bold.font_size = 11.0f;
  Format plain;
  plain.font = "Calibri";
  plain.font_size = 11.0f;
  for (std::size_t o = 0; o < kOutlines; ++o) {
    Outline outline;
    outline.id = identity(next++);
    outline.layout.x = 36.0f;
    outline.layout.y = 86.4f + static_cast<float>(o) * 400.0f;
    outline.layout.max_width = 624.0f;
    outline.indents = {0.0f, 18.0f};
    ExGuid previous;
    for (std::size_t p = 0; p < kPerOutline; ++p) {
      PageParagraph paragraph;
      paragraph.id = identity(next++);
      paragraph.level = 1;
      if (p % 5 == 4) {
        paragraph.parent = previous;
        paragraph.level = 2;
      }
      paragraph.style = style;
      paragraph.lists = {list};
      paragraph.format.space_after = 6.0f;
      const std::string first = "Paragraph " + std::to_string(o * kPerOutline + p) + " ";
      TextObject text;
      text.id = identity(next++);
      text.text.text = first + "with some words of text in it.";
      text.text.spans = {Span{first.size(), bold}, Span{text.text.text.size(), plain}};
      paragraph.content = std::move(text);
      previous = paragraph.id;
      outline.paragraphs.push_back(std::move(paragraph));
    }
    page.objects.push_back(std::move(outline));
  }
  kind::Style heading;
  heading.name = "p";
  kind::List bullets;
  bullets.format = "\u2022";
  page.definitions = {{style, Definition{heading, plain}}, {list, Definition{bullets, {}}},
                      {tag, Definition{kind::TagDefinition{}, {}}}};
  return page;
}

}  // namespace onestore::bench
