// The four built-in themes, the same in every notebook, and the lookups across them and a notebook's own.
#include <algorithm>

#include "notebook/commands/themes.hpp"

namespace notebook {

namespace {

// One style of a table below; a null colour is a style without one.
struct StyleRow {
  const char* font;
  float size;
  bool bold;
  bool italic;
  const char* color;
  float before;
  float after;
};

// Named by kBuiltinThemeIds, in the same order.
struct BuiltinTheme {
  const char* name;
  std::array<StyleRow, kStyleSlotCount> styles;  // slot order
};

constexpr bool Y = true;
constexpr bool N = false;

// Sizes and spacings in points, in slot order: h1 to h6, PageTitle, cite, blockquote, code, p.
const BuiltinTheme kBuiltinThemes[] = {
    {"Classic",
     {{{"Calibri", 16, Y, N, "#17365D", 0, 0},
       {"Calibri", 13, Y, N, "#366092", 0, 0},
       {"Calibri", 11, Y, N, "#366092", 0, 0},
       {"Calibri", 11, Y, Y, "#366092", 0, 0},
       {"Calibri", 11, N, N, "#366092", 0, 0},
       {"Calibri", 11, N, Y, "#366092", 0, 0},
       {"Calibri", 17, N, N, nullptr, 0, 0},
       {"Calibri", 9, N, N, "#595959", 0, 0},
       {"Calibri", 11, N, Y, "#595959", 0, 0},
       {"Courier New", 11, N, N, nullptr, 0, 0},
       {"Calibri", 11, N, N, nullptr, 0, 0}}}},
    {"Manuscript",
     {{{"Georgia", 20, N, N, "#3B2F2A", 12, 4},
       {"Georgia", 16, Y, N, "#3B2F2A", 10, 2},
       {"Georgia", 13, Y, N, "#3B2F2A", 8, 2},
       {"Georgia", 12, Y, Y, "#3B2F2A", 6, 0},
       {"Georgia", 12, N, N, "#3B2F2A", 6, 0},
       {"Georgia", 12, N, Y, "#3B2F2A", 6, 0},
       {"Georgia", 26, N, N, "#1F1A17", 0, 0},
       {"Georgia", 9, N, N, "#7A6E66", 0, 0},
       {"Georgia", 12, N, Y, "#6B5E55", 0, 4},
       {"Courier New", 10.5, N, N, "#2B2B2B", 0, 0},
       {"Georgia", 12, N, N, "#2B2B2B", 0, 4}}}},
    {"Editorial",
     {{{"Georgia", 18, Y, N, "#9A3B1F", 12, 2},
       {"Georgia", 14, Y, N, "#202020", 10, 2},
       {"Georgia", 12, Y, N, "#202020", 8, 0},
       {"Georgia", 11, Y, Y, "#202020", 6, 0},
       {"Georgia", 11, N, N, "#9A3B1F", 6, 0},
       {"Georgia", 11, N, Y, "#9A3B1F", 6, 0},
       {"Georgia", 24, N, N, "#202020", 0, 0},
       {"Calibri", 9, N, N, "#707070", 0, 0},
       {"Georgia", 12, N, Y, "#555555", 0, 3},
       {"Courier New", 10, N, N, "#262626", 0, 0},
       {"Calibri", 11.5, N, N, "#262626", 0, 3}}}},
    {"Modern",
     {{{"Arial", 16, Y, N, "#0E6E6E", 10, 2},
       {"Arial", 13, Y, N, "#1B2631", 8, 2},
       {"Arial", 11, Y, N, "#1B2631", 6, 0},
       {"Arial", 10.5, Y, Y, "#1B2631", 6, 0},
       {"Arial", 10.5, Y, N, "#0E6E6E", 6, 0},
       {"Arial", 10.5, N, Y, "#0E6E6E", 6, 0},
       {"Arial", 22, Y, N, "#1B2631", 0, 0},
       {"Arial", 8, N, N, "#7B868C", 0, 0},
       {"Arial", 10.5, N, Y, "#5F6B73", 0, 3},
       {"Courier New", 10, N, N, "#1B2631", 0, 0},
       {"Arial", 10.5, N, N, "#2E2E2E", 0, 3}}}},
};
static_assert(std::size(kBuiltinThemes) == kBuiltinThemeIds.size());

ThemeStyle style_of(const StyleRow& row) {
  ThemeStyle style{row.font, row.size, row.bold, row.italic, std::nullopt, row.before, row.after};
  if (row.color) style.color = row.color;
  return style;
}

}  // namespace

bool is_builtin_theme_id(std::string_view id) { return std::ranges::find(kBuiltinThemeIds, id) != kBuiltinThemeIds.end(); }

Theme builtin_theme(std::string id, std::string name, std::array<ThemeStyle, kStyleSlotCount> styles) {
  Theme theme;
  theme.id = std::move(id);
  theme.name = std::move(name);
  for (std::size_t i = 0; i < kStyleSlotCount; ++i) theme.styles.emplace(kStyleSlots[i].key, std::move(styles[i]));
  return theme;
}

std::vector<Theme> builtin_themes() {
  std::vector<Theme> themes;
  for (std::size_t i = 0; i < kBuiltinThemeIds.size(); ++i) {
    std::array<ThemeStyle, kStyleSlotCount> styles;
    std::ranges::transform(kBuiltinThemes[i].styles, styles.begin(), style_of);
    themes.push_back(builtin_theme(std::string(kBuiltinThemeIds[i]), kBuiltinThemes[i].name, std::move(styles)));
  }
  return themes;
}

std::vector<Theme> all_themes(const ThemeSet& set) {
  std::vector<Theme> themes = builtin_themes();
  themes.insert(themes.end(), set.themes.begin(), set.themes.end());
  return themes;
}

std::optional<Theme> find_theme(const ThemeSet& set, std::string_view id) {
  std::vector<Theme> themes = all_themes(set);
  const auto found = std::ranges::find(themes, id, &Theme::id);
  if (found == themes.end()) return std::nullopt;
  return std::move(*found);
}

}  // namespace notebook
