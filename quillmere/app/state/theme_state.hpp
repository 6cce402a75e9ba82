// The records of page themes as the window holds them: the Theme dialog's working copy while it is
// open, and the one style change a control of the dialog asks for in a frame.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/command_id.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

// The Theme dialog, from its opening until Apply, No Theme or Cancel. Nothing of it reaches the notebook
// before Apply or No Theme.
struct ThemeDialog {
  notebook::Scope scope;                 // what Apply assigns to
  std::vector<notebook::Theme> themes;   // built-in themes first, then the notebook's, changed in place
  std::vector<std::string> changed;      // ids of themes changed or made here, each once
  std::vector<notebook::Theme> removed;  // tombstones of themes deleted here
  std::shared_ptr<const Library> notebook;
  std::size_t selected = 0;  // into `themes`
  std::size_t style = 0;     // into notebook::kStyleSlots
  ThemeScope kind = ThemeScope::Page;
};

namespace style_change {
struct Font {
  std::string font;
};
struct Size {
  float size = 0;
};
struct ToggleBold {};
struct ToggleItalic {};
struct Color {
  std::optional<std::string> color;  // "#RRGGBB"; none: automatic
};
struct Spacing {
  bool before = true;  // else the space after
  float points = 0;
};
}  // namespace style_change
using StyleChange = std::variant<style_change::Font, style_change::Size, style_change::ToggleBold,
                                 style_change::ToggleItalic, style_change::Color, style_change::Spacing>;

}  // namespace quillmere
