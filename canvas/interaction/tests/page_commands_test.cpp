// The canvas's input method, context click and page commands: pre-edit text shown, replaced and
// withdrawn with its cursor converted to UTF-16; the context target per focus and place; a finding
// replaced only while its word is still there; a reload that keeps the place; and the stored page
// taking what the commands changed.
#include "canvas/interaction/page_commands.hpp"

#include <gtest/gtest.h>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/editor/tests/editor_caret_fixture.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/interaction/pointer.hpp"
#include "canvas/interaction/tests/pointer_fixture.hpp"

namespace {
namespace page_commands_test {

using namespace canvas;
using namespace canvas::testing;

std::string text_of(const PageCanvas& canvas, const ExGuid& outline, std::uint64_t element) {
  const FormattedText* text = paragraph_text(outline_named(canvas, outline).document, element);
  return text ? text->text : "<none>";
}

// The page point just right of the active outline's caret at a UTF-16 offset.
draw::Point at_utf16(const PageCanvas& canvas, std::uint64_t element, std::uint32_t offset) {
  const EditableOutline& outline = active_outline(canvas);
  const auto box = caret_rect(canvas.editor, element, offset, false, 0.0f);
  EXPECT_TRUE(box);
  if (!box) return {};
  return {outline.x.value_or(0) + static_cast<float>(box->x0) + 0.5f,
          outline.y.value_or(0) + static_cast<float>(box->y0) + 3};
}

// The UTF-16 offset of the first "here" in a paragraph's text.
std::uint32_t label_offset(const std::string& text) {
  const auto at = onestore::utf16_offset(text, text.find("here"));
  EXPECT_TRUE(at);
  return at ? *at : 0;
}

bool is_message(const CanvasFailure* failure, std::string_view text) {
  const auto* message = failure ? std::get_if<CanvasMessage>(failure) : nullptr;
  return message && std::string_view(message->text) == text;
}

// ---- the pre-edit's offsets -------------------------------------------------------------------------

struct OffsetCase {
  const char* name;
  std::string text;
  std::uint64_t offset;
  std::optional<std::uint32_t> expected;  // none: "IME range splits UTF-8"
};

TEST(PreeditOffsets, ByteOffsetsBecomeUtf16OrFail) {
  const std::vector<OffsetCase> cases = {
      {"zero in an empty text", "", 0, 0u},
      {"zero in a text", "abc", 0, 0u},
      {"ASCII end", "abc", 3, 3u},
      {"inside a two-byte character", "\xC3\xA4", 1, std::nullopt},
      {"after a two-byte character", "\xC3\xA4", 2, 1u},
      {"after an emoji", "\xF0\x9F\x98\x80", 4, 2u},
      {"inside an emoji", "\xF0\x9F\x98\x80", 2, std::nullopt},
      {"after an emoji and a letter", "a\xF0\x9F\x98\x80z", 6, 4u},
      {"a three-byte character counts one", "\xE2\x82\xAC!", 3, 1u},
      {"past the text", "abc", 4, std::nullopt},
      {"past an empty text", "", 1, std::nullopt},
  };
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = preedit_utf16_offset(c.text, c.offset);
    if (c.expected) {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, *c.expected);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), CanvasFailure{CanvasMessage{"IME range splits UTF-8"}});
    }
  }
}

// ---- the pre-edit shown, replaced and withdrawn -----------------------------------------------------

struct PreeditPage {
  Ids ids;
  onestore::Page page;
  ExGuid outline;
};
PreeditPage preedit_page() {
  PreeditPage p;
  onestore::Outline outline = text_outline(p.ids, {"Hello world"}, 36.0f, 100.0f, 400.0f);
  p.outline = outline.id;
  p.page = page_of({std::move(outline), title_object(p.ids, "Pre-edit")});
  return p;
}

TEST(ImePreedit, AnEmptyTextWithNothingOpenIsNothingToDo) {
  PreeditPage p = preedit_page();
  std::optional<PageCanvas> canvas = canvas_of(p.page);
  ASSERT_TRUE(canvas);
  const CanvasOutcome outcome = ime_preedit(*canvas, "", std::nullopt);
  EXPECT_TRUE(std::holds_alternative<canvas_result::Unchanged>(outcome.result()));
  EXPECT_EQ(outcome.flags(), kNoFlags);
}

TEST(ImePreedit, ShownReplacedAndWithdrawnLeavingThePageAsItWas) {
  PreeditPage p = preedit_page();
  std::optional<PageCanvas> canvas = canvas_of(p.page);
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(focus_outline(canvas->editor, p.outline));
  put_caret(*canvas, 0, 5);

  const CanvasOutcome shown = ime_preedit(*canvas, "\xC3\xA4x", std::nullopt);
  expect_succeeded(shown);
  EXPECT_TRUE(shown.changed());
  EXPECT_TRUE(canvas->editor.provisional);
  EXPECT_EQ(text_of(*canvas, p.outline, 0), "Hello\xC3\xA4x world");

  // An update replaces the shown text; its cursor after the emoji is two UTF-16 units into it.
  expect_succeeded(ime_preedit(*canvas, "\xF0\x9F\x98\x80yz", PreeditCursor{4, 4}));
  EXPECT_EQ(text_of(*canvas, p.outline, 0), "Hello\xF0\x9F\x98\x80yz world");
  EXPECT_EQ(active_outline(*canvas).selection, caret_at(0, 7));

  // A cursor inside a character fails and leaves the shown text.
  const CanvasOutcome split = ime_preedit(*canvas, "\xC3\xA4", PreeditCursor{1, 1});
  EXPECT_TRUE(is_message(split.failure(), kPreeditSplitsUtf8));
  EXPECT_EQ(split.flags(), kNoFlags);
  EXPECT_EQ(text_of(*canvas, p.outline, 0), "Hello\xF0\x9F\x98\x80yz world");

  const CanvasOutcome withdrawn = ime_preedit(*canvas, "", std::nullopt);
  expect_succeeded(withdrawn);
  EXPECT_TRUE(withdrawn.changed());
  EXPECT_FALSE(canvas->editor.provisional);
  EXPECT_EQ(text_of(*canvas, p.outline, 0), "Hello world");
  EXPECT_TRUE(taken_ops(canvas->editor).empty()) << "a withdrawn pre-edit never reaches the store";
}

TEST(ImePreedit, OnlyWithTheFocusOnText) {
  PointerPage s = pointer_page();
  std::optional<PageCanvas> canvas = canvas_of(s.page);
  ASSERT_TRUE(canvas);
  set_focus(*canvas, object_focus::Picture{s.picture});
  const CanvasOutcome outcome = ime_preedit(*canvas, "abc", std::nullopt);
  EXPECT_TRUE(std::holds_alternative<canvas_result::Unchanged>(outcome.result()));
  EXPECT_EQ(outcome.flags(), kNoFlags);
  EXPECT_FALSE(canvas->editor.provisional);
}

// ---- the context click ------------------------------------------------------------------------------

struct ContextCase {
  const char* name;
  bool picture_focused;
  ExGuid PointerPage::*outline;     // where the click goes (text), or none
  std::uint64_t element;
  std::uint32_t offset;
  bool on_file;
  // What follows.
  std::size_t target;  // the ContextTarget alternative
  OutlineSelection selection;
  bool has_selection;
};

TEST(ContextClick, TheTargetFollowsTheFocusAndThePlace) {
  // The selection before each click: "beta" of the body's first paragraph.
  const OutlineSelection beta = range_of(0, 6, 0, 10);
  const std::vector<ContextCase> cases = {
      {"inside the selection keeps it", false, &PointerPage::body, 0, 7, false, 1, beta, true},
      {"at the selection's end keeps it", false, &PointerPage::body, 0, 10, false, 1, beta, true},
      {"outside it in the same outline moves the caret", false, &PointerPage::body, 2, 3, false, 1, caret_at(2, 3),
       false},
      {"another outline takes the caret", false, &PointerPage::other, 0, 2, false, 1, caret_at(0, 2), false},
      {"a free file takes the object focus", false, nullptr, 0, 0, true, 2, beta, true},
      {"text while a picture has the focus offers nothing", true, &PointerPage::body, 0, 7, false, 0, beta, true},
  };
  for (const ContextCase& c : cases) {
    SCOPED_TRACE(c.name);
    PointerPage s = pointer_page();
    std::optional<PageCanvas> canvas = canvas_of(s.page);
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(focus_outline(canvas->editor, s.body));
    ASSERT_TRUE(set_selection(canvas->editor, beta));
    if (c.picture_focused) set_focus(*canvas, object_focus::Picture{s.picture});
    const draw::Point at =
        c.on_file ? draw::Point{565.0f, 305.0f} : at_offset(*canvas, s.*c.outline, c.element, c.offset);
    (void)Pointer{*canvas}.move(at);

    const ContextClick click = context_click(*canvas);
    expect_succeeded(click.outcome);
    ASSERT_EQ(click.target.index(), c.target);
    if (c.target != 0) {
      EXPECT_TRUE(click.outcome.changed());
    }
    const ExGuid active = c.outline && c.target == 1 ? s.*c.outline : s.body;
    EXPECT_EQ(active_outline(*canvas).identity, active);
    EXPECT_EQ(active_outline(*canvas).selection, c.selection);
    if (const auto* text = std::get_if<context_target::Text>(&click.target)) {
      EXPECT_EQ(text->has_selection, c.has_selection);
      EXPECT_FALSE(text->in_equation);
      EXPECT_FALSE(text->link);
      const PageParagraph* paragraph =
          find_element(active_outline(*canvas).document, selection_start(canvas->editor).element)->paragraph;
      EXPECT_EQ(text->paragraph, paragraph->id);
    }
    if (const auto* file = std::get_if<context_target::File>(&click.target)) {
      EXPECT_EQ(file->object.attachment.id, s.file);
      EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::File{s.file}});
    }
  }
}

TEST(ContextClick, NothingUnderThePointerIsNothingToDo) {
  PointerPage s = pointer_page();
  std::optional<PageCanvas> canvas = canvas_of(s.page);
  ASSERT_TRUE(canvas);
  (void)Pointer{*canvas}.move({900.0f, 700.0f});
  const ContextClick click = context_click(*canvas);
  EXPECT_TRUE(std::holds_alternative<canvas_result::Unchanged>(click.outcome.result()));
  EXPECT_EQ(click.outcome.flags(), kNoFlags);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(click.target));
}

// One outline "Go here now" whose "here" the link dialog made a link, the outline active, its page
// operations handed to the stored page.
struct LinkedPage {
  Ids ids;
  onestore::Page stored;
  ExGuid outline;
  std::optional<PageCanvas> canvas;
};
void link_here(LinkedPage& p) {
  onestore::Outline outline = text_outline(p.ids, {"Go here now"}, 36.0f, 100.0f, 400.0f);
  p.outline = outline.id;
  p.stored = page_of({std::move(outline), title_object(p.ids, "Links")});
  std::optional<PageCanvas> opened = canvas_of(p.stored);
  ASSERT_TRUE(opened);
  p.canvas.emplace(std::move(*opened));
  ASSERT_TRUE(focus_outline(p.canvas->editor, p.outline));
  ASSERT_TRUE(set_selection(p.canvas->editor, range_of(0, 3, 0, 7)));
  expect_succeeded(apply_link_dialog(*p.canvas, "https://example.org/", "here"));
  expect_stored(p.stored, *p.canvas);
}

TEST(ContextClick, TheLinkAndTheFindingAtTheCaret) {
  LinkedPage p;
  ASSERT_NO_FATAL_FAILURE(link_here(p));
  PageCanvas* canvas = &*p.canvas;
  const std::string linked = text_of(*canvas, p.outline, 0);
  const std::size_t label = linked.find("here");
  ASSERT_NE(label, std::string::npos);

  canvas->spelling = handle_with_findings(*canvas, {{linked, {{label, label + 4, 1}}}});

  (void)Pointer{*canvas}.move(at_utf16(*canvas, 0, label_offset(linked) + 1));
  const ContextClick click = context_click(*canvas);
  expect_succeeded(click.outcome);
  const auto* text = std::get_if<context_target::Text>(&click.target);
  ASSERT_TRUE(text);
  ASSERT_TRUE(text->link);
  EXPECT_EQ(text->link->address, "https://example.org/");
  ASSERT_TRUE(text->finding);
  EXPECT_EQ(text->finding->word, "here");
  EXPECT_FALSE(text->has_selection);
}

// ---- findings replaced ------------------------------------------------------------------------------

struct FindingCase {
  const char* name;
  std::string word;
  std::uint32_t start;
  std::uint32_t end;
  bool known_outline;
  std::string replacement;
  std::string expected;
};

TEST(ReplaceFinding, OnlyTheWordAsFoundIsReplaced) {
  const std::vector<FindingCase> cases = {
      {"a suggestion", "Teh", 0, 3, true, "The", "The cat sat sat"},
      {"a repeated word deleted", " sat", 7, 11, true, "", "Teh cat sat"},
      {"a word edited since", "Ten", 0, 3, true, "The", "Teh cat sat sat"},
      {"a range moved since", "Teh", 1, 4, true, "The", "Teh cat sat sat"},
      {"a range past the text", "sat", 12, 16, true, "x", "Teh cat sat sat"},
      {"an inverted range", "", 3, 0, true, "x", "Teh cat sat sat"},
      {"an outline gone", "Teh", 0, 3, false, "The", "Teh cat sat sat"},
  };
  for (const FindingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    onestore::Outline outline = text_outline(ids, {"Teh cat sat sat"}, 36.0f, 100.0f, 400.0f);
    const ExGuid id = outline.id;
    onestore::Page stored = page_of({std::move(outline), title_object(ids, "Findings")});
    std::optional<PageCanvas> canvas = canvas_of(stored);
    ASSERT_TRUE(canvas);
    const FindingTarget finding{c.word, {{0, c.start}, {0, c.end}}, c.known_outline ? id : ids.next()};
    const CanvasOutcome outcome = replace_finding(*canvas, finding, c.replacement);
    expect_succeeded(outcome);
    EXPECT_EQ(text_of(*canvas, id, 0), c.expected);
    const bool replaced = c.expected != "Teh cat sat sat";
    EXPECT_EQ(outcome.changed(), replaced);
    if (!replaced) {
      EXPECT_EQ(outcome.flags(), kNoFlags);
    }
    expect_stored(stored, *canvas);
  }
}

// ---- the page reloaded ------------------------------------------------------------------------------

TEST(ReloadPage, TheSamePageIsNothingToDo) {
  PreeditPage p = preedit_page();
  std::optional<PageCanvas> canvas = canvas_of(p.page);
  ASSERT_TRUE(canvas);
  const CanvasOutcome outcome = reload_page(*canvas, p.page);
  expect_succeeded(outcome);
  EXPECT_EQ(outcome.flags(), kNoFlags);
}

TEST(ReloadPage, KeepsTheSelectionAndResetsTheGesture) {
  Ids ids;
  onestore::Outline a = text_outline(ids, {"Alpha one", "Alpha two"}, 36.0f, 100.0f, 400.0f);
  onestore::Outline b = text_outline(ids, {"Beta"}, 36.0f, 300.0f, 400.0f);
  const ExGuid a_id = a.id;
  const ExGuid b_id = b.id;
  onestore::Page page = page_of({std::move(a), std::move(b), title_object(ids, "Reloaded")});
  std::optional<PageCanvas> canvas = canvas_of(page);
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(focus_outline(canvas->editor, a_id));
  ASSERT_TRUE(set_selection(canvas->editor, range_of(0, 1, 1, 3)));
  canvas->pointer_mode = pointer_mode::Selecting{};
  set_focus(*canvas, object_focus::File{ids.next()});

  onestore::Page newer = page;
  std::get<onestore::TextObject>(stored_outline(newer, b_id).paragraphs[0].content).text =
      onestore::rich_text_with_format("Beta from elsewhere", Format{});
  const CanvasOutcome outcome = reload_page(*canvas, std::move(newer));
  expect_succeeded(outcome);
  EXPECT_TRUE(std::holds_alternative<canvas_result::Unchanged>(outcome.result()));
  EXPECT_EQ(outcome.flags(), kViewMoved);
  EXPECT_EQ(active_outline(*canvas).identity, a_id);
  EXPECT_EQ(active_outline(*canvas).selection, range_of(0, 1, 1, 3));
  EXPECT_EQ(text_of(*canvas, b_id, 0), "Beta from elsewhere");
  EXPECT_TRUE(std::holds_alternative<pointer_mode::Idle>(canvas->pointer_mode));
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Text{}});
}

TEST(ReloadPage, DrawingsGoneFromTheNewerPageLeaveTheSelection) {
  Ids ids;
  onestore::Ink first = ink_object(ids, {{0, 0}, {20, 20}}, 100.0f, 100.0f);
  onestore::Ink second = ink_object(ids, {{0, 0}, {20, 20}}, 200.0f, 100.0f);
  onestore::Ink third = ink_object(ids, {{0, 0}, {20, 20}}, 300.0f, 100.0f);
  const ExGuid first_id = first.id, second_id = second.id, third_id = third.id;
  onestore::Page page = page_of({first, second, third, title_object(ids, "Drawings")});
  std::optional<PageCanvas> canvas = canvas_of(page);
  ASSERT_TRUE(canvas);
  canvas->selected_drawings = {third_id, second_id, first_id};
  canvas->stroke = tool_stroke::Erase{{0, 0}, true};

  onestore::Page newer = page;
  std::erase_if(newer.objects, [&](const onestore::PageObject& object) {
    const auto* ink = std::get_if<onestore::Ink>(&object);
    return ink && ink->id == second_id;
  });
  expect_succeeded(reload_page(*canvas, std::move(newer)));
  EXPECT_EQ(canvas->selected_drawings, (std::vector<ExGuid>{third_id, first_id}));
  ASSERT_TRUE(canvas->stroke);
  const auto* erase = std::get_if<tool_stroke::Erase>(&*canvas->stroke);
  ASSERT_TRUE(erase) << "an eraser stroke keeps going";
  EXPECT_FALSE(erase->erased) << "its next erasure starts a new undo step";
}

// ---- formatting, links, pasting and the page setup --------------------------------------------------

TEST(PageCommands, FocusDecidesWhatTakesACommand) {
  PointerPage s = pointer_page();
  onestore::Page stored = s.page;
  std::optional<PageCanvas> canvas = canvas_of(s.page);
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(focus_outline(canvas->editor, s.body));
  ASSERT_TRUE(set_selection(canvas->editor, range_of(0, 0, 0, 5)));

  // A picture with the focus takes no character command, and the text is not touched either.
  set_focus(*canvas, object_focus::Picture{s.picture});
  const CanvasOutcome on_picture = format_selection(*canvas, format_command::FontSize{20.0f});
  EXPECT_EQ(on_picture.flags(), kNoFlags);
  EXPECT_EQ(paste_text(*canvas, "ignored", 1033).flags(), kNoFlags);
  EXPECT_EQ(apply_link_dialog(*canvas, "https://example.org/", "x").flags(), kNoFlags);
  EXPECT_EQ(text_of(*canvas, s.body, 0), "Alpha beta gamma");

  // A focused file takes a tag command; the text keeps its format.
  set_focus(*canvas, object_focus::File{s.file});
  const CanvasOutcome tagged = format_selection(
      *canvas, format_command::Tag{{"Important", std::nullopt, std::nullopt, std::nullopt, 13, 1}});
  expect_succeeded(tagged);
  EXPECT_TRUE(tagged.changed());
  const auto* file = find_attachment(canvas->editor, s.file);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->tags.size(), 1u);
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::File{s.file}});

  set_focus(*canvas, object_focus::Text{});
  expect_succeeded(format_selection(*canvas, format_command::FontSize{20.0f}));
  const FormattedText* formatted = paragraph_text(outline_named(*canvas, s.body).document, 0);
  ASSERT_TRUE(formatted);
  EXPECT_EQ(formatted->spans.front().format.font_size, 20.0f);

  // No link at the selection's start: neither link command does anything.
  EXPECT_EQ(link_command(*canvas, true).flags(), kNoFlags);
  EXPECT_EQ(link_command(*canvas, false).flags(), kNoFlags);

  put_caret(*canvas, 2, 5);
  expect_succeeded(paste_text(*canvas, "pasted", 2057));
  EXPECT_EQ(text_of(*canvas, s.body, 2), "Thirdpasted paragraph of the body");
  const FormattedText* pasted = paragraph_text(outline_named(*canvas, s.body).document, 2);
  bool british = false;
  for (const onestore::Span& span : pasted->spans) british = british || span.format.language == 2057u;
  EXPECT_TRUE(british);
  expect_stored(stored, *canvas);
}

TEST(PageCommands, LinksAreSelectedAndRemoved) {
  LinkedPage p;
  ASSERT_NO_FATAL_FAILURE(link_here(p));
  PageCanvas* canvas = &*p.canvas;
  const ExGuid id = p.outline;
  onestore::Page& stored = p.stored;
  const std::string linked = text_of(*canvas, id, 0);
  const std::uint32_t label = label_offset(linked);
  put_caret(*canvas, 0, label + 1);
  expect_succeeded(link_command(*canvas, true));
  EXPECT_EQ(active_outline(*canvas).selection, range_of(0, label, 0, label + 4));

  const CanvasOutcome removed = link_command(*canvas, false);
  expect_succeeded(removed);
  EXPECT_TRUE(removed.changed());
  EXPECT_EQ(text_of(*canvas, id, 0), "Go here now");
  EXPECT_FALSE(link_at_position(canvas->editor, 0, 4));
  expect_stored(stored, *canvas);
}

TEST(PageCommands, PageSetupChangesOnlyWhatDiffers) {
  PreeditPage p = preedit_page();
  onestore::Page stored = p.page;
  std::optional<PageCanvas> canvas = canvas_of(p.page);
  ASSERT_TRUE(canvas);
  const onestore::RuleLines lines{18.0f, 0xAABBCC, onestore::vertical_rule::Margin{0xFF0000}};
  const CanvasOutcome changed = set_page_setup(*canvas, 0x00E0F0FFu, lines, std::nullopt);
  expect_succeeded(changed);
  EXPECT_TRUE(changed.changed());
  EXPECT_EQ(canvas->editor.color, 0x00E0F0FFu);
  EXPECT_EQ(canvas->editor.rule_lines, lines);
  expect_stored(stored, *canvas);
  EXPECT_EQ(stored.color, 0x00E0F0FFu);

  const CanvasOutcome again = set_page_setup(*canvas, 0x00E0F0FFu, lines, std::nullopt);
  EXPECT_TRUE(std::holds_alternative<canvas_result::Unchanged>(again.result()));
  EXPECT_EQ(again.flags(), kNoFlags);
}

// ---- the pictures of a page about to be shown -------------------------------------------------------

TEST(PicturesInView, TheAreaShownWithTheOriginFortyEightPixelsIn) {
  Ids ids;
  onestore::Image top = png_picture(ids, 36.0f, 100.0f, 20.0f, 20.0f);
  onestore::Image low = png_picture(ids, 36.0f, 1200.0f, 20.0f, 20.0f);
  const ExGuid top_id = top.id, low_id = low.id;
  const onestore::Page page = page_of({top, low, title_object(ids, "Pictures")});
  std::optional<PageCanvas> canvas = canvas_of(page);
  ASSERT_TRUE(canvas);
  // The canvas shows the lower picture; the page being prepared opens at its top all the same.
  canvas->scroll.y = -1100.0f * canvas->zoom;
  struct Case {
    const char* name;
    draw::Point origin;
    bool top_asked;
    bool low_asked;
  };
  const std::vector<Case> cases = {
      {"at the origin", {0, 0}, true, false},
      {"drawn 1100 points lower", {0, -1100}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto prepared = open_page_view(page, editor_context());
    ASSERT_TRUE(prepared);
    PagePictures& set = prepared->pictures;
    (void)request_pictures_in_view(*canvas, set, prepared->editor, c.origin, draw::LinearRgba{1, 1, 1, 1},
                                   draw::LinearRgba{0, 0, 0, 1}, WakeHandle{});
    const auto asked = [&](const ExGuid& id) {
      const auto found = set.pictures.find(id);
      return found != set.pictures.end() && (found->second.pending || found->second.decoded);
    };
    EXPECT_EQ(asked(top_id), c.top_asked);
    EXPECT_EQ(asked(low_id), c.low_asked);
  }
}

}  // namespace page_commands_test
}  // namespace
