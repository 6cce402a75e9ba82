// Moving and deleting subtrees of a writer-made page: the child lists, levels, authors and stamps of the
// changes, the changes applied, and every refusal with nothing changed.
#include "onestore/edit/tree.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "onestore/edit/tests/edit_fixture.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace tree_test {

using testing::Changes;
using testing::kEditFiletime;
using testing::kEditTime32;
using testing::references_in;
using testing::value_in;

// The text page with a second paragraph "ghi" after the first.
struct TreePage : testing::TextPage {
  ExGuid second, second_text;
  TreePage() {
    second_text = layout.add(kRichTextJcid, {testing::text_of(kTextUnicodePid, "ghi")});
    second = layout.add(kParagraphJcid, {testing::refs(kContentsPid, {second_text})});
    layout.set(outline, testing::refs(kChildrenPid, {paragraph, second}));
  }
};

Result<Changes> tree_edit(const testing::EditSection& s, const ExGuid& object, std::optional<TreeDestination> to) {
  auto request = prepare_tree_edit(object, to, "Ann Lee");
  if (!request) return std::unexpected(request.error());
  return edit_tree(*request, *s.working);
}

TEST(EditTree, MovesAndDeletesParagraphs) {
  struct Case {
    std::string name;
    std::function<void(TreePage&)> lay_out;
    std::function<ExGuid(const TreePage&)> object;
    std::function<std::optional<TreeDestination>(const TreePage&)> to;
    std::function<std::vector<ExGuid>(const TreePage&)> outline_children;
  };
  const auto second = [](const TreePage& p) { return p.second; };
  const auto first = [](const TreePage& p) { return p.paragraph; };
  const std::vector<Case> cases = {
      {"delete the first", {}, first, [](const TreePage&) { return std::nullopt; },
       [](const TreePage& p) { return std::vector<ExGuid>{p.second}; }},
      {"move the second in front", {}, second,
       [](const TreePage& p) { return TreeDestination{p.outline, p.paragraph}; },
       [](const TreePage& p) { return std::vector<ExGuid>{p.second, p.paragraph}; }},
      {"move the first to the end", {}, first, [](const TreePage& p) { return TreeDestination{p.outline, std::nullopt}; },
       [](const TreePage& p) { return std::vector<ExGuid>{p.second, p.paragraph}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreePage page;
    if (c.lay_out) c.lay_out(page);
    auto s = page.open();
    ASSERT_TRUE(s);
    ScopedEditTimeOverride time(kEditFiletime);
    auto request = prepare_tree_edit(c.object(page), c.to(page), "Ann Lee");
    ASSERT_TRUE(request);
    auto changes = edit_tree(*request, *s->working);
    ASSERT_TRUE(changes) << to_string(changes.error());
    EXPECT_EQ(references_in(changes->at(page.outline), kChildrenPid), c.outline_children(page));
    for (const ExGuid& id : {page.outline, page.page}) {
      EXPECT_EQ(value_in(*changes, id, kModifiedPid), testing::le32(kEditTime32)) << ex_guid_text(id);
    }
    const ExGuid author{request->guid, 3};
    if (request->destination) {
      ASSERT_TRUE(changes->contains(author));
      EXPECT_EQ(changes->at(author).jcid, kAuthorJcid);
      EXPECT_EQ(references_in(changes->at(c.object(page)), kAuthorMostRecentPid), std::vector<ExGuid>{author});
      EXPECT_EQ(value_in(*changes, c.object(page), kModifiedPid), testing::le32(kEditTime32));
    } else {
      EXPECT_FALSE(changes->contains(author));
      EXPECT_FALSE(changes->contains(c.object(page)));  // a deleted subtree is only unlinked
    }
    s->apply(std::move(*changes));
    EXPECT_EQ(s->working->view.decoded.objects.at(page.outline).children, c.outline_children(page));
  }
}

TEST(EditTree, MovesThatChangeNothingReturnNoChanges) {
  const TreePage page;
  auto s = page.open();
  ASSERT_TRUE(s);
  for (const auto& [object, to] : {std::pair{page.paragraph, TreeDestination{page.outline, page.paragraph}},
                                   std::pair{page.second, TreeDestination{page.outline, std::nullopt}},
                                   std::pair{page.paragraph, TreeDestination{page.outline, page.second}}}) {
    auto changes = tree_edit(*s, object, to);
    ASSERT_TRUE(changes) << to_string(changes.error());
    EXPECT_TRUE(changes->empty());
  }
}

TEST(EditTree, DeletingTheOnlyParagraphRemovesItsOutline) {
  const testing::TextPage page;
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = tree_edit(*s, page.paragraph, std::nullopt);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_TRUE(references_in(changes->at(page.page), kChildrenPid).empty());
  EXPECT_FALSE(changes->contains(page.outline));
  s->apply(std::move(*changes));
  EXPECT_FALSE(s->working->view.parents.contains(page.outline));
}

TEST(EditTree, DeletingTheOnlyParagraphOfATableCellLeavesTheCellEmpty) {
  TreePage page;
  // The second paragraph holds a table of one cell holding one paragraph.
  const ExGuid inner_text = page.layout.add(kRichTextJcid, {testing::text_of(kTextUnicodePid, "cell")});
  const ExGuid inner = page.layout.add(kParagraphJcid, {testing::refs(kContentsPid, {inner_text})});
  const ExGuid cell = page.layout.add(kCellJcid, {testing::refs(kChildrenPid, {inner})});
  const ExGuid row = page.layout.add(kRowJcid, {testing::refs(kChildrenPid, {cell})});
  const ExGuid table = page.layout.add(kTableJcid, {testing::refs(kChildrenPid, {row}), testing::u32_of(kColumnCountPid, 1),
                                                    testing::u32_of(kRowCountPid, 1)});
  page.layout.set(page.second, testing::refs(kContentsPid, {table}));
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = tree_edit(*s, inner, std::nullopt);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_TRUE(references_in(changes->at(cell), kChildrenPid).empty());
  for (const ExGuid& id : {cell, row, table, page.second, page.outline, page.page}) EXPECT_TRUE(changes->contains(id));
  s->apply(std::move(*changes));
  EXPECT_TRUE(s->working->view.decoded.objects.at(cell).children.empty());
}

TEST(EditTree, DissolvesGroupsLeftAsTheOnlyContent) {
  TreePage page;
  // outline: paragraph, group (level 2) holding the second paragraph, group (level 3) holding a third.
  const ExGuid third_text = page.layout.add(kRichTextJcid, {testing::text_of(kTextUnicodePid, "jkl")});
  const ExGuid third = page.layout.add(kParagraphJcid, {testing::refs(kContentsPid, {third_text})});
  const ExGuid group = page.layout.add(kOutlineGroupJcid, {testing::refs(kChildrenPid, {page.second}), {kLevelPid, {2}}});
  const ExGuid deeper = page.layout.add(kOutlineGroupJcid, {testing::refs(kChildrenPid, {third}), {kLevelPid, {3}}});
  page.layout.set(page.outline, testing::refs(kChildrenPid, {page.paragraph, group, deeper}));
  auto s = page.open();
  ASSERT_TRUE(s);
  auto changes = tree_edit(*s, page.paragraph, std::nullopt);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(references_in(changes->at(page.outline), kChildrenPid), (std::vector<ExGuid>{page.second, deeper}));
  EXPECT_EQ(value_in(*changes, page.outline, kLevelPid), std::vector<std::uint8_t>{3});
  EXPECT_EQ(value_in(*changes, deeper, kLevelPid), std::vector<std::uint8_t>{1});
  EXPECT_FALSE(changes->contains(group));
  s->apply(std::move(*changes));
  EXPECT_EQ(s->working->view.parents.at(page.second), std::vector<ExGuid>{page.outline});
}

TEST(EditTree, RefusesAndChangesNothing) {
  struct Case {
    std::string name;
    std::function<void(TreePage&)> lay_out;
    std::function<ExGuid(const TreePage&)> object;
    std::function<std::optional<TreeDestination>(const TreePage&)> to;
    const char* message;
  };
  const auto first = [](const TreePage& p) { return p.paragraph; };
  const auto remove = [](const TreePage&) { return std::optional<TreeDestination>{}; };
  const std::vector<Case> cases = {
      {"outline into a paragraph of another",
       [](TreePage& p) {
         const ExGuid other = p.layout.add(kOutlineJcid, {testing::refs(kChildrenPid, {p.second})});
         p.layout.set(p.outline, testing::refs(kChildrenPid, {p.paragraph}));
         p.layout.set(p.page, testing::refs(kChildrenPid, {p.outline, other}));
       },
       [](const TreePage& p) { return p.outline; }, [](const TreePage& p) { return TreeDestination{p.second, std::nullopt}; },
       "Choose a compatible destination and one of its direct children"},
      {"paragraph onto the page", {}, first, [](const TreePage& p) { return TreeDestination{p.page, std::nullopt}; },
       "Choose a compatible destination and one of its direct children"},
      {"sibling elsewhere", {}, first, [](const TreePage& p) { return TreeDestination{p.outline, p.text}; },
       "Choose a compatible destination and one of its direct children"},
      {"into itself",
       [](TreePage& p) {
         const ExGuid t = p.layout.add(kRichTextJcid, {testing::text_of(kTextUnicodePid, "x")});
         const ExGuid c = p.layout.add(kParagraphJcid, {testing::refs(kContentsPid, {t})});
         p.layout.set(p.paragraph, testing::refs(kChildrenPid, {c}));
       },
       first, [](const TreePage& p) { return TreeDestination{ExGuid{p.text.guid, p.second_text.n + 3}, std::nullopt}; },
       "A subtree cannot move inside itself"},
      {"title", {}, [](const TreePage& p) { return p.title_element; }, remove,
       "Title or protected content cannot be moved or deleted here"},
      {"page", {}, [](const TreePage& p) { return p.page; }, remove, "Select a paragraph or ordinary page outline"},
      {"rich text", {}, [](const TreePage& p) { return p.text; }, remove, "Select a paragraph or ordinary page outline"},
      {"undeletable paragraph", [](TreePage& p) { p.layout.set(p.paragraph, testing::flag(kDeletableFlag & 0x7FFFFFFF)); },
       first, remove, "The selected subtree contains content that cannot be deleted"},
      {"undeletable text below", [](TreePage& p) { p.layout.set(p.text, testing::flag(kDeletableFlag & 0x7FFFFFFF)); },
       first, remove, "The selected subtree contains content that cannot be deleted"},
      {"undeletable emptied outline",
       [](TreePage& p) {
         p.layout.set(p.outline, testing::refs(kChildrenPid, {p.paragraph}));
         p.layout.set(p.paragraph, testing::refs(kChildrenPid, {p.second}));
         p.layout.set(p.outline, testing::flag(kDeletableFlag & 0x7FFFFFFF));
       },
       first, remove, "The emptied container cannot be deleted"},
      {"read-only", [](TreePage& p) { p.layout.set(p.paragraph, testing::flag(kReadOnlyFlag)); }, first, remove,
       "This page or its content is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreePage page;
    if (c.lay_out) c.lay_out(page);
    auto s = page.open();
    ASSERT_TRUE(s);
    const auto before = s->stored_bytes();
    auto changes = tree_edit(*s, c.object(page), c.to(page));
    ASSERT_FALSE(changes);
    EXPECT_STREQ(changes.error().message, c.message);
    EXPECT_EQ(s->stored_bytes(), before);
  }
}

TEST(EditTree, AStoredObjectUnderTheAuthorIdentityRefusesTheMove) {
  const TreePage page;
  auto s = page.open();
  ASSERT_TRUE(s);
  auto request = prepare_tree_edit(page.second, TreeDestination{page.outline, page.paragraph}, "Ann Lee");
  ASSERT_TRUE(request);
  auto first = edit_tree(*request, *s->working);
  ASSERT_TRUE(first) << to_string(first.error());
  s->apply(std::move(*first));
  // Replayed: the author object is found as stored, and moving it back succeeds under the same request.
  request->destination = TreeDestination{page.outline, std::nullopt};
  auto replay = edit_tree(*request, *s->working);
  ASSERT_TRUE(replay) << to_string(replay.error());
  EXPECT_FALSE(replay->contains(ExGuid{request->guid, 3}));
  // The author identity taken by another object.
  request->guid = testing::fixture_guid(1);  // {.., 3} is the page metadata
  auto clash = edit_tree(*request, *s->working);
  ASSERT_FALSE(clash);
  EXPECT_STREQ(clash.error().message, "A tree-edit identity already exists; reconcile the existing edit");
}

TEST(PrepareTreeEdit, RefusesZeroIdentitiesAndNulInAuthor) {
  const ExGuid some{testing::fixture_guid(1), 5};
  const std::string nul("A\0B", 3);
  struct Case {
    ExGuid object;
    std::optional<TreeDestination> to;
    std::string author;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {ExGuid{}, std::nullopt, "Ann", "Choose page content and an author name without NUL"},
           {some, std::nullopt, nul, "Choose page content and an author name without NUL"},
           {some, TreeDestination{ExGuid{}, std::nullopt}, "Ann", "Choose a destination and sibling on the same page"},
           {some, TreeDestination{some, ExGuid{}}, "Ann", "Choose a destination and sibling on the same page"},
       }) {
    auto request = prepare_tree_edit(c.object, c.to, c.author);
    ASSERT_FALSE(request);
    EXPECT_STREQ(request.error().message, c.message);
  }
}

}  // namespace tree_test
}  // namespace
}  // namespace onestore
