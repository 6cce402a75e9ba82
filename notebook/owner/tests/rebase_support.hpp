// What the rebase tests share: a writer-made section of four pages (the third a subpage), the change
// another writer made of it, and a queue of four edits in a sealed and an open batch that meets that change
// in every way a rebase knows: an edit that conflicts on a page both sides kept, one that passes unchanged,
// one whose text position moves, and one on the page the other writer deleted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notebook/merge/tests/merge_support.hpp"
#include "notebook/owner/owner.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/section/tests/section_support.hpp"

namespace notebook::testing {

// P1, P2, its subpage P2a and P3, each with the paragraphs "alpha beta" and "second".
inline const onestore::testing::SectionStore& rebase_section() {
  static const onestore::testing::SectionStore store =
      section_of({{"P1", 1, {"alpha beta", "second"}}, {"P2", 1, {"alpha beta", "second"}},
                  {"P2a", 2, {"alpha beta", "second"}}, {"P3", 1, {"alpha beta", "second"}}},
                 53);
  return store;
}
inline const onestore::ExGuid& rebase_page(std::size_t i) { return rebase_section().pages.at(i).space; }
inline onestore::ExGuid rebase_text(std::size_t page, std::size_t paragraph) {
  return *rebase_section().pages.at(page).elements.at(0).at(paragraph).text;
}
inline onestore::Op text_op(std::size_t page, std::uint32_t start, std::uint32_t end, std::string with) {
  return page_op(rebase_page(page), onestore::page_op::Text{rebase_text(page, 0), {start, end}, std::move(with)});
}

// Bob's change: "al--a beta" on P1, "Remote alpha beta" on P2, and P2a deleted.
inline std::vector<onestore::Op> remote_ops() {
  return {text_op(0, 2, 4, "--"), text_op(1, 0, 0, "Remote "), section_op(onestore::section_op::Delete{{rebase_page(2)}})};
}
// The section with Bob's change committed.
inline const Bytes& remote_change() {
  static const Bytes image = changed_by_remote(rebase_section().image, remote_ops());
  return image;
}

// The queue, ids 1 to 4: "omega beta" on P1 and "new alpha beta" on P3 in the sealed batch; "alpha new
// beta" on P2 and "local beta" on P2a in the open one.
inline std::vector<onestore::Edit> sealed_edits() {
  return {onestore::Edit{kQueuedAt, {text_op(0, 0, 5, "omega")}}, onestore::Edit{kQueuedAt, {text_op(3, 0, 0, "new ")}}};
}
inline std::vector<onestore::Edit> open_edits() {
  return {onestore::Edit{kQueuedAt, {text_op(1, 6, 6, "new ")}}, onestore::Edit{kQueuedAt, {text_op(2, 0, 5, "local")}}};
}

// Submits the sealed edits, seals them and clears the batch's attempt, as a pass does when the storage
// said its write never began; then submits the open ones.
inline void queue_sealed_and_open(const SectionCache& cache) {
  for (const onestore::Edit& edit : sealed_edits()) ASSERT_TRUE(submit_section_edit(cache, "Ann", edit));
  auto sealed = request_section_publication_state(cache);
  ASSERT_TRUE(sealed && *sealed && (*sealed)->transaction);
  {
    auto lock = lock_cache_connection(cache);
    ASSERT_TRUE(lock);
    ASSERT_TRUE(lock->db().exec("UPDATE batches SET attempted=0 WHERE id=1"));
  }
  for (const onestore::Edit& edit : open_edits()) ASSERT_TRUE(submit_section_edit(cache, "Ann", edit));
}

// The operations of an edit as text: "Text" for a text operation, "Page" for any other page operation,
// the section operation's name otherwise; comma-separated.
inline std::string op_kinds(const onestore::Edit& edit) {
  static constexpr const char* kSection[] = {"Create", "Import", "Conflict",       "Pages",
                                             "Delete", "Color",  "RestoreVersion", "DeleteVersions"};
  std::string out;
  for (const onestore::Op& op : edit.ops) {
    if (!out.empty()) out += ",";
    if (const auto* page = std::get_if<onestore::op::Page>(&op)) {
      out += std::holds_alternative<onestore::page_op::Text>(page->op) ? "Text" : "Page";
    } else {
      out += kSection[std::get<onestore::op::Section>(op).op.index()];
    }
  }
  return out;
}

}  // namespace notebook::testing
