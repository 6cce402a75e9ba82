// The options dialog's working copy of what it edits, and its shortcut editor's capture: the command
// being edited, the chord last typed and what became of it, in a working copy of the key map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "quillmere/app/state/chord.hpp"
#include "quillmere/app/state/command_id.hpp"
#include "quillmere/start/settings.hpp"

namespace quillmere {

enum class CaptureMode : std::uint8_t { Add, Replace, Idle };
// What the last typed chord came to, while a capture lasts.
enum class CaptureResult : std::int8_t { Waiting = -2, Taken = -1, TypesText = 0, MovesCaret = 1 };

struct ShortcutCapture {
  CaptureMode mode = CaptureMode::Idle;
  std::size_t index = 0;  // Replace: the chord being replaced, always one of the command's
  CaptureResult result = CaptureResult::Waiting;
  Command conflict = Command::Settings;  // Taken: the command that holds the chord
  Chord chord;                           // the last chord typed
  Command command = Command::Settings;   // the command being edited
  KeyMap working;
};

// The check-box rows' flags, in the working copy's order.
enum class OptionFlag : std::uint8_t {
  PagesMatchTheme,
  HideSpelling,
  CheckForUpdates,
  PenPressure,
  PageTabsLeft,
  NavigationLeft,
  LockAfterIdle,
  LockOnLeave,
};
inline constexpr std::size_t kOptionFlagCount = 8;

// The dialog's copy of what it edits, and the state of its own controls.
struct OptionsEdit {
  std::string user_name;
  ColorScheme color_scheme = ColorScheme::System;
  std::string font_family = "Calibri";
  float font_size = 11;
  std::optional<std::uint32_t> font_colour;  // 0x00BBGGRR; none: automatic
  std::array<bool, kOptionFlagCount> flags{};
  std::uint32_t idle_minutes = 10;
  std::string search;
  std::string previous_search;
  ShortcutCapture shortcuts;                     // the shortcut editor, with its working key map
  std::optional<std::size_t> jump_to;            // a section picked in the index, among those shown
  std::optional<std::size_t> current_section;    // the index's highlight, among those shown

  bool flag(OptionFlag which) const { return flags[static_cast<std::size_t>(which)]; }
  void set(OptionFlag which, bool on) { flags[static_cast<std::size_t>(which)] = on; }
};

}  // namespace quillmere
