// The navigation context menu's rows and what they queue, and renaming pages and sections in place.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/views/dialogs/notebook_properties.hpp"
#include "quillmere/app/views/navigation/navigation_menu.hpp"
#include "quillmere/app/commands/rename.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/page/page_rows.hpp"
#include "quillmere/app/views/page_list/page_list.hpp"
#include "quillmere/app/state/rename_openers.hpp"
#include "quillmere/app/views/shell/sync_icons.hpp"
#include "quillmere/app/views/sync/sync_panel.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

namespace quillmere {
namespace {

namespace bt = body_testing;

class NavigationMenu : public ::testing::Test {
 protected:
  bt::TempFolder folder;
  std::unique_ptr<AppState> state = bt::headless_state(false);
  std::string notebook;
  const ui::WindowSize size{1180, 760};

  void SetUp() override {
    bt::write_notebook(folder, "Work", {{"Alpha.one", "One", 0x00E4A88A}, {"Beta.one", "Two", 0x0092E7AD}});
    notebook = (folder / "Work").string();
    state->cache_dir = folder / "cache";
    state->history.run_jobs_in_place = true;
    bt::show_notebook(*state, notebook);
    bt::settle(*state, size, 1);
  }
  onestore::ExGuid first_page() const { return state->section_view->pages.front().page; }
  std::string first_title() const { return state->section_view->pages.front().title; }
  NavigationTarget page_target() const {
    return {TargetKind::Page, notebook, "Alpha.one", first_page(), "One"};
  }
  NavigationTarget notebook_target() const { return {TargetKind::Notebook, notebook, "", std::nullopt, "Work"}; }
  // The label of the open context menu's row `i` as the last frame declared it.
  std::string menu_row(std::size_t i) const {
    const ui::Id row = ui::ui_id_number(ui::ui_id_with(context_menu_id(), "rows"), i);
    const ui::AccessUpdate tree = ui::ui_access_tree(state->ui, "", 1);
    const auto node = std::ranges::find_if(tree.nodes, [&](const auto& entry) { return entry.first == row; });
    return node == tree.nodes.end() ? std::string() : node->second.label.value_or("");
  }
  // The section's colour as the notebook's files record it, read afresh (0x00BBGGRR).
  std::optional<std::uint32_t> stored_colour(const std::string& file) const {
    auto listed = notebook::list_notebook_folder(notebook, (folder / "reader").string());
    EXPECT_TRUE(listed.has_value());
    if (!listed) return std::nullopt;
    auto section = notebook::find_section(*listed, file);
    EXPECT_TRUE(section.has_value());
    if (!section) return std::nullopt;
    const auto* readable = std::get_if<notebook::section_state::Readable>(&(*section)->state);
    EXPECT_NE(readable, nullptr);
    return readable ? readable->color : std::nullopt;
  }
};

// The rows as text: a separator above as "-", a disabled row in brackets, a sub-menu row ending ">".
std::vector<std::string> described(const std::vector<NavigationEntry>& rows) {
  std::vector<std::string> out;
  for (const NavigationEntry& row : rows) {
    std::string text = row.label + (row.submenu != NavigationSubmenu::None ? ">" : "");
    if (!row.enabled) text = "(" + text + ")";
    out.push_back((row.separator_before ? "-" : "") + text);
  }
  return out;
}

// The desktop's dialog program stood in for while a test runs: each question answered by `status` (0
// continues), every call logged.
class DialogStandIn {
 public:
  DialogStandIn(const bt::TempFolder& folder, int status) : log_((folder / "standin.log").string()) {
    if (const char* program = std::getenv("QUILLMERE_DIALOG_PROGRAM")) program_ = program;
    ::setenv("QUILLMERE_DIALOG_PROGRAM", (std::string(QUILLMERE_TESTDATA) + "/desktop/dialog-standin").c_str(), 1);
    ::setenv("QUILLMERE_STANDIN_STATUS", std::to_string(status).c_str(), 1);
    ::setenv("QUILLMERE_STANDIN_LOG", log_.c_str(), 1);
  }
  ~DialogStandIn() {
    if (program_) ::setenv("QUILLMERE_DIALOG_PROGRAM", program_->c_str(), 1);
    else ::unsetenv("QUILLMERE_DIALOG_PROGRAM");
    ::unsetenv("QUILLMERE_STANDIN_STATUS");
    ::unsetenv("QUILLMERE_STANDIN_LOG");
  }
  std::string asked() const {
    std::ifstream in(log_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::string log_;
  std::optional<std::string> program_;
};

TEST_F(NavigationMenu, EachKindOfItemHasItsRowsInOrder) {
  using Rows = std::vector<std::string>;
  const Rows page_rows = {"Rename", "Delete", "Move to Section>", "-Copy Link to Page", "-New Page", "New Subpage",
                          "-Theme…"};
  Rows shown_page = page_rows;
  // The first page: nothing before it to go under, already at the top level, no versions stored.
  for (const char* more : {"-(Make Subpage)", "(Promote Subpage)", "-(Show Page Versions)"}) shown_page.push_back(more);
  struct Case {
    TargetKind kind;
    std::string path;
    Rows rows;
  };
  const std::vector<Case> cases = {
      {TargetKind::Notebook,
       "",
       {"Rename…", "Save As…", "(Sync This Notebook Now)", "Close This Notebook", "-Copy Link to Notebook",
        "-New Section", "New Section Group", "New Notebook…", "-(Mark Notebook as Read)", "-(Move Up)",
        "(Move Down)", "-Open Notebook Folder", "Theme…", "-Notebook Recycle Bin", "Properties…",
        "-New iCloud Notebook…"}},
      // The shown section prints and exports; another section's menu does not.
      {TargetKind::Section,
       "Alpha.one",
       {"Rename", "Save As…", "Delete", "(Move>)", "-New Section", "New Section Group",
        "-Password Protect This Section…", "Section Color>", "Show in Files", "Theme…", "-Export as PDF…",
        "Print…"}},
      {TargetKind::Section,
       "Beta.one",
       {"Rename", "Save As…", "Delete", "(Move>)", "-New Section", "New Section Group",
        "-Password Protect This Section…", "Section Color>", "Show in Files", "Theme…", "-(Export as PDF…)",
        "(Print…)"}},
      // Not listed by the notebook: no file to keep a colour in.
      {TargetKind::Section,
       "Gone.one",
       {"Rename", "Save As…", "Delete", "(Move>)", "-New Section", "New Section Group",
        "-Password Protect This Section…", "(Section Color>)", "Show in Files", "Theme…", "-(Export as PDF…)",
        "(Print…)"}},
      // Out of the bin a section goes back to the top level.
      {TargetKind::Section,
       "OneNote_RecycleBin/Old.one",
       {"Save As…", "Restore To>", "-Empty Recycle Bin", "-(Section Color>)"}},
      // A group at the top level has no other group to move into.
      {TargetKind::Group, "Trips", {"Rename", "Delete", "(Move>)", "-New Section", "New Section Group"}},
      {TargetKind::Group, "Trips/Far", {"Rename", "Delete", "Move>", "-New Section", "New Section Group"}},
      {TargetKind::Page, "Alpha.one", shown_page},
      // A page of a section not shown has no level or versions to show.
      {TargetKind::Page, "Beta.one", page_rows},
      {TargetKind::Page, "OneNote_RecycleBin/OneNote_DeletedPages.one", {"Delete", "-Restore To>", "Copy To>"}},
      {TargetKind::RecentPlace, "", {"Remove from Recent"}},
      {TargetKind::SavedServer, "", {"Remove from Recent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    NavigationTarget target{c.kind, notebook, c.path, std::nullopt, ""};
    if (c.kind == TargetKind::Page) target.page = first_page();
    EXPECT_EQ(described(navigation_menu(*state, target)), c.rows);
  }
  // A page moves to the notebook's other sections only; a group inside another to the top level.
  EXPECT_EQ(navigation_destinations(*state, page_target()), (std::vector<std::string>{"Beta.one"}));
  EXPECT_EQ(navigation_destinations(*state, {TargetKind::Group, notebook, "Trips/Far", std::nullopt, ""}),
            (std::vector<std::string>{""}));
}

TEST_F(NavigationMenu, ANotebookOnAServerCannotShowItsFolder) {
  for (const auto& [location, enabled] :
       std::vector<std::pair<std::string, bool>>{{"smb://nas/share/Work", false}, {notebook, true}}) {
    const auto rows = navigation_menu(*state, {TargetKind::Notebook, location, "", std::nullopt, ""});
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[11].label, "Open Notebook Folder");
    EXPECT_EQ(rows[11].enabled, enabled) << location;
    const auto section = navigation_menu(*state, {TargetKind::Section, location, "Beta.one", std::nullopt, ""});
    EXPECT_EQ(section[8].label, "Show in Files");
    EXPECT_EQ(section[8].enabled, enabled) << location;
  }
}

TEST_F(NavigationMenu, SubpageRowsFollowThePageLevels) {
  // Levels 1, 2, 2, 3 in the shown list; the versions of the fourth page listed and shown.
  std::vector<onestore::PageListEntry> pages;
  for (std::uint32_t i = 0; const std::uint32_t level : {1u, 2u, 2u, 3u}) {
    onestore::ExGuid id = first_page();
    id.n = 100 + i++;
    pages.push_back({"Page", id, level});
  }
  state->section_view->pages = pages;
  struct Case {
    std::size_t page;
    bool make, promote;
  };
  const Case cases[] = {{0, false, false}, {1, false, true}, {2, true, true}, {3, false, true}};
  for (const Case& c : cases) {
    const auto rows = navigation_menu(*state, {TargetKind::Page, notebook, "Alpha.one", pages[c.page].page, ""});
    ASSERT_EQ(rows.size(), 10u) << c.page;
    EXPECT_EQ(rows[7].enabled, c.make) << "Make Subpage of page " << c.page;
    EXPECT_EQ(rows[8].enabled, c.promote) << "Promote Subpage of page " << c.page;
  }
  // Making the third page a subpage puts it a level down where it stands; promoting the fourth, up.
  const NavigationTarget third{TargetKind::Page, notebook, "Alpha.one", pages[2].page, ""};
  const NavigationTarget fourth{TargetKind::Page, notebook, "Alpha.one", pages[3].page, ""};
  ASSERT_TRUE(run_navigation_action(*state, third, navigation_action::MakeSubpage{}).has_value());
  ASSERT_TRUE(run_navigation_action(*state, fourth, navigation_action::PromoteSubpage{}).has_value());
  // A level past 3 makes no placement.
  ASSERT_TRUE(run_navigation_action(*state, fourth, navigation_action::MakeSubpage{}).has_value());
  ASSERT_EQ(state->outcomes.size(), 2u);
  const std::pair<onestore::ExGuid, std::uint32_t> placed[] = {{pages[2].page, 3}, {pages[3].page, 2}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto* reorder = std::get_if<action::ReorderPages>(&state->outcomes[i]);
    ASSERT_NE(reorder, nullptr);
    ASSERT_EQ(reorder->placements.size(), 1u);
    EXPECT_EQ(reorder->placements[0].space, placed[i].first);
    EXPECT_EQ(reorder->placements[0].level, placed[i].second);
  }
}

TEST_F(NavigationMenu, ChosenRowsQueueTheirWork) {
  DialogStandIn continues(folder, 0);
  namespace na = navigation_action;
  const NavigationTarget page = page_target();
  const NavigationTarget binned{TargetKind::Page, notebook, "OneNote_RecycleBin/OneNote_DeletedPages.one", first_page(), ""};
  const NavigationTarget beta{TargetKind::Section, notebook, "Beta.one", std::nullopt, "Beta"};
  const NavigationTarget inner{TargetKind::Section, notebook, "Trips/Far/Inn.one", std::nullopt, "Inn"};
  const NavigationTarget group{TargetKind::Group, notebook, "Trips/Far", std::nullopt, "Far"};
  const NavigationTarget book = notebook_target();
  using la = action::Library;
  struct Case {
    const char* name;
    NavigationTarget target;
    NavigationAction chosen;
    std::function<bool(const ActionRecord&)> queued;
  };
  const auto library = [](LibraryAction wanted) {
    return [wanted](const ActionRecord& record) {
      const auto* got = std::get_if<la>(&record);
      return got != nullptr && got->request == wanted;
    };
  };
  const std::vector<Case> cases = {
      {"a page moved", page, na::MoveTo{"Beta.one"},
       [&](const ActionRecord& r) {
         const auto* m = std::get_if<action::MovePageToSection>(&r);
         return m && m->target == "Beta.one" && m->page == first_page();
       }},
      {"a page deleted into the bin", page, na::Delete{},
       [](const ActionRecord& r) {
         const auto* d = std::get_if<action::DeletePages>(&r);
         return d && d->recycle_bin.has_value();
       }},
      {"a page of a section not shown: its section opened first", binned, na::Delete{},
       [](const ActionRecord& r) { return std::holds_alternative<action::Library>(r); }},
      {"a page copied", page, na::CopyTo{"Beta.one"},
       [](const ActionRecord& r) { return std::holds_alternative<action::CopyPageToSection>(r); }},
      {"a subpage under the page", page, na::NewSubpage{},
       [&](const ActionRecord& r) {
         const auto* c = std::get_if<action::CreatePage>(&r);
         return c && c->subpage && c->parent == first_page();
       }},
      {"versions shown", page, na::PageVersions{true},
       [&](const ActionRecord& r) {
         const auto* v = std::get_if<action::ShowPageVersions>(&r);
         return v && v->on && v->page == first_page();
       }},
      {"a section deleted", beta, na::Delete{}, library(library_action::DeleteSection{notebook, "Beta.one"})},
      {"a group deleted", group, na::Delete{}, library(library_action::DeleteSection{notebook, "Trips/Far"})},
      {"a section moved into a group", beta, na::MoveTo{"Trips"},
       library(library_action::MoveSection{notebook, "Beta.one", "Trips", std::nullopt})},
      {"a group moved to the top", group, na::MoveTo{""},
       library(library_action::MoveSection{notebook, "Trips/Far", "", std::nullopt})},
      {"a section beside a section", inner, na::NewSection{}, library(library_action::NewSection{notebook, "", "Trips/Far"})},
      {"a group beside a section", inner, na::NewSectionGroup{},
       library(library_action::NewSectionGroup{notebook, "", "Trips/Far"})},
      {"a section inside a group", group, na::NewSection{}, library(library_action::NewSection{notebook, "", "Trips/Far"})},
      {"a section at the top", book, na::NewSection{}, library(library_action::NewSection{notebook, "", ""})},
      {"a group at the top", book, na::NewSectionGroup{}, library(library_action::NewSectionGroup{notebook, "", ""})},
      {"a colour taken away", beta, na::SetColour{std::nullopt},
       library(library_action::SetSectionColour{notebook, "Beta.one", std::nullopt})},
      {"a new notebook", book, na::NewNotebook{},
       [](const ActionRecord& r) {
         const auto* run = std::get_if<action::Run>(&r);
         return run && run->command() && *run->command() == Command::NewNotebook;
       }},
      {"the notebook closed", book, na::Close{},
       [&](const ActionRecord& r) {
         const auto* c = std::get_if<action::CloseLibrary>(&r);
         return c && c->notebook == notebook;
       }},
  };
  for (const Case& c : cases) {
    state->outcomes.clear();
    ASSERT_TRUE(run_navigation_action(*state, c.target, c.chosen).has_value()) << c.name;
    ASSERT_EQ(state->outcomes.size(), 1u) << c.name;
    EXPECT_TRUE(c.queued(state->outcomes.front())) << c.name;
  }
  // Shown, a page of the bin goes for good (once the user agrees) and moves out to be restored.
  state->outcomes.clear();
  state->pending_page_action.reset();
  const std::string shown = std::exchange(state->section_view->path, notebook + "/" + binned.path);
  ASSERT_TRUE(run_navigation_action(*state, binned, na::Delete{}).has_value());
  ASSERT_TRUE(run_navigation_action(*state, binned, na::MoveTo{"Beta.one"}).has_value());
  state->section_view->path = shown;
  ASSERT_EQ(state->outcomes.size(), 2u);
  const auto* for_good = std::get_if<action::DeletePages>(&state->outcomes[0]);
  ASSERT_NE(for_good, nullptr);
  EXPECT_FALSE(for_good->recycle_bin.has_value());
  EXPECT_TRUE(std::holds_alternative<action::MovePageToSection>(state->outcomes[1]));

  const std::string asked = continues.asked();
  EXPECT_NE(asked.find("--text=Are you sure you want to move this section to this notebook's Recycle Bin?"),
            std::string::npos)
      << asked;
}

TEST_F(NavigationMenu, ADeleteCancelledLeavesTheSectionAndQueuesNothing) {
  DialogStandIn cancels(folder, 1);
  for (const NavigationTarget& target : {NavigationTarget{TargetKind::Section, notebook, "Beta.one", std::nullopt, ""},
                                         NavigationTarget{TargetKind::Group, notebook, "Trips", std::nullopt, ""}})
    ASSERT_TRUE(run_navigation_action(*state, target, navigation_action::Delete{}).has_value());
  EXPECT_TRUE(state->outcomes.empty());
  const std::string asked = cancels.asked();
  EXPECT_NE(asked.find("--title=Beta"), std::string::npos) << asked;
  EXPECT_NE(asked.find("--title=Trips"), std::string::npos) << asked;
  EXPECT_NE(asked.find("the sections in this section group"), std::string::npos) << asked;
  EXPECT_NE(asked.find("--ok-label=Delete"), std::string::npos) << asked;
}

TEST_F(NavigationMenu, ARowForAPageElsewhereWaitsUntilThatPageIsShown) {
  bt::add_page(folder / "Work" / "Beta.one", "Three", 9);
  const auto beta_pages = [&] {
    auto reader = notebook::open_standalone_section(notebook + "/Beta.one", (folder / "peek").string(), std::nullopt, nullptr);
    EXPECT_TRUE(reader.has_value());
    auto pages = notebook::list_section_pages(*reader);
    EXPECT_TRUE(pages.has_value());
    return pages ? *pages : std::vector<onestore::PageListEntry>{};
  };
  const std::vector<onestore::PageListEntry> before = beta_pages();
  ASSERT_EQ(before.size(), 2u);
  const NavigationTarget second{TargetKind::Page, notebook, "Beta.one", before[1].page, "Three"};
  ASSERT_TRUE(run_navigation_action(*state, second, navigation_action::Delete{}).has_value());
  ASSERT_TRUE(state->pending_page_action.has_value()) << "waits for the page";
  EXPECT_FALSE(std::ranges::any_of(state->outcomes, [](const ActionRecord& r) {
    return std::holds_alternative<action::DeletePages>(r);
  })) << "nothing deleted before the page is shown";
  // The section opens at the page; the frame after it runs the row's action.
  EXPECT_TRUE(state->pending_page_action.has_value()) << "still on its way";
  bt::run_queued_places(*state);
  ASSERT_EQ(bt::shown_page_title(*state), "Three");
  bt::frame(*state, size);
  EXPECT_FALSE(state->pending_page_action.has_value());
  const auto deleted = std::ranges::find_if(state->outcomes, [](const ActionRecord& r) {
    return std::holds_alternative<action::DeletePages>(r);
  });
  ASSERT_NE(deleted, state->outcomes.end());
  EXPECT_EQ(std::get<action::DeletePages>(*deleted).pages, std::vector{before[1].page});

  // Another page shown meanwhile: the row is dropped.
  state->outcomes.clear();
  const NavigationTarget alpha{TargetKind::Page, notebook, "Alpha.one", first_page(), "One"};
  ASSERT_TRUE(run_navigation_action(*state, alpha, navigation_action::NewSubpage{}).has_value());
  ASSERT_TRUE(state->pending_page_action.has_value());
  state->outcomes.clear();  // the opening never happens
  run_pending_page_action(*state);
  EXPECT_FALSE(state->pending_page_action.has_value());
  EXPECT_TRUE(state->outcomes.empty()) << "dropped";
}

TEST_F(NavigationMenu, LinksAndThemeScopesNameTheirItems) {
  const std::pair<std::string, std::string> links[] = {
      {"/home/ann/My Notes/Work", "onenote:////home/ann/My%20Notes/Work"},
      {"/n/a  b", "onenote:////n/a%20%20b"},
      {"/n/café+%", "onenote:////n/café+%"},
  };
  for (const auto& [path, link] : links) EXPECT_EQ(notebook_link(path), link);

  const auto notebook_scope = theme_scope_of(*state, notebook_target());
  ASSERT_TRUE(notebook_scope.has_value());
  EXPECT_EQ(notebook_scope->kind, 2);
  const auto section = theme_scope_of(*state, {TargetKind::Section, notebook, "Beta.one", std::nullopt, ""});
  ASSERT_TRUE(section.has_value());
  EXPECT_EQ(section->kind, 1);
  EXPECT_EQ(section->key.size(), 32u);
  EXPECT_EQ(section->key.find_first_not_of("0123456789abcdef"), std::string::npos);
  const auto page = theme_scope_of(*state, page_target());
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->kind, 0);
  EXPECT_EQ(page->key.substr(0, 8), "57a70001") << "the page's identity in stored order";
  EXPECT_FALSE(theme_scope_of(*state, {TargetKind::Section, notebook, "Gone.one", std::nullopt, ""}).has_value());
  EXPECT_FALSE(theme_scope_of(*state, {TargetKind::Page, notebook, "Beta.one", first_page(), ""}).has_value())
      << "a page the shown section does not list";
}

TEST_F(NavigationMenu, RecentPlacesAndSavedServersAreForgotten) {
  state->settings_path = folder / "settings.json";
  state->navigation.recent = {{notebook, "Alpha.one", first_page()}, {"/other", "A.one", {}}, {notebook, "Beta.one", {}}};
  state->settings.servers = {"smb://nas/a", "smb://nas/b"};
  ASSERT_TRUE(run_navigation_action(*state, {TargetKind::RecentPlace, notebook, "", std::nullopt, ""},
                                    navigation_action::Delete{})
                  .has_value());
  ASSERT_EQ(state->navigation.recent.size(), 1u);
  EXPECT_EQ(state->navigation.recent.front().notebook, "/other");
  ASSERT_TRUE(run_navigation_action(*state, {TargetKind::SavedServer, "smb://nas/b", "", std::nullopt, ""},
                                    navigation_action::Delete{})
                  .has_value());
  // A server no longer saved: nothing.
  ASSERT_TRUE(run_navigation_action(*state, {TargetKind::SavedServer, "smb://nas/z", "", std::nullopt, ""},
                                    navigation_action::Delete{})
                  .has_value());
  EXPECT_EQ(state->settings.servers, std::vector<std::string>{"smb://nas/a"});
  const std::vector<std::uint8_t> saved = bt::file_bytes(folder / "settings.json");
  const std::string text(saved.begin(), saved.end());
  EXPECT_NE(text.find("/other"), std::string::npos) << text;
  EXPECT_EQ(text.find("Beta.one"), std::string::npos) << "the notebook's places are gone from the file\n" << text;
  EXPECT_EQ(text.find("nas/b"), std::string::npos) << text;
}

// Each kind of menu as drawn, light and dark, over a small window showing the notebook.
TEST(NavigationMenuLook, EveryKindOfMenuLightAndDark) {
  const ui::WindowSize size{640, 480};
  for (const bool dark : {false, true}) {
    bt::TempFolder folder;
    bt::write_notebook(folder, "Work", {{"Alpha.one", "One", 0x00E4A88A}, {"Beta.one", "Two", 0x0092E7AD}});
    const std::string notebook = (folder / "Work").string();
    std::unique_ptr<AppState> state = bt::headless_state(dark);
    state->cache_dir = folder / "cache";
    bt::show_notebook(*state, notebook);
    bt::settle(*state, size, 1);
    const onestore::ExGuid page = state->section_view->pages.front().page;
    const std::pair<std::string, NavigationTarget> menus[] = {
        {"notebook", {TargetKind::Notebook, notebook, "", std::nullopt, "Work"}},
        {"group", {TargetKind::Group, notebook, "Trips/Far", std::nullopt, "Far"}},
        {"section", {TargetKind::Section, notebook, "Beta.one", std::nullopt, "Beta"}},
        {"page", {TargetKind::Page, notebook, "Alpha.one", page, "One"}},
        // A saved server's menu is the same one row.
        {"recent", {TargetKind::RecentPlace, notebook, "", std::nullopt, "Work"}},
    };
    for (const auto& [kind, target] : menus) {
      // The notebook's sync row as it reads working offline, which no timing changes.
      state->sync.offline = target.kind == TargetKind::Notebook;
      open_context_menu(*state, target, {40, 24});
      bt::settle(*state, size, 1);
      EXPECT_TRUE(bt::matches_app_reference("navigation-menu-" + kind + (dark ? "-dark" : "-light"),
                                            bt::drawn(*state, size, 1)))
          << kind;
      ui::ui_close_popups(state->ui, context_menu_id());
      bt::settle(*state, size, 1);
    }
  }
}

TEST_F(NavigationMenu, TheMenuRenamesAndForgetsItsItemWhenClosed) {
  const ui::Id rows = ui::ui_id_with(context_menu_id(), "rows");
  open_context_menu(*state, page_target(), {300, 200});
  bt::frame(*state, size);
  ASSERT_TRUE(ui::ui_popup_is_open(state->ui, context_menu_id()));
  bt::frame(*state, size);
  bt::click(state->ui, ui::ui_id_number(rows, 0));  // "Rename"
  bt::frame(*state, size);
  EXPECT_FALSE(state->context_menu.has_value());
  ASSERT_TRUE(state->rename.has_value());
  EXPECT_EQ(state->rename->field.text, "One");

  open_context_menu(*state, page_target(), {300, 200});
  bt::frame(*state, size);
  bt::key(state->ui, draw::NamedKey::Escape);
  bt::frame(*state, size);
  bt::frame(*state, size);
  EXPECT_FALSE(state->context_menu.has_value()) << "dismissed, the menu forgets its item";
  EXPECT_TRUE(state->outcomes.empty());
}

TEST_F(NavigationMenu, TheColourRowsCheckTheSectionsColour) {
  struct Case {
    const char* name;
    bool listed;
    std::optional<std::uint32_t> stored;
    std::vector<std::string> checked;
  };
  const std::vector<Case> cases = {
      {"no colour: None only", true, std::nullopt, {"None"}},
      {"a colour of the table: its row only", true, 0x92E7AD, {"Apple"}},
      {"the first colour of the table", true, 0xE4A88A, {"Blue"}},
      {"a colour outside the table: no row", true, 0x123456, {}},
      {"a section not listed: no row", false, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const std::vector<ui::MenuItem> rows = section_colour_rows(c.listed, c.stored, ui::theme_light());
    ASSERT_EQ(rows.size(), 17u) << c.name;
    EXPECT_EQ(rows.back().label, "None") << c.name;
    std::vector<std::string> checked;
    for (const ui::MenuItem& row : rows)
      if (row.checked == ui::CheckState::Checked) checked.push_back(std::string(row.label));
    EXPECT_EQ(checked, c.checked) << c.name;
  }
}

TEST_F(NavigationMenu, AColourChosenIsWrittenIntoTheSectionFileAndTheTabsFollow) {
  const NavigationTarget beta{TargetKind::Section, notebook, "Beta.one", std::nullopt, "Beta"};
  // The section's colour as the listing shows it, 0xRRGGBB.
  const auto shown = [&] { return state->library->sections.at(*section_index(*state->library, "Beta.one")).color; };
  struct Step {
    std::optional<std::uint32_t> colour;
  };
  for (const Step step : {Step{0x9795EE}, Step{std::nullopt}, Step{0xCABC4D}}) {
    ASSERT_TRUE(run_navigation_action(*state, beta, navigation_action::SetColour{step.colour}).has_value());
    bt::run_queued_places(*state);
    EXPECT_EQ(stored_colour("Beta.one"), step.colour);
    EXPECT_EQ(shown(), step.colour ? std::optional(stored_color_to_rgb(*step.colour)) : std::nullopt);
    EXPECT_EQ(bt::shown_page_title(*state), "One") << "the page shown stays";
  }
  EXPECT_TRUE(state->history.undo.empty()) << "a colour leaves no undo step";
  EXPECT_EQ(stored_colour("Alpha.one"), 0x00E4A88Au) << "only that section";
}

TEST_F(NavigationMenu, TheShownSectionsColourChangesAndItsEditsStay) {
  const NavigationTarget alpha{TargetKind::Section, notebook, "Alpha.one", std::nullopt, "Alpha"};
  start_rename(*state, rename_target::Page{first_page()});
  state->rename->field.text = "Plans";
  ASSERT_TRUE(finish_rename(*state, true).has_value());
  ASSERT_TRUE(run_navigation_action(*state, alpha, navigation_action::SetColour{0x6FF9F5}).has_value());
  bt::run_queued_places(*state);
  EXPECT_EQ(stored_colour("Alpha.one"), 0x6FF9F5u);
  // Once the section's worker has published its queue the file holds both.
  notebook::Section& open = *state->section_view->section;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    auto queued = notebook::queued_edits(open);
    ASSERT_TRUE(queued.has_value());
    if (queued->empty()) break;
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the queue was not published";
    notebook::section_request_wake(open);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(stored_colour("Alpha.one"), 0x6FF9F5u) << "the publication keeps the colour";
  auto reader = notebook::open_standalone_section(notebook + "/Alpha.one", (folder / "alone").string(), std::nullopt,
                                                  nullptr);
  ASSERT_TRUE(reader.has_value());
  auto pages = notebook::list_section_pages(*reader);
  ASSERT_TRUE(pages.has_value());
  ASSERT_FALSE(pages->empty());
  EXPECT_EQ(pages->front().title, "Plans") << "the section's queued title is kept";
}

TEST_F(NavigationMenu, TheNotebooksSyncRowOpensItsStatusWhereTheMenuWas) {
  const ui::Point anchor{320, 180};
  // The sections' workers go on meanwhile: the row shows the status of one of the frames.
  const std::string before = notebook_sync_summary(*state, notebook).value_or(SyncLook{}).title;
  open_context_menu(*state, notebook_target(), anchor);
  bt::frame(*state, size);
  bt::frame(*state, size);
  const std::string after = notebook_sync_summary(*state, notebook).value_or(SyncLook{}).title;
  EXPECT_TRUE(menu_row(0) == before || menu_row(0) == after) << "the status first: " << menu_row(0);
  EXPECT_EQ(menu_row(1), "Rename\u2026");
  bt::click(state->ui, ui::ui_id_number(ui::ui_id_with(context_menu_id(), "rows"), 0));
  bt::frame(*state, size);
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, context_menu_id()));
  EXPECT_FALSE(state->context_menu.has_value());
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, sync_status_popup_id()));
  EXPECT_EQ(state->sync.anchor, std::optional(anchor));
  EXPECT_EQ(state->sync.notebook, std::optional(notebook));
  EXPECT_TRUE(state->outcomes.empty()) << "no navigation action ran";
  bt::frame(*state, size);
  const std::optional<ui::Rect> panel = ui::ui_last_rect(state->ui, sync_status_popup_id());
  ASSERT_TRUE(panel.has_value());
  EXPECT_NEAR(panel->x0, anchor.x, 1.0f);
  EXPECT_NEAR(panel->y0, anchor.y, 1.0f);

  // Working offline the row says so.
  ui::ui_close_popups(state->ui, sync_status_popup_id());
  state->sync.offline = true;
  const std::optional<SyncLook> offline = notebook_sync_summary(*state, notebook);
  ASSERT_TRUE(offline.has_value());
  EXPECT_EQ(offline->title, "Offline");
  EXPECT_EQ(offline->icon, sync_icons::kOffline);
}

// With two notebooks open, the sync row is the shown notebook's alone: the other notebook's menu starts
// with its own rows rather than telling the shown one's status.
TEST_F(NavigationMenu, OnlyTheNotebookOfTheOpenSectionHasASyncRow) {
  bt::write_notebook(folder, "Home", {{"Garden.one", "Beds", std::nullopt}});
  const std::string home = (folder / "Home").string();
  bt::show_notebook(*state, home);
  bt::settle(*state, size, 1);
  ASSERT_EQ(state->open_libraries.size(), 2u);
  state->sync.offline = true;  // a status no timing changes
  struct Case {
    const char* name;
    std::string notebook;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"the notebook shown", home, "Offline", "Rename\u2026"},
      {"the other open notebook", notebook, "Rename\u2026", "Save As\u2026"},
  };
  for (const Case& c : cases) {
    open_context_menu(*state, {TargetKind::Notebook, c.notebook, "", std::nullopt, c.name}, {320, 180});
    bt::frame(*state, size);
    bt::frame(*state, size);
    EXPECT_EQ(menu_row(0), c.first) << c.name;
    EXPECT_EQ(menu_row(1), c.second) << c.name;
    ui::ui_close_popups(state->ui, context_menu_id());
    bt::frame(*state, size);
  }
}

TEST_F(NavigationMenu, ANotebookWithNoSectionOpenHasNoSyncRow) {
  std::optional<SectionView> kept = std::move(state->section_view);
  state->section_view.reset();
  open_context_menu(*state, notebook_target(), {320, 180});
  bt::frame(*state, size);
  bt::frame(*state, size);
  EXPECT_EQ(menu_row(0), "Rename\u2026");
  state->section_view = std::move(kept);
}

TEST_F(NavigationMenu, PropertiesOpenTheNotebooksDialog) {
  ASSERT_TRUE(run_navigation_action(*state, notebook_target(), navigation_action::Properties{}).has_value());
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, notebook_properties_popup_id()));
  ASSERT_TRUE(state->dialogs.notebook_properties.has_value());
  EXPECT_EQ(state->dialogs.notebook_properties->notebook.path, notebook);
  EXPECT_EQ(state->dialogs.notebook_properties->notebook.colour, 0x00E4A88Au);
}

TEST_F(NavigationMenu, ADoubleClickOnAPageRowStartsItsRename) {
  state->page_list_shown = true;
  bt::settle(*state, size, 1);
  const ui::Id row = page_row_id(page_list_panel_id(ui::ui_id_with(ui::kRootId, "frame")), first_page());
  bt::click(state->ui, row);
  bt::frame(*state, size);
  EXPECT_FALSE(state->rename.has_value()) << "one click selects";
  bt::click(state->ui, row);
  bt::frame(*state, size);
  ASSERT_TRUE(state->rename.has_value());
  EXPECT_EQ(state->rename->field.text, "One");
}

TEST(SectionRenameText, StartsWithTheFileNameLessItsEnding) {
  const std::pair<std::string, std::string> cases[] = {
      {"Notes.one", "Notes"}, {".one", ""}, {"Notes.ONE", "Notes.ONE"}, {"Trips/Far.one", "Far"}, {"one", "one"}};
  for (const auto& [path, text] : cases) EXPECT_EQ(section_rename_text(path), text) << path;
}

TEST_F(NavigationMenu, APageRenamedTakesTheTrimmedTitleAndUndoes) {
  start_rename(*state, rename_target::Page{first_page()});
  ASSERT_TRUE(state->rename.has_value());
  EXPECT_EQ(state->rename->field.text, "One");
  state->rename->field.text = "  Plans  ";
  ASSERT_TRUE(finish_rename(*state, true).has_value());
  EXPECT_FALSE(state->rename.has_value());
  EXPECT_EQ(state->ui.focused, page_node_id());
  EXPECT_EQ(first_title(), "Plans");
  auto stored = notebook::list_section_pages(*state->section_view->section);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->front().title, "Plans") << "through the section's own queue";

  ASSERT_TRUE(execute_command(*state, Command::Undo).has_value());
  bt::finish_jobs(*state);
  auto undone = notebook::list_section_pages(*state->section_view->section);
  ASSERT_TRUE(undone.has_value());
  EXPECT_EQ(undone->front().title, "One");
}

TEST_F(NavigationMenu, ACancelledOrBlankRenameChangesNothing) {
  for (const bool commit : {false, true}) {
    start_rename(*state, rename_target::Page{first_page()});
    state->rename->field.text = commit ? "   " : "Plans";
    ASSERT_TRUE(finish_rename(*state, commit).has_value());
    EXPECT_FALSE(state->rename.has_value());
    EXPECT_EQ(state->ui.focused, page_node_id()) << "focus goes back to the page";
    EXPECT_EQ(first_title(), "One");
    EXPECT_TRUE(state->outcomes.empty());
    EXPECT_TRUE(state->history.undo.empty());
  }
}

TEST_F(NavigationMenu, ASecondRenameReplacesTheFirst) {
  start_rename(*state, rename_target::Page{first_page()});
  state->rename->field.text = "Plans";
  start_rename(*state, rename_target::Section{"Beta.one", notebook, true});
  EXPECT_FALSE(state->rename.has_value());
  ASSERT_TRUE(state->section_rename.has_value()) << "the tab holds the field";
  EXPECT_EQ(state->section_rename->field.text, "Beta");
  ASSERT_TRUE(finish_rename(*state, false).has_value());
  EXPECT_FALSE(state->section_rename.has_value());
  EXPECT_EQ(first_title(), "One") << "the first was not committed";
}

TEST_F(NavigationMenu, APressAwayFromTheFieldCommitsIt) {
  const ui::Id strip = ui::ui_id_with(ui::kRootId, "sections");
  start_rename(*state, rename_target::Section{"Beta.one", notebook, true});
  bt::frame(*state, size);
  bt::frame(*state, size);
  ASSERT_TRUE(state->section_rename.has_value());
  ASSERT_TRUE(state->section_rename->field.field.has_value());
  state->section_rename->field.text = "Ideas";
  const std::optional<ui::Rect> field = ui::ui_last_rect(state->ui, *state->section_rename->field.field);
  ASSERT_TRUE(field.has_value());
  const ui::UiEvent press = ui::event::PointerButton{{}, ui::event::kPrimaryButton, true};
  state->ui.pointer_position = {field->x0 + 2, field->y0 + 2};
  finish_rename_on_press(*state, press);
  EXPECT_TRUE(state->section_rename.has_value()) << "a press on the field edits it";
  state->ui.pointer_position = bt::centre_of(state->ui, ui::ui_tab_id(strip, 0));
  finish_rename_on_press(*state, press);
  EXPECT_FALSE(state->section_rename.has_value());
  ASSERT_EQ(state->outcomes.size(), 1u);
  const auto* queued = std::get_if<action::Library>(&state->outcomes.front());
  ASSERT_NE(queued, nullptr);
  EXPECT_TRUE(std::holds_alternative<library_action::RenameSection>(queued->request));
}

TEST_F(NavigationMenu, RefusedNamesAndFailuresAreTold) {
  // A section named outside the tabs: a name the notebook cannot take keeps the field and says why.
  start_rename(*state, rename_target::Section{"Beta.one", notebook, false});
  ASSERT_TRUE(state->rename.has_value());
  state->rename->field.text = "a/b";
  EXPECT_FALSE(finish_rename(*state, true).has_value());
  ASSERT_TRUE(state->rename.has_value());
  EXPECT_TRUE(state->rename->problem.has_value());
  EXPECT_EQ(state->rename->field.text, "a/b") << "nothing typed is lost";
  EXPECT_TRUE(state->outcomes.empty());
  // The same name, spaces round it: nothing queued.
  state->rename->field.text = " Beta ";
  ASSERT_TRUE(finish_rename(*state, true).has_value());
  EXPECT_TRUE(state->outcomes.empty());
  // A new one goes to the notebook after the frame.
  start_rename(*state, rename_target::Section{"Beta.one", notebook, false});
  state->rename->field.text = "Ideas";
  ASSERT_TRUE(finish_rename(*state, true).has_value());
  ASSERT_EQ(state->outcomes.size(), 1u);
  const auto* queued = std::get_if<action::Library>(&state->outcomes.front());
  ASSERT_NE(queued, nullptr);
  const auto* renamed = std::get_if<library_action::RenameSection>(&queued->request);
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->name, "Ideas");

  // A page with no section open.
  start_rename(*state, rename_target::Page{first_page()});
  state->rename->field.text = "Plans";
  std::optional<SectionView> kept = std::move(state->section_view);
  state->section_view.reset();
  const auto failed = finish_rename(*state, true);
  state->section_view = std::move(kept);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "No section is open");
}

}  // namespace
}  // namespace quillmere
