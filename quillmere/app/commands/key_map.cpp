#include "quillmere/app/commands/key_map.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace quillmere {

namespace key_map_detail {

struct SharedKeyMap {
  std::shared_mutex lock;
  KeyMap map;
};

SharedKeyMap& shared_key_map() {
  static SharedKeyMap shared;
  return shared;
}

bool holds(const KeyMap& map, const CommandRow& row, const Chord& chord) {
  const std::span<const Chord> chords = command_chords(map, row);
  return std::ranges::find(chords, chord) != chords.end();
}

}  // namespace key_map_detail

std::span<const Chord> command_chords(const KeyMap& map, const CommandRow& row) {
  for (const auto& [command, chords] : map.overrides) {
    if (command == row.command) return chords;
  }
  return row.default_chords();
}

bool key_map_has_command(const KeyMap& map, const Command& command) {
  return std::ranges::any_of(map.overrides, [&](const auto& entry) { return entry.first == command; });
}

void set_command_chords(KeyMap& map, const Command& command, std::span<const Chord> chords) {
  std::erase_if(map.overrides, [&](const auto& entry) { return entry.first == command; });
  if (std::ranges::equal(chords, command_row(command).default_chords())) return;
  map.overrides.emplace_back(command, std::vector<Chord>(chords.begin(), chords.end()));
}

std::optional<Chord> tag_shortcut(const KeyMap& map, std::uint64_t index) {
  if (index > 8) return std::nullopt;
  const Chord wanted{.key = static_cast<char32_t>(U'1' + index), .command = true};
  for (const CommandRow& row : command_table())
    if (key_map_detail::holds(map, row, wanted)) return std::nullopt;
  return wanted;
}

std::optional<Command> command_for_chord(const KeyMap& map, const Chord& chord) {
  for (const CommandRow& row : command_table())
    if (key_map_detail::holds(map, row, chord)) return row.command;
  const auto* character = std::get_if<char32_t>(&chord.key);
  if (!character || *character < U'1' || *character > U'9') return std::nullopt;
  const std::uint64_t tag = *character - U'1';
  if (tag_shortcut(map, tag) == chord) return Command::note_tag(tag);
  return std::nullopt;
}

KeyMapReader::KeyMapReader()
    : lock_(key_map_detail::shared_key_map().lock), map_(&key_map_detail::shared_key_map().map) {}

KeyMap key_map_snapshot() { return KeyMapReader().map(); }

bool set_key_map(KeyMap map) {
  key_map_detail::SharedKeyMap& shared = key_map_detail::shared_key_map();
  const std::unique_lock write(shared.lock);
  const bool changed = shared.map != map;
  shared.map = std::move(map);
  return changed;
}

}  // namespace quillmere
