#include "notebook/commands/theme_styles.hpp"

#include <algorithm>
#include <cmath>

#include "notebook/json/listing.hpp"

namespace notebook {

namespace {

// The "no colour" value of a stored format.
constexpr std::uint32_t kNoColor = 0xFF000000;

bool is_heading(std::string_view key) {
  return key.size() == 2 && key[0] == 'h' && key[1] >= '1' && key[1] <= '6';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string hex_id(const ScopeIdentity& identity) { return hex_lower(identity); }
Scope page_scope(const ScopeIdentity& page) { return scope::Page{hex_id(page)}; }
Scope section_scope(const ScopeIdentity& section) { return scope::Section{hex_id(section)}; }

std::optional<Theme> assigned_theme(const ThemeSet& set, const Scope& scope) {
  const auto found = std::ranges::find(set.assignments, scope, &Assignment::scope);
  if (found == set.assignments.end() || !found->theme) return std::nullopt;
  return find_theme(set, *found->theme);
}

std::optional<Theme> resolve_theme(const ThemeSet& set, const std::optional<ScopeIdentity>& section,
                                   const std::optional<ScopeIdentity>& page) {
  if (page) {
    if (auto theme = assigned_theme(set, page_scope(*page))) return theme;
  }
  if (section) {
    if (auto theme = assigned_theme(set, section_scope(*section))) return theme;
  }
  return assigned_theme(set, scope::Notebook{});
}

std::uint32_t style_color(const std::optional<std::string>& color) {
  if (!color || color->size() < 2 || (*color)[0] != '#') return kNoColor;
  std::string_view digits = std::string_view(*color).substr(1);
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return kNoColor;
  std::uint64_t v = 0;
  for (char c : digits) {
    const int d = hex_digit(c);
    if (d < 0) return kNoColor;
    v = v * 16 + static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFFull) return kNoColor;
  }
  return static_cast<std::uint32_t>((v >> 16) | (v & 0xFF00) | ((v & 0xFF) << 16));
}

onestore::Definition style_definition(std::string_view key, const ThemeStyle& style) {
  onestore::kind::Style kind;
  kind.name = std::string(key);
  if (is_heading(key)) kind.next = "p";
  onestore::Format format;
  format.font = style.font;
  // Halves away from zero, in double so that doubling the largest floats cannot overflow.
  format.font_size = static_cast<float>(std::round(static_cast<double>(style.size) * 2.0) / 2.0);
  format.color = style_color(style.color);
  format.highlight = kNoColor;
  format.space_before = style.before;
  format.space_after = style.after;
  format.line_spacing = 0.0f;
  format.bold = style.bold;
  format.italic = style.italic;
  format.underline = false;
  format.strike = false;
  format.superscript = false;
  format.subscript = false;
  return onestore::Definition{onestore::Kind(std::move(kind)), std::move(format)};
}

std::map<std::string, onestore::Definition> theme_definitions(const Theme& theme) {
  std::map<std::string, onestore::Definition> definitions;
  for (const auto& [key, style] : theme.styles) definitions.emplace(key, style_definition(key, style));
  return definitions;
}

}  // namespace notebook
