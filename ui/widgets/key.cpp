#include "ui/widgets/key.hpp"

#include <array>
#include <string>
#include <utility>

namespace ui {

UiKey ui_translate_key(const WindowKey& key) {
  using enum NamedKey;
  static constexpr std::array<std::pair<std::string_view, NamedKey>, 24> kNamed = {{
      {"Escape", Escape},       {"Tab", Tab},           {"Space", Space},         {"Enter", Enter},
      {"Backspace", Backspace}, {"Delete", Delete},     {"ArrowLeft", ArrowLeft}, {"ArrowRight", ArrowRight},
      {"ArrowUp", ArrowUp},     {"ArrowDown", ArrowDown}, {"Home", Home},       {"End", End},
      {"PageUp", PageUp},       {"PageDown", PageDown}, {"F7", F7},               {"F11", F11},
      {"F6", F6},               {"F3", F3},
      {"Alt", Modifier},        {"AltGraph", Modifier}, {"Control", Modifier},    {"Shift", Modifier},
      {"Meta", Modifier},       {"Super", Modifier},
  }};
  switch (key.kind) {
    case WindowKey::Kind::Character:
      return std::string(key.value);
    case WindowKey::Kind::Named:
      for (const auto& [name, named] : kNamed)
        if (name == key.value) return named;
      return Other;
    case WindowKey::Kind::Dead:
    case WindowKey::Kind::Unidentified:
      return Other;
  }
  return Other;
}

}  // namespace ui
