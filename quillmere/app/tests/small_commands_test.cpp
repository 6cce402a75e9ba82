// The window's short command operations: the Options dialog's working copy, an opening given up, a
// custom tag's picture kept in the notebook it is applied in, the unread display of a notebook, the
// template lists, the palette's notebook rows and the guide offered as the help.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "notebook/notebook.hpp"
#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/services/page/small_commands.hpp"
#include "quillmere/app/views/dialogs/options.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/views/palette/palette.hpp"
#include "quillmere/app/services/read_state.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/views/templates/templates.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/services/update/update.hpp"
#include "quillmere/library/tag_art.hpp"

namespace quillmere {
namespace {
namespace small_commands_test {

namespace bt = quillmere::body_testing;
namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

constexpr std::string_view kSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><rect width=\"16\" height=\"16\" "
    "fill=\"#ff0000\"/></svg>";

TEST(OpenOptions, TheWorkingCopyFollowsTheSettings) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> lock_after;
    bool light_pages, navigation_right, tabs_left;
    bool lock_choice;
    std::uint32_t minutes;
  };
  const Case cases[] = {
      {"no idle lock: the choice off at 10 minutes", std::nullopt, false, false, false, false, 10},
      {"a lock after 30 minutes", 30, true, true, true, true, 30},
      {"a lock after 1 minute", 1, false, true, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto state = bt::headless_state(false);
    state->user_name = "Ann";
    state->settings.passwords.lock_after = c.lock_after;
    state->settings.passwords.lock_on_leave = c.lock_choice;
    state->settings.light_pages = c.light_pages;
    state->navigation_bar_right = c.navigation_right;
    state->page_tabs_left = c.tabs_left;
    state->dialogs.options = OptionsEdit{};
    state->dialogs.options->search = "left from before";
    open_options(*state);
    ASSERT_TRUE(state->dialogs.options.has_value());
    const OptionsEdit& edit = *state->dialogs.options;
    EXPECT_EQ(edit.flag(OptionFlag::LockAfterIdle), c.lock_choice);
    EXPECT_EQ(edit.idle_minutes, c.minutes);
    EXPECT_EQ(edit.flag(OptionFlag::LockOnLeave), c.lock_choice);
    EXPECT_EQ(edit.flag(OptionFlag::PagesMatchTheme), !c.light_pages);
    EXPECT_EQ(edit.flag(OptionFlag::NavigationLeft), !c.navigation_right);
    EXPECT_EQ(edit.flag(OptionFlag::PageTabsLeft), c.tabs_left);
    EXPECT_EQ(edit.user_name, "Ann");
    EXPECT_TRUE(edit.search.empty()) << "the earlier copy is dropped";
    EXPECT_EQ(state->ui.focused, options_search_id());
  }
}

// A notebook "Book" with the sections "Plans" (shown) and "Work", opened as the window opens one.
class ShownNotebook : public ::testing::Test {
 protected:
  bt::TempFolder folder;
  std::string book;
  std::unique_ptr<AppState> state;

  void SetUp() override {
    bt::write_notebook(folder, "Book", {{"Plans.one", "Setup", std::nullopt}, {"Work.one", "Budget", std::nullopt}});
    book = (folder / "Book").string();
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    bt::show_notebook(*state, book);
    bt::frame(*state, {900, 600});
    ASSERT_TRUE(state->open_library);
  }

  std::string shown_section() const { return fs::path(state->section_view->path).filename().string(); }
  void open(const std::string& section) {
    ActionRecord record = action::Library{library_action::OpenSection{state->library->path, section}};
    auto ran = run_body_action(*state, record);
    ASSERT_TRUE(ran.has_value()) << ran.error();
  }
};

// The shown section asked for while another is being opened: that opening is given up, and its result,
// arriving later, changes nothing.
TEST_F(ShownNotebook, AskingForTheShownSectionGivesUpTheOpeningUnderWay) {
  ASSERT_EQ(shown_section(), "Plans.one");
  open("Work.one");
  ASSERT_TRUE(state->workers.pending_since.has_value());
  const std::uint64_t started = state->workers.job_counter;
  state->library->pending = 1;
  open("Plans.one");
  EXPECT_EQ(state->workers.job_counter, started + 1);
  EXPECT_FALSE(state->workers.pending_since.has_value());
  EXPECT_FALSE(state->library->pending.has_value());
  // The given-up job's result, when it comes, is not the newest and is dropped.
  std::optional<JobResult> late = state->workers.receiver.receive();
  ASSERT_TRUE(late.has_value());
  ASSERT_FALSE(state->workers.results.send(std::move(*late)).has_value());  // back, for the drain
  drain_job_results(state->workers, {});
  EXPECT_FALSE(state->workers.pending_switch);
  bt::frame(*state, {900, 600});
  EXPECT_EQ(shown_section(), "Plans.one");
  // Choosing the page shown gives an opening up as well.
  open("Work.one");
  ASSERT_TRUE(state->workers.pending_since.has_value());
  ASSERT_TRUE(show_section_page(*state, *state->section_view->current_page).has_value());
  EXPECT_FALSE(state->workers.pending_since.has_value());
  late = state->workers.receiver.receive();
  ASSERT_TRUE(late.has_value());
  ASSERT_FALSE(state->workers.results.send(std::move(*late)).has_value());
  drain_job_results(state->workers, {});
  EXPECT_FALSE(state->workers.pending_switch);
  bt::frame(*state, {900, 600});
  EXPECT_EQ(shown_section(), "Plans.one");
}

// A custom tag applied twice: its picture reaches the notebook, and the second time no job starts,
// since the notebook's list already holds the picture.
TEST_F(ShownNotebook, ACustomTagsPictureIsKeptOnceInTheNotebook) {
  state->settings_path = folder / "config" / "settings.json";
  const std::vector<std::uint8_t> picture = bytes_of(kSquare);
  const std::string name = notebook::sha256_hex_key(picture, "svg");
  fs::create_directories(folder / "config" / "tag-art");
  std::ofstream(folder / "config" / "tag-art" / name, std::ios::binary) << kSquare;
  std::vector<canvas::NoteTag> tags = user_tags(state->settings);
  tags[0].art = name;
  state->settings.tags = tags;
  EXPECT_TRUE(sync_tag_art(*state, 0));
  EXPECT_FALSE(sync_tag_art(*state, 0));
  EXPECT_FALSE(sync_tag_art(*state, 1)) << "a tag without a picture";
  const std::shared_ptr<const TagArtList> list = library_tag_art(*state->open_library);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, tags[0].label);
  // Through the Tag command as well: the picture is there already, so nothing changes.
  ASSERT_TRUE(execute_command(*state, Command::note_tag(0)).has_value());
  EXPECT_EQ(library_tag_art(*state->open_library), list);
  auto opened = notebook::list_notebook_folder(book, (folder / "listing").string());
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(library_testing::eventually([&] {
    auto mappings = notebook::read_tag_mappings(*opened->storage);
    return mappings && mappings->size() == 1 && (*mappings)[0].art == name;
  }));
}

TEST(TagArtBytes, OnlyPictureNamesOfRegularFilesWithinTheLimit) {
  bt::TempFolder temp;
  const fs::path art = temp / "tag-art";
  fs::create_directories(art);
  const std::string small = notebook::sha256_hex_key(bytes_of("small"), "png");
  const std::string large = notebook::sha256_hex_key(bytes_of("large"), "png");
  const std::string linked = notebook::sha256_hex_key(bytes_of("link"), "svg");
  const std::string missing = notebook::sha256_hex_key(bytes_of("missing"), "svg");
  std::ofstream(art / small, std::ios::binary) << "small";
  std::ofstream(art / large, std::ios::binary) << std::string(kTagPictureLimit + 1, 'x');
  std::ofstream(temp / "outside.svg", std::ios::binary) << "outside";
  fs::create_symlink(temp / "outside.svg", art / linked);
  struct Case {
    std::string name;
    bool found;
  };
  const Case cases[] = {
      {small, true}, {large, false}, {linked, false}, {missing, false}, {"../outside.svg", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(tag_art_bytes(art, c.name).has_value(), c.found) << c.name;
  EXPECT_EQ(tag_art_bytes(art, small), bytes_of("small"));
}

TEST(ReadState, ShowUnreadFlipsTheNotebooksFlagAndKeepsIt) {
  bt::TempFolder temp;
  ReadState reads = load_read_state(temp.path());
  EXPECT_TRUE(shows_unread(reads, "/n/Book"));
  toggle_show_unread(reads, "/n/Book");
  EXPECT_FALSE(shows_unread(reads, "/n/Book"));
  EXPECT_TRUE(shows_unread(reads, "/n/Other"));
  EXPECT_TRUE(fs::exists(temp / "read.json"));
  EXPECT_FALSE(fs::exists(temp / "read.partial"));
  EXPECT_FALSE(shows_unread(load_read_state(temp.path()), "/n/Book"));
  toggle_show_unread(reads, "/n/Book");
  EXPECT_TRUE(shows_unread(load_read_state(temp.path()), "/n/Book"));
  EXPECT_EQ(read_state_json(reads), R"({"notebooks":{"/n/Book":{"hidden":false,"sections":{}}}})");
}

TEST(ReadState, AFileNotOfItsFormReadsAsNoState) {
  const std::string page = R"("{11111111-2222-3333-4444-555555555555},1")";
  struct Case {
    const char* what;
    std::string text;
    bool kept;
  };
  const Case cases[] = {
      {"whole", R"({"notebooks":{"/n":{"hidden":true,"sections":{"ab":{"read":5,"unread":[)" + page + "]}}}}}", true},
      {"hidden left out", R"({"notebooks":{"/n":{"sections":{}}}})", true},
      {"other keys", R"({"notebooks":{"/n":{"hidden":true,"sections":{},"x":1}},"y":2})", true},
      {"sections left out", R"({"notebooks":{"/n":{"hidden":true}}})", false},
      {"read too large", R"({"notebooks":{"/n":{"sections":{"ab":{"read":4294967296,"unread":[]}}}}})", false},
      {"read negative", R"({"notebooks":{"/n":{"sections":{"ab":{"read":-1,"unread":[]}}}}})", false},
      {"a page that is no identity", R"({"notebooks":{"/n":{"sections":{"ab":{"read":1,"unread":["p"]}}}}})", false},
      {"text after it", R"({"notebooks":{}} x)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bt::TempFolder temp;
    std::ofstream(temp / "read.json", std::ios::binary) << c.text;
    const ReadState reads = load_read_state(temp.path());
    EXPECT_EQ(reads.notebooks.contains("/n"), c.kept);
  }
}

TEST(ReadState, TheCommandTicksWhileUnreadChangesAreShown) {
  bt::TempFolder folder;
  bt::write_notebook(folder, "Book", {{"Plans.one", "Setup", std::nullopt}});
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  fs::create_directories(state->cache_dir);
  state->reads = load_read_state(state->cache_dir);
  bt::show_notebook(*state, (folder / "Book").string());
  const auto ticked = [&] {
    return command_state(*state, Command::ShowUnread, current_selection_format(*state)).checked();
  };
  EXPECT_EQ(ticked(), std::optional<bool>(true));
  ASSERT_TRUE(execute_command(*state, Command::ShowUnread).has_value());
  EXPECT_EQ(ticked(), std::optional<bool>(false));
  EXPECT_FALSE(shows_unread(load_read_state(folder / "cache"), state->library ? state->library->path
                                                                               : state->section_view->notebook));
}

TEST(TemplateLists, BackgroundPicturesAreDeletedInPageOrder) {
  const auto image = [](std::uint8_t n, bool background) {
    onestore::Image made;
    made.id.guid.bytes[0] = n;
    made.background = background;
    return onestore::PageObject{made};
  };
  const std::vector<onestore::PageObject> page{image(1, true), onestore::PageObject{onestore::Outline{}},
                                               image(2, false), image(3, true)};
  const std::vector<onestore::PageOp> deletes = background_image_deletes(page);
  ASSERT_EQ(deletes.size(), 2u);
  EXPECT_EQ(std::get<onestore::page_op::Delete>(deletes[0]).object, std::get<onestore::Image>(page[0]).id);
  EXPECT_EQ(std::get<onestore::page_op::Delete>(deletes[1]).object, std::get<onestore::Image>(page[3]).id);
  EXPECT_TRUE(background_image_deletes(std::vector<onestore::PageObject>{onestore::PageObject{onestore::Outline{}}}).empty());
}

TEST(TemplateLists, ArtIsPlacedInPreviewUnitsAndUnknownArtLeftOut) {
  const canvas::TemplateDesign& design = canvas::template_designs().front();
  ASSERT_FALSE(design.art.empty());
  std::vector<canvas::TemplateArt> art{{"No such art", 0, 0, std::nullopt},
                                       {design.art[0].name, 0, 0, onestore::Point{100, 60}},
                                       {design.art[0].name, 10, -20, std::nullopt}};
  const TemplateLook look{ui::Rgba{1, 1, 1, 1}, ui::Rgba{0, 0, 0, 1}, false};
  const std::vector<PlacedArt> placed = template_art_placements(art, 0.5f, 2.0f, look);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_FLOAT_EQ(placed[0].x, 36);
  EXPECT_FLOAT_EQ(placed[0].y, 20);
  EXPECT_FLOAT_EQ(placed[0].width, 50);
  EXPECT_FLOAT_EQ(placed[0].height, 30);
  EXPECT_FLOAT_EQ(placed[1].x, 41);
  EXPECT_FLOAT_EQ(placed[1].y, 10);
  EXPECT_GT(placed[1].width, 0);
  // Drawn at the scale times the factor: 100 points at 1 pixel a point.
  EXPECT_EQ(placed[0].image.width(), 100u);
}

TEST(TemplateLists, TheGalleryShowsTheDesignsThenTheColoursUnlessBackgroundsOnly) {
  const std::vector<canvas::TemplateDesign> designs{{"Ivy", {}}, {"Notebook", {}}};
  const PageColorEntry colours[] = {{"Blue", 1}, {"Red", 2}, {"Lemon", 3}};
  using K = GalleryCellKind;
  const std::vector<TemplateGalleryCell> all{{K::Design, "Ivy", "Ivy"},   {K::Design, "Notebook", "Notebook"},
                                             {K::Colour, "0", "Blue"},    {K::Colour, "1", "Red"},
                                             {K::Colour, "2", "Lemon"}};
  EXPECT_EQ(gallery_cells(designs, colours, false), all);
  EXPECT_EQ(gallery_cells(designs, colours, true), std::vector<TemplateGalleryCell>(all.begin(), all.begin() + 2));
  EXPECT_TRUE(gallery_cells({}, colours, true).empty());
}

TEST(PaletteNotebookRows, OnlyNotebooksGetARowUnderTheirDisplayNames) {
  bt::TempFolder folder;
  bt::write_notebook(folder, "Book", {{"Plans.one", "Setup", std::nullopt}});
  const std::string book = (folder / "Book").string();
  auto notebook = std::make_shared<Library>(new_library(book, "My Book", (folder / "cache").string()));
  auto listed = notebook::list_notebook_folder(book, (folder / "cache").string());
  ASSERT_TRUE(listed.has_value());
  LibraryGroup root = library_tree(listed->tree);
  notebook->content = library_content::Notebook{std::move(*listed), std::move(root)};
  auto single = std::make_shared<Library>(library_for_path(book + "/Plans.one", (folder / "cache").string()));
  auto gone = std::make_shared<Library>(new_library("smb://files/s", "s", (folder / "cache").string()));
  gone->content = library_content::Unavailable{"Signing in was canceled"};
  const std::shared_ptr<const Library> open[] = {single, notebook, gone};
  std::vector<PaletteItem> rows(1);  // rows already there stay first
  notebook_palette_rows(rows, open, book);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].label, "My Book");
  EXPECT_TRUE(rows[1].marked);
  const auto* target = std::get_if<NavigationTarget>(&*rows[1].payload);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->kind, TargetKind::Notebook);
  EXPECT_EQ(target->notebook, book);
}

TEST(QueueActionIfAny, NoneAppendsNothing) {
  std::vector<ActionRecord> queue;
  queue_action_if_any(queue, std::nullopt);
  EXPECT_TRUE(queue.empty());
  queue_action_if_any(queue, ActionRecord{action::CreateNotebook{}});
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<action::CreateNotebook>(queue[0]));
}

// A build without a help site offers its guide notebook as the help.
TEST(HelpCommand, WithoutAHelpSiteTheGuideIsOpened) {
  if (!help_site().empty()) GTEST_SKIP() << "this build has a help site";
  auto state = bt::headless_state(false);
  ASSERT_TRUE(execute_command(*state, Command::Help).has_value());
  ASSERT_EQ(state->outcomes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<action::OpenGuideNotebook>(state->outcomes[0]));
}

}  // namespace small_commands_test
}  // namespace
}  // namespace quillmere
