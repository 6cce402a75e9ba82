// What the page copy tests and those above them share: the writer-made section of two text pages, opened
// and read page by page, and identities no writer-made section holds.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "onestore/page/open.hpp"
#include "onestore/read/tests/text_pages.hpp"
#include "onestore/section/open.hpp"
#include "onestore/support/identity.hpp"

namespace notebook::testing {

// Two pages, each with one outline of two text paragraphs.
inline const onestore::testing::SectionStore& text_section() {
  static const onestore::testing::SectionStore built =
      onestore::testing::text_pages_section(11, {"Plans", "Notes"}, {"alpha beta", "gamma"});
  return built;
}

inline const onestore::testing::PageIds& text_page(std::size_t index) { return text_section().pages.at(index); }

// The text section opened, as each test's own copy.
inline onestore::OpenSection open_text_section() {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), text_section().image);
  if (!section) {
    ADD_FAILURE() << "open_section_image: " << onestore::to_string(section.error());
    std::abort();
  }
  return std::move(*section);
}

inline onestore::Page model_of(const onestore::OpenSection& section, const onestore::ExGuid& space) {
  auto page = onestore::open_page_model(section, space);
  if (!page) {
    ADD_FAILURE() << "open_page_model: " << onestore::to_string(page.error());
    return {};
  }
  return std::move(*page);
}

// A fresh identity no writer-made section holds. A file holds at most 255 numbers under one GUID: a test
// that needs more takes further series, each its own GUID.
inline onestore::ExGuid queue_identity(std::uint32_t n, std::uint32_t series = 0) {
  onestore::Guid g;
  g.bytes = {0x51, 0x75, 0x65, 0x75, 0x65, 0x00, 0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0x01};
  for (std::size_t i = 0; i < 4; ++i) g.bytes[10 + i] = static_cast<std::uint8_t>(series >> (8 * i));
  return onestore::ExGuid{g, n};
}

}  // namespace notebook::testing
