// What the tests of section operations share: new pages' creation records, edits of section operations
// applied to a section, their outcome as text, and an empty writer-made section.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/write/write.hpp"

namespace onestore::testing {

inline constexpr std::uint64_t kSectionEditTime = 132670944000000000ull;  // 2021-06-02 08:00 UTC
inline constexpr std::uint32_t kSectionEditTime32 = 1307088000;

// A titled page of the GUID test_guid(tag), by Ann, created at the edit time.
inline PageCreation creation(std::uint8_t tag, std::string title) {
  PageCreation c;
  c.guid = test_guid(tag);
  c.series_guid = test_guid(tag, 2);
  c.title = std::move(title);
  c.author = "Ann";
  c.created = kSectionEditTime32;
  return c;
}

inline ExGuid space_of(std::uint8_t tag) { return ExGuid{test_guid(tag), 1}; }

// The operations as one edit by Ann at the edit time.
inline Expected<void, PageEditError> run(OpenSection& section, std::vector<SectionOp> ops) {
  Edit edit{kSectionEditTime, {}};
  for (SectionOp& op : ops) edit.ops.emplace_back(op::Section{std::move(op)});
  return apply_ops(section, "Ann", edit);
}

inline std::string text_of(const Expected<void, PageEditError>& result) {
  return result ? std::string("success") : to_string(result.error());
}

inline OpenSection empty_section() {
  auto image = create_section_image("Notes.one", std::nullopt);
  if (!image) {
    ADD_FAILURE() << to_string(image.error());
    return OpenSection{};
  }
  return open_or_fail(*image);
}

}  // namespace onestore::testing
