#include "quillmere/start/replay.hpp"

#include <array>
#include <charconv>
#include <system_error>
#include <utility>

#include "onestore/onestore.hpp"
#include "quillmere/start/environment.hpp"

namespace quillmere {

namespace replay_detail {

using namespace replay_step;

std::unexpected<StartFailure> message(std::string text) { return std::unexpected(StartFailure{std::move(text), true}); }
std::unexpected<StartFailure> plain(std::string text) { return std::unexpected(StartFailure{std::move(text), false}); }

// The White_Space property's code points.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The words of the text: what lies between runs of white space.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  std::optional<std::size_t> word_start;
  while (at < text.size()) {
    const std::size_t from = at;
    const std::optional<char32_t> c = onestore::next_utf8_code_point(text, at);
    if (c && is_white_space(*c)) {
      if (word_start) found.push_back(text.substr(*word_start, from - *word_start));
      word_start.reset();
    } else if (!word_start) {
      word_start = from;
    }
  }
  if (word_start) found.push_back(text.substr(*word_start));
  return found;
}

bool blank(std::string_view line) { return words(line).empty(); }

std::expected<float, StartFailure> number(std::string_view text) {
  if (std::optional<float> value = parse_float(text)) return *value;
  return plain("\"" + std::string(text) + "\" is not a number");
}

// Exactly two numbers, else `usage`; a word that is no number fails as such first.
std::expected<std::pair<float, float>, StartFailure> two_numbers(std::string_view argument, const char* usage) {
  std::vector<float> values;
  for (std::string_view word : words(argument)) {
    auto value = number(word);
    if (!value) return std::unexpected(value.error());
    values.push_back(*value);
  }
  if (values.size() != 2) return message(usage);
  return std::pair{values[0], values[1]};
}

std::expected<std::uint64_t, StartFailure> milliseconds(std::string_view argument) {
  std::string_view digits = argument;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars would take a minus sign; only digits are a wait's time.
  if (digits.empty() || !(digits[0] >= '0' && digits[0] <= '9') || error != std::errc{} ||
      end != digits.data() + digits.size()) {
    return plain("\"" + std::string(argument) + "\" is not a number of milliseconds");
  }
  return value;
}

ReplayStep input(ui::UiEvent event) { return ReplayStep{Input{std::move(event)}}; }

ReplayStep button(std::string_view argument, bool pressed) {
  const std::uint16_t which = argument == "right" ? ui::event::kSecondaryButton : ui::event::kPrimaryButton;
  return input(ui::event::PointerButton{ui::Instant{}, which, pressed});
}

// A named key carries the text it types only where the toolkit reads one (the space bar types a space);
// a character key types its own text, as the window's key of a typed character does. F5 is no key the
// toolkit names.
ui::event::Key key(std::string_view name) {
  using draw::NamedKey;
  static constexpr std::array<std::pair<std::string_view, NamedKey>, 15> kNamed{{
      {"Enter", NamedKey::Enter},
      {"Space", NamedKey::Space},
      {"Tab", NamedKey::Tab},
      {"Escape", NamedKey::Escape},
      {"Backspace", NamedKey::Backspace},
      {"Left", NamedKey::ArrowLeft},
      {"Right", NamedKey::ArrowRight},
      {"Up", NamedKey::ArrowUp},
      {"Down", NamedKey::ArrowDown},
      {"Home", NamedKey::Home},
      {"End", NamedKey::End},
      {"F3", NamedKey::F3},
      {"F5", NamedKey::Other},
      {"F6", NamedKey::F6},
      {"F7", NamedKey::F7},
  }};
  for (const auto& [word, named] : kNamed) {
    if (word != name) continue;
    if (named == NamedKey::Space) return ui::event::Key{std::string(" "), named, false};
    return ui::event::Key{std::nullopt, named, false};
  }
  return ui::event::Key{std::string(name), std::string(name), false};
}

std::expected<ReplayStep, StartFailure> modifiers(std::string_view argument) {
  std::uint32_t bits = 0;
  for (std::string_view word : words(argument)) {
    if (word == "control" || word == "command") {
      bits |= ui::kModifierControl;
    } else if (word == "shift") {
      bits |= ui::kModifierShift;
    } else if (word == "alt") {
      bits |= ui::kModifierAlt;
    } else {
      return message("Unknown modifier " + std::string(word));
    }
  }
  return input(ui::event::Modifiers{bits});
}

// Two words as two numbers.
std::expected<std::pair<float, float>, StartFailure> number_pair(std::string_view first, std::string_view second) {
  auto a = number(first);
  if (!a) return std::unexpected(a.error());
  auto b = number(second);
  if (!b) return std::unexpected(b.error());
  return std::pair{*a, *b};
}

std::expected<ReplayStep, StartFailure> device_wheel(std::string_view argument) {
  std::vector<std::string_view> parts = words(argument);
  constexpr const char* kUsage = "device-wheel takes X Y and a COUNT or nothing";
  if (parts.size() != 2 && parts.size() != 3) return message(kUsage);
  auto amount = number_pair(parts[0], parts[1]);
  if (!amount) return std::unexpected(amount.error());
  DeviceWheel made{amount->first, amount->second};
  if (parts.size() == 3) {
    auto count = milliseconds(parts[2]);
    if (!count || *count == 0) return plain("\"" + std::string(parts[2]) + "\" is not a count");
    made.count = *count;
  }
  return ReplayStep{made};
}

std::expected<ReplayStep, StartFailure> touch(std::string_view argument) {
  const std::vector<std::string_view> parts = words(argument);
  constexpr const char* kUsage = "touch takes down, move, up or tap, FINGER, X and Y, and a tap a count";
  if (parts.size() != 4 && !(parts.size() == 5 && parts[0] == "tap")) return message(kUsage);
  Touch made;
  if (parts[0] == "down") {
    made.step = TouchStep::Down;
  } else if (parts[0] == "move") {
    made.step = TouchStep::Move;
  } else if (parts[0] == "up") {
    made.step = TouchStep::Up;
  } else if (parts[0] == "tap") {
    made.step = TouchStep::Tap;
  } else {
    return message(kUsage);
  }
  if (parts.size() == 5) {
    auto count = milliseconds(parts[4]);
    if (!count || *count == 0) return plain("\"" + std::string(parts[4]) + "\" is not a count");
    made.count = *count;
  }
  auto finger = milliseconds(parts[1]);
  if (!finger) return plain("\"" + std::string(parts[1]) + "\" is not a finger number");
  made.finger = static_cast<std::int64_t>(*finger);
  auto at = number_pair(parts[2], parts[3]);
  if (!at) return std::unexpected(at.error());
  made.x = at->first;
  made.y = at->second;
  return ReplayStep{made};
}

std::expected<ReplayStep, StartFailure> step(std::string_view command, std::string_view argument) {
  if (command == "resize") {
    auto size = two_numbers(argument, "resize takes WIDTH HEIGHT");
    if (!size) return std::unexpected(size.error());
    return ReplayStep{Resize{size->first, size->second}};
  }
  if (command == "wheel") {
    auto delta = two_numbers(argument, "wheel takes DX DY");
    if (!delta) return std::unexpected(delta.error());
    return input(ui::event::Wheel{delta->first, delta->second});
  }
  if (command == "move") {
    auto to = two_numbers(argument, "move takes X Y");
    if (!to) return std::unexpected(to.error());
    return input(ui::event::PointerMoved{ui::Point{to->first, to->second}});
  }
  if (command == "press") return button(argument, true);
  if (command == "release") return button(argument, false);
  if (command == "type") return input(ui::event::Key{std::string(argument), std::string(argument), false});
  if (command == "key") return input(key(argument));
  if (command == "modifiers") return modifiers(argument);
  if (command == "pinch") {
    auto factor = number(argument);
    if (!factor) return std::unexpected(factor.error());
    return ReplayStep{Pinch{*factor}};
  }
  if (command == "device-wheel") return device_wheel(argument);
  if (command == "touch") return touch(argument);
  if (command == "preedit") return ReplayStep{Composition{std::string(argument)}};
  if (command == "commit") {
    if (argument.empty()) return message("commit takes TEXT");
    return ReplayStep{Commit{std::string(argument)}};
  }
  if (command == "pressure") {
    if (argument == "none") return ReplayStep{Pressure{std::nullopt}};
    auto value = number(argument);
    if (!value) return std::unexpected(value.error());
    return ReplayStep{Pressure{*value}};
  }
  if (command == "appearance") {
    if (argument == "light" || argument == "dark") return ReplayStep{Appearance{argument == "dark"}};
    return message("Unknown appearance " + std::string(argument));
  }
  if (command == "accessibility") return ReplayStep{Accessibility{std::string(argument)}};
  if (command == "snapshot") return ReplayStep{Snapshot{std::string(argument)}};
  if (command == "wait") {
    auto time = milliseconds(argument);
    if (!time) return std::unexpected(time.error());
    return ReplayStep{Wait{*time}};
  }
  if (command == "idle") {
    auto time = milliseconds(argument);
    if (!time) return std::unexpected(time.error());
    return ReplayStep{Idle{*time}};
  }
  if (command == "settle") {
    if (!argument.empty()) return message("settle takes nothing");
    return ReplayStep{Settle{}};
  }
  if (command == "quit") return ReplayStep{Quit{}};
  if (command == "drop") {
    if (argument.empty()) return message("drop takes PATH");
    return ReplayStep{Drop{std::string(argument)}};
  }
  return message("Unknown replay command: " + std::string(command));
}

// Waits out the step, posting a tick at the start of every period the loop is ready for; false when
// the loop has gone.
constexpr std::chrono::seconds kLostTick{3};

bool wait(std::uint64_t milliseconds, const ReplayPoster& poster, const ReplayClock& clock) {
  const ui::Instant start = clock.now();
  const ui::Instant end = start + std::chrono::milliseconds(milliseconds);
  const auto period = std::chrono::duration_cast<ui::Duration>(kReplayTickPeriod);
  const auto quarter = 4 * static_cast<std::uint64_t>(kReplayTickPeriod.count());
  const std::uint64_t least = (milliseconds * 1'000'000 + quarter - 1) / quarter;
  auto busy = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t posted = 0;
  ui::Instant posted_at = start;
  for (std::uint64_t tick = 1; clock.now() < end || posted < least; ++tick) {
    // A tick outstanding for seconds is taken as lost rather than waited for forever.
    if (!busy->exchange(true, std::memory_order_acq_rel) || clock.now() - posted_at > kLostTick) {
      if (!poster(FrameTick{busy, nullptr})) return false;
      ++posted;
      posted_at = clock.now();
    }
    const ui::Instant next = start + period * tick;
    clock.sleep_until(clock.now() < end ? std::min(next, end) : next);
  }
  return true;
}

// Ticks, each when the loop has run the one before, until two ticks in a row found the window settled:
// a result a job posted just before it ended is taken up by the frame of the second. False when the
// loop has gone.
bool settle(const ReplayPoster& poster, const ReplayClock& clock) {
  const ui::Instant start = clock.now();
  const ui::Instant end = start + kSettleLimit;
  const auto period = std::chrono::duration_cast<ui::Duration>(kReplayTickPeriod);
  auto busy = std::make_shared<std::atomic<bool>>(false);
  auto settled = std::make_shared<std::atomic<bool>>(false);
  int in_a_row = 0;
  bool posted = false;
  for (std::uint64_t tick = 1;; ++tick) {
    if (!busy->load(std::memory_order_acquire)) {
      if (posted) in_a_row = settled->load(std::memory_order_relaxed) ? in_a_row + 1 : 0;
      if (in_a_row >= 2 || clock.now() >= end) return true;
      busy->store(true, std::memory_order_relaxed);
      if (!poster(FrameTick{busy, settled})) return false;
      posted = true;
    } else if (clock.now() >= end + kLostTick) {
      return true;
    }
    clock.sleep_until(start + period * tick);
  }
}

}  // namespace replay_detail

using namespace replay_detail;

std::expected<std::vector<ReplayStep>, StartFailure> parse_replay(std::string_view script) {
  std::vector<ReplayStep> steps;
  while (!script.empty()) {
    const std::size_t end = script.find('\n');
    std::string_view line = script.substr(0, end);
    script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (blank(line)) continue;
    const std::size_t space = line.find(' ');
    const std::string_view command = line.substr(0, space);
    const std::string_view argument = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    auto parsed = step(command, argument);
    if (!parsed) return std::unexpected(parsed.error());
    steps.push_back(std::move(*parsed));
  }
  return steps;
}

void run_replay(std::vector<ReplayStep> steps, const ReplayPoster& poster, const ReplayClock& clock) {
  for (ReplayStep& step : steps) {
    if (const auto* pause = std::get_if<Wait>(&step.step)) {
      if (!wait(pause->milliseconds, poster, clock)) return;
      continue;
    }
    if (const auto* idle = std::get_if<Idle>(&step.step)) {
      clock.sleep_until(clock.now() + std::chrono::milliseconds(idle->milliseconds));
      continue;
    }
    if (std::holds_alternative<Settle>(step.step)) {
      if (!settle(poster, clock)) return;
      continue;
    }
    if (auto* given = std::get_if<Input>(&step.step)) {
      if (auto* button = std::get_if<ui::event::PointerButton>(&given->event)) button->time = clock.now();
    }
    if (!poster(std::move(step))) return;
  }
}

std::expected<void, StartFailure> start_replay(std::string_view script, ReplayPoster poster) {
  auto steps = parse_replay(script);
  if (!steps) return std::unexpected(steps.error());
  try {
    std::thread([steps = std::move(*steps), poster = std::move(poster)]() mutable {
      run_replay(std::move(steps), poster);
    }).detach();
  } catch (const std::system_error&) {
    return std::unexpected(StartFailure{"failed to spawn thread", true});
  }
  return {};
}

}  // namespace quillmere
