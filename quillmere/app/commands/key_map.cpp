#include "quillmere/app/commands/key_map.hpp"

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

}  // namespace key_map_detail

std::span<const Chord> command_chords(const KeyMap& map, const CommandRow& row) {
  for (const auto& [command, chords] : map.overrides) {
    if (command == row.command) return chords;
  }
  return row.default_chords();
}

KeyMapReader::KeyMapReader()
    : lock_(key_map_detail::shared_key_map().lock), map_(&key_map_detail::shared_key_map().map) {}

void set_key_map(KeyMap map) {
  key_map_detail::SharedKeyMap& shared = key_map_detail::shared_key_map();
  const std::unique_lock write(shared.lock);
  shared.map = std::move(map);
}

}  // namespace quillmere
