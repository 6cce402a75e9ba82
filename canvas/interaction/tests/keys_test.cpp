// Keys and text through the canvas's entry points: a table of key presses, each set up so that one rule
// of the order decides it and the rules before it pass (a modifier alone, drawings selected, Escape back
// to Select & Type, a focused object, a gesture in progress, a whole-page selection, Ctrl+Tab, then the
// editing keys and text); the sequences the behaviour is known by (Escape three times, Ctrl+Tab round a
// page, Enter in and at the ends of a link, typed control characters, Delete during a composition); and
// Copy and Cut. Where the page changes, the stored page takes the operations and shows what the canvas
// shows.
#include "canvas/interaction/keys.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/links.hpp"
#include "canvas/editor/object_identities.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/document/tests/fixture.hpp"
#include "canvas/editor/tests/editor_caret_fixture.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"
#include "canvas/editor/tests/editor_edits_fixture.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/interaction/commands.hpp"
#include "canvas/interaction/tests/pointer_fixture.hpp"
#include "canvas/interaction/tests/canvas_store_check.hpp"

namespace {
namespace keys_test {

using namespace canvas;
using namespace canvas::testing;
using draw::NamedKey;

// The pointer page with two drawings on it, the canvas's body outline active with a caret at the start.
struct KeysPage {
  PointerPage s = pointer_page();
  ExGuid ink_a;
  ExGuid ink_b;
  std::optional<PageCanvas> canvas;
};

KeysPage keys_page() {
  KeysPage k;
  onestore::Ink a = ink_object(k.s.ids, {{0, 0}, {40, 10}}, 560.0f, 520.0f);
  onestore::Ink b = ink_object(k.s.ids, {{0, 0}, {30, 30}}, 640.0f, 520.0f);
  k.ink_a = a.id;
  k.ink_b = b.id;
  // In front of the title, which stays last.
  k.s.page.objects.insert(k.s.page.objects.end() - 1, std::move(a));
  k.s.page.objects.insert(k.s.page.objects.end() - 1, std::move(b));
  if (std::optional<PageCanvas> opened = canvas_of(k.s.page)) {
    k.canvas.emplace(std::move(*opened));
    EXPECT_TRUE(focus_outline(k.canvas->editor, k.s.body));
    put_caret(*k.canvas, 0, 0);
  }
  return k;
}

std::size_t drawing_count(const PageCanvas& canvas) {
  std::size_t n = 0;
  for (const CanvasObject& object : canvas.editor.objects) n += std::holds_alternative<canvas_object::Drawing>(object);
  return n;
}
bool has_picture(const PageCanvas& canvas, const ExGuid& picture) {
  for (const CanvasObject& object : canvas.editor.objects) {
    if (const auto* p = std::get_if<canvas_object::Picture>(&object); p && p->image.id == picture) return true;
  }
  return false;
}
const std::string& text_at(const PageCanvas& canvas, std::uint64_t element) {
  return leaf_text_at(active_outline(canvas.editor), element);
}
OutlineSelection selection_of(const PageCanvas& canvas) { return active_outline(canvas.editor).selection; }

Modifiers mods(bool shift, bool control, bool alt) { return {shift, control, alt, control}; }

TEST(KeyPressed, EachRuleInItsOrder) {
  struct Case {
    const char* name;
    std::function<void(KeysPage&)> setup;
    draw::UiKey key;
    std::optional<std::string> text;
    Modifiers modifiers;
    CanvasFlags flags;  // of a successful outcome
    std::function<void(const KeysPage&, const PageCanvas&)> check;
  };
  const auto select_drawings = [](KeysPage& k) { k.canvas->selected_drawings = {k.ink_a, k.ink_b}; };
  const Case cases[] = {
      {"1 a modifier alone leaves the selected drawings", select_drawings, NamedKey::Modifier, std::nullopt, {},
       kNoFlags, [](const KeysPage&, const PageCanvas& c) { EXPECT_EQ(c.selected_drawings.size(), 2u); }},
      {"2 Escape drops the selected drawings before the tool",
       [&](KeysPage& k) {
         select_drawings(k);
         (void)set_tool(*k.canvas, canvas_tool::Pen{});
         k.canvas->selected_drawings = {k.ink_a};
       },
       NamedKey::Escape, std::nullopt, {}, kRedraw,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_TRUE(c.selected_drawings.empty());
         EXPECT_TRUE(std::holds_alternative<canvas_tool::Pen>(c.tool));
         EXPECT_EQ(drawing_count(c), 2u);
       }},
      {"3 Backspace deletes the selected drawings in one step", select_drawings, NamedKey::Backspace, std::nullopt, {},
       kEdited,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_EQ(drawing_count(c), 0u);
         EXPECT_TRUE(c.selected_drawings.empty());
         EXPECT_EQ(c.editor.undo.size(), 1u);
         EXPECT_EQ(text_at(c, 0), "Alpha beta gamma");
       }},
      {"4 Escape with the pen goes back to Select & Type", [](KeysPage& k) { (void)set_tool(*k.canvas, canvas_tool::Pen{}); },
       NamedKey::Escape, std::nullopt, {}, kRedraw,
       [](const KeysPage&, const PageCanvas& c) { EXPECT_TRUE(std::holds_alternative<canvas_tool::SelectType>(c.tool)); }},
      {"5 any other key clears the selected drawings and goes on", select_drawings, NamedKey::ArrowRight, std::nullopt,
       {}, kEdited,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_TRUE(c.selected_drawings.empty());
         EXPECT_EQ(drawing_count(c), 2u);
         EXPECT_EQ(selection_of(c).focus_offset, 1u);
         EXPECT_TRUE(selection_of(c).collapsed());
       }},
      {"6 Delete removes the focused picture and gives the focus to the text",
       [](KeysPage& k) { set_focus(*k.canvas, object_focus::Picture{k.s.picture}); }, NamedKey::Delete, std::nullopt,
       {}, kEdited,
       [](const KeysPage& k, const PageCanvas& c) {
         EXPECT_FALSE(has_picture(c, k.s.picture));
         EXPECT_EQ(c.focus, ObjectFocus{object_focus::Text{}});
       }},
      {"6 Left puts the caret before a focused inline picture",
       [](KeysPage& k) {
         const ExGuid inline_picture =
             std::get<onestore::Image>(active_outline(k.canvas->editor).document.paragraphs.at(4).content).id;
         set_focus(*k.canvas, object_focus::Picture{inline_picture});
       },
       NamedKey::ArrowLeft, std::nullopt, {}, kEdited,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_EQ(c.focus, ObjectFocus{object_focus::Text{}});
         EXPECT_EQ(selection_of(c).focus_element, 4u);
         EXPECT_TRUE(selection_of(c).collapsed());
       }},
      {"6 Shift+Left on a focused picture is only a key the object ignores",
       [](KeysPage& k) { set_focus(*k.canvas, object_focus::Picture{k.s.picture}); }, NamedKey::ArrowLeft, std::nullopt,
       mods(true, false, false), kNoFlags,
       [](const KeysPage& k, const PageCanvas& c) {
         EXPECT_EQ(c.focus, ObjectFocus{object_focus::Picture{k.s.picture}});
       }},
      {"7 a focused placeholder types nothing",
       [](KeysPage& k) { set_focus(*k.canvas, object_focus::Placeholder{0}); }, std::string("a"), std::string("a"), {},
       kNoFlags,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_EQ(text_at(c, 0), "Alpha beta gamma");
         EXPECT_EQ(c.focus, ObjectFocus{object_focus::Placeholder{0}});
       }},
      {"7 Escape gives the text the focus back", [](KeysPage& k) { set_focus(*k.canvas, object_focus::Placeholder{0}); },
       NamedKey::Escape, std::nullopt, {}, kEdited,
       [](const KeysPage&, const PageCanvas& c) { EXPECT_EQ(c.focus, ObjectFocus{object_focus::Text{}}); }},
      {"8 Escape disarms the space tool", [](KeysPage& k) { (void)begin_insert_space(*k.canvas); }, NamedKey::Escape,
       std::nullopt, {}, kEdited, [](const KeysPage&, const PageCanvas& c) { EXPECT_FALSE(c.space_armed); }},
      {"8 a letter ends a move gesture and is typed",
       [](KeysPage& k) { k.canvas->pointer_mode = pointer_mode::MovingOutline{k.s.body, {}, false, {}}; },
       std::string("x"), std::string("x"), {}, kEdited,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_TRUE(std::holds_alternative<pointer_mode::Idle>(c.pointer_mode));
         EXPECT_EQ(text_at(c, 0), "xAlpha beta gamma");
       }},
      {"9 Down with every outline selected does nothing",
       [](KeysPage& k) { ASSERT_TRUE(select_page_body(k.canvas->editor)); }, NamedKey::ArrowDown, std::nullopt, {},
       kNoFlags,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_EQ(whole_selection_mode(c.editor), WholeSelectionMode::Page);
       }},
      {"9 Page Down with every outline selected does nothing",
       [](KeysPage& k) { ASSERT_TRUE(select_page_body(k.canvas->editor)); }, NamedKey::PageDown, std::nullopt, {},
       kNoFlags,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_EQ(whole_selection_mode(c.editor), WholeSelectionMode::Page);
       }},
      {"9 Tab with every outline selected does nothing",
       [](KeysPage& k) { ASSERT_TRUE(select_page_body(k.canvas->editor)); }, NamedKey::Tab, std::nullopt, {}, kNoFlags,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_EQ(whole_selection_mode(c.editor), WholeSelectionMode::Page);
       }},
      {"9 Enter with every outline selected collapses the selection",
       [](KeysPage& k) { ASSERT_TRUE(select_page_body(k.canvas->editor)); }, NamedKey::Enter, std::nullopt, {}, kEdited,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_EQ(whole_selection_mode(c.editor), std::nullopt);
         EXPECT_TRUE(selection_of(c).collapsed());
         EXPECT_EQ(c.editor.undo.size(), 0u);
       }},
      {"10 Ctrl+Tab moves from a placeholder to the first outline",
       [](KeysPage& k) { set_focus(*k.canvas, object_focus::Placeholder{0}); }, NamedKey::Tab, std::nullopt,
       mods(false, true, false), kEdited,
       [](const KeysPage& k, const PageCanvas& c) {
         EXPECT_EQ(c.focus, ObjectFocus{object_focus::Text{}});
         EXPECT_EQ(active_outline(c.editor).identity, c.editor.outlines.front().identity);
         (void)k;
       }},
      {"11 Shift+Right extends", nullptr, NamedKey::ArrowRight, std::nullopt, mods(true, false, false), kEdited,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_EQ(selection_of(c).anchor_offset, 0u);
         EXPECT_EQ(selection_of(c).focus_offset, 1u);
       }},
      {"11 Ctrl+Right goes to the word's end", nullptr, NamedKey::ArrowRight, std::nullopt, mods(false, true, false),
       kEdited, [](const KeysPage&, const PageCanvas& c) { EXPECT_EQ(selection_of(c).focus_offset, 5u); }},
      {"11 Delete removes one character", nullptr, NamedKey::Delete, std::nullopt, {}, kEdited,
       [](const KeysPage&, const PageCanvas& c) { EXPECT_EQ(text_at(c, 0), "lpha beta gamma"); }},
      {"11 Ctrl+Delete removes a word", nullptr, NamedKey::Delete, std::nullopt, mods(false, true, false), kEdited,
       [](const KeysPage&, const PageCanvas& c) { EXPECT_EQ(text_at(c, 0), " beta gamma"); }},
      {"11 Backspace after the caret moved", [](KeysPage& k) { put_caret(*k.canvas, 0, 5); }, NamedKey::Backspace,
       std::nullopt, {}, kEdited, [](const KeysPage&, const PageCanvas& c) { EXPECT_EQ(text_at(c, 0), "Alph beta gamma"); }},
      {"11 Alt+Shift+Down moves the paragraph down", nullptr, NamedKey::ArrowDown, std::nullopt, mods(true, false, true),
       kEdited,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_EQ(text_at(c, 0), "Check this item");
         EXPECT_EQ(text_at(c, 1), "Alpha beta gamma");
       }},
      {"11 Ctrl+Alt+Shift+Right moves the outline ten points right", nullptr, NamedKey::ArrowRight, std::nullopt,
       mods(true, true, true), kEdited,
       [](const KeysPage&, const PageCanvas& c) { EXPECT_EQ(active_outline(c.editor).x, 46.0f); }},
      {"11 Ctrl+Alt+Right with every outline selected moves them all",
       [](KeysPage& k) { ASSERT_TRUE(select_page_body(k.canvas->editor)); }, NamedKey::ArrowRight, std::nullopt,
       mods(false, true, true), kEdited,
       [](const KeysPage& k, const PageCanvas& c) {
         EXPECT_EQ(outline_named(c, k.s.body).x, 37.0f);
         EXPECT_EQ(outline_named(c, k.s.other).x, 37.0f);
       }},
      {"11 Page Down moves the caret down the page", nullptr, NamedKey::PageDown, std::nullopt, {}, kEdited,
       [](const KeysPage&, const PageCanvas& c) { EXPECT_GT(selection_of(c).focus_element, 0u); }},
      {"11 Ctrl+Alt+Up moves the outline one point up", nullptr, NamedKey::ArrowUp, std::nullopt, mods(false, true, true),
       kEdited, [](const KeysPage&, const PageCanvas& c) { EXPECT_EQ(active_outline(c.editor).y, 119.0f); }},
      {"11 a character with Ctrl is not typed", nullptr, std::string("b"), std::string("b"), mods(false, true, false),
       kNoFlags, [](const KeysPage&, const PageCanvas& c) { EXPECT_EQ(text_at(c, 0), "Alpha beta gamma"); }},
      {"11 a character is typed", nullptr, std::string("b"), std::string("b"), {}, kEdited,
       [](const KeysPage&, const PageCanvas& c) { EXPECT_EQ(text_at(c, 0), "bAlpha beta gamma"); }},
      {"11 Space is typed as text", [](KeysPage& k) { put_caret(*k.canvas, 0, 5); }, NamedKey::Space, std::string(" "),
       {}, kEdited, [](const KeysPage&, const PageCanvas& c) { EXPECT_EQ(text_at(c, 0), "Alpha  beta gamma"); }},
      {"11 Enter splits the paragraph", [](KeysPage& k) { put_caret(*k.canvas, 0, 5); }, NamedKey::Enter, std::nullopt,
       {}, kEdited,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_EQ(text_at(c, 0), "Alpha");
         EXPECT_EQ(text_at(c, 1), " beta gamma");
       }},
      {"11 Tab inside a paragraph's text makes it a table of two cells", [](KeysPage& k) { put_caret(*k.canvas, 0, 5); },
       NamedKey::Tab, std::nullopt, {}, kEdited,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_TRUE(std::holds_alternative<onestore::Table>(active_outline(c.editor).document.paragraphs.at(0).content));
       }},
      {"11 Alt+End scrolls to the bottom of the page", nullptr, NamedKey::End, std::nullopt, mods(false, false, true),
       kViewMoved,
       [](const KeysPage&, const PageCanvas& c) {
         EXPECT_EQ(-c.scroll.y, page_extent(c).max_y);
         EXPECT_EQ(selection_of(c), caret_at(0, 0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeysPage k = keys_page();
    ASSERT_TRUE(k.canvas);
    if (c.setup) c.setup(k);
    (void)set_modifiers(*k.canvas, c.modifiers);
    const CanvasOutcome outcome = key_pressed(*k.canvas, c.key, c.text);
    expect_succeeded(outcome);
    EXPECT_TRUE(std::holds_alternative<canvas_result::Unchanged>(outcome.result()));
    EXPECT_EQ(outcome.flags(), c.flags);
    c.check(k, *k.canvas);
    expect_stored(k.s.page, *k.canvas);
  }
}

TEST(KeyPressed, EscapeEndsTheToolThenTheSpaceToolThenNothing) {
  KeysPage k = keys_page();
  ASSERT_TRUE(k.canvas);
  PageCanvas& canvas = *k.canvas;
  (void)set_tool(canvas, canvas_tool::Pen{});
  (void)begin_insert_space(canvas);
  EXPECT_EQ(key_pressed(canvas, NamedKey::Escape, std::nullopt).flags(), kRedraw);
  EXPECT_TRUE(std::holds_alternative<canvas_tool::SelectType>(canvas.tool));
  EXPECT_TRUE(canvas.space_armed);
  EXPECT_EQ(key_pressed(canvas, NamedKey::Escape, std::nullopt).flags(), kEdited);
  EXPECT_FALSE(canvas.space_armed);
  const OutlineSelection before = selection_of(canvas);
  expect_succeeded(key_pressed(canvas, NamedKey::Escape, std::nullopt));
  EXPECT_EQ(selection_of(canvas), before);
  EXPECT_TRUE(canvas.editor.undo.empty());
  EXPECT_TRUE(taken_ops(canvas.editor).empty());
}

TEST(KeyPressed, BackspaceOverTwoDrawingsIsOneUndoStep) {
  KeysPage k = keys_page();
  ASSERT_TRUE(k.canvas);
  k.canvas->selected_drawings = {k.ink_a, k.ink_b};
  expect_succeeded(key_pressed(*k.canvas, NamedKey::Backspace, std::nullopt));
  EXPECT_EQ(drawing_count(*k.canvas), 0u);
  ASSERT_TRUE(undo_edit(k.canvas->editor, editor_context()));
  EXPECT_EQ(drawing_count(*k.canvas), 2u);
}

TEST(KeyPressed, ControlTabVisitsTheOutlinesThenThePlaceholder) {
  Ids ids;
  onestore::Outline one = text_outline(ids, {"One"}, 36.0f, 86.4f, 200.0f);
  onestore::Outline two = text_outline(ids, {"Two"}, 36.0f, 300.0f, 200.0f);
  onestore::Unsupported unsupported{ids.next(), 7, {}};
  unsupported.layout.x = 400.0f;
  unsupported.layout.y = 100.0f;
  const ExGuid first = one.id, second = two.id;
  std::optional<PageCanvas> canvas = canvas_of(page_of({std::move(one), std::move(two), std::move(unsupported)}));
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(focus_outline(canvas->editor, first));
  const auto where = [&]() -> std::string {
    if (const auto* p = std::get_if<object_focus::Placeholder>(&canvas->focus)) return "placeholder " + std::to_string(p->index);
    return active_outline(canvas->editor).identity == first ? "one" : active_outline(canvas->editor).identity == second ? "two" : "?";
  };
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "backwards" : "forwards");
    (void)set_modifiers(*canvas, mods(shift, true, false));
    std::vector<std::string> visited{where()};
    for (int i = 0; i < 3; ++i) {
      expect_succeeded(key_pressed(*canvas, NamedKey::Tab, std::nullopt));
      visited.push_back(where());
    }
    const std::vector<std::string> expected = shift ? std::vector<std::string>{"one", "placeholder 0", "two", "one"}
                                                    : std::vector<std::string>{"one", "two", "placeholder 0", "one"};
    EXPECT_EQ(visited, expected);
  }
}

// "see " + link "site" to https://a.example (field 4..34, label 34..38) + " now"
onestore::Page linked_page(Ids& ids) {
  Format field;
  field.hidden = true;
  field.hyperlink = true;
  field.hyperlink_label = true;
  Format label = field;
  label.hidden = false;
  FormattedText text = pieces({{"see ", Format{}},
                               {"\xEF\xB7\x9FHYPERLINK \"https://a.example\"", field},
                               {"site", label},
                               {" now", Format{}}});
  return page_of({body_outline(ids, {text_paragraph(ids, std::move(text))})});
}

std::string visible_text(const FormattedText& text) {
  std::string out;
  for (std::size_t run = 0; run < text.spans.size(); ++run) {
    if (text.spans[run].format.hidden != true) out += onestore::span_text(text, run);
  }
  return out;
}

TEST(KeyPressed, EnterInsideALinkFollowsItAndAtItsEndsSplits) {
  struct Case {
    std::uint32_t offset;
    bool follows;
    const char* first_line;  // the visible text left on the first line after a split
  };
  const Case cases[] = {{36, true, ""}, {34, false, "see "}, {38, false, "see site"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Ids ids;
    onestore::Page stored = linked_page(ids);
    std::optional<PageCanvas> canvas = canvas_of(stored);
    ASSERT_TRUE(canvas);
    put_caret(*canvas, 0, c.offset);
    const CanvasOutcome outcome = key_pressed(*canvas, NamedKey::Enter, std::nullopt);
    expect_succeeded(outcome);
    const auto* request = std::get_if<canvas_result::Request>(&outcome.result());
    if (c.follows) {
      ASSERT_TRUE(request);
      EXPECT_EQ(std::get<canvas_request::FollowLink>(request->request).address, "https://a.example");
      EXPECT_EQ(outcome.flags(), kNoFlags);
      EXPECT_EQ(active_outline(canvas->editor).document.paragraphs.size(), 1u);
    } else {
      EXPECT_FALSE(request);
      const EditableOutline& outline = active_outline(canvas->editor);
      ASSERT_EQ(outline.document.paragraphs.size(), 2u);
      EXPECT_EQ(visible_text(*paragraph_text(outline.document, 0)), c.first_line);
    }
    expect_stored(stored, *canvas);
  }
}

// Enter with the caret inside an equation is the equation's own line break: the equation stays whole in
// its paragraph, with a carriage return at the caret ("x+a/b": x and a are two UTF-16 units each).
TEST(KeyPressed, EnterInsideAnEquationBreaksItsLineAndKeepsItWhole) {
  Ids ids;
  FormattedText equation = onestore::equation_text(onestore::parse_linear_equation("x+a/b", false), Format{});
  onestore::Page stored = page_of({body_outline(ids, {text_paragraph(ids, std::move(equation))})});
  std::optional<PageCanvas> canvas = canvas_of(stored);
  ASSERT_TRUE(canvas);
  put_caret(*canvas, 0, 2);
  const CanvasOutcome outcome = key_pressed(*canvas, NamedKey::Enter, std::nullopt);
  expect_succeeded(outcome);
  const EditableOutline& outline = active_outline(canvas->editor);
  ASSERT_EQ(outline.document.paragraphs.size(), 1u);
  EXPECT_EQ(paragraph_text(outline.document, 0)->text.substr(4, 1), "\r");
  EXPECT_TRUE(outline.selection.collapsed());
  EXPECT_EQ(outline.selection.focus_offset, 3u);
  expect_stored(stored, *canvas);
}

TEST(KeyPressed, TextTypedAtALinksLabelStartGoesInFrontOfTheLink) {
  for (const bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "a key" : "typed text");
    Ids ids;
    onestore::Page stored = linked_page(ids);
    std::optional<PageCanvas> canvas = canvas_of(stored);
    ASSERT_TRUE(canvas);
    put_caret(*canvas, 0, 34);
    expect_succeeded(by_key ? key_pressed(*canvas, draw::UiKey{std::string("x")}, std::string("x"))
                            : type_text(*canvas, "x"));
    const FormattedText& text = *paragraph_text(active_outline(canvas->editor).document, 0);
    EXPECT_EQ(visible_text(text), "see xsite now");
    auto links = paragraph_links(text, 0);
    ASSERT_TRUE(links);
    ASSERT_EQ(links->size(), 1u);
    EXPECT_EQ((*links)[0].address, "https://a.example");
    EXPECT_EQ((*links)[0].label_start, 35u);
    expect_stored(stored, *canvas);
  }
}

TEST(TypeText, ControlCharactersAreDroppedAndOtherTextTyped) {
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {"a\a", "Alpha beta gamma"},
      {"\xC2\x85", "Alpha beta gamma"},  // U+0085
      {"\x7F", "Alpha beta gamma"},
      {"", "Alpha beta gamma"},
      {"\xC3\xA9", "\xC3\xA9" "Alpha beta gamma"},
      {"\xC2\xA0", "\xC2\xA0" "Alpha beta gamma"},  // U+00A0 is printable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KeysPage k = keys_page();
    ASSERT_TRUE(k.canvas);
    const CanvasOutcome outcome = type_text(*k.canvas, c.text);
    expect_succeeded(outcome);
    EXPECT_EQ(text_at(*k.canvas, 0), c.result);
    EXPECT_EQ(outcome.changed(), std::string(c.result) != "Alpha beta gamma");
    expect_stored(k.s.page, *k.canvas);
  }
}

// Typing an address and then a space makes the address a link, with a field that quotes it, as one
// more undo step; the store takes the same link.
TEST(TypeText, ASpaceTypedAfterAnAddressMakesItALink) {
  KeysPage k = keys_page();
  ASSERT_TRUE(k.canvas);
  for (const char c : std::string_view("www.example.com "))
    expect_succeeded(key_pressed(*k.canvas, draw::UiKey{std::string(1, c)}, std::string(1, c)));
  const FormattedText& text = *paragraph_text(active_outline(k.canvas->editor).document, 0);
  EXPECT_EQ(visible_text(text), "www.example.com Alpha beta gamma");
  auto links = paragraph_links(text, 0);
  ASSERT_TRUE(links);
  ASSERT_EQ(links->size(), 1u);
  EXPECT_EQ((*links)[0].address, "www.example.com");
  auto label = range_text(text, (*links)[0].label_start, (*links)[0].label_end);
  ASSERT_TRUE(label);
  EXPECT_EQ(*label, "www.example.com");
  EXPECT_EQ(active_outline(k.canvas->editor).selection.focus_offset, (*links)[0].label_end + 1)
      << "the caret stays after the space";
  expect_stored(k.s.page, *k.canvas);
  // Undo takes the link away and leaves the typed text.
  expect_succeeded(undo_redo(*k.canvas, false));
  const FormattedText& undone = *paragraph_text(active_outline(k.canvas->editor).document, 0);
  EXPECT_EQ(visible_text(undone), "www.example.com Alpha beta gamma");
  auto none = paragraph_links(undone, 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(TypeText, TextForAFocusedObjectIsDropped) {
  KeysPage k = keys_page();
  ASSERT_TRUE(k.canvas);
  set_focus(*k.canvas, object_focus::Picture{k.s.picture});
  EXPECT_EQ(type_text(*k.canvas, "z").flags(), kNoFlags);
  EXPECT_EQ(ime_commit(*k.canvas, "z").flags(), kNoFlags);
  EXPECT_EQ(ime_disabled(*k.canvas).flags(), kNoFlags);
  EXPECT_EQ(text_at(*k.canvas, 0), "Alpha beta gamma");
}

TEST(InputMethod, KeysDuringACompositionChangeNothingAndItsEndsCommitOrDrop) {
  KeysPage k = keys_page();
  ASSERT_TRUE(k.canvas);
  PageCanvas& canvas = *k.canvas;
  ASSERT_TRUE(show_preedit(canvas.editor, canvas.layout, "ka", 2, 2));
  for (const NamedKey key : {NamedKey::Delete, NamedKey::Backspace}) {
    expect_succeeded(key_pressed(canvas, key, std::nullopt));
    EXPECT_EQ(text_at(canvas, 0), "kaAlpha beta gamma");
  }
  (void)set_modifiers(canvas, mods(false, true, false));
  expect_succeeded(key_pressed(canvas, NamedKey::Backspace, std::nullopt));
  EXPECT_EQ(text_at(canvas, 0), "kaAlpha beta gamma");
  (void)set_modifiers(canvas, {});
  expect_succeeded(ime_disabled(canvas));
  EXPECT_EQ(text_at(canvas, 0), "Alpha beta gamma");
  EXPECT_TRUE(taken_ops(canvas.editor).empty());

  ASSERT_TRUE(show_preedit(canvas.editor, canvas.layout, "ka", 2, 2));
  expect_succeeded(key_pressed(canvas, NamedKey::Escape, std::nullopt));
  EXPECT_EQ(text_at(canvas, 0), "Alpha beta gamma");
  ASSERT_TRUE(show_preedit(canvas.editor, canvas.layout, "ka", 2, 2));
  const CanvasOutcome committed = ime_commit(canvas, "\xE3\x81\x8B");
  expect_succeeded(committed);
  EXPECT_TRUE(committed.changed());
  EXPECT_EQ(text_at(canvas, 0), "\xE3\x81\x8B" "Alpha beta gamma");
  expect_stored(k.s.page, canvas);
}

// Text typed over a selection takes the format at the selection's earlier end, whichever end the caret
// is at: "Alpha " plain, "beta" bold and " gamma" plain, selected from inside "beta" into " gamma".
TEST(TypeText, OverASelectionTakesTheFormatAtItsEarlierEnd) {
  struct Case {
    const char* name;
    OutlineSelection selection;
  };
  const Case cases[] = {
      {"made forwards", range_of(0, 7, 0, 12)},
      {"made backwards", range_of(0, 12, 0, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    onestore::Page stored = page_of(
        {body_outline(ids, {text_paragraph(ids, pieces({{"Alpha ", Format{}}, {"beta", bold()}, {" gamma", Format{}}}))})});
    std::optional<PageCanvas> canvas = canvas_of(stored);
    ASSERT_TRUE(canvas);
    select(canvas->editor, c.selection);
    expect_succeeded(type_text(*canvas, "x"));
    const FormattedText& text = *paragraph_text(active_outline(canvas->editor).document, 0);
    ASSERT_EQ(text.text, "Alpha bxamma");
    const auto typed = std::ranges::find_if(text.spans, [](const auto& span) { return span.end > 7; });
    ASSERT_NE(typed, text.spans.end());
    EXPECT_EQ(typed->format.bold, true);
    expect_stored(stored, *canvas);
  }
}

std::optional<std::string> copied(const CanvasOutcome& outcome) {
  const auto* request = std::get_if<canvas_result::Request>(&outcome.result());
  if (!request) return std::nullopt;
  return std::get<canvas_request::CopyText>(request->request).text;
}

TEST(CopySelection, TextsOfTheSelectionAndTheirCut) {
  struct Case {
    const char* name;
    std::function<void(PageCanvas&)> select;
    std::optional<std::string> text;  // none: nothing to copy
  };
  const Case cases[] = {
      {"a range over three paragraphs", [](PageCanvas& c) { select(c.editor, range_of(0, 6, 2, 5)); },
       "beta gamma\nCheck this item\nThird"},
      {"a backward range", [](PageCanvas& c) { select(c.editor, range_of(1, 5, 0, 11)); }, "gamma\nCheck"},
      {"an empty selection", [](PageCanvas& c) { put_caret(c, 1, 3); }, std::nullopt},
      {"every outline, top to bottom",
       [](PageCanvas& c) { ASSERT_TRUE(select_page_body(c.editor)); },
       "Alpha beta gamma\nCheck this item\nThird paragraph of the body\nLeft\nRight\nLast line\n\nOther outline"},
  };
  for (const bool cut : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (cut ? ", cut" : ", copied"));
      KeysPage k = keys_page();
      ASSERT_TRUE(k.canvas);
      c.select(*k.canvas);
      const std::size_t undo = k.canvas->editor.undo.size();
      const CanvasOutcome outcome = copy_selection(*k.canvas, cut);
      expect_succeeded(outcome);
      EXPECT_EQ(copied(outcome), c.text);
      if (!c.text) {
        EXPECT_EQ(outcome.flags(), kNoFlags);
      } else {
        EXPECT_TRUE(outcome.changed());
      }
      EXPECT_EQ(k.canvas->editor.undo.size(), undo + (cut && c.text ? 1 : 0));
      if (cut && c.text) {
        // What was cut is gone: nothing is left to copy from the selection.
        EXPECT_EQ(copied(copy_selection(*k.canvas, false)), std::nullopt);
      }
      expect_stored(k.s.page, *k.canvas);
    }
  }
}


}  // namespace keys_test
}  // namespace
