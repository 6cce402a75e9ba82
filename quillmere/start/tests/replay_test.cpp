// The replay script: each command's step and each failure, the script's lines, and the thread's posts
// with a fake clock (ticks through a wait, press and release stamped when posted, the end when the
// loop has gone).
#include "quillmere/start/replay.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>

namespace {
namespace replay_test {

using namespace quillmere;
using namespace quillmere::replay_step;
using draw::NamedKey;

ReplayStep input(ui::UiEvent event) { return ReplayStep{Input{std::move(event)}}; }
ReplayStep key(std::optional<std::string> text, ui::UiKey key) {
  return input(ui::event::Key{std::move(text), std::move(key), false});
}
ReplayStep button(std::uint16_t which, bool pressed) {
  return input(ui::event::PointerButton{ui::Instant{}, which, pressed});
}

TEST(Replay, EachCommandsStep) {
  struct Case {
    std::string line;
    ReplayStep step;
  };
  const std::vector<Case> cases = {
      {"resize 800 600", {Resize{800, 600}}},
      {"resize  800\t600.5 ", {Resize{800, 600.5}}},
      {"resize 800\u3000600", {Resize{800, 600}}},  // ideographic space is white space
      {"resize 1e3 -2", {Resize{1000, -2}}},
      {"wheel 0 -3", input(ui::event::Wheel{0, -3})},
      {"move 10.5 20", input(ui::event::PointerMoved{ui::Point{10.5, 20}})},
      {"press", button(ui::event::kPrimaryButton, true)},
      {"press right", button(ui::event::kSecondaryButton, true)},
      {"press Right", button(ui::event::kPrimaryButton, true)},
      {"release right", button(ui::event::kSecondaryButton, false)},
      {"release left", button(ui::event::kPrimaryButton, false)},
      {"type Héllo 日本", key("Héllo 日本", std::string("Héllo 日本"))},
      {"type", key("", std::string())},
      {"key Enter", key(std::nullopt, NamedKey::Enter)},
      {"key Space", key(" ", NamedKey::Space)},
      {"key Tab", key(std::nullopt, NamedKey::Tab)},
      {"key Escape", key(std::nullopt, NamedKey::Escape)},
      {"key Backspace", key(std::nullopt, NamedKey::Backspace)},
      {"key Left", key(std::nullopt, NamedKey::ArrowLeft)},
      {"key Right", key(std::nullopt, NamedKey::ArrowRight)},
      {"key Up", key(std::nullopt, NamedKey::ArrowUp)},
      {"key Down", key(std::nullopt, NamedKey::ArrowDown)},
      {"key Home", key(std::nullopt, NamedKey::Home)},
      {"key End", key(std::nullopt, NamedKey::End)},
      {"key F3", key(std::nullopt, NamedKey::F3)},
      {"key F5", key(std::nullopt, NamedKey::Other)},
      {"key F6", key(std::nullopt, NamedKey::F6)},
      {"key F7", key(std::nullopt, NamedKey::F7)},
      {"key a", key("a", std::string("a"))},
      // Only the names above are named keys.
      {"key PageUp", key("PageUp", std::string("PageUp"))},
      {"key enter", key("enter", std::string("enter"))},
      {"modifiers control shift", input(ui::event::Modifiers{ui::kModifierControl | ui::kModifierShift})},
      {"modifiers command", input(ui::event::Modifiers{ui::kModifierControl})},
      {"modifiers control alt shift",
       input(ui::event::Modifiers{ui::kModifierControl | ui::kModifierAlt | ui::kModifierShift})},
      {"modifiers", input(ui::event::Modifiers{0})},
      {"pinch 1.25", {Pinch{1.25}}},
      {"device-wheel 0 -1", {DeviceWheel{0, -1, 1}}},
      {"device-wheel -1.5 0.25 12", {DeviceWheel{-1.5f, 0.25f, 12}}},
      {"touch down 1 0.4 0.5", {Touch{TouchStep::Down, 1, 0.4f, 0.5f}}},
      {"touch move 2 0.75 0.5", {Touch{TouchStep::Move, 2, 0.75f, 0.5f}}},
      {"touch up 2 0.75 0.5", {Touch{TouchStep::Up, 2, 0.75f, 0.5f}}},
      {"touch tap 1 0.3 0.5", {Touch{TouchStep::Tap, 1, 0.3f, 0.5f, 1}}},
      {"touch tap 1 0.3 0.5 2", {Touch{TouchStep::Tap, 1, 0.3f, 0.5f, 2}}},
      {"preedit にほ", {Composition{"にほ"}}},
      {"preedit", {Composition{""}}},
      {"preedit a b ", {Composition{"a b "}}},
      {"commit 日本", {Commit{"日本"}}},
      {"pressure 0.5", {Pressure{0.5f}}},
      {"pressure none", {Pressure{std::nullopt}}},
      {"appearance dark", {Appearance{true}}},
      {"appearance light", {Appearance{false}}},
      {"accessibility /tmp/tree.txt", {Accessibility{"/tmp/tree.txt"}}},
      {"snapshot /tmp/a b.png", {Snapshot{"/tmp/a b.png"}}},
      {"wait 1500", {Wait{1500}}},
      {"wait +20", {Wait{20}}},
      {"wait 0", {Wait{0}}},
      {"idle 800", {Idle{800}}},
      {"settle", {Settle{}}},
      {"quit", {Quit{}}},
      {"drop /tmp/a picture.png", {Drop{"/tmp/a picture.png"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto steps = parse_replay(c.line);
    ASSERT_TRUE(steps) << steps.error().text;
    ASSERT_EQ(steps->size(), 1u);
    EXPECT_EQ(steps->front(), c.step);
  }
}

TEST(Replay, Failures) {
  struct Case {
    std::string line;
    StartFailure failure;
  };
  const std::vector<Case> cases = {
      {"drop", {"drop takes PATH", true}},
      {"commit", {"commit takes TEXT", true}},
      {"device-wheel 1", {"device-wheel takes X Y and a COUNT or nothing", true}},
      {"device-wheel 1 2 3 4", {"device-wheel takes X Y and a COUNT or nothing", true}},
      {"device-wheel 1 2 0", {"\"0\" is not a count", false}},
      {"device-wheel 1 2 1.5", {"\"1.5\" is not a count", false}},
      {"device-wheel 1 x", {"\"x\" is not a number", false}},
      {"touch press 1 0.5 0.5", {"touch takes down, move, up or tap, FINGER, X and Y, and a tap a count", true}},
      {"touch down 1 0.5 0.5 2", {"touch takes down, move, up or tap, FINGER, X and Y, and a tap a count", true}},
      {"touch tap 1 0.5 0.5 0", {"\"0\" is not a count", false}},
      {"touch down 1 0.5", {"touch takes down, move, up or tap, FINGER, X and Y, and a tap a count", true}},
      {"touch down -1 0.5 0.5", {"\"-1\" is not a finger number", false}},
      {"touch down 1 0.5 y", {"\"y\" is not a number", false}},
      {"resize 800", {"resize takes WIDTH HEIGHT", true}},
      {"resize 800 600 1", {"resize takes WIDTH HEIGHT", true}},
      {"resize", {"resize takes WIDTH HEIGHT", true}},
      {"resize 800 abc", {"\"abc\" is not a number", false}},
      {"wheel 1", {"wheel takes DX DY", true}},
      {"move 1 2 3", {"move takes X Y", true}},
      {"move 1,2 3", {"\"1,2\" is not a number", false}},
      {"modifiers control hyper", {"Unknown modifier hyper", true}},
      {"pinch", {"\"\" is not a number", false}},
      {"pinch 2 ", {"\"2 \" is not a number", false}},
      {"pressure None", {"\"None\" is not a number", false}},
      {"appearance Dark", {"Unknown appearance Dark", true}},
      {"appearance", {"Unknown appearance ", true}},
      {"wait -5", {"\"-5\" is not a number of milliseconds", false}},
      {"wait 1.5", {"\"1.5\" is not a number of milliseconds", false}},
      {"wait", {"\"\" is not a number of milliseconds", false}},
      {"wait ++1", {"\"++1\" is not a number of milliseconds", false}},
      {"wait 99999999999999999999", {"\"99999999999999999999\" is not a number of milliseconds", false}},
      {"idle -5", {"\"-5\" is not a number of milliseconds", false}},
      {"settle 500", {"settle takes nothing", true}},
      {"Snapshot x.png", {"Unknown replay command: Snapshot", true}},
      {" quit", {"Unknown replay command: ", true}},
      {"quit\tnow", {"Unknown replay command: quit\tnow", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto steps = parse_replay(c.line);
    ASSERT_FALSE(steps);
    EXPECT_EQ(steps.error(), c.failure);
  }
}

TEST(Replay, ScriptLines) {
  const std::vector<ReplayStep> expected{{Resize{800, 600}}, {Snapshot{"/tmp/a.png"}}, {Quit{}}};
  for (const char* script :
       {"resize 800 600\nsnapshot /tmp/a.png\nquit\n", "resize 800 600\r\nsnapshot /tmp/a.png\r\nquit",
        "\n  \t\nresize 800 600\n\r\n\u2003\nsnapshot /tmp/a.png\nquit\n\n"}) {
    SCOPED_TRACE(script);
    auto steps = parse_replay(script);
    ASSERT_TRUE(steps) << steps.error().text;
    EXPECT_EQ(*steps, expected);
  }
  // One bad line anywhere and no step comes out.
  auto bad = parse_replay("resize 800 600\nquit\nresize 800\n");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "resize takes WIDTH HEIGHT");
  EXPECT_TRUE(parse_replay("")->empty());
}

// A clock that moves only when the thread sleeps.
struct FakeClock {
  ui::Instant time = ui::Instant{} + std::chrono::seconds(100);
  ReplayClock clock() {
    return ReplayClock{[this] { return time; }, [this](ui::Instant until) { time = std::max(time, until); }};
  }
};

struct Posted {
  std::vector<ReplayPost> posts;
  std::vector<ui::Instant> at;
};

TEST(Replay, TheThreadTicksThroughWaitsAndStampsButtons) {
  struct Case {
    std::uint64_t milliseconds;
    std::size_t ticks;
  };
  // A tick at the start of every 16.667 ms of the wait.
  for (const Case& c : std::vector<Case>{{0, 0}, {1, 1}, {16, 1}, {17, 2}, {50, 3}, {1500, 90}}) {
    SCOPED_TRACE(c.milliseconds);
    FakeClock fake;
    const ui::Instant start = fake.time;
    Posted posted;
    run_replay(
        {{Wait{c.milliseconds}}, button(ui::event::kPrimaryButton, true), {Quit{}}},
        [&](ReplayPost post) {
          if (const auto* tick = std::get_if<FrameTick>(&post)) tick->done();
          posted.posts.push_back(std::move(post));
          posted.at.push_back(fake.time);
          return true;
        },
        fake.clock());
    ASSERT_EQ(posted.posts.size(), c.ticks + 2);
    for (std::size_t i = 0; i < c.ticks; ++i) {
      EXPECT_TRUE(std::holds_alternative<FrameTick>(posted.posts[i]));
      EXPECT_EQ(posted.at[i], start + std::chrono::duration_cast<ui::Duration>(kReplayTickPeriod * i));
    }
    // The press comes once the whole wait has passed, stamped with that time.
    const ui::Instant after = start + std::chrono::milliseconds(c.milliseconds);
    const auto& press = std::get<ReplayStep>(posted.posts[c.ticks]);
    const auto& event = std::get<ui::event::PointerButton>(std::get<Input>(press.step).event);
    EXPECT_EQ(event.time, after);
    EXPECT_TRUE(event.pressed);
    EXPECT_EQ(std::get<ReplayStep>(posted.posts.back()), ReplayStep{Quit{}});
  }
}

// A loop slower than the ticks is given the next one when it has run the last, never a backlog; a
// wait on a loop too slow for a quarter of its ticks lasts until it has run that many.
TEST(Replay, ASlowLoopGetsTicksAsItRunsThem) {
  struct Case {
    std::chrono::milliseconds frame;
    std::size_t ticks;
    std::chrono::milliseconds lasted;
  };
  for (const Case& c : std::vector<Case>{{std::chrono::milliseconds(50), 20, std::chrono::milliseconds(1000)},
                                         {std::chrono::milliseconds(200), 15, std::chrono::milliseconds(3000)}}) {
    SCOPED_TRACE(c.frame.count());
    FakeClock fake;
    const ui::Instant start = fake.time;
    std::size_t ticks = 0;
    std::optional<ui::Instant> pressed;
    run_replay(
        {{Wait{1000}}, button(ui::event::kPrimaryButton, true)},
        [&](ReplayPost post) {
          if (const auto* tick = std::get_if<FrameTick>(&post)) {
            ++ticks;
            fake.time += c.frame;
            tick->done();
          } else {
            pressed = fake.time;
          }
          return true;
        },
        fake.clock());
    EXPECT_EQ(ticks, c.ticks);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(*pressed, start + c.lasted);
  }
}

// A settle goes on once two ticks in a row found the window with nothing in hand (a result posted as
// a job ended is taken up by the second tick's frame), and at the latest after its limit.
TEST(Replay, ASettleLastsUntilTwoTicksInARowFindNothingInHand) {
  struct Case {
    std::string name;
    std::vector<bool> settled;  // the loop's answer to each tick; after the last, the last again
    std::size_t ticks;
  };
  const std::size_t at_limit = static_cast<std::size_t>(kSettleLimit / kReplayTickPeriod) + 1;
  for (const Case& c : std::vector<Case>{{"settled at once", {true}, 2},
                                         {"busy for three frames", {false, false, false, true}, 5},
                                         {"one settled frame between busy ones", {false, true, false, true}, 5},
                                         {"never settled", {false}, at_limit}}) {
    SCOPED_TRACE(c.name);
    FakeClock fake;
    const ui::Instant start = fake.time;
    std::size_t ticks = 0;
    std::optional<ui::Instant> quit_at;
    run_replay(
        {{Settle{}}, {Quit{}}},
        [&](ReplayPost post) {
          if (const auto* tick = std::get_if<FrameTick>(&post)) {
            EXPECT_NE(tick->settled, nullptr);
            tick->done(c.settled[std::min(ticks, c.settled.size() - 1)]);
            ++ticks;
          } else {
            quit_at = fake.time;
          }
          return true;
        },
        fake.clock());
    EXPECT_EQ(ticks, c.ticks);
    ASSERT_TRUE(quit_at);
    EXPECT_LE(*quit_at - start, kSettleLimit + kReplayTickPeriod);
  }
}

// An idle posts nothing: the step after it comes once its time has passed.
TEST(Replay, AnIdleAsksForNoFrames) {
  FakeClock fake;
  const ui::Instant start = fake.time;
  Posted posted;
  run_replay(
      {{Idle{700}}, {Quit{}}},
      [&](ReplayPost post) {
        posted.posts.push_back(std::move(post));
        posted.at.push_back(fake.time);
        return true;
      },
      fake.clock());
  ASSERT_EQ(posted.posts.size(), 1u);
  EXPECT_EQ(std::get<ReplayStep>(posted.posts[0]), ReplayStep{Quit{}});
  EXPECT_EQ(posted.at[0], start + std::chrono::milliseconds(700));
}

TEST(Replay, TheThreadEndsWhenTheLoopHasGone) {
  FakeClock fake;
  std::size_t posts = 0;
  run_replay(
      {{Resize{1, 1}}, {Wait{1000}}, {Quit{}}},
      [&](const ReplayPost& post) {
        if (const auto* tick = std::get_if<FrameTick>(&post)) tick->done();
        return ++posts < 3;  // the resize, one tick, then refused
      },
      fake.clock());
  EXPECT_EQ(posts, 3u);
  posts = 0;
  run_replay(
      {{Resize{1, 1}}, {Quit{}}}, [&](const ReplayPost&) { return ++posts < 1; }, fake.clock());
  EXPECT_EQ(posts, 1u);
}

TEST(Replay, StartingParsesFirst) {
  auto refused = start_replay("resize 800\n", [](const ReplayPost&) {
    ADD_FAILURE() << "nothing may be posted";
    return false;
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "resize takes WIDTH HEIGHT");

  // A script that parses runs on a thread of its own.
  // Shared with the thread, which may still be returning from set_value when the test ends.
  auto first = std::make_shared<std::promise<ReplayPost>>();
  auto posted = first->get_future();
  ASSERT_TRUE(start_replay("quit\n", [first](ReplayPost post) {
    first->set_value(std::move(post));
    return false;
  }));
  ASSERT_EQ(posted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(std::get<ReplayStep>(posted.get()), ReplayStep{Quit{}});
}

}  // namespace replay_test
}  // namespace
