#include "ui/lib/input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/lib/lib.hpp"

namespace ui {
namespace {
namespace input_test {

using std::chrono::milliseconds;

const Id A = 101, B = 102, C = 103;

// Three nodes side by side, 10 points wide each: A at 0, B at 10, C at 20.
std::vector<HitRecord> three_in_a_row(std::uint32_t sense) {
  return {{A, {0, 0, 10, 10}, sense, 255}, {B, {10, 0, 20, 10}, sense, 255}, {C, {20, 0, 30, 10}, sense, 255}};
}

std::string names(const std::vector<UiEvent>& events) {
  std::string out;
  for (const UiEvent& e : events) {
    static const char* const kNames[] = {"access", "move", "pressure", "left", "button", "wheel", "key", "ime", "mods"};
    if (!out.empty()) out += ",";
    out += kNames[e.index()];
    if (const auto* b = std::get_if<event::PointerButton>(&e)) out += b->pressed ? "+" : "-";
  }
  return out;
}

UiEvent move(float x, float y) { return event::PointerMoved{{x, y}}; }

struct Harness {
  UiContext ctx = ui_new(theme_dark(), milliseconds(400));
  Instant start = ctx.now;

  UiEvent press(std::int64_t at_ms, std::uint16_t button = event::kPrimaryButton) {
    return event::PointerButton{start + milliseconds(at_ms), button, true};
  }
  UiEvent release(std::int64_t at_ms, std::uint16_t button = event::kPrimaryButton) {
    return event::PointerButton{start + milliseconds(at_ms), button, false};
  }
  // Queues the events and begins a frame `at_ms` after the start; the hit list stays as set.
  void frame(std::vector<UiEvent> events, std::int64_t at_ms = 0) {
    for (UiEvent& e : events) ui_push_event(ctx, std::move(e));
    ui_begin_frame(ctx, {100, 100}, start + milliseconds(at_ms), 1);
  }
};

TEST(Dispatch, EventSequencesFileForTheRightIds) {
  struct Case {
    const char* name;
    std::vector<UiEvent> before;  // a frame of its own first
    std::vector<UiEvent> events;
    std::string a, b, c;
    std::optional<Id> hovered;
  };
  Harness h;
  const std::vector<Case> cases = {
      {"two moves across three nodes", {move(5, 5)}, {move(15, 5), move(25, 5)}, "left", "move,left", "move", C},
      {"press captures the pointer until release",
       {move(5, 5)},
       {h.press(0), move(15, 5), h.release(10)},
       "button+,move,button-,left",
       "",
       "",
       B},
      {"moving off the window keeps nothing hovered", {move(5, 5)}, {event::PointerLeft{}}, "left", "", "", std::nullopt},
      {"release with nothing pressed goes to the hovered", {move(15, 5)}, {h.release(0)}, "", "button-", "", B},
      {"pressure goes to the hovered", {move(25, 5)}, {event::Pressure{1, 0.5f}}, "", "", "pressure", C},
  };
  for (const Case& c : cases) {
    Harness run;
    run.ctx.hit_records = three_in_a_row(kSenseClick | kSenseEvents);
    run.frame(c.before);
    (void)ui_response(run.ctx, A);
    (void)ui_response(run.ctx, B);
    (void)ui_response(run.ctx, C);
    run.frame(c.events, 20);
    EXPECT_EQ(names(ui_response(run.ctx, A).events), c.a) << c.name;
    EXPECT_EQ(names(ui_response(run.ctx, B).events), c.b) << c.name;
    EXPECT_EQ(names(ui_response(run.ctx, C).events), c.c) << c.name;
    EXPECT_EQ(run.ctx.hovered, c.hovered) << c.name;
  }
}

TEST(Dispatch, PressesAndClicks) {
  struct Case {
    const char* name;
    std::uint32_t sense;
    std::vector<float> release_x;  // empty: no release
    bool press_began, clicked;
    std::optional<Id> pressed, focused;
  };
  const Case cases[] = {
      {"press and release on A in one frame", kSenseClick, {5}, true, true, std::nullopt, std::nullopt},
      {"release over B is no click", kSenseClick, {15}, true, false, std::nullopt, std::nullopt},
      {"held press", kSenseClick, {}, true, false, A, std::nullopt},
      {"editable text takes the focus", kSenseClick | kSenseEdit, {}, true, false, A, A},
  };
  for (const Case& c : cases) {
    Harness h;
    h.ctx.hit_records = three_in_a_row(c.sense);
    std::vector<UiEvent> events = {move(5, 5), h.press(0)};
    for (float x : c.release_x) {
      events.push_back(move(x, 5));
      events.push_back(h.release(5));
    }
    h.frame(events, 10);
    const UiResponse r = ui_response(h.ctx, A);
    EXPECT_EQ(r.press_began, c.press_began) << c.name;
    EXPECT_EQ(r.clicked, c.clicked) << c.name;
    EXPECT_EQ(h.ctx.pressed, c.pressed) << c.name;
    EXPECT_EQ(h.ctx.focused, c.focused) << c.name;
    EXPECT_EQ(r.pressed, c.pressed == A) << c.name;
    // Only surfaces get raw events.
    EXPECT_TRUE(r.events.empty()) << c.name;
  }
}

TEST(Dispatch, SecondaryPressMarksTheContextClick) {
  Harness h;
  h.ctx.hit_records = three_in_a_row(kSenseClick);
  h.frame({move(12, 3), h.press(0, event::kSecondaryButton), h.release(1, event::kSecondaryButton)});
  const UiResponse r = ui_response(h.ctx, B);
  EXPECT_EQ(r.context_click, (Point{12, 3}));
  EXPECT_FALSE(r.press_began);
  EXPECT_FALSE(h.ctx.pressed);
}

TEST(Dispatch, ClickCountsFollowTimeAndPlace) {
  struct Press {
    std::int64_t at_ms;
    float x;
    std::uint8_t count;
  };
  const std::vector<Press> presses = {{0, 5, 0}, {300, 5, 1}, {600, 5, 2}, {900, 5, 0}, {1000, 10, 0}, {1100, 10, 1}};
  Harness h;
  h.ctx.hit_records = {{A, {0, 0, 30, 10}, kSenseClick, 255}};
  for (const Press& p : presses) {
    h.frame({move(p.x, 5), h.press(p.at_ms), h.release(p.at_ms)}, p.at_ms);
    EXPECT_EQ(ui_response(h.ctx, A).click_count, p.count) << "press at " << p.at_ms;
  }
}

TEST(Dispatch, SecondResponseInAFrameIsEmptyButKeepsTheFlags) {
  Harness h;
  h.ctx.hit_records = three_in_a_row(kSenseClick | kSenseEvents);
  h.frame({move(5, 5), h.press(0)});
  const UiResponse first = ui_response(h.ctx, A);
  const UiResponse second = ui_response(h.ctx, A);
  EXPECT_TRUE(first.press_began);
  EXPECT_FALSE(first.events.empty());
  EXPECT_FALSE(second.press_began);
  EXPECT_TRUE(second.events.empty());
  EXPECT_EQ(second.click_count, 0);
  EXPECT_TRUE(second.hovered);
  EXPECT_TRUE(second.pressed);
  EXPECT_EQ(first.hovered, second.hovered);
}

TEST(Dispatch, PressOutsideEveryPopupClosesThemAndReachesNothingBelow) {
  Harness h;
  h.frame({});
  ui_focus(h.ctx, C);
  ui_open_popup(h.ctx, 500);
  ui_node_state(h.ctx, 500).rect = {50, 50, 90, 90};
  // The previous frame painted the base (A) and then the popup; only the popup takes the pointer.
  h.ctx.hit_records = {{A, {0, 0, 30, 30}, kSenseClick, 255}, {501, {50, 50, 90, 90}, kSenseClick, 255}};
  h.ctx.pointer_floor = 1;
  h.frame({move(5, 5), h.press(10)}, 10);
  EXPECT_TRUE(h.ctx.popups.empty());
  EXPECT_EQ(h.ctx.focused, C);
  EXPECT_FALSE(ui_response(h.ctx, A).press_began);
  EXPECT_FALSE(h.ctx.pressed);
}

TEST(Dispatch, PressInsideAPopupClosesOnlyThoseAbove) {
  Harness h;
  h.frame({});
  ui_open_popup(h.ctx, 500);
  ui_open_sub_popup(h.ctx, 600, 500, 7);
  ui_node_state(h.ctx, 500).rect = {50, 50, 90, 90};
  ui_node_state(h.ctx, 600).rect = {0, 0, 10, 10};
  h.frame({move(60, 60), h.press(0)});
  ASSERT_EQ(h.ctx.popups.size(), 1u);
  EXPECT_EQ(h.ctx.popups[0].id, 500u);
  EXPECT_EQ(h.ctx.focused, 500u);
}

TEST(Dispatch, WheelScrollsWithinTheContent) {
  struct Case {
    const char* name;
    float content, start, dy, want;
  };
  const Case cases[] = {
      {"content shorter than the node", 50, 0, -30, 0},
      {"down by 30", 300, 0, -30, 30},
      {"clamped at the end", 300, 180, -30, 200},
      {"clamped at the start", 300, 10, 30, 0},
  };
  for (const Case& c : cases) {
    Harness h;
    h.ctx.hit_records = {{A, {0, 0, 100, 100}, kSenseScroll, 255}};
    NodeState& s = ui_node_state(h.ctx, A);
    s.rect = {0, 0, 100, 100};
    s.content_extent = c.content;
    s.scroll_target = c.start;
    h.frame({move(50, 50), event::Wheel{0, c.dy}});
    EXPECT_EQ(ui_node_state(h.ctx, A).scroll_target, c.want) << c.name;
    EXPECT_EQ(names(ui_response(h.ctx, A).events), "wheel") << c.name;
  }
}

TEST(Dispatch, WheelOverASurfaceLeavesItsScrollToItsOwner) {
  Harness h;
  h.ctx.hit_records = {{A, {0, 0, 100, 100}, kSenseEvents, 255}};
  NodeState& s = ui_node_state(h.ctx, A);
  s.rect = {0, 0, 100, 100};
  s.content_extent = 300;
  h.frame({move(50, 50), event::Wheel{0, -30}});
  EXPECT_EQ(ui_node_state(h.ctx, A).scroll_target, 0);
  EXPECT_EQ(names(ui_response(h.ctx, A).events), "move,wheel");
}

TEST(Dispatch, PressesAndWheelTurnsCancelTooltips) {
  using Show = TooltipRequest::Show;
  struct Case {
    const char* name;
    Show before;
    bool wheel;
    bool in_window;
    Show after;
  };
  const Case cases[] = {
      {"a shown tooltip is suppressed by a press", Show::From, false, true, Show::Suppressed},
      {"and by a wheel turn", Show::From, true, true, Show::Suppressed},
      {"even outside the window", Show::From, false, false, Show::Suppressed},
      {"no request stays none", Show::None, false, true, Show::None},
  };
  for (const Case& c : cases) {
    Harness h;
    h.ctx.hit_records = {{A, {0, 0, 10, 10}, kSenseClick, 255}};
    h.ctx.tooltip_request.show = c.before;
    h.ctx.tooltip_closed_at = h.start;
    std::vector<UiEvent> events = {move(5, 5)};
    if (!c.in_window) events.push_back(event::PointerLeft{});
    events.push_back(c.wheel ? UiEvent{event::Wheel{0, 1}} : h.press(0));
    h.frame(events);
    EXPECT_EQ(h.ctx.tooltip_request.show, c.after) << c.name;
    EXPECT_FALSE(h.ctx.tooltip_closed_at) << c.name;
    EXPECT_EQ(h.ctx.pressed.has_value(), !c.wheel && c.in_window) << c.name << ": outside the window it is dropped";
  }
}

TEST(Dispatch, KeysGoToTheFocusEscapeClosesTheTopPopup) {
  Harness h;
  h.frame({event::Key{"x", UiKey{std::string("x")}, false}});
  EXPECT_TRUE(h.ctx.responses.empty()) << "nothing focused: dropped";
  ui_focus(h.ctx, A);
  h.frame({event::Key{"x", UiKey{std::string("x")}, false}, event::InputMethod{event::InputMethodKind::Commit, "é", {}}});
  EXPECT_EQ(names(ui_response(h.ctx, A).events), "key,ime");
  ui_open_popup(h.ctx, 500);
  ui_open_sub_popup(h.ctx, 600, 500, 9);
  h.frame({event::Key{{}, UiKey{NamedKey::Escape}, false}});
  ASSERT_EQ(h.ctx.popups.size(), 1u);
  EXPECT_EQ(h.ctx.focused, 500u);
  EXPECT_TRUE(ui_response(h.ctx, 500).events.empty());
}

struct TabTaker final : KeyNavigation {
  int accessed = 0;
  bool consume_key(UiContext&, const event::Key& key) override {
    return std::get<NamedKey>(key.key) == NamedKey::Tab;
  }
  void apply_access(UiContext&, const event::Access&) override { ++accessed; }
};

TEST(Dispatch, NavigationConsumesItsKeysFirst) {
  Harness h;
  TabTaker navigation;
  ui_focus(h.ctx, A);
  for (UiEvent e : std::vector<UiEvent>{event::Key{{}, UiKey{NamedKey::Tab}, false},
                                        event::Key{{}, UiKey{NamedKey::Enter}, false},
                                        event::Access{event::AccessAction::Click, A, {}}})
    ui_push_event(h.ctx, std::move(e));
  ui_begin_frame(h.ctx, {100, 100}, h.start, 1, &navigation);
  EXPECT_EQ(names(ui_response(h.ctx, A).events), "key");
  EXPECT_EQ(navigation.accessed, 1);
}

TEST(Dispatch, ModifiersReachEverySurfaceAtOnce) {
  Harness h;
  h.ctx.hit_records = {{A, {0, 0, 10, 10}, kSenseEvents, 255},
                       {B, {10, 0, 20, 10}, kSenseClick, 255},
                       {A, {0, 20, 10, 30}, kSenseEvents, 255}};
  ui_push_event(h.ctx, event::Modifiers{kModifierShift});
  EXPECT_EQ(h.ctx.modifiers, kModifierShift) << "set when pushed";
  h.frame({});
  EXPECT_EQ(names(ui_response(h.ctx, A).events), "mods,mods");
  EXPECT_TRUE(ui_response(h.ctx, B).events.empty());
}

TEST(Dispatch, HoverIsTestedAgainUnderAStillPointer) {
  Harness h;
  h.ctx.hit_records = three_in_a_row(kSenseClick | kSenseEvents);
  h.frame({move(5, 5)});
  EXPECT_EQ(h.ctx.hovered, A);
  h.ctx.hit_records = {{B, {0, 0, 20, 10}, kSenseClick | kSenseEvents, 255}};
  h.frame({});
  EXPECT_EQ(h.ctx.hovered, B);
  h.ctx.hit_records.clear();
  h.frame({});
  EXPECT_EQ(h.ctx.hovered, std::nullopt);
}

TEST(Dispatch, FocusedEditableNeedsEditAndNoSurface) {
  struct Case {
    std::uint32_t sense;
    bool want;
  };
  const Case cases[] = {{kSenseEdit, true}, {kSenseEdit | kSenseEvents, false}, {kSenseClick, false}};
  for (const Case& c : cases) {
    Harness h;
    h.ctx.hit_records = {{A, {0, 0, 10, 10}, c.sense, 255}};
    EXPECT_FALSE(ui_focused_editable(h.ctx));
    ui_focus(h.ctx, A);
    EXPECT_EQ(ui_focused_editable(h.ctx), c.want) << c.sense;
    EXPECT_EQ(ui_node_state(h.ctx, A).edit.pending_selection,
              (std::pair<std::uint64_t, std::uint64_t>{0, std::numeric_limits<std::uint64_t>::max()}));
  }
}

TEST(Chord, ModifierBitsMapOntoTheEditingChord) {
  struct Case {
    std::uint32_t modifiers;
    std::uint32_t chord;
  };
  const Case cases[] = {{0, 0},
                        {kModifierShift, 0x1},
                        {kModifierControl, 0x0100'0100},
                        {kModifierAlt, 0x1'0000},
                        {kModifierSuper, 0},
                        {kModifierShift | kModifierControl | kModifierAlt, 0x0101'0101}};
  for (const Case& c : cases) EXPECT_EQ(edit_chord(c.modifiers).bits, c.chord) << c.modifiers;
}

TEST(Easing, AnimatedValuesApproachTheirTargetAndSnap) {
  Harness h;
  h.frame({}, 0);
  EXPECT_EQ(ui_animate_to(h.ctx, A, 0), 0);
  EXPECT_EQ(ui_animate_to(h.ctx, A, 1), 0);
  EXPECT_TRUE(h.ctx.animating);
  float expected = 0;
  std::int64_t t = 0;
  int frames = 0;
  while (h.ctx.animating && frames < 100) {
    t += 16;
    h.frame({}, t);
    const float k = 1 - std::exp2(-0.016f / 0.03f);
    expected = std::fabs(1 - expected) >= 0.005f ? expected + k * (1 - expected) : 1;
    EXPECT_FLOAT_EQ(ui_animate_to(h.ctx, A, 1), expected) << "frame " << frames;
    ++frames;
  }
  EXPECT_EQ(ui_animate_to(h.ctx, A, 1), 1.0f);
  EXPECT_FALSE(h.ctx.animating);
  EXPECT_EQ(frames, 16) << "0.691^15 is the first distance under 0.005";
}

TEST(Easing, FrameStepsAreClampedAndAStillClockMovesNothing) {
  struct Case {
    const char* name;
    std::int64_t gap_ms;
    float delta;
    float value;
  };
  const Case cases[] = {
      {"same instant", 0, 0, 0},
      {"a long stall counts as 0.1 s", 2000, 0.1f, 1 - std::exp2(-10.0f / 3)},
      {"clock going back counts as none", -50, 0, 0},
  };
  for (const Case& c : cases) {
    Harness h;
    h.frame({}, 1000);
    (void)ui_animate_to(h.ctx, A, 1);
    ui_node_state(h.ctx, A).animated->current = 0;
    h.frame({}, 1000 + c.gap_ms);
    EXPECT_FLOAT_EQ(h.ctx.frame_delta, c.delta) << c.name;
    EXPECT_FLOAT_EQ(ui_node_state(h.ctx, A).animated->current, c.value) << c.name;
  }
}

TEST(Easing, HoverFadesOnlyWhereAsked) {
  Harness h;
  h.ctx.hit_records = three_in_a_row(kSenseClick);
  ui_node_state(h.ctx, A).animate_hover = true;
  ui_node_state(h.ctx, B).animate_hover = false;
  h.frame({move(5, 5)}, 16);
  EXPECT_GT(ui_node_state(h.ctx, A).hover, 0);
  EXPECT_LT(ui_node_state(h.ctx, A).hover, 1);
  h.frame({move(15, 5)}, 32);
  EXPECT_EQ(ui_node_state(h.ctx, B).hover, 1) << "jumps";
  // While A is held, B under the pointer shows no highlight.
  h.frame({move(5, 5), h.press(40), move(15, 5)}, 48);
  EXPECT_EQ(ui_node_state(h.ctx, B).hover, 0);
}

TEST(Repaint, TheEarliestRequestWins) {
  Harness h;
  h.frame({}, 0);
  EXPECT_FALSE(h.ctx.repaint_deadline);
  ui_repaint_after(h.ctx, milliseconds(500));
  ui_request_repaint_at(h.ctx, h.start + milliseconds(900));
  EXPECT_EQ(h.ctx.repaint_deadline, h.start + milliseconds(500));
  ui_repaint_after(h.ctx, milliseconds(100));
  EXPECT_EQ(h.ctx.repaint_deadline, h.start + milliseconds(100));
  h.frame({}, 16);
  EXPECT_FALSE(h.ctx.repaint_deadline) << "each frame asks again";
}

}  // namespace input_test
}  // namespace
}  // namespace ui
