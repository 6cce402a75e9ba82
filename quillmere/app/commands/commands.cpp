#include "quillmere/app/commands/commands.hpp"

#include <string>

#include "ui/ui.hpp"

namespace quillmere {

std::optional<Command> command_for_key(const draw::UiKey& key, std::uint32_t modifiers) {
  const KeyModifiers held = held_modifiers(modifiers);
  std::optional<Chord> chord;
  if (const auto* text = std::get_if<std::string>(&key)) {
    chord = chord_from_key(std::string_view(*text), held);
  } else {
    const ChordKey named = std::get<draw::NamedKey>(key);
    if (named >= ChordKey::Tab && named <= ChordKey::F11) chord = chord_from_key(named, held);
  }
  if (!chord) return std::nullopt;
  if (std::optional<Command> bound = command_for_chord(*chord)) return bound;
  // Ctrl+Y has always redone here, beside the table's Ctrl+Shift+Z.
  const Chord redo{.key = U'y', .command = true};
  if (*chord == redo) return Command(Command::Redo);
  return std::nullopt;
}

}  // namespace quillmere
