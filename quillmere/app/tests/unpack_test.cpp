// A chosen path that names nothing to open; the Unpack Notebook and New iCloud Notebook dialogs driven as
// a user drives them: the names Create
// refuses, Browse, the colour menu, Enter, Cancel and Escape; the unpacking job over packages our own
// writer made; and both dialogs drawn.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "quillmere/app/views/dialogs/new_notebook.hpp"
#include "quillmere/app/views/dialogs/notebook_properties.hpp"
#include "quillmere/app/views/dialogs/save_as.hpp"
#include "quillmere/app/views/dialogs/unpack.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/posted_work.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace unpack_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;
namespace fs = std::filesystem;

const ui::WindowSize kWindow{800, 600};
const fs::path kPackage = fs::path(QUILLMERE_TESTDATA) / "sample-notebook.onepkg";
const fs::path kFoldersPackage = fs::path(QUILLMERE_TESTDATA) / "sample-folders.onepkg";

ui::Id child(ui::Id parent, std::string_view key) { return ui::ui_id_with(parent, key); }
ui::Id unpack_button(std::string_view key) { return child(child(unpack_popup_id(), "buttons"), key); }
ui::Id icloud_button(std::string_view key) { return child(child(new_icloud_notebook_popup_id(), "buttons"), key); }

void frames(AppState& state, int count = 2) {
  for (int i = 0; i < count; ++i) bt::frame(state, kWindow);
}
void click(AppState& state, ui::Id id) {
  bt::click(state.ui, id);
  frames(state);
}
// A click that closes a dialog: the frame that takes it alone, where the focus goes back to the page.
void click_closing(AppState& state, ui::Id id) {
  bt::click(state.ui, id);
  bt::frame(state, kWindow);
}
void commit_text(AppState& state, const std::string& text) {
  ui::ui_push_event(state.ui, ui::event::InputMethod{ui::event::InputMethodKind::Commit, text, std::nullopt});
  frames(state);
}

EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

UnpackDialogState record_in(const fs::path& folder, std::string name) {
  UnpackDialogState record;
  record.package = kPackage.string();
  record.name = std::move(name);
  record.folder = folder.string();
  return record;
}

// The dialog open over a headless window, its warnings and file choices going to the stand-in.
class UnpackDialog : public desktop_testing::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    frames(*state, 1);
    state->dialogs.unpack = record_in(folder, "Sample");
    state->dialogs.unpack->package = kPackage.string();
    ui::ui_open_popup(state->ui, unpack_popup_id());
    ui::ui_focus(state->ui, unpack_name_id());
    frames(*state);
  }
  // Waits until the folder exists, at most 20 s: the job runs on a thread of its own.
  static bool appears(const fs::path& path) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(path) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(path);
  }

  std::unique_ptr<AppState> state;
};

// --- Opening ---

TEST(UnpackOpening, TheNameIsThePackagesAndTheFolderDocumentsWhenItExists) {
  bt::TempFolder home;
  fs::create_directories(home / "packages");
  const fs::path package = home / "packages/Trip Notes.onepkg";
  std::ofstream(package) << "";
  const auto record = unpack_dialog_record(package, env_of({{"HOME", (home / "").string()}}));
  EXPECT_EQ(record.package, package.string());
  EXPECT_EQ(record.name, "Trip Notes");
  EXPECT_EQ(record.folder, (home / "packages").string()) << "no Documents folder: the package's own";
  EXPECT_FALSE(record.colour_chosen);
  fs::create_directories(home / "Documents");
  EXPECT_EQ(fs::path(unpack_dialog_record(package, env_of({{"HOME", (home / "").string()}})).folder),
            home / "Documents");
}

TEST(UnpackOpening, TheDocumentsFolderComesFromTheVariableTheUserFoldersFileOrTheHome) {
  bt::TempFolder config;
  fs::create_directories(config / "conf");
  std::ofstream(config / "conf/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                   "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  const std::string conf = (config / "conf").string();
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"the home's", {{"HOME", "/home/ann"}}, fs::path("/home/ann/Documents")},
      {"the variable's", {{"HOME", "/home/ann"}, {"XDG_DOCUMENTS_DIR", "/data/docs"}}, fs::path("/data/docs")},
      {"a relative variable is passed over", {{"HOME", "/home/ann"}, {"XDG_DOCUMENTS_DIR", "docs"}},
       fs::path("/home/ann/Documents")},
      {"the user folders file's", {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", conf}}, fs::path("/home/ann/Papers")},
      {"no home", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(documents_folder(env_of(c.env)), c.expected) << c.what;
}

TEST(UnpackOpening, APackageOpenedAsAPathOpensTheDialog) {
  auto state = bt::headless_state(false);
  frames(*state, 1);
  state->cache_dir = "/nonexistent";
  open_path_in_background(*state, kPackage.string());
  frames(*state);
  ASSERT_TRUE(state->dialogs.unpack.has_value());
  EXPECT_EQ(state->dialogs.unpack->name, "sample-notebook");
  EXPECT_EQ(state->ui.focused, unpack_name_id());
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, unpack_popup_id()));
}

// A path that names no notebook, section or package: the warning says what can be chosen, through the
// dialog program's stand-in, and the window is left as it was.
class OpeningAnUnusablePath : public desktop_testing::StandInTest {};

TEST_F(OpeningAnUnusablePath, SaysWhatCanBeChosenAndChangesNothing) {
  std::ofstream(folder / "notes.txt") << "plain text\n";
  const std::vector<fs::path> paths{folder / "notes.txt", folder / "missing"};
  auto state = bt::headless_state(false);
  frames(*state, 1);
  // One at a time: two stand-ins writing their log at once would mix their lines.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    open_path_in_background(*state, paths[i].string());
    frames(*state);
    ASSERT_EQ(calls_when(i + 1).size(), i + 1);
  }
  const desktop_testing::StandInCalls logged = calls();
  for (const std::vector<std::string>& call : logged) {
    EXPECT_NE(std::ranges::find(call, "--warning"), call.end());
    EXPECT_NE(std::ranges::find(call, "--title=Couldn't open"), call.end());
    EXPECT_NE(std::ranges::find(call, "--text=Choose a notebook folder, its Open Notebook file, a section file or a package."),
              call.end());
  }
  EXPECT_FALSE(state->dialogs.unpack.has_value());
  EXPECT_FALSE(state->section_view.has_value());
  EXPECT_FALSE(state->library.has_value());
  EXPECT_FALSE(fs::exists(folder / "cache")) << "the notebook code is never reached";
}

// What a chosen path opens: a section file inside a notebook folder opens the notebook at that section,
// its table of contents the notebook at its first section, the same file elsewhere a lone section.
TEST(OpeningAChosenPath, NotebookTableOfContentsOrLoneSection) {
  bt::TempFolder folder;
  bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}, {"Ideas.one", "Idea", std::nullopt}});
  fs::create_directories(folder / "alone");
  fs::copy_file(folder / "Work/Ideas.one", folder / "alone/Ideas.one");
  const std::string work = (folder / "Work").string();
  struct Case {
    const char* what;
    fs::path path;
    std::string library;
    ShownLibraryKind kind;
    std::string title;
  };
  const std::vector<Case> cases{
      {"a section in a notebook", folder / "Work/Ideas.one", work, ShownLibraryKind::NotebookFolder, "Idea"},
      {"the notebook's table of contents", folder / "Work/Open Notebook.onetoc2", work,
       ShownLibraryKind::NotebookFolder, "Plan"},
      {"a section in no notebook", folder / "alone/Ideas.one", (folder / "alone/Ideas.one").string(),
       ShownLibraryKind::LooseSection, "Idea"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    frames(*state, 1);
    open_path_in_background(*state, c.path.string());
    bt::finish_jobs(*state);
    frames(*state);
    ASSERT_TRUE(state->library.has_value());
    EXPECT_EQ(state->library->path, c.library);
    EXPECT_EQ(state->library->kind, c.kind);
    EXPECT_EQ(bt::shown_page_title(*state), c.title);
  }
}

TEST_F(UnpackDialog, CancelStandsWhereTheProgramsReplayClicksIt) {
  // The replay test presses (484, 359) in an 800 × 600 window to press Cancel.
  const std::optional<ui::Rect> cancel = ui::ui_last_rect(state->ui, unpack_button("cancel"));
  ASSERT_TRUE(cancel.has_value());
  EXPECT_TRUE(cancel->x0 < 484 && 484 < cancel->x1 && cancel->y0 < 359 && 359 < cancel->y1)
      << cancel->x0 << "," << cancel->y0 << " " << cancel->x1 << "," << cancel->y1;
}

// --- Create ---

TEST(UnpackConfirm, NamesRefusedAndAccepted) {
  bt::TempFolder folder;
  fs::create_directories(folder / "Taken");
  const std::string refused = "Give the notebook a name.";
  struct Case {
    const char* name;
    std::optional<std::string> used;  // the trimmed name, or none when refused
  };
  const Case cases[] = {
      {"", std::nullopt},        {"   ", std::nullopt},      {" \t ", std::nullopt},
      {".", std::nullopt},       {"..", std::nullopt},       {" .. ", std::nullopt},
      {"a/b", std::nullopt},     {"a:b", std::nullopt},      {"a\\b", std::nullopt},
      {"a\x01" "b", std::nullopt}, {"a\x7f", std::nullopt},  {"a\u0085b", std::nullopt},
      {"a.b", "a.b"},            {"...", "..."},             {"  Plans  ", "Plans"},
      {"Trip notes", "Trip notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = confirm_unpack(record_in(folder / "", c.name), "/cache");
    if (!c.used) {
      ASSERT_FALSE(job.has_value());
      EXPECT_EQ(job.error(), refused);
      continue;
    }
    ASSERT_TRUE(job.has_value()) << job.error();
    EXPECT_EQ(job->name, *c.used);
    EXPECT_EQ(fs::path(job->target), folder / *c.used);
    EXPECT_EQ(job->package, kPackage.string());
    EXPECT_EQ(job->colour, std::nullopt);
  }
  const auto taken = confirm_unpack(record_in(folder / "", " Taken "), "/cache");
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error(), (folder / "Taken").string() + " already exists. Choose another name or path.");
}

TEST(UnpackConfirm, TheFullPathJoinsTheFolderAndTheTrimmedName) {
  UnpackDialogState record = record_in("/home/ann/Documents", "  Trip  ");
  EXPECT_EQ(unpack_full_path(record), "/home/ann/Documents/Trip");
  record.folder = "/";
  EXPECT_EQ(unpack_full_path(record), "/Trip");
}

TEST(UnpackConfirm, ABrowsedPathSplitsAtItsLastSlash) {
  struct Case {
    const char* chosen;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"/home/ann/Notes/Trip Book", "/home/ann/Notes", "Trip Book"},
      {"/Book", "/", "Book"},
      {"/home/ann/a.b", "/home/ann", "a.b"},
  };
  for (const Case& c : cases) {
    UnpackDialogState record = record_in("/elsewhere", "Old");
    take_browsed_path(record, c.chosen);
    EXPECT_EQ(record.folder, c.folder) << c.chosen;
    EXPECT_EQ(record.name, c.name) << c.chosen;
  }
}

TEST_F(UnpackDialog, ARefusedNameWarnsAndKeepsTheDialogAndTheText) {
  state->dialogs.unpack->name = "a:b";
  click(*state, unpack_button("create"));
  ASSERT_TRUE(state->dialogs.unpack.has_value());
  EXPECT_EQ(state->dialogs.unpack->name, "a:b");
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, unpack_popup_id()));
  EXPECT_EQ(messages_when(1), (std::vector<std::string>{"Couldn't unpack the notebook|Give the notebook a name."}));
}

TEST_F(UnpackDialog, AnExistingPathWarnsWithThePath) {
  fs::create_directories(folder / "Sample");
  click(*state, unpack_button("create"));
  ASSERT_TRUE(state->dialogs.unpack.has_value());
  EXPECT_EQ(messages_when(1), (std::vector<std::string>{"Couldn't unpack the notebook|" + (folder / "Sample").string() +
                                                   " already exists. Choose another name or path."}));
}

TEST_F(UnpackDialog, EnterInTheNameUnpacksIntoTheFolder) {
  state->dialogs.unpack->name = " Unpacked ";
  bt::key(state->ui, draw::NamedKey::Enter);
  bt::frame(*state, kWindow);
  EXPECT_FALSE(state->dialogs.unpack.has_value());
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, unpack_popup_id()));
  EXPECT_EQ(state->ui.focused, page_node_id());
  EXPECT_TRUE(appears(folder / "Unpacked"));
  EXPECT_TRUE(calls().empty()) << "no warning";
}

TEST_F(UnpackDialog, CancelAndEscapeDropTheRecordAndUnpackNothing) {
  click_closing(*state, unpack_button("cancel"));
  EXPECT_FALSE(state->dialogs.unpack.has_value());
  EXPECT_EQ(state->ui.focused, page_node_id());
  state->dialogs.unpack = record_in(folder, "Sample");
  ui::ui_open_popup(state->ui, unpack_popup_id());
  ui::ui_focus(state->ui, unpack_name_id());
  frames(*state);
  bt::key(state->ui, draw::NamedKey::Escape);
  frames(*state);
  EXPECT_FALSE(state->dialogs.unpack.has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(folder / "Sample"));
  EXPECT_TRUE(calls().empty());
}

TEST_F(UnpackDialog, BrowseAsksForAPathWithTheTrimmedNameAndSplitsIt) {
  ::setenv("QUILLMERE_STANDIN_ANSWER", "/srv/notes/Team Book", 1);
  state->dialogs.unpack->name = "  Sample  ";
  click(*state, child(child(unpack_popup_id(), "folder"), "browse"));
  ASSERT_TRUE(state->dialogs.unpack.has_value());
  EXPECT_EQ(state->dialogs.unpack->folder, "/srv/notes");
  EXPECT_EQ(state->dialogs.unpack->name, "Team Book");
  const desktop_testing::StandInCalls asked = calls();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::vector<std::string>{"--file-selection", "--save", "--title=Unpack Notebook",
                                                "--filename=Sample", "--confirm-overwrite"}));
}

TEST_F(UnpackDialog, AColourChosenFromTheMenuGoesWithTheJob) {
  const ui::Id combo = child(child(unpack_popup_id(), "color row"), "colors");
  const ui::Id menu = child(unpack_popup_id(), "colors");
  click(*state, combo);
  frames(*state);
  ASSERT_TRUE(ui::ui_popup_is_open(state->ui, menu));
  bt::key(state->ui, draw::NamedKey::ArrowDown);
  bt::key(state->ui, draw::NamedKey::ArrowDown);
  bt::key(state->ui, draw::NamedKey::Enter);
  frames(*state);
  ASSERT_TRUE(state->dialogs.unpack.has_value());
  EXPECT_TRUE(state->dialogs.unpack->colour_chosen);
  // No colour is current while none is chosen: the first Down lands on Blue, the second on Green.
  EXPECT_EQ(notebook_colour_name(state->dialogs.unpack->colour), "Green");
  auto job = confirm_unpack(*state->dialogs.unpack, state->cache_dir);
  ASSERT_TRUE(job.has_value()) << job.error();
  EXPECT_EQ(job->colour, 0x97C9B7u);
}

// --- The job ---

TEST(UnpackJob, PackagesOfOurWriterBecomeNotebookFoldersColouredWhenAsked) {
  bt::TempFolder folder;
  for (const fs::path& package : {kPackage, kFoldersPackage}) {
    SCOPED_TRACE(package.string());
    const std::string target = (folder / package.stem().string()).string();
    const UnpackJob job{package.string(), target, package.stem().string(), 0x9795EE, folder / "cache"};
    auto done = unpack_notebook(job);
    ASSERT_TRUE(done.has_value()) << done.error();
    auto listed = notebook::list_notebook_folder(target, (folder / "cache").string());
    ASSERT_TRUE(listed.has_value()) << notebook::to_string(listed.error());
    ASSERT_TRUE(listed->tree.toc.has_value());
    EXPECT_EQ(listed->tree.toc->color, 0x9795EEu);
    EXPECT_FALSE(listed->tree.sections.empty() && listed->tree.groups.empty());
    // Again into the same folder: refused, and the first unpacking is left as it was.
    auto again = unpack_notebook(job);
    EXPECT_FALSE(again.has_value());
  }
}

TEST(UnpackJob, WhatIsNoPackageFailsWithATextAndLeavesNothing) {
  bt::TempFolder folder;
  std::ofstream(folder / "broken.onepkg") << "MSCF but not really";
  const UnpackJob broken{(folder / "broken.onepkg").string(), (folder / "Broken").string(), "Broken", std::nullopt,
                         folder / "cache"};
  auto done = unpack_notebook(broken);
  ASSERT_FALSE(done.has_value());
  EXPECT_FALSE(done.error().empty());
  EXPECT_FALSE(fs::exists(folder / "Broken"));
  const UnpackJob missing{(folder / "missing.onepkg").string(), (folder / "Missing").string(), "Missing",
                          std::nullopt, folder / "cache"};
  auto absent = unpack_notebook(missing);
  ASSERT_FALSE(absent.has_value());
  EXPECT_EQ(absent.error(), "Couldn't read " + (folder / "missing.onepkg").string());
  // A folder or a FIFO named like a package is not read (a FIFO would block the job for good).
  fs::create_directory(folder / "folder.onepkg");
  ASSERT_EQ(::mkfifo((folder / "pipe.onepkg").c_str(), 0600), 0);
  for (const char* name : {"folder.onepkg", "pipe.onepkg"}) {
    const UnpackJob odd{(folder / name).string(), (folder / "Odd").string(), "Odd", std::nullopt, folder / "cache"};
    auto refused = unpack_notebook(odd);
    ASSERT_FALSE(refused.has_value()) << name;
    EXPECT_EQ(refused.error(), (folder / name).string() + " is not a file");
    EXPECT_FALSE(fs::exists(folder / "Odd"));
  }
}

// --- The job's completion ---

// The dialog's window, whose proxy keeps what the jobs post for the test to take up.
class UnpackJobDone : public UnpackDialog {
 protected:
  void SetUp() override {
    UnpackDialog::SetUp();
    state->proxy = EventProxy::unwoken();
  }
  // The names in the test's folder but the stand-in's own files.
  std::set<std::string> written() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (entry.path().filename() != "log" && entry.path().filename() != "bin") names.insert(entry.path().filename());
    return names;
  }
};

// A notebook of our writer exported as a package by the Save As job, unpacked by this one and opened at
// its first page.
TEST_F(UnpackJobDone, AnExportedNotebookUnpacksAndOpensInTheWindow) {
  bt::TempFolder books;
  bt::write_notebook(books, "Travel", {{"Plans.one", "Trip plans", std::nullopt}, {"Work.one", "Budget", std::nullopt}});
  ShownLibrary travel;
  travel.path = (books / "Travel").string();
  SaveAsJob exported;
  exported.scope = SaveScope::Notebook;
  exported.path = (folder / "Travel.onepkg").string();
  exported.notebook = std::make_shared<const ShownLibrary>(std::move(travel));
  exported.cache_root = (books / "cache").string();
  ASSERT_TRUE(export_package(exported).has_value());

  start_unpack_job(state->proxy, UnpackJob{exported.path, (folder / "Opened").string(), "Opened", std::nullopt,
                                           folder / "cache"});
  // The unpacking, then the opening of its folder on its location job.
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
  bt::finish_jobs(*state);
  ASSERT_TRUE(state->section_view.has_value());
  EXPECT_TRUE(fs::equivalent(state->section_view->notebook, folder / "Opened")) << state->section_view->notebook;
  EXPECT_EQ(bt::shown_page_title(*state), "Trip plans");
  EXPECT_TRUE(calls().empty()) << "no warning";
}

// A cabinet whose five files declare 4 GiB each, with no data behind them: more than a package may unpack.
std::vector<std::uint8_t> oversized_package() {
  std::vector<std::uint8_t> b(36, 0);
  const auto set16 = [&](std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const auto set32 = [&](std::size_t at, std::uint32_t v) {
    set16(at, static_cast<std::uint16_t>(v));
    set16(at + 2, static_cast<std::uint16_t>(v >> 16));
  };
  const auto add16 = [&](std::uint16_t v) {
    b.resize(b.size() + 2);
    set16(b.size() - 2, v);
  };
  const auto add32 = [&](std::uint32_t v) {
    b.resize(b.size() + 4);
    set32(b.size() - 4, v);
  };
  std::copy_n("MSCF", 4, b.begin());
  b[24] = 3;  // version 1.3
  b[25] = 1;
  set16(26, 1);  // one folder
  set16(28, 5);  // five files
  add32(0);      // the folder: no data blocks, stored
  add16(0);
  add16(0);
  set32(16, static_cast<std::uint32_t>(b.size()));  // the files' entries
  for (char i = '0'; i < '5'; ++i) {
    add32(0xFFFFFFFF);
    add32(0);
    add16(0);
    add16(0);
    add16(0);
    add16(0x20);
    for (const char c : std::string("s") + i + ".one") b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(0);
  }
  set32(8, static_cast<std::uint32_t>(b.size()));
  return b;
}

TEST_F(UnpackJobDone, AHostilePackageWarnsAndNothingIsWritten) {
  const fs::path bad = folder / "bad.onepkg";
  std::ofstream(bad) << "MSCF but not really";
  const fs::path oversized = folder / "oversized.onepkg";
  {
    const std::vector<std::uint8_t> bytes = oversized_package();
    std::ofstream(oversized, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
  }
  // Sparse: past the limit without taking the disk's room.
  const fs::path huge = folder / "huge.onepkg";
  std::ofstream(huge).close();
  fs::resize_file(huge, notebook::kPackageLimit + 1);
  struct Case {
    const char* name;
    fs::path package;
    std::string target;
    std::optional<std::string> text;  // none: any text
  };
  const Case cases[] = {
      {"bad bytes", bad, (folder / "Bad").string(), std::nullopt},
      {"more than 16 GiB declared", oversized, (folder / "Oversized").string(), std::nullopt},
      {"a file past 16 GiB", huge, (folder / "Huge").string(), huge.string() + " is too large to unpack"},
      {"no folder to unpack into", kPackage, "", "cannot make an empty path absolute"},
  };
  const std::set<std::string> before = written();
  std::size_t warned = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_unpack_job(state->proxy,
                     UnpackJob{c.package.string(), c.target, "Hostile", std::nullopt, folder / "cache"});
    EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
    const std::vector<std::string> shown = messages_when(++warned);
    ASSERT_EQ(shown.size(), warned);
    EXPECT_TRUE(shown.back().starts_with("Couldn't unpack the notebook|")) << shown.back();
    EXPECT_GT(shown.back().size(), std::string("Couldn't unpack the notebook|").size());
    if (c.text) {
      EXPECT_EQ(shown.back(), "Couldn't unpack the notebook|" + *c.text);
    }
    EXPECT_EQ(written(), before);
    EXPECT_FALSE(state->library.has_value());
  }
}

// --- New iCloud Notebook ---

TEST(NewICloudNotebook, TheDefaultNameDiffersFromTheOpenNotebooks) {
  struct Case {
    std::vector<std::string> open;
    const char* expected;
  };
  const Case cases[] = {
      {{}, "iCloud Notebook"},
      {{"Work"}, "iCloud Notebook"},
      {{"iCloud Notebook"}, "iCloud Notebook 2"},
      {{"iCloud Notebook 2", "iCloud Notebook"}, "iCloud Notebook 3"},
      {{"iCloud Notebook 2"}, "iCloud Notebook"},
  };
  for (const Case& c : cases) EXPECT_EQ(default_icloud_notebook_name(c.open), c.expected);
}

TEST(NewICloudNotebook, CreateSaysToTurnOnICloudDriveAndTheProblemStaysWhileTyping) {
  auto state = bt::headless_state(false);
  frames(*state, 1);
  open_new_icloud_notebook(*state);
  frames(*state);
  ASSERT_TRUE(state->dialogs.new_icloud_notebook.has_value());
  EXPECT_EQ(state->dialogs.new_icloud_notebook->name, "iCloud Notebook");
  EXPECT_EQ(state->ui.focused, new_icloud_notebook_name_id());
  state->dialogs.new_icloud_notebook->name.clear();
  click(*state, icloud_button("create"));
  ASSERT_TRUE(state->dialogs.new_icloud_notebook.has_value());
  EXPECT_EQ(state->dialogs.new_icloud_notebook->problem, "Turn on iCloud Drive in System Settings.");
  EXPECT_TRUE(ui::ui_last_rect(state->ui, child(new_icloud_notebook_popup_id(), "problem")).has_value());
  ui::ui_focus(state->ui, new_icloud_notebook_name_id());
  commit_text(*state, "Trips");
  EXPECT_EQ(state->dialogs.new_icloud_notebook->name, "Trips");
  EXPECT_EQ(state->dialogs.new_icloud_notebook->problem, "Turn on iCloud Drive in System Settings.");
  bt::key(state->ui, draw::NamedKey::Enter);
  frames(*state);
  ASSERT_TRUE(state->dialogs.new_icloud_notebook.has_value()) << "Enter confirms, and confirming keeps it open";
  EXPECT_EQ(state->dialogs.new_icloud_notebook->name, "Trips");
  click_closing(*state, icloud_button("cancel"));
  EXPECT_FALSE(state->dialogs.new_icloud_notebook.has_value());
  EXPECT_EQ(state->ui.focused, page_node_id());
}

TEST(NewICloudNotebook, EscapeDropsTheRecord) {
  auto state = bt::headless_state(false);
  frames(*state, 1);
  open_new_icloud_notebook(*state);
  frames(*state);
  bt::key(state->ui, draw::NamedKey::Escape);
  frames(*state);
  EXPECT_FALSE(state->dialogs.new_icloud_notebook.has_value());
}

// --- Drawn ---

TEST(UnpackDrawn, BothDialogsLightAndDarkAtBothScales) {
  for (const float scale : {1.0f, 2.0f}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(std::to_string(scale) + (dark ? " dark" : " light"));
      const std::string suffix = std::string(dark ? "-dark" : "-light") + (scale == 2 ? "-2x" : "");
      {
        auto state = bt::headless_state(dark);
        bt::settle(*state, kWindow, scale);
        state->dialogs.unpack = record_in("/home/ann/Documents", "Trip Notes");
        ui::ui_open_popup(state->ui, unpack_popup_id());
        ui::ui_focus(state->ui, unpack_name_id());
        bt::settle(*state, kWindow, scale);
        EXPECT_TRUE(bt::matches_app_reference("unpack" + suffix, bt::drawn(*state, kWindow, scale)));
      }
      {
        auto state = bt::headless_state(dark);
        bt::settle(*state, kWindow, scale);
        open_new_icloud_notebook(*state);
        state->dialogs.new_icloud_notebook->problem = "Turn on iCloud Drive in System Settings.";
        bt::settle(*state, kWindow, scale);
        EXPECT_TRUE(bt::matches_app_reference("new-icloud-notebook" + suffix, bt::drawn(*state, kWindow, scale)));
      }
    }
  }
}

}  // namespace unpack_test
}  // namespace
