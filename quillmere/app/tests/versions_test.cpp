// Stored page versions over a notebook whose sections the store's writer made with two versions of a
// page: the rows under the page in the page list, a version shown read-only from its row, the version
// menu's restore, delete and delete-all (with its question) read back from the section files, and the
// window's section lists (palette, print range, the conflict page's copy menu) without the recycle bin.
#include "quillmere/app/commands/versions.hpp"
#include "quillmere/app/views/body/version_menu.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "onestore/read/header.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "quillmere/app/views/body/banner.hpp"
#include "quillmere/app/commands/closing.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/commands/queued_actions.hpp"
#include "quillmere/app/views/dialogs/print_dialog.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/page_list/page_list.hpp"
#include "quillmere/app/views/palette/palette.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/work_notebook.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/app/services/unsaved.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace versions_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;
using onestore::ExGuid;

const ui::WindowSize kSize{1180, 760};

// A section of the page "Kept" (three revisions: "Body", "Body (edit 1)", "Body (edit 1) (edit 2)"; the
// first two kept as versions, newest first) and the page "Other".
void write_versioned_section(const std::filesystem::path& file, std::uint64_t seed) {
  onestore::testing::SectionSpec spec;
  spec.seed = seed;
  spec.authors = {"Ann"};
  onestore::testing::PageSpec& page = spec.pages.emplace_back();
  page.title = "Kept";
  page.outlines.emplace_back().paragraphs.emplace_back().runs.push_back({"Body", {}, {}});
  page.edits = 2;
  page.versions = true;
  spec.pages.emplace_back().title = "Other";
  std::vector<std::uint8_t> image = onestore::testing::build_section(spec).image;
  // The writer gives every section it builds one file identity; a notebook takes a second file of the
  // same identity for a copy of the first, so each gets its own.
  image[onestore::header_offset::guidFile] ^= static_cast<std::uint8_t>(seed);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

// How many stored versions each page of a section file has, as the store reads the file.
std::size_t stored_versions(const std::filesystem::path& file) {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), bt::file_bytes(file));
  EXPECT_TRUE(section.has_value());
  if (!section) return 0;
  auto listed = onestore::section_page_versions(*section);
  EXPECT_TRUE(listed.has_value());
  std::size_t count = 0;
  if (listed)
    for (const onestore::PageVersions& page : *listed) count += page.versions.size();
  return count;
}

// The notebook "Work" of the sections Kept and Spare, both written so, shown at Kept's page "Kept".
struct Versioned {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state = bt::headless_state(false);
  std::filesystem::path work = folder / "Work";
  ExGuid kept;

  Versioned() {
    std::filesystem::create_directories(work);
    write_versioned_section(work / "Kept.one", 1);
    write_versioned_section(work / "Spare.one", 2);
    state->cache_dir = folder / "cache";
    state->user_name = "Ann";
    bt::show_notebook(*state, work.string());
    bt::settle(*state, kSize, 1);
    EXPECT_EQ(bt::shown_page_title(*state), "Kept");
    kept = state->section_view->current_page.value_or(ExGuid{});
  }

  const onestore::PageVersions& versions() const {
    static const onestore::PageVersions none;
    const onestore::PageVersions* listed = listed_page_versions(*state, kept);
    EXPECT_NE(listed, nullptr);
    return listed ? *listed : none;
  }
  void run_queued() {
    for (int pass = 0; pass < 4 && !state->outcomes.empty(); ++pass) {
      std::vector<ActionRecord> taken = std::move(state->outcomes);
      state->outcomes.clear();
      run_action_queue(*state, taken);
      bt::finish_jobs(*state);
    }
    bt::settle(*state, kSize, 1);
  }
  void run(ActionRecord action) {
    state->outcomes.push_back(std::move(action));
    run_queued();
  }
  void show(const ExGuid& version) {
    run(action::Versions{version_action::Show{kept, version}});
    ASSERT_EQ(shown_stored_version(*state), (ShownVersion{kept, version}));
  }
  std::string text() const { return page_texts(state->canvas->editor); }
  static ui::Id panel() { return page_list_panel_id(ui::ui_id_with(ui::kRootId, "frame")); }
  ui::Id page_row(const ExGuid& page) const { return page_row_id(panel(), page); }
  ui::Id version_row(const ExGuid& version) const {
    return ui::ui_id_pair_with(page_row(kept), "version", onestore::ex_guid_text(version));
  }
  bool declared(ui::Id id) const { return ui::ui_last_rect(state->ui, id).has_value(); }
  // The section file once the open section's queue is published.
  std::size_t published_versions(const std::string& file) {
    flush_section_queue(*state, std::chrono::milliseconds(5000));
    return stored_versions(work / file);
  }
};

TEST(PageVersions, ListedUnderThePageAndOneShownReadOnlyFromItsRow) {
  Versioned nb;
  AppState& state = *nb.state;
  ASSERT_EQ(nb.versions().versions.size(), 2u);
  EXPECT_EQ(nb.versions().versions[0].author, std::optional<std::string>("Ann"));
  const ExGuid newer = nb.versions().versions[0].version, older = nb.versions().versions[1].version;
  EXPECT_EQ(page_versions_state(&state), (CommandState{true, Tick::Clear}));
  EXPECT_FALSE(nb.declared(nb.version_row(newer)));

  // Page Versions lists them under the page, one row each, and ticks.
  ASSERT_TRUE(execute_command(state, Command::PageVersions));
  nb.run_queued();
  EXPECT_EQ(page_versions_state(&state), (CommandState{true, Tick::Ticked}));
  ASSERT_TRUE(nb.declared(nb.version_row(newer)));
  ASSERT_TRUE(nb.declared(nb.version_row(older)));

  // The older version's row shows it in the page's place, read-only; its row is the current one.
  bt::click(state.ui, nb.version_row(older));
  bt::frame(state, kSize);
  ASSERT_EQ(state.outcomes.size(), 1u);
  nb.run_queued();
  EXPECT_EQ(shown_stored_version(state), (ShownVersion{nb.kept, older}));
  EXPECT_EQ(state.section_view->current_page, nb.kept);
  const std::string stored = nb.text();
  EXPECT_NE(stored.find("Body"), std::string::npos);
  EXPECT_EQ(stored.find("(edit"), std::string::npos) << stored;
  EXPECT_TRUE(page_is_read_only(state));
  EXPECT_TRUE(page_refuses_edits(state));
  EXPECT_FALSE(command_state(state, Command::Paste, current_selection_format(state)).enabled);

  // Typing into it is queued nowhere, and the next flush shows the version again, not the page.
  for (const canvas::EditableOutline& outline : state.canvas->editor.outlines)
    if (!outline.title) {
      ASSERT_TRUE(canvas::focus_outline(state.canvas->editor, outline.identity));
    }
  record_outcome(state, canvas::type_text(*state.canvas, "not kept"));
  ASSERT_NE(nb.text(), stored);
  ASSERT_TRUE(commit_page_edit(state));
  EXPECT_TRUE(state.page_flush_due);
  auto queued = notebook::queued_edits(*state.section_view->section);
  ASSERT_TRUE(queued.has_value());
  EXPECT_TRUE(queued->empty());
  ASSERT_TRUE(flush_page_edit(state));
  EXPECT_EQ(nb.text(), stored);
  EXPECT_EQ(shown_stored_version(state), (ShownVersion{nb.kept, older}));

  // The banner says what it is and opens the version menu.
  const ui::Id banner = ui::ui_id_with(ui::ui_id_with(ui::ui_id_with(ui::kRootId, "frame"), "column"), "conflict");
  ASSERT_TRUE(nb.declared(banner));
  bt::click(state.ui, banner);
  bt::frame(state, kSize);
  EXPECT_TRUE(ui::ui_popup_is_open(state.ui, version_menu_id()));
  ui::ui_close_popups(state.ui, version_menu_id());
  bt::settle(state, kSize, 1);

  // The page's own row shows the page itself again, editable.
  bt::click(state.ui, nb.page_row(nb.kept));
  bt::frame(state, kSize);
  nb.run_queued();
  EXPECT_EQ(shown_stored_version(state), std::nullopt);
  EXPECT_NE(nb.text().find("(edit 2)"), std::string::npos) << nb.text();
  EXPECT_FALSE(page_is_read_only(state));
  EXPECT_FALSE(nb.declared(banner));

  // Page Versions again hides the rows.
  ASSERT_TRUE(execute_command(state, Command::PageVersions));
  nb.run_queued();
  EXPECT_FALSE(nb.declared(nb.version_row(newer)));
  EXPECT_EQ(page_versions_state(&state), (CommandState{true, Tick::Clear}));
}

TEST(PageVersions, HidingThemWhileOneIsShownShowsThePage) {
  Versioned nb;
  AppState& state = *nb.state;
  nb.run(action::ShowPageVersions{nb.kept, true});
  nb.show(nb.versions().versions[0].version);
  EXPECT_NE(nb.text().find("Body (edit 1)"), std::string::npos) << nb.text();
  EXPECT_EQ(nb.text().find("(edit 2)"), std::string::npos) << nb.text();
  nb.run(action::ShowPageVersions{nb.kept, false});
  EXPECT_EQ(shown_stored_version(state), std::nullopt);
  EXPECT_NE(nb.text().find("(edit 2)"), std::string::npos) << nb.text();
  EXPECT_EQ(state.page_variants.showing_versions, std::nullopt);
}

TEST(PageVersions, AShownVersionMarksWhatChangedSinceTheOneBefore) {
  // The texts of the shown page's paragraphs that carry the change tint.
  const auto changed = [](const AppState& state) {
    std::set<std::string> out;
    for (const auto& [id, text] : canvas::paragraph_text_entries(state.canvas->editor))
      for (const canvas::EditableOutline& outline : state.canvas->editor.outlines)
        if (canvas::paragraph_tint(outline.document, id) == canvas::kChangedParagraphTint) out.insert(text);
    return out;
  };
  Versioned nb;
  EXPECT_TRUE(changed(*nb.state).empty()) << "the page itself is not marked";
  const ExGuid newer = nb.versions().versions[0].version, older = nb.versions().versions[1].version;
  // The oldest has nothing before it: every paragraph is its own.
  nb.show(older);
  EXPECT_EQ(changed(*nb.state), (std::set<std::string>{"Kept", "Body"}));
  // The newer one changed the body alone.
  nb.show(newer);
  EXPECT_EQ(changed(*nb.state), (std::set<std::string>{"Body (edit 1)"}));
}

TEST(PageVersions, RestoredOrDeletedFromTheShownVersionAndReadBack) {
  struct Case {
    const char* name;
    bool restore;
    std::size_t versions;  // of the page afterwards
    bool edit_2;           // the page shown afterwards holds the last edit
  };
  const Case cases[] = {
      // The content it replaces is filed as a version of its own.
      {"restored", true, 3, false},
      {"deleted", false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Versioned nb;
    const ExGuid version = nb.versions().versions[0].version;
    nb.show(version);
    if (c.restore)
      nb.run(action::Versions{version_action::Restore{nb.kept, version}});
    else
      nb.run(action::Versions{version_action::Delete{nb.kept, version}});
    EXPECT_EQ(shown_stored_version(*nb.state), std::nullopt) << "the page itself is shown";
    EXPECT_NE(nb.text().find("Body (edit 1)"), std::string::npos) << nb.text();
    EXPECT_EQ(nb.text().find("(edit 2)") != std::string::npos, c.edit_2) << nb.text();
    EXPECT_EQ(nb.versions().versions.size(), c.versions);
    EXPECT_EQ(nb.published_versions("Kept.one"), c.versions);
  }
}

// The labelled nodes of the last frame's accessibility tree under `root`, in tree order.
std::vector<std::pair<ui::Id, std::string>> labels_under(const AppState& state, ui::Id root) {
  const ui::AccessUpdate tree = ui::ui_access_tree(state.ui, "", 1);
  std::map<ui::Id, const ui::AccessNode*> nodes;
  for (const auto& [id, node] : tree.nodes) nodes[id] = &node;
  std::vector<std::pair<ui::Id, std::string>> labels;
  std::vector<ui::Id> open{root};
  while (!open.empty()) {
    const ui::Id at = open.back();
    open.pop_back();
    const auto found = nodes.find(at);
    if (found == nodes.end()) continue;
    if (at != root && found->second->label) labels.emplace_back(at, *found->second->label);
    open.insert(open.end(), found->second->children.rbegin(), found->second->children.rend());
  }
  return labels;
}

std::optional<ui::Id> labelled_under(const AppState& state, ui::Id root, std::string_view label) {
  for (const auto& [id, text] : labels_under(state, root))
    if (text == label) return id;
  return std::nullopt;
}

TEST(PageVersions, TheVersionMenuQueuesWhatItsRowsSay) {
  Versioned nb;
  AppState& state = *nb.state;
  nb.run(action::ShowPageVersions{nb.kept, true});
  const ExGuid version = nb.versions().versions[0].version;
  nb.show(version);
  struct Case {
    const char* row;
    ActionRecord queued;
  };
  const Case cases[] = {
      {"Restore Version", action::Versions{version_action::Restore{nb.kept, version}}},
      {"Delete Version", action::Versions{version_action::Delete{nb.kept, version}}},
      {"Delete All Versions in Section", action::Versions{version_action::DeleteAll{VersionScope::Section}}},
      {"Delete All Versions in Notebook", action::Versions{version_action::DeleteAll{VersionScope::Notebook}}},
      {"Hide Page Versions", action::ShowPageVersions{nb.kept, false}},
  };
  const auto same = [](const ActionRecord& a, const ActionRecord& b) {
    if (const auto* hide = std::get_if<action::ShowPageVersions>(&a)) {
      const auto* other = std::get_if<action::ShowPageVersions>(&b);
      return other && other->page == hide->page && other->on == hide->on;
    }
    const auto* left = std::get_if<action::Versions>(&a);
    const auto* right = std::get_if<action::Versions>(&b);
    if (!left || !right || left->request.index() != right->request.index()) return false;
    return std::visit(onestore::overloaded{
                          [&](const version_action::DeleteAll& all) {
                            return std::get<version_action::DeleteAll>(right->request).scope == all.scope;
                          },
                          [&](const auto& one) {
                            const auto& other = std::get<std::decay_t<decltype(one)>>(right->request);
                            return other.page == one.page && other.version == one.version;
                          },
                      },
                      left->request);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ui::ui_open_popup(state.ui, version_menu_id());
    bt::settle(state, kSize, 1);
    const std::optional<ui::Id> row = labelled_under(state, version_menu_id(), c.row);
    ASSERT_TRUE(row.has_value());
    bt::click(state.ui, *row);
    bt::frame(state, kSize);
    ASSERT_EQ(state.outcomes.size(), 1u);
    EXPECT_TRUE(same(state.outcomes.front(), c.queued));
    state.outcomes.clear();
  }
  // "Delete All Versions in Section Group" is offered only to a section in a group.
  const std::vector<VersionMenuRow> rows = version_menu_rows(state);
  const std::vector<std::pair<std::string_view, bool>> expected = {
      {"Restore Version", true},
      {"Delete Version", true},
      {"Copy Page To\u2026", true},  // the notebook's other section
      {"Delete All Versions in Section", true},
      {"Delete All Versions in Section Group", false},
      {"Delete All Versions in Notebook", true},
      {"Hide Page Versions", true},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].label, expected[i].first) << i;
    EXPECT_EQ(rows[i].enabled, expected[i].second) << rows[i].label;
  }
  // The copy row queues nothing itself: it opens the list of the sections a copy can go to, whose row
  // queues the copy of the version shown.
  ui::ui_open_popup(state.ui, version_menu_id());
  bt::settle(state, kSize, 1);
  const std::optional<ui::Id> copy = labelled_under(state, version_menu_id(), "Copy Page To\u2026");
  ASSERT_TRUE(copy.has_value());
  bt::click(state.ui, *copy);
  bt::frame(state, kSize);
  EXPECT_TRUE(state.outcomes.empty());
  bt::settle(state, kSize, 1);
  ASSERT_TRUE(ui::ui_popup_is_open(state.ui, copy_targets_id()));
  const std::optional<ui::Id> spare = labelled_under(state, copy_targets_id(), "Spare");
  ASSERT_TRUE(spare.has_value());
  EXPECT_FALSE(labelled_under(state, copy_targets_id(), "Kept").has_value()) << "the version's own section";
  bt::click(state.ui, *spare);
  bt::frame(state, kSize);
  ASSERT_EQ(state.outcomes.size(), 1u);
  const auto* queued = std::get_if<action::Versions>(&state.outcomes.front());
  ASSERT_NE(queued, nullptr);
  const auto* copied = std::get_if<version_action::Copy>(&queued->request);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->page, nb.kept);
  EXPECT_EQ(copied->version, version);
  EXPECT_EQ(copied->target, "Spare.one");
}

// The texts of a stored page's outlines, its title's included, in page order.
std::string stored_texts(const onestore::Page& page) {
  std::string texts;
  const auto add = [&](const onestore::Outline& outline) {
    for (const onestore::PageParagraph& paragraph : outline.paragraphs)
      if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) texts += text->text.text + "\n";
  };
  for (const onestore::PageObject& object : page.objects) {
    if (const auto* outline = std::get_if<onestore::Outline>(&object)) add(*outline);
    if (const auto* title = std::get_if<onestore::Title>(&object))
      for (const onestore::Outline& outline : title->outlines) add(outline);
  }
  return texts;
}

// The pages of a section file titled `title`, as a reader of the file finds them.
std::vector<onestore::Page> pages_in_file(const std::filesystem::path& file, std::string_view title) {
  auto pages = notebook::open_section_snapshot(bt::file_bytes(file));
  EXPECT_TRUE(pages.has_value());
  std::vector<onestore::Page> titled;
  if (pages)
    for (const notebook::PageSummary& summary : *pages)
      if (summary.page.title == title) titled.push_back(summary.page);
  return titled;
}

TEST(PageVersions, AVersionCopiedToAnotherSectionIsAPageOfItsOwnThere) {
  Versioned nb;
  AppState& state = *nb.state;
  state.history.run_jobs_in_place = true;
  const ExGuid older = nb.versions().versions[1].version;
  nb.show(older);
  ASSERT_EQ(version_copy_targets(state), (std::vector<CopyTarget>{{"Spare.one", "Spare"}}));
  ASSERT_EQ(pages_in_file(nb.work / "Spare.one", "Kept").size(), 1u);

  nb.run(action::Versions{version_action::Copy{nb.kept, older, "Spare.one"}});
  EXPECT_EQ(shown_stored_version(state), (ShownVersion{nb.kept, older})) << "the version stays shown";
  const std::vector<onestore::Page> kept = pages_in_file(nb.work / "Spare.one", "Kept");
  ASSERT_EQ(kept.size(), 2u) << "Spare's own page and the copy";
  const auto copy = std::ranges::find_if(kept, [](const onestore::Page& page) {
    return stored_texts(page).find("(edit") == std::string::npos;
  });
  ASSERT_NE(copy, kept.end()) << "a copy of the version, not of the page as it is now";
  EXPECT_NE(stored_texts(*copy).find("Body\n"), std::string::npos) << stored_texts(*copy);
  EXPECT_EQ(nb.published_versions("Kept.one"), 2u) << "the version stays where it was";

  // One Undo takes the copy out again.
  ASSERT_TRUE(undo_or_redo(state, HistoryDirection::Undo));
  nb.run_queued();
  EXPECT_EQ(pages_in_file(nb.work / "Spare.one", "Kept").size(), 1u);
}

TEST(PageVersions, AnUnknownVersionIsRefused) {
  Versioned nb;
  ActionRecord unknown = action::Versions{version_action::Show{nb.kept, ExGuid{onestore::Guid{{9}}, 9}}};
  const auto ran = execute_command(*nb.state, unknown);
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error(), "The page has no such version");
  EXPECT_EQ(nb.state->workers.pending_since, std::nullopt);
}

TEST(PageVersions, TheDeleteQuestion) {
  EXPECT_EQ(delete_versions_question(VersionScope::Section, "Kept"),
            "Do you want to delete all page versions in the section \"Kept\"?");
  EXPECT_EQ(delete_versions_question(VersionScope::SectionGroup, "Work"),
            "Do you want to delete all page versions in the section group \"Work\"?");
  EXPECT_EQ(delete_versions_question(VersionScope::Notebook, "Home"),
            "Do you want to delete all page versions in the notebook \"Home\"?");
}

LibrarySection listed_section(std::string path) {
  LibrarySection section;
  section.path = std::move(path);
  return section;
}

LibraryGroup listed_group(std::string path, std::vector<std::string> sections, std::vector<LibraryGroup> groups = {}) {
  LibraryGroup group;
  group.path = std::move(path);
  for (std::string& section : sections) group.sections.push_back(listed_section(std::move(section)));
  group.groups = std::move(groups);
  return group;
}

TEST(PageVersions, TheSectionsOfAScope) {
  const LibraryGroup root = listed_group(
      "", {"Plans.one"},
      {listed_group("Work", {"Work/Trips.one"}, {listed_group("Work/Deep", {"Work/Deep/Old.one"})}),
       listed_group("Workshop", {"Workshop/Tools.one"}),
       listed_group("OneNote_RecycleBin", {"OneNote_RecycleBin/Gone.one"})});
  struct Case {
    const char* group;
    std::vector<std::string> sections;
  };
  const Case cases[] = {
      // Breadth first from the group, the recycle bin's sections too.
      {"", {"Plans.one", "Work/Trips.one", "Workshop/Tools.one", "OneNote_RecycleBin/Gone.one", "Work/Deep/Old.one"}},
      {"Work", {"Work/Trips.one", "Work/Deep/Old.one"}},
      {"Work/Deep", {"Work/Deep/Old.one"}},
      {"OneNote_RecycleBin", {"OneNote_RecycleBin/Gone.one"}},
      {"Wor", {}},  // a name's beginning is no group
  };
  for (const Case& c : cases) EXPECT_EQ(sections_below(root, c.group), c.sections) << c.group;

  // A section on its own is its scope, whatever the group.
  const Library alone = library_for_path("/notes/Alone.one", "/cache");
  EXPECT_EQ(sections_in_scope(alone, "Work"), std::vector<std::string>{"/notes/Alone.one"});
  EXPECT_EQ(sections_in_scope(alone, ""), std::vector<std::string>{"/notes/Alone.one"});
}

// The dialog program is the tests' stand-in, which records what it was asked.
class DeletingAllVersions : public desktop_testing::StandInTest {};

TEST_F(DeletingAllVersions, AsksFirstThenClearsTheScopeAndShowsThePage) {
  struct Case {
    VersionScope scope;
    std::size_t spare_left;  // versions the other section keeps
  };
  for (const Case& c : {Case{VersionScope::Section, 2}, Case{VersionScope::Notebook, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.scope));
    Versioned nb;
    AppState& state = *nb.state;
    nb.show(nb.versions().versions[1].version);
    ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);  // Cancel
    const std::size_t asked_before = calls().size();
    nb.run(action::Versions{version_action::DeleteAll{c.scope}});
    EXPECT_EQ(nb.versions().versions.size(), 2u) << "Cancel deletes nothing";
    EXPECT_TRUE(stored_version_shown(state));
    const std::string question = c.scope == VersionScope::Section
                                     ? "--title=Do you want to delete all page versions in the section \"Kept\"?"
                                     : "--title=Do you want to delete all page versions in the notebook \"Work\"?";
    const std::vector<std::string> asked{"--question", question, "--text=You can't restore these versions afterward.",
                                         "--ok-label=Delete Versions", "--cancel-label=Cancel", "--no-markup"};
    ASSERT_EQ(calls().size(), asked_before + 1);
    EXPECT_EQ(calls().back(), asked);

    ::setenv("QUILLMERE_STANDIN_STATUS", "0", 1);  // Delete Versions
    nb.run(action::Versions{version_action::DeleteAll{c.scope}});
    EXPECT_EQ(listed_page_versions(state, nb.kept), nullptr);
    EXPECT_FALSE(stored_version_shown(state)) << "the page itself is shown";
    EXPECT_NE(nb.text().find("(edit 2)"), std::string::npos);
    EXPECT_EQ(page_versions_state(&state), (CommandState{false, Tick::Clear}));
    EXPECT_EQ(nb.published_versions("Kept.one"), 0u);
    // The other section is cleared on a thread of its own, which publishes when it closes it.
    std::size_t spare = stored_versions(nb.work / "Spare.one");
    for (int i = 0; i < 500 && spare != c.spare_left; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      spare = stored_versions(nb.work / "Spare.one");
    }
    EXPECT_EQ(spare, c.spare_left);
  }
}

// The notebook at `work` shown in a window state without a window, its caches under `folder`.
std::unique_ptr<AppState> shown_notebook(const bt::TempFolder& folder, const std::filesystem::path& work) {
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  state->user_name = "Ann";
  bt::show_notebook(*state, work.string());
  bt::settle(*state, kSize, 1);
  return state;
}

using DeletingAllVersionsElsewhere = desktop_testing::StandInTest;

// The worker over the other sections of a scope, which it lists itself: a locked one refused with its
// line, told in the window once the walk is over, the rest cleared, the recycle bin's too; the shown
// section is left to the window.
TEST_F(DeletingAllVersionsElsewhere, ALockedSectionIsOneLineAndTheOthersGoOn) {
  bt::TempFolder made;
  const std::filesystem::path work = made / "Work";
  std::filesystem::create_directories(work);
  write_versioned_section(work / "Kept.one", 1);
  write_versioned_section(work / "Spare.one", 2);
  write_versioned_section(work / "Private.one", 3);
  write_versioned_section(work / "Old.one", 4);
  {
    auto listed = notebook::list_notebook_folder(work.string(), (made / "listing").string());
    ASSERT_TRUE(listed.has_value());
    auto set = notebook::set_section_password(*listed, "Private.one", "pass word", std::nullopt);
    ASSERT_TRUE(set.has_value()) << notebook::to_string(set.error());
    ASSERT_TRUE(notebook::delete_notebook_item(*listed, "Old.one").has_value());
  }
  std::unique_ptr<AppState> state = shown_notebook(made, work);
  ASSERT_TRUE(state->open_library);
  std::optional<std::string> binned;
  for (const std::string& path : sections_in_scope(*state->open_library, ""))
    if (is_recycle_bin_path(path)) binned = path;
  ASSERT_TRUE(binned.has_value()) << "the deleted section lies in the recycle bin";
  ASSERT_EQ(stored_versions(work / "Spare.one"), 2u);
  ASSERT_EQ(stored_versions(work / *binned), 2u);

  ::testing::internal::CaptureStderr();
  run_delete_versions_job(state->open_library, VersionScope::Notebook, "Kept.one");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Deleting the versions in Private.one failed: The section is password protected\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("Spare.one"), std::string::npos) << said;
  EXPECT_EQ(messages_when(1), std::vector<std::string>{"Couldn't delete the page versions|Deleting the versions in "
                                                       "Private.one failed: The section is password protected"});
  EXPECT_EQ(stored_versions(work / "Spare.one"), 0u) << "published before the section closed";
  EXPECT_EQ(stored_versions(work / *binned), 0u) << "the recycle bin is part of the notebook";
  EXPECT_EQ(stored_versions(work / "Kept.one"), 2u) << "the shown section is the window's own";
}

// A group scope reaches the group's sections only; a section in no group has no group scope.
TEST_F(DeletingAllVersionsElsewhere, AGroupScopeStaysInTheGroup) {
  bt::TempFolder made;
  const std::filesystem::path work = made / "Work";
  std::filesystem::create_directories(work / "Trips");
  write_versioned_section(work / "Plans.one", 1);
  write_versioned_section(work / "Trips" / "Rome.one", 2);
  write_versioned_section(work / "Trips" / "Oslo.one", 3);
  std::unique_ptr<AppState> state = shown_notebook(made, work);
  ASSERT_TRUE(state->open_library);
  ASSERT_EQ(sections_in_scope(*state->open_library, "Trips"),
            (std::vector<std::string>{"Trips/Oslo.one", "Trips/Rome.one"}));

  run_delete_versions_job(state->open_library, VersionScope::SectionGroup, "Plans.one");
  EXPECT_EQ(stored_versions(work / "Trips" / "Rome.one"), 2u);
  run_delete_versions_job(state->open_library, VersionScope::SectionGroup, "Trips/Rome.one");
  EXPECT_EQ(stored_versions(work / "Trips" / "Oslo.one"), 0u);
  EXPECT_EQ(stored_versions(work / "Trips" / "Rome.one"), 2u) << "the shown section is the window's own";
  EXPECT_EQ(stored_versions(work / "Plans.one"), 2u) << "outside the group";
  EXPECT_TRUE(calls().empty()) << "nothing failed, so nothing is told";
}

// --- The window's section lists leave out the recycle bin ---

// "Work" (Plans, Trips, Goals) with Trips deleted into the recycle bin, shown at Plans or in the bin.
struct Binned {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state = bt::headless_state(false);

  explicit Binned(bool in_bin) {
    bt::write_notebook(folder, "Work",
                       {{"Plans.one", "Plan", std::nullopt}, {"Trips.one", "Trip", std::nullopt},
                        {"Goals.one", "Goal", std::nullopt}});
    const std::string path = (folder / "Work").string();
    auto listed = notebook::list_notebook_folder(path, (folder / "listing").string());
    EXPECT_TRUE(listed.has_value());
    if (listed) {
      EXPECT_TRUE(notebook::delete_notebook_item(*listed, "Trips.one").has_value());
    }
    state->cache_dir = folder / "cache";
    state->user_name = "Ann";
    bt::show_notebook(*state, path);
    bt::frame(*state, kSize);
    if (in_bin) {
      EXPECT_TRUE(execute_command(*state, Command::RecycleBin).has_value());
      bt::finish_jobs(*state);
    }
    bt::settle(*state, kSize, 1);
  }
};

std::vector<std::string> palette_sections(const AppState& state) {
  std::vector<std::string> out;
  for (const PaletteItem& item : target_items(state))
    if (item.payload)
      if (const auto* target = std::get_if<NavigationTarget>(&*item.payload))
        if (target->kind == TargetKind::Section || target->kind == TargetKind::Group) out.push_back(target->path);
  return out;
}

std::vector<std::string> print_sections(AppState& state) {
  PrintDialogState confirmed;
  confirmed.choices.range = PrintRange::CurrentNotebook;
  auto job = make_print_job(state, confirmed);
  EXPECT_TRUE(job.has_value() && job->has_value());
  return job && *job ? (*job)->sections : std::vector<std::string>{};
}

// The conflict page's "Copy Page To…" rows, opened over a conflict copy of the open page.
std::vector<std::string> copy_menu_sections(AppState& state) {
  EXPECT_TRUE(state.section_view && state.section_view->current_page);
  if (!state.section_view || !state.section_view->current_page) return {};
  const onestore::ExGuid copy = bt::add_conflict_copy(state, *state.section_view->current_page);
  EXPECT_TRUE(show_section_page(state, copy));
  bt::finish_jobs(state);
  const ui::Id menu = ui::ui_id_with(ui::kRootId, "conflict-copy");
  bt::frame(state, kSize);
  ui::ui_open_popup(state.ui, menu);
  bt::settle(state, kSize, 1);
  std::vector<std::string> labels;
  for (auto& [id, label] : labels_under(state, menu)) labels.push_back(std::move(label));
  EXPECT_FALSE(labels.empty()) << "the menu was declared";
  return labels;
}

TEST(SectionLists, LeaveOutTheRecycleBinAsTheTabRowDoes) {
  const std::string bin = std::string(notebook::kRecycleBinFolder);
  struct Case {
    const char* name;
    bool in_bin;
    std::vector<std::string> palette, print, copy_to;
  };
  const Case cases[] = {
      {"outside the bin", false, {"Plans.one", "Goals.one"}, {"Plans.one", "Goals.one"}, {"Plans", "Goals"}},
      // In the bin the tab row shows the bin's sections, and so do the palette's and Copy To's lists (the
      // bin is their group); printing takes the notebook's.
      {"inside the bin", true, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Binned work(c.in_bin);
    AppState& state = *work.state;
    ASSERT_TRUE(state.library.has_value());
    std::vector<std::string> binned;
    for (const ShownSection& section : state.library->sections)
      if (is_recycle_bin_path(section.path)) binned.push_back(section.path);
    ASSERT_FALSE(binned.empty());
    if (!c.in_bin) {
      EXPECT_EQ(palette_sections(state), c.palette);
      EXPECT_EQ(print_sections(state), c.print);
      EXPECT_EQ(copy_menu_sections(state), c.copy_to);
      continue;
    }
    ASSERT_TRUE(is_recycle_bin_path(state.section_view->path));
    std::vector<std::string> names;
    for (const std::string& path : binned) names.push_back(section_display_name(path));
    std::vector<std::string> with_group{bin};
    with_group.insert(with_group.end(), binned.begin(), binned.end());
    EXPECT_EQ(palette_sections(state), with_group);
    // A notebook prints its own sections, never the bin's, wherever it is printed from.
    EXPECT_EQ(print_sections(state), (std::vector<std::string>{"Plans.one", "Goals.one"}));
    EXPECT_EQ(copy_menu_sections(state), names);
  }
}

}  // namespace versions_test
}  // namespace
