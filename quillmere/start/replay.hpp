// A replay script drives the window without a user, one command per line:
//
//   resize WIDTH HEIGHT    the window's inner size in points
//   wheel DX DY            a wheel scroll
//   move X Y               the pointer moves there (points)
//   press [right]          a button press: the right button when the argument is "right", else the left
//   release [right]        a button release, likewise
//   type TEXT              the text typed, as one text input
//   key NAME               Enter, Space, Tab, Escape, Backspace, Left, Right, Up, Down, Home, End, F5,
//                          F6, F7 are named keys; any other text is the key of that text
//   modifiers [WORD]...    the held modifiers become exactly these: control (or command), shift, alt
//   pinch FACTOR           a pinch zoom by the factor
//   device-wheel X Y [COUNT]
//                          the window system's wheel event with these precise amounts in notches (x to
//                          the right, y away from the user), taken as a device's: whole notches are a
//                          mouse wheel's, a fraction a touchpad's scroll (10 pixels a notch), which ends
//                          after a pause; COUNT (a whole number, 1 without it) such events at once, as a
//                          device sends them faster than frames come
//   touch down|move|up FINGER X Y
//                          a finger (a whole number) of a touch device put down, moved or lifted at
//                          (X, Y), fractions of the window's width and height, as the window system
//                          reports a touch
//   touch tap FINGER X Y [COUNT]
//                          the finger put down and lifted there COUNT times (1 without it) at once, as
//                          quick taps
//   preedit [TEXT]         the window system's input-method composition of TEXT, its cursor after it;
//                          without TEXT the composition is withdrawn. The event holds 31 bytes: a longer
//                          TEXT is cut at a character, as an input method's would be
//   commit TEXT            the window system's text committed by the input method
//   pressure VALUE|none    the pen pressure of the following pointer input
//   appearance light|dark  the desktop's appearance changes
//   accessibility PATH     the window's accessibility tree, the page's in it, written to the file
//   snapshot PATH          the next frame written to the file as PNG
//   wait MILLISECONDS      a pause during which frames keep coming, about 60 a second
//   idle MILLISECONDS      a pause in which no frame is asked for: the window draws only what it wakes
//                          itself for
//   settle                 frames keep coming until the window has nothing in hand (its jobs have ended
//                          and what they found is shown) for two frames running, at most kSettleLimit
//   quit                   the program ends
//
// Lines end at line feeds, a carriage return before one dropped; blank lines are skipped. The command is
// the text before the first space, compared exactly. Numbers are 32-bit floats in decimal separated by
// any Unicode white space. The whole script is parsed before anything runs: one bad line and nothing does.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "quillmere/start/start_failure.hpp"
#include "ui/ui.hpp"

namespace quillmere {

namespace replay_step {
struct Resize {
  float width = 0;
  float height = 0;
  friend bool operator==(const Resize&, const Resize&) = default;
};
// Wheel, move, press, release, type, key and modifiers: the toolkit's event as the window makes it. A
// press or release is stamped with the time it is posted.
struct Input {
  ui::UiEvent event;
  friend bool operator==(const Input&, const Input&) = default;
};
struct Pinch {
  float factor = 1;
  friend bool operator==(const Pinch&, const Pinch&) = default;
};
// A device's input that the window system translates itself (wheels and touches), delivered as its event.
struct DeviceWheel {
  float x = 0;
  float y = 0;
  std::uint64_t count = 1;
  friend bool operator==(const DeviceWheel&, const DeviceWheel&) = default;
};
// Tap: the finger goes down and lifts `count` times at once.
enum class TouchStep : std::uint8_t { Down, Move, Up, Tap };
struct Touch {
  TouchStep step = TouchStep::Down;
  std::int64_t finger = 0;
  float x = 0;
  float y = 0;
  std::uint64_t count = 1;
  friend bool operator==(const Touch&, const Touch&) = default;
};
// The input method's composition and committed text, delivered as the window system's events.
struct Composition {
  std::string text;
  friend bool operator==(const Composition&, const Composition&) = default;
};
struct Commit {
  std::string text;
  friend bool operator==(const Commit&, const Commit&) = default;
};
struct Pressure {
  std::optional<float> pressure;
  friend bool operator==(const Pressure&, const Pressure&) = default;
};
struct Appearance {
  bool dark = false;
  friend bool operator==(const Appearance&, const Appearance&) = default;
};
struct Accessibility {
  std::string path;
  friend bool operator==(const Accessibility&, const Accessibility&) = default;
};
struct Snapshot {
  std::string path;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};
struct Wait {
  std::uint64_t milliseconds = 0;
  friend bool operator==(const Wait&, const Wait&) = default;
};
struct Idle {
  std::uint64_t milliseconds = 0;
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct Settle {
  friend bool operator==(const Settle&, const Settle&) = default;
};
struct Quit {
  friend bool operator==(const Quit&, const Quit&) = default;
};
// A file dropped on the window, as the window system's drop would deliver it.
struct Drop {
  std::string path;
  friend bool operator==(const Drop&, const Drop&) = default;
};
}  // namespace replay_step

struct ReplayStep {
  std::variant<replay_step::Resize, replay_step::Input, replay_step::Pinch, replay_step::DeviceWheel,
               replay_step::Touch, replay_step::Composition, replay_step::Commit, replay_step::Pressure,
               replay_step::Appearance, replay_step::Accessibility, replay_step::Snapshot, replay_step::Wait,
               replay_step::Idle, replay_step::Settle, replay_step::Quit, replay_step::Drop>
      step;
  friend bool operator==(const ReplayStep&, const ReplayStep&) = default;
};

// Posted while a wait lasts, so that frames keep coming. `busy` stays set until the loop has run the
// tick's frame: a slow loop gets the next tick when it is ready instead of a backlog to work through
// after the wait's time has passed. A settle's ticks carry `settled`, which the loop sets when, after the
// tick's frame, the window has nothing in hand.
struct FrameTick {
  std::shared_ptr<std::atomic<bool>> busy;
  std::shared_ptr<std::atomic<bool>> settled;
  void done(bool nothing_in_hand = false) const {
    if (settled) settled->store(nothing_in_hand, std::memory_order_relaxed);
    if (busy) busy->store(false, std::memory_order_release);
  }
  friend bool operator==(const FrameTick&, const FrameTick&) { return true; }
};

// What the replay thread posts: every step but a wait, and the ticks of a wait. False once the event
// loop is gone.
using ReplayPost = std::variant<FrameTick, ReplayStep>;
using ReplayPoster = std::function<bool(ReplayPost)>;

// The thread's clock, a fake one in tests.
struct ReplayClock {
  std::function<ui::Instant()> now = [] { return ui::Clock::now(); };
  std::function<void(ui::Instant)> sleep_until = [](ui::Instant until) { std::this_thread::sleep_until(until); };
};

inline constexpr std::chrono::nanoseconds kReplayTickPeriod{16'667'000};
// A settle that has not seen the window settle by then goes on with the script, whose checks then say
// what did not happen.
inline constexpr std::chrono::seconds kSettleLimit{30};

[[nodiscard]] std::expected<std::vector<ReplayStep>, StartFailure> parse_replay(std::string_view script);

// The replay thread's body: posts the steps in order, a wait as frame ticks every kReplayTickPeriod
// (skipping a period whose previous tick the loop has not yet run) until its time has passed and at
// least a quarter of its ticks have been run, so that a loaded machine still gets some frames; ends
// after the last step or when the poster returns false.
void run_replay(std::vector<ReplayStep> steps, const ReplayPoster& poster, const ReplayClock& clock = {});

// Parses the script and runs it on an unnamed detached thread.
[[nodiscard]] std::expected<void, StartFailure> start_replay(std::string_view script, ReplayPoster poster);

}  // namespace quillmere
