// The option table of the "options" dialog and the rules read from it: which rows a search shows and
// which section the index highlights.
#include "quillmere/app/views/dialogs/options.hpp"

#include <algorithm>

#include "quillmere/app/views/shell/word_match.hpp"

namespace quillmere {

namespace options_table_detail {

using K = OptionKind;
using C = OptionControl;
using F = OptionFlag;

constexpr OptionRow kInterface[] = {
    {K::Control, C::ColorScheme, "Appearance:", "color colour scheme dark light mode system theme"},
    {K::Check, C::None, "Pages match UI theme", "dark white paper background", F::PagesMatchTheme},
};
constexpr OptionRow kPersonalize[] = {
    {K::Control, C::UserName, "User name:", "author name"},
};
constexpr OptionGroup kGeneral[] = {{"User Interface Options", kInterface}, {"Personalize", kPersonalize}};

constexpr OptionRow kFont[] = {
    {K::Control, C::FontFamily, "Font:", "typeface text new"},
    {K::Control, C::FontSize, "Size:", "font points text new"},
    {K::Control, C::FontColour, "Font color:", "colour text new automatic"},
};
constexpr OptionRow kProofing[] = {
    {K::Check, C::None, "Hide spelling errors", "spell check misspelled words", F::HideSpelling},
};
constexpr OptionRow kPen[] = {
    {K::Check, C::None, "Use pen pressure sensitivity", "tablet stylus ink stroke width drawing", F::PenPressure},
};
constexpr OptionRow kPasswords[] = {
    {K::Check, C::None, "Lock password protected sections after I have not worked in them for:",
     "protect protected lock unlock idle minutes timeout security", F::LockAfterIdle},
    {K::Control, C::IdleTime, "Amount of time:", "password protect protected lock idle minutes hours timeout"},
    {K::Check, C::None, "Lock password protected sections as soon as I navigate away from them",
     "password protect protected lock leave switch security", F::LockOnLeave},
};
constexpr OptionGroup kEditing[] = {
    {"Default font", kFont}, {"Proofing", kProofing}, {"Pen", kPen}, {"Passwords", kPasswords}};

constexpr OptionRow kDisplayRows[] = {
    {K::Check, C::None, "Page tabs appear on the left", "pages list side layout", F::PageTabsLeft},
    {K::Check, C::None, "Navigation bar appears on the left", "notebooks sidebar side right layout", F::NavigationLeft},
};
constexpr OptionGroup kDisplay[] = {{"", kDisplayRows}};

constexpr OptionRow kCache[] = {
    {K::Control, C::CachePath, "Path:", "folder replica data disk"},
};
constexpr OptionGroup kStorage[] = {{"Cache file location", kCache}};

constexpr OptionRow kUpdateRows[] = {
    {K::Control, C::Version, "Version:", "about build release"},
    {K::Check, C::None, "Check for updates automatically", "update download", F::CheckForUpdates},
    {K::Control, C::DesktopEntry, "Installed:", "install uninstall app menu remove"},
};
constexpr OptionGroup kUpdates[] = {{"", kUpdateRows}};

constexpr OptionRow kKeyRows[] = {
    {K::Wide, C::Shortcuts, "Shortcuts", "keys chords hotkeys bindings commands menus"},
};
constexpr OptionGroup kKeyboard[] = {{"", kKeyRows}};

constexpr OptionSection kSections[] = {
    {"General", kGeneral}, {"Editing", kEditing},  {"Display", kDisplay},
    {"Sync & Storage", kStorage}, {"Updates", kUpdates}, {"Keyboard", kKeyboard},
};

constexpr IdleChoice kIdleChoices[] = {
    {"1 Minute", 1},  {"5 Minutes", 5},  {"10 Minutes", 10}, {"15 Minutes", 15}, {"30 Minutes", 30},  {"1 Hour", 60},
    {"2 Hours", 120}, {"4 Hours", 240}, {"8 Hours", 480},   {"12 Hours", 720},  {"1 Day", 1440},
};

}  // namespace options_table_detail

std::span<const OptionSection> option_sections() { return options_table_detail::kSections; }

bool option_row_matches(std::span<const std::string> words, const OptionSection& section, const OptionGroup& group,
                        const OptionRow& row) {
  const auto named = [&](const std::string& word) {
    return matches_word_start(word, section.name) || (!group.heading.empty() && matches_word_start(word, group.heading)) ||
           matches_word_start(word, row.label) || matches_word_start(word, row.keywords);
  };
  if (std::ranges::all_of(words, named)) return true;
  return row.control == OptionControl::Shortcuts && any_command_matches_filter(words);
}

std::vector<ShownOptionSection> shown_options(std::string_view search) {
  std::vector<ShownOptionSection> shown;
  const std::vector<std::string> words = filter_words(search);
  const std::span<const OptionSection> sections = option_sections();
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const OptionSection& section = sections[s];
    ShownOptionSection out{s, {}};
    for (std::size_t g = 0; g < section.groups.size(); ++g) {
      const OptionGroup& group = section.groups[g];
      ShownGroup rows{g, {}};
      for (std::size_t r = 0; r < group.rows.size(); ++r)
        if (option_row_matches(words, section, group, group.rows[r])) rows.rows.push_back(r);
      if (!rows.rows.empty()) out.groups.push_back(std::move(rows));
    }
    if (!out.groups.empty()) shown.push_back(std::move(out));
  }
  return shown;
}

std::optional<std::size_t> current_options_section(const OptionsListPlaces& places) {
  if (places.headings.empty()) return std::nullopt;
  const bool scrolled = places.top < places.pane.y0 - 1;
  const bool at_end = places.end <= places.pane.y1 + 1;
  if (scrolled && at_end) return places.headings.size() - 1;
  const float line = places.pane.y0 + (places.pane.y1 - places.pane.y0) / 4;
  for (std::size_t i = places.headings.size(); i-- > 0;)
    if (places.headings[i] <= line) return i;
  return std::nullopt;
}

std::span<const IdleChoice> idle_time_choices() { return options_table_detail::kIdleChoices; }

std::string idle_time_text(std::uint32_t minutes) {
  for (const IdleChoice& choice : idle_time_choices())
    if (choice.minutes == minutes) return std::string(choice.label);
  return {};
}

}  // namespace quillmere
