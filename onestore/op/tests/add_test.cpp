// Adding page objects to a writer-made page: a new outline with its paragraphs at their levels, its width
// and indents, placed before a sibling; every refusal with the page left as it was; the checks before the
// content writers of pictures, files and ink; and a new outline committed and read back as a page model.
#include "onestore/op/add.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "onestore/op/tests/page_ops_fixture.hpp"
#include "onestore/op/levels.hpp"
#include "onestore/page/build.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace add_test {

using testing::EditSection;
using testing::message_of;

ExGuid fresh(std::uint32_t n) { return testing::new_identity(n); }
PageParagraph text_paragraph(std::uint32_t n, std::uint32_t level, std::optional<ExGuid> parent = std::nullopt) {
  return testing::new_text_paragraph(n, level, parent);
}
using testing::kEditFiletime;
using testing::TextPage;

const ExGuid kOutline = fresh(200);

Outline outline_of(std::vector<PageParagraph> paragraphs) {
  Outline o;
  o.id = kOutline;
  o.layout.x = 72;
  o.layout.y = 144;
  o.paragraphs = std::move(paragraphs);
  return o;
}

struct Opened : testing::OpenedPage {
  Expected<void, PageEditError> add(PageObject object, std::optional<ExGuid> before = std::nullopt) {
    return apply_edit(page_op::Add{std::move(object), before});
  }
};

TEST(AddObjects, AnOutlineWithItsParagraphsAtTheirLevels) {
  struct Case {
    std::string name;
    std::vector<PageParagraph> paragraphs;
    std::vector<std::uint32_t> levels;
    std::vector<std::pair<int, std::vector<int>>> children;  // a paragraph's index (-1: the outline) and its children
  };
  const std::vector<Case> cases = {
      {"one paragraph at level 1", {text_paragraph(1, 1)}, {1}, {{-1, {1}}}},
      {"one paragraph at level 2", {text_paragraph(1, 2)}, {2}, {}},
      {"nested and back",
       {text_paragraph(1, 1), text_paragraph(2, 2, fresh(1)), text_paragraph(3, 4, fresh(2)), text_paragraph(4, 1),
        text_paragraph(5, 3)},
       {1, 2, 4, 1, 3},
       {{0, {2}}, {1, {3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextPage page;
    Opened o{page.open()};
    ASSERT_TRUE(o.s);
    auto added = o.add(outline_of(c.paragraphs));
    ASSERT_TRUE(added) << to_string(added.error());
    EXPECT_EQ(o.object(page.page).children, (std::vector<ExGuid>{page.outline, kOutline}));
    for (std::size_t i = 0; i < c.paragraphs.size(); ++i) EXPECT_EQ(o.level(c.paragraphs[i].id), c.levels[i]) << i;
    for (const auto& [holder, held] : c.children) {
      std::vector<ExGuid> expected;
      for (int k : held) expected.push_back(fresh(static_cast<std::uint32_t>(k)));
      EXPECT_EQ(o.object(holder < 0 ? kOutline : c.paragraphs[holder].id).children, expected);
    }
    // The defaults stay as the insertion wrote them.
    EXPECT_EQ(o.property(kOutline, kMaxWidthPid)->value, testing::le32(std::bit_cast<std::uint32_t>(13.0f)));
    EXPECT_FALSE(o.property(kOutline, kWidthSetByUserPid));
  }
}

// Several paragraphs put on a page named after its content at once, inserted before its first line or
// added as an outline: the page's cached titles take the first line they leave, refreshed once after the
// last of them; a page with a title of its own keeps it.
TEST(AddObjects, APageNamedAfterItsContentTakesTheFirstLineOfSeveral) {
  struct Case {
    std::string name;
    bool titled;
    bool as_outline;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"inserted before the first line", false, false, "line 1"},
      {"inserted under a title", true, false, ""},
      {"an outline on a page with no other", false, true, "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextPage page;
    page.layout.set(page.title_text, PropertyUpdate{kTextUnicodePid, utf16le_bytes(c.titled ? "Kept title" : "")});
    if (c.as_outline) page.layout.set(page.page, testing::refs(kChildrenPid, {}));
    Opened o{page.open()};
    ASSERT_TRUE(o.s);
    const auto before = o.property(page.metadata, kTitlePid);
    ASSERT_TRUE(before);
    const std::vector<PageParagraph> paragraphs{text_paragraph(1, 1), text_paragraph(2, 1), text_paragraph(3, 1)};
    auto added = c.as_outline ? o.add(outline_of(paragraphs))
                              : o.apply_edit(page_op::Insert{page.outline, page.paragraph, paragraphs});
    ASSERT_TRUE(added) << to_string(added.error());
    if (c.titled) {
      EXPECT_EQ(o.property(page.metadata, kTitlePid)->value, before->value);
      continue;
    }
    EXPECT_EQ(o.property(page.metadata, kTitlePid)->value, utf16le_bytes(c.title));
    EXPECT_EQ(o.property(page.page, kAlternateTitlePid)->value, utf16le_bytes(c.title));
  }
}

TEST(AddObjects, WidthAndIndents) {
  struct Case {
    std::string name;
    std::optional<float> width;
    std::optional<bool> user_set;
    std::vector<float> indents;
    std::optional<float> stored_width;  // half inches; none: the default written by the insertion
    std::optional<bool> stored_user_set;
    std::vector<float> stored_indents;
  };
  const std::vector<Case> cases = {
      {"the default width", 468.0f, std::nullopt, {}, std::nullopt, std::nullopt, {18, 0, 27, 27}},
      {"the default width set by the user", 468.0f, false, {}, 13.0f, false, {18, 0, 27, 27}},
      {"another width", 540.0f, std::nullopt, {}, 15.0f, false, {18, 0, 27, 27}},
      {"the default indents", std::nullopt, std::nullopt, {18, 0, 27, 27}, std::nullopt, std::nullopt, {18, 0, 27, 27}},
      {"three indents", std::nullopt, std::nullopt, {18, 0, 27}, std::nullopt, std::nullopt, {18, 0, 27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextPage page;
    Opened o{page.open()};
    ASSERT_TRUE(o.s);
    Outline outline = outline_of({text_paragraph(1, 1)});
    outline.layout.max_width = c.width;
    outline.layout.width_set_by_user = c.user_set;
    outline.indents = c.indents;
    auto added = o.add(outline);
    ASSERT_TRUE(added) << to_string(added.error());
    EXPECT_EQ(o.property(kOutline, kMaxWidthPid)->value,
              testing::le32(std::bit_cast<std::uint32_t>(c.stored_width.value_or(13.0f))));
    const auto user = o.property(kOutline, kWidthSetByUserPid);
    EXPECT_EQ(user.has_value(), c.stored_user_set.has_value());
    if (user && c.stored_user_set) {
      EXPECT_EQ((user->id & 0x80000000u) != 0, *c.stored_user_set);
    }
    EXPECT_EQ(kind_of<kind::Outline>(o.object(kOutline))->indents, c.stored_indents);
  }
}

TEST(AddObjects, BeforeASibling) {
  const TextPage page;
  Opened o{page.open()};
  ASSERT_TRUE(o.s);
  auto added = o.add(outline_of({text_paragraph(1, 1)}), page.outline);
  ASSERT_TRUE(added) << to_string(added.error());
  EXPECT_EQ(o.object(page.page).children, (std::vector<ExGuid>{kOutline, page.outline}));
}

TEST(AddObjects, RefusalsLeaveThePageAsItWas) {
  struct Case {
    std::string name;
    std::function<PageObject(const TextPage&)> object;
    std::string failure;
  };
  const auto outline = [](std::vector<PageParagraph> paragraphs) {
    return [paragraphs](const TextPage&) -> PageObject { return outline_of(paragraphs); };
  };
  Image placed;
  placed.id = fresh(60);
  placed.layout.x = 10;
  const std::vector<Case> cases = {
      {"a title", [](const TextPage&) -> PageObject { return Title{fresh(50), {}, {}, {}}; },
       "Titles and unsupported objects cannot be added"},
      {"unsupported", [](const TextPage&) -> PageObject { return Unsupported{fresh(51), 0x00060099, {}}; },
       "Titles and unsupported objects cannot be added"},
      {"the nil identity",
       [](const TextPage&) -> PageObject {
         Outline o = outline_of({text_paragraph(1, 1)});
         o.id = ExGuid{};
         return o;
       },
       ex_guid_text(ExGuid{}) + " already exists"},
      {"an identity on the page",
       [](const TextPage& p) -> PageObject {
         Attachment file;
         file.id = p.paragraph;
         return file;
       },
       ex_guid_text(TextPage().paragraph) + " already exists"},
      {"ink on the page's identity",
       [](const TextPage& p) -> PageObject {
         Ink ink;
         ink.id = p.outline;
         return ink;
       },
       ex_guid_text(TextPage().outline) + " already exists"},
      {"a picture without both coordinates", [placed](const TextPage&) -> PageObject { return placed; },
       "A new page-level picture needs a position"},
      {"an outline without a position",
       [](const TextPage&) -> PageObject {
         Outline o = outline_of({text_paragraph(1, 1)});
         o.layout.y.reset();
         return o;
       },
       "A new outline needs a position"},
      {"an outline without paragraphs", outline({}), "A new outline needs a paragraph"},
      {"a first paragraph with a parent", outline({text_paragraph(1, 1, kOutline)}),
       "An outline's first paragraph has no parent"},
      {"a later one not deeper than its parent",
       outline({text_paragraph(1, 2), text_paragraph(2, 2, fresh(1))}), "A paragraph lies deeper than its parent"},
      {"a later one at level 0", outline({text_paragraph(1, 1), text_paragraph(2, 0)}),
       "A paragraph lies deeper than its parent"},
      {"a parent that follows", outline({text_paragraph(1, 1), text_paragraph(2, 3, fresh(3)), text_paragraph(3, 2)}),
       "An inserted paragraph's parent precedes it among them"},
      {"a parent outside the outline",
       [](const TextPage& p) -> PageObject { return outline_of({text_paragraph(1, 1), text_paragraph(2, 2, p.paragraph)}); },
       "An inserted paragraph's parent precedes it among them"},
      {"a paragraph on the outline's identity",
       [](const TextPage&) -> PageObject {
         PageParagraph p = text_paragraph(1, 1);
         p.id = kOutline;
         return outline_of({p});
       },
       ex_guid_text(kOutline) + " already exists"},
      {"one identity twice",
       outline({text_paragraph(1, 1), [] {
                  PageParagraph p = text_paragraph(2, 1);
                  std::get<TextObject>(p.content).id = fresh(101);
                  return p;
                }()}),
       ex_guid_text(fresh(101)) + " already exists"},
      {"a tagged paragraph",
       outline({[] {
         PageParagraph p = text_paragraph(1, 1);
         p.tags.emplace_back();
         return p;
       }()}),
       "Set styles, lists, tags and collapse state with their own ops"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextPage page;
    Opened o{page.open()};
    ASSERT_TRUE(o.s);
    const auto before = o.s->stored_bytes();
    auto added = o.add(c.object(page));
    ASSERT_FALSE(added);
    EXPECT_EQ(to_string(added.error()), c.failure);
    EXPECT_EQ(o.stored_bytes(), before);
  }
}

TEST(AddObjects, ANewOutlineReadsBackAfterACommit) {
  const TextPage page;
  Opened o{page.open()};
  ASSERT_TRUE(o.s);
  const std::vector<PageParagraph> paragraphs{text_paragraph(1, 1), text_paragraph(2, 2, fresh(1)), text_paragraph(3, 1)};
  auto added = o.add(outline_of(paragraphs), page.outline);
  ASSERT_TRUE(added) << to_string(added.error());

  Opened reopened{std::make_unique<EditSection>()};
  reopened.s->section = testing::committed_and_reopened(o.s->section);
  auto model = page_model(reopened.working().view.decoded, page.page);
  ASSERT_TRUE(model) << to_string(model.error());
  ASSERT_GE(model->objects.size(), 2u);
  const auto* outline = std::get_if<Outline>(&model->objects[0]);
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->id, kOutline);
  EXPECT_EQ(outline->layout.x, 72.0f);
  EXPECT_EQ(outline->layout.y, 144.0f);
  ASSERT_EQ(outline->paragraphs.size(), 3u);
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    EXPECT_EQ(outline->paragraphs[i].id, paragraphs[i].id);
    EXPECT_EQ(outline->paragraphs[i].parent, paragraphs[i].parent);
    EXPECT_EQ(std::get<TextObject>(outline->paragraphs[i].content).text.text,
              std::get<TextObject>(paragraphs[i].content).text.text);
    EXPECT_EQ(reopened.level(paragraphs[i].id), paragraphs[i].level);
  }
  EXPECT_EQ(page_object_id(model->objects[1]), page.outline);
}

}  // namespace add_test
}  // namespace
}  // namespace onestore
