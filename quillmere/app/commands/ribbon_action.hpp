// What the ribbon hands to the executor: at most one choice a frame, run after the frame. The variants'
// order is the order the executor dispatches on. Colours are 0x00BBGGRR, as the settings file and the
// page model keep tag and toolbar colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "quillmere/app/commands/command.hpp"

namespace quillmere {

namespace ribbon_action {
// A command button, menu entry or tag button.
struct Command {
  quillmere::Command command;
  friend bool operator==(const Command&, const Command&) = default;
};
struct FontName {
  std::string family;
  friend bool operator==(const FontName&, const FontName&) = default;
};
struct FontSize {
  float points = 11.0f;
  friend bool operator==(const FontSize&, const FontSize&) = default;
};
// None is "No Color".
struct HighlightChoice {
  std::optional<std::uint32_t> color;
  friend bool operator==(const HighlightChoice&, const HighlightChoice&) = default;
};
// None is "Automatic".
struct FontColorChoice {
  std::optional<std::uint32_t> color;
  friend bool operator==(const FontColorChoice&, const FontColorChoice&) = default;
};
enum class ListStyleKind : std::uint8_t { Bullet, Number, None };
// A bullet or numbering gallery entry: the built-in definition's index; None removes the list.
struct ListStyle {
  ListStyleKind kind = ListStyleKind::None;
  std::uint64_t index = 0;
  friend bool operator==(const ListStyle&, const ListStyle&) = default;
};
struct InsertTable {
  std::uint64_t rows = 1;
  std::uint64_t columns = 1;
  friend bool operator==(const InsertTable&, const InsertTable&) = default;
};
// None is the page's own colour taken away.
struct PageColorChoice {
  std::optional<std::uint32_t> color;
  friend bool operator==(const PageColorChoice&, const PageColorChoice&) = default;
};
// One of the eight rule-line presets (four ruled, four grids); none takes the rule lines away.
struct RuleLinesChoice {
  std::optional<std::uint8_t> preset;
  friend bool operator==(const RuleLinesChoice&, const RuleLinesChoice&) = default;
};
// A page design by name.
struct DesignChoice {
  std::string design;
  friend bool operator==(const DesignChoice&, const DesignChoice&) = default;
};
// An index into the pens gallery; the Pen tool is chosen with it.
struct PenChoice {
  std::uint64_t pen = 0;
  friend bool operator==(const PenChoice&, const PenChoice&) = default;
};
}  // namespace ribbon_action

using RibbonAction =
    std::variant<ribbon_action::Command, ribbon_action::FontName, ribbon_action::FontSize,
                 ribbon_action::HighlightChoice, ribbon_action::FontColorChoice, ribbon_action::ListStyle,
                 ribbon_action::InsertTable, ribbon_action::PageColorChoice, ribbon_action::RuleLinesChoice,
                 ribbon_action::DesignChoice, ribbon_action::PenChoice>;

}  // namespace quillmere
