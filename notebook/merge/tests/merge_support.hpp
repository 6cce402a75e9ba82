// What the merge tests share: writer-made sections of titled pages with text, a remote made from a base by
// applying operations as another writer and committing them, and queued edits of single operations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "notebook/merge/queued_edit.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/tests/section_support.hpp"

namespace notebook::testing {

using Bytes = std::vector<std::uint8_t>;
inline constexpr std::uint64_t kQueuedAt = 132670944000000000ull;   // 2021-06-02 08:00 UTC
inline constexpr std::uint64_t kRemoteAt = 132670980000000000ull;   // an hour later

// A page of a test section: its title, its level and the texts of its one outline's paragraphs.
struct TestPage {
  std::string title;
  std::uint32_t level = 1;
  std::vector<std::string> texts;
};

// `edits` later revisions of every page, kept as versions when `versions` is set.
inline onestore::testing::SectionStore section_of(const std::vector<TestPage>& pages, std::uint64_t seed,
                                                  std::uint32_t edits = 0, bool versions = false) {
  onestore::testing::SectionSpec spec;
  spec.seed = seed;
  for (const TestPage& test_page : pages) {
    onestore::testing::PageSpec& page = spec.pages.emplace_back();
    page.title = test_page.title;
    page.level = test_page.level;
    page.edits = edits;
    page.versions = versions;
    if (test_page.texts.empty()) continue;
    onestore::testing::OutlineSpec& outline = page.outlines.emplace_back();
    for (const std::string& text : test_page.texts) {
      onestore::testing::ParagraphSpec paragraph;
      paragraph.runs.push_back({text, {}, std::nullopt});
      outline.paragraphs.push_back(std::move(paragraph));
    }
  }
  return onestore::testing::build_section(spec);
}

// Two pages as another writer may store them: "One", whose outline stores neither child levels nor a
// position, holding "One body" and under it `under` lying `deeper` levels down (2 is what no copy of a
// page can carry), and "Two" holding "Two body".
inline onestore::testing::SectionStore unleveled_section(const std::string& under, std::uint8_t deeper,
                                                        std::uint64_t seed) {
  onestore::testing::SectionSpec spec;
  spec.seed = seed;
  onestore::testing::PageSpec& one = spec.pages.emplace_back();
  one.title = "One";
  onestore::testing::OutlineSpec& outline = one.outlines.emplace_back();
  outline.child_levels = false;
  outline.positioned = false;
  outline.paragraphs.resize(2);
  outline.paragraphs[0].runs.push_back({"One body", {}, std::nullopt});
  outline.paragraphs[1].runs.push_back({under, {}, std::nullopt});
  outline.paragraphs[1].level = static_cast<std::uint8_t>(1 + deeper);
  onestore::testing::PageSpec& two = spec.pages.emplace_back();
  two.title = "Two";
  two.outlines.emplace_back().paragraphs.emplace_back().runs.push_back({"Two body", {}, std::nullopt});
  return onestore::testing::build_section(spec);
}

// Pages titled "Page 1" on, each holding one outline whose paragraphs hold the given texts.
inline onestore::testing::SectionStore text_section(const std::vector<std::vector<std::string>>& texts,
                                                    std::uint64_t seed = 41) {
  std::vector<TestPage> pages;
  for (std::size_t i = 0; i < texts.size(); ++i) pages.push_back(TestPage{"Page " + std::to_string(i + 1), 1, texts[i]});
  return section_of(pages, seed);
}

inline onestore::OpenSection opened(const Bytes& image) { return onestore::testing::open_or_fail(image); }

// The image another writer makes of `image` by applying `ops` as one edit and committing it.
inline Bytes changed_by_remote(const Bytes& image, std::vector<onestore::Op> ops) {
  onestore::OpenSection section = opened(image);
  auto applied = onestore::apply_ops(section, "Bob", onestore::Edit{kRemoteAt, std::move(ops)});
  if (!applied) {
    ADD_FAILURE() << "the remote edit: " << onestore::to_string(applied.error());
    return image;
  }
  auto committed = onestore::commit_section(section);
  if (!committed) {
    ADD_FAILURE() << "commit_section: " << onestore::to_string(committed.error());
    return image;
  }
  return onestore::current_image(section);
}

// A protected copy of `image` under `protection`, and what another writer makes of that copy with `ops`.
struct ProtectedChange {
  Bytes image;
  Bytes changed;
};
inline ProtectedChange protected_change(const Bytes& image, const onestore::SectionProtection& protection,
                                        std::vector<onestore::Op> ops) {
  ProtectedChange out;
  auto rewritten = onestore::testing::rewritten_image(image, &protection);
  if (!rewritten) {
    ADD_FAILURE() << "rewritten_image: " << onestore::to_string(rewritten.error());
    return out;
  }
  out.image = std::move(*rewritten);
  auto theirs = onestore::open_protected_section_image(std::make_shared<onestore::ClearArena>(), out.image, protection);
  if (!theirs) {
    ADD_FAILURE() << "open_protected_section_image: " << onestore::to_string(theirs.error());
    return out;
  }
  if (auto applied = onestore::apply_ops(*theirs, "Bob", onestore::Edit{kRemoteAt, std::move(ops)}); !applied) {
    ADD_FAILURE() << "the remote edit: " << onestore::to_string(applied.error());
    return out;
  }
  auto committed = onestore::commit_section(*theirs);
  if (!committed || !*committed) {
    ADD_FAILURE() << "commit_section of the protected copy";
    return out;
  }
  out.changed = onestore::current_image(*theirs);
  return out;
}

inline onestore::Op page_op(const onestore::ExGuid& space, onestore::PageOp op) {
  return onestore::op::Page{space, std::move(op)};
}
inline onestore::Op section_op(onestore::SectionOp op) { return onestore::op::Section{std::move(op)}; }

// A queued edit by Ann of the operations, at the queue's time.
inline QueuedEdit queued(std::int64_t id, std::vector<onestore::Op> ops) {
  return QueuedEdit{id, "Ann", onestore::Edit{kQueuedAt, std::move(ops)}};
}

// A placement of `page` in front of `anchor` (absent: at the end) at `level`.
// Each placement has an identity of its own.
inline onestore::PageEdit placed(const onestore::ExGuid& page, std::optional<onestore::ExGuid> anchor,
                                 std::uint32_t level = 1) {
  static std::uint8_t next = 0;
  return onestore::PageEdit{onestore::testing::test_guid(0x90, ++next), page, level,
                            onestore::page_position::Before{anchor}};
}

}  // namespace notebook::testing
