// The notebook properties and customize-tags dialogs driven as a user drives them, their logic over
// small records, server locations and display names, and closing the window.
//
// Index (the suites, in order)
//   NotebookProperties, SmbLocations, CustomizeTags, CustomizeTagsDialog, TagPictures, TagEditorChoices,
//   TagPictureImport, DialogSnapshots, Closing
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include "draw/draw.hpp"
#include "notebook/notebook.hpp"
#include "quillmere/app/commands/closing.hpp"
#include "quillmere/app/tests/posted_work.hpp"
#include "quillmere/app/services/page/small_commands.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/views/dialogs/customize_tags.hpp"
#include "quillmere/app/views/dialogs/notebook_properties.hpp"
#include "quillmere/app/views/dialogs/tag_editor.hpp"
#include "quillmere/app/views/shell/tag_icons.hpp"
#include "quillmere/desktop/tests/standin.hpp"
#include "quillmere/library/display_names.hpp"
#include "quillmere/library/smb_location.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

namespace {
namespace dialogs_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

const ui::WindowSize kWindow{900, 700};

ui::Id child(ui::Id parent, std::string_view key) { return ui::ui_id_with(parent, key); }
ui::Id properties_button(std::string_view key) { return child(child(notebook_properties_popup_id(), "buttons"), key); }
ui::Id tags_child(std::initializer_list<std::string_view> path) {
  ui::Id id = customize_tags_popup_id();
  for (std::string_view key : path) id = child(id, key);
  return id;
}
ui::Id tag_row(std::size_t i) { return ui::ui_id_indexed(tags_child({"all", "tags", "list"}), "row", i); }

void frames(AppState& state, int count = 2) {
  for (int i = 0; i < count; ++i) bt::frame(state, kWindow);
}

// Clicks what was laid out last frame, runs the frame that takes the click and the one it asks for.
void click(AppState& state, ui::Id id) {
  bt::click(state.ui, id);
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
}
// A click that closes a dialog: the frame that takes it alone, where the focus goes back to the page.
void click_closing(AppState& state, ui::Id id) {
  bt::click(state.ui, id);
  bt::frame(state, kWindow);
}

NotebookSummary summary(std::string location, std::optional<std::uint32_t> colour = 0xE4A88A) {
  return NotebookSummary{location, location, "Work", colour};
}

std::unique_ptr<AppState> with_properties(NotebookSummary notebook) {
  auto state = bt::headless_state(false);
  frames(*state, 1);
  open_notebook_properties(*state, std::move(notebook));
  frames(*state);
  return state;
}

const NotebookPropertiesChange* queued_change(const AppState& state) {
  for (const ActionRecord& record : state.outcomes)
    if (const auto* dialog = std::get_if<action::Dialog>(&record))
      return &std::get<NotebookPropertiesChange>(dialog->request);
  return nullptr;
}

// --- Notebook properties ---

TEST(NotebookProperties, OpeningFocusesTheNameWithTheNotebooksName) {
  auto state = with_properties(summary("/notes/Work"));
  ASSERT_TRUE(state->dialogs.notebook_properties.has_value());
  EXPECT_EQ(state->dialogs.notebook_properties->name, "Work");
  EXPECT_FALSE(state->dialogs.notebook_properties->colour_chosen);
  EXPECT_EQ(state->ui.focused, notebook_properties_name_id());
  EXPECT_TRUE(ui::ui_last_rect(state->ui, child(notebook_properties_popup_id(), "reveal")).has_value());
}

TEST(NotebookProperties, ANameOfSpacesOnlyKeepsTheDialogOpen) {
  auto state = with_properties(summary("/notes/Work"));
  state->dialogs.notebook_properties->name = " \t  ";
  click(*state, properties_button("ok"));
  EXPECT_TRUE(state->dialogs.notebook_properties.has_value());
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, notebook_properties_popup_id()));
  EXPECT_EQ(queued_change(*state), nullptr);
}

TEST(NotebookProperties, AColourChosenFromTheMenuQueuesTheUnchangedName) {
  auto state = with_properties(summary("/notes/Work"));
  const ui::Id combo = child(child(notebook_properties_popup_id(), "color row"), "colors");
  const ui::Id menu = child(notebook_properties_popup_id(), "colors");
  click(*state, combo);
  frames(*state);
  ASSERT_TRUE(ui::ui_popup_is_open(state->ui, menu));
  // Blue, the notebook's colour, is highlighted; two rows down is Green.
  bt::key(state->ui, draw::NamedKey::ArrowDown);
  bt::key(state->ui, draw::NamedKey::ArrowDown);
  bt::key(state->ui, draw::NamedKey::Enter);
  frames(*state);
  ASSERT_TRUE(state->dialogs.notebook_properties.has_value());
  EXPECT_TRUE(state->dialogs.notebook_properties->colour_chosen);
  EXPECT_EQ(state->dialogs.notebook_properties->colour, 0x97C9B7u);
  click_closing(*state, properties_button("ok"));
  EXPECT_FALSE(state->dialogs.notebook_properties.has_value());
  const NotebookPropertiesChange* change = queued_change(*state);
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->name, "Work");
  EXPECT_EQ(change->colour, 0x97C9B7u);
  EXPECT_EQ(state->ui.focused, page_node_id());
}

TEST(NotebookProperties, EnterInTheNameConfirms) {
  auto state = with_properties(summary("/notes/Work"));
  state->dialogs.notebook_properties->name = "Plans";
  bt::key(state->ui, draw::NamedKey::Enter);
  bt::frame(*state, kWindow);
  EXPECT_FALSE(state->dialogs.notebook_properties.has_value());
  ASSERT_NE(queued_change(*state), nullptr);
  EXPECT_EQ(queued_change(*state)->name, "Plans");
  EXPECT_EQ(queued_change(*state)->colour, std::nullopt);
}

TEST(NotebookProperties, ANotebookOnAServerShowsItsLocationWithoutTheRevealButton) {
  struct Case {
    const char* location;
    bool reveal;
  };
  const Case cases[] = {
      {"smb://files/notes/Work", false},
      {"smb:// /notes", true},  // no server location: a folder of that name
      {"SMB://files/notes", true},  // a library path in capitals is no server location
      {"/home/ann/Work", true},
  };
  for (const Case& c : cases) {
    auto state = with_properties(summary(c.location));
    EXPECT_EQ(ui::ui_last_rect(state->ui, child(notebook_properties_popup_id(), "reveal")).has_value(), c.reveal)
        << c.location;
    EXPECT_TRUE(ui::ui_last_rect(state->ui, child(notebook_properties_popup_id(), "location")).has_value());
  }
}

TEST(NotebookProperties, WhatOkDecides) {
  struct Case {
    const char* typed;
    bool chosen;
    bool stays;
    bool change;
    const char* name;
  };
  const Case cases[] = {
      {"", false, true, false, ""},
      {"   ", true, true, false, ""},
      {"Work", false, false, false, ""},        // nothing changed: just closes
      {"  Work  ", false, false, false, ""},    // the same once trimmed
      {"Work", true, false, true, "Work"},      // the colour alone
      {" Plans ", false, false, true, "Plans"},
  };
  for (const Case& c : cases) {
    NotebookPropertiesState record{c.typed, c.chosen, 0x69D8FF, summary("/notes/Work")};
    const PropertiesConfirmation decided = confirm_notebook_properties(record);
    EXPECT_EQ(decided.stays, c.stays) << c.typed;
    ASSERT_EQ(decided.change.has_value(), c.change) << c.typed;
    if (!decided.change) continue;
    EXPECT_EQ(decided.change->name, c.name);
    EXPECT_EQ(decided.change->colour.has_value(), c.chosen);
  }
}

TEST(NotebookProperties, ColourNames) {
  EXPECT_EQ(notebook_colour_name(0xE4A88A), "Blue");
  EXPECT_EQ(notebook_colour_name(0xAA9595), "Silver");
  EXPECT_EQ(notebook_colour_name(0x00E4A88A), "Blue");  // as the files keep it
  EXPECT_EQ(notebook_colour_name(0x123456), std::nullopt);
  EXPECT_EQ(notebook_colour_name(std::nullopt), std::nullopt);
  EXPECT_EQ(kNotebookColours[8].name, "Blue Mist");  // the menu's order: the eight plain colours first
}

// A notebook made by the notebook library renamed and recoloured as the frame applies the change.
TEST(NotebookProperties, TheChangeIsKeptAndReadBack) {
  bt::TempFolder folder;
  bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", 0x00E4A88A}});
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  state->proxy = EventProxy::unwoken();
  const std::string path = (folder / "Work").string();
  auto before = read_notebook_summary(path, state->cache_dir);
  ASSERT_TRUE(before.has_value()) << before.error();
  EXPECT_EQ(before->name, "Work");
  EXPECT_EQ(before->colour, 0xE4A88Au);
  ASSERT_TRUE(apply_notebook_properties(*state, {*before, "Garden plans", 0x97C9B7}).has_value());
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty()) << "the colour is written on a worker";
  auto after = read_notebook_summary(path, state->cache_dir);
  ASSERT_TRUE(after.has_value()) << after.error();
  EXPECT_EQ(after->name, "Garden plans");
  EXPECT_EQ(after->colour, 0x97C9B7u);
  EXPECT_TRUE(std::filesystem::exists(folder / "Work"));  // the folder keeps its name
}

// --- Server locations and display names ---

TEST(SmbLocations, Parsing) {
  struct Case {
    const char* text;
    std::optional<SmbLocation> parsed;
  };
  const Case cases[] = {
      {"SMB://files/notes/My%20Work/", SmbLocation{"files", "notes", "", "My Work", std::nullopt}},
      {"\\\\files\\notes\\a\\\\b", SmbLocation{"files", "notes", "", "a/b", std::nullopt}},
      {"smb://files/notes/a/b", SmbLocation{"files", "notes", "", "a/b", std::nullopt}},
      {"smb://work;ann:secret@files:445/notes", SmbLocation{"files:445", "notes", "work", "", "ann"}},
      {"smb://ann@home@files/s", SmbLocation{"files", "s", "", "", "ann@home"}},
      {"smb://GuEsT@files/s", SmbLocation{"files", "s", "", "", std::nullopt}},
      {"smb://@files/s", SmbLocation{"files", "s", "", "", std::nullopt}},
      {"  smb://files  ", SmbLocation{"files", "", "", "", std::nullopt}},
      {"files/share", SmbLocation{"files", "share", "", "", std::nullopt}},
      {"smb:///share", std::nullopt},
      {"smb://ann@/share", std::nullopt},
      {"smb://my files/share", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_smb_location(c.text), c.parsed) << c.text;
}

TEST(SmbLocations, PercentDecoding) {
  struct Case {
    const char* text;
    const char* decoded;
  };
  const Case cases[] = {
      {"a%20b", "a b"}, {"100%", "100%"}, {"%4", "%4"}, {"%zz", "%zz"}, {"%C3%A9", "\xC3\xA9"},
      {"%FF", "\xEF\xBF\xBD"}, {"%41%62", "Ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.text), c.decoded) << c.text;
}

// --- Customize tags ---

canvas::NoteTag tag_named(std::string label, std::uint16_t shape = 0) {
  canvas::NoteTag tag;
  tag.label = std::move(label);
  tag.shape = shape;
  return tag;
}

CustomizeTagsState tags_of(std::size_t count, std::optional<std::size_t> selected = 0) {
  CustomizeTagsState record;
  for (std::size_t i = 0; i < count; ++i) record.working.push_back(tag_named("Tag " + std::to_string(i)));
  record.selected = selected;
  return record;
}

TEST(CustomizeTags, AHundredTagsDisableNewUntilOneIsRemoved) {
  CustomizeTagsState record = tags_of(kTagLimit, 5);
  EXPECT_FALSE(tag_buttons(record).add);
  start_new_tag(record);
  EXPECT_EQ(record.editor.mode, TagEditorMode::None);
  remove_selected_tag(record);
  EXPECT_EQ(record.working.size(), kTagLimit - 1);
  EXPECT_EQ(record.selected, 5u);
  EXPECT_TRUE(tag_buttons(record).add);
}

TEST(CustomizeTags, RemovingKeepsThePlaceFallsBackAndEmpties) {
  CustomizeTagsState record = tags_of(3, 2);
  remove_selected_tag(record);
  EXPECT_EQ(record.selected, 1u);  // the removed tag was last
  record = tags_of(1, 0);
  remove_selected_tag(record);
  EXPECT_TRUE(record.working.empty());
  EXPECT_EQ(record.selected, std::nullopt);
  const TagButtons buttons = tag_buttons(record);
  EXPECT_FALSE(buttons.remove || buttons.modify || buttons.up || buttons.down);
  EXPECT_TRUE(buttons.add);
}

TEST(CustomizeTags, MovingStopsAtTheEnds) {
  CustomizeTagsState record = tags_of(3, 0);
  EXPECT_FALSE(tag_buttons(record).up);
  move_selected_tag(record, true);
  EXPECT_EQ(record.working[0].label, "Tag 0");
  move_selected_tag(record, false);
  EXPECT_EQ(record.working[1].label, "Tag 0");
  EXPECT_EQ(record.selected, 1u);
  move_selected_tag(record, false);
  EXPECT_EQ(record.selected, 2u);
  EXPECT_FALSE(tag_buttons(record).down);
}

TEST(CustomizeTags, ShortcutsInTheLabels) {
  const canvas::NoteTag tag = tag_named("Idea");
  EXPECT_EQ(tag_row_label(tag, 0), "Idea (Ctrl+1)");
  EXPECT_EQ(tag_row_label(tag, 8), "Idea (Ctrl+9)");
  EXPECT_EQ(tag_row_label(tag, 9), "Idea");  // the tenth tag
}

TEST(CustomizeTags, OpeningSelectsTheFirstTagOrNone) {
  auto state = bt::headless_state(false);
  open_customize_tags_dialog(*state);
  ASSERT_TRUE(state->dialogs.customize_tags.has_value());
  EXPECT_EQ(state->dialogs.customize_tags->selected, 0u);
  EXPECT_EQ(state->dialogs.customize_tags->working, canvas::default_note_tags());
  state->settings.tags = std::vector<canvas::NoteTag>{};
  open_customize_tags_dialog(*state);
  EXPECT_EQ(state->dialogs.customize_tags->selected, std::nullopt);
}

class CustomizeTagsDialog : public ::testing::Test {
 protected:
  bt::TempFolder folder;
  std::unique_ptr<AppState> state = bt::headless_state(false);

  void SetUp() override {
    state->settings_path = folder / "settings.json";
    state->settings.tags = std::vector<canvas::NoteTag>{tag_named("Alpha", 3), tag_named("Beta", 13), tag_named("Gamma")};
    frames(*state, 1);
    ASSERT_TRUE(execute_command(*state, Command::CustomizeTags).has_value());
    frames(*state);
    ASSERT_TRUE(state->dialogs.customize_tags.has_value());
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const canvas::NoteTag& tag : state->dialogs.customize_tags->working) out.push_back(tag.label);
    return out;
  }
};

TEST_F(CustomizeTagsDialog, ANewTagGoesToTheTopSelected) {
  click(*state, tags_child({"edit", "new"}));
  frames(*state);
  const ui::Id editor = child(customize_tags_popup_id(), "tag");
  ASSERT_TRUE(ui::ui_popup_is_open(state->ui, editor));
  EXPECT_EQ(state->ui.focused, tag_editor_name_id(customize_tags_popup_id()));
  EXPECT_EQ(state->dialogs.customize_tags->editor.tag.label, "Undefined");
  click(*state, child(child(editor, "buttons"), "ok"));
  frames(*state);
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, editor));
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, customize_tags_popup_id()));
  EXPECT_EQ(labels(), (std::vector<std::string>{"Undefined", "Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(state->dialogs.customize_tags->selected, 0u);
  EXPECT_EQ(state->dialogs.customize_tags->editor.mode, TagEditorMode::None);
}

TEST_F(CustomizeTagsDialog, ABlankNameKeepsTheEditorOpen) {
  click(*state, tags_child({"edit", "new"}));
  const ui::Id editor = child(customize_tags_popup_id(), "tag");
  state->dialogs.customize_tags->editor.tag.label = "   ";
  frames(*state);
  click(*state, child(child(editor, "buttons"), "ok"));
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, editor));
  EXPECT_EQ(state->dialogs.customize_tags->working.size(), 3u);
  click(*state, child(child(editor, "buttons"), "cancel"));
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, editor));
  EXPECT_EQ(state->dialogs.customize_tags->editor.mode, TagEditorMode::None);
  EXPECT_EQ(state->dialogs.customize_tags->working.size(), 3u);
}

TEST(CustomizeTags, TheTagsReadBackAsWritten) {
  bt::TempFolder folder;
  Settings settings;
  canvas::NoteTag art = tag_named("Drawn", 7);
  art.color = 0x0000FF;
  art.highlight = 0x00FFFF;
  art.art = "pin";
  settings.tags = std::vector<canvas::NoteTag>{art, tag_named("Plain")};
  ASSERT_TRUE(write_settings(folder / "settings.json", settings).has_value());
  EXPECT_EQ(load_settings(folder / "settings.json").tags, settings.tags);
  settings.tags.reset();  // the built-in list again
  ASSERT_TRUE(write_settings(folder / "settings.json", settings).has_value());
  EXPECT_EQ(load_settings(folder / "settings.json").tags, std::nullopt);
}

TEST_F(CustomizeTagsDialog, ModifyingReplacesTheTagInPlace) {
  click(*state, tag_row(1));
  click(*state, tags_child({"edit", "modify"}));
  frames(*state);
  state->dialogs.customize_tags->editor.tag.label = "  Beta two ";
  const ui::Id editor = child(customize_tags_popup_id(), "tag");
  click(*state, child(child(editor, "buttons"), "ok"));
  EXPECT_EQ(labels(), (std::vector<std::string>{"Alpha", "Beta two", "Gamma"}));
  EXPECT_EQ(state->dialogs.customize_tags->working[1].shape, 13);
}

TEST_F(CustomizeTagsDialog, MovingATagAndBackLeavesNothingToWrite) {
  click(*state, tag_row(1));
  EXPECT_EQ(state->dialogs.customize_tags->selected, 1u);
  click(*state, tags_child({"all", "order", "up"}));
  EXPECT_EQ(labels(), (std::vector<std::string>{"Beta", "Alpha", "Gamma"}));
  click(*state, tags_child({"all", "order", "down"}));
  EXPECT_EQ(labels(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  click(*state, tags_child({"buttons", "ok"}));  // disabled: nothing changed
  EXPECT_TRUE(state->dialogs.customize_tags.has_value());
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.json"));
}

TEST_F(CustomizeTagsDialog, OkWritesTheTagsAndCancelLeavesThem) {
  click(*state, tags_child({"all", "order", "remove"}));
  EXPECT_EQ(labels(), (std::vector<std::string>{"Beta", "Gamma"}));
  click_closing(*state, tags_child({"buttons", "ok"}));
  EXPECT_FALSE(state->dialogs.customize_tags.has_value());
  EXPECT_EQ(state->ui.focused, page_node_id());
  const Settings saved = load_settings(folder / "settings.json");
  ASSERT_TRUE(saved.tags.has_value());
  EXPECT_EQ(saved.tags->size(), 2u);
  EXPECT_EQ(saved.tags->front().label, "Beta");

  ASSERT_TRUE(execute_command(*state, Command::CustomizeTags).has_value());
  frames(*state);
  click(*state, tags_child({"all", "order", "remove"}));
  click(*state, tags_child({"buttons", "cancel"}));
  EXPECT_FALSE(state->dialogs.customize_tags.has_value());
  EXPECT_EQ(state->settings.tags->size(), 2u);
}

TEST_F(CustomizeTagsDialog, TheOpenDialogDisablesTheWindowsCommands) {
  EXPECT_FALSE(command_state(*state, Command::CustomizeTags, {}).enabled);
  click(*state, tags_child({"buttons", "cancel"}));
  EXPECT_TRUE(command_state(*state, Command::CustomizeTags, {}).enabled);
}

// --- Tag pictures and the editor's pickers ---

using Bytes = std::vector<std::uint8_t>;
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
Bytes png_of(std::uint32_t width, std::uint32_t height) {
  return draw::encode_rgba_png(width, height, Bytes(std::size_t{width} * height * 4, 180)).value();
}
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}
// A valid small PNG whose header claims `side` × `side` pixels, its checksum made to match.
Bytes png_claiming(std::uint32_t side) {
  Bytes png = png_of(1, 1);
  for (int i = 0; i < 4; ++i) png[16 + i] = png[20 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
  const std::uint32_t crc = crc32_of(std::span(png).subspan(12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}
std::vector<std::string> entries(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) out.push_back(entry.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

constexpr std::string_view kDot =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path d="M4 4H12V12H4Z" fill="#e04020"/></svg>)";

TEST(TagPictures, RefusedFilesLeaveNothingBehind) {
  const TagPictureFault unusable{"Couldn't use the picture", "Choose a PNG or SVG picture."};
  const TagPictureFault too_large{"Couldn't use the picture", "Choose an SVG of 1 MB or less."};
  Bytes cut = png_of(40, 40);
  cut.resize(cut.size() / 2);
  std::string padded(kDot);
  padded.insert(padded.find("<path"), "<!--" + std::string(kTagPictureLimit, ' ') + "-->");
  struct Case {
    const char* name;
    Bytes file;
    TagPictureFault fault;
  };
  const Case cases[] = {
      {"a PNG cut short", cut, unusable},
      {"a PNG claiming 100000 pixels a side", png_claiming(100'000), unusable},
      {"a PNG claiming more pixels than it may decode", png_claiming(16'000), unusable},
      {"an SVG that does not parse", bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M1 1)"), unusable},
      {"a text file", bytes_of("milk, eggs\n"), unusable},
      {"an SVG over 1 MiB", bytes_of(padded), too_large},
  };
  bt::TempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = temp / "chosen";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()),
                                                static_cast<std::streamsize>(c.file.size()));
    const auto stored = store_tag_picture_file(temp / "tag-art", file);
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error(), c.fault);
    EXPECT_FALSE(std::filesystem::exists(temp / "tag-art"));
  }
  EXPECT_EQ(store_tag_picture_file(temp / "tag-art", temp.path()).error(), unusable) << "a folder";
  EXPECT_EQ(store_tag_picture_file(temp / "tag-art", temp / "missing.png").error(), unusable);
}

TEST(TagPictures, KeptUnderTheirDigestOnceAndWhole) {
  bt::TempFolder temp;
  const std::filesystem::path art = temp / "config" / "tag-art";
  const auto svg = store_tag_picture(art, bytes_of(kDot));
  ASSERT_TRUE(svg.has_value()) << svg.error().text;
  EXPECT_EQ(*svg, notebook::sha256_hex_key(bytes_of(kDot), "svg"));
  EXPECT_EQ(store_tag_picture(art, bytes_of(kDot)), svg) << "the same picture again is no error";
  const auto png = store_tag_picture(art, png_of(1000, 750));
  ASSERT_TRUE(png.has_value()) << png.error().text;
  EXPECT_TRUE(png->ends_with(".png"));
  EXPECT_EQ(entries(art), (std::vector<std::string>{std::min(*svg, *png), std::max(*svg, *png)}));
  std::ifstream kept(art / *svg, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), kDot);
  const auto decoder = draw::open_image_decoder(tag_art_bytes(art, *png).value());
  ASSERT_TRUE(decoder.has_value());
  EXPECT_EQ(decoder->size(), (draw::PictureSize{128, 96}));
  // Kept pictures are icons at once, with the tick as a second layer when completed.
  const TagIcon* icon = tag_icon_svg(*png);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->completed.size(), 2u);
  EXPECT_EQ(icon->completed[1], kTagCheckLayer);

  EXPECT_EQ(store_tag_picture(std::nullopt, bytes_of(kDot)).error().title, "Couldn't keep the picture");
  std::ofstream(temp / "file") << "x";
  EXPECT_EQ(store_tag_picture(temp / "file" / "tag-art", bytes_of(kDot)).error().title, "Couldn't keep the picture");
}

TEST(TagEditorChoices, SymbolsPicturesAndTheFallback) {
  struct Case {
    const char* name;
    canvas::NoteTag before;
    SymbolChoice choice;
    canvas::NoteTag after;
    bool custom_image;
  };
  using Kind = SymbolChoice::Kind;
  const Case cases[] = {
      {"a built-in picture brings its symbol", tag_named("T", 3), {Kind::Extra, 0, 1}, {"T", 127, {}, {}, "Rocket"}, false},
      {"a symbol clears the picture", {"T", 127, {}, {}, "Rocket"}, {Kind::Symbol, 13, 0}, tag_named("T", 13), false},
      {"None clears the symbol", tag_named("T", 13), {Kind::Symbol, 0, 0}, tag_named("T", 0), false},
      {"Custom Image is the caller's", tag_named("T", 13), {Kind::CustomImage, 0, 0}, tag_named("T", 13), true},
      {"nothing chosen", tag_named("T", 13), {}, tag_named("T", 13), false},
  };
  for (const Case& c : cases) {
    canvas::NoteTag tag = c.before;
    EXPECT_EQ(apply_symbol_choice(tag, c.choice), c.custom_image) << c.name;
    EXPECT_EQ(tag, c.after) << c.name;
  }
  canvas::NoteTag pictured{"T", 127, {}, {}, "Rocket"};
  apply_fallback_choice(pictured, {Kind::Symbol, 0, 0});
  EXPECT_EQ(pictured.shape, 127) << "the other programs' symbol is never none";
  apply_fallback_choice(pictured, {Kind::Symbol, 21, 0});
  EXPECT_EQ(pictured, (canvas::NoteTag{"T", 21, {}, {}, "Rocket"}));

  TagEditorState editor{TagEditorMode::New, 0, tag_named("T")};
  take_tag_picture(editor, "a.svg");
  EXPECT_EQ(editor.tag.shape, kPictureFallbackShape);
  editor.tag.shape = 13;
  take_tag_picture(editor, "b.svg");
  EXPECT_EQ(editor.tag, (canvas::NoteTag{"T", 13, {}, {}, "b.svg"}));
}

TEST(TagEditorChoices, EveryGridSymbolOnceAndTheTables) {
  std::vector<int> seen(kLastTagSymbol + 1, 0);
  for (const auto& row : tag_symbol_grid())
    for (const std::uint16_t code : row) ++seen[code];
  for (std::uint16_t code = 1; code <= kLastTagSymbol; ++code) {
    EXPECT_EQ(seen[code], code >= 89 && code <= 93 ? 0 : 1) << code;
    EXPECT_FALSE(tag_symbol_name(code).empty()) << code;
  }
  EXPECT_EQ(tag_symbol_name(36), "Blue Circle");
  EXPECT_EQ(tag_symbol_name(144), "");
  ASSERT_EQ(tag_font_colours().size(), 40u);
  EXPECT_EQ(tag_font_colours()[1].colour, 0x003399u) << "Brown, #993300";
  ASSERT_EQ(tag_highlight_colours().size(), 15u);
  EXPECT_EQ(tag_highlight_colours()[2].colour, 0xFFCC00u) << "Sky Blue, #00CCFF";
}

ui::Id editor_child(std::initializer_list<std::string_view> path) {
  ui::Id id = tag_editor_popup_id(customize_tags_popup_id());
  for (std::string_view key : path) id = child(id, key);
  return id;
}
ui::Id picker_popup(std::string_view key) { return tag_editor_picker_id(customize_tags_popup_id(), key); }
ui::Id extra_cell(std::size_t i) { return ui::ui_id_indexed(child(picker_popup("symbol"), "extras"), "extra", i); }

TEST_F(CustomizeTagsDialog, ANewTagWithPictureAndColoursIsSavedAndReadBack) {
  click(*state, tags_child({"edit", "new"}));
  click(*state, editor_child({"pickers", "symbol", "picker"}));
  ASSERT_TRUE(ui::ui_popup_is_open(state->ui, picker_popup("symbol")));
  click(*state, extra_cell(1));
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, picker_popup("symbol")));
  EXPECT_TRUE(ui::ui_last_rect(state->ui, editor_child({"fallback-row", "fallback", "picker"})).has_value());
  click(*state, editor_child({"pickers", "color", "picker"}));
  click(*state, ui::ui_id_indexed(picker_popup("color"), "cell", 17));  // Red
  click(*state, editor_child({"pickers", "highlight", "picker"}));
  click(*state, ui::ui_id_indexed(picker_popup("highlight"), "cell", 1));  // Yellow
  state->dialogs.customize_tags->editor.tag.label = "Launch";
  click(*state, editor_child({"buttons", "ok"}));
  const canvas::NoteTag launch{"Launch", 127, 0x0000FFu, 0x00FFFFu, "Rocket"};
  EXPECT_EQ(state->dialogs.customize_tags->working.front(), launch);
  click_closing(*state, tags_child({"buttons", "ok"}));
  const Settings saved = load_settings(folder / "settings.json");
  ASSERT_TRUE(saved.tags.has_value());
  EXPECT_EQ(saved.tags->size(), 4u);
  EXPECT_EQ(saved.tags->front(), launch);
}

class TagPictureImport : public desktop_testing::StandInTest {
 protected:
  std::unique_ptr<AppState> state = bt::headless_state(false);

  void SetUp() override {
    StandInTest::SetUp();
    state->settings_path = folder / "config" / "settings.json";
    frames(*state, 1);
    open_customize_tags_dialog(*state);
    frames(*state);
    click(*state, tags_child({"edit", "new"}));
  }
  // "Custom Image…" chosen with the file dialog answering `file`, and the queued import run.
  void choose(const std::filesystem::path& file) {
    ::setenv("QUILLMERE_STANDIN_ANSWER", file.c_str(), 1);
    click(*state, editor_child({"pickers", "symbol", "picker"}));
    click(*state, child(picker_popup("symbol"), "picture"));
    std::vector<ActionRecord> taken = std::move(state->outcomes);
    state->outcomes.clear();
    run_action_queue(*state, taken);
    frames(*state);
  }
};

TEST_F(TagPictureImport, APictureBecomesTheTagsAndABadOneIsRefused) {
  std::ofstream(folder / "dot.svg") << kDot;
  choose(folder / "dot.svg");
  const std::string name = notebook::sha256_hex_key(bytes_of(kDot), "svg");
  EXPECT_EQ(state->dialogs.customize_tags->editor.tag, (canvas::NoteTag{"Undefined", 36, {}, {}, name}));
  EXPECT_EQ(entries(folder / "config" / "tag-art"), std::vector<std::string>{name});
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0][0], "--file-selection");

  Bytes cut = png_of(40, 40);
  cut.resize(cut.size() / 2);
  std::ofstream(folder / "cut.png", std::ios::binary).write(reinterpret_cast<const char*>(cut.data()),
                                                            static_cast<std::streamsize>(cut.size()));
  choose(folder / "cut.png");
  const desktop_testing::StandInCalls shown = calls_when(3);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2], (std::vector<std::string>{"--warning", "--title=Couldn't use the picture",
                                                 "--text=Choose a PNG or SVG picture.", "--no-markup", "--width=356"}));
  EXPECT_EQ(state->dialogs.customize_tags->editor.tag.art, name) << "the tag keeps its picture";
  EXPECT_EQ(entries(folder / "config" / "tag-art"), std::vector<std::string>{name});
}

// --- Snapshots ---

TEST(DialogSnapshots, NotebookPropertiesCustomizeTagsAndTheTagEditor) {
  for (const bool dark : {false, true}) {
    const std::string mode = dark ? "dark" : "light";
    {
      auto state = bt::headless_state(dark);
      bt::settle(*state, kWindow, 1);
      open_notebook_properties(*state, summary("/home/ann/Notebooks/Work"));
      bt::settle(*state, kWindow, 1);
      EXPECT_TRUE(bt::matches_app_reference("notebook-properties-" + mode, bt::drawn(*state, kWindow, 1)));
      // The colour menu: each colour's chip in the theme's shade of it, the notebook's own highlighted.
      bt::click(state->ui, child(child(notebook_properties_popup_id(), "color row"), "colors"));
      bt::settle(*state, kWindow, 1);
      ASSERT_TRUE(ui::ui_popup_is_open(state->ui, child(notebook_properties_popup_id(), "colors")));
      EXPECT_TRUE(bt::matches_app_reference("notebook-colours-" + mode, bt::drawn(*state, kWindow, 1)));
    }
    auto state = bt::headless_state(dark);
    bt::settle(*state, kWindow, 1);
    open_customize_tags_dialog(*state);
    bt::settle(*state, kWindow, 1);
    EXPECT_TRUE(bt::matches_app_reference("customize-tags-" + mode, bt::drawn(*state, kWindow, 1)));
    bt::click(state->ui, tags_child({"edit", "modify"}));
    bt::settle(*state, kWindow, 1);
    EXPECT_TRUE(bt::matches_app_reference("tag-editor-" + mode, bt::drawn(*state, kWindow, 1)));
    bt::click(state->ui, editor_child({"pickers", "symbol", "picker"}));
    bt::settle(*state, kWindow, 1);
    EXPECT_TRUE(bt::matches_app_reference("tag-symbols-" + mode, bt::drawn(*state, kWindow, 1)));
    bt::click(state->ui, extra_cell(1));
    bt::settle(*state, kWindow, 1);
    EXPECT_TRUE(bt::matches_app_reference("tag-editor-picture-" + mode, bt::drawn(*state, kWindow, 1)));
  }
}

// --- Closing ---

// No dialog program can be found while it lives, so a question keeps the safe side.
class NoDialogProgram {
 public:
  NoDialogProgram() {
    if (const char* path = std::getenv("PATH")) path_ = path;
    if (const char* program = std::getenv("QUILLMERE_DIALOG_PROGRAM")) program_ = program;
    ::setenv("PATH", "/nonexistent-quillmere-path", 1);
    ::unsetenv("QUILLMERE_DIALOG_PROGRAM");
  }
  ~NoDialogProgram() {
    if (path_) ::setenv("PATH", path_->c_str(), 1);
    if (program_) ::setenv("QUILLMERE_DIALOG_PROGRAM", program_->c_str(), 1);
  }

 private:
  std::optional<std::string> path_, program_;
};

TEST(Closing, AnUntouchedTemporaryPageAsksNothingAndAnEditedOneKeepsRunning) {
  NoDialogProgram no_dialogs;
  auto state = bt::headless_state(false);
  state->single_page = true;
  state->temporary = temporary_page_record(state->canvas->editor);
  EXPECT_TRUE(temporary_page_unchanged(state->canvas->editor, *state->temporary));
  EXPECT_TRUE(ready_to_close(state.get()));  // a question would have kept it open
  record_outcome(*state, canvas::type_text(*state->canvas, "kept"));
  EXPECT_FALSE(temporary_page_unchanged(state->canvas->editor, *state->temporary));
  EXPECT_FALSE(ready_to_close(state.get()));  // "Keep Editing"
  EXPECT_TRUE(ready_to_close(state.get(), false));  // a termination signal asks nobody
  EXPECT_TRUE(ready_to_close(nullptr));
}

TEST(Closing, ATitleChangeCounts) {
  auto state = bt::headless_state(false);
  const TemporaryPage record = temporary_page_record(state->canvas->editor);
  TemporaryPage renamed = record;
  renamed.title = "Another";
  EXPECT_FALSE(temporary_page_unchanged(state->canvas->editor, renamed));
  TemporaryPage lost = record;
  lost.objects.push_back(onestore::ExGuid{{}, 77});  // an object made with the page is gone
  EXPECT_FALSE(temporary_page_unchanged(state->canvas->editor, lost));
}

TEST(Closing, TheWaitStopsAtItsDeadlineInSteps) {
  // A worker that needs five seconds: the wait gives up after three.
  const Instant started = Clock::now();
  std::size_t reads = 0;
  const QueueProbe slow{[] {}, [&]() -> std::expected<std::size_t, std::string> {
                          ++reads;
                          if (Clock::now() - started >= std::chrono::seconds(5)) return 0;
                          if (reads % 2 == 0) return std::unexpected(std::string("busy"));  // ignored
                          return 1;
                        }};
  const std::size_t wakes = wait_for_queue(slow, std::chrono::seconds(3));
  const auto took = Clock::now() - started;
  EXPECT_GE(took, std::chrono::seconds(3));
  EXPECT_LT(took, std::chrono::milliseconds(4500));
  EXPECT_GE(wakes, 30u);  // 50 ms apart, give or take the sleeps' lateness
  EXPECT_LE(wakes, 61u);
}

TEST(Closing, LosingTheFocusWakesOnceWithoutWaiting) {
  std::size_t wakes = 0, reads = 0;
  const QueueProbe probe{[&] { ++wakes; }, [&]() -> std::expected<std::size_t, std::string> {
                           ++reads;
                           return 4;
                         }};
  EXPECT_EQ(wait_for_queue(probe, std::chrono::milliseconds(0)), 1u);
  EXPECT_EQ(wakes, 1u);
  EXPECT_EQ(reads, 0u);
  std::size_t empty_reads = 0;
  const QueueProbe empty{[] {}, [&]() -> std::expected<std::size_t, std::string> {
                           ++empty_reads;
                           return 0;
                         }};
  EXPECT_EQ(wait_for_queue(empty, std::chrono::seconds(3)), 1u);  // nothing queued: no wait
  EXPECT_EQ(empty_reads, 1u);
}

// The page's title and text when the section file is read on its own, through a cache of its own.
std::string stored_text(const std::string& section, const std::string& cache) {
  auto opened = notebook::open_standalone_section(section, cache, std::nullopt, nullptr);
  if (!opened) return "cannot open: " + notebook::to_string(opened.error());
  auto pages = notebook::list_section_pages(*opened);
  if (!pages || pages->empty()) return "no pages";
  auto page = notebook::load_page(*opened, pages->front().page);
  if (!page) return "cannot load";
  std::string text = pages->front().title + "\n";
  for (const onestore::PageObject& object : page->objects)
    if (const auto* outline = std::get_if<onestore::Outline>(&object))
      for (const onestore::PageParagraph& paragraph : outline->paragraphs)
        if (const auto* leaf = std::get_if<onestore::TextObject>(&paragraph.content)) text += leaf->text.text + "\n";
  return text;
}

TEST(Closing, QueuedEditsArePublishedIntoTheFileWithinTheWait) {
  bt::TempFolder folder;
  bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", 0x00E4A88A}});
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  bt::show_notebook(*state, (folder / "Work").string());
  ASSERT_TRUE(state->section_view.has_value());
  bt::frame(*state, kWindow);
  for (const canvas::EditableOutline& outline : state->canvas->editor.outlines)
    if (!outline.title) (void)canvas::focus_outline(state->canvas->editor, outline.identity);
  record_outcome(*state, canvas::type_text(*state->canvas, "published at closing"));
  const Instant started = Clock::now();
  EXPECT_TRUE(ready_to_close(state.get()));
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(3500));
  auto queued = notebook::queued_edits(*state->section_view->section);
  ASSERT_TRUE(queued.has_value());
  EXPECT_TRUE(queued->empty());
  const std::string section = (folder / "Work" / "Plans.one").string();
  EXPECT_NE(stored_text(section, (folder / "reader").string()).find("published at closing"), std::string::npos)
      << stored_text(section, (folder / "reader").string());
}

}  // namespace dialogs_test
}  // namespace
