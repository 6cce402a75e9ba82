// A dialog's labelled choice: the label at the left, a combo box showing the chosen entry, and its menu
// of the entries. The row is declared among the dialog's rows; its menu floats at the root, declared
// after the dialog so that it lies above it, and answers the entry chosen this frame.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "ui/ui.hpp"

namespace quillmere {

// The identities of one choice: its combo box ("<key>" in the row "<key> row") and its menu, keyed
// "<key>" under the dialog's popup.
struct ChoiceRow {
  ui::Id combo = 0;
  ui::Id menu = 0;
};
ChoiceRow choice_row_ids(ui::Id popup, std::string_view key);

// Declares the row under the current parent: `label`, then the combo box `combo_width` wide showing
// `shown` (its accessible name is the label without its trailing ":").
ChoiceRow choice_row(ui::UiContext& ui, ui::Id popup, std::string_view key, std::string_view label,
                     std::string_view shown, float combo_width);

// While the row's menu is open: the menu below the combo box, the `current` entry highlighted; the
// entry chosen this frame.
std::optional<std::size_t> choice_menu(ui::UiContext& ui, const ChoiceRow& row, std::span<const std::string_view> entries,
                                       std::optional<std::size_t> current);

}  // namespace quillmere
