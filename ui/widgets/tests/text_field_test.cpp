// The text field driven by input events: typing, caret motions, selections by Shift and by clicks,
// deletion, input-method text, focus, the placeholder, the caret's blink and the password field.
#include "ui/widgets/text_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/access/access.hpp"
#include "ui/access/role.hpp"
#include "ui/shell/tests/test_window.hpp"
#include "ui/text/selection.hpp"

namespace {
namespace text_field_test {

using namespace ui;
using Window = ui::testing::TestWindow;

constexpr float kPadding = 8;

// One field at the window's top-left corner, 300 wide and 26 high.
struct FieldWindow {
  std::string text;
  std::string placeholder = "Search";
  bool masked = false;
  Id id = ui_id_with(kRootId, "field");
  UiResponse last;
  Window window;

  explicit FieldWindow(std::string initial, bool mask = false) : text(std::move(initial)), masked(mask) {
    window.declare = [this](Window& w) {
      NodeStyle style;
      style.width = SizeSpec::fixed(300);
      style.height = SizeSpec::fixed(26);
      style.padding = {kPadding, 0};
      last = ui_text_field(w.ctx, id, text, placeholder, style, masked);
    };
    window.frame();
    window.frame();  // the field has a rectangle to click into
  }
  const TextEditState& edit() { return ui_node_state(window.ctx, id).edit; }
  std::pair<std::uint32_t, std::uint32_t> selection() {
    return {edit().selection.anchor.offset, edit().selection.focus.offset};
  }
  std::uint32_t caret() { return edit().selection.focus.offset; }
  // The x in the window of the shown text's byte offset.
  float x_of(std::uint32_t offset) {
    const std::string shown = masked ? std::string() : text;
    const ShapedTextHandle layout = ui_shape_text(window.ctx.text, shown, false, false, std::nullopt,
                                                  window.ctx.frame, window.ctx.theme.text_size);
    const draw::Rectangle r = caret_rectangle(*layout, position_at_offset(*layout, offset, Affinity::Downstream), 0);
    return kPadding + r.x0;
  }
  void focus_by_click(std::uint32_t offset) { window.click({x_of(offset), 13}); }
};

TEST(TextField, TypingInsertsAtTheCaret) {
  FieldWindow f("");
  f.focus_by_click(0);
  ASSERT_EQ(f.window.ctx.focused, f.id);
  f.window.type("abc");
  EXPECT_EQ(f.text, "abc");
  EXPECT_EQ(f.selection(), std::pair(3u, 3u));
  f.window.press(NamedKey::ArrowLeft);
  f.window.type("X");
  EXPECT_EQ(f.text, "abXc");
  f.window.press(NamedKey::Space, 0, " ");
  EXPECT_EQ(f.text, "abX c");
}

TEST(TextField, CaretMotions) {
  struct Case {
    NamedKey key;
    std::uint32_t modifiers;
    std::uint32_t from;
    std::uint32_t expected;
  };
  // "one two three": words end at 3, 7 and 13.
  const Case cases[] = {
      {NamedKey::ArrowLeft, 0, 5, 4},
      {NamedKey::ArrowRight, 0, 5, 6},
      {NamedKey::ArrowLeft, 0, 0, 0},
      {NamedKey::ArrowRight, 0, 13, 13},
      {NamedKey::ArrowLeft, kModifierControl, 6, 4},
      {NamedKey::ArrowLeft, kModifierControl, 8, 4},
      {NamedKey::ArrowRight, kModifierControl, 4, 7},
      {NamedKey::ArrowRight, kModifierControl, 1, 3},
      {NamedKey::Home, 0, 6, 0},
      {NamedKey::End, 0, 6, 13},
      {NamedKey::ArrowUp, 0, 6, 0},
      {NamedKey::ArrowDown, 0, 6, 13},
      {NamedKey::Home, kModifierControl, 6, 0},
      {NamedKey::End, kModifierControl, 6, 13},
      {NamedKey::PageUp, 0, 6, 6},
      {NamedKey::ArrowLeft, kModifierAlt, 6, 6},
  };
  for (const Case& c : cases) {
    FieldWindow f("one two three");
    f.focus_by_click(c.from);
    ASSERT_EQ(f.caret(), c.from);
    f.window.press(c.key, c.modifiers);
    EXPECT_EQ(f.caret(), c.expected) << static_cast<int>(c.key) << " from " << c.from;
    EXPECT_EQ(f.text, "one two three");
  }
}

TEST(TextField, ShiftExtendsAndTypingReplacesTheSelection) {
  FieldWindow f("one two three");
  f.focus_by_click(4);
  f.window.press(NamedKey::ArrowRight, kModifierShift);
  f.window.press(NamedKey::ArrowRight, kModifierShift);
  f.window.press(NamedKey::ArrowRight, kModifierShift);
  EXPECT_EQ(f.selection(), std::pair(4u, 7u));
  // An arrow without Shift collapses onto the selection's end on that side.
  f.window.press(NamedKey::ArrowLeft);
  EXPECT_EQ(f.selection(), std::pair(4u, 4u));
  f.window.press(NamedKey::End, kModifierShift);
  EXPECT_EQ(f.selection(), std::pair(4u, 13u));
  f.window.type("2");
  EXPECT_EQ(f.text, "one 2");
  EXPECT_EQ(f.selection(), std::pair(5u, 5u));
}

TEST(TextField, ShiftClickExtendsFromTheAnchor) {
  FieldWindow f("one two three");
  f.focus_by_click(2);
  f.window.modifiers(kModifierShift);
  f.window.click({f.x_of(9), 13});
  EXPECT_EQ(f.selection(), std::pair(2u, 9u));
}

TEST(TextField, DoubleClickSelectsAWordAndTripleClickEverything) {
  FieldWindow f("one two three");
  const Point inside_two{f.x_of(5), 13};
  f.window.click(inside_two);
  f.window.click(inside_two);
  EXPECT_EQ(f.selection(), std::pair(4u, 7u));
  f.window.click(inside_two);
  EXPECT_EQ(f.selection(), std::pair(0u, 13u));
  // A fourth quick click is a single click again.
  f.window.click(inside_two);
  EXPECT_EQ(f.selection(), std::pair(5u, 5u));
}

TEST(TextField, DraggingAfterADoubleClickExtendsByWords) {
  FieldWindow f("one two three");
  const Point inside_two{f.x_of(5), 13};
  f.window.click(inside_two);
  f.window.move(inside_two);
  f.window.button(true);
  f.window.frame();
  ASSERT_EQ(f.selection(), std::pair(4u, 7u));
  f.window.move({f.x_of(10), 13});
  f.window.frame();
  EXPECT_EQ(f.selection(), std::pair(4u, 13u));
  // Back before the word: the word stays selected and the other end moves.
  f.window.move({f.x_of(1), 13});
  f.window.frame();
  EXPECT_EQ(f.selection(), std::pair(7u, 0u));
  f.window.button(false);
  f.window.frame();
}

TEST(TextField, Deletion) {
  struct Case {
    std::string text;
    std::uint32_t caret;
    NamedKey key;
    std::uint32_t modifiers;
    std::string expected;
    std::uint32_t expected_caret;
  };
  const Case cases[] = {
      {"one two", 7, NamedKey::Backspace, 0, "one tw", 6},
      {"one two", 0, NamedKey::Backspace, 0, "one two", 0},
      {"one two", 7, NamedKey::Delete, 0, "one two", 7},
      {"one two", 0, NamedKey::Delete, 0, "ne two", 0},
      {"one two", 7, NamedKey::Backspace, kModifierControl, "one ", 4},
      {"one two", 5, NamedKey::Backspace, kModifierControl, "one wo", 4},
      {"one two", 0, NamedKey::Delete, kModifierControl, " two", 0},
      // A combining sequence goes as one cluster.
      {"cafe\u0301", 6, NamedKey::Backspace, 0, "caf", 3},
  };
  for (const Case& c : cases) {
    FieldWindow f(c.text);
    f.focus_by_click(c.caret);
    ASSERT_EQ(f.caret(), c.caret) << c.text;
    f.window.press(c.key, c.modifiers);
    EXPECT_EQ(f.text, c.expected) << c.text << " at " << c.caret;
    EXPECT_EQ(f.caret(), c.expected_caret) << c.text << " at " << c.caret;
  }
}

TEST(TextField, ControlCharactersAndControlChordsInsertNothing) {
  FieldWindow f("ab");
  f.focus_by_click(2);
  f.window.press(NamedKey::Tab, 0, "\t");
  f.window.press(NamedKey::Enter, 0, "\r");
  f.window.modifiers(kModifierControl);
  f.window.character("v");
  f.window.frame();
  f.window.modifiers(0);
  f.window.character("\x7f");
  f.window.frame();
  EXPECT_EQ(f.text, "ab");
  EXPECT_EQ(f.caret(), 2u);
}

TEST(TextField, ControlASelectsEverything) {
  FieldWindow f("one two");
  f.focus_by_click(3);
  f.window.modifiers(kModifierControl);
  f.window.character("a");
  f.window.frame();
  EXPECT_EQ(f.selection(), std::pair(0u, 7u));
}

TEST(TextField, InputMethodCommitsAreInsertedAndPreEditIsNot) {
  FieldWindow f("ab");
  f.focus_by_click(1);
  ui_push_event(f.window.ctx, event::InputMethod{event::InputMethodKind::Enabled, "", std::nullopt});
  ui_push_event(f.window.ctx, event::InputMethod{event::InputMethodKind::Preedit, "ni", std::pair<std::size_t, std::size_t>{2, 2}});
  f.window.frame();
  EXPECT_EQ(f.text, "ab");
  ui_push_event(f.window.ctx, event::InputMethod{event::InputMethodKind::Commit, "\u4f60", std::nullopt});
  f.window.frame();
  EXPECT_EQ(f.text, "a\u4f60b");
  EXPECT_EQ(f.caret(), 4u);
}

// The input method's composition is drawn in place of the selection with a one-pixel underline and
// its own caret, and the input method's window is told where that caret is; the text itself changes
// only when the composition is committed, and a withdrawn composition, one the input method is switched
// off under or one in a field that lost the focus leaves nothing behind.
TEST(TextField, TheCompositionIsShownButIsNoPartOfTheText) {
  enum class Then : std::uint8_t { Commit, Withdraw, SwitchOff, LoseFocus };
  struct Case {
    const char* name;
    std::string text;
    std::pair<std::uint32_t, std::uint32_t> selection;  // made by a click and Shift+arrows
    bool masked;
    float scale;
    std::string preedit;
    std::optional<std::pair<std::size_t, std::size_t>> cursor;
    std::string shown;                                    // while composing
    std::optional<std::pair<std::uint32_t, std::uint32_t>> underline;  // of `shown`, absent when none
    std::pair<std::uint32_t, std::uint32_t> drawn;        // the caret, or the washed cursor range
    Then then;
    std::string commit;
    std::string text_after;
    std::uint32_t caret_after;
  };
  const std::string bullets = "\u2022\u2022";
  const std::vector<Case> cases = {
      {"committed", "ab", {1, 1}, false, 1, "ni", std::pair<std::size_t, std::size_t>{2, 2}, "anib", std::pair(1u, 3u),
       {3, 3}, Then::Commit, "\u4f60", "a\u4f60b", 4},
      {"withdrawn", "ab", {1, 1}, false, 1, "ni", std::pair<std::size_t, std::size_t>{2, 2}, "anib", std::pair(1u, 3u),
       {3, 3}, Then::Withdraw, "", "ab", 1},
      {"switched off", "ab", {2, 2}, false, 1, "ni", std::nullopt, "abni", std::pair(2u, 4u), {4, 4}, Then::SwitchOff,
       "", "ab", 2},
      {"focus lost", "ab", {0, 0}, false, 1, "ni", std::pair<std::size_t, std::size_t>{1, 1}, "niab", std::pair(0u, 2u),
       {1, 1}, Then::LoseFocus, "", "ab", 0},
      {"cursor inside", "ab", {1, 1}, false, 1, "\u306b\u307b", std::pair<std::size_t, std::size_t>{3, 3},
       "a\u306b\u307bb", std::pair(1u, 7u), {4, 4}, Then::Commit, "\u65e5\u672c", "a\u65e5\u672cb", 7},
      {"cursor range", "ab", {1, 1}, false, 1, "nihon", std::pair<std::size_t, std::size_t>{0, 3}, "anihonb",
       std::pair(1u, 6u), {1, 4}, Then::Commit, "N", "aNb", 2},
      {"over a selection", "one two", {4, 7}, false, 1, "X", std::nullopt, "one X", std::pair(4u, 5u), {5, 5},
       Then::Commit, "Y", "one Y", 5},
      {"on a placeholder", "", {0, 0}, false, 1, "ni", std::nullopt, "ni", std::pair(0u, 2u), {2, 2}, Then::Commit, "N",
       "N", 1},
      {"a device pixel high at twice the scale", "ab", {1, 1}, false, 2, "ni", std::nullopt, "anib", std::pair(1u, 3u),
       {3, 3}, Then::Withdraw, "", "ab", 1},
      // A secret is never drawn in the clear: the masked field shows no composition, and takes the commit.
      {"masked", "ab", {0, 0}, true, 1, "ni", std::nullopt, bullets, std::nullopt, {0, 0}, Then::Commit, "c", "cab", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldWindow f(c.text, c.masked);
    f.window.scale = c.scale;
    f.focus_by_click(c.selection.first);
    for (std::uint32_t i = c.selection.first; i < c.selection.second; ++i)
      f.window.press(NamedKey::ArrowRight, kModifierShift);
    ASSERT_EQ(f.selection(), c.selection);
    ui_push_event(f.window.ctx, event::InputMethod{event::InputMethodKind::Enabled, "", std::nullopt});
    ui_push_event(f.window.ctx, event::InputMethod{event::InputMethodKind::Preedit, c.preedit, c.cursor});
    f.window.frame();

    const UiNode* node = nullptr;
    for (const UiNode& n : f.window.ctx.nodes)
      if (n.id == f.id) node = &n;
    ASSERT_TRUE(node && node->text);
    EXPECT_EQ(node->text->text(), c.shown);
    EXPECT_EQ(node->text_color, f.window.ctx.theme.text);
    EXPECT_EQ(f.text, c.text);
    for (const auto& [id, access] : ui_access_tree(f.window.ctx, "", 1).nodes)
      if (id == f.id) {
        EXPECT_EQ(access.value, c.masked ? bullets : c.text) << "the value is the text alone";
      }
    // The shown text's geometry, as the field lays it out.
    const ShapedTextHandle layout = ui_shape_text(f.window.ctx.text, c.shown, false, false, std::nullopt,
                                                  f.window.ctx.frame, f.window.ctx.theme.text_size);
    const auto x_in_shown = [&](std::uint32_t offset) {
      return kPadding + caret_rectangle(*layout, position_at_offset(*layout, offset, Affinity::Downstream), 0).x0;
    };
    const float pixel = 1 / c.scale;
    const auto underline = [&](const Decoration& d) { return std::abs(d.rect.y1 - d.rect.y0 - pixel) < 1e-3f; };
    std::vector<Decoration> underlines, others;
    for (const Decoration& d : node->decorations) (underline(d) ? underlines : others).push_back(d);
    if (c.underline) {
      ASSERT_EQ(underlines.size(), 1u);
      EXPECT_EQ(underlines[0].colour, f.window.ctx.theme.text);
      EXPECT_FLOAT_EQ(underlines[0].rect.x0, x_in_shown(c.underline->first));
      EXPECT_FLOAT_EQ(underlines[0].rect.x1, x_in_shown(c.underline->second));
      EXPECT_FLOAT_EQ(underlines[0].rect.y1, 13 + layout->height() / 2);  // at the foot of the line
    } else {
      EXPECT_TRUE(underlines.empty());
    }
    ASSERT_EQ(others.size(), 1u) << "the caret, or the wash of the cursor's range";
    if (c.drawn.first == c.drawn.second) {
      EXPECT_FLOAT_EQ(others[0].rect.x0, x_in_shown(c.drawn.first) - 0.5f);
    } else {
      EXPECT_EQ(others[0].colour, f.window.ctx.theme.selection);
      EXPECT_FLOAT_EQ(others[0].rect.x0, x_in_shown(c.drawn.first));
      EXPECT_FLOAT_EQ(others[0].rect.x1, x_in_shown(c.drawn.second));
    }
    const std::optional<Rect> told = ui_field_caret_rect(f.window.ctx);
    ASSERT_TRUE(told);
    EXPECT_FLOAT_EQ(told->x0, x_in_shown(c.drawn.second) - 0.5f);

    switch (c.then) {
      case Then::Commit:
        ui_push_event(f.window.ctx, event::InputMethod{event::InputMethodKind::Preedit, "", std::nullopt});
        ui_push_event(f.window.ctx, event::InputMethod{event::InputMethodKind::Commit, c.commit, std::nullopt});
        f.window.frame();
        break;
      case Then::Withdraw:
        ui_push_event(f.window.ctx, event::InputMethod{event::InputMethodKind::Preedit, "", std::nullopt});
        f.window.frame();
        break;
      case Then::SwitchOff:
        ui_push_event(f.window.ctx, event::InputMethod{event::InputMethodKind::Disabled, "", std::nullopt});
        f.window.frame();
        break;
      case Then::LoseFocus:
        // The application moves the focus away, as a shortcut to another field does.
        ui_focus(f.window.ctx, ui_id_with(kRootId, "elsewhere"));
        f.window.frame();
        ASSERT_NE(f.window.ctx.focused, f.id);
        EXPECT_FALSE(ui_field_caret_rect(f.window.ctx)) << "no field has the focus";
        f.window.frame(std::chrono::milliseconds(500));  // the click back in is no double click
        f.focus_by_click(c.caret_after);
        break;
    }
    EXPECT_EQ(f.text, c.text_after);
    EXPECT_EQ(f.caret(), c.caret_after);
    EXPECT_TRUE(f.edit().preedit.empty());
    for (const UiNode& n : f.window.ctx.nodes)
      if (n.id == f.id) {
        const std::string shown = c.masked ? bullets + "\u2022" : c.text_after;
        EXPECT_EQ(n.text->text(), shown.empty() ? "Search" : shown);
        for (const Decoration& d : n.decorations) EXPECT_FALSE(underline(d)) << "no underline";
      }
  }
}

TEST(TextField, FocusedByTheApplicationSelectsEverything) {
  FieldWindow f("hello");
  ui_focus(f.window.ctx, f.id);
  f.window.frame();
  EXPECT_EQ(f.selection(), std::pair(0u, 5u));
  // A click places the caret instead.
  f.focus_by_click(2);
  EXPECT_EQ(f.selection(), std::pair(2u, 2u));
}

TEST(TextField, TabBringsBackTheSelectionAFieldHad) {
  std::string first = "one two";
  std::string second = "three";
  const Id a = ui_id_with(kRootId, "a");
  const Id b = ui_id_with(kRootId, "b");
  Window w([&](Window& win) {
    NodeStyle style;
    style.width = SizeSpec::fixed(300);
    style.height = SizeSpec::fixed(26);
    style.padding = {kPadding, 0};
    (void)ui_text_field(win.ctx, a, first, "", style);
    (void)ui_text_field(win.ctx, b, second, "", style);
  });
  w.frame();
  w.click({kPadding + 1, 13});  // into the first field, at its start
  w.press(NamedKey::ArrowRight, kModifierShift);
  w.press(NamedKey::ArrowRight, kModifierShift);
  const TextSelection had = ui_node_state(w.ctx, a).edit.selection;
  ASSERT_EQ(had.focus.offset, 2u);
  w.click({kPadding + 1, 26 + 13});  // into the second
  ASSERT_EQ(w.ctx.focused, b);
  w.press(NamedKey::Tab, kModifierShift);
  ASSERT_EQ(w.ctx.focused, a);
  EXPECT_EQ(ui_node_state(w.ctx, a).edit.selection.anchor.offset, 0u);
  EXPECT_EQ(ui_node_state(w.ctx, a).edit.selection.focus.offset, 2u);
}

TEST(TextField, PlaceholderWhileEmpty) {
  FieldWindow f("");
  f.focus_by_click(0);
  const UiNode* node = nullptr;
  for (const UiNode& n : f.window.ctx.nodes)
    if (n.id == f.id) node = &n;
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->text);
  EXPECT_EQ(node->text->text(), "Search");
  EXPECT_EQ(node->text_color, f.window.ctx.theme.muted_text);
  ASSERT_FALSE(node->decorations.empty());
  EXPECT_FLOAT_EQ(node->decorations.back().rect.x0, kPadding - 0.5f);  // the caret at the padding
  const AccessUpdate tree = ui_access_tree(f.window.ctx, "", 1);
  for (const auto& [id, access] : tree.nodes)
    if (id == f.id) {
      EXPECT_EQ(access.role, access_role::TextInput);
      EXPECT_EQ(access.value, "");
    }
}

// A field tells assistive technology what it is and what it hints at: a masked one is a password entry,
// and a field's placeholder, when it has one, is its placeholder whether it is empty or not.
TEST(TextField, ItsRoleAndPlaceholderForAssistiveTechnology) {
  struct Case {
    const char* name;
    std::string text, placeholder;
    bool masked;
    std::uint8_t role;
    std::optional<std::string> told;
  };
  const std::vector<Case> cases = {
      {"empty with a hint", "", "Optional", false, access_role::TextInput, "Optional"},
      {"typed into", "abc", "Optional", false, access_role::TextInput, "Optional"},
      {"no hint", "abc", "", false, access_role::TextInput, std::nullopt},
      {"a password", "abc", "", true, access_role::PasswordInput, std::nullopt},
      {"an empty password with a hint", "", "Required", true, access_role::PasswordInput, "Required"},
  };
  for (const Case& c : cases) {
    FieldWindow f(c.text, c.masked);
    f.placeholder = c.placeholder;
    f.window.frame();
    bool found = false;
    for (const auto& [id, access] : ui_access_tree(f.window.ctx, "", 1).nodes) {
      if (id != f.id) continue;
      found = true;
      EXPECT_EQ(access.role, c.role) << c.name;
      EXPECT_EQ(access.placeholder, c.told) << c.name;
      EXPECT_FALSE(access.label.has_value()) << c.name << ": the text is the value, never the label";
    }
    EXPECT_TRUE(found) << c.name;
  }
}

TEST(TextField, DecorationsWhileFocusedAndTheWindowActiveOrNot) {
  FieldWindow f("one two");
  f.window.frame();
  const auto decorations = [&] {
    for (const UiNode& n : f.window.ctx.nodes)
      if (n.id == f.id) return n.decorations;
    return std::vector<Decoration>{};
  };
  EXPECT_TRUE(decorations().empty());  // not focused
  f.focus_by_click(4);
  ASSERT_EQ(decorations().size(), 1u);  // the caret
  EXPECT_FLOAT_EQ(decorations()[0].radius, 0.5f);
  f.window.press(NamedKey::End, kModifierShift);
  ASSERT_EQ(decorations().size(), 1u);  // the selection, no caret
  EXPECT_EQ(decorations()[0].colour, f.window.ctx.theme.selection);
  EXPECT_FLOAT_EQ(decorations()[0].rect.x0, f.x_of(4));
  EXPECT_FLOAT_EQ(decorations()[0].rect.x1, f.x_of(7));
  f.window.ctx.window_active = false;
  f.window.frame();
  f.window.ctx.window_active = false;
  f.window.frame();
  ASSERT_EQ(decorations().size(), 1u);
  EXPECT_EQ(decorations()[0].colour, f.window.ctx.theme.overlay);
}

TEST(TextField, CaretStopsBlinkingAfterTenSeconds) {
  FieldWindow f("ab");
  f.focus_by_click(1);
  f.window.ctx.repaint_deadline.reset();
  f.window.frame();
  EXPECT_TRUE(f.window.ctx.repaint_deadline.has_value());
  for (int i = 0; i < 10; ++i) f.window.frame(std::chrono::milliseconds(1000));
  f.window.ctx.repaint_deadline.reset();
  f.window.frame();
  EXPECT_FALSE(f.window.ctx.repaint_deadline.has_value());
  EXPECT_EQ(ui_caret_phase(f.window.ctx, f.id, false), 1.0f);
}

TEST(PasswordField, ShowsBulletsAndEditsTheSecret) {
  FieldWindow f("abc", true);
  ui_focus(f.window.ctx, f.id);
  f.window.frame();
  EXPECT_EQ(f.selection(), std::pair(0u, 9u));  // three bullets of three bytes
  f.window.press(NamedKey::End);
  f.window.press(NamedKey::Backspace);
  EXPECT_EQ(f.text, "ab");
  EXPECT_EQ(f.caret(), 6u);
  f.window.press(NamedKey::ArrowLeft);
  f.window.character("\u00e9");  // one character of two bytes, one bullet of three
  f.window.frame();
  EXPECT_EQ(f.text, "a\u00e9b");
  EXPECT_EQ(f.caret(), 6u);
  f.window.press(NamedKey::End);
  f.window.type("d");
  EXPECT_EQ(f.text, "a\u00e9bd");
  EXPECT_EQ(f.caret(), 12u);
}

TEST(PasswordField, TheSecretReachesNoTextTheToolkitHandsOut) {
  FieldWindow f("hunter2", true);
  f.focus_by_click(0);
  f.window.modifiers(kModifierControl);
  f.window.character("c");
  f.window.character("x");
  f.window.frame();
  f.window.modifiers(0);
  EXPECT_EQ(f.text, "hunter2");  // Control+X cuts nothing
  const AccessUpdate tree = ui_access_tree(f.window.ctx, "", 1);
  for (const auto& [id, node] : tree.nodes) {
    for (const std::optional<std::string>* text : {&node.label, &node.value, &node.description})
      if (*text) {
        EXPECT_EQ((*text)->find("hunter"), std::string::npos);
      }
    if (id == f.id) {
      std::string bullets;
      for (int i = 0; i < 7; ++i) bullets += "\u2022";
      EXPECT_EQ(node.value, bullets);
    }
  }
  for (const DrawCommand& command : f.window.ctx.display_list)
    if (const auto* text = std::get_if<command::Text>(&command)) {
      EXPECT_EQ(text->text->text().find("hunter"), std::string::npos);
    }
}

TEST(PasswordField, EditsLeaveNoBytesOfTheSecretBehind) {
  std::string secret = "correct horse";  // past the small-string buffer's size
  secret.reserve(64);
  const char* buffer = secret.data();
  const std::size_t before = secret.size();
  replace_secret(secret, 7, 6, "");  // shrinks in place
  ASSERT_EQ(secret, "correct");
  ASSERT_EQ(secret.data(), buffer);
  for (std::size_t i = secret.size(); i < before; ++i) EXPECT_EQ(buffer[i], '\0') << i;
  replace_secret(secret, 7, 0, " battery staple, and a much longer tail than the buffer holds now");
  EXPECT_EQ(secret, "correct battery staple, and a much longer tail than the buffer holds now");
  replace_secret(secret, 0, 8, "");
  EXPECT_EQ(secret.substr(0, 7), "battery");
  ui_wipe_secret(secret);
  EXPECT_TRUE(secret.empty());
  secret.resize(secret.capacity());
  EXPECT_EQ(secret.find_first_not_of('\0'), std::string::npos);
}

}  // namespace text_field_test
}  // namespace
