// A notebook's own changes made from the window (a section renamed, made, deleted into the recycle bin,
// the sections put in another order), each undone and redone, with the notebook folder read back through
// the notebook library after every step; and the changes it refuses.
#include "quillmere/app/services/undo/notebook_jobs.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/views/dialogs/notebook_properties.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/library/opening.hpp"
#include "notebook/smb/tests/test_server.hpp"

namespace {
namespace notebook_undo_test {

namespace bt = quillmere::body_testing;
namespace fs = std::filesystem;
using namespace quillmere;
using Paths = std::vector<std::string>;

constexpr ui::WindowSize kWindow{900, 600};
const std::string kBin = "OneNote_RecycleBin";

// What the notebook folder holds, read afresh: the top level's sections with their names, and the
// sections in the recycle bin (its deleted-pages section left out).
struct Folder {
  Paths top;
  Paths names;
  Paths bin;
  friend bool operator==(const Folder&, const Folder&) = default;
  // The tabs the window shows for it while a section outside the recycle bin is shown: the top level's
  // names, none of the bin's.
  Paths tabs() const { return names; }
};

std::ostream& operator<<(std::ostream& out, const Folder& folder) {
  const auto list = [&](const Paths& paths) {
    out << "[";
    for (const std::string& path : paths) out << " " << path;
    out << " ]";
  };
  out << "top ";
  list(folder.top);
  out << " names ";
  list(folder.names);
  out << " bin ";
  list(folder.bin);
  return out;
}

// A notebook "Work" of the sections Plans, Ideas and Trips (or those given), shown at its first section,
// with the window's jobs carried out in place.
struct Window {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;
  std::string work;

  explicit Window(std::vector<bt::NotebookSection> sections = {{"Plans.one", "Plan", std::nullopt},
                                                               {"Ideas.one", "Idea", std::nullopt},
                                                               {"Trips.one", "Trip", std::nullopt}}) {
    bt::write_notebook(folder, "Work", sections);
    work = (folder / "Work").string();
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    state->user_name = "Ann";
    state->history.run_jobs_in_place = true;
    bt::show_notebook(*state, work);
    bt::frame(*state, kWindow);
  }

  Folder read_back() const {
    auto library = read_folder_library(work, (folder / "reading").string());
    EXPECT_TRUE(library.has_value()) << (library ? "" : library.error());
    Folder read;
    if (!library) return read;
    for (const SectionListing& row : library_sections(**library, "")) {
      read.top.push_back(row.path);
      read.names.push_back(row.name);
    }
    for (const SectionListing& row : library_sections(**library, kBin))
      if (!row.path.ends_with(notebook::kDeletedPagesFile)) read.bin.push_back(row.path);
    return read;
  }

  std::string shown() const {
    if (!state->section_view || !state->library) return "";
    return library_section_path(*state->library, state->section_view->path);
  }
  Paths tabs() const { return bt::tab_names(*state); }

  std::expected<void, std::string> run(LibraryAction request) {
    ActionRecord record = action::Library{std::move(request)};
    auto ran = run_body_action(*state, record);
    // A section the change opens does so on a worker job, which the next frames show.
    bt::frame(*state, kWindow);
    return ran;
  }
  std::expected<void, std::string> step(HistoryDirection direction) {
    auto stepped = undo_or_redo(*state, direction);
    bt::frame(*state, kWindow);
    return stepped;
  }
};

const Folder kStart{{"Plans.one", "Ideas.one", "Trips.one"}, {"Plans", "Ideas", "Trips"}, {}};

TEST(NotebookUndo, EachChangeIsUndoneAndRedone) {
  struct Case {
    const char* what;
    std::function<LibraryAction(const std::string& work)> change;
    Folder changed;
    std::string shown_changed;
    Folder undone;
    std::string shown_undone;
  };
  const std::vector<Case> cases{
      {"a section renamed",
       [](const std::string& w) { return library_action::RenameSection{w, "Ideas.one", "Notions"}; },
       {{"Plans.one", "Notions.one", "Trips.one"}, {"Plans", "Notions", "Trips"}, {}},
       "Plans.one",
       kStart,
       "Plans.one"},
      {"the shown section renamed",
       [](const std::string& w) { return library_action::RenameSection{w, "Plans.one", "Aims"}; },
       {{"Aims.one", "Ideas.one", "Trips.one"}, {"Aims", "Ideas", "Trips"}, {}},
       "Aims.one",
       kStart,
       "Plans.one"},
      {"the sections put in another order",
       [](const std::string& w) {
         return library_action::ReorderSections{w, "", {"Trips.one", "Plans.one", "Ideas.one"}};
       },
       {{"Trips.one", "Plans.one", "Ideas.one"}, {"Trips", "Plans", "Ideas"}, {}},
       "Plans.one",
       kStart,
       "Plans.one"},
      {"a section deleted into the recycle bin",
       [](const std::string& w) { return library_action::DeleteSection{w, "Ideas.one"}; },
       {{"Plans.one", "Trips.one"}, {"Plans", "Trips"}, {kBin + "/Ideas.one"}},
       "Plans.one",
       kStart,
       "Plans.one"},
      // The next section is shown; the one deleted comes back in its place without being shown again.
      {"the shown section deleted into the recycle bin",
       [](const std::string& w) { return library_action::DeleteSection{w, "Plans.one"}; },
       {{"Ideas.one", "Trips.one"}, {"Ideas", "Trips"}, {kBin + "/Plans.one"}},
       "Ideas.one",
       kStart,
       "Ideas.one"},
      // Undoing a new section keeps it in the recycle bin, and the notebook's first section is shown.
      {"a new section",
       [](const std::string& w) { return library_action::NewSection{w, "", ""}; },
       {{"Plans.one", "Ideas.one", "Trips.one", "New Section 1.one"}, {"Plans", "Ideas", "Trips", "New Section 1"}, {}},
       "New Section 1.one",
       {kStart.top, kStart.names, {kBin + "/New Section 1.one"}},
       "Plans.one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window window;
    AppState& state = *window.state;
    ASSERT_EQ(window.read_back(), kStart);
    auto changed = window.run(c.change(window.work));
    ASSERT_TRUE(changed.has_value()) << changed.error();
    bt::frame(state, kWindow);
    EXPECT_EQ(window.read_back(), c.changed);
    EXPECT_EQ(window.tabs(), c.changed.tabs()) << "the tab row follows";
    EXPECT_EQ(window.shown(), c.shown_changed);
    EXPECT_EQ(state.history.undo.size(), 1u);

    auto undone = window.step(HistoryDirection::Undo);
    ASSERT_TRUE(undone.has_value()) << undone.error();
    EXPECT_EQ(window.read_back(), c.undone);
    EXPECT_EQ(window.tabs(), c.undone.tabs());
    EXPECT_EQ(window.shown(), c.shown_undone);
    EXPECT_TRUE(state.history.undo.empty());
    EXPECT_EQ(state.history.redo.size(), 1u);
    EXPECT_EQ(state.history.in_flight, 0u);

    auto redone = window.step(HistoryDirection::Redo);
    ASSERT_TRUE(redone.has_value()) << redone.error();
    EXPECT_EQ(window.read_back(), c.changed) << "redone";
    EXPECT_EQ(window.tabs(), c.changed.tabs());
    EXPECT_EQ(state.history.undo.size(), 1u);
    EXPECT_TRUE(state.history.redo.empty());
  }
}

// Not the neighbour: the notebook's first section, whichever was shown.
TEST(NotebookUndo, DeletingTheShownSectionShowsTheNotebooksFirstSection) {
  Window window;
  ASSERT_TRUE(window.run(library_action::OpenSection{window.work, "Trips.one"}));
  ASSERT_EQ(window.shown(), "Trips.one");
  ASSERT_TRUE(window.run(library_action::DeleteSection{window.work, "Trips.one"}));
  EXPECT_EQ(window.read_back(), (Folder{{"Plans.one", "Ideas.one"}, {"Plans", "Ideas"}, {kBin + "/Trips.one"}}));
  EXPECT_EQ(window.shown(), "Plans.one");
  // A section that is not shown goes without the shown one being opened again.
  ASSERT_TRUE(window.run(library_action::OpenSection{window.work, "Ideas.one"}));
  const std::shared_ptr<notebook::Section> handle = window.state->section_view->section;
  ASSERT_TRUE(window.run(library_action::DeleteSection{window.work, "Plans.one"}));
  EXPECT_EQ(window.shown(), "Ideas.one");
  EXPECT_EQ(window.state->section_view->section, handle) << "kept open";
}

// The shown section inside a group that is renamed, then moved: it is shown from its new place, and the
// title typed into it just before is in its file there, its queue published before the folder went.
TEST(NotebookUndo, TheShownSectionFollowsItsGroupWithWhatWasTypedInIt) {
  Window window;
  AppState& state = *window.state;
  auto listed = notebook::list_notebook_folder(window.work, (window.folder / "making").string());
  ASSERT_TRUE(listed.has_value());
  for (const char* group : {"A", "G"}) ASSERT_TRUE(notebook::create_section_group(*listed, "", group).has_value());
  ASSERT_TRUE(notebook::create_section(*listed, "A", "S", bt::page_titled("Seed", 7)).has_value());
  auto fresh = reread_notebook_listing(state, window.work);
  ASSERT_TRUE(fresh.has_value()) << fresh.error();
  state.library = std::move(*fresh);
  ASSERT_TRUE(window.run(library_action::OpenSection{window.work, "A/S.one"}));
  ASSERT_EQ(window.shown(), "A/S.one");

  struct Case {
    const char* what;
    LibraryAction change;
    std::string shown;
    std::string typed;
  };
  const std::vector<Case> cases{
      {"its group renamed", library_action::RenameSection{window.work, "A", "B"}, "B/S.one", "wx"},
      {"its group moved", library_action::MoveSection{window.work, "B", "G", std::nullopt}, "G/B/S.one", "yz"},
  };
  std::string title = "Seed";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool found = false;
    for (const canvas::EditableOutline& outline : state.canvas->editor.outlines)
      if (outline.title) found = canvas::focus_outline(state.canvas->editor, outline.identity);
    ASSERT_TRUE(found);
    record_outcome(state, canvas::type_text(*state.canvas, c.typed));
    ASSERT_TRUE(commit_page_edit(state));
    ASSERT_TRUE(window.run(c.change));
    EXPECT_EQ(window.shown(), c.shown);
    auto section = notebook::open_standalone_section(window.work + "/" + c.shown, (window.folder / c.typed).string(),
                                                     std::nullopt, nullptr);
    ASSERT_TRUE(section.has_value());
    auto pages = notebook::list_section_pages(*section);
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_NE((*pages)[0].title.find(c.typed), std::string::npos) << (*pages)[0].title;
  }
}

TEST(NotebookUndo, ANewSectionTakesTheNextFreeNameAndOpensForRenaming) {
  Window window;
  ASSERT_TRUE(window.run(library_action::NewSection{window.work, "", ""}));
  ASSERT_TRUE(window.run(library_action::NewSection{window.work, "", ""}));
  EXPECT_EQ(window.read_back().names, (Paths{"Plans", "Ideas", "Trips", "New Section 1", "New Section 2"}));
  EXPECT_EQ(window.shown(), "New Section 2.one");
  ASSERT_TRUE(window.state->section_rename.has_value());
  EXPECT_EQ(window.state->section_rename->section, "New Section 2.one");
}

// New Section Group makes a group folder under the next free name; the shown section stays, and the
// change is not one Undo takes back.
TEST(NotebookUndo, ANewSectionGroupTakesTheNextFreeNameAndIsNoUndoStep) {
  Window window;
  ASSERT_TRUE(window.run(library_action::NewSectionGroup{window.work, "", ""}));
  ASSERT_TRUE(window.run(library_action::NewSectionGroup{window.work, "", ""}));
  for (const char* group : {"New Section Group", "New Section Group 2"})
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(window.work) / group)) << group;
  EXPECT_EQ(window.read_back(), kStart);
  EXPECT_EQ(window.shown(), "Plans.one");
  EXPECT_TRUE(window.state->history.undo.empty());
  EXPECT_EQ(window.state->history.in_flight, 0u);
}

// A notebook's last section goes into the recycle bin as any other does, recorded for Undo; the notebook
// is then shown without a section.
TEST(NotebookUndo, TheLastSectionIsDeletedIntoTheRecycleBinLikeAnyOther) {
  Window window({{"Plans.one", "Plan", std::nullopt}});
  auto deleted = window.run(library_action::DeleteSection{window.work, "Plans.one"});
  ASSERT_TRUE(deleted.has_value()) << deleted.error();
  bt::frame(*window.state, kWindow);
  EXPECT_EQ(window.state->history.undo.size(), 1u);
  const Folder after = window.read_back();
  EXPECT_TRUE(after.top.empty());
  EXPECT_EQ(after.bin, Paths{kBin + "/Plans.one"});
  EXPECT_EQ(window.shown(), "");
}

TEST(NotebookUndo, RefusedChangesGiveTheirTextAndChangeNothing) {
  {
    SCOPED_TRACE("a rename onto a name another section has");
    Window window;
    auto renamed = window.run(library_action::RenameSection{window.work, "Ideas.one", "Plans"});
    ASSERT_TRUE(renamed.has_value()) << "told in the field, not as a failure";
    ASSERT_TRUE(window.state->section_rename.has_value());
    EXPECT_EQ(window.state->section_rename->section, "Ideas.one");
    EXPECT_EQ(window.state->section_rename->problem, std::optional<std::string>("entity already exists"));
    EXPECT_EQ(window.read_back(), kStart);
    EXPECT_TRUE(window.state->history.undo.empty());
  }
  {
    SCOPED_TRACE("an undo whose section was renamed since");
    Window window;
    ASSERT_TRUE(window.run(library_action::RenameSection{window.work, "Ideas.one", "Notions"}));
    auto listed = notebook::list_notebook_folder(window.work, (window.folder / "other").string());
    ASSERT_TRUE(listed.has_value());
    ASSERT_TRUE(notebook::rename_notebook_item(*listed, "Notions.one", "Elsewhere").has_value());
    ASSERT_TRUE(window.step(HistoryDirection::Undo).has_value());
    EXPECT_EQ(window.read_back().names, (Paths{"Plans", "Elsewhere", "Trips"})) << "left as it is";
    EXPECT_TRUE(window.state->history.undo.empty());
    EXPECT_TRUE(window.state->history.redo.empty());
  }
}

// As the user does it: a right-click on the "Ideas" tab, the menu's "Delete", and then Undo.
TEST(NotebookUndo, TheTabsMenuDeletesTheSectionIntoTheRecycleBin) {
  Window window;
  AppState& state = *window.state;
  const ui::Id strip = ui::ui_id_with(ui::kRootId, "sections");
  const ui::Id menu = ui::ui_id_with(ui::kRootId, "context-menu");
  bt::move_to(state.ui, bt::centre_of(state.ui, ui::ui_tab_id(strip, 1)));
  bt::press(state.ui, true, ui::event::kSecondaryButton);
  bt::press(state.ui, false, ui::event::kSecondaryButton);
  bt::frame(state, kWindow);
  ASSERT_TRUE(ui::ui_popup_is_open(state.ui, menu));
  ASSERT_TRUE(state.context_menu.has_value());
  EXPECT_EQ(state.context_menu->target.kind, TargetKind::Section);
  EXPECT_EQ(state.context_menu->target.path, "Ideas.one");
  bt::settle(state, kWindow, 1);
  EXPECT_TRUE(state.outcomes.empty()) << "nothing happens before the row is chosen";
  EXPECT_TRUE(bt::matches_app_reference("tab-menu-light", bt::drawn(state, kWindow, 1)));

  // The question before the section goes is answered Delete by the dialog program's stand-in.
  ::setenv("QUILLMERE_DIALOG_PROGRAM", (std::string(QUILLMERE_TESTDATA) + "/desktop/dialog-standin").c_str(), 1);
  bt::click(state.ui, ui::ui_id_number(ui::ui_id_with(menu, "rows"), 2));  // "Delete"
  bt::frame(state, kWindow);
  ::unsetenv("QUILLMERE_DIALOG_PROGRAM");
  EXPECT_FALSE(ui::ui_popup_is_open(state.ui, menu));
  EXPECT_FALSE(state.context_menu.has_value()) << "the menu's section is forgotten";
  bt::run_queued_places(state);
  bt::frame(state, kWindow);
  EXPECT_EQ(window.read_back(), (Folder{{"Plans.one", "Trips.one"}, {"Plans", "Trips"}, {kBin + "/Ideas.one"}}));
  EXPECT_EQ(window.shown(), "Plans.one");
  EXPECT_EQ(window.tabs(), (Paths{"Plans", "Trips"})) << "the deleted section's tab goes";

  ASSERT_TRUE(window.step(HistoryDirection::Undo).has_value());
  EXPECT_EQ(window.read_back(), kStart);
}

// Undo and Redo pressed while a change still runs on its job (the window's jobs run on a worker, so a
// press right after a tab's Delete lands there) wait for it; a job that fails takes them with it.
TEST(NotebookUndo, APressWhileAChangeRunsWaitsForItsEnd) {
  Window window;
  AppState& state = *window.state;
  ASSERT_TRUE(window.run(library_action::DeleteSection{window.work, "Ideas.one"}));
  const Folder deleted = window.read_back();
  ASSERT_NE(deleted, kStart);
  // What the job of another change reports once it ends.
  const auto finished = [&](std::expected<std::vector<PathChange>, std::string> outcome) {
    SectionFileReport report;
    report.library = window.work;
    report.failure_title = "Couldn't put the sections in order";
    report.outcome = std::move(outcome);
    return finish_section_file_job(state, std::move(report));
  };

  state.history.in_flight = 1;
  ASSERT_TRUE(execute_command(state, Command::Undo).has_value());
  EXPECT_EQ(window.read_back(), deleted) << "nothing while the other change runs";
  ASSERT_TRUE(finished(std::vector<PathChange>{}).has_value());
  bt::frame(state, kWindow);
  EXPECT_EQ(window.read_back(), kStart) << "undone once it ended";
  EXPECT_EQ(state.history.redo.size(), 1u);

  state.history.in_flight = 1;
  ASSERT_TRUE(execute_command(state, Command::Redo).has_value());
  EXPECT_FALSE(finished(std::unexpected(std::string("No space left on device"))).has_value());
  EXPECT_TRUE(state.history.waiting.empty());
  EXPECT_EQ(window.read_back(), kStart) << "not redone after a failure";
  ASSERT_TRUE(execute_command(state, Command::Redo).has_value());
  EXPECT_EQ(window.read_back(), deleted) << "the redo is still there";
}

TEST(NotebookUndo, ClosingTheTabsMenuForgetsItsSection) {
  Window window;
  AppState& state = *window.state;
  const ui::Id strip = ui::ui_id_with(ui::kRootId, "sections");
  bt::move_to(state.ui, bt::centre_of(state.ui, ui::ui_tab_id(strip, 2)));
  bt::press(state.ui, true, ui::event::kSecondaryButton);
  bt::press(state.ui, false, ui::event::kSecondaryButton);
  bt::frame(state, kWindow);
  ASSERT_TRUE(state.context_menu.has_value());
  bt::key(state.ui, draw::NamedKey::Escape);
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
  EXPECT_FALSE(state.context_menu.has_value());
  EXPECT_TRUE(state.outcomes.empty());
  EXPECT_EQ(window.read_back(), kStart);
}

// A notebook on a server, which no folder reading reaches: its change goes through the window's open
// notebook and its share connection, and the new section is in the share's files.
TEST(NotebookUndo, ANotebookOnAServerTakesANewSectionThroughItsShare) {
  namespace st = notebook::smb::testing;
  if (auto why = st::servers_unavailable()) GTEST_SKIP() << *why;
  const st::TestServer* server = st::server(st::ServerKind::Signed);
  if (server == nullptr) GTEST_SKIP() << "smbd did not start";
  bt::TempFolder scratch;
  const fs::path shared = fs::path(server->share_path()) / ("changes-" + std::to_string(::getpid()));
  fs::remove_all(shared);
  auto made = notebook::create_notebook(shared.string(), (scratch / "made").string(), 0x00E4A88A,
                                        bt::page_titled("First", 1));
  ASSERT_TRUE(made.has_value()) << notebook::to_string(made.error());
  // The server serves the share as another user.
  fs::permissions(shared, fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(shared)) fs::permissions(entry.path(), fs::perms::all);

  const std::string location =
      "smb://" + std::string(st::kUser) + "@" + server->address() + "/notes/" + shared.filename().string();
  const OpeningWorld world{
      .mount_table = [] { return std::string(); },
      .keyring = [](const SmbLocation& at) -> std::expected<ServerCredentials, std::string> {
        return ServerCredentials{at.user.value_or(""), st::kPassword, at.domain};
      },
  };
  auto state = bt::headless_state(false);
  state->cache_dir = scratch / "cache";
  state->user_name = "Ann";
  state->history.run_jobs_in_place = true;
  state->open_library = std::make_shared<Library>(build_mounted_share_library(location, state->cache_dir.string(), world));
  ASSERT_EQ(unavailable_text(*state->open_library), nullptr) << *unavailable_text(*state->open_library);
  state->library = shown_library_of(*state->open_library, location);

  ActionRecord record = action::Library{library_action::NewSection{location, "", ""}};
  auto ran = run_body_action(*state, record);
  EXPECT_TRUE(ran.has_value()) << ran.error();
  bt::frame(*state, kWindow);
  auto listed = notebook::list_notebook_folder(shared.string(), (scratch / "reading").string());
  ASSERT_TRUE(listed.has_value());
  Paths sections;
  for (const auto& section : listed->tree.sections) sections.push_back(section.path);
  EXPECT_EQ(sections, (Paths{"New Section 1.one", "New Section 2.one"}));

  // Its colour, from the Notebook Properties dialog, goes the same road into the root table of contents.
  const NotebookSummary summary{location, location, state->open_library->name, std::nullopt};
  auto coloured = apply_notebook_properties(*state, {summary, summary.name, 0x97C9B7});
  EXPECT_TRUE(coloured.has_value()) << coloured.error();
  auto again = notebook::list_notebook_folder(shared.string(), (scratch / "reading again").string());
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(again->tree.toc.has_value());
  EXPECT_EQ(again->tree.toc->color, std::optional<std::uint32_t>(0x97C9B7));
  state.reset();
  fs::remove_all(shared);
}

}  // namespace notebook_undo_test
}  // namespace
