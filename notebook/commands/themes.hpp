// A notebook's themes: named sets of paragraph styles and the assignments that say which theme holds
// for the whole notebook, a section or a page. Four built-in themes are the same in every notebook and
// never stored; the notebook's own live in ".quillmere/themes.json" (its records and their JSON are
// notebook/json/theme.hpp), saved through the shared-file cycle of shared_files.hpp.
//
// The file as read, leniently:
// - Not JSON, a top level that is not an object, or "themes" / "assignments" missing or not an array:
//   that list is empty. Other keys are skipped everywhere; a key given twice counts with its later value.
// - An element that does not read as its record (a missing required key, a value of the wrong type, a
//   scope object with any key but exactly one "section" or "page") is skipped, the others stay. So is a
//   theme with a built-in id, and a record whose numbers do not fit a finite 32-bit float: the file could
//   not hold it again, and keeping it would make every later save of the notebook fail.
// - What is left is merged into an empty set, so duplicates collapse by the merge rule.
//
// The merge rule: a theme replaces the first held theme of its id (in that theme's place) when its
// `modified` is greater or, on equal stamps, when its compact JSON text is the greater by bytes; an
// assignment likewise replaces the first held one of an equal scope by `assigned`, then its compact text.
// Anything else is appended. `deleted` takes no part: a deletion is a change like any other.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/json/theme.hpp"
#include "notebook/local/notebook_storage.hpp"

namespace notebook {

// The themes and assignments of a notebook, at most one theme per id and one assignment per scope.
using ThemeSet = ThemesFile;

inline constexpr std::string_view kThemesPath = ".quillmere/themes.json";

// --- The theme file ---

// The file's content, or an empty set when there is none; a storage failure as it came.
NotebookResult<ThemeSet> read_themes(NotebookStorage& storage);

// Saves the caller's new and changed records and returns the set as read back after the save. A change
// with a built-in theme id, or one the file cannot hold (a number that is not finite, a text that is not
// UTF-8), is InvalidInput before the storage is touched; three read-backs without the changes, ResourceBusy.
NotebookResult<ThemeSet> save_themes(NotebookStorage& storage, ThemeSet changes);

void merge_themes(ThemeSet& held, const ThemeSet& incoming);

// The lenient reading of the file's bytes.
ThemeSet themes_from_bytes(std::span<const std::uint8_t> bytes);

// --- Built-in themes ---

struct StyleSlot {
  std::string_view key;
  std::string_view label;
};
inline constexpr std::size_t kStyleSlotCount = 11;
// Every theme's style keys with their labels, in slot order: the paragraph style names of a page.
inline constexpr std::array<StyleSlot, kStyleSlotCount> kStyleSlots = {{
    {"h1", "Heading 1"},
    {"h2", "Heading 2"},
    {"h3", "Heading 3"},
    {"h4", "Heading 4"},
    {"h5", "Heading 5"},
    {"h6", "Heading 6"},
    {"PageTitle", "Page Title"},
    {"cite", "Citation"},
    {"blockquote", "Quote"},
    {"code", "Code"},
    {"p", "Normal"},
}};

inline constexpr std::array<std::string_view, 4> kBuiltinThemeIds = {"classic", "manuscript", "editorial",
                                                                     "modern"};
bool is_builtin_theme_id(std::string_view id);

// A theme of these styles in slot order, stamped 0 and not deleted.
Theme builtin_theme(std::string id, std::string name, std::array<ThemeStyle, kStyleSlotCount> styles);
// The four built-in themes, in the order of their ids, built anew for each call.
std::vector<Theme> builtin_themes();
// The built-in themes, then copies of the set's own in their order, deleted ones included.
std::vector<Theme> all_themes(const ThemeSet& set);
// The first of all_themes with that id (byte for byte), deleted or not.
std::optional<Theme> find_theme(const ThemeSet& set, std::string_view id);

}  // namespace notebook
