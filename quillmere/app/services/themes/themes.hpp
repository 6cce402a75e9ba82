// Page themes in the window: the theme in force for the shown page (its own assignment, else its
// section's, else its notebook's, else the first built-in theme), the shown page restyled with it, the
// Theme dialog in which themes are chosen, duplicated, edited, deleted and assigned, and the ribbon's
// Styles gallery.
//
// A theme's deleted copy (a tombstone) counts as no theme: an assignment naming it, or naming an id no
// theme has, hands the choice on to the next wider scope. Built-in themes are never changed in place;
// the first change to one makes a copy "My <name>" and changes that.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/state/command_id.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/state/theme_state.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

// --- The dialog's fixed choices ---

// The font list's first families; the installed ones follow them.
inline constexpr std::array<std::string_view, 5> kThemeFonts = {"Calibri", "Arial", "Times New Roman", "Courier New",
                                                                "Georgia"};
inline constexpr std::array<float, 17> kThemeFontSizes = {8,  9,  10, 10.5f, 11, 12, 14, 16, 18,
                                                          20, 22, 24, 26,    28, 36, 48, 72};
inline constexpr std::array<float, 9> kSpacingPoints = {0, 2, 3, 4, 6, 8, 10, 12, 18};
struct StyleColour {
  std::uint32_t colour;  // 0xBBGGRR, as the notebook stores colours
  std::string_view name;
};
inline constexpr std::array<StyleColour, 20> kStyleColours = {{
    {0xFFFFFF, "White, Background 1"},  {0x000000, "Black, Text 1"},      {0xE1ECEE, "Tan, Background 2"},
    {0x7D491F, "Dark Blue, Text 2"},    {0xBD814F, "Blue, Accent 1"},     {0x4D50C0, "Red, Accent 2"},
    {0x59BB9B, "Olive Green, Accent 3"}, {0xA26480, "Purple, Accent 4"},  {0xC6AC4B, "Aqua, Accent 5"},
    {0x4696F7, "Orange, Accent 6"},     {0x0000C0, "Dark Red"},           {0x0000FF, "Red"},
    {0x00C0FF, "Orange"},               {0x00FFFF, "Yellow"},             {0x50D092, "Light Green"},
    {0x50B000, "Green"},                {0xF0B000, "Light Blue"},         {0xC07000, "Blue"},
    {0x602000, "Dark Blue"},            {0xA03070, "Purple"},
}};
// "#RRGGBB" of a stored colour.
std::string style_colour_text(std::uint32_t colour);

// --- Finding the theme ---

// The built-in themes, then the set's own themes that are not deleted, in stored order.
std::vector<notebook::Theme> theme_list(const notebook::ThemeSet& set);
// The set without its tombstones: what resolution looks among.
notebook::ThemeSet live_theme_set(const notebook::ThemeSet& set);
// The theme the assignment of exactly `scope` names, when it names one that exists.
std::optional<notebook::Theme> assignment_theme(const notebook::ThemeSet& set, const notebook::Scope& scope);

// The theme in force for the shown page by assignment only; none without an open notebook.
std::optional<notebook::Theme> assigned_theme(const AppState& state);
// `assigned_theme`, else the first built-in theme.
notebook::Theme current_theme(const AppState& state);
// The style `key` of the current theme as a page style definition.
onestore::Definition current_theme_style(const AppState& state, std::string_view key);

struct ThemeScopeKey {
  std::shared_ptr<const Library> notebook;
  notebook::Scope scope;
};
// What a Theme command of that kind assigns to: the shown page, the shown section or the notebook; none
// without a notebook folder open, or without the page or section that kind names.
std::optional<ThemeScopeKey> theme_scope_key(const AppState& state, ThemeScope kind);

// --- Restyling ---

// The theme in force stored in the page editor as its paragraph styles, then, where the page may be
// changed, the stored page's styles of the theme's names brought to the theme and saved as one edit.
[[nodiscard]] std::expected<void, std::string> restyle_current_page(AppState& state);
// `restyle_current_page`, its failure written to standard error.
void restyle_shown_page(AppState& state);

// --- The dialog ---

// The Theme command: the dialog for the key of that kind, when there is one.
void open_theme_dialog(AppState& state, ThemeScope kind);
// The dialog for `scope` of `notebook`, the theme assigned to exactly that scope selected (else the
// first). The sidebar's menus open it for the item they were opened on.
void open_themes_popup(AppState& state, ThemeScope kind, std::shared_ptr<const Library> notebook,
                       notebook::Scope scope);

// A copy of the selected theme named `name`, its id `now` in lowercase hexadecimal, "-" and the count of
// themes before it; appended, selected and counted as changed.
void duplicate_theme(ThemeDialog& dialog, std::uint64_t now, std::string name);
void apply_style_change(const StyleChange& change, notebook::ThemeStyle& style);
// The id among the changed ones, once.
void mark_theme_changed(ThemeDialog& dialog, const std::string& id);
// The change on the edited style of the selected theme, a built-in one copied first.
void change_selected_style(ThemeDialog& dialog, const StyleChange& change, std::uint64_t now);
// The selected theme, when it is the notebook's own, taken out and remembered as a tombstone.
void delete_selected_theme(ThemeDialog& dialog);
// What Apply (`assign` true) or No Theme saves: the changed themes and the tombstones stamped `now`, and
// the assignment of the dialog's scope.
notebook::ThemeSet theme_changes(const ThemeDialog& dialog, bool assign, std::uint64_t now);
// Apply or No Theme: the changes saved, the dialog closed and the shown page's restyle queued for after
// the frame.
void finish_theme_dialog(AppState& state, bool assign, std::uint64_t now);

// One frame of the dialog while it is open.
void build_theme_dialog(AppState& state);

// --- The Styles gallery ---

// The size a style's preview text is drawn at: its size × 1.2 within 10 .. `largest`.
float style_preview_size(const notebook::ThemeStyle& style, float largest);
// One line of `text` drawn in the style under `key`.
void style_preview_text(ui::UiContext& ctx, std::string_view key, std::string_view text,
                        const notebook::ThemeStyle& style, float largest);
// The ribbon's styles popup: the theme's eleven styles, then the Theme dialog for the page, section and
// notebook. Answers the Style or Theme command chosen.
std::optional<Command> styles_gallery(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                      const notebook::Theme& theme, std::optional<std::string_view> current_style);

}  // namespace quillmere
