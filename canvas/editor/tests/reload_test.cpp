// Taking in a newer stored page: what the store did not change keeps the user's place (documents,
// selections, undo and redo steps), what it changed is rebuilt, a caret in a changed paragraph is carried
// across the change, and the journals lose exactly the entries about changed content.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include <string>
#include <vector>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/reload.hpp"
#include "canvas/editor/tests/editor_caret_fixture.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/editor/typing.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace reload_test {

using namespace canvas;
using namespace canvas::testing;

void set_text(onestore::Outline& outline, std::size_t paragraph, std::string text) {
  std::get<onestore::TextObject>(outline.paragraphs[paragraph].content).text =
      onestore::rich_text_with_format(std::move(text), Format{});
}

std::string text_at(const EditableOutline& outline, std::uint64_t element) {
  return paragraph_text(outline.document, element)->text;
}

const EditableOutline& outline_named(const PageEditor& editor, const ExGuid& id) {
  const auto found = std::ranges::find(editor.outlines, id, &EditableOutline::identity);
  EXPECT_NE(found, editor.outlines.end());
  return *found;
}

PageMergeOutcome merged(PageEditor& editor, onestore::Page newer) {
  const PageMergeStatus status = merge_stored_page(editor, std::move(newer), editor_context());
  EXPECT_TRUE(status) << debug_text(status.error());
  return status ? *status : PageMergeOutcome::Unchanged;
}

void type_at(PageEditor& editor, const ExGuid& outline, OutlineSelection at, const std::string& text) {
  ASSERT_TRUE(focus_outline(editor, outline));
  ASSERT_TRUE(set_selection(editor, at));
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), text));
}

struct TwoOutlines {
  Ids ids;
  onestore::Page page;
  ExGuid a;  // "Alpha one", "Alpha two"
  ExGuid b;  // "Beta"
};
TwoOutlines two_outlines() {
  TwoOutlines t;
  onestore::Outline a = text_outline(t.ids, {"Alpha one", "Alpha two"});
  onestore::Outline b = text_outline(t.ids, {"Beta"}, 36.0f, 300.0f);
  t.a = a.id;
  t.b = b.id;
  t.page = page_of({title_object(t.ids, "Reloaded"), std::move(a), std::move(b)});
  return t;
}

TEST(MergeStoredPage, TheSamePageChangesNothingButTheBase) {
  TwoOutlines t = two_outlines();
  PageEditor editor = opened(t.page);
  type_at(editor, t.a, caret_at(0, 5), "!");
  const PendingPageChanges taken = take_page_changes(editor);
  onestore::Page newer = t.page;
  for (const onestore::PageOp& op : std::get<pending_changes::Ok>(taken).ops)
    ASSERT_TRUE(onestore::resolve_page_op(newer, op));
  const std::size_t undo = editor.undo.size();
  EXPECT_EQ(merged(editor, newer), PageMergeOutcome::Unchanged);
  ASSERT_TRUE(editor.base);
  EXPECT_EQ(editor.base->page, newer);
  EXPECT_TRUE(editor.base->ops.empty());
  EXPECT_EQ(editor.undo.size(), undo);
  EXPECT_EQ(text_at(outline_named(editor, t.a), 0), "Alpha! one");
}

// The user typed in A and B, saved, typed in A again and undid a step in B; the store then changed B.
TEST(MergeStoredPage, ChangesElsewhereKeepThePlaceAndTheStepsThatStillApply) {
  TwoOutlines t = two_outlines();
  PageEditor editor = opened(t.page);
  type_at(editor, t.b, caret_at(0, 4), "b");
  type_at(editor, t.a, caret_at(0, 5), "a");
  const PendingPageChanges taken = take_page_changes(editor);
  onestore::Page newer = t.page;
  for (const onestore::PageOp& op : std::get<pending_changes::Ok>(taken).ops)
    ASSERT_TRUE(onestore::resolve_page_op(newer, op));
  type_at(editor, t.a, caret_at(1, 0), "x");
  type_at(editor, t.b, caret_at(0, 0), "c");
  ASSERT_TRUE(undo_edit(editor, editor_context()));
  ASSERT_EQ(editor.redo.size(), 1u);
  ASSERT_TRUE(focus_outline(editor, t.a));
  ASSERT_TRUE(set_selection(editor, range_of(0, 1, 1, 3)));
  const OutlineDocument a_document = outline_named(editor, t.a).document;
  const PendingPageChanges unsent = editor.pending;

  set_text(stored_outline(newer, t.b), 0, "Beta from elsewhere");
  EXPECT_EQ(merged(editor, std::move(newer)), PageMergeOutcome::Rebuilt);

  const EditableOutline& a = outline_named(editor, t.a);
  EXPECT_EQ(a.document, a_document);
  EXPECT_EQ(&active_outline(editor), &a);
  EXPECT_EQ(a.selection, range_of(0, 1, 1, 3));
  EXPECT_EQ(text_at(outline_named(editor, t.b), 0), "Beta from elsewhere");
  EXPECT_TRUE(editor.redo.empty()) << "the undone step in B is gone";
  EXPECT_EQ(std::get<pending_changes::Ok>(editor.pending).ops, std::get<pending_changes::Ok>(unsent).ops);
  // Both steps in A are still there, and undo them.
  ASSERT_EQ(editor.undo.size(), 2u);
  ASSERT_TRUE(undo_edit(editor, editor_context()));
  ASSERT_TRUE(undo_edit(editor, editor_context()));
  EXPECT_EQ(text_at(outline_named(editor, t.a), 0), "Alpha one");
  EXPECT_EQ(text_at(outline_named(editor, t.a), 1), "Alpha two");
}

struct CaretCase {
  const char* name;
  std::vector<std::string> before;
  std::vector<std::string> after;
  OutlineSelection caret;
  OutlineSelection expected;
};

TEST(MergeStoredPage, AChangeUnderTheCaretCarriesIt) {
  const std::vector<CaretCase> cases = {
      {"text inserted before the caret", {"Hello world"}, {"Oh Hello world"}, caret_at(0, 5), caret_at(0, 8)},
      {"text inserted after the caret", {"Hello world"}, {"Hello world!"}, caret_at(0, 5), caret_at(0, 5)},
      {"text replaced around the caret", {"Hello world"}, {"HeXYZ world"}, caret_at(0, 4), caret_at(0, 5)},
      {"a letter added to equal letters", {"aa"}, {"aaa"}, caret_at(0, 2), caret_at(0, 2)},
      {"the caret's paragraph deleted", {"One", "Two", "Three"}, {"One", "Three"}, caret_at(1, 2), caret_at(1, 0)},
      {"the last paragraph deleted", {"One", "Two", "Three"}, {"One", "Two"}, caret_at(2, 3), caret_at(1, 0)},
      {"a paragraph before the caret deleted", {"One", "Two", "Three"}, {"Two", "Three"}, caret_at(2, 3),
       caret_at(1, 3)},
      {"a selection across the change", {"Hello world", "Next"}, {"Oh Hello world", "Next"}, range_of(0, 6, 1, 2),
       range_of(0, 9, 1, 2)},
  };
  for (const CaretCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    onestore::Outline outline = text_outline(ids, c.before);
    onestore::Page page = page_of({outline});
    PageEditor editor = opened(page);
    ASSERT_TRUE(set_selection(editor, c.caret));
    // The new text keeps each surviving paragraph's identity: paragraphs are matched by text.
    std::vector<PageParagraph> kept;
    for (const std::string& text : c.after) {
      const auto same = std::ranges::find_if(outline.paragraphs, [&](const PageParagraph& p) {
        return text_object(p)->text.text == text;
      });
      kept.push_back(same != outline.paragraphs.end() ? *same : outline.paragraphs[kept.size()]);
      std::get<onestore::TextObject>(kept.back().content).text = onestore::rich_text_with_format(text, Format{});
    }
    std::get<onestore::Outline>(page.objects[0]).paragraphs = std::move(kept);
    EXPECT_EQ(merged(editor, page), PageMergeOutcome::Rebuilt);
    EXPECT_EQ(active_outline(editor).selection, c.expected);
  }
}

TEST(MergeStoredPage, AnActiveOutlineTheStoreRemovedGivesWayToTheNewPagesChoice) {
  TwoOutlines t = two_outlines();
  PageEditor editor = opened(t.page);
  ASSERT_TRUE(focus_outline(editor, t.b));
  editor.typing_format = TypingFormat{t.b, 0, 1, Format{}};
  onestore::Page newer = t.page;
  std::erase_if(newer.objects, [&](const onestore::PageObject& o) { return onestore::page_object_id(o) == t.b; });
  const PageEditor fresh = opened(newer);
  EXPECT_EQ(merged(editor, newer), PageMergeOutcome::Rebuilt);
  EXPECT_EQ(active_outline(editor).identity, active_outline(fresh).identity);
  EXPECT_FALSE(editor.typing_format);
}

TEST(MergeStoredPage, ANewOutlineSurvivesAtAClampedIndex) {
  TwoOutlines t = two_outlines();
  PageEditor editor = opened(t.page);
  ASSERT_TRUE(start_outline_at(editor, editor_context(), 36.0f, 720.0f, 468.0f));
  const auto* started = std::get_if<active_outline_kind::New>(&editor.active);
  ASSERT_TRUE(started);
  const ExGuid identity = started->outline->identity;
  ASSERT_EQ(started->index, editor.outlines.size());
  onestore::Page newer = t.page;
  std::erase_if(newer.objects, [&](const onestore::PageObject& o) { return onestore::page_object_id(o) == t.a; });
  EXPECT_EQ(merged(editor, newer), PageMergeOutcome::Rebuilt);
  const auto* kept = std::get_if<active_outline_kind::New>(&editor.active);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->outline->identity, identity);
  EXPECT_EQ(kept->index, editor.outlines.size());
}

TEST(MergeStoredPage, OldDefinitionsStayAndChangedOnesTakeTheNewerValue) {
  TwoOutlines t = two_outlines();
  const ExGuid dropped = add_tag(t.ids, t.page.definitions, 1, std::nullopt, "Dropped");
  const ExGuid changed = add_tag(t.ids, t.page.definitions, 2, std::nullopt, "Before");
  PageEditor editor = opened(t.page);
  onestore::Page newer = t.page;
  newer.definitions.erase(dropped);
  Definitions scratch;
  newer.definitions[changed] = scratch.at(add_tag(t.ids, scratch, 2, std::nullopt, "After"));
  set_text(stored_outline(newer, t.b), 0, "Beta changed");
  EXPECT_EQ(merged(editor, newer), PageMergeOutcome::Rebuilt);
  EXPECT_TRUE(editor.definitions.contains(dropped));
  EXPECT_EQ(editor.definitions.at(changed), newer.definitions.at(changed));
}

TEST(AdoptEditor, WithoutABaseTheEditorStays) {
  TwoOutlines t = two_outlines();
  PageEditor editor = opened(t.page);
  editor.base.reset();
  type_at(editor, t.a, caret_at(0, 0), "kept ");
  Ids ids;
  const PageMergeStatus status = adopt_editor(editor, opened(page_of({text_outline(ids, {"Other"})})), editor_context());
  ASSERT_TRUE(status);
  EXPECT_EQ(text_at(outline_named(editor, t.a), 0), "kept Alpha one");
}

TEST(AdoptEditor, TheOtherEditorIsBroughtToTheBaseAndTakesTheFont) {
  TwoOutlines t = two_outlines();
  PageEditor editor = opened(t.page);
  editor.default_font = DefaultFont{"Georgia", std::nullopt, 14.0f};
  onestore::Page older = t.page;
  set_text(stored_outline(older, t.b), 0, "Beta long ago");
  const PageMergeStatus status = adopt_editor(editor, opened(older), editor_context());
  ASSERT_TRUE(status);
  EXPECT_EQ(text_at(outline_named(editor, t.b), 0), "Beta");
  EXPECT_EQ(editor.default_font.face, "Georgia");
  EXPECT_EQ(editor.base->page, t.page);
}

// The store moved the free picture: the objects are the newer page's, the user's move of it is gone, and
// the typing in an outline stays.
TEST(MergeStoredPage, MovedObjectsTakeTheNewerListAndDropTheObjectSteps) {
  TwoOutlines t = two_outlines();
  onestore::Image picture = picture_object(t.ids, 300.0f, 400.0f, 60.0f, 40.0f);
  const ExGuid picture_id = picture.id;
  t.page.objects.push_back(std::move(picture));
  PageEditor editor = opened(t.page);
  type_at(editor, t.a, caret_at(0, 0), "x");
  editor.undo.push_back(JournalEntry{journal::PicturePlacement{{}, picture_id}});
  onestore::Page newer = t.page;
  for (onestore::PageObject& object : newer.objects)
    if (auto* image = std::get_if<onestore::Image>(&object)) image->layout.x = 350.0f;
  EXPECT_EQ(merged(editor, newer), PageMergeOutcome::Rebuilt);
  ASSERT_EQ(editor.undo.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<journal::InverseEdit>(editor.undo[0].kind));
  EXPECT_EQ(text_at(outline_named(editor, t.a), 0), "xAlpha one");
  bool moved = false;
  for (const CanvasObject& object : editor.objects)
    if (const auto* shown = std::get_if<canvas_object::Picture>(&object)) moved = shown->image.layout.x == 350.0f;
  EXPECT_TRUE(moved);
}

// --- Which journal entries go ---

ExGuid id(std::uint64_t n) { return ExGuid{onestore::Guid{}, static_cast<std::uint32_t>(n)}; }

JournalEntry placement(std::uint64_t outline) { return JournalEntry{journal::OutlinePlacement{{}, id(outline)}}; }
JournalEntry picture_entry() { return JournalEntry{journal::Picture{0, nullptr}}; }
JournalEntry position(std::uint64_t object) {
  return JournalEntry{journal::ObjectPosition{ObjectPosition{1.0f, 2.0f, id(object)}}};
}
JournalEntry background() { return JournalEntry{journal::PageBackground{}}; }
JournalEntry group(std::vector<JournalEntry> members) {
  return JournalEntry{journal::Group{std::move(members), false}};
}

// Each entry by a code: its kind and, for outline entries, the outline's number.
std::vector<std::string> codes(const std::vector<JournalEntry>& entries) {
  std::vector<std::string> out;
  for (const JournalEntry& entry : entries) {
    std::visit(
        [&](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, journal::OutlinePlacement>) out.push_back("outline " + std::to_string(e.outline.n));
          else if constexpr (std::is_same_v<T, journal::Picture>) out.push_back("picture");
          else if constexpr (std::is_same_v<T, journal::ObjectPosition>) out.push_back("position " + std::to_string(e.position.identity.n));
          else if constexpr (std::is_same_v<T, journal::PageBackground>) out.push_back("background");
          else if constexpr (std::is_same_v<T, journal::Group>) out.push_back("group of " + std::to_string(e.entries.size()));
          else out.push_back("other");
        },
        entry.kind);
  }
  return out;
}

std::vector<JournalEntry> journal_of_each_kind() {
  std::vector<JournalEntry> out;
  out.push_back(placement(1));
  out.push_back(picture_entry());
  std::vector<JournalEntry> members;
  members.push_back(placement(3));
  members.push_back(placement(2));
  members.push_back(background());
  out.push_back(group(std::move(members)));
  out.push_back(position(4));
  out.push_back(background());
  out.push_back(placement(2));
  return out;
}

struct PruneCase {
  const char* name;
  bool objects_changed;
  std::set<ExGuid> changed;
  std::vector<std::string> kept;
};

TEST(PruneJournal, EntriesAboutChangedContentGoAndTheRestKeepTheirOrder) {
  const std::vector<PruneCase> cases = {
      {"nothing changed", false, {},
       {"outline 1", "picture", "group of 3", "position 4", "background", "outline 2"}},
      {"an outline's text changed", false, {id(2)}, {"outline 1", "picture", "position 4", "background"}},
      {"the objects changed", true, {}, {"outline 1", "group of 3", "background", "outline 2"}},
      {"a moved object's own outline changed", false, {id(4)},
       {"outline 1", "picture", "group of 3", "background", "outline 2"}},
  };
  for (const PruneCase& c : cases) {
    SCOPED_TRACE(c.name);
    MergeChanges changes;
    changes.objects_changed = c.objects_changed;
    changes.outlines = c.changed;
    EXPECT_EQ(codes(prune_journal(journal_of_each_kind(), changes)), c.kept);
  }
}

// Every kind of entry against each thing a merge can change; the outlines 1 and 2 are still on the page.
TEST(PruneJournal, EachKindGoesWithWhatItRecords) {
  using Make = std::function<JournalEntry()>;
  const auto versions = [] {
    auto pair = std::make_unique<std::pair<EditableOutline, EditableOutline>>();
    pair->first.identity = id(1);
    pair->second.identity = id(1);
    return JournalEntry{journal::OutlineVersion{0, std::move(pair), nullptr, {}, true}};
  };
  const auto inverse = [](bool moved) {
    auto edit = std::make_unique<InverseEdit>();
    if (moved) edit->positions.push_back(ObjectPosition{1.0f, 2.0f, id(5)});
    return JournalEntry{journal::InverseEdit{std::move(edit), id(1)}};
  };
  const auto inserted = [] {
    auto outline = std::make_unique<EditableOutline>();
    outline->identity = id(1);
    return JournalEntry{journal::InsertOutline{0, std::move(outline), next_active::Listed{id(2)}}};
  };
  const auto restored = [] {
    auto outline = std::make_unique<onestore::Outline>();
    outline->id = id(1);
    return JournalEntry{journal::RestoreOutline{0, std::move(outline), next_active::Listed{id(2)}, {}}};
  };
  struct Kind {
    const char* name;
    Make make;
    std::set<std::string> stale_when;
  };
  const std::vector<Kind> kinds{
      {"page date", [] { return JournalEntry{journal::PageTitle{}}; }, {"date"}},
      {"page background", [] { return background(); }, {}},
      {"outline version", versions, {"outline 1"}},
      {"outline placement", [] { return placement(1); }, {"outline 1"}},
      {"an edit without moved objects", [&] { return inverse(false); }, {"outline 1"}},
      {"an edit that moved an object", [&] { return inverse(true); }, {"outline 1", "objects", "object 5"}},
      {"object position", [] { return position(5); }, {"objects", "object 5"}},
      {"outline split", [] { return JournalEntry{journal::SplitOutline{0, 0, id(1), id(2), std::nullopt, false}}; },
       {"outline 1", "outline 2", "objects"}},
      {"outlines joined", [] { return JournalEntry{journal::JoinOutlines{{}, id(1), id(2)}}; },
       {"outline 1", "outline 2", "objects"}},
      {"picture placement", [] { return JournalEntry{journal::PicturePlacement{{}, id(5)}}; }, {"objects"}},
      {"picture", [] { return picture_entry(); }, {"objects"}},
      {"attachment", [] { return JournalEntry{journal::Attachment{0, nullptr}}; }, {"objects"}},
      {"ink object", [] { return JournalEntry{journal::InkObject{0, nullptr}}; }, {"objects"}},
      {"object tags", [] { return JournalEntry{journal::ObjectTags{{}, id(5)}}; }, {"objects"}},
      {"ink strokes", [] { return JournalEntry{journal::InkStrokes{{}, id(5)}}; }, {"objects"}},
      {"outline removed", [] { return JournalEntry{journal::RemoveOutline{next_active::Listed{id(2)}, id(1)}}; },
       {"outline 1"}},
      {"outline inserted", inserted, {"outline 1"}},
      {"outline restored", restored, {"outline 1"}},
  };
  std::vector<EditableOutline> after(2);
  after[0].identity = id(1);
  after[1].identity = id(2);
  struct Change {
    const char* name;
    MergeChanges changes;
  };
  const std::vector<Change> changes{
      {"nothing", {false, false, {}, after}},       {"date", {true, false, {}, after}},
      {"objects", {false, true, {}, after}},        {"outline 1", {false, false, {id(1)}, after}},
      {"outline 2", {false, false, {id(2)}, after}}, {"object 5", {false, false, {id(5)}, after}},
  };
  for (const Kind& kind : kinds) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(kind.name) + " when " + change.name + " changed");
      std::vector<JournalEntry> undo;
      undo.push_back(kind.make());
      const bool stale = kind.stale_when.contains(change.name);
      EXPECT_EQ(journal_entry_touches_changes(change.changes, undo.front()), stale);
      EXPECT_EQ(prune_journal(std::move(undo), change.changes).empty(), stale);
    }
  }
}

TEST(PruneJournal, AnOutlineToBeActiveAfterwardsMustStillBeThere) {
  TwoOutlines t = two_outlines();
  const PageEditor editor = opened(t.page);
  MergeChanges changes;
  changes.merged_outlines = editor.outlines;
  std::vector<JournalEntry> entries;
  entries.push_back(JournalEntry{journal::RemoveOutline{next_active::Listed{t.a}, id(900)}});
  entries.push_back(JournalEntry{journal::RemoveOutline{next_active::Listed{id(901)}, id(902)}});
  const std::vector<JournalEntry> kept = prune_journal(std::move(entries), changes);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(std::get<journal::RemoveOutline>(kept[0].kind).outline, id(900));
}

TEST(PruneJournalDeathTest, AGroupInsideAGroupEndsTheProgram) {
  std::vector<JournalEntry> inner;
  inner.push_back(background());
  std::vector<JournalEntry> outer;
  outer.push_back(group(std::move(inner)));
  std::vector<JournalEntry> entries;
  entries.push_back(group(std::move(outer)));
  EXPECT_DEATH(prune_journal(std::move(entries), MergeChanges{}), "groups do not nest");
}

}  // namespace reload_test
}  // namespace
