// The key map: which chords run which command. It holds the user's chords for the commands they
// rebound; every other command keeps the table's defaults. One map serves the process, behind a
// read-write lock: readers copy what they need under the read lock and format or call out only after
// releasing it.
#pragma once

#include <shared_mutex>
#include <span>
#include <utility>
#include <vector>

#include "quillmere/app/commands/chord.hpp"
#include "quillmere/app/commands/command.hpp"

namespace quillmere {

// The user's chords for the commands they rebound; a command in the list with no chords has none.
struct KeyMap {
  std::vector<std::pair<Command, std::vector<Chord>>> overrides;
};

// The chords that run a row's command: the user's when the map holds the command, else the row's defaults.
std::span<const Chord> command_chords(const KeyMap& map, const CommandRow& row);

// The process's key map under its read lock, for as long as the reader lives.
class KeyMapReader {
 public:
  KeyMapReader();
  const KeyMap& map() const { return *map_; }

 private:
  std::shared_lock<std::shared_mutex> lock_;
  const KeyMap* map_;
};

// Replaces the process's key map under its write lock.
void set_key_map(KeyMap map);

}  // namespace quillmere
