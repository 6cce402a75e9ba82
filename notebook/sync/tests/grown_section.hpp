// Section files grown far past their content, for the tests of their rewrite: a page's paragraph of
// kLong letters overtyped one letter a transaction until the file passed twice the rewrite threshold.
// Each transaction stores the paragraph whole, so the file is some two hundred copies of it. grown() is
// the two-page section so grown; grown_with_versions() a section whose grown page keeps two versions,
// in the clear or protected.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/sync/rewrite.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"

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

// The section whose first page keeps two versions and holds one paragraph of kLong letters.
inline const onestore::testing::SectionStore& versioned_pages() {
  static const onestore::testing::SectionStore store = [] {
    onestore::testing::SectionSpec spec;
    spec.seed = 31;
    spec.authors = {"Ann Lee"};
    onestore::testing::PageSpec& page = spec.pages.emplace_back();
    page.title = "Kept";
    page.edits = 2;
    page.versions = true;
    onestore::testing::ParagraphSpec paragraph;
    paragraph.runs.push_back({std::string(kLong, 'x'), {}, std::nullopt});
    page.outlines.emplace_back().paragraphs.push_back(paragraph);
    spec.pages.emplace_back().title = "Other";
    return onestore::testing::build_section(spec);
  }();
  return store;
}

// The cheap protection the protected grown section is written under.
inline const onestore::SectionProtection& grown_protection() {
  static const onestore::SectionProtection protection = onestore::testing::cheap_protection();
  return protection;
}

// versioned_pages() grown, in the clear or under grown_protection(); empty when the writer failed.
inline const Bytes& grown_with_versions(bool locked) {
  static std::map<bool, Bytes> images;
  if (auto found = images.find(locked); found != images.end()) return found->second;
  Bytes image = [&] {
    const std::optional<onestore::SectionProtection> key =
        locked ? std::optional(grown_protection()) : std::nullopt;
    Bytes start = versioned_pages().image;
    if (locked) {
      auto written = onestore::testing::rewritten_image(start, &*key);
      EXPECT_TRUE(written);
      if (!written) return Bytes{};
      start = std::move(*written);
    }
    auto section = onestore::open_section_images(std::make_shared<onestore::ClearArena>(), {start}, key);
    EXPECT_TRUE(section);
    if (!section) return Bytes{};
    const onestore::ExGuid space = versioned_pages().pages.at(0).space;
    const onestore::ExGuid text = *versioned_pages().pages.at(0).elements.at(0).at(0).text;
    std::uint64_t at = 132100000000000000ull;
    for (std::uint32_t i = 0; onestore::current_image(*section).size() <= 2 * kRewriteFloor; ++i) {
      const onestore::Edit edit{at += 15'000'000, {onestore::op::Page{space, onestore::page_op::Text{
                                                                           text, {i % kLong, i % kLong + 1}, i % 2 ? "y" : "z"}}}};
      auto applied = onestore::apply_ops(*section, "Ann", edit);
      EXPECT_TRUE(applied);
      auto committed = onestore::commit_section(*section);
      EXPECT_TRUE(committed);
      if (!applied || !committed) return Bytes{};
    }
    return onestore::current_image(*section);
  }();
  return images.emplace(locked, std::move(image)).first->second;
}

}  // namespace notebook::testing
