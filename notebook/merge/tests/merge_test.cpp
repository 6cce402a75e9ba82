// Merging queued edits onto writer-made sections another writer changed: each operation kind against a
// remote that left the page alone, changed another object or the same one, moved or deleted the page; and
// the merge's own rules: conflicts that spread to later operations, left-out pages, refusals, authors.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "notebook/merge/merge.hpp"
#include "notebook/merge/tests/merge_support.hpp"
#include "onestore/page/open.hpp"

namespace notebook {
namespace {
namespace merge_test {

using onestore::ExGuid;
using onestore::Op;
using onestore::PageOp;
using testing::changed_by_remote;
using testing::opened;
using testing::page_op;
using testing::queued;
using testing::section_op;
namespace po = onestore::page_op;
namespace so = onestore::section_op;
namespace oe = onestore::outline_edit;

// Page 1: "alpha beta", "second", "third"; page 2: "other page"; page 3: "last".
const onestore::testing::SectionStore& three_pages() {
  static const onestore::testing::SectionStore store =
      testing::text_section({{"alpha beta", "second", "third"}, {"other page"}, {"last"}});
  return store;
}
const ExGuid& page(std::size_t i) { return three_pages().pages[i].space; }
ExGuid paragraph(std::size_t i) { return three_pages().pages[0].elements[0][i].element; }
ExGuid text(std::size_t i) { return *three_pages().pages[0].elements[0][i].text; }
const ExGuid& outline() { return three_pages().pages[0].outlines[0]; }
ExGuid fresh(std::uint32_t n) { return onestore::testing::test_ex_guid(0x7A, n); }

Op on_first(PageOp op) { return page_op(page(0), std::move(op)); }

NotebookResult<MergeOutcome> merge(const testing::Bytes& remote_image, const std::vector<QueuedEdit>& edits,
                                   const std::set<ExGuid>& left_out = {}) {
  onestore::OpenSection base = opened(three_pages().image);
  onestore::OpenSection remote = opened(remote_image);
  return merge_page_edits(base, remote, edits, left_out);
}

// How the merge took the one operation of the one queued edit.
std::string outcome_of(const MergeOutcome& outcome, const ExGuid& space) {
  if (outcome.rebased.empty()) return "applied";
  if (!outcome.rebased.front().ops.empty()) return "adjusted";
  return outcome.conflicts.contains(space) ? "conflict" : "dropped";
}

std::string first_text(const onestore::OpenSection& section, const ExGuid& space, std::size_t i = 0) {
  auto model = onestore::open_page_model(section, space);
  if (!model) return "no page: " + onestore::to_string(model.error());
  for (const onestore::PageObject& object : model->objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) {
      if (i >= outline->paragraphs.size()) return "no paragraph";
      return std::get<onestore::TextObject>(outline->paragraphs[i].content).text.text;
    }
  }
  return "no outline";
}

TEST(MergeTable, EachKindAgainstEachRemoteChange) {
  onestore::PageParagraph inserted;
  inserted.id = fresh(1);
  inserted.level = 1;
  inserted.content = onestore::TextObject{fresh(2), std::nullopt, onestore::Paragraph{"new", {{3, {}}}}, {}};
  const auto tag_on = [](std::uint32_t n, std::string label) {
    const ExGuid definition{page(0).guid, n};
    onestore::Tag tag;
    tag.definition = definition;
    tag.status = 1;
    return po::Tags{paragraph(0), {tag},
                    {{definition, onestore::Definition{onestore::kind::TagDefinition{std::move(label), 0, 3, std::nullopt,
                                                                                     std::nullopt},
                                                       {}}}}};
  };
  const PageOp typed_in_front = po::Text{text(0), {0, 0}, "XY"};
  const PageOp aligned = po::Paragraph{paragraph(0), 2, {}, {}, {}, {}, {}};

  // The remotes every kind meets, one image each.
  const std::map<std::string, testing::Bytes> shared = {
      {"alone", changed_by_remote(three_pages().image,
                                  {page_op(page(1), po::Text{*three_pages().pages[1].elements[0][0].text, {0, 0}, "R"})})},
      {"another object", changed_by_remote(three_pages().image, {on_first(po::Text{text(2), {0, 0}, "R"})})},
      {"moved", changed_by_remote(three_pages().image, {section_op(so::Pages{{testing::placed(page(0), std::nullopt)}})})},
      {"deleted", changed_by_remote(three_pages().image, {section_op(so::Delete{{page(0)}})})},
  };

  struct Case {
    const char* kind;
    PageOp queued;
    std::vector<PageOp> same_object;  // the remote's change of what the operation touches
    const char* outcome;              // against that change
    std::optional<PageOp> adjusted = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"Text", po::Text{text(0), {6, 10}, "BETA"}, {typed_in_front}, "adjusted", po::Text{text(0), {8, 12}, "BETA"}},
      {"Format", po::Format{text(0), {6, 10}, {onestore::format_value::Bold{true}}, {}},
       {po::Format{text(0), {6, 10}, {onestore::format_value::Italic{true}}, {}}}, "conflict"},
      {"Link", po::Link{text(0), {0, 5}, "https://example.org"}, {typed_in_front}, "conflict"},
      {"Split", po::Split{text(0), 6, fresh(3), fresh(4), {}}, {typed_in_front}, "adjusted",
       po::Split{text(0), 8, fresh(3), fresh(4), {}}},
      {"Join", po::Join{text(0), text(1)}, {po::Text{text(1), {0, 0}, "R"}}, "conflict"},
      {"Move", po::Move{paragraph(0), outline(), std::nullopt}, {po::Move{paragraph(2), outline(), paragraph(0)}},
       "conflict"},
      {"Delete", po::Delete{paragraph(1)}, {po::Delete{paragraph(1)}}, "dropped"},
      {"Level", po::Level{paragraph(1), 2}, {po::Level{paragraph(1), 2}}, "conflict"},
      {"Outline", po::Outline{outline(), oe::Position{10, 20}}, {po::Outline{outline(), oe::Position{10.0004f, 20}}},
       "dropped"},
      {"Paragraph", aligned, {po::Paragraph{paragraph(0), 1, {}, {}, {}, {}, {}}}, "conflict"},
      {"Tags", tag_on(200, "To do"), {tag_on(201, "Important")}, "conflict"},
      {"Insert", po::Insert{outline(), paragraph(1), {inserted}}, {po::Delete{paragraph(1)}}, "conflict"},
      {"Color", po::Color{0x00FF00}, {po::Color{0x0000FF}}, "applied"},
  };
  for (const Case& c : cases) {
    const std::vector<QueuedEdit> edits{queued(1, {on_first(c.queued)})};
    std::vector<Op> same;
    for (const PageOp& op : c.same_object) same.push_back(on_first(op));
    std::map<std::string, testing::Bytes> remotes = shared;
    remotes.emplace("same object", changed_by_remote(three_pages().image, std::move(same)));
    for (const auto& [remote, image] : remotes) {
      const std::string expected = remote == "same object" ? c.outcome : remote == "deleted" ? "conflict" : "applied";
      auto outcome = merge(image, edits);
      ASSERT_TRUE(outcome) << c.kind << " / " << remote << ": " << to_string(outcome.error());
      EXPECT_EQ(outcome_of(*outcome, page(0)), expected) << c.kind << " / " << remote;
      if (expected == "adjusted" && c.adjusted) {
        EXPECT_EQ(outcome->rebased.front().ops, std::vector<Op>{on_first(*c.adjusted)}) << c.kind;
      }
      if (expected == "conflict") {
        const std::vector<ExGuid> targets = op_targets(c.queued);
        EXPECT_EQ(outcome->conflicts.at(page(0)),
                  (ConflictingPage{"Ann", std::set<ExGuid>(targets.begin(), targets.end()), {1}}))
            << c.kind << " / " << remote;
      }
    }
  }
}

TEST(Merge, AnAdjustedEditLandsWhereTheQueueMeantIt) {
  const testing::Bytes remote_image = changed_by_remote(three_pages().image, {on_first(po::Text{text(0), {0, 0}, "XY"})});
  onestore::OpenSection base = opened(three_pages().image);
  onestore::OpenSection remote = opened(remote_image);
  const std::vector<QueuedEdit> edits{queued(4, {on_first(po::Text{text(0), {6, 10}, "BETA"})}),
                                      queued(5, {on_first(po::Text{text(0), {5, 5}, " and"})})};
  auto outcome = merge_page_edits(base, remote, edits, {});
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(first_text(remote, page(0)), "XYalpha and BETA");
  ASSERT_EQ(outcome->rebased.size(), 2u);
  EXPECT_EQ(outcome->rebased[0], (RebasedEdit{4, {on_first(po::Text{text(0), {8, 12}, "BETA"})}, testing::kQueuedAt}));
  EXPECT_EQ(outcome->rebased[1], (RebasedEdit{5, {on_first(po::Text{text(0), {7, 7}, " and"})}, testing::kQueuedAt}));
  EXPECT_TRUE(outcome->conflicts.empty());
  // Committed, the file holds both sides' changes.
  onestore::OpenSection written = onestore::testing::committed_and_reopened(remote);
  EXPECT_EQ(first_text(written, page(0)), "XYalpha and BETA");

  // Typed where the remote inserted, at the start: in front of the remote's text, both whole.
  onestore::OpenSection again = opened(remote_image);
  auto caret = merge_page_edits(base, again, std::vector<QueuedEdit>{queued(6, {on_first(po::Text{text(0), {0, 0}, "Oh, "})})}, {});
  ASSERT_TRUE(caret) << to_string(caret.error());
  EXPECT_TRUE(caret->conflicts.empty());
  EXPECT_EQ(first_text(again, page(0)), "Oh, XYalpha beta");
}

TEST(Merge, NoPageChangedRemotelyAppliesEveryOperationAsQueued) {
  // The remote changed only the page order: no page's revision differs.
  const testing::Bytes remote_image =
      changed_by_remote(three_pages().image, {section_op(so::Pages{{testing::placed(page(2), page(0))}})});
  onestore::OpenSection base = opened(three_pages().image);
  onestore::OpenSection remote = opened(remote_image);
  const std::vector<QueuedEdit> edits{queued(1, {on_first(po::Text{text(0), {0, 5}, "omega"}),
                                                 on_first(po::Delete{paragraph(2)})}),
                                      queued(2, {page_op(page(2), po::Text{*three_pages().pages[2].elements[0][0].text,
                                                                           {4, 4}, "!"})})};
  auto outcome = merge_page_edits(base, remote, edits, {});
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_TRUE(outcome->rebased.empty());
  EXPECT_TRUE(outcome->conflicts.empty());
  EXPECT_EQ(outcome->moved, std::set<ExGuid>{page(2)});
  EXPECT_EQ(first_text(remote, page(0)), "omega beta");
  EXPECT_EQ(first_text(remote, page(2)), "last!");
}

TEST(Merge, AConflictSpreadsToLaterOperationsOnTheSameObject) {
  const testing::Bytes remote_image = changed_by_remote(three_pages().image, {on_first(po::Text{text(0), {4, 7}, "Z"})});
  // The first operation overlaps the remote's change; the second would map on its own, but names the
  // same text; the third names another paragraph and applies.
  const std::vector<QueuedEdit> edits{queued(1, {on_first(po::Text{text(0), {6, 8}, "x"})}),
                                      {2, "Cy", onestore::Edit{testing::kQueuedAt, {on_first(po::Text{text(0), {0, 1}, "A"}),
                                                                                     on_first(po::Text{text(1), {0, 1}, "S"})}}}};
  auto outcome = merge(remote_image, edits);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  ASSERT_EQ(outcome->rebased.size(), 2u);
  EXPECT_EQ(outcome->rebased[0], (RebasedEdit{1, {}, testing::kQueuedAt}));
  EXPECT_EQ(outcome->rebased[1], (RebasedEdit{2, {on_first(po::Text{text(1), {0, 1}, "S"})}, testing::kQueuedAt}));
  // The page keeps the author of its first conflict, and the edits of every one.
  EXPECT_EQ(outcome->conflicts.at(page(0)), (ConflictingPage{"Ann", {text(0)}, {1, 2}}));
}

TEST(Merge, LeftOutPagesAreSkipped) {
  const testing::Bytes remote_image = changed_by_remote(three_pages().image, {on_first(po::Text{text(2), {0, 0}, "R"})});
  const std::vector<QueuedEdit> edits{
      queued(1, {on_first(po::Text{text(0), {0, 0}, "A"}), page_op(page(1), po::Color{0x112233})}),
      queued(2, {on_first(po::Text{text(1), {0, 0}, "B"})})};
  auto outcome = merge(remote_image, edits, {page(0)});
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  ASSERT_EQ(outcome->rebased.size(), 2u);
  EXPECT_EQ(outcome->rebased[0], (RebasedEdit{1, {page_op(page(1), po::Color{0x112233})}, testing::kQueuedAt}));
  // Every operation of the second edit was skipped: it is listed with none.
  EXPECT_EQ(outcome->rebased[1], (RebasedEdit{2, {}, testing::kQueuedAt}));
  EXPECT_TRUE(outcome->conflicts.empty());
}

TEST(Merge, RefusalsThatLeaveTheSectionSoundAreNoErrors) {
  // A page operation the store refuses is a conflict; a section operation it refuses is dropped.
  const testing::Bytes remote_image = changed_by_remote(three_pages().image, {on_first(po::Text{text(2), {0, 0}, "R"})});
  const std::vector<QueuedEdit> edits{
      queued(1, {on_first(po::Text{fresh(9), {0, 1}, "x"})}),
      queued(2, {section_op(so::Pages{{onestore::PageEdit{onestore::testing::test_guid(0x7B), page(0), 2,
                                                         onestore::page_position::Keep{}}}})}),
  };
  onestore::OpenSection base = opened(three_pages().image);
  onestore::OpenSection remote = opened(remote_image);
  auto outcome = merge_page_edits(base, remote, edits, {});
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_FALSE(remote.failed);
  ASSERT_EQ(outcome->rebased.size(), 2u);
  EXPECT_EQ(outcome->conflicts.at(page(0)), (ConflictingPage{"Ann", {fresh(9)}, {1}}));
  EXPECT_TRUE(outcome->rebased[1].ops.empty());
  EXPECT_FALSE(outcome->conflicts.contains(page(1)));
}

TEST(Merge, AnOperationOnAPageTheRemoteDeletedConflictsWithAllItsTargets) {
  const testing::Bytes remote_image = changed_by_remote(three_pages().image, {section_op(so::Delete{{page(0)}})});
  const std::vector<QueuedEdit> edits{{3, "Dee", onestore::Edit{testing::kQueuedAt, {on_first(po::Join{text(0), text(1)})}}},
                                      queued(4, {on_first(po::Text{text(2), {0, 0}, "x"})})};
  auto outcome = merge(remote_image, edits);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(outcome->conflicts.at(page(0)), (ConflictingPage{"Dee", {text(0), text(1), text(2)}, {3, 4}}));
  EXPECT_EQ(outcome->rebased.size(), 2u);
}

TEST(Merge, AFailedListingEndsTheMerge) {
  onestore::OpenSection base = opened(three_pages().image);
  onestore::OpenSection remote = opened(three_pages().image);
  remote.spaces.erase(page(1));
  auto outcome = merge_page_edits(base, remote, std::vector<QueuedEdit>{queued(1, {on_first(po::Color{1})})}, {});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind(), NotebookErrorKind::Document);
  EXPECT_EQ(to_string(outcome.error()), "Object space has no active default revision at byte 0");
}

}  // namespace merge_test
}  // namespace
}  // namespace notebook
