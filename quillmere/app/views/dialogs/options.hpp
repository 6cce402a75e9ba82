// The "options" dialog: the user's settings and a few live choices of the window, edited in a working
// copy and applied all at once on OK. A search field narrows the list to the rows whose label,
// keywords, group heading or section name it names at a word start; an index beside the list jumps to
// a section and shows which one is being read.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmere/app/state/chord.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/commands/options_opening.hpp"
#include "quillmere/app/views/dialogs/shortcut_editor.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/state/options_state.hpp"
#include "quillmere/desktop/app_menu.hpp"
#include "quillmere/start/settings.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

// --- The option table ---

enum class OptionKind : std::uint8_t { Check, Control, Wide };
enum class OptionControl : std::uint8_t {
  None,
  ColorScheme,
  UserName,
  FontFamily,
  FontSize,
  FontColour,
  IdleTime,
  CachePath,
  Version,
  DesktopEntry,
  Shortcuts,
};
struct OptionRow {
  OptionKind kind = OptionKind::Check;
  OptionControl control = OptionControl::None;
  std::string_view label;
  std::string_view keywords;
  OptionFlag flag = OptionFlag::PagesMatchTheme;  // a check box's
};
struct OptionGroup {
  std::string_view heading;  // empty: none
  std::span<const OptionRow> rows;
};
struct OptionSection {
  std::string_view name;
  std::span<const OptionGroup> groups;
};
std::span<const OptionSection> option_sections();

// Whether a row answers the search's words: every word names, at a word start, the section's name, the
// group's heading, the row's label or its keywords (each word may name another of them); no words match
// every row. The Shortcuts row also answers when the words name a command the shortcut editor lists
// (with the process's key map).
bool option_row_matches(std::span<const std::string> words, const OptionSection& section, const OptionGroup& group,
                        const OptionRow& row);

// The rows a search shows, by their places in the table; groups and sections without a shown row are
// left out. An empty search shows everything.
struct ShownGroup {
  std::size_t group = 0;
  std::vector<std::size_t> rows;
};
struct ShownOptionSection {
  std::size_t section = 0;
  std::vector<ShownGroup> groups;
};
std::vector<ShownOptionSection> shown_options(std::string_view search);

// Where the list's markers and the shown sections' headings were laid out (tops, in points).
struct OptionsListPlaces {
  ui::Rect pane;
  float top = 0;  // the "top" marker
  float end = 0;  // the "end" marker
  std::vector<float> headings;
};
// The shown section the index highlights: the last one when the list is scrolled away from its top and
// its end has come within a point of the pane's bottom; else, from the last backwards, the first whose
// heading lies at or above the line a quarter of the pane down; none when no heading does.
std::optional<std::size_t> current_options_section(const OptionsListPlaces& places);

// The idle times offered for locking protected sections.
struct IdleChoice {
  std::string_view label;
  std::uint32_t minutes = 0;
};
std::span<const IdleChoice> idle_time_choices();
// The choice's label; empty for a time that is none of them.
std::string idle_time_text(std::uint32_t minutes);
// What the "Font color:" combo shows: the listed colour's name, else (no colour, or one not listed)
// "Automatic".
std::string font_colour_text(std::optional<std::uint32_t> colour);

// --- The dialog ---

// A page's heading in the list, keyed "title": 1.25 em text on a line 2.2 em tall, in the focus colour
// when `marked` (the page the index shows as being read).
void options_heading(ui::UiContext& ui, std::string_view text, bool marked);
// A page's entry in the index, keyed by its text: 1.8 em tall over the width of the index, on the second
// background tone tinted towards the border colour, and further towards the focus colour when selected.
ui::UiResponse options_page_tab(ui::UiContext& ui, std::string_view text, bool selected);
// The path on one line, keyed "path" (bytes that are not UTF-8 shown as U+FFFD).
void path_label(ui::UiContext& ui, const std::filesystem::path& path);
ui::Id options_user_name_id();
ui::Id options_list_id();

// Hands a key to the shortcut editor's capture while one lasts (`capture_key`); false when none does,
// and the key goes on to the key map.
bool capture_shortcut_key(AppState& state, const draw::UiKey& key, std::uint32_t modifiers);

// Applies the working copy in order: the user name, the flags and colour scheme, the idle lock, the
// default font, the update checks and spelling, the theme, the key map, then the settings are saved.
void apply_options(AppState& state, const OptionsEdit& edit);

// One frame of the dialog. OK (or Enter in the user name) applies and closes it unless the trimmed user
// name is empty; Cancel, Escape or any other dismissal applies nothing.
void build_options_dialog(AppState& state);

}  // namespace quillmere
