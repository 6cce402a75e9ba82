#include "quillmere/app/commands.hpp"

#include <string>

#include "ui/ui.hpp"

namespace quillmere {

// The chord keys are the toolkit's named keys, by code.
static_assert(static_cast<std::uint8_t>(draw::NamedKey::Tab) == static_cast<std::uint8_t>(ChordKey::Tab));
static_assert(static_cast<std::uint8_t>(draw::NamedKey::ArrowLeft) == static_cast<std::uint8_t>(ChordKey::Left));
static_assert(static_cast<std::uint8_t>(draw::NamedKey::F11) == static_cast<std::uint8_t>(ChordKey::F11));

std::optional<Command> command_for_key(const draw::UiKey& key, std::uint32_t modifiers) {
  const bool ctrl = (modifiers & ui::kModifierControl) != 0;
  const KeyModifiers held{.shift = (modifiers & ui::kModifierShift) != 0,
                          .ctrl = ctrl,
                          .alt = (modifiers & ui::kModifierAlt) != 0,
                          .command = ctrl};
  std::optional<Chord> chord;
  if (const auto* text = std::get_if<std::string>(&key)) {
    chord = chord_from_key(std::string_view(*text), held);
  } else {
    const auto code = static_cast<std::uint8_t>(std::get<draw::NamedKey>(key));
    if (code >= static_cast<std::uint8_t>(ChordKey::Tab) && code <= static_cast<std::uint8_t>(ChordKey::F11))
      chord = chord_from_key(static_cast<ChordKey>(code), held);
  }
  if (!chord) return std::nullopt;
  if (std::optional<Command> bound = command_for_chord(*chord)) return bound;
  for (std::uint64_t tag = 0; tag < 9; ++tag)
    if (tag_shortcut(tag) == chord) return Command::note_tag(tag);
  // Ctrl+Y has always redone here, beside the table's Ctrl+Shift+Z.
  const Chord redo{.key = U'y', .command = true};
  if (*chord == redo) return Command(Command::Redo);
  return std::nullopt;
}

}  // namespace quillmere
