#include "onestore/op/lower/tags.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "onestore/op/tests/lower_fixture.hpp"

namespace onestore {
namespace {
namespace lower_tags_test {

using namespace testing;

const ExGuid kDefinition = lid(600), kOtherDefinition = lid(601), kMissingDefinition = lid(602);

Definition tag_definition(std::string label) {
  return Definition{kind::TagDefinition{std::move(label), 0, 3, std::nullopt, std::nullopt}, {}};
}

const std::map<ExGuid, Definition> kDefinitions = {{kDefinition, tag_definition("To do")},
                                                   {kOtherDefinition, tag_definition("Important")}};

Tag tag(std::optional<ExGuid> definition, std::optional<std::uint32_t> completed = {}) {
  Tag t;
  t.definition = definition;
  t.status = 1;
  t.created = 10;
  t.completed = completed;
  return t;
}

Page one_outline(std::vector<PageParagraph> paragraphs) { return page_of({outline_of(1, std::move(paragraphs))}); }

TEST(LowerTags, OneOperationWithTheWholeListAndItsDefinitions) {
  struct Case {
    const char* name;
    std::vector<Tag> after;
    std::vector<Tag> before;
    std::vector<PageOp> ops;
  };
  const ExGuid target = lid(2);
  const std::vector<Case> cases = {
      {"both empty", {}, {}, {}},
      {"equal", {tag(kDefinition), tag(std::nullopt)}, {tag(kDefinition), tag(std::nullopt)}, {}},
      {"a tag added", {tag(kDefinition)}, {}, {page_op::Tags{target, {tag(kDefinition)}, {*kDefinitions.find(kDefinition)}}}},
      {"only the completion time", {tag(kDefinition, 2)}, {tag(kDefinition, 1)},
       {page_op::Tags{target, {tag(kDefinition, 2)}, {*kDefinitions.find(kDefinition)}}}},
      {"reordered", {tag(std::nullopt), tag(kDefinition)}, {tag(kDefinition), tag(std::nullopt)},
       {page_op::Tags{target, {tag(std::nullopt), tag(kDefinition)}, {*kDefinitions.find(kDefinition)}}}},
      {"each definition once, in order of first reference",
       {tag(kOtherDefinition), tag(kDefinition), tag(kOtherDefinition, 5)}, {},
       {page_op::Tags{target,
                      {tag(kOtherDefinition), tag(kDefinition), tag(kOtherDefinition, 5)},
                      {*kDefinitions.find(kOtherDefinition), *kDefinitions.find(kDefinition)}}}},
      {"a definition the page after lacks is left out", {tag(kMissingDefinition), tag(kDefinition)}, {},
       {page_op::Tags{target, {tag(kMissingDefinition), tag(kDefinition)}, {*kDefinitions.find(kDefinition)}}}},
      {"every tag removed", {}, {tag(kDefinition)}, {page_op::Tags{target, {}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoweringContext context;
    context.page = one_outline({text_para(2, "a")});
    ASSERT_TRUE(lower_tags(context, kDefinitions, target, c.after, c.before));
    EXPECT_EQ(context.ops, c.ops) << ops_text(context.ops);
  }
}

PageParagraph with_tags(PageParagraph p, std::vector<Tag> own, std::vector<Tag> content) {
  p.tags = std::move(own);
  std::visit([&](auto& object) {
    if constexpr (requires { object.tags; }) object.tags = std::move(content);
  }, p.content);
  return p;
}

TEST(LowerParagraphTags, TheParagraphFirstThenItsContent) {
  Image image;
  image.id = lid(40);
  Attachment attachment;
  attachment.id = lid(41);
  attachment.filename = "notes.txt";
  // Each page holds the definitions its tags refer to, as a working page keeps them.
  const auto page = [&](std::vector<PageParagraph> paragraphs, std::vector<ExGuid> referred) {
    Page p = one_outline({text_para(2, "a"), table_para(10, {text_para(20, "cell")}), content_para(30, image),
                          content_para(31, attachment)});
    for (PageParagraph& changed : paragraphs) {
      for (PageParagraph& kept : first_paragraphs(p)) {
        if (kept.id == changed.id) kept = changed;
      }
    }
    for (const ExGuid& id : referred) p.definitions.insert(*kDefinitions.find(id));
    return p;
  };
  const Page plain = page({}, {});
  const Page both = page({with_tags(text_para(2, "a"), {tag(kDefinition)}, {tag(kOtherDefinition)})},
                         {kDefinition, kOtherDefinition});
  const Page table = page({with_tags(table_para(10, {text_para(20, "cell")}), {tag(kOtherDefinition)}, {tag(kDefinition)})},
                          {kDefinition, kOtherDefinition});
  const Page cell = page({table_para(10, {with_tags(text_para(20, "cell"), {}, {tag(kDefinition)})})}, {kDefinition});
  const Page objects = page({with_tags(content_para(30, image), {}, {tag(kDefinition)}),
                             with_tags(content_para(31, attachment), {}, {tag(kOtherDefinition, 7)})},
                            {kDefinition, kOtherDefinition});
  const Page done = page({with_tags(text_para(2, "a"), {tag(kDefinition, 99)}, {tag(kOtherDefinition)})},
                         {kDefinition, kOtherDefinition});

  const DefinitionEntry todo = *kDefinitions.find(kDefinition), important = *kDefinitions.find(kOtherDefinition);
  struct Case {
    const char* name;
    const Page& before;
    const Page& after;
    std::vector<PageOp> ops;
  };
  const std::vector<Case> cases = {
      {"paragraph and text", plain, both,
       {page_op::Tags{lid(2), {tag(kDefinition)}, {todo}}, page_op::Tags{lid(1002), {tag(kOtherDefinition)}, {important}}}},
      {"paragraph and table", plain, table,
       {page_op::Tags{lid(10), {tag(kOtherDefinition)}, {important}}, page_op::Tags{lid(310), {tag(kDefinition)}, {todo}}}},
      {"a paragraph in a cell", plain, cell, {page_op::Tags{lid(1020), {tag(kDefinition)}, {todo}}}},
      // The object step records the kept picture and file as they stand before their tags follow.
      {"a picture and a file", plain, objects,
       {page_op::Picture{lid(40), {}, std::nullopt}, page_op::Attachment{lid(41), "notes.txt", std::nullopt, std::nullopt},
        page_op::Tags{lid(40), {tag(kDefinition)}, {todo}}, page_op::Tags{lid(41), {tag(kOtherDefinition, 7)}, {important}}}},
      {"a task done", both, done, {page_op::Tags{lid(2), {tag(kDefinition, 99)}, {todo}}}},
      {"all removed", both, plain, {page_op::Tags{lid(2), {}, {}}, page_op::Tags{lid(1002), {}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_lowering(c.before, c.after, c.ops);
  }
}

TEST(LowerParagraphTags, ContentOfAnotherKindIsNotCompared) {
  // The text object's tags went with the text; the table's come with it.
  const Page before = one_outline({with_tags(text_para(2, "a"), {}, {tag(kDefinition)})});
  const Page after = one_outline({with_tags(table_para(2, {}), {}, {tag(kOtherDefinition)})});
  auto ops = run_phase(before, after, [](LoweringContext& c, const IndexedPage& i) {
    return lower_paragraph_tags(c, kDefinitions, i);
  });
  ASSERT_TRUE(ops) << ops.error().message;
  EXPECT_TRUE(ops->empty()) << ops_text(*ops);
}

Layout layout(std::optional<float> x, std::optional<float> y, std::optional<float> width = {},
              std::optional<bool> user = {}) {
  Layout l;
  l.x = x;
  l.y = y;
  l.max_width = width;
  l.width_set_by_user = user;
  return l;
}

Page laid_out(Layout l, bool collapsed = false) {
  Outline outline = outline_of(1, {text_para(2, "a"), text_para(3, "b", 2)});
  outline.layout = l;
  outline.paragraphs[0].collapsed = collapsed;
  Page page = page_of({outline});
  page.title = "a";  // as the outline's first text names the page
  return page;
}

// Runs the outline phase, the outlines before taken from `before`.
Result<std::vector<PageOp>> outline_phase(const Page& before, const Page& after) {
  auto before_index = index_page_model(before, false);
  if (!before_index) return std::unexpected(before_index.error());
  return run_phase(before, after, [&](LoweringContext& c, const IndexedPage& i) {
    return lower_outline_states(c, before_index->outlines, i);
  });
}

TEST(LowerOutlineStates, CollapseThenPositionThenWidth) {
  using outline_edit::Collapsed;
  using outline_edit::Position;
  using outline_edit::Width;
  const std::nullopt_t no = std::nullopt;
  struct Case {
    const char* name;
    Page before;
    Page after;
    std::vector<PageOp> ops;
  };
  const std::vector<Case> cases = {
      {"collapsed", laid_out({}), laid_out({}, true), {page_op::Outline{lid(2), Collapsed{true}}}},
      {"expanded", laid_out({}, true), laid_out({}), {page_op::Outline{lid(2), Collapsed{false}}}},
      {"moved", laid_out(layout(72, 36)), laid_out(layout(144, 9)), {page_op::Outline{lid(1), Position{144, 9}}}},
      {"moved down only", laid_out(layout(72, 36)), laid_out(layout(72, 9)), {page_op::Outline{lid(1), Position{72, 9}}}},
      {"placed", laid_out({}), laid_out(layout(72, 36)), {page_op::Outline{lid(1), Position{72, 36}}}},
      {"both coordinates where only x was", laid_out(layout(72, no)), laid_out(layout(144, 36)),
       {page_op::Outline{lid(1), Position{144, 36}}}},
      {"y added to a kept x", laid_out(layout(72, no)), laid_out(layout(72, 36)),
       {page_op::Outline{lid(1), Position{72, 36}}}},
      {"wider", laid_out(layout(no, no, 288, false)), laid_out(layout(no, no, 360, true)),
       {page_op::Outline{lid(1), Width{360, true}}}},
      {"a width given", laid_out({}), laid_out(layout(no, no, 288, false)), {page_op::Outline{lid(1), Width{288, false}}}},
      {"an unchanged width marked as the user's", laid_out(layout(no, no, 288, false)),
       laid_out(layout(no, no, 288, true)), {page_op::Outline{lid(1), Width{288, true}}}},
      {"everything at once", laid_out(layout(72, 36, 288, false)), laid_out(layout(144, 36, 360, false), true),
       {page_op::Outline{lid(2), Collapsed{true}}, page_op::Outline{lid(1), Position{144, 36}},
        page_op::Outline{lid(1), Width{360, false}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_lowering(c.before, c.after, c.ops);
  }
}

TEST(LowerOutlineStates, GeometryOfKeptOutlinesOnly) {
  const std::nullopt_t no = std::nullopt;
  // A width without the user's flag counts as not set by the user.
  auto ops = outline_phase(laid_out({}), laid_out(layout(no, no, 288)));
  ASSERT_TRUE(ops) << ops.error().message;
  const std::vector<PageOp> width = {page_op::Outline{lid(1), outline_edit::Width{288, false}}};
  EXPECT_EQ(*ops, width) << ops_text(*ops);

  // An outline new to the page, and the title's outline, bring their own geometry.
  const Page before = laid_out({});
  Page after = laid_out(layout(72, 36, 288, true));
  ops = run_phase(before, after, [](LoweringContext& c, const IndexedPage& i) {
    return lower_outline_states(c, {}, i);
  });
  ASSERT_TRUE(ops) << ops.error().message;
  EXPECT_TRUE(ops->empty()) << ops_text(*ops);

  const auto titled = [](Layout l) {
    Outline outline = outline_of(1, {text_para(2, "Title")});
    outline.title = true;
    outline.layout = l;
    Title title;
    title.id = lid(50);
    title.outlines = {outline};
    return page_of({title});
  };
  ops = outline_phase(titled({}), titled(layout(72, 36, 288, true)));
  ASSERT_TRUE(ops) << ops.error().message;
  EXPECT_TRUE(ops->empty()) << ops_text(*ops);
}

TEST(LowerTagsAndOutlineStates, Refusals) {
  const std::nullopt_t no = std::nullopt;
  const Page plain = one_outline({text_para(2, "a")});
  Page grown = plain;
  first_paragraphs(grown).push_back(text_para(3, "new"));
  // Kept from the page before, gone from the working page; no paragraph of it is looked for.
  Page lost_outline = page_of({outline_of(1, {text_para(2, "a")}), outline_of(7, {})});
  const Page& lost_before = lost_outline;

  struct Refusal {
    const char* name;
    Page before;
    Page after;
    std::string_view message;
  };
  const std::vector<Refusal> refusals = {
      {"a paragraph missing", plain, grown, "A paragraph is missing after text edits"},
      {"only x moves where only x was", laid_out(layout(72, no)), laid_out(layout(144, no)),
       "An outline position needs both coordinates"},
      {"y removed", laid_out(layout(72, 36)), laid_out(layout(72, no)), "An outline position needs both coordinates"},
      {"x removed", laid_out(layout(72, 36)), laid_out(layout(no, 36)), "An outline position needs both coordinates"},
      {"y moves without x", laid_out(layout(no, 36)), laid_out(layout(no, 72)), "An outline position needs both coordinates"},
      {"width removed", laid_out(layout(no, no, 288, true)), laid_out(layout(no, no, no, true)),
       "An outline width cannot be removed"},
      {"the user's flag without a width", laid_out(layout(no, no, no, true)), laid_out(layout(no, no, no, false)),
       "An outline width cannot be removed"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    auto ops = outline_phase(r.before, r.after);
    ASSERT_FALSE(ops) << ops_text(*ops);
    EXPECT_EQ(std::string_view(ops.error().message), r.message);
  }

  auto before_index = index_page_model(lost_before, false);
  ASSERT_TRUE(before_index);
  auto ops = run_phase(plain, lost_outline, [&](LoweringContext& c, const IndexedPage& i) {
    return lower_outline_states(c, before_index->outlines, i);
  });
  ASSERT_FALSE(ops) << ops_text(*ops);
  EXPECT_EQ(std::string_view(ops.error().message), "An outline is missing after text edits");

  ops = run_phase(plain, grown, [](LoweringContext& c, const IndexedPage& i) {
    return lower_paragraph_tags(c, kDefinitions, i);
  });
  ASSERT_FALSE(ops) << ops_text(*ops);
  EXPECT_EQ(std::string_view(ops.error().message), "A paragraph is missing after text edits");

  // Through the whole lowering, nothing is left behind.
  expect_refused(laid_out(layout(72, 36)), laid_out(layout(72, no), true), "An outline position needs both coordinates");
}

}  // namespace lower_tags_test
}  // namespace
}  // namespace onestore
