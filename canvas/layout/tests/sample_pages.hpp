// The pages of the sample sections our own writer made, read through the store library's public header,
// for the tests that lay out or open every one of them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "onestore/onestore.hpp"

namespace canvas::testing {

inline std::vector<std::uint8_t> read_sample_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Calls `visit` with "section / page title" and the page model of every page the store library opens; a
// page it does not open is reported and passed over (its verdict is tested with the store library).
inline void for_each_sample_page(const std::function<void(const std::string&, onestore::Page)>& visit) {
  for (const char* name : {"sample-section.one", "sample-fragments.one", "sample-groups.one",
                           "sample-notebook-section.one"}) {
    auto image = read_sample_file(std::string(QUILLMERE_TESTDATA) + "/" + name);
    ASSERT_FALSE(image.empty()) << name;
    auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(image));
    ASSERT_TRUE(section) << name << ": " << section.error().message;
    auto pages = onestore::list_pages(*section);
    ASSERT_TRUE(pages) << name;
    for (const onestore::PageListEntry& entry : *pages) {
      auto page = onestore::open_page_model(*section, entry.page);
      if (!page) {
        std::cout << name << " / " << entry.title << ": " << page.error().message << "\n";
        continue;
      }
      visit(std::string(name) + " / " + entry.title, std::move(*page));
    }
  }
}

}  // namespace canvas::testing
