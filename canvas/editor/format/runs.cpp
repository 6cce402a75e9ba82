// Per-run format changes: restyling, character commands and the default paragraph style.
#include "canvas/editor/format/runs.hpp"

#include <type_traits>

namespace canvas {

namespace format_runs_detail {

using onestore::Format;

std::optional<bool> Format::*toggle_field(FormatToggle toggle) {
  switch (toggle) {
    case FormatToggle::Bold: return &Format::bold;
    case FormatToggle::Italic: return &Format::italic;
    case FormatToggle::Underline: return &Format::underline;
    case FormatToggle::Strikethrough: return &Format::strike;
    case FormatToggle::Subscript: return &Format::subscript;
    case FormatToggle::Superscript: return &Format::superscript;
  }
  return &Format::bold;
}

// Unset where the format at the selection leaves it unset, else false.
void clear_flag(Format& run, const Format& selection, std::optional<bool> Format::*field) {
  run.*field = (selection.*field).has_value() ? std::optional<bool>(false) : std::nullopt;
}

// The character fields a style change, Clear Formatting and the pasted format replace.
template <typename Take>
void character_fields(Take take) {
  take(&Format::bold);
  take(&Format::italic);
  take(&Format::underline);
  take(&Format::strike);
  take(&Format::superscript);
  take(&Format::subscript);
  take(&Format::font);
  take(&Format::font_size);
  take(&Format::color);
  take(&Format::highlight);
}

// The given colour, else automatic where the format at the selection has a colour, else unset.
std::optional<std::uint32_t> cleared_color(const std::optional<std::uint32_t>& given,
                                           const std::optional<std::uint32_t>& selection) {
  if (given) return given;
  return selection ? std::optional<std::uint32_t>(kAutomaticColor) : std::nullopt;
}

}  // namespace format_runs_detail

namespace frd = format_runs_detail;
using onestore::Format;

void restyle_run_format(const Format& previous, const Format& next, Format& run) {
  if (run.math != true && run.embedded_object != true) {
    frd::character_fields([&](auto field) { run.*field = next.*field; });
    run.space_before = next.space_before;
    run.space_after = next.space_after;
    run.line_spacing = next.line_spacing;
    return;
  }
  // A math run keeps what it set of its own; what followed the old style follows the new one.
  const auto follow = [&](auto field) {
    if (!(run.*field) || ((previous.*field).has_value() && run.*field == previous.*field)) run.*field = next.*field;
  };
  frd::character_fields(follow);
  follow(&Format::space_before);
  follow(&Format::space_after);
  follow(&Format::line_spacing);
}

bool is_character_command(const FormatCommand& command) {
  return std::holds_alternative<format_command::Toggle>(command) ||
         std::holds_alternative<format_command::Font>(command) ||
         std::holds_alternative<format_command::FontSize>(command) ||
         std::holds_alternative<format_command::FontColor>(command) ||
         std::holds_alternative<format_command::Highlight>(command) ||
         std::holds_alternative<format_command::ClearFormatting>(command) ||
         std::holds_alternative<format_command::PasteFormat>(command);
}

void apply_character_command(const FormatCommand& command, bool on, const Format& selection, Format& run) {
  std::visit(
      [&]<typename C>(const C& c) {
        if constexpr (std::is_same_v<C, format_command::Toggle>) {
          if (c.toggle == FormatToggle::Subscript) frd::clear_flag(run, selection, &Format::superscript);
          if (c.toggle == FormatToggle::Superscript) frd::clear_flag(run, selection, &Format::subscript);
          frd::clear_flag(run, selection, frd::toggle_field(c.toggle));
          if (on) run.*frd::toggle_field(c.toggle) = true;
        } else if constexpr (std::is_same_v<C, format_command::Font>) {
          run.font = c.family;
        } else if constexpr (std::is_same_v<C, format_command::FontSize>) {
          run.font_size = c.points;
        } else if constexpr (std::is_same_v<C, format_command::FontColor>) {
          run.color = frd::cleared_color(c.color, selection.color);
        } else if constexpr (std::is_same_v<C, format_command::Highlight>) {
          run.highlight = frd::cleared_color(c.color, selection.highlight);
        } else if constexpr (std::is_same_v<C, format_command::PasteFormat>) {
          frd::character_fields([&](auto field) {
            run.*field = (c.format.*field).has_value() ? c.format.*field : selection.*field;
          });
        } else {
          frd::character_fields([&](auto field) { run.*field = selection.*field; });
        }
      },
      command);
}

onestore::Definition default_style_definition(const DefaultFont& font) {
  Format format;
  format.font = font.face;
  format.font_size = font.size;
  format.color = font.color.value_or(kAutomaticColor);
  format.highlight = kAutomaticColor;
  format.space_before = 0.0f;
  format.space_after = 0.0f;
  format.line_spacing = 0.0f;
  frd::character_fields([&]<typename T>(std::optional<T> Format::*field) {
    if constexpr (std::is_same_v<T, bool>) format.*field = false;
  });
  onestore::kind::Style style;
  style.name = "p";
  return onestore::Definition{std::move(style), std::move(format)};
}

}  // namespace canvas
