// Edits of the active outline and their commit: definitions copied for new paragraphs, outlines that
// leave and enter the page, the working copy's commit, the pre-edit change, recording stamps, the
// selection's checks, grouping, and what a growing title pushes.
#include "canvas/editor/edits.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "canvas/document/splice.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/tests/editor_edits_fixture.hpp"

namespace {
namespace edits_test {

using namespace canvas;
using namespace canvas::testing;

const LayoutContext& context() { return editor_context(); }

EditorError edit_error(EditError error) { return editor_error::Edit{error}; }

// A page of a title and one body outline of the texts, the body outline focused.
PageEditor body_page(Ids& ids, const std::vector<std::string>& texts) {
  PageEditor editor = opened(text_page(ids, {texts}));
  EXPECT_TRUE(focus_outline(editor, editor.outlines.at(1).identity));
  return editor;
}

template <class Op>
std::size_t count_ops(const std::vector<onestore::PageOp>& ops) {
  return static_cast<std::size_t>(std::count_if(ops.begin(), ops.end(), [](const auto& op) {
    return std::holds_alternative<Op>(op);
  }));
}

// ---- Definitions of new paragraphs ----

struct ListPage {
  PageEditor editor;
  ExGuid list;
};

ListPage list_page(Ids& ids) {
  Definitions definitions;
  const ExGuid list = add_list(ids, definitions, "\xE2\x80\xA2");
  onestore::Outline outline = text_outline(ids, {"first", "second"});
  outline.paragraphs[0].lists = {list};
  onestore::Page page = page_of({title_object(ids, "Lists"), std::move(outline)});
  page.definitions = definitions;
  ListPage out{opened(std::move(page)), list};
  EXPECT_TRUE(focus_outline(out.editor, out.editor.outlines.at(1).identity));
  return out;
}

// A copy of the listed paragraph under new identities, inserted after it.
DocumentSplice pasted_copy(Ids& ids, const PageEditor& editor, std::vector<ExGuid> lists) {
  PageParagraph copy = active_outline(editor).document.paragraphs[0];
  copy.id = ids.next();
  std::get<onestore::TextObject>(copy.content).id = ids.next();
  copy.lists = std::move(lists);
  return DocumentSplice{{copy}, container::Top{}, 1, 1, {}};
}

TEST(PerformEdit, ACopiedParagraphOwnsACopyOfItsListDefinition) {
  Ids ids;
  ListPage page = list_page(ids);
  PageEditor& editor = page.editor;
  ASSERT_TRUE(perform_edit(editor, context(), pasted_copy(ids, editor, {page.list}), caret(1, 0)));
  const auto& copied = active_outline(editor).document.paragraphs[1];
  ASSERT_EQ(copied.lists.size(), 1u);
  EXPECT_NE(copied.lists[0], page.list);
  ASSERT_TRUE(editor.definitions.contains(page.list));
  ASSERT_TRUE(editor.definitions.contains(copied.lists[0]));
  EXPECT_EQ(editor.definitions.at(copied.lists[0]), editor.definitions.at(page.list));
  // The paragraph the splice replaces keeps its reference.
  EXPECT_EQ(active_outline(editor).document.paragraphs[0].lists, std::vector<ExGuid>{page.list});
}

TEST(PerformEdit, AMissingListDefinitionChangesNothing) {
  Ids ids;
  ListPage page = list_page(ids);
  PageEditor& editor = page.editor;
  const EditorState before = state_of(editor);
  // The first reference resolves and the second does not: the first copy must not stay behind.
  auto result = perform_edit(editor, context(), pasted_copy(ids, editor, {page.list, ids.next()}), caret(1, 0));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), edit_error(EditError::InvalidStructure));
  EXPECT_EQ(state_of(editor), before);
}

TEST(PerformEdit, ARefusedSelectionDropsTheCopiedDefinitions) {
  Ids ids;
  ListPage page = list_page(ids);
  PageEditor& editor = page.editor;
  const EditorState before = state_of(editor);
  auto result = perform_edit(editor, context(), pasted_copy(ids, editor, {page.list}), caret(9, 0));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), edit_error(EditError::InvalidRange));
  EXPECT_EQ(state_of(editor), before);
}

// ---- The layout precheck ----

// A cell's column must begin within the outline's width: the columns before it and their spacing.
TEST(LayoutPrecheck, ACellMustBeginWithinTheOutlineWidth) {
  Ids ids;
  std::vector<std::vector<std::vector<PageParagraph>>> rows{
      {{text_paragraph(ids, "a")}, {text_paragraph(ids, "b")}, {text_paragraph(ids, "c")}}};
  PageParagraph table = table_paragraph(ids, std::move(rows), 100.0f);
  onestore::Outline outline = body_outline(ids, {text_paragraph(ids, "before"), table}, 36.0f, 86.4f, 400.0f);
  PageEditor editor = opened(page_of({title_object(ids, "Cells"), std::move(outline)}));
  ASSERT_TRUE(focus_outline(editor, editor.outlines.at(1).identity));
  EditableOutline& body = active_outline(editor);
  struct Case {
    const char* name;
    float outline_width;
    std::size_t column;
    std::optional<float> first_width;  // a column width the splice sets
    bool passes;
  };
  const Case cases[] = {
      {"the first column", 150.0f, 0, std::nullopt, true},
      {"the third column within the width", 250.0f, 2, std::nullopt, true},
      {"the third column past the width", 200.0f, 2, std::nullopt, false},
      {"widths the splice sets count", 250.0f, 2, 200.0f, false},
      {"a width that is not finite", 400.0f, 0, std::numeric_limits<float>::infinity(), false},
  };
  for (const Case& c : cases) {
    body.max_width = c.outline_width;
    const onestore::Table& laid = table_in(body.document.paragraphs[1]);
    PageParagraph typed = laid.rows[0].cells[c.column].paragraphs[0];
    std::get<onestore::TextObject>(typed.content).text = unformatted("typed");
    DocumentSplice splice{{typed}, container::Cell{laid.rows[0].cells[c.column].id}, 0, 1, {}};
    if (c.first_width) splice.column_widths[laid.id] = {*c.first_width, 100.0f, 100.0f};
    auto checked = layout_precheck(editor, context(), splice);
    EXPECT_EQ(checked.has_value(), c.passes) << c.name;
    if (!c.passes && !checked) {
      EXPECT_EQ(checked.error(), EditorError(editor_error::Layout{LayoutError::InvalidIndentation})) << c.name;
    }
  }
}

// ---- Outlines that leave and enter the page ----

TEST(ApplyEdit, AnEmptiedBodyOutlineLeavesThePageAndTypingBringsItBack) {
  Ids ids;
  PageEditor editor = body_page(ids, {"Hello"});
  const ExGuid body = editor.outlines[1].identity;
  const std::size_t ops_before = pending_ops(editor).size();
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 0}, {0, 5}, {""}), caret(0, 0)));
  EXPECT_EQ(editor.outlines.size(), 1u);
  const auto& removed = pending_ops(editor);
  ASSERT_EQ(removed.size(), ops_before + 1);
  EXPECT_EQ(removed.back(), onestore::PageOp(onestore::page_op::Delete{body}));
  const auto* fresh = std::get_if<active_outline_kind::New>(&editor.active);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->index, 1u);
  EXPECT_EQ(fresh->outline->identity, body);
  EXPECT_TRUE(is_blank_outline(*fresh->outline));
  ASSERT_EQ(editor.undo.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<journal::RestoreOutline>(editor.undo.back().kind));

  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 0}, {0, 0}, {"a"}), caret(0, 1)));
  ASSERT_EQ(editor.outlines.size(), 2u);
  EXPECT_EQ(editor.outlines[1].identity, body);
  EXPECT_EQ(leaf_text_at(editor.outlines[1], 0), "a");
  EXPECT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active));
  EXPECT_EQ(count_ops<onestore::page_op::Add>(pending_ops(editor)), 1u);
  ASSERT_EQ(editor.undo.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<journal::RemoveOutline>(editor.undo.back().kind));
  EXPECT_EQ(stored_after_ops(editor).objects.size(), editor.base->page.objects.size());
}

TEST(ApplyEdit, AnEmptiedTitleStays) {
  Ids ids;
  PageEditor editor = body_page(ids, {"Hello"});
  ASSERT_TRUE(focus_outline(editor, editor.outlines[0].identity));
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 0}, {0, 9}, {""}), caret(0, 0)));
  ASSERT_EQ(editor.outlines.size(), 2u);
  EXPECT_TRUE(editor.outlines[0].title);
  EXPECT_EQ(leaf_text_at(editor.outlines[0], 0), "");
  EXPECT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active));
  ASSERT_EQ(editor.undo.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<journal::InverseEdit>(editor.undo.back().kind));
}

TEST(ApplyEdit, ABlankNewOutlineStaysNewAndJournalsNothing) {
  Ids ids;
  auto made = new_outline_editor(context(), *document_from_texts({unformatted("")}), 300.0f);
  ASSERT_TRUE(made);
  PageEditor editor = std::move(*made);
  ASSERT_TRUE(std::holds_alternative<active_outline_kind::New>(editor.active));
  editor.redo.push_back(JournalEntry{journal::ObjectPosition{}});
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 0}, {0, 0}, {"  "}), caret(0, 2)));
  EXPECT_TRUE(std::holds_alternative<active_outline_kind::New>(editor.active));
  EXPECT_TRUE(editor.undo.empty());
  EXPECT_EQ(editor.redo.size(), 1u);
  EXPECT_TRUE(pending_ops(editor).empty());
}

// ---- The working copy ----

// The body outline's working copy with three empty paragraphs appended, as a click below it makes it.
void extend_below(PageEditor& editor, std::uint64_t index, std::uint64_t caret_paragraph) {
  onestore::Outline stored = outline_snapshot(editor.outlines[index]);
  for (int i = 0; i < 3; ++i) stored.paragraphs.push_back(*with_new_identity(unformatted(""), {}));
  auto copy = make_editable_outline(context(), stored, editor.definitions);
  ASSERT_TRUE(copy);
  const std::uint64_t element = editor.outlines[index].document.leaf_starts.back() + caret_paragraph;
  copy->selection = caret(element, 0);
  editor.active = active_outline_kind::WorkingCopy{index, std::make_unique<EditableOutline>(std::move(*copy))};
}

TEST(WorkingCopy, FocusElsewhereLeavesTheEntryAndJournalsNothing) {
  Ids ids;
  PageEditor editor = body_page(ids, {"one", "two"});
  const OutlineState entry = outline_state(editor.outlines[1]);
  extend_below(editor, 1, 0);
  ASSERT_TRUE(focus_outline(editor, editor.outlines[0].identity));
  EXPECT_EQ(outline_state(editor.outlines[1]), entry);
  EXPECT_TRUE(editor.undo.empty());
  EXPECT_TRUE(pending_ops(editor).empty());
}

TEST(WorkingCopy, TypingKeepsTheAppendedParagraphsUpToTheCaret) {
  Ids ids;
  PageEditor editor = body_page(ids, {"one", "two"});
  const EditorState before = state_of(editor);
  extend_below(editor, 1, 1);
  const EditorState extended = state_of(editor);
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {3, 0}, {3, 0}, {"x"}), caret(3, 1)));
  ASSERT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active));
  const EditableOutline& committed = editor.outlines[1];
  ASSERT_EQ(committed.document.paragraphs.size(), 4u);
  EXPECT_EQ(leaf_text_at(committed, 2), "");
  EXPECT_EQ(leaf_text_at(committed, 3), "x");
  ASSERT_EQ(editor.undo.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<journal::OutlineVersion>(editor.undo.back().kind));
  // The trimmed layout is the layout of the outline laid out whole.
  auto whole = make_editable_outline(context(), outline_snapshot(committed), editor.definitions);
  ASSERT_TRUE(whole);
  EXPECT_EQ(layout_summary(committed.layout), layout_summary(whole->layout));
  EXPECT_EQ(stored_after_ops(editor).objects.size(), editor.base->page.objects.size());

  // Undo gives back the working copy as it was; a second undo finds nothing.
  ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
  EditorState undone = state_of(editor);
  EXPECT_EQ(undone.active, "copy 1");
  EXPECT_EQ(undone.active_outline, extended.active_outline);
  EXPECT_EQ(undone.outlines, before.outlines);
  ASSERT_EQ(redo_edit(editor, context()), Replayed::Entry);
  EXPECT_EQ(outline_state(editor.outlines[1]).document, committed.document);
}

TEST(WorkingCopy, AnEditBackToTheEntryCopiesOnlyTheSelection) {
  Ids ids;
  PageEditor editor = body_page(ids, {"one", "two"});
  const OutlineDocument entry = editor.outlines[1].document;
  extend_below(editor, 1, 0);
  editor.redo.push_back(JournalEntry{journal::ObjectPosition{}});
  // Rewriting "two" as itself and putting the caret into it leaves the appended paragraphs behind it.
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {1, 0}, {1, 3}, {"two"}), caret(1, 2)));
  EXPECT_EQ(editor.outlines[1].document, entry);
  EXPECT_EQ(editor.outlines[1].selection, caret(1, 2));
  EXPECT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active));
  EXPECT_TRUE(editor.undo.empty());
  EXPECT_EQ(editor.redo.size(), 1u);
  EXPECT_TRUE(pending_ops(editor).empty());
}

// ---- The pre-edit change ----

void open_pre_edit(PageEditor& editor, TextPosition at, const std::string& text) {
  auto undo = apply_change(editor, context(), replacing(editor, at, at, {text}), caret(at.element, at.offset + 2),
                           false, std::nullopt);
  ASSERT_TRUE(undo);
  editor.provisional = ProvisionalEdit{std::move(*undo), at, TextPosition{at.element, at.offset + 2}};
}

TEST(ProvisionalEdit, AClickElsewhereCommitsItAsOneUndoableEdit) {
  Ids ids;
  PageEditor editor = body_page(ids, {"Hello", "World"});
  const EditorState before = state_of(editor);
  open_pre_edit(editor, {0, 5}, "ab");
  EXPECT_TRUE(editor.undo.empty());
  ASSERT_TRUE(set_selection(editor, caret(1, 2)));
  EXPECT_FALSE(editor.provisional);
  EXPECT_EQ(leaf_text_at(active_outline(editor), 0), "Helloab");
  EXPECT_EQ(editor.undo.size(), 1u);
  ASSERT_EQ(undo_edit(editor, context()), Replayed::Entry);
  EXPECT_EQ(leaf_text_at(active_outline(editor), 0), "Hello");
  EXPECT_EQ(state_of(editor).outlines, before.outlines);
}

TEST(ProvisionalEdit, WithdrawnLeavesNoTrace) {
  Ids ids;
  PageEditor editor = body_page(ids, {"Hello"});
  const EditorState before = state_of(editor);
  open_pre_edit(editor, {0, 2}, "ab");
  EXPECT_EQ(leaf_text_at(active_outline(editor), 0), "Heabllo");
  EXPECT_EQ(revert_provisional_edit(editor, context()), Reverted::Withdrawn);
  EXPECT_EQ(state_of(editor), before);
  EXPECT_EQ(revert_provisional_edit(editor, context()), Reverted::NothingOpen);
}

TEST(ProvisionalEdit, RefusedSelectionsAndFocusLeaveItOpen) {
  Ids ids;
  // "a😀b": the emoji's surrogate pair is UTF-16 offsets 1 and 2.
  PageEditor editor = body_page(ids, {"a\xF0\x9F\x98\x80" "b", "two"});
  open_pre_edit(editor, {1, 3}, "xy");
  const EditorState open = state_of(editor);
  struct Case {
    const char* name;
    OutlineSelection selection;
  };
  const Case cases[] = {
      {"inside a surrogate pair", caret(0, 2)},
      {"past the end of the text", caret(0, 5)},
      {"anchor past the end, focus valid", OutlineSelection{1, 9, 0, 0, 0, 0}},
      {"an element past the leaves", caret(2, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(set_selection(editor, c.selection)) << c.name;
    EXPECT_TRUE(editor.provisional) << c.name;
    EXPECT_EQ(state_of(editor), open) << c.name;
  }
  EXPECT_FALSE(focus_outline(editor, ids.next()));
  EXPECT_TRUE(editor.provisional);
  EXPECT_EQ(state_of(editor), open);
}

// ---- Recording stamps ----

TEST(StampRecordingMedia, StampsNewTextWhileARecordingRuns) {
  Ids ids;
  PageEditor editor = body_page(ids, {"one", "two"});
  const auto started = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  const onestore::Guid recording{{7, 7, 7}};
  const auto paragraph = [&](std::uint64_t i) { return active_outline(editor).document.paragraphs[i]; };
  const auto with_text = [&](PageParagraph p, std::string text) {
    std::get<onestore::TextObject>(p.content).text = unformatted(std::move(text));
    return p;
  };
  PageParagraph stamped_before = paragraph(1);
  stamped_before.media = onestore::MediaIndex{{onestore::Guid{{9}}}, 40};

  struct Case {
    const char* name;
    std::optional<RecordingState> recording;
    std::chrono::milliseconds elapsed;
    DocumentSplice splice;
    std::vector<std::optional<std::uint32_t>> times;  // per new paragraph; none: left unstamped
  };
  std::vector<Case> cases;
  const RecordingState running{started, std::nullopt, recording, ids.next()};
  RecordingState paused = running;
  paused.paused = started + std::chrono::seconds(1);
  cases.push_back({"typing in a paragraph", running, std::chrono::milliseconds(1234),
                   DocumentSplice{{with_text(paragraph(0), "one!")}, container::Top{}, 0, 1, {}}, {1234}});
  cases.push_back({"no recording", std::nullopt, std::chrono::milliseconds(1234),
                   DocumentSplice{{with_text(paragraph(0), "one!")}, container::Top{}, 0, 1, {}}, {std::nullopt}});
  cases.push_back({"a paused recording", paused, std::chrono::milliseconds(1234),
                   DocumentSplice{{with_text(paragraph(0), "one!")}, container::Top{}, 0, 1, {}}, {std::nullopt}});
  cases.push_back({"an unchanged copy and a changed one", running, std::chrono::milliseconds(5),
                   DocumentSplice{{paragraph(0), with_text(paragraph(1), "too")}, container::Top{}, 0, 2, {}},
                   {std::nullopt, 5}});
  cases.push_back({"a paragraph that has its time keeps it", running, std::chrono::milliseconds(5),
                   DocumentSplice{{with_text(stamped_before, "twice")}, container::Top{}, 1, 2, {}}, {40}});
  cases.push_back({"an empty paragraph", running, std::chrono::milliseconds(5),
                   DocumentSplice{{*with_new_identity(unformatted(""), {})}, container::Top{}, 2, 2, {}}, {std::nullopt}});
  cases.push_back({"a time past 32 bits", running, std::chrono::milliseconds(5'000'000'000LL),
                   DocumentSplice{{with_text(paragraph(0), "one!")}, container::Top{}, 0, 1, {}}, {4294967295u}});
  {
    std::vector<std::vector<std::vector<PageParagraph>>> rows{{{text_paragraph(ids, "cell")}, {text_paragraph(ids, "")}}};
    cases.push_back({"the paragraphs of a new table's cells", running, std::chrono::milliseconds(77),
                     DocumentSplice{{table_paragraph(ids, std::move(rows))}, container::Top{}, 2, 2, {}}, {}});
  }
  for (Case& c : cases) {
    editor.recording = c.recording;
    ASSERT_TRUE(stamp_recording_media(editor, c.splice, started + c.elapsed)) << c.name;
    for (std::size_t i = 0; i < c.times.size(); ++i) {
      const onestore::MediaIndex& media = c.splice.paragraphs[i].media;
      EXPECT_EQ(media.time_ms, c.times[i]) << c.name << " paragraph " << i;
      if (c.times[i] && *c.times[i] != 40) {
        EXPECT_EQ(media.recordings, std::vector<onestore::Guid>{recording}) << c.name;
      }
    }
  }
  // The table's cells: the text is stamped, the empty paragraph is not.
  const auto& table = table_in(cases.back().splice.paragraphs[0]);
  EXPECT_EQ(table.rows[0].cells[0].paragraphs[0].media.time_ms, 77u);
  EXPECT_EQ(table.rows[0].cells[1].paragraphs[0].media.time_ms, std::nullopt);
}

TEST(PerformEdit, StampsTypingWhileARecordingRuns) {
  Ids ids;
  PageEditor editor = body_page(ids, {"one"});
  const onestore::Guid recording{{3, 1, 4}};
  editor.recording = RecordingState{std::chrono::steady_clock::now() - std::chrono::seconds(5), std::nullopt,
                                    recording, ids.next()};
  ASSERT_TRUE(perform_edit(editor, context(), replacing(editor, {0, 3}, {0, 3}, {"!"}), caret(0, 4)));
  const onestore::MediaIndex& media = active_outline(editor).document.paragraphs[0].media;
  EXPECT_EQ(media.recordings, std::vector<onestore::Guid>{recording});
  ASSERT_TRUE(media.time_ms);
  EXPECT_GE(*media.time_ms, 5000u);
  EXPECT_LT(*media.time_ms, 60000u);
}

// ---- Grouping ----

JournalEntry position_entry(float x) {
  return JournalEntry{journal::ObjectPosition{ObjectPosition{x, 0.0f, ExGuid{}}}};
}
float position_x(const JournalEntry& entry) { return *std::get<journal::ObjectPosition>(entry.kind).position.x; }

TEST(GroupJournalSince, GathersWhatWasJournaledSinceTheMark) {
  struct Case {
    const char* name;
    int entries_after_mark;
    bool group_after_mark;  // the second entry after the mark is a group of two
    bool flag;
    bool result;
    bool grouped;
    std::vector<float> members;
    bool page_wide;
  };
  const Case cases[] = {
      {"nothing since the mark", 0, false, true, false, false, {}, false},
      {"one entry", 1, false, false, true, false, {1}, false},
      {"one entry, page wide", 1, false, true, true, true, {1}, true},
      {"two entries", 2, false, false, true, true, {1, 2}, false},
      {"a group among them is flattened", 2, true, false, true, true, {1, 2, 3}, true},
  };
  for (const Case& c : cases) {
    PageEditor editor;
    editor.undo.push_back(position_entry(0));
    const std::uint64_t mark = editor.undo.size();
    for (int i = 1; i <= c.entries_after_mark; ++i) {
      if (i == 2 && c.group_after_mark) {
        std::vector<JournalEntry> members;
        members.push_back(position_entry(2));
        members.push_back(position_entry(3));
        editor.undo.push_back(JournalEntry{journal::Group{std::move(members), true}});
      } else {
        editor.undo.push_back(position_entry(static_cast<float>(i)));
      }
    }
    EXPECT_EQ(group_journal_since(editor, mark, c.flag), c.result) << c.name;
    ASSERT_EQ(editor.undo.size(), mark + (c.result ? 1 : 0)) << c.name;
    EXPECT_EQ(position_x(editor.undo.front()), 0) << c.name;
    if (!c.result) continue;
    const JournalEntry& last = editor.undo.back();
    const auto* group = std::get_if<journal::Group>(&last.kind);
    ASSERT_EQ(group != nullptr, c.grouped) << c.name;
    std::vector<float> members;
    if (group) {
      for (const JournalEntry& member : group->entries) members.push_back(position_x(member));
      EXPECT_EQ(group->page_wide, c.page_wide) << c.name;
    } else {
      members.push_back(position_x(last));
    }
    EXPECT_EQ(members, c.members) << c.name;
  }
}

TEST(GroupJournalSinceDeathTest, AMarkPastTheJournalEnds) {
  PageEditor editor;
  EXPECT_DEATH((void)group_journal_since(editor, 1, false), "range start index 1 out of range for slice of length 0");
}

// ---- What a growing title pushes ----

struct TitlePage {
  PageEditor editor;
  float old_bottom = 0;
};

// A page of a title and three body outlines; the outlines are placed relative to the title's bottom
// (date block included), `lefts` and `tops` below it.
TitlePage title_page(Ids& ids, std::vector<onestore::PageObject> extra, std::vector<float> lefts,
                     std::vector<float> tops) {
  std::vector<onestore::PageObject> objects;
  objects.push_back(title_object(ids, "Title"));
  for (std::size_t i = 0; i < tops.size(); ++i) objects.push_back(text_outline(ids, {"body"}, lefts[i], 0.0f, 200.0f));
  for (auto& object : extra) objects.push_back(std::move(object));
  TitlePage page{opened(page_of(std::move(objects))), 0};
  PageEditor& editor = page.editor;
  const EditableOutline& title = editor.outlines.at(0);
  page.old_bottom = outline_bottom(editor, title.identity, title.y.value_or(0) + title.layout.height);
  for (std::size_t i = 0; i < tops.size(); ++i) editor.outlines.at(i + 1).y = page.old_bottom + tops[i];
  EXPECT_TRUE(focus_outline(editor, title.identity));
  return page;
}

// A second line for the title.
EditorStatus grow_title(PageEditor& editor) {
  return perform_edit(editor, context(), replacing(editor, {0, 5}, {0, 5}, {"", "more"}), caret(1, 4));
}

float new_title_bottom(const PageEditor& editor) {
  const EditableOutline& title = editor.outlines.at(0);
  return outline_bottom(editor, title.identity, title.y.value_or(0) + title.layout.height);
}

TEST(PushedObjects, AnOutlineInTheBandMovesAndOneTooCloseDoesNot) {
  Ids ids;
  {
    TitlePage page = title_page(ids, {}, {36.0f}, {12.0f});
    ASSERT_TRUE(grow_title(page.editor));
    const float new_bottom = new_title_bottom(page.editor);
    EXPECT_GT(new_bottom, page.old_bottom);
    EXPECT_FLOAT_EQ(*page.editor.outlines[1].y, new_bottom + 11.52f);
    const auto& ops = pending_ops(page.editor);
    ASSERT_FALSE(ops.empty());
    const auto* moved = std::get_if<onestore::page_op::Outline>(&ops.back());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->object, page.editor.outlines[1].identity);
    // Undo puts it back.
    ASSERT_EQ(undo_edit(page.editor, context()), Replayed::Entry);
    EXPECT_FLOAT_EQ(*page.editor.outlines[1].y, page.old_bottom + 12.0f);
  }
  {
    TitlePage page = title_page(ids, {}, {36.0f}, {5.0f});
    ASSERT_TRUE(grow_title(page.editor));
    EXPECT_FLOAT_EQ(*page.editor.outlines[1].y, page.old_bottom + 5.0f);
  }
}

TEST(PushedObjects, EverythingAtOrBelowTheFirstMovesBySameAmount) {
  Ids ids;
  onestore::Image below = picture_object(ids, 36.0f, 2000.0f, 50.0f, 50.0f);
  onestore::Image behind = picture_object(ids, 36.0f, 2000.0f, 50.0f, 50.0f);
  behind.background = true;
  onestore::Image above = picture_object(ids, 36.0f, 0.0f, 50.0f, 10.0f);
  TitlePage page = title_page(ids, {below, behind, above}, {36.0f, 2000.0f, 36.0f}, {12.0f, 40.0f, 3.0f});
  PageEditor& editor = page.editor;
  ASSERT_TRUE(grow_title(editor));
  const float shift = (new_title_bottom(editor) + 11.52f) - (page.old_bottom + 12.0f);
  EXPECT_GT(shift, 0.0f);
  EXPECT_FLOAT_EQ(*editor.outlines[1].y, page.old_bottom + 12.0f + shift);
  EXPECT_FLOAT_EQ(*editor.outlines[2].y, page.old_bottom + 40.0f + shift) << "far to the right, still below";
  EXPECT_FLOAT_EQ(*editor.outlines[3].y, page.old_bottom + 3.0f) << "above the first one pushed";
  EXPECT_FLOAT_EQ(*outline_by_identity(editor, below.id)->y, 2000.0f + shift);
  EXPECT_FLOAT_EQ(*outline_by_identity(editor, behind.id)->y, 2000.0f);
  EXPECT_FLOAT_EQ(*outline_by_identity(editor, above.id)->y, 0.0f);
  EXPECT_EQ(count_ops<onestore::page_op::Outline>(pending_ops(editor)), 2u);
  EXPECT_EQ(count_ops<onestore::page_op::Picture>(pending_ops(editor)), 1u);
}

TEST(BandPositions, ItemsAtOrBelowALineMovedTogetherOrNotAtAll) {
  Ids ids;
  onestore::Image picture = picture_object(ids, 300.0f, 400.0f, 50.0f, 50.0f);
  onestore::Image behind = picture_object(ids, 0.0f, 500.0f, 50.0f, 50.0f);
  behind.background = true;
  const onestore::Ink drawing = ink_object(ids, {{0, 0}}, 0.0f, 600.0f);  // drawings and files stay
  const onestore::Outline body = text_outline(ids, {"Body"}, 36.0f, 200.0f);
  PageEditor editor = opened(page_of({title_object(ids, "Title"), body, picture, behind, drawing}));
  const float title_top = [&] {
    for (const EditableOutline& outline : editor.outlines) {
      if (outline.title) return outline_bounds(outline).y0;
    }
    return 0.0f;
  }();
  const float inf = std::numeric_limits<float>::infinity();
  using Positions = std::vector<ObjectPosition>;
  const struct {
    const char* name;
    float line, shift;
    std::optional<Positions> moved;  // none: the change is refused
  } cases[] = {
      {"the body outline and the sized picture", title_top - 1.0f, 10.0f,
       Positions{{36.0f, 210.0f, body.id}, {300.0f, 410.0f, picture.id}}},
      {"a top on the line counts", 400.0f, -5.0f, Positions{{300.0f, 395.0f, picture.id}}},
      {"nothing below the line", 401.0f, 10.0f, Positions{}},
      {"a moved top that is not finite refuses all", 0.0f, inf, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto moved = band_positions(editor, c.line, c.shift);
    ASSERT_EQ(moved.has_value(), c.moved.has_value());
    if (moved) {
      EXPECT_EQ(*moved, *c.moved);
    }
  }
}

TEST(PushedObjects, OnlyTheTitlePushes) {
  Ids ids;
  TitlePage page = title_page(ids, {}, {36.0f, 36.0f}, {12.0f, 400.0f});
  PageEditor& editor = page.editor;
  ASSERT_TRUE(focus_outline(editor, editor.outlines[1].identity));
  auto pushed = pushed_object_positions(editor, editor.outlines[1].layout.height + 100.0f);
  ASSERT_TRUE(pushed);
  EXPECT_TRUE(pushed->empty());
}

}  // namespace edits_test
}  // namespace
