// Page themes in the window: the theme in force for the shown page by its page, section and notebook
// assignments, the Theme dialog and the Styles gallery driven as a user drives them, a theme applied and
// the page read back restyled from its file, a save that fails told with the message dialog, and the
// dialog and gallery drawn light and dark.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/views/menus/dropdown.hpp"
#include "quillmere/app/tests/work_notebook.hpp"
#include "quillmere/app/services/themes/restyle.hpp"
#include "quillmere/app/services/themes/themes.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/desktop/tests/standin.hpp"
#include "quillmere/library/themes.hpp"

namespace {
namespace themes_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;
using namespace std::chrono_literals;

const ui::WindowSize kWindow{1100, 720};

ui::Id under(ui::Id id, std::initializer_list<std::string_view> path) {
  for (std::string_view key : path) id = ui::ui_id_with(id, key);
  return id;
}
ui::Id dialog_part(std::initializer_list<std::string_view> path) { return under(themes_popup_id(), path); }
ui::Id theme_row(std::size_t i) { return ui::ui_id_indexed(dialog_part({"body", "list"}), "theme", i); }
ui::Id combo(std::string_view row) { return dialog_part({"body", "editor", row, "combo"}); }
ui::Id menu_row(std::string_view menu, std::size_t row) {
  return ui::ui_id_number(ui::ui_id_with(ui::ui_id_with(themes_popup_id(), menu), "rows"), row);
}

void frames(AppState& state, int count = 2) {
  for (int i = 0; i < count; ++i) bt::frame(state, kWindow);
}
void click(AppState& state, ui::Id id) {
  bt::click(state.ui, id);
  frames(state);
}
// What the frames queued, run as the frame runs it after presenting.
void run_queued(AppState& state) {
  std::vector<ActionRecord> taken = std::move(state.outcomes);
  state.outcomes.clear();
  run_action_queue(state, taken);
}

notebook::Theme custom(std::string id, std::string name) {
  notebook::Theme theme = notebook::builtin_themes()[1];
  theme.id = std::move(id);
  theme.name = std::move(name);
  theme.modified = 5;
  return theme;
}

// The open notebook's themes, held in its cache as if just read.
void hold_themes(AppState& state, notebook::ThemeSet set) {
  *state.open_library->themes_cache->lock() =
      ThemesRead{std::chrono::steady_clock::now(), std::make_shared<const notebook::ThemeSet>(std::move(set))};
}

// Waits (10 s at most) until the open notebook's theme saves have landed.
bool themes_saved(const AppState& state) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    {
      auto unsaved = state.open_library->unsaved_themes->lock();
      if (unsaved->themes.empty() && unsaved->assignments.empty()) return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

notebook::ThemeSet stored_themes(const bt::WorkNotebook& book, const std::string& reader) {
  auto listed = notebook::list_notebook_folder(book.work, (book.folder / reader).string());
  EXPECT_TRUE(listed.has_value());
  if (!listed) return {};
  auto read = notebook::read_themes(*listed->storage);
  EXPECT_TRUE(read.has_value());
  return read ? *read : notebook::ThemeSet{};
}

// The shown page's identities as themes name them.
struct ShownScopes {
  notebook::Scope page, section;
};
ShownScopes shown_scopes(const AppState& state) {
  const std::optional<LibraryKey> section = find_library_section(*state.open_library, "Plans.one");
  EXPECT_TRUE(section.has_value());
  return {notebook::page_scope(state.section_view->current_page->guid.bytes),
          notebook::section_scope(section.value_or(LibraryKey{}))};
}

TEST(ThemesInForce, ThePagesThenTheSectionsThenTheNotebooksAssignment) {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  const ShownScopes at = shown_scopes(state);
  const notebook::Scope whole = notebook::scope::Notebook{};
  notebook::Theme gone = custom("gone", "Gone");
  gone.deleted = true;
  const struct {
    const char* name;
    std::vector<notebook::Assignment> assignments;
    const char* assigned;  // "-": none
  } cases[] = {
      {"no assignment at all", {}, "-"},
      {"the page's No Theme hands on to its section", {{at.page, std::nullopt, 2}, {at.section, "manuscript", 1}},
       "manuscript"},
      {"the page's own over the section's and the notebook's",
       {{whole, "modern", 1}, {at.section, "manuscript", 1}, {at.page, "editorial", 1}}, "editorial"},
      {"a deleted theme counts as none", {{at.page, "gone", 2}, {whole, "modern", 1}}, "modern"},
      {"an id no theme has counts as none", {{at.section, "lost", 2}, {whole, "mine", 1}}, "mine"},
      {"another page's assignment is not this one's",
       {{notebook::page_scope(notebook::ScopeIdentity{1}), "modern", 1}}, "-"},
  };
  for (const auto& c : cases) {
    hold_themes(state, notebook::ThemeSet{{custom("mine", "Mine"), gone}, c.assignments});
    const std::optional<notebook::Theme> theme = assigned_theme(state);
    EXPECT_EQ(theme ? theme->id : "-", c.assigned) << c.name;
    EXPECT_EQ(current_theme(state).id, theme ? theme->id : "classic") << c.name;
  }
  // The Style command's definition is the theme's style.
  hold_themes(state, notebook::ThemeSet{{}, {{whole, "modern", 1}}});
  const onestore::Definition h1 = current_theme_style(state, "h1");
  EXPECT_EQ(h1, notebook::style_definition("h1", notebook::builtin_themes()[3].styles.at("h1")));
}

TEST(ThemesInForce, WhatEachThemeCommandAssignsTo) {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  const ShownScopes at = shown_scopes(state);
  const struct {
    ThemeScope kind;
    notebook::Scope scope;
  } cases[] = {{ThemeScope::Page, at.page}, {ThemeScope::Section, at.section},
               {ThemeScope::Notebook, notebook::scope::Notebook{}}};
  for (const auto& c : cases) {
    const std::optional<ThemeScopeKey> key = theme_scope_key(state, c.kind);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->scope, c.scope);
    EXPECT_TRUE(command_state(state, Command::theme(c.kind), {}).enabled);
  }
  // A section on its own has no themes.
  auto alone = bt::headless_state(false);
  EXPECT_FALSE(theme_scope_key(*alone, ThemeScope::Notebook).has_value());
  EXPECT_FALSE(command_state(*alone, Command::theme(ThemeScope::Notebook), {}).enabled);
}

// The dialog for a section without its own assignment starts on Classic; a change to a built-in theme
// edits a copy "My …"; Duplicate and Cancel leave the notebook as it was.
TEST(ThemeDialogRuns, ABuiltInThemeIsChangedThroughACopyAndCancelKeepsNothing) {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  hold_themes(state, notebook::ThemeSet{{}, {{notebook::scope::Notebook{}, "editorial", 1}}});
  ASSERT_TRUE(execute_command(state, Command::theme(ThemeScope::Section)));
  frames(state);
  ASSERT_TRUE(state.theme_dialog.has_value());
  EXPECT_EQ(state.theme_dialog->selected, 0u) << "Classic: the section names no theme";
  EXPECT_FALSE(command_state(state, Command::theme(ThemeScope::Page), {}).enabled) << "a dialog is open";

  click(state, theme_row(2));
  ASSERT_EQ(state.theme_dialog->selected, 2u);
  click(state, combo("size"));
  ASSERT_TRUE(ui::ui_popup_is_open(state.ui, under(themes_popup_id(), {"sizes"})));
  click(state, menu_row("sizes", 0));  // 8 points
  const ThemeDialog& dialog = *state.theme_dialog;
  ASSERT_EQ(dialog.themes.size(), 5u);
  EXPECT_EQ(dialog.selected, 4u);
  EXPECT_EQ(dialog.themes[4].name, "My Editorial");
  EXPECT_TRUE(dialog.themes[4].id.ends_with("-4")) << dialog.themes[4].id;
  EXPECT_EQ(dialog.themes[4].styles.at("h1").size, 8.0f);
  EXPECT_EQ(dialog.themes[2], notebook::builtin_themes()[2]) << "Editorial stays as it was";
  EXPECT_EQ(dialog.changed, std::vector<std::string>{dialog.themes[4].id});

  click(state, dialog_part({"body", "list", "list buttons", "duplicate"}));
  EXPECT_EQ(state.theme_dialog->themes.size(), 6u);
  EXPECT_EQ(state.theme_dialog->themes[5].name, "My Editorial Copy");
  click(state, dialog_part({"buttons", "cancel"}));
  EXPECT_FALSE(state.theme_dialog.has_value());
  EXPECT_TRUE(themes_saved(state)) << "nothing to save";
  EXPECT_FALSE(std::filesystem::exists(book.folder / "Work" / ".quillmere" / "themes.json"));
}

// Apply at the page's scope: the assignment is in the themes file, and the page, read back from its
// section file, carries the theme's styles.
TEST(ThemeDialogRuns, ApplyRestylesThePageAsItsFileHoldsIt) {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  open_theme_dialog(state, ThemeScope::Page);
  frames(state);
  click(state, theme_row(1));
  click(state, dialog_part({"buttons", "apply"}));
  EXPECT_FALSE(state.theme_dialog.has_value());
  run_queued(state);
  ASSERT_TRUE(themes_saved(state));
  const ShownScopes at = shown_scopes(state);
  const notebook::ThemeSet stored = stored_themes(book, "reader");
  ASSERT_EQ(stored.assignments.size(), 1u);
  EXPECT_EQ(stored.assignments[0].scope, at.page);
  EXPECT_EQ(stored.assignments[0].theme, "manuscript");
  EXPECT_TRUE(stored.themes.empty()) << "a built-in theme is never stored";

  const notebook::ThemeStyle title = notebook::builtin_themes()[1].styles.at("PageTitle");
  ASSERT_TRUE(state.canvas->editor.paragraph_styles.contains("PageTitle")) << "the editor styles new text by it";
  book.wait_published();
  const std::filesystem::path file = book.folder / "Work" / "Plans.one";
  auto reopened = notebook::open_standalone_section(file.string(), (book.folder / "reopened").string(), std::nullopt,
                                                    nullptr);
  ASSERT_TRUE(reopened.has_value());
  auto page = notebook::load_page(*reopened, *state.section_view->current_page);
  ASSERT_TRUE(page.has_value());
  std::size_t titled = 0;
  for (const auto& [identity, definition] : page->definitions) {
    const auto* style = std::get_if<onestore::kind::Style>(&definition.kind);
    if (!style || style->name != "PageTitle") continue;
    ++titled;
    const onestore::Format themed = notebook::style_definition("PageTitle", title).format;
    EXPECT_EQ(definition.format.font, themed.font);
    EXPECT_EQ(definition.format.font_size, themed.font_size);
    EXPECT_EQ(definition.format.bold, themed.bold);
  }
  EXPECT_GE(titled, 1u);
  auto again = restyle_ops(*page, notebook::theme_definitions(notebook::builtin_themes()[1]));
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->empty()) << "showing the page again restyles nothing";
}

// The page's stored "PageTitle" definitions as its file holds them, read as another reader would.
std::vector<onestore::Definition> title_styles_in_file(const bt::WorkNotebook& book, const std::string& reader) {
  book.wait_published();
  const std::filesystem::path file = book.folder / "Work" / "Plans.one";
  auto opened = notebook::open_standalone_section(file.string(), (book.folder / reader).string(), std::nullopt, nullptr);
  EXPECT_TRUE(opened.has_value());
  if (!opened) return {};
  auto page = notebook::load_page(*opened, *book.state->section_view->current_page);
  EXPECT_TRUE(page.has_value());
  std::vector<onestore::Definition> titles;
  if (page)
    for (const auto& [identity, definition] : page->definitions)
      if (const auto* style = std::get_if<onestore::kind::Style>(&definition.kind); style && style->name == "PageTitle")
        titles.push_back(definition);
  return titles;
}

// A restyle is one step of the undo history: one Undo gives the page its styles back, one Redo the
// theme's again, and showing the page again does not undo the Undo.
TEST(ThemeDialogRuns, OneUndoTakesARestyleBack) {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  const std::vector<onestore::Definition> plain = title_styles_in_file(book, "reader-0");
  ASSERT_FALSE(plain.empty());
  const std::map<std::string, onestore::Definition> manuscript =
      notebook::theme_definitions(notebook::builtin_themes()[1]);
  const auto themed = [&](const std::vector<onestore::Definition>& titles) {
    return std::ranges::all_of(titles, [&](const onestore::Definition& d) {
      return definition_holds(d, manuscript.at("PageTitle"));
    });
  };
  ASSERT_FALSE(themed(plain));
  open_theme_dialog(state, ThemeScope::Page);
  frames(state);
  click(state, theme_row(1));
  click(state, dialog_part({"buttons", "apply"}));
  run_queued(state);
  ASSERT_TRUE(themes_saved(state));
  EXPECT_TRUE(themed(title_styles_in_file(book, "reader-1")));

  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Undo));
  frames(state);
  run_queued(state);
  const std::vector<onestore::Definition> undone = title_styles_in_file(book, "reader-2");
  ASSERT_EQ(undone.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_TRUE(definition_holds(undone[i], plain[i])) << i;
  EXPECT_FALSE(themed(undone));

  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Redo));
  frames(state);
  run_queued(state);
  EXPECT_TRUE(themed(title_styles_in_file(book, "reader-3")));
}

// Delete on the notebook's own theme, then Apply with Classic: the file gains the tombstone and the
// notebook's assignment names Classic.
TEST(ThemeDialogRuns, ADeletedThemeIsStoredAsATombstone) {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  hold_themes(state, notebook::ThemeSet{{custom("mine", "Mine")}, {{notebook::scope::Notebook{}, "mine", 1}}});
  open_theme_dialog(state, ThemeScope::Notebook);
  frames(state);
  ASSERT_EQ(state.theme_dialog->selected, 4u) << "the notebook's own assignment";
  click(state, dialog_part({"body", "list", "list buttons", "delete"}));
  EXPECT_EQ(state.theme_dialog->themes.size(), 4u);
  EXPECT_EQ(state.theme_dialog->selected, 0u);
  click(state, dialog_part({"buttons", "apply"}));
  ASSERT_TRUE(themes_saved(state));
  const notebook::ThemeSet stored = stored_themes(book, "reader");
  ASSERT_EQ(stored.themes.size(), 1u);
  EXPECT_EQ(stored.themes[0].id, "mine");
  EXPECT_TRUE(stored.themes[0].deleted);
  ASSERT_EQ(stored.assignments.size(), 1u);
  EXPECT_EQ(stored.assignments[0].theme, "classic");
}

// The preview is 1.2 times the style's size, within 10 and the largest size the caller allows.
TEST(ThemeDialogRuns, PreviewSizes) {
  const struct {
    float size, largest, shown;
  } cases[] = {{72, 26, 26}, {72, 24, 24}, {8, 24, 10}, {15, 24, 18}, {12, 5, 10}};
  for (const auto& c : cases) {
    notebook::ThemeStyle style;
    style.size = c.size;
    EXPECT_EQ(style_preview_size(style, c.largest), c.shown) << c.size << " within " << c.largest;
  }
}

// What a stored definition must hold for a theme's to need no restyle.
TEST(ThemeRestyle, AStoredStyleHoldsWhatTheThemesSets) {
  onestore::Format wanted;
  wanted.font = "Georgia";
  wanted.space_before = 7.0f;
  const onestore::Definition themed{onestore::kind::Style{"h2", "p"}, wanted};
  const auto with = [&](auto change) {
    onestore::Definition d = themed;
    d.format.space_before = (7.0f / 36.0f) * 36.0f;  // as the store keeps it
    change(d);
    return d;
  };
  const struct {
    const char* name;
    onestore::Definition stored;
    bool holds;
  } cases[] = {
      {"the same, spacing as the store keeps it", with([](onestore::Definition&) {}), true},
      {"more set than the theme asks", with([](onestore::Definition& d) { d.format.underline = true; }), true},
      {"another font", with([](onestore::Definition& d) { d.format.font = "Arial"; }), false},
      {"no spacing stored", with([](onestore::Definition& d) { d.format.space_before.reset(); }), false},
      {"another next style", with([](onestore::Definition& d) { d.kind = onestore::kind::Style{"h2", std::nullopt}; }),
       false},
      {"a list, not a style", with([](onestore::Definition& d) { d.kind = onestore::kind::List{}; }), false},
  };
  for (const auto& c : cases) EXPECT_EQ(definition_holds(c.stored, themed), c.holds) << c.name;
}

// Right from Normal reaches the first Theme item, which opens the dialog for the page; the keys stop
// at both ends.
TEST(StylesGallery, TheKeysWalkTheStylesIntoTheThemeItems) {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  const ui::Id popup = popup_id("styles");
  ui::ui_open_popup(state.ui, popup);
  frames(state);
  const auto highlighted = [&] { return ui::ui_open_popup_entry(state.ui, popup).highlighted; };
  for (int i = 0; i < 16; ++i) bt::key(state.ui, draw::NamedKey::ArrowLeft);
  frames(state, 1);
  EXPECT_EQ(highlighted(), 0u) << "Left stops at the first cell";
  for (int i = 0; i < 16; ++i) bt::key(state.ui, draw::NamedKey::ArrowRight);
  frames(state, 1);
  EXPECT_EQ(highlighted(), 13u) << "Right stops at the last";
  for (int i = 0; i < 3; ++i) bt::key(state.ui, draw::NamedKey::ArrowUp);
  frames(state, 1);
  EXPECT_EQ(highlighted(), 10u);
  bt::key(state.ui, draw::NamedKey::ArrowRight);
  bt::key(state.ui, draw::NamedKey::Enter);
  frames(state, 1);
  EXPECT_FALSE(ui::ui_popup_is_open(state.ui, popup));
  run_queued(state);
  ASSERT_TRUE(state.theme_dialog.has_value());
  EXPECT_EQ(state.theme_dialog->kind, ThemeScope::Page);
}

// A save the notebook refuses is told with the message dialog, and the change stays on screen.
using ThemeSaveFailure = desktop_testing::StandInTest;
TEST_F(ThemeSaveFailure, IsToldAndTheChangeIsKept) {
  bt::WorkNotebook book;
  AppState& state = *book.state;
  { std::ofstream(book.folder / "Work" / ".quillmere") << "in the way"; }
  ::testing::internal::CaptureStderr();  // the themes cannot be read either
  open_theme_dialog(state, ThemeScope::Notebook);
  frames(state);
  click(state, theme_row(3));
  click(state, dialog_part({"buttons", "apply"}));
  const desktop_testing::StandInCalls shown = calls_when(1);
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].size(), 5u);
  EXPECT_EQ(shown[0][0], "--warning");
  EXPECT_EQ(shown[0][1], "--title=Couldn't save the themes");
  EXPECT_GT(shown[0][2].size(), std::string("--text=").size()) << "the reason";
  ::testing::internal::CaptureStderr();
  const auto later = notebook_themes(*state.open_library, std::chrono::steady_clock::now() + 2 * kThemesCacheLife);
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_EQ(later->assignments.size(), 1u);
  EXPECT_EQ(later->assignments[0].theme, "modern");
}

// --- Snapshots ---

TEST(ThemeSnapshots, TheDialogAndTheGallery) {
  for (const bool dark : {false, true}) {
    const std::string mode = dark ? "dark" : "light";
    bt::TempFolder folder;
    bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}});
    auto state = bt::headless_state(dark);
    state->cache_dir = folder / "cache";
    bt::show_notebook(*state, (folder / "Work").string());
    bt::settle(*state, kWindow, 1);
    open_theme_dialog(*state, ThemeScope::Section);
    bt::settle(*state, kWindow, 1);
    EXPECT_TRUE(bt::matches_app_reference("themes-dialog-" + mode, bt::drawn(*state, kWindow, 1)));
    click(*state, dialog_part({"buttons", "cancel"}));
    ui::ui_open_popup(state->ui, popup_id("styles"));
    bt::settle(*state, kWindow, 1);
    EXPECT_TRUE(bt::matches_app_reference("styles-gallery-" + mode, bt::drawn(*state, kWindow, 1)));
  }
}

}  // namespace themes_test
}  // namespace
