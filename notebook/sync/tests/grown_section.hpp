// A section file grown far past its content, for the tests of its rewrite: the two-page section whose
// first page's paragraph became kLong letters long and was then overtyped one letter a transaction
// until the file passed twice the rewrite threshold. Each transaction stores the paragraph whole, so the
// file is some two hundred copies of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/sync/rewrite.hpp"

namespace notebook::testing {

inline constexpr std::uint32_t kLong = 3000;

inline const Bytes& grown() {
  static const Bytes image = [] {
    auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), two_pages().image);
    EXPECT_TRUE(section);
    if (!section) return Bytes{};
    const onestore::ExGuid space = two_pages().pages.at(0).space;
    const onestore::ExGuid text = *two_pages().pages.at(0).elements.at(0).at(0).text;
    std::uint64_t at = 132000000000000000ull;
    const auto typed = [&](std::uint32_t from, std::uint32_t to, const std::string& with) {
      const onestore::Edit edit{at += 15'000'000,
                                {onestore::op::Page{space, onestore::page_op::Text{text, {from, to}, with}}}};
      auto applied = onestore::apply_ops(*section, "Ann", edit);
      EXPECT_TRUE(applied);
      auto committed = onestore::commit_section(*section);
      EXPECT_TRUE(committed);
      return applied && committed;
    };
    if (!typed(0, 0, std::string(kLong, 'x'))) return Bytes{};
    for (std::uint32_t i = 0; onestore::current_image(*section).size() <= 2 * kRewriteFloor; ++i)
      if (!typed(i % kLong, i % kLong + 1, i % 2 ? "y" : "z")) return Bytes{};
    return onestore::current_image(*section);
  }();
  return image;
}

}  // namespace notebook::testing
