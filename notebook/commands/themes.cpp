// The theme file: reading it leniently, the merge rule and the save.
#include "notebook/commands/themes.hpp"

#include <algorithm>

#include "notebook/commands/shared_files.hpp"

namespace notebook {

namespace json = onestore::json;

namespace {

bool theme_holdable(const Theme& theme) { return file_can_hold(theme, theme_to_json, read_theme); }
bool assignment_holdable(const Assignment& assignment) {
  return file_can_hold(assignment, assignment_to_json, read_assignment);
}

// The tie-break text of a record. One without a written form (a number that is not finite: never one
// read from a file, nor one save_themes takes) sorts lowest, as the empty text.
std::string tie_break(const json::JsonResult<std::string>& text) {
  return text ? *text : std::string();
}

// Whether `incoming` replaces `held`: the later stamp, then the greater compact text by bytes (the
// longer winning where one is a prefix of the other, which is how std::string compares).
template <class Record, class Write>
bool replaces(const Record& incoming, std::uint64_t incoming_stamp, const Record& held, std::uint64_t held_stamp,
              Write write) {
  if (incoming_stamp != held_stamp) return incoming_stamp > held_stamp;
  return tie_break(write(incoming)) > tie_break(write(held));
}

// The elements of `key` in the top-level object, or none.
const json::Value* top_level_list(const json::Value& root, const char* key) {
  if (!root.is_object()) return nullptr;
  const auto found = root.find(key);
  if (found == root.end() || !found->is_array()) return nullptr;
  return &*found;
}

}  // namespace

void merge_themes(ThemeSet& held, const ThemeSet& incoming) {
  for (const Theme& theme : incoming.themes) {
    const auto same = std::ranges::find(held.themes, theme.id, &Theme::id);
    if (same == held.themes.end()) {
      held.themes.push_back(theme);
    } else if (replaces(theme, theme.modified, *same, same->modified, theme_to_json)) {
      *same = theme;
    }
  }
  for (const Assignment& assignment : incoming.assignments) {
    const auto same = std::ranges::find(held.assignments, assignment.scope, &Assignment::scope);
    if (same == held.assignments.end()) {
      held.assignments.push_back(assignment);
    } else if (replaces(assignment, assignment.assigned, *same, same->assigned, assignment_to_json)) {
      *same = assignment;
    }
  }
}

ThemeSet themes_from_bytes(std::span<const std::uint8_t> bytes) {
  auto tree = json::parse_value_bytes(bytes);
  const json::Value root = tree ? std::move(*tree) : json::Value();
  ThemeSet found;
  if (const json::Value* themes = top_level_list(root, "themes")) {
    for (const json::Value& element : *themes) {
      auto theme = read_theme(element);
      if (theme && !is_builtin_theme_id(theme->id) && theme_holdable(*theme)) found.themes.push_back(std::move(*theme));
    }
  }
  if (const json::Value* assignments = top_level_list(root, "assignments")) {
    for (const json::Value& element : *assignments) {
      auto assignment = read_assignment(element);
      if (assignment && assignment_holdable(*assignment)) found.assignments.push_back(std::move(*assignment));
    }
  }
  ThemeSet set;
  merge_themes(set, found);
  return set;
}

NotebookResult<ThemeSet> read_themes(NotebookStorage& storage) {
  auto bytes = read_shared_file(storage, kThemesPath);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!*bytes) return ThemeSet{};
  return themes_from_bytes(**bytes);
}

NotebookResult<ThemeSet> save_themes(NotebookStorage& storage, ThemeSet changes) {
  for (const Theme& theme : changes.themes) {
    if (is_builtin_theme_id(theme.id)) return notebook_fail(IoErrorKind::InvalidInput);
  }
  if (!std::ranges::all_of(changes.themes, theme_holdable) ||
      !std::ranges::all_of(changes.assignments, assignment_holdable)) {
    return notebook_fail(IoErrorKind::InvalidInput,
                         "A theme or assignment holds a number that is not finite or a text that is not UTF-8");
  }
  const std::string_view folders[] = {kSharedFolder};
  if (auto prepared = prepare_shared_folders(storage, folders); !prepared) {
    return std::unexpected(std::move(prepared.error()));
  }
  return save_shared_file<ThemeSet>(
      storage, kThemesPath, read_themes, [&changes](ThemeSet& set) { merge_themes(set, changes); },
      [](const ThemeSet& set) { return shared_file_bytes(themes_file_text(set)); });
}

}  // namespace notebook
