// What a menu entry, ribbon control or palette row runs: a command, or one of eleven formatting and page
// choices. Items are queued as `action::Run` and run after the frame, and only when `command_state`
// enables them at that moment. Colours are 0x00BBGGRR, as the settings file and the page model keep tag
// and toolbar colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "quillmere/app/state/command_id.hpp"

namespace quillmere {

namespace command_item {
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
struct HighlightColor {
  std::optional<std::uint32_t> color;
  friend bool operator==(const HighlightColor&, const HighlightColor&) = default;
};
// None is "Automatic".
struct TextColor {
  std::optional<std::uint32_t> color;
  friend bool operator==(const TextColor&, const TextColor&) = default;
};
enum class ListStyleKind : std::uint8_t { Bullet, Number, None };
// A bullet or numbering gallery entry: the built-in definition's index; None removes the list.
struct ListStyle {
  ListStyleKind kind = ListStyleKind::None;
  std::uint64_t index = 0;
  friend bool operator==(const ListStyle&, const ListStyle&) = default;
};
struct TableSize {
  std::uint64_t rows = 1;
  std::uint64_t columns = 1;
  friend bool operator==(const TableSize&, const TableSize&) = default;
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
// A page template design by its display name; empty takes the page's background pictures away.
struct TemplateChoice {
  std::string design;
  friend bool operator==(const TemplateChoice&, const TemplateChoice&) = default;
};
// An index into the pens gallery; the Pen tool is chosen with it.
struct PenChoice {
  std::uint64_t pen = 0;
  friend bool operator==(const PenChoice&, const PenChoice&) = default;
};
// Every page template, in the page area's gallery of backgrounds.
struct ShowTemplates {
  friend bool operator==(const ShowTemplates&, const ShowTemplates&) = default;
};
}  // namespace command_item

using CommandItem =
    std::variant<command_item::Command, command_item::FontName, command_item::FontSize,
                 command_item::HighlightColor, command_item::TextColor, command_item::ListStyle,
                 command_item::TableSize, command_item::PageColorChoice, command_item::RuleLinesChoice,
                 command_item::TemplateChoice, command_item::PenChoice, command_item::ShowTemplates>;

}  // namespace quillmere
