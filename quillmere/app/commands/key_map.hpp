// The key map: which chords run which command. It holds the user's chords for the commands they
// rebound; every other command keeps the table's defaults. One map serves the process, behind a
// read-write lock: readers copy what they need under the read lock and format or call out only after
// releasing it. The functions that take a map are pure; they serve the live map and the working copy
// the shortcut editor changes alike.
#pragma once

#include <optional>
#include <shared_mutex>
#include <span>
#include <utility>
#include <vector>

#include "quillmere/app/state/chord.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/state/command_id.hpp"

namespace quillmere {

// The chords that run a row's command: the user's when the map holds the command, else the row's defaults.
std::span<const Chord> command_chords(const KeyMap& map, const CommandRow& row);
bool key_map_has_command(const KeyMap& map, const Command& command);
// Drops the command's entry, then appends one with these chords unless they are the row's defaults,
// chord for chord: the map only ever holds what differs from the table.
void set_command_chords(KeyMap& map, const Command& command, std::span<const Chord> chords);

// Ctrl+1 to Ctrl+9 for the note tags 0 to 8, unless a row's chords in the map already hold that chord.
std::optional<Chord> tag_shortcut(const KeyMap& map, std::uint64_t index);
// The command a chord runs: the first row in table order whose chords hold it, else the note tag whose
// Ctrl+digit it is (when no row holds that), else none.
std::optional<Command> command_for_chord(const KeyMap& map, const Chord& chord);

// The process's key map under its read lock, for as long as the reader lives.
class KeyMapReader {
 public:
  KeyMapReader();
  const KeyMap& map() const { return *map_; }

 private:
  std::shared_lock<std::shared_mutex> lock_;
  const KeyMap* map_;
};

// A copy of the process's key map, taken under its read lock.
KeyMap key_map_snapshot();
// Replaces the process's key map under its write lock; true when the new map differs from the old.
bool set_key_map(KeyMap map);

}  // namespace quillmere
