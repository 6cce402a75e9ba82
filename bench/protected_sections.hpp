// The benchmarks of protected sections share one section, written twice by the whole-section rewrite
// (in the clear and under a new protection with the spin count every new descriptor gets), so that the
// two images have the same layout and differ only by the encryption. Any failure ends the benchmark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "onestore/protected/protection.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace onestore::bench {

[[noreturn]] inline void give_up(const char* bench, const char* what, const std::string& error) {
  std::fprintf(stderr, "%s: %s: %s\n", bench, what, error.c_str());
  std::exit(1);
}

struct ProtectedSections {
  SectionProtection protection;
  std::vector<std::uint8_t> clear;
  std::vector<std::uint8_t> locked;
};

// The fixture's section of `pages` pages of every kind of content, in both forms.
inline ProtectedSections protected_sections(const char* bench, std::size_t pages, const char* password) {
  auto protection = new_section_protection(password);
  if (!protection) give_up(bench, "new_section_protection", to_string(protection.error()));
  const std::vector<std::uint8_t> original = testing::build_section(testing::varied_section_spec(pages)).image;
  const auto rewritten = [&](const SectionProtection* under) {
    auto image = testing::rewritten_image(original, under);
    if (!image) give_up(bench, "rewritten_image", to_string(image.error()));
    return std::move(*image);
  };
  ProtectedSections sections{*protection, rewritten(nullptr), rewritten(&*protection)};
  std::printf("section: %zu pages, %zu bytes clear, %zu bytes protected\n", pages, sections.clear.size(),
              sections.locked.size());
  return sections;
}

}  // namespace onestore::bench
