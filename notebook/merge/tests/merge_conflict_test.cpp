// Conflict copies on writer-made sections: a conflict page for a page the remote kept, marked at the
// conflicting objects the local version still has; a page the remote deleted brought back at its local
// place and level; titles and unsupported objects.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "notebook/merge/conflict.hpp"
#include "notebook/merge/order.hpp"
#include "notebook/merge/tests/merge_support.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/pages.hpp"

namespace notebook {
namespace {
namespace merge_conflict_test {

using onestore::ExGuid;
using testing::changed_by_remote;
using testing::opened;
using testing::page_op;
using testing::section_op;
namespace po = onestore::page_op;
namespace so = onestore::section_op;

// P1 ("alpha beta", "second"), P2, its subpage P2a, P3.
const onestore::testing::SectionStore& section() {
  static const onestore::testing::SectionStore store =
      testing::section_of({{"P1", 1, {"alpha beta", "second"}}, {"P2", 1, {"alpha beta", "second"}},
                           {"P2a", 2, {"alpha beta", "second"}}, {"P3", 1, {"alpha beta", "second"}}},
                          47);
  return store;
}
const ExGuid& page(std::size_t i) { return section().pages[i].space; }
ExGuid text(std::size_t page, std::size_t i) { return *section().pages[page].elements[0][i].text; }

class ConflictCopies : public ::testing::Test {
 protected:
  // The local side: the base with the queue's operations applied.
  void local_ops(std::vector<onestore::Op> ops) {
    auto applied = onestore::apply_ops(local_, "Ann", onestore::Edit{testing::kQueuedAt, std::move(ops)});
    ASSERT_TRUE(applied) << onestore::to_string(applied.error());
  }
  void remote_ops(std::vector<onestore::Op> ops) { merged_ = opened(changed_by_remote(section().image, std::move(ops))); }
  onestore::Page local_model(const ExGuid& space) {
    auto model = onestore::open_page_model(local_, space);
    EXPECT_TRUE(model);
    return model ? std::move(*model) : onestore::Page{};
  }
  NotebookResult<onestore::Edit> preserve(const ExGuid& space, const onestore::Page& model,
                                          const std::set<ExGuid>& conflicting, const std::set<ExGuid>& moved = {}) {
    return preserve_conflicting_page(merged_, local_, moved, space, model, "Ann", conflicting, testing::kQueuedAt,
                                     std::nullopt);
  }
  std::vector<PageLevel> merged_pages() {
    auto pages = page_order(merged_);
    EXPECT_TRUE(pages);
    return pages ? *pages : PageOrder{};
  }

  onestore::OpenSection local_ = opened(section().image);
  onestore::OpenSection merged_ = opened(section().image);
};

bool holds_unsupported(const onestore::Page& page) {
  return std::ranges::any_of(page.objects, [](const onestore::PageObject& object) {
    return std::holds_alternative<onestore::Unsupported>(object);
  });
}

TEST_F(ConflictCopies, APageTheRemoteKeptGetsAConflictPageMarkedWhereTheLocalVersionStillHasTheObjects) {
  local_ops({page_op(page(0), po::Text{text(0, 0), {0, 5}, "omega"}), page_op(page(0), po::Delete{
                                                                           section().pages[0].elements[0][1].element})});
  remote_ops({page_op(page(0), po::Text{text(0, 0), {2, 4}, "--"})});
  onestore::Page model = local_model(page(0));
  onestore::Unsupported unsupported;
  unsupported.id = onestore::testing::test_ex_guid(0x7F, 1);
  model.objects.push_back(unsupported);
  // The second paragraph's text conflicted too, but the local version deleted it.
  auto edit = preserve(page(0), model, {text(0, 0), text(0, 1)});
  ASSERT_TRUE(edit) << to_string(edit.error());
  EXPECT_EQ(edit->at, testing::kQueuedAt);
  ASSERT_EQ(edit->ops.size(), 1u);
  const auto& conflict = std::get<so::Conflict>(std::get<onestore::op::Section>(edit->ops[0]).op);
  EXPECT_EQ(conflict.of, page(0));
  ASSERT_EQ(conflict.objects.size(), 1u);
  EXPECT_NE(conflict.objects[0], text(0, 0)) << "the copy names its objects afresh";
  EXPECT_EQ(conflict.creation.title, std::optional<std::string>("P1"));
  EXPECT_FALSE(holds_unsupported(conflict.page));
  EXPECT_EQ(conflict.page.objects.size(), model.objects.size() - 1);

  auto listed = onestore::list_pages_with_metadata(merged_);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].page, page(0));
  ASSERT_EQ((*listed)[0].conflicts.size(), 1u);
  EXPECT_EQ((*listed)[0].conflicts[0].space, (ExGuid{conflict.creation.guid, 1}));
  EXPECT_EQ((*listed)[0].conflicts[0].author, "Ann");
  EXPECT_EQ((*listed)[0].conflicts[0].marked.size(), 1u);
  auto copied = onestore::open_page_model(merged_, ExGuid{conflict.creation.guid, 1});
  ASSERT_TRUE(copied) << onestore::to_string(copied.error());
  EXPECT_EQ(merged_pages().size(), 4u) << "a conflict page stays out of the page list";
}

// The title paragraph of a page model and the format of its paragraph style.
const onestore::PageParagraph* title_paragraph(const onestore::Page& page) {
  for (const onestore::PageObject& object : page.objects) {
    const auto* title = std::get_if<onestore::Title>(&object);
    if (title && !title->outlines.empty() && !title->outlines.front().paragraphs.empty()) {
      return &title->outlines.front().paragraphs.front();
    }
  }
  return nullptr;
}
onestore::Format title_style(const onestore::Page& page) {
  const onestore::PageParagraph* paragraph = title_paragraph(page);
  if (!paragraph || !paragraph->style) return {};
  const auto style = page.definitions.find(*paragraph->style);
  return style == page.definitions.end() ? onestore::Format{} : style->second.format;
}
// The font, size and colour the title's first run is drawn in: its own, else its paragraph style's.
onestore::Format drawn_title_look(const onestore::Page& page) {
  onestore::Format look = title_style(page);
  const onestore::PageParagraph* paragraph = title_paragraph(page);
  const auto* text = paragraph ? std::get_if<onestore::TextObject>(&paragraph->content) : nullptr;
  if (!text || text->text.spans.empty()) return look;
  const onestore::Format& run = text->text.spans.front().format;
  if (run.font) look.font = run.font;
  if (run.font_size) look.font_size = run.font_size;
  if (run.color) look.color = run.color;
  return look;
}

TEST_F(ConflictCopies, TheCopysTitleIsInThePagesTitleFontSizeAndColour) {
  local_ops({page_op(page(0), po::Text{text(0, 0), {0, 5}, "omega"})});
  remote_ops({page_op(page(0), po::Text{text(0, 0), {2, 4}, "--"})});
  onestore::Page model = local_model(page(0));
  for (onestore::PageObject& object : model.objects) {
    auto* title = std::get_if<onestore::Title>(&object);
    if (!title) continue;
    auto& text_object = std::get<onestore::TextObject>(title->outlines.at(0).paragraphs.at(0).content);
    for (onestore::Span& span : text_object.text.spans) {
      span.format.font = "Arial";
      span.format.font_size = 24;
      span.format.color = 0x00336699;
    }
  }
  auto edit = preserve(page(0), model, {text(0, 0)});
  ASSERT_TRUE(edit) << to_string(edit.error());
  const auto& conflict = std::get<so::Conflict>(std::get<onestore::op::Section>(edit->ops[0]).op);
  auto copied = onestore::open_page_model(merged_, ExGuid{conflict.creation.guid, 1});
  ASSERT_TRUE(copied) << onestore::to_string(copied.error());
  const onestore::Format look = drawn_title_look(*copied);
  EXPECT_EQ(look.font, std::optional<std::string>("Arial"));
  EXPECT_EQ(look.font_size, std::optional<float>(24));
  EXPECT_EQ(look.color, std::optional<std::uint32_t>(0x00336699));
}

TEST_F(ConflictCopies, AConflictPageOfAnUntitledPageHasNoTitle) {
  onestore::Page model = local_model(page(0));
  std::erase_if(model.objects, [](const onestore::PageObject& o) { return std::holds_alternative<onestore::Title>(o); });
  remote_ops({page_op(page(0), po::Text{text(0, 0), {0, 0}, "x"})});
  auto edit = preserve(page(0), model, {text(0, 0)});
  ASSERT_TRUE(edit) << to_string(edit.error());
  const auto& conflict = std::get<so::Conflict>(std::get<onestore::op::Section>(edit->ops[0]).op);
  EXPECT_EQ(conflict.creation.title, std::nullopt);
}

TEST_F(ConflictCopies, ASubpageTheRemoteDeletedComesBackAtItsPlaceAndLevel) {
  remote_ops({section_op(so::Delete{{page(2)}})});
  onestore::Page model = local_model(page(2));
  onestore::Unsupported unsupported;
  unsupported.id = onestore::testing::test_ex_guid(0x7F, 2);
  model.objects.push_back(unsupported);
  auto edit = preserve(page(2), model, {text(2, 0)});
  ASSERT_TRUE(edit) << to_string(edit.error());
  ASSERT_EQ(edit->ops.size(), 2u);
  const auto& import = std::get<so::Import>(std::get<onestore::op::Section>(edit->ops[0]).op);
  EXPECT_EQ(import.creation.before, page(3));
  EXPECT_FALSE(holds_unsupported(import.page));
  const ExGuid made{import.creation.guid, 1};
  const auto& placed = std::get<so::Pages>(std::get<onestore::op::Section>(edit->ops[1]).op);
  ASSERT_EQ(placed.edits.size(), 1u);
  EXPECT_EQ(placed.edits[0].space, made);
  EXPECT_EQ(placed.edits[0].level, 2u);
  EXPECT_EQ(merged_pages(), (PageOrder{{page(0), 1}, {page(1), 1}, {made, 2}, {page(3), 1}}));
}

TEST_F(ConflictCopies, ThePageComesBackAtTheEndWhenNothingAfterItStayed) {
  // The last page locally.
  remote_ops({section_op(so::Delete{{page(3)}})});
  auto last = preserve(page(3), local_model(page(3)), {});
  ASSERT_TRUE(last) << to_string(last.error());
  const auto& at_end = std::get<so::Import>(std::get<onestore::op::Section>(last->ops[0]).op);
  EXPECT_EQ(at_end.creation.before, std::nullopt);
  EXPECT_EQ(last->ops.size(), 1u);
  EXPECT_EQ(merged_pages().back(), (PageLevel{ExGuid{at_end.creation.guid, 1}, 1}));

  // Every page after it gone or moved by the remote.
  remote_ops({section_op(so::Delete{{page(1), page(2)}}), section_op(so::Pages{{testing::placed(page(3), page(0))}})});
  auto moved = preserve(page(1), local_model(page(1)), {}, {page(3)});
  ASSERT_TRUE(moved) << to_string(moved.error());
  const auto& behind = std::get<so::Import>(std::get<onestore::op::Section>(moved->ops[0]).op);
  EXPECT_EQ(behind.creation.before, std::nullopt);
  EXPECT_EQ(merged_pages(), (PageOrder{{page(3), 1}, {page(0), 1}, {ExGuid{behind.creation.guid, 1}, 1}}));
}

TEST_F(ConflictCopies, ARefusedCopyIsRejectedAndChangesNothing) {
  remote_ops({page_op(page(0), po::Text{text(0, 0), {0, 0}, "x"})});
  onestore::Page model = local_model(page(0));
  for (onestore::PageObject& object : model.objects) {
    if (auto* outline = std::get_if<onestore::Outline>(&object)) {
      std::get<onestore::TextObject>(outline->paragraphs[0].content).text = onestore::Paragraph{"a\nb", {{3, {}}}};
    }
  }
  auto refused = preserve(page(0), model, {text(0, 0)});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), NotebookErrorKind::Rejected) << to_string(refused.error());
  auto listed = onestore::list_pages_with_metadata(merged_);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());

  // A creation record that cannot be built is a Document failure, before anything is applied.
  auto unnamed = preserve_conflicting_page(merged_, local_, {}, page(0), local_model(page(0)), std::string("A\0n", 3),
                                           {text(0, 0)}, testing::kQueuedAt, std::nullopt);
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().kind(), NotebookErrorKind::Document) << to_string(unnamed.error());
}

const onestore::Outline* first_outline(const onestore::Page& page) {
  for (const onestore::PageObject& object : page.objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) return outline;
  }
  return nullptr;
}

// The texts of an outline's paragraphs, each with its level.
std::vector<std::pair<std::string, std::uint32_t>> leveled_texts(const onestore::Outline& outline) {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  for (const onestore::PageParagraph& paragraph : outline.paragraphs) {
    const auto* text = std::get_if<onestore::TextObject>(&paragraph.content);
    out.emplace_back(text ? text->text.text : std::string(), paragraph.level);
  }
  return out;
}

// Child levels and positions are optional in the file: where a page stores neither, its paragraphs lie
// one level below their holders and its outline stands at the page's margin origin, and so its copy does.
TEST(ConflictCopiesOfOtherWriters, APageWithoutChildLevelsOrPositionsIsCopied) {
  struct Case {
    const char* name;
    bool child_levels;
    bool positioned;
  };
  const std::vector<std::pair<std::string, std::uint32_t>> wanted{{"alpha beta", 1}, {"under it", 2}, {"last", 1}};
  for (const Case& c : {Case{"no child levels", false, true}, Case{"no position", true, false},
                        Case{"neither", false, false}}) {
    SCOPED_TRACE(c.name);
    onestore::testing::SectionSpec spec;
    spec.seed = 59;
    onestore::testing::PageSpec& stored = spec.pages.emplace_back();
    stored.title = "P1";
    onestore::testing::OutlineSpec& outline = stored.outlines.emplace_back();
    outline.child_levels = c.child_levels;
    outline.positioned = c.positioned;
    for (const auto& [text, level] : wanted) {
      onestore::testing::ParagraphSpec& paragraph = outline.paragraphs.emplace_back();
      paragraph.runs.push_back({text, {}, std::nullopt});
      paragraph.level = static_cast<std::uint8_t>(level);
    }
    const onestore::testing::SectionStore written = onestore::testing::build_section(spec);
    const ExGuid space = written.pages[0].space;
    const ExGuid first = *written.pages[0].elements[0][0].text;

    onestore::OpenSection local = opened(written.image);
    auto model = onestore::open_page_model(local, space);
    ASSERT_TRUE(model) << onestore::to_string(model.error());
    const onestore::Outline* read = first_outline(*model);
    ASSERT_TRUE(read);
    EXPECT_EQ(leveled_texts(*read), wanted);
    const onestore::Point at = c.positioned ? onestore::Point{36.0f, 72.0f} : model->margin_origin;
    EXPECT_EQ(read->layout.x, at.first);
    EXPECT_EQ(read->layout.y, at.second);

    onestore::OpenSection merged = opened(changed_by_remote(written.image, {page_op(space, po::Text{first, {0, 0}, "x"})}));
    auto edit = preserve_conflicting_page(merged, local, {}, space, *model, "Ann", {first}, testing::kQueuedAt,
                                          std::nullopt);
    ASSERT_TRUE(edit) << to_string(edit.error());
    const auto& conflict = std::get<so::Conflict>(std::get<onestore::op::Section>(edit->ops.at(0)).op);
    auto copied = onestore::open_page_model(merged, ExGuid{conflict.creation.guid, 1});
    ASSERT_TRUE(copied) << onestore::to_string(copied.error());
    const onestore::Outline* copy = first_outline(*copied);
    ASSERT_TRUE(copy);
    EXPECT_EQ(leveled_texts(*copy), wanted);
    EXPECT_EQ(copy->layout.x, read->layout.x);
    EXPECT_EQ(copy->layout.y, read->layout.y);
  }
}

TEST_F(ConflictCopies, AFixedGuidNamesTheNewPage) {
  remote_ops({section_op(so::Delete{{page(3)}})});
  const onestore::Guid guid = onestore::testing::test_guid(0x7F, 9);
  auto edit = preserve_conflicting_page(merged_, local_, {}, page(3), local_model(page(3)), "Ann", {},
                                        testing::kQueuedAt, guid);
  ASSERT_TRUE(edit) << to_string(edit.error());
  EXPECT_EQ(merged_pages().back().page, (ExGuid{guid, 1}));
}

}  // namespace merge_conflict_test
}  // namespace
}  // namespace notebook
