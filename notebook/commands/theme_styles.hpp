// Which theme is in force for a page, and what a theme means for the page model: one paragraph style
// definition per style of the theme.
//
// A theme is looked for from the narrowest scope out: the page's own assignment, the section's, the
// notebook's. An assignment without a theme, or naming a theme that no longer exists, leaves the answer
// to the next wider scope.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "notebook/commands/themes.hpp"
#include "onestore/document/definition.hpp"

namespace notebook {

// A section's or page's identity as the application holds it.
using ScopeIdentity = std::array<std::uint8_t, 16>;

// 32 lowercase hexadecimal digits, two a byte in byte order: how a scope names its section or page.
std::string hex_id(const ScopeIdentity& identity);
Scope page_scope(const ScopeIdentity& page);
Scope section_scope(const ScopeIdentity& section);

// The theme the scope's first assignment names (built-in or stored, deleted or not), or nothing.
std::optional<Theme> assigned_theme(const ThemeSet& set, const Scope& scope);
// The theme in force: the page's, else the section's, else the notebook's.
std::optional<Theme> resolve_theme(const ThemeSet& set, const std::optional<ScopeIdentity>& section,
                                   const std::optional<ScopeIdentity>& page);

// A style definition per style of the theme, under the same keys (extra keys included).
std::map<std::string, onestore::Definition> theme_definitions(const Theme& theme);
// The paragraph style named `key`: followed by "p" after a heading h1 to h6, with the style's font,
// size (to the nearest half point), colour, spacing, bold and italic, no highlight, single line spacing
// and no underline, strike, superscript or subscript; everything else left to the paragraph.
onestore::Definition style_definition(std::string_view key, const ThemeStyle& style);

// The stored colour of a style's "#RRGGBB" text, 0x00BBGGRR (the digits after "#" and at most one "+",
// as long as they fit 32 bits), or 0xFF000000, no colour, for anything else.
std::uint32_t style_color(const std::optional<std::string>& color);

}  // namespace notebook
