// The formatting commands the ribbon, the Format Painter and the tag gallery give the editor, and the
// ribbon's character toggles they name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "canvas/editor/format/lists.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

// The ribbon's toggles, in their order; each names one Format flag.
enum class FormatToggle : std::uint8_t { Bold, Italic, Underline, Strikethrough, Subscript, Superscript };
inline constexpr std::size_t kFormatToggleCount = 6;

// --- Commands ---

// A note tag of the tag gallery; `symbol` rides along for the caller and formatting ignores it.
struct TagCommand {
  std::string label;
  std::optional<std::string> symbol;
  std::optional<std::uint32_t> color;  // COLORREF 0x00BBGGRR
  std::optional<std::uint32_t> highlight;
  std::uint16_t shape = 0;
  std::uint16_t action_type = 0;
  friend bool operator==(const TagCommand&, const TagCommand&) = default;
};

namespace format_command {
struct Toggle {
  FormatToggle toggle = FormatToggle::Bold;
  friend bool operator==(const Toggle&, const Toggle&) = default;
};
struct Font {
  std::string family;
  friend bool operator==(const Font&, const Font&) = default;
};
struct FontSize {
  float points = 11.0f;
  friend bool operator==(const FontSize&, const FontSize&) = default;
};
// Colours are COLORREF 0x00BBGGRR; none is the automatic colour (FontColor) or no highlight (Highlight).
struct FontColor {
  std::optional<std::uint32_t> color;
  friend bool operator==(const FontColor&, const FontColor&) = default;
};
struct Highlight {
  std::optional<std::uint32_t> color;
  friend bool operator==(const Highlight&, const Highlight&) = default;
};
struct ClearFormatting {
  friend bool operator==(const ClearFormatting&, const ClearFormatting&) = default;
};
struct Bullets {
  friend bool operator==(const Bullets&, const Bullets&) = default;
};
struct Numbering {
  friend bool operator==(const Numbering&, const Numbering&) = default;
};
// A gallery entry; kind None removes lists.
struct ListStyle {
  ListChoice choice;
  friend bool operator==(const ListStyle&, const ListStyle&) = default;
};
struct Indent {
  friend bool operator==(const Indent&, const Indent&) = default;
};
struct Outdent {
  friend bool operator==(const Outdent&, const Outdent&) = default;
};
struct Align {
  std::uint8_t alignment = 0;  // 0 left, 1 centre, 2 right
  friend bool operator==(const Align&, const Align&) = default;
};
struct Tag {
  TagCommand tag;
  friend bool operator==(const Tag&, const Tag&) = default;
};
struct RemoveTags {
  friend bool operator==(const RemoveTags&, const RemoveTags&) = default;
};
struct ToggleCheckBoxes {
  friend bool operator==(const ToggleCheckBoxes&, const ToggleCheckBoxes&) = default;
};
// The Format Painter's stored format.
struct PasteFormat {
  onestore::Format format;
  friend bool operator==(const PasteFormat&, const PasteFormat&) = default;
};
// A paragraph style definition.
struct Style {
  onestore::Definition definition;
  friend bool operator==(const Style&, const Style&) = default;
};
}  // namespace format_command

using FormatCommand =
    std::variant<format_command::Toggle, format_command::Font, format_command::FontSize, format_command::FontColor,
                 format_command::Highlight, format_command::ClearFormatting, format_command::Bullets,
                 format_command::Numbering, format_command::ListStyle, format_command::Indent,
                 format_command::Outdent, format_command::Align, format_command::Tag, format_command::RemoveTags,
                 format_command::ToggleCheckBoxes, format_command::PasteFormat, format_command::Style>;

}  // namespace canvas
