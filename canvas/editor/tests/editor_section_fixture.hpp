// A page through a section the store writes: a new section whose one page is the given page, written by
// the store's own writer and read back; page operations applied to it as one edit, committed, and the
// section opened again; the page read back as a page model.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "canvas/editor/tests/editor_fixture.hpp"
#include "onestore/onestore.hpp"

namespace canvas::testing {

inline constexpr std::uint64_t kEditTime = kTestCreated + 36'000'000'000ull;

inline onestore::PageCreation creation() {
  onestore::PageCreation made;
  made.guid.bytes = {0x5E, 0xC7, 0x10, 0x17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  made.series_guid.bytes = {0x5E, 0xC7, 0x10, 0x17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  made.title = "Store check";
  made.author = "Ann";
  made.created = 1'400'000'000;
  return made;
}

struct Section {
  onestore::OpenSection section;
  ExGuid space;
};

inline std::optional<onestore::OpenSection> reopened(const onestore::OpenSection& section) {
  auto opened_again = onestore::open_section_image(std::make_shared<onestore::ClearArena>(),
                                                   onestore::current_image(section));
  if (!opened_again) {
    ADD_FAILURE() << "the section does not open again: " << onestore::to_string(opened_again.error());
    return std::nullopt;
  }
  return std::move(*opened_again);
}

// Applies the edit to the section, commits it and opens the section again.
inline std::optional<onestore::OpenSection> committed(onestore::OpenSection& section, const onestore::Edit& edit) {
  auto applied = onestore::apply_ops(section, "Ann", edit);
  if (!applied) {
    ADD_FAILURE() << "the store refuses the edit: " << onestore::to_string(applied.error());
    return std::nullopt;
  }
  auto commit = onestore::commit_section(section);
  if (!commit) {
    ADD_FAILURE() << "the commit fails: " << onestore::to_string(commit.error());
    return std::nullopt;
  }
  return reopened(section);
}

// A new section whose one page is the stored page, written by the store and read back.
inline std::optional<Section> section_of(const onestore::Page& page) {
  auto image = onestore::create_section_image("Notes.one", std::nullopt);
  if (!image) {
    ADD_FAILURE() << onestore::to_string(image.error());
    return std::nullopt;
  }
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), *image);
  if (!section) {
    ADD_FAILURE() << onestore::to_string(section.error());
    return std::nullopt;
  }
  const onestore::PageCreation made = creation();
  auto imported = committed(*section, onestore::Edit{kEditTime, {onestore::op::Section{onestore::section_op::Import{made, page}}}});
  if (!imported) return std::nullopt;
  return Section{std::move(*imported), ExGuid{made.guid, 1}};
}

inline std::optional<onestore::Page> page_in(const Section& section) {
  auto model = onestore::open_page_model(section.section, section.space);
  if (!model) {
    ADD_FAILURE() << "the page does not read back: " << onestore::to_string(model.error());
    return std::nullopt;
  }
  return std::move(*model);
}

// The operations applied to the section's page as one edit at `time`, committed, the section opened again
// in its place and its page read back.
inline std::optional<onestore::Page> page_after_ops(Section& section, std::vector<onestore::PageOp> ops,
                                                    std::uint64_t time) {
  onestore::Edit edit{time, {}};
  for (onestore::PageOp& op : ops) edit.ops.emplace_back(onestore::op::Page{section.space, std::move(op)});
  std::optional<onestore::OpenSection> after = committed(section.section, edit);
  if (!after) return std::nullopt;
  section.section = std::move(*after);
  return page_in(section);
}

}  // namespace canvas::testing
