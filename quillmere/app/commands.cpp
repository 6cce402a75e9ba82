#include "quillmere/app/commands.hpp"

#include <array>
#include <string>
#include <utility>

#include "ui/ui.hpp"

namespace quillmere {

namespace commands_detail {

struct Chord {
  char key;
  bool shift;
  Command command;
};

constexpr std::array kDefaultChords{
    Chord{'c', false, Command::Copy}, Chord{'x', false, Command::Cut},  Chord{'v', false, Command::Paste},
    Chord{'z', false, Command::Undo}, Chord{'y', false, Command::Redo}, Chord{'z', true, Command::Redo},
    Chord{'a', false, Command::SelectAll},
};

}  // namespace commands_detail

std::optional<Command> command_for_key(const draw::UiKey& key, std::uint32_t modifiers) {
  const auto* text = std::get_if<std::string>(&key);
  if (text == nullptr || text->size() != 1) return std::nullopt;
  if ((modifiers & ui::kModifierControl) == 0 || (modifiers & ui::kModifierAlt) != 0) return std::nullopt;
  char c = (*text)[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const bool shift = (modifiers & ui::kModifierShift) != 0;
  for (const commands_detail::Chord& chord : commands_detail::kDefaultChords)
    if (chord.key == c && chord.shift == shift) return chord.command;
  return std::nullopt;
}

}  // namespace quillmere
