// Page links, the link dialog and the page's text menu, over notebooks written by the notebook library
// and the store's writer: links copied and followed back, followed in capitals, within the section
// and into another; the dialog driven as a user drives it; the text menu's items per target and what
// its items do to a small page; the dialog and the menu drawn; the window's spelling service over the
// system's dictionary (marks, corrections, Ignore and Add to Dictionary) and the check without it.
//
// Index (the suites, in order)
//   LinkedNotebook, PageLinkText, NormalizeLinkAddress, LinkDialogPages, LinkDialog, TextMenuItems,
//   TextMenu, LinkDialogDrawn, TextMenuDrawn, RealSpelling, NoSpellingLibrary
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/commands/helpers.hpp"
#include "quillmere/app/views/links/link_dialog.hpp"
#include "quillmere/app/state/link_state.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/views/links/text_menu.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/pane/task_pane.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/page_window.hpp"
#include "quillmere/app/tests/small_dictionary.hpp"
#include "quillmere/desktop/desktop_link.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace links_test {

using namespace quillmere;
using namespace quillmere::body_testing;

// A notebook "Book" of two sections with two pages each, the first section shown.
class LinkedNotebook : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string book;
  std::unique_ptr<AppState> state;
  std::vector<std::string> opened;  // what reached the desktop's opener

  void SetUp() override { start(false, "Book"); }
  void start(bool dark, const std::string& name) {
    write_notebook(folder, name, {{"Plans.one", "Trip plans", std::nullopt}, {"Work Notes.one", "Budget", std::nullopt}});
    book = (folder / name).string();
    add_page(folder / (name + "/Plans.one"), "Packing list", 9);
    add_page(folder / (name + "/Work Notes.one"), "Invoices", 10);
    state = headless_state(dark);
    state->cache_dir = folder / "cache";
    // A followed link is resolved by a worker; here on the test's own thread.
    state->history.run_jobs_in_place = true;
    show_notebook(*state, book);
  }

  AddressOpener opener() {
    return [this](std::string_view address) -> std::expected<void, std::string> {
      opened.emplace_back(address);
      return {};
    };
  }

  onestore::ExGuid page_named(const std::string& title) const {
    for (const onestore::PageListEntry& entry : state->section_view->pages)
      if (entry.title == title) return entry.page;
    ADD_FAILURE() << "no page " << title;
    return {};
  }
  std::string shown_title() const { return shown_page_title(*state); }

  // The queued actions run, as the frame runs them after presenting.
  void run_queued() { run_queued_places(*state); }

  void open_section(const std::string& section) {
    if (state->section_view->path.ends_with("/" + section)) return;
    state->outcomes.emplace_back(action::Library{library_action::OpenSection{book, section}});
    run_queued();
  }

  std::string link_to(const std::string& title) {
    auto link = current_page_link(*state, page_named(title), std::nullopt);
    EXPECT_TRUE(link.has_value()) << (link ? "" : link.error());
    return link.value_or("");
  }

  std::optional<notebook::NotebookLinkTarget> resolved(const std::string& link) const {
    auto notebook = notebook::list_notebook_folder(book, state->cache_dir.string());
    EXPECT_TRUE(notebook.has_value());
    if (!notebook) return std::nullopt;
    auto target = notebook::resolve_notebook_link(*notebook, link);
    EXPECT_TRUE(target.has_value());
    return target ? *target : std::nullopt;
  }
};

// --- The link of a page ---

TEST_F(LinkedNotebook, ThePageLinkNamesTheFileAndLeadsBackToThePage) {
  struct Case {
    const char* section;
    const char* page;
    const char* start;  // after the notebook's folder
  };
  const Case cases[] = {
      {"Plans.one", "Packing list", "/Plans.one#Packing%20list&section-id={"},
      {"Work Notes.one", "Invoices", "/Work%20Notes.one#Invoices&section-id={"},
  };
  for (const Case& c : cases) {
    open_section(c.section);
    const std::string link = link_to(c.page);
    EXPECT_TRUE(link.starts_with("onenote:///" + book + c.start)) << link;
    EXPECT_EQ(link.find(' '), std::string::npos) << link;
    EXPECT_EQ(link.find("base-path"), std::string::npos) << link;
    EXPECT_TRUE(link.ends_with("&end")) << link;
    EXPECT_EQ(resolved(link), (notebook::NotebookLinkTarget{c.section, page_named(c.page)})) << link;
  }
}

TEST_F(LinkedNotebook, AParagraphLinkNamesTheParagraphOnItsPage) {
  const onestore::ExGuid paragraph{onestore::Guid{{0x11, 0x22, 0x33}}, 41};
  auto link = current_page_link(*state, page_named("Trip plans"), paragraph);
  ASSERT_TRUE(link.has_value()) << link.error();
  const std::optional<onestore::PageLink> parsed = onestore::parse_page_link(*link);
  ASSERT_TRUE(parsed.has_value()) << *link;
  EXPECT_EQ(parsed->object, paragraph);
  EXPECT_EQ(resolved(*link), (notebook::NotebookLinkTarget{"Plans.one", page_named("Trip plans")}));
}

TEST_F(LinkedNotebook, NoLinkWithoutASectionOrAStoredIdentity) {
  const onestore::ExGuid trip = page_named("Trip plans");
  onestore::Page never_stored;
  never_stored.title = "Draft";
  auto parts = stored_page_link_parts(*state->section_view, trip, never_stored);
  ASSERT_FALSE(parts.has_value());
  EXPECT_EQ(parts.error(), "This page has no identity to link to");

  // A stored page takes the page list's title.
  onestore::Page stored = never_stored;
  stored.identity = onestore::Guid{{7}};
  parts = stored_page_link_parts(*state->section_view, trip, stored);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->title, "Trip plans");

  state->section_view.reset();
  auto none = current_page_link(*state, trip, std::nullopt);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "No section is open");
}

// The file's path follows "onenote:///" as it is, so an absolute path makes a fourth slash.
TEST(PageLinkText, OnlyTheStoreLinksMiddleFollowsTheFile) {
  struct Case {
    const char* file;
    const char* link;
    const char* text;
  };
  const Case cases[] = {
      {"/n/My  Notes.one", "onenote:#T&section-id={A}&end&base-path=", "onenote:////n/My%20%20Notes.one#T&section-id={A}&end"},
      {"/n/a#b%c.one", "onenote:#T&page-id={B}&end&base-path=", "onenote:////n/a#b%c.one#T&page-id={B}&end"},
      {"/n/a.one", "onenote:#T&page-id={B}&end", "onenote:////n/a.one#"},  // no base path: not of the shape
      {"/n/a.one", "onenote:#T&end&base-path=/n/a.one", "onenote:////n/a.one#"},  // something after it
      {"/n/a.one", "https://example.org/&base-path=", "onenote:////n/a.one#"},
      {"/n/a.one", "onenote:#&base-path=", "onenote:////n/a.one#"},
      {"/n/a.one", "onenote:&base-path=", "onenote:////n/a.one#"},  // 19 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(page_link_text(c.file, c.link), c.text) << c.link;
}

TEST(NormalizeLinkAddress, SharesAsSmbSchemesKeptTheRestOnTheWeb) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\\\server\\share\\folder\\file.txt", "smb://server/share/folder/file.txt"},
      {"\\\\", "smb://"},
      {"C:\\notes\\a.txt", "http://C:\\notes\\a.txt"},
      {"HTTPS://Example.org", "HTTPS://Example.org"},
      {"svn+ssh://host/repo", "svn+ssh://host/repo"},
      {"a.b-c:rest", "a.b-c:rest"},
      {"my site:80", "http://my site:80"},
      {"example.org/garden/beds", "http://example.org/garden/beds"},
      {"\\single", "http://\\single"},
      {"", "http://"},
  };
  for (const auto& [address, normal] : cases) EXPECT_EQ(normalize_link_address(address), normal) << address;
}

// --- Following links ---

TEST_F(LinkedNotebook, ALinkInCapitalsToThisSectionMovesToThePageWithoutReopening) {
  const std::string link = link_to("Packing list");
  const std::shared_ptr<notebook::Section> before = state->section_view->section;
  ASSERT_TRUE(follow_link(*state, "ONENOTE:" + link.substr(8), opener()).has_value());
  ASSERT_EQ(state->outcomes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<action::GoToPage>(state->outcomes[0]));
  run_queued();
  EXPECT_EQ(shown_title(), "Packing list");
  EXPECT_EQ(state->section_view->section, before);
  EXPECT_TRUE(opened.empty());
}

TEST_F(LinkedNotebook, ALinkToAnotherSectionOpensItThenShowsThePage) {
  open_section("Work Notes.one");
  const std::string link = link_to("Invoices");
  open_section("Plans.one");
  ASSERT_TRUE(follow_link(*state, link, opener()).has_value());
  ASSERT_EQ(state->outcomes.size(), 1u);
  const auto* library = std::get_if<action::Library>(&state->outcomes[0]);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->request,
            LibraryAction(library_action::OpenSection{book, "Work Notes.one", resolved(link).value().page}));
  run_queued();
  // The section arrives from its worker job at the linked page, not at its first one first.
  EXPECT_TRUE(state->section_view->path.ends_with("/Work Notes.one"));
  EXPECT_EQ(shown_title(), "Invoices");
  EXPECT_TRUE(state->outcomes.empty());
  EXPECT_TRUE(opened.empty());
}

TEST_F(LinkedNotebook, ALinkIsResolvedOnAWorkerAndDroppedWhenTheWindowHasMovedOn) {
  open_section("Work Notes.one");
  const std::string link = link_to("Invoices");
  open_section("Plans.one");
  state->history.run_jobs_in_place = false;
  state->proxy = EventProxy::unwoken();
  const auto delivered = [&] {
    std::vector<UserEvent> events;
    for (int tries = 0; tries < 500 && events.empty(); ++tries) {
      events = state->proxy.take();
      if (events.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return events;
  };
  ASSERT_TRUE(follow_link(*state, link, opener()).has_value());
  EXPECT_TRUE(state->outcomes.empty()) << "nothing is read on the UI thread";
  std::vector<UserEvent> events = delivered();
  ASSERT_EQ(events.size(), 1u);
  auto* done = std::get_if<user_event::JobDone>(&events[0]);
  ASSERT_NE(done, nullptr);
  ASSERT_TRUE(done->work(*state).has_value());
  ASSERT_EQ(state->outcomes.size(), 1u);
  EXPECT_NE(std::get_if<action::Library>(&state->outcomes[0]), nullptr);

  // Another page shown before the answer came: the answer is dropped.
  state->outcomes.clear();
  ASSERT_TRUE(follow_link(*state, link, opener()).has_value());
  events = delivered();
  ASSERT_EQ(events.size(), 1u);
  state->section_view->current_page.reset();
  ASSERT_TRUE(std::get<user_event::JobDone>(events[0]).work(*state).has_value());
  EXPECT_TRUE(state->outcomes.empty());
}

TEST_F(LinkedNotebook, OtherAddressesGoToTheDesktopOpenerAsTheyAre) {
  const char* addresses[] = {"https://example.org/a b?x=1", "mailto:ann@example.org", "file:///tmp/notes.txt",
                             "onenote", "www.example.org"};
  for (const char* address : addresses) {
    opened.clear();
    ASSERT_TRUE(follow_link(*state, address, opener()).has_value());
    EXPECT_EQ(opened, std::vector<std::string>{address});
    EXPECT_TRUE(state->outcomes.empty()) << address;
  }
}

TEST_F(LinkedNotebook, NotebookLinksNeedAnOpenNotebook) {
  const std::string link = link_to("Packing list");
  SectionView loose = *state->section_view;
  loose.notebook.clear();  // a section file opened on its own
  state->section_view = loose;
  ASSERT_TRUE(follow_link(*state, link, opener()).has_value());
  state->section_view.reset();
  ASSERT_TRUE(follow_link(*state, link, opener()).has_value());
  EXPECT_TRUE(state->outcomes.empty());
  EXPECT_TRUE(opened.empty());
}

// --- Commands ---

TEST_F(LinkedNotebook, TheLinkCommandOpensTheDialogWhichHoldsOffTheCommands) {
  frame(*state, {800, 600});
  ASSERT_TRUE(command_state(*state, Command::Link, current_selection_format(*state)).enabled);
  ASSERT_TRUE(execute_command(*state, Command::Link).has_value());
  ASSERT_TRUE(state->links.dialog.has_value());
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, link_popup_id()));
  // While the dialog is open the page's commands wait for it.
  EXPECT_FALSE(command_state(*state, Command::Link, current_selection_format(*state)).enabled);
  EXPECT_FALSE(command_state(*state, Command::CopyPageLink, current_selection_format(*state)).enabled);
  state->links.dialog->address = "kept";
  ASSERT_TRUE(execute_command(*state, Command::Link).has_value());
  EXPECT_EQ(state->links.dialog->address, "kept");
}

// --- The link dialog ---

ui::Id dialog_button_id(std::string_view key) {
  return ui::ui_id_with(ui::ui_id_with(link_popup_id(), "buttons"), key);
}

TEST(LinkDialogPages, TheSearchIsLowercasedOnBothSides) {
  const std::vector<onestore::PageListEntry> pages = {
      {"Trip plans", onestore::ExGuid{{}, 1}}, {"Budget", onestore::ExGuid{{}, 2}},
      {"", onestore::ExGuid{{}, 3}},           {"Old TRIP log", onestore::ExGuid{{}, 4}}};
  struct Case {
    const char* search;
    std::vector<std::uint32_t> shown;
  };
  const Case cases[] = {{"", {1, 2, 3, 4}}, {"TRIP", {1, 4}}, {"trip", {1, 4}}, {"get", {2}}, {"zz", {}}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> shown;
    for (const onestore::PageListEntry* page : link_page_matches(pages, c.search)) shown.push_back(page->page.n);
    EXPECT_EQ(shown, c.shown) << c.search;
  }
}

class LinkDialog : public LinkedNotebook {
 protected:
  const ui::WindowSize size{800, 600};
  void SetUp() override {
    LinkedNotebook::SetUp();
    settle(*state, size, 1);
    open_link_popup(*state);
    settle(*state, size, 1);
    ASSERT_TRUE(state->links.dialog.has_value());
  }
  void enter_in(std::string_view field) {
    ui::ui_focus(state->ui, link_dialog_id(field));
    frame(*state, size);
    key(state->ui, draw::NamedKey::Enter);
    frame(*state, size);
  }
};

TEST_F(LinkDialog, OpensOnTheAddressWithEmptyFields) {
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, link_popup_id()));
  EXPECT_EQ(state->ui.focused, link_dialog_id("address"));
  // The text is what the link would replace at the caret; there is no link there.
  EXPECT_EQ(state->links.dialog->text, canvas::link_at_selection(*state->canvas)->label);
  EXPECT_EQ(state->links.dialog->address, "");
  EXPECT_EQ(state->links.dialog->search, "");
  EXPECT_TRUE(ui::ui_last_rect(state->ui, link_page_row_id(page_named("Trip plans"))).has_value());
  EXPECT_TRUE(ui::ui_last_rect(state->ui, link_page_row_id(page_named("Packing list"))).has_value());
}

TEST_F(LinkDialog, OkWithABlankAddressDoesNothing) {
  state->links.dialog->address = "   ";
  state->page_changed = false;
  click(state->ui, dialog_button_id("ok"));
  frame(*state, size);
  EXPECT_TRUE(state->links.dialog.has_value());
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, link_popup_id()));
  EXPECT_FALSE(state->page_changed);
}

TEST_F(LinkDialog, PickingAPageKeepsTypedTextAndFillsTheAddress) {
  state->links.dialog->text = "See the list";
  click(state->ui, link_page_row_id(page_named("Packing list")));
  frame(*state, size);
  ASSERT_TRUE(state->links.dialog.has_value());
  EXPECT_EQ(state->links.dialog->text, "See the list");
  EXPECT_EQ(resolved(state->links.dialog->address),
            (notebook::NotebookLinkTarget{"Plans.one", page_named("Packing list")}));

  // Without typed text the page's title is taken.
  state->links.dialog->text.clear();
  frame(*state, size);
  click(state->ui, link_page_row_id(page_named("Trip plans")));
  frame(*state, size);
  EXPECT_EQ(state->links.dialog->text, "Trip plans");
}

TEST_F(LinkDialog, ASearchInCapitalsListsTheMatchingTitles) {
  state->links.dialog->search = "PACK";
  settle(*state, size, 1);
  EXPECT_TRUE(ui::ui_last_rect(state->ui, link_page_row_id(page_named("Packing list"))).has_value());
  EXPECT_FALSE(ui::ui_last_rect(state->ui, link_page_row_id(page_named("Trip plans"))).has_value());
}

TEST_F(LinkDialog, EnterInTheSearchKeepsItOpenEnterInTheAddressSetsTheLink) {
  state->links.dialog->address = "https://example.org/";
  state->links.dialog->text = "example";
  enter_in("search");
  ASSERT_TRUE(state->links.dialog.has_value());
  state->page_changed = false;
  enter_in("address");
  EXPECT_FALSE(state->links.dialog.has_value());
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, link_popup_id()));
  EXPECT_TRUE(state->page_changed);
  EXPECT_EQ(state->ui.focused, page_node_id());
  const std::optional<canvas::LinkDialogValues> values = canvas::link_at_selection(*state->canvas);
  ASSERT_TRUE(values.has_value());
}

TEST_F(LinkDialog, CancelDropsTheRecord) {
  state->links.dialog->address = "https://example.org/";
  state->page_changed = false;
  click(state->ui, dialog_button_id("cancel"));
  frame(*state, size);
  EXPECT_FALSE(state->links.dialog.has_value());
  EXPECT_FALSE(state->page_changed);
}

// --- The text menu's items ---

struct Shown {
  std::string label;
  bool enabled = true;
  bool separator = false;
  friend bool operator==(const Shown&, const Shown&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Shown& item) {
    return out << item.label << (item.enabled ? "" : " (disabled)") << (item.separator ? " (separated)" : "");
  }
};
std::vector<Shown> shown_items(const TextMenuState& menu) {
  std::vector<Shown> out;
  for (const TextMenuItem& item : text_menu_items(menu)) out.push_back({item.label, item.enabled, item.separator_before});
  return out;
}

TEST(TextMenuItems, EachTargetOffersItsGroups) {
  using canvas::context_target::Text;
  const canvas::FindingContext misspelt{"teh", 1033, 0, 3, {}, 0, canvas::kMisspelledWord};
  const canvas::FindingContext repeated{"the", 1033, 4, 7, {}, 0, canvas::kRepeatedWord};
  const canvas::TextLink link{"https://example.org/", 0, 0, 4, std::nullopt};
  const onestore::ExGuid paragraph{{}, 3};
  const std::vector<Shown> clipboard_no_selection = {
      {"Cut", false}, {"Copy", false}, {"Paste"}, {"Copy Link to Paragraph"}, {"Link\u2026"}};
  // A spelling group, then the clipboard's group under its separator.
  const auto then_clipboard = [&](std::vector<Shown> spelling) {
    std::vector<Shown> items = clipboard_no_selection;
    items.front().separator = true;
    spelling.insert(spelling.end(), items.begin(), items.end());
    return spelling;
  };
  struct Case {
    const char* name;
    TextMenuState menu;
    std::vector<Shown> items;
  };
  const Case cases[] = {
      {"a misspelled word without suggestions",
       {Text{std::nullopt, misspelt, paragraph, false, false}, {}, {}},
       then_clipboard({{"(No Spelling Suggestions)", false}, {"Ignore"}, {"Add to Dictionary"}, {"Spelling\u2026"}})},
      {"a misspelled word with suggestions",
       {Text{std::nullopt, misspelt, paragraph, false, false}, {"the", "ten"}, {}},
       then_clipboard({{"the"}, {"ten"}, {"Ignore"}, {"Add to Dictionary"}, {"Spelling\u2026"}})},
      {"a repeated word",
       {Text{std::nullopt, repeated, paragraph, false, false}, {}, {}},
       then_clipboard({{"Delete Repeated Word"}, {"Ignore"}, {"Spelling\u2026"}})},
      {"text with an empty selection", {Text{std::nullopt, std::nullopt, paragraph, false, false}, {}, {}},
       clipboard_no_selection},
      {"selected text", {Text{std::nullopt, std::nullopt, paragraph, false, true}, {}, {}},
       {{"Cut"}, {"Copy"}, {"Paste"}, {"Copy Link to Paragraph"}, {"Link\u2026"}}},
      {"a link",
       {Text{link, std::nullopt, paragraph, false, false}, {}, {}},
       {{"Cut", false},
        {"Copy", false},
        {"Paste"},
        {"Copy Link to Paragraph"},
        {"Edit Link\u2026"},
        {"Copy Link"},
        {"Select Link"},
        {"Remove Link"}}},
      {"inside an equation",
       {Text{std::nullopt, std::nullopt, paragraph, true, true}, {}, {}},
       {{"Cut"}, {"Copy"}, {"Paste"}, {"Copy Link to Paragraph"}, {"Link\u2026"}, {"Professional", true, true}, {"Linear"}}},
      {"an attachment", {canvas::context_target::File{}, {}, {}}, {{"Open"}, {"Save As\u2026"}}},
      {"nothing under the pointer",
       {std::monostate{}, {}, {}},
       {{"Cut", false}, {"Copy", false}, {"Paste"}, {"Copy Link to Paragraph", false}, {"Link\u2026"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_items(c.menu), c.items) << c.name;
}

// --- What the text menu's items do ---

// A page of text in a window, its paragraphs checked by the small dictionary, with the menu opened by a
// secondary click where the first click put the caret.
struct MenuPage {
  quillmere::testing::PageWindow window;
  std::shared_ptr<std::vector<std::string>> added = std::make_shared<std::vector<std::string>>();

  explicit MenuPage(std::vector<std::string> lines, bool spelling = true, bool dark = false)
      : window(quillmere::testing::page_of_lines(std::move(lines))) {
    if (dark) {
      apply_theme(window.state, true);
      window.state.dark = true;
    }
    if (spelling) {
      window.state.canvas->spelling = quillmere::testing::checked_page_spelling(*window.state.canvas, added);
    }
    window.frame();
    window.frame();
    window.focus_text();
  }
  void right_click() {
    window.button(true, ui::event::kSecondaryButton);
    window.button(false, ui::event::kSecondaryButton);
    window.frame();
    window.frame();
  }
  std::string first_line() const {
    const std::vector<const canvas::EditableOutline*> outlines = canvas::editor_outlines(window.state.canvas->editor);
    if (outlines.empty() || outlines.front()->document.paragraphs.empty()) return {};
    const onestore::TextObject* text = canvas::text_object(outlines.front()->document.paragraphs.front());
    return text ? text->text.text : std::string{};
  }
  void choose(std::string_view item) {
    ASSERT_TRUE(window.state.links.text_menu.has_value());
    const TextMenuState menu = *window.state.links.text_menu;
    // As the menu does when a row is chosen.
    ui::ui_close_popups(window.state.ui, ui::ui_id_with(ui::kRootId, kTextMenuKey));
    auto ran = run_text_menu_item(window.state, menu, item);
    ASSERT_TRUE(ran.has_value()) << ran.error();
    EXPECT_FALSE(window.state.links.text_menu.has_value());
  }
  // A frame without the menu, as after a row is chosen, so the next press finds the page.
  void settle() { window.frame(); }
};

TEST(TextMenu, ARightClickOnAMisspelledWordOffersItsSuggestions) {
  MenuPage page({"teh words here", "Second line"});
  page.right_click();
  ASSERT_TRUE(page.window.state.links.text_menu.has_value());
  EXPECT_TRUE(ui::ui_popup_is_open(page.window.state.ui, ui::ui_id_with(ui::kRootId, kTextMenuKey)));
  const std::vector<TextMenuItem> items = text_menu_items(*page.window.state.links.text_menu);
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[0].label, "the");
  EXPECT_EQ(items[1].label, "ten");
  page.choose("the");
  EXPECT_EQ(page.first_line(), "the words here");
  EXPECT_TRUE(page.window.state.page_changed);
}

TEST(TextMenu, IgnoreAndAddToDictionaryReachTheSpellingService) {
  MenuPage page({"teh words here"});
  page.right_click();
  page.choose("Add to Dictionary");
  EXPECT_EQ(*page.added, std::vector<std::string>{"teh"});
  EXPECT_TRUE(page.window.state.canvas->spelling->state->ignored.contains("teh"));

  MenuPage ignoring({"teh words here"});
  ignoring.right_click();
  ignoring.choose("Ignore");
  ignoring.settle();
  EXPECT_TRUE(ignoring.added->empty());
  EXPECT_TRUE(ignoring.window.state.canvas->spelling->state->ignored.contains("teh"));
  // The word is no finding any more.
  ignoring.right_click();
  ASSERT_TRUE(ignoring.window.state.links.text_menu.has_value());
  EXPECT_EQ(text_menu_items(*ignoring.window.state.links.text_menu).front().label, "Cut");
}

TEST(TextMenu, WithoutAChecker) {
  MenuPage page({"teh words here"}, false);
  page.right_click();
  ASSERT_TRUE(page.window.state.links.text_menu.has_value());
  const std::vector<TextMenuItem> items = text_menu_items(*page.window.state.links.text_menu);
  EXPECT_EQ(items.front().label, "Cut");
  // Ignoring a finding the menu was given has nothing to act on.
  TextMenuState menu = *page.window.state.links.text_menu;
  std::get<canvas::context_target::Text>(menu.target).finding =
      canvas::FindingContext{"teh", 1033, 0, 3, {}, 0, canvas::kMisspelledWord};
  EXPECT_TRUE(run_text_menu_item(page.window.state, menu, "Ignore").has_value());
  EXPECT_EQ(page.first_line(), "teh words here");
}

TEST(TextMenu, ClipboardAndLinkItemsActOnThePage) {
  MenuPage page({"teh words here"}, false);
  (void)canvas::select_all(*page.window.state.canvas);
  page.right_click();
  ASSERT_TRUE(page.window.state.links.text_menu.has_value());
  EXPECT_TRUE(text_menu_items(*page.window.state.links.text_menu).front().enabled);  // Cut, on a selection
  page.window.state.outcomes.clear();
  page.choose("Cut");
  EXPECT_EQ(page.first_line(), "");
  ASSERT_EQ(page.window.state.outcomes.size(), 1u);
  const auto* copied = std::get_if<action::Canvas>(&page.window.state.outcomes[0]);
  ASSERT_NE(copied, nullptr);
  const auto* text = std::get_if<canvas::canvas_request::CopyText>(&copied->request);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "teh words here");

  page.settle();
  page.right_click();
  page.window.state.outcomes.clear();
  page.choose("Paste");
  ASSERT_EQ(page.window.state.outcomes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<action::Canvas>(page.window.state.outcomes[0]));

  page.settle();
  page.right_click();
  page.choose("Link\u2026");
  EXPECT_TRUE(page.window.state.links.dialog.has_value());
  EXPECT_TRUE(ui::ui_popup_is_open(page.window.state.ui, link_popup_id()));
}

TEST(TextMenu, ARowChosenInTheMenuRunsItsItemAndClosesIt) {
  MenuPage page({"Some words here"}, false);
  page.right_click();
  // "Paste" is highlighted first (Cut and Copy are disabled); two rows down lies "Link…".
  for (const draw::NamedKey named : {draw::NamedKey::ArrowDown, draw::NamedKey::ArrowDown, draw::NamedKey::Enter})
    page.window.push(ui::event::Key{std::nullopt, ui::UiKey{named}, false});
  page.window.frame();
  page.window.frame();
  EXPECT_FALSE(page.window.state.links.text_menu.has_value());
  EXPECT_FALSE(ui::ui_popup_is_open(page.window.state.ui, ui::ui_id_with(ui::kRootId, kTextMenuKey)));
  EXPECT_TRUE(page.window.state.links.dialog.has_value());
  EXPECT_TRUE(ui::ui_popup_is_open(page.window.state.ui, link_popup_id()));

  // Escape closes the menu and drops its state without running anything.
  MenuPage dismissed({"Some words here"}, false);
  dismissed.right_click();
  dismissed.window.push(ui::event::Key{std::nullopt, ui::UiKey{draw::NamedKey::Escape}, false});
  dismissed.window.frame();
  dismissed.window.frame();
  EXPECT_FALSE(dismissed.window.state.links.text_menu.has_value());
  EXPECT_FALSE(dismissed.window.state.links.dialog.has_value());
}

TEST(TextMenu, SelectAndRemoveALink) {
  MenuPage page({"words here"}, false);
  ASSERT_TRUE(canvas::apply_link_dialog(*page.window.state.canvas, "https://example.org/", "site").changed());
  page.window.frame();
  // Back into the link's label and the menu there.
  page.window.focus_text();
  page.right_click();
  ASSERT_TRUE(page.window.state.links.text_menu.has_value());
  const auto* text = std::get_if<canvas::context_target::Text>(&page.window.state.links.text_menu->target);
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(text->link.has_value()) << page.first_line();
  EXPECT_EQ(text->link->address, "https://example.org/");
  page.choose("Select Link");
  EXPECT_FALSE(canvas::active_outline(*page.window.state.canvas).selection.collapsed());
  page.settle();
  page.right_click();
  page.choose("Remove Link");
  page.settle();
  page.window.focus_text();
  page.right_click();
  const auto* after = std::get_if<canvas::context_target::Text>(&page.window.state.links.text_menu->target);
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(after->link.has_value());
  EXPECT_NE(page.first_line().find("site"), std::string::npos);
}

// --- Drawn ---

// Frames until nothing eases any more (the popups open with an animation).
void until_still(quillmere::testing::PageWindow& window) {
  for (int i = 0; i < 60; ++i) {
    window.frame();
    if (i > 1 && !window.state.ui.animating) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
}

class LinkDialogDrawn : public LinkedNotebook {
 protected:
  void SetUp() override {}
};

TEST_F(LinkDialogDrawn, LightAndDark) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    state.reset();
    start(dark, dark ? "Dark" : "Light");
    const ui::WindowSize size{800, 600};
    settle(*state, size, 1);
    open_link_popup(*state);
    state->links.dialog->text = "Packing";
    state->links.dialog->search = "p";
    settle(*state, size, 1);
    EXPECT_TRUE(matches_app_reference(std::string("link-dialog-") + (dark ? "dark" : "light"), drawn(*state, size, 1)));
  }
}

TEST(TextMenuDrawn, ForTextALinkAndAMisspelledWord) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    const std::string theme = dark ? "dark" : "light";
    {
      MenuPage text({"Some words here", "Second line"}, false, dark);
      text.right_click();
      until_still(text.window);
      EXPECT_TRUE(draw::testing::matches_reference("text-menu-text-" + theme, text.window.drawn(), 300, "../app"));
    }
    {
      MenuPage link({"words here"}, false, dark);
      ASSERT_TRUE(canvas::apply_link_dialog(*link.window.state.canvas, "https://example.org/", "site").changed());
      link.window.frame();
      link.window.focus_text();
      link.right_click();
      until_still(link.window);
      EXPECT_TRUE(draw::testing::matches_reference("text-menu-link-" + theme, link.window.drawn(), 300, "../app"));
    }
    {
      MenuPage word({"teh words here", "Second line"}, true, dark);
      word.right_click();
      until_still(word.window);
      EXPECT_TRUE(draw::testing::matches_reference("text-menu-spelling-" + theme, word.window.drawn(), 300, "../app"));
    }
  }
}

// --- The window's own spelling service over the system's dictionary ---

// Frames, the first one drawn (the drawing asks for the findings), until the spelling thread has
// answered every paragraph sent to it; at most 10 s.
void until_checked(quillmere::testing::PageWindow& window) {
  ASSERT_TRUE(window.state.spelling.has_value());
  (void)window.drawn();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      const std::lock_guard hold(window.state.spelling->state->mutex);
      if (window.state.spelling->state->pending.empty()) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the spelling thread did not answer";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  window.frame();
}

std::vector<std::string> item_labels(const TextMenuState& menu) {
  std::vector<std::string> labels;
  for (const TextMenuItem& item : text_menu_items(menu)) labels.push_back(item.label);
  return labels;
}

// The system's backend, telling when it has gone: the spelling thread lets it go after the test's
// handles, and the library may still write its word lists then.
class WatchedBackend final : public canvas::SpellingBackend {
 public:
  WatchedBackend(std::unique_ptr<canvas::SpellingBackend> inner, std::shared_ptr<std::atomic<bool>> gone)
      : inner_(std::move(inner)), gone_(std::move(gone)) {}
  ~WatchedBackend() override {
    inner_.reset();
    gone_->store(true);
  }
  WatchedBackend(const WatchedBackend&) = delete;
  WatchedBackend& operator=(const WatchedBackend&) = delete;
  std::vector<std::string> dictionary_tags() override { return inner_->dictionary_tags(); }
  bool open(std::string_view tag) override { return inner_->open(tag); }
  bool misspelled(std::string_view tag, std::string_view word) override { return inner_->misspelled(tag, word); }
  std::vector<std::string> suggestions(std::string_view tag, std::string_view word) override {
    return inner_->suggestions(tag, word);
  }
  void add_word(std::string_view tag, std::string_view word) override { inner_->add_word(tag, word); }

 private:
  std::unique_ptr<canvas::SpellingBackend> inner_;
  std::shared_ptr<std::atomic<bool>> gone_;
};

// The system's enchant library with a US English dictionary; the test's personal word lists go to a
// folder of its own (enchant's under the configuration folder, a provider's under the home folder).
class RealSpelling : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = folder_ / "home";
    std::filesystem::create_directories(home_);
    saved_.emplace_back("HOME", home_.string());
    saved_.emplace_back("XDG_CONFIG_HOME", (home_ / "config").string());
    backend_ = canvas::load_enchant();
    if (!backend_) GTEST_SKIP() << "the enchant library is not installed (scripts/install-deps installs it)";
    const std::vector<std::string> tags = backend_->dictionary_tags();
    if (std::ranges::find(tags, "en_US") == tags.end())
      GTEST_SKIP() << "no en_US dictionary (scripts/install-deps installs hunspell-en-us)";
  }
  // The folder goes only once every backend has.
  void TearDown() override {
    backend_.reset();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (const std::shared_ptr<std::atomic<bool>>& gone : gone_)
      while (!gone->load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // A page whose first word is under the menu, with the service started as the window starts it.
  std::unique_ptr<MenuPage> checked_page(std::vector<std::string> lines, bool dark = false) {
    auto page = std::make_unique<MenuPage>(std::move(lines), false, dark);
    auto gone = std::make_shared<std::atomic<bool>>(false);
    gone_.push_back(gone);
    EXPECT_TRUE(start_spelling_service(page->window.state, std::make_unique<WatchedBackend>(std::move(backend_), gone)));
    until_checked(page->window);
    return page;
  }

  TempFolder folder_;
  std::filesystem::path home_;
  std::deque<quillmere::desktop_testing::SavedVariable> saved_;
  std::unique_ptr<canvas::SpellingBackend> backend_;
  std::vector<std::shared_ptr<std::atomic<bool>>> gone_;
};

TEST_F(RealSpelling, AMisspelledWordIsMarkedAndItsCorrectionOffered) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    if (!backend_) backend_ = canvas::load_enchant();
    const std::string theme = dark ? "dark" : "light";
    std::unique_ptr<MenuPage> page = checked_page({"recieve the parcel", "Thsi line has the the wrods"}, dark);
    ASSERT_TRUE(page->window.state.canvas->spelling.has_value());
    // Squiggles under recieve, Thsi and wrods, and the repeated the.
    EXPECT_TRUE(draw::testing::matches_reference("spelling-enchant-marked-" + theme, page->window.drawn(), 300, "../app"));
    page->right_click();
    ASSERT_TRUE(page->window.state.links.text_menu.has_value());
    const std::vector<std::string> labels = item_labels(*page->window.state.links.text_menu);
    EXPECT_NE(std::ranges::find(labels, "receive"), labels.end()) << ::testing::PrintToString(labels);
    EXPECT_NE(std::ranges::find(labels, "Add to Dictionary"), labels.end());
    until_still(page->window);
    EXPECT_TRUE(draw::testing::matches_reference("spelling-enchant-menu-" + theme, page->window.drawn(), 300, "../app"));
    page->choose("receive");
    EXPECT_EQ(page->first_line(), "receive the parcel");
  }
}

TEST_F(RealSpelling, IgnoredAndAddedWordsAreMarkedNoMore) {
  for (const auto& [item, line] : {std::pair{"Ignore", "recieve the parcel"}, std::pair{"Add to Dictionary", "blorfic words here"}}) {
    SCOPED_TRACE(item);
    if (!backend_) backend_ = canvas::load_enchant();
    ASSERT_NE(backend_, nullptr);
    std::unique_ptr<MenuPage> page = checked_page({line});
    page->right_click();
    page->choose(item);
    page->settle();
    page->right_click();
    ASSERT_TRUE(page->window.state.links.text_menu.has_value());
    EXPECT_EQ(item_labels(*page->window.state.links.text_menu).front(), "Cut");
  }
  // The added word went into the dictionary's personal word list, so another checker of the library
  // knows it too; the ignored one is the page's alone.
  canvas::SpellChecker later(canvas::load_enchant());
  const std::vector<canvas::CheckedWord> words = {{"blorfic", 1033}, {"recieve", 1033}};
  EXPECT_EQ(later.check_words(words), (std::vector<std::uint8_t>{0, 1}));
}

class NoSpellingLibrary : public quillmere::desktop_testing::StandInTest {};

TEST_F(NoSpellingLibrary, TheSpellingCheckSaysItIsUnavailable) {
  MenuPage page({"recieve the parcel"}, false);
  EXPECT_FALSE(start_spelling_service(page.window.state, nullptr));
  EXPECT_FALSE(page.window.state.spelling.has_value());
  EXPECT_FALSE(page.window.state.canvas->spelling.has_value());
  start_spelling_check(page.window.state);
  const quillmere::desktop_testing::StandInCalls calls = calls_when(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"--warning", "--title=" + std::string(kSpellingUnavailable),
                                                "--text=" + std::string(kSpellingUnavailableText), "--no-markup", "--width=401"}));
  EXPECT_EQ(page.window.state.pane.mode, PaneMode::Closed);
}

}  // namespace links_test
}  // namespace
