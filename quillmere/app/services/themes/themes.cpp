// The theme in force, restyling the shown page and the Theme dialog's working copy; see the header.
#include "quillmere/app/services/themes/themes.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/themes/restyle.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/library/themes.hpp"

namespace quillmere {

namespace themes_detail {

const notebook::Theme& classic() {
  static const notebook::Theme first = notebook::builtin_themes().front();
  return first;
}

// The open notebook with the shown section's path in it, when the shown section is one of its own.
struct ShownPlace {
  std::shared_ptr<const Library> notebook;
  std::optional<std::string> section;
};
std::optional<ShownPlace> shown_place(const AppState& state) {
  if (!state.open_library) return std::nullopt;
  ShownPlace place{state.open_library, std::nullopt};
  if (state.library && state.library->path == state.open_library->path) place.section = shown_section_path(state);
  return place;
}

std::optional<notebook::ScopeIdentity> page_identity(const AppState& state) {
  if (!state.section_view || !state.section_view->current_page) return std::nullopt;
  return state.section_view->current_page->guid.bytes;
}

std::optional<notebook::ScopeIdentity> section_identity(const ShownPlace& place) {
  if (!place.section) return std::nullopt;
  return find_library_section(*place.notebook, *place.section);
}

bool is_notebook_folder(const Library& library) {
  return std::holds_alternative<library_content::Notebook>(library.content);
}

[[noreturn]] void end_on_missing_style(const char* invariant) {
  std::fprintf(stderr, "%s\n", invariant);
  std::abort();
}

const notebook::ThemeStyle& style_of(const notebook::Theme& theme, std::string_view key) {
  const auto found = theme.styles.find(std::string(key));
  if (found == theme.styles.end()) end_on_missing_style("a theme has every style");
  return found->second;
}

std::string hex_lower(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

}  // namespace themes_detail

using namespace themes_detail;

std::string style_colour_text(std::uint32_t colour) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (const unsigned shift : {0u, 8u, 16u}) {
    const unsigned byte = (colour >> shift) & 0xFF;
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::vector<notebook::Theme> theme_list(const notebook::ThemeSet& set) {
  std::vector<notebook::Theme> themes = notebook::builtin_themes();
  for (const notebook::Theme& theme : set.themes)
    if (!theme.deleted) themes.push_back(theme);
  return themes;
}

notebook::ThemeSet live_theme_set(const notebook::ThemeSet& set) {
  notebook::ThemeSet live;
  for (const notebook::Theme& theme : set.themes)
    if (!theme.deleted) live.themes.push_back(theme);
  live.assignments = set.assignments;
  return live;
}

std::optional<notebook::Theme> assignment_theme(const notebook::ThemeSet& set, const notebook::Scope& scope) {
  return notebook::assigned_theme(live_theme_set(set), scope);
}

std::optional<notebook::Theme> assigned_theme(const AppState& state) {
  const std::optional<ShownPlace> place = shown_place(state);
  if (!place) return std::nullopt;
  const std::shared_ptr<const notebook::ThemeSet> set = notebook_themes(*place->notebook);
  return notebook::resolve_theme(live_theme_set(*set), section_identity(*place), page_identity(state));
}

notebook::Theme current_theme(const AppState& state) { return assigned_theme(state).value_or(classic()); }

onestore::Definition current_theme_style(const AppState& state, std::string_view key) {
  const notebook::Theme theme = current_theme(state);
  return notebook::style_definition(key, style_of(theme, key));
}

std::optional<ThemeScopeKey> theme_scope_key(const AppState& state, ThemeScope kind) {
  const std::optional<ShownPlace> place = shown_place(state);
  if (!place || !is_notebook_folder(*place->notebook)) return std::nullopt;
  switch (kind) {
    case ThemeScope::Page: {
      const std::optional<notebook::ScopeIdentity> page = page_identity(state);
      if (!page) return std::nullopt;
      return ThemeScopeKey{place->notebook, notebook::page_scope(*page)};
    }
    case ThemeScope::Section: {
      const std::optional<notebook::ScopeIdentity> section = section_identity(*place);
      if (!section) return std::nullopt;
      return ThemeScopeKey{place->notebook, notebook::section_scope(*section)};
    }
    case ThemeScope::Notebook:
      return ThemeScopeKey{place->notebook, notebook::scope::Notebook{}};
  }
  return std::nullopt;
}

std::expected<void, std::string> restyle_current_page(AppState& state) {
  if (!state.canvas) return {};
  const std::optional<notebook::Theme> theme = assigned_theme(state);
  std::map<std::string, onestore::Definition> styles;
  if (theme) styles = notebook::theme_definitions(*theme);
  state.canvas->editor.paragraph_styles = styles;
  if (!theme || !state.section_view || !state.section_view->section || !state.section_view->current_page ||
      page_refuses_edits(state))
    return {};
  // What was typed goes first, so that the restyle is an edit of the page as it now is.
  if (auto committed = commit_page_edit(state); !committed) return committed;
  auto stored = notebook::load_page(*state.section_view->section, *state.section_view->current_page);
  if (!stored) return std::unexpected(notebook::to_string(stored.error()));
  auto ops = restyle_ops(*stored, styles);
  if (!ops) return std::unexpected(std::string(onestore::message(ops.error())));
  if (ops->empty()) return {};
  const onestore::ExGuid page = *state.section_view->current_page;
  undo_op::PageRestyled undo{page, restyled_from(*stored, styles)};
  if (auto saved = save_page_ops(state, std::move(*ops)); !saved) return saved;
  // One Undo gives the page its styles back, whole.
  push_section_entry(state, std::move(undo));
  return {};
}

void restyle_shown_page(AppState& state) {
  // Every page shown is restyled: a theme that fails on one page fails alike on the next, said once.
  if (auto restyled = restyle_current_page(state); !restyled)
    tell_failure_once(state, "Couldn't restyle the page", restyled.error());
}

void open_theme_dialog(AppState& state, ThemeScope kind) {
  std::optional<ThemeScopeKey> key = theme_scope_key(state, kind);
  if (!key) return;
  open_themes_popup(state, kind, std::move(key->notebook), std::move(key->scope));
}

void open_themes_popup(AppState& state, ThemeScope kind, std::shared_ptr<const Library> notebook,
                       notebook::Scope scope) {
  if (!notebook) return;
  const std::shared_ptr<const notebook::ThemeSet> set = notebook_themes(*notebook);
  ThemeDialog dialog;
  dialog.themes = theme_list(*set);
  if (const std::optional<notebook::Theme> assigned = assignment_theme(*set, scope)) {
    const auto found = std::ranges::find(dialog.themes, assigned->id, &notebook::Theme::id);
    if (found != dialog.themes.end()) dialog.selected = static_cast<std::size_t>(found - dialog.themes.begin());
  }
  dialog.scope = std::move(scope);
  dialog.notebook = std::move(notebook);
  dialog.kind = kind;
  state.theme_dialog = std::move(dialog);
  ui::ui_open_popup(state.ui, themes_popup_id());
  request_redraw(state);
}

void duplicate_theme(ThemeDialog& dialog, std::uint64_t now, std::string name) {
  if (dialog.selected >= dialog.themes.size()) return;
  notebook::Theme copy = dialog.themes[dialog.selected];
  copy.id = hex_lower(now) + "-" + std::to_string(dialog.themes.size());
  copy.name = std::move(name);
  copy.modified = now;
  copy.deleted = false;
  dialog.themes.push_back(std::move(copy));
  dialog.selected = dialog.themes.size() - 1;
  mark_theme_changed(dialog, dialog.themes.back().id);
}

void mark_theme_changed(ThemeDialog& dialog, const std::string& id) {
  if (std::ranges::find(dialog.changed, id) == dialog.changed.end()) dialog.changed.push_back(id);
}

void apply_style_change(const StyleChange& change, notebook::ThemeStyle& style) {
  std::visit(onestore::overloaded{
                 [&](const style_change::Font& c) { style.font = c.font; },
                 [&](const style_change::Size& c) { style.size = c.size; },
                 [&](const style_change::ToggleBold&) { style.bold = !style.bold; },
                 [&](const style_change::ToggleItalic&) { style.italic = !style.italic; },
                 [&](const style_change::Color& c) { style.color = c.color; },
                 [&](const style_change::Spacing& c) { (c.before ? style.before : style.after) = c.points; },
             },
             change);
}

void change_selected_style(ThemeDialog& dialog, const StyleChange& change, std::uint64_t now) {
  if (dialog.selected >= dialog.themes.size() || dialog.style >= notebook::kStyleSlotCount) return;
  if (notebook::is_builtin_theme_id(dialog.themes[dialog.selected].id))
    duplicate_theme(dialog, now, "My " + dialog.themes[dialog.selected].name);
  notebook::Theme& theme = dialog.themes[dialog.selected];
  const auto style = theme.styles.find(std::string(notebook::kStyleSlots[dialog.style].key));
  if (style == theme.styles.end()) end_on_missing_style("no entry found for key");
  apply_style_change(change, style->second);
  mark_theme_changed(dialog, theme.id);
}

void delete_selected_theme(ThemeDialog& dialog) {
  if (dialog.selected >= dialog.themes.size() || notebook::is_builtin_theme_id(dialog.themes[dialog.selected].id))
    return;
  notebook::Theme gone = dialog.themes[dialog.selected];
  dialog.themes.erase(dialog.themes.begin() + static_cast<std::ptrdiff_t>(dialog.selected));
  std::erase(dialog.changed, gone.id);
  gone.deleted = true;
  dialog.removed.push_back(std::move(gone));
  dialog.selected = 0;
}

notebook::ThemeSet theme_changes(const ThemeDialog& dialog, bool assign, std::uint64_t now) {
  notebook::ThemeSet changes;
  for (const notebook::Theme& theme : dialog.themes) {
    if (std::ranges::find(dialog.changed, theme.id) == dialog.changed.end()) continue;
    changes.themes.push_back(theme);
    changes.themes.back().modified = now;
  }
  for (const notebook::Theme& gone : dialog.removed) {
    changes.themes.push_back(gone);
    changes.themes.back().modified = now;
  }
  std::optional<std::string> theme;
  if (assign && dialog.selected < dialog.themes.size()) theme = dialog.themes[dialog.selected].id;
  changes.assignments.push_back(notebook::Assignment{dialog.scope, std::move(theme), now});
  return changes;
}

void finish_theme_dialog(AppState& state, bool assign, std::uint64_t now) {
  if (!state.theme_dialog) return;
  notebook::ThemeSet changes = theme_changes(*state.theme_dialog, assign, now);
  save_notebook_themes(state.theme_dialog->notebook, std::move(changes));
  state.theme_dialog.reset();
  ui::ui_close_popups(state.ui, themes_popup_id());
  // After the frame: the page is declared already, and restyling reloads it.
  state.outcomes.emplace_back(action::Dialog{RestyleShownPage{}});
  request_redraw(state);
}

}  // namespace quillmere
