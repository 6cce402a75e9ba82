// Command states and the executor over a small page: a canvas made as the main window makes one for a
// page of its own, with a selection where a case needs it; each effect is read back from the page.
//
// Index (the suites, in order)
//   CommandStates, RibbonActions, CommandRuns, ActionQueue
#include "quillmere/app/commands/executor.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/main_window.hpp"
#include "quillmere/app/views/menus/dropdown.hpp"
#include "quillmere/app/tests/posted_work.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace executor_test {

using namespace quillmere;

canvas::CanvasFonts& fonts() {
  static canvas::CanvasFonts shared = canvas::register_font_substitutes();
  return shared;
}

// The application state with a canvas over one outline of the given paragraphs, standing on its own, at
// 100 % and scale 1. The caret is at the start.
std::unique_ptr<AppState> page_state(const std::vector<std::string>& texts = {"Hello world"}) {
  auto state = std::make_unique<AppState>();
  std::vector<onestore::PageParagraph> paragraphs;
  for (const std::string& text : texts) {
    auto paragraph =
        canvas::with_new_identity(onestore::rich_text_with_format(text, onestore::Format{}), onestore::Format{});
    if (!paragraph) {
      ADD_FAILURE() << "no paragraph";
      return state;
    }
    paragraphs.push_back(std::move(*paragraph));
  }
  auto page = temporary_page(std::move(paragraphs), 480, 0);
  if (!page) {
    ADD_FAILURE() << page.error();
    return state;
  }
  const canvas::LayoutContext layout{fonts(), &canvas::equation_content()};
  auto opened = canvas::open_page_view(std::move(*page), layout);
  if (!opened) {
    ADD_FAILURE() << "the page does not open";
    return state;
  }
  state->canvas.emplace(canvas::new_canvas(std::move(opened->editor), layout, std::move(opened->pictures), {0, 0},
                                           {800, 600}, std::chrono::milliseconds(400), 1.0f));
  state->single_page = true;
  return state;
}

void select(AppState& state, std::uint32_t from, std::uint32_t to, std::uint64_t element = 0) {
  canvas::OutlineSelection selection;
  selection.anchor_element = selection.focus_element = element;
  selection.anchor_offset = from;
  selection.focus_offset = to;
  ASSERT_TRUE(canvas::set_selection(state.canvas->editor, selection)) << "selection refused";
}

CommandState state_of(const AppState& state, const Command& command) {
  return command_state(state, command, current_selection_format(state));
}

canvas::SelectionFormat format_of(const AppState& state) { return current_selection_format(state); }

onestore::Format run_format(const AppState& state) {
  auto format = canvas::command_format_state(state.canvas->editor);
  EXPECT_TRUE(format.has_value());
  return format ? *format : onestore::Format{};
}

void run(AppState& state, const CommandItem& action) { ASSERT_TRUE(execute_command(state, action).has_value()); }

// The paragraphs of the page's one outline, as the editor keeps them.
const std::vector<onestore::PageParagraph>& paragraphs(const AppState& state) {
  return canvas::active_outline(state.canvas->editor).document.paragraphs;
}

// A section "Plans" of the notebook "/notes/Work" open at a page, beside a section in its recycle bin;
// the caret in the page's text.
void open_section(AppState& state, std::string_view section = "Plans.one") {
  ShownLibrary library;
  library.path = "/notes/Work";
  library.sections = {{"Plans.one", "Plans", std::nullopt, false},
                      {"OneNote_RecycleBin/Old.one", "Old", std::nullopt, false}};
  library.current = section == "Plans.one" ? 0 : 1;
  state.library = std::move(library);
  state.section_view = SectionView{"/notes/Work/" + std::string(section), "/notes/Work", nullptr, {},
                                   onestore::ExGuid{}};
  state.single_page = false;
}

// A text field of the interface with the keyboard focus, as the search field or a dialog's field has.
void focus_a_field(AppState& state) {
  const ui::Id field = ui::ui_id_with(ui::kRootId, "a field");
  std::string text = "typed";
  ui::ui_begin_frame(state.ui, {800, 600}, std::chrono::steady_clock::now(), 1);
  text_field_row(state.ui, FieldStyle{state.ui.theme.field_background, state.ui.theme.border, std::nullopt}, field,
                 text, "Name:", 1);
  ui::ui_end_frame(state.ui);
  ui::ui_focus(state.ui, field);
}

constexpr CommandState kOn{true, Tick::None};
constexpr CommandState kOff{false, Tick::None};

// --- States ---

TEST(CommandStates, CaretOnAPageOfItsOwn) {
  const auto state = page_state();
  struct Case {
    Command command;
    CommandState expected;
  };
  const Case cases[] = {
      {Command::Copy, kOff},  // no selection
      {Command::Cut, kOff},
      {Command::Paste, kOn},
      {Command::Undo, kOff},  // nothing done yet
      {Command::Redo, kOff},
      {Command::SelectAll, kOn},
      {Command::toggle(ToggleKind::Bold), {true, Tick::Clear}},
      {Command::align(AlignKind::Left), {true, Tick::Ticked}},  // a new paragraph is left-aligned
      {Command::align(AlignKind::Center), {true, Tick::Clear}},
      {Command::Bullets, {true, Tick::Clear}},
      {Command::ZoomIn, kOn},
      {Command::SelectType, {true, Tick::Ticked}},
      {Command::Pen, {true, Tick::Clear}},
      {Command::Table, kOn},
      {Command::Equation, kOn},
      {Command::NewPage, kOff},  // no section
      {Command::Print, kOff},
      {Command::Sidebar, {true, Tick::Clear}},
      {Command::Settings, kOn},
      {Command::ScreenClipping, kOff},
      {Command::Back, kOff},
      {Command::transport({TransportKind::Pause}), kOff},
      {Command::PagesMatchTheme, {true, Tick::Ticked}},
      {Command::SnapToGrid, {true, Tick::Ticked}},
      {Command::RemoveTags, kOn},
  };
  for (const Case& c : cases) EXPECT_EQ(state_of(*state, c.command), c.expected) << command_text(c.command);
  // The built-in tags stand while the settings hold none.
  const std::size_t tags = user_tags(state->settings).size();
  EXPECT_EQ(state_of(*state, Command::note_tag(0)), (CommandState{true, Tick::Clear}));
  EXPECT_EQ(state_of(*state, Command::note_tag(tags)), (CommandState{false, Tick::Clear}));
  state->settings.tags = std::vector<canvas::NoteTag>(5);
  EXPECT_EQ(state_of(*state, Command::note_tag(4)).enabled, true);
  EXPECT_EQ(state_of(*state, Command::note_tag(9)).enabled, false);
}

TEST(CommandStates, SelectionAndItsFormatting) {
  const auto state = page_state();
  select(*state, 0, 5);
  run(*state, command_item::Command{Command::toggle(ToggleKind::Bold)});
  EXPECT_EQ(state_of(*state, Command::Copy), kOn);
  EXPECT_EQ(state_of(*state, Command::Cut), kOn);
  EXPECT_EQ(state_of(*state, Command::Undo), kOn);
  EXPECT_EQ(state_of(*state, Command::toggle(ToggleKind::Bold)), (CommandState{true, Tick::Ticked}));
  EXPECT_EQ(state_of(*state, Command::toggle(ToggleKind::Italic)), (CommandState{true, Tick::Clear}));
  const canvas::SelectionFormat format = format_of(*state);
  EXPECT_EQ(command_state(*state, command_item::FontName{*format.font}, format), (CommandState{true, Tick::Ticked}));
  EXPECT_EQ(command_state(*state, command_item::FontName{"Not a font"}, format), (CommandState{true, Tick::Clear}));
  EXPECT_EQ(command_state(*state, command_item::FontSize{format.size}, format).tick,
            format.size_uniform ? Tick::Ticked : Tick::Clear);
  // Page choices need a section.
  EXPECT_EQ(command_state(*state, command_item::PageColorChoice{}, format), kOff);
}

TEST(CommandStates, ASectionInTheRecycleBin) {
  const auto state = page_state();
  state->single_page = false;
  state->section_view = SectionView{"/home/ann/Notes/OneNote_RecycleBin/Old.one", "/home/ann/Notes", {}, {}, {}};
  select(*state, 0, 5);
  EXPECT_EQ(state_of(*state, Command::NewPage), kOff);
  EXPECT_EQ(state_of(*state, Command::MarkRead).enabled, false);
  EXPECT_EQ(state_of(*state, Command::RecycleBin), (CommandState{true, Tick::Ticked}));
  EXPECT_EQ(state_of(*state, Command::Copy), kOn);
  EXPECT_EQ(state_of(*state, Command::Cut), kOff);
  EXPECT_EQ(state_of(*state, Command::Paste), kOff);
  EXPECT_EQ(state_of(*state, Command::toggle(ToggleKind::Bold)).enabled, false);
  EXPECT_EQ(state_of(*state, Command::Print), kOn);

  state->section_view->path = "/home/ann/Notes/Work.one";
  EXPECT_EQ(state_of(*state, Command::NewPage), kOn);
  EXPECT_EQ(state_of(*state, Command::RecycleBin), (CommandState{true, Tick::Clear}));
  EXPECT_EQ(state_of(*state, Command::Cut), kOn);
  EXPECT_EQ(state_of(*state, Command::NewSection), kOn);
  state->section_view->notebook.clear();  // a section opened on its own
  EXPECT_EQ(state_of(*state, Command::NewSection), kOff);
}

// Open Notebook Folder needs the notebook in a folder of this computer: the library's rule, under which
// only an "smb://" location that parses is on a server.
TEST(CommandStates, OpenNotebookFolderNeedsALocalFolder) {
  struct Case {
    const char* notebook;
    bool enabled;
  };
  const Case cases[] = {
      {"/home/ann/Notes/Work", true},
      {"smb://files/docs/Work", false},
      {"smb://", true},  // does not parse: a local name
      {"SMB://files/docs/Work", true},
      {"\\\\files\\docs\\Work", true},
  };
  for (const Case& c : cases) {
    const auto state = page_state();
    open_section(*state);
    state->library->path = c.notebook;
    state->section_view->notebook = c.notebook;
    EXPECT_EQ(state_of(*state, Command::ShowNotebook).enabled, c.enabled) << c.notebook;
  }
}

TEST(CommandStates, SettingsGiveTheirTicks) {
  const auto state = page_state();
  state->settings.light_pages = true;
  state->settings.hide_spelling = true;
  EXPECT_EQ(state_of(*state, Command::PagesMatchTheme).tick, Tick::Clear);
  EXPECT_EQ(state_of(*state, Command::HideSpelling).tick, Tick::Ticked);
}

TEST(CommandStates, TheFramesListAnswersPerControl) {
  const auto state = page_state();
  select(*state, 0, 5);
  CommandStates list;
  command_state(*state, list, format_of(*state));
  const std::size_t tags = user_tags(state->settings).size();
  ASSERT_EQ(list.size(), kCommandRowCount + tags);
  for (const CommandRow& row : command_table())
    EXPECT_EQ(cached_command_state(list, row.command), state_of(*state, row.command)) << command_text(row.command);
  EXPECT_EQ(cached_command_state(list, Command::note_tag(0)), state_of(*state, Command::note_tag(0)));
  EXPECT_TRUE(cached_command_state(list, Command::note_tag(0)).enabled);
  EXPECT_EQ(cached_command_state(list, Command::note_tag(tags)), CommandState{});
  EXPECT_EQ(cached_command_state(list, Command::Copy).checked(), std::nullopt);
  EXPECT_EQ(cached_command_state(list, Command::toggle(ToggleKind::Bold)).checked(), false);
}

TEST(CommandStates, AGroupsCommandsComeBackInTheirOrderWithTheirOwnStates) {
  const auto state = page_state();
  select(*state, 0, 5);
  const std::size_t tags = user_tags(state->settings).size();
  struct Case {
    const char* name;
    std::vector<Command> commands;
  };
  const std::vector<Case> cases = {
      {"a ribbon group", {Command::Paste, Command::Cut, Command::Copy, Command::toggle(ToggleKind::Bold)}},
      {"the tags, past the last one too", {Command::note_tag(0), Command::note_tag(1), Command::note_tag(tags)}},
      {"one command twice", {Command::Undo, Command::Undo}},
      {"none", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandStates states = command_states(*state, c.commands, format_of(*state));
    ASSERT_EQ(states.size(), c.commands.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
      EXPECT_EQ(states[i].command, c.commands[i]);
      EXPECT_EQ(states[i].state, state_of(*state, c.commands[i])) << command_text(c.commands[i]);
    }
  }
  // A tag past the user's list has no command to run.
  EXPECT_FALSE(command_states(*state, std::vector{Command::note_tag(tags)}, format_of(*state))[0].state.enabled);
  EXPECT_TRUE(command_states(*state, std::vector{Command::note_tag(0)}, format_of(*state))[0].state.enabled);
}

// --- Ribbon actions ---

TEST(RibbonActions, CommandRunsTheCommand) {
  const auto state = page_state();
  select(*state, 0, 5);
  run(*state, command_item::Command{Command::toggle(ToggleKind::Italic)});
  EXPECT_EQ(run_format(*state).italic, true);
}

TEST(RibbonActions, FontNameAndSize) {
  const auto state = page_state();
  select(*state, 0, 5);
  run(*state, command_item::FontName{"Georgia"});
  run(*state, command_item::FontSize{20.0f});
  EXPECT_EQ(run_format(*state).font, "Georgia");
  EXPECT_EQ(run_format(*state).font_size, 20.0f);
  run(*state, command_item::FontName{"Verdana"});
  run(*state, command_item::FontName{"Georgia"});
  EXPECT_EQ(state->settings.recent_fonts, (std::vector<std::string>{"Georgia", "Verdana"}));
}

TEST(RibbonActions, RecentFontsKeepTheLastFive) {
  const auto state = page_state();
  select(*state, 0, 5);
  for (const char* font : {"A", "B", "C", "D", "E", "F"}) run(*state, command_item::FontName{font});
  EXPECT_EQ(state->settings.recent_fonts, (std::vector<std::string>{"F", "E", "D", "C", "B"}));
}

TEST(RibbonActions, ColoursAreRememberedForTheirButtons) {
  const auto state = page_state();
  select(*state, 0, 5);
  run(*state, command_item::HighlightColor{0x0000FF00});
  run(*state, command_item::TextColor{0x00FF0000});
  EXPECT_EQ(run_format(*state).highlight, 0x0000FF00u);
  EXPECT_EQ(run_format(*state).color, 0x00FF0000u);
  EXPECT_EQ(state->settings.toolbar.highlight, 0x0000FF00u);
  EXPECT_EQ(state->settings.toolbar.font_color, 0x00FF0000u);

  // The buttons' faces run the remembered colours elsewhere.
  select(*state, 6, 11);
  run(*state, command_item::Command{Command::Highlight});
  EXPECT_EQ(run_format(*state).highlight, 0x0000FF00u);
}

TEST(RibbonActions, ListStyles) {
  const auto state = page_state();
  run(*state, command_item::ListStyle{command_item::ListStyleKind::Bullet, canvas::format_gallery::kDefaultBullet});
  EXPECT_TRUE(format_of(*state).bulleted);
  EXPECT_EQ(state->settings.toolbar.bullets, std::vector<std::uint64_t>{canvas::format_gallery::kDefaultBullet});
  run(*state, command_item::ListStyle{command_item::ListStyleKind::Number, 0});
  EXPECT_TRUE(format_of(*state).numbered);
  EXPECT_EQ(state->settings.toolbar.numbering, std::vector<std::uint64_t>{0});
  run(*state, command_item::ListStyle{command_item::ListStyleKind::None, 0});
  EXPECT_FALSE(format_of(*state).numbered);
  EXPECT_FALSE(format_of(*state).bulleted);
}

TEST(RibbonActions, InsertTable) {
  const auto state = page_state();
  run(*state, command_item::TableSize{2, 3});
  const onestore::Table* table = nullptr;
  for (const onestore::PageParagraph& paragraph : paragraphs(*state))
    if (const auto* found = std::get_if<onestore::Table>(&paragraph.content)) table = found;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows.size(), 2u);
  EXPECT_EQ(table->columns.size(), 3u);
}

// Page choices need an editable section.
std::unique_ptr<AppState> section_state() {
  auto state = page_state();
  state->single_page = false;
  state->section_view = SectionView{"/home/ann/Notes/Work.one", "/home/ann/Notes", {}, {}, {}};
  return state;
}

TEST(RibbonActions, PageColourKeepsTheRuleLines) {
  const auto state = section_state();
  run(*state, command_item::RuleLinesChoice{1});
  run(*state, command_item::PageColorChoice{0x00CCEEFF});
  EXPECT_EQ(state->canvas->editor.color, 0x00CCEEFFu);
  EXPECT_EQ(state->canvas->editor.rule_lines, rule_lines_preset(1));
  run(*state, command_item::PageColorChoice{});
  EXPECT_EQ(state->canvas->editor.color, std::nullopt);
  EXPECT_EQ(state->canvas->editor.rule_lines, rule_lines_preset(1));
}

TEST(RibbonActions, RuleLinePresets) {
  const auto state = section_state();
  run(*state, command_item::PageColorChoice{0x00CCEEFF});
  for (std::uint8_t preset = 0; preset < 8; ++preset) {
    run(*state, command_item::RuleLinesChoice{preset});
    ASSERT_TRUE(state->canvas->editor.rule_lines.has_value()) << int{preset};
    EXPECT_EQ(state->canvas->editor.rule_lines, rule_lines_preset(preset));
    EXPECT_EQ(std::holds_alternative<onestore::vertical_rule::Grid>(state->canvas->editor.rule_lines->vertical),
              preset >= 4);
    EXPECT_EQ(state->canvas->editor.color, 0x00CCEEFFu);
  }
  run(*state, command_item::RuleLinesChoice{});
  EXPECT_EQ(state->canvas->editor.rule_lines, std::nullopt);
  EXPECT_EQ(rule_lines_preset(8), std::nullopt);
  EXPECT_FLOAT_EQ(rule_lines_preset(0)->spacing, 0.3729921f);
  EXPECT_FLOAT_EQ(rule_lines_preset(7)->spacing, 1.5748f);
}

// How many background pictures the page holds.
std::size_t background_pictures(const AppState& state) {
  std::size_t count = 0;
  for (const canvas::CanvasObject& object : state.canvas->editor.objects)
    if (const auto* picture = std::get_if<canvas::canvas_object::Picture>(&object))
      count += picture->image.background ? 1 : 0;
  return count;
}

TEST(RibbonActions, DesignsKeepThePageSetUp) {
  const auto state = section_state();
  state->proxy = EventProxy::unwoken();
  state->section_view->current_page = onestore::ExGuid{onestore::Guid{}, 7};
  run(*state, command_item::PageColorChoice{0x00CCEEFF});
  run(*state, command_item::RuleLinesChoice{4});
  ASSERT_FALSE(canvas::template_designs().empty());
  ::testing::internal::CaptureStderr();
  run(*state, command_item::TemplateChoice{"No such design"});
  run(*state, command_item::TemplateChoice{canvas::template_designs().front().name});
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The design's art is the page's background now, over the colour and the rule lines it had.
  EXPECT_EQ(background_pictures(*state), canvas::template_designs().front().art.size());
  EXPECT_EQ(state->canvas->editor.color, 0x00CCEEFFu);
  EXPECT_EQ(state->canvas->editor.rule_lines, rule_lines_preset(4));
  // Another design's art made for a page left meanwhile is not placed.
  ASSERT_GE(canvas::template_designs().size(), 2u);
  const std::size_t undo = state->canvas->editor.undo.size();
  run(*state, command_item::TemplateChoice{canvas::template_designs()[1].name});
  state->section_view->current_page = onestore::ExGuid{onestore::Guid{}, 8};
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
  EXPECT_EQ(state->canvas->editor.undo.size(), undo);
}

TEST(RibbonActions, PenChoiceSelectsThatPen) {
  const auto state = page_state();
  run(*state, command_item::PenChoice{3});
  EXPECT_EQ(state->settings.toolbar.pen, 3u);
  const auto* pen = std::get_if<canvas::canvas_tool::Pen>(&state->canvas->tool);
  ASSERT_NE(pen, nullptr);
  const canvas::PenPreset preset = current_pens(*state)[3];
  EXPECT_EQ(pen->pen, (canvas::PenRecord{preset.color, preset.width, preset.highlighter}));
  // Past the last pen, the last.
  run(*state, command_item::PenChoice{40});
  const canvas::PenPreset last = current_pens(*state)[14];
  EXPECT_EQ(std::get<canvas::canvas_tool::Pen>(state->canvas->tool).pen,
            (canvas::PenRecord{last.color, last.width, last.highlighter}));
}

// The first pen takes the current section's colour, the default accent's without one; the others stay.
TEST(RibbonActions, TheFirstPenFollowsTheCurrentSection) {
  const auto state = page_state();
  const std::array<canvas::PenPreset, 15> plain = current_pens(*state);
  state->library = ShownLibrary{"/notes/Work",
                           ShownLibraryKind::NotebookFolder,
                           {{"Red.one", "Red", 0xD04040u, false},
                            {"Green.one", "Green", 0x40B040u, false},
                            {"Plain.one", "Plain", std::nullopt, false}},
                           0,
                           std::nullopt};
  const std::array<canvas::PenPreset, 15> red = current_pens(*state);
  state->library->current = 1;
  const std::array<canvas::PenPreset, 15> green = current_pens(*state);
  state->library->current = 2;
  EXPECT_EQ(current_pens(*state)[0].color, plain[0].color);
  EXPECT_NE(red[0].color, plain[0].color);
  EXPECT_NE(green[0].color, red[0].color);
  for (std::size_t i = 1; i < plain.size(); ++i) {
    EXPECT_EQ(red[i].color, plain[i].color) << i;
    EXPECT_EQ(red[i].width, plain[i].width) << i;
  }
}

TEST(RibbonActions, ADisabledChoiceDoesNothing) {
  const auto state = page_state();
  // A page of its own has no page set-up choices.
  run(*state, command_item::PageColorChoice{0x00CCEEFF});
  EXPECT_EQ(state->canvas->editor.color, std::nullopt);
  // Text choices need the text to have the focus.
  state->canvas->focus = canvas::object_focus::Placeholder{};
  run(*state, command_item::TableSize{2, 2});
  for (const onestore::PageParagraph& paragraph : paragraphs(*state))
    EXPECT_FALSE(std::holds_alternative<onestore::Table>(paragraph.content));
}

// --- Commands ---

TEST(CommandRuns, ZoomSteps) {
  const auto state = page_state();
  ASSERT_FLOAT_EQ(current_zoom(*state->canvas), 1.0f);
  ASSERT_TRUE(execute_command(*state, Command::ZoomIn));
  EXPECT_NEAR(current_zoom(*state->canvas), 1.1f, 1e-4);
  ASSERT_TRUE(execute_command(*state, Command::ActualSize));
  ASSERT_TRUE(execute_command(*state, Command::ZoomOut));
  EXPECT_NEAR(current_zoom(*state->canvas), 1.0f / 1.1f, 1e-4);
  ASSERT_TRUE(execute_command(*state, Command::ActualSize));
  EXPECT_NEAR(current_zoom(*state->canvas), 1.0f, 1e-4);
}

// A double tap at 100 % (within 1 %) goes to 200 %, at any other zoom back to 100 %.
TEST(CommandRuns, ADoubleTapTogglesBetweenActualAndDoubleSize) {
  struct Case {
    float zoom, reached;
  };
  for (const Case c : {Case{1.0f, 2.0f}, Case{1.005f, 2.0f}, Case{0.995f, 2.0f}, Case{1.5f, 1.0f}, Case{2.0f, 1.0f},
                       Case{1.011f, 1.0f}, Case{0.5f, 1.0f}})
    EXPECT_NEAR(c.zoom * double_tap_factor(c.zoom), c.reached, 1e-5) << c.zoom;
}

TEST(CommandRuns, UndoTakesTheFormattingBack) {
  const auto state = page_state();
  select(*state, 0, 5);
  ASSERT_TRUE(execute_command(*state, Command::toggle(ToggleKind::Underline)));
  EXPECT_EQ(run_format(*state).underline, true);
  ASSERT_TRUE(execute_command(*state, Command::Undo));
  EXPECT_NE(run_format(*state).underline, true);
  ASSERT_TRUE(execute_command(*state, Command::Redo));
  EXPECT_EQ(run_format(*state).underline, true);
}

TEST(CommandRuns, CutNeedsASelection) {
  const auto state = page_state();
  ASSERT_TRUE(execute_command(*state, Command::Cut));
  EXPECT_TRUE(state->outcomes.empty());
  select(*state, 0, 6);
  ASSERT_TRUE(execute_command(*state, Command::Cut));
  ASSERT_EQ(state->outcomes.size(), 1u);  // the text for the clipboard
  const auto* request = std::get_if<action::Canvas>(&state->outcomes[0]);
  ASSERT_NE(request, nullptr);
  const auto* copy = std::get_if<canvas::canvas_request::CopyText>(&request->request);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->text, "Hello ");
}

TEST(CommandRuns, NoteTags) {
  const auto state = page_state();
  state->settings.tags = std::vector<canvas::NoteTag>{{"To Do", 3, std::nullopt, std::nullopt, std::nullopt},
                                                      {"Important", 13, std::nullopt, std::nullopt, std::nullopt}};
  ASSERT_TRUE(execute_command(*state, Command::note_tag(1)));
  const canvas::SelectionFormat format = format_of(*state);
  ASSERT_EQ(format.tags.size(), 1u);
  EXPECT_EQ(format.tags[0].label, "Important");
  EXPECT_EQ(format.tags[0].shape, 13);
  EXPECT_EQ(state_of(*state, Command::note_tag(1)).tick, Tick::Ticked);
  EXPECT_EQ(state_of(*state, Command::note_tag(0)).tick, Tick::Clear);
  ASSERT_TRUE(execute_command(*state, Command::RemoveTags));
  EXPECT_TRUE(format_of(*state).tags.empty());
  // A tag past the list is refused.
  ASSERT_TRUE(execute_command(*state, Command::note_tag(2)));
  EXPECT_TRUE(format_of(*state).tags.empty());
}

TEST(CommandRuns, SwitchesFlip) {
  const auto state = page_state();
  ASSERT_TRUE(execute_command(*state, Command::SnapToGrid));
  EXPECT_FALSE(state->canvas->snap_to_grid);
  EXPECT_EQ(state_of(*state, Command::SnapToGrid).tick, Tick::Clear);
  ASSERT_TRUE(execute_command(*state, Command::HideSpelling));  // disabled without a spell checker
  EXPECT_FALSE(state->settings.hide_spelling);
}

TEST(CommandRuns, WindowSwitchesFlipAndShowTheirTicks) {
  struct Case {
    Command command;
    bool (*shown)(const AppState&);
  };
  const Case cases[] = {
      {Command::Sidebar, [](const AppState& state) { return state.settings.sidebar; }},
      {Command::PageList, [](const AppState& state) { return state.page_list_shown; }},
      {Command::FullPageView, [](const AppState& state) { return state.full_page_view; }},
      {Command::SearchResults, [](const AppState& state) { return state.pane.mode == PaneMode::SearchResults; }},
  };
  for (const Case& c : cases) {
    const auto state = page_state();
    open_section(*state);
    const bool before = c.shown(*state);
    ASSERT_TRUE(execute_command(*state, c.command)) << command_text(c.command);
    const bool shown = c.shown(*state);
    EXPECT_NE(shown, before) << command_text(c.command);
    EXPECT_EQ(state_of(*state, c.command), (CommandState{true, shown ? Tick::Ticked : Tick::Clear}))
        << command_text(c.command);
  }
}

TEST(CommandRuns, ToolbarChoicesAreWrittenAsTheSettingsReadThem) {
  const auto state = page_state();
  select(*state, 0, 5);
  run(*state, command_item::HighlightColor{std::nullopt});
  run(*state, command_item::TextColor{0x00336699});
  run(*state, command_item::ListStyle{command_item::ListStyleKind::Number, 4});
  run(*state, command_item::FontName{"Georgia"});
  run(*state, command_item::PenChoice{7});
  auto text = settings_text(state->settings);
  ASSERT_TRUE(text.has_value()) << text.error();
  auto read = parse_settings(*text);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->toolbar, state->settings.toolbar);
  EXPECT_EQ(read->toolbar.highlight, std::nullopt);
  EXPECT_EQ(read->toolbar.pen, 7u);
  EXPECT_EQ(read->toolbar.numbering, std::vector<std::uint64_t>{4});
  EXPECT_EQ(read->recent_fonts, std::vector<std::string>{"Georgia"});
}

TEST(CommandRuns, ClearFormatting) {
  const auto state = page_state();
  select(*state, 0, 5);
  ASSERT_TRUE(execute_command(*state, Command::toggle(ToggleKind::Bold)));
  ASSERT_TRUE(execute_command(*state, Command::ClearFormatting));
  EXPECT_NE(run_format(*state).bold, true);
  // A caret on a page without a Normal style clears the caret's formatting, quietly.
  select(*state, 2, 2);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(execute_command(*state, Command::ClearFormatting));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(CommandRuns, ToolsAndAlignment) {
  const auto state = page_state();
  ASSERT_TRUE(execute_command(*state, Command::shape(ShapeKind::Rectangle)));
  const auto* shape = std::get_if<canvas::canvas_tool::Shape>(&state->canvas->tool);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->shape.kind, 2);
  EXPECT_EQ(shape->shape.width, 50.0f);
  EXPECT_EQ(state_of(*state, Command::shape(ShapeKind::Rectangle)).tick, Tick::Ticked);
  ASSERT_TRUE(execute_command(*state, Command::Lasso));
  EXPECT_TRUE(std::holds_alternative<canvas::canvas_tool::Lasso>(state->canvas->tool));
  ASSERT_TRUE(execute_command(*state, Command::SelectType));

  ASSERT_TRUE(execute_command(*state, Command::align(AlignKind::Right)));
  EXPECT_EQ(format_of(*state).alignment, 2);
  EXPECT_EQ(state_of(*state, Command::align(AlignKind::Right)).tick, Tick::Ticked);
}

TEST(CommandRuns, DateAndTimeAreTypedAtTheCaret) {
  const auto state = page_state({""});
  ASSERT_TRUE(execute_command(*state, Command::DateTime));
  const auto& text = std::get<onestore::TextObject>(paragraphs(*state)[0].content).text;
  const std::string& typed = text.text;
  ASSERT_FALSE(typed.empty());
  EXPECT_EQ(typed.back(), ' ');
  EXPECT_NE(typed.find(' '), typed.size() - 1);  // the date, a space, the time, a space
}

TEST(CommandRuns, PopupsOfTheRibbonOpen) {
  const auto state = section_state();
  for (const auto& [command, key] :
       {std::pair{Command(Command::Table), "table"}, std::pair{Command(Command::PageColor), "page color"},
        std::pair{Command(Command::Styles), "styles"}}) {
    ASSERT_TRUE(execute_command(*state, command));
    EXPECT_TRUE(ui::ui_popup_is_open(state->ui, popup_id(key))) << key;
  }
}

TEST(CommandRuns, SaveAsBeforeTheNotebookIsListedListsItAndOpensItsDialog) {
  // A notebook's section shown before a frame has read its listing.
  const auto state = section_state();
  ASSERT_FALSE(state->library.has_value());
  ASSERT_TRUE(execute_command(*state, Command::SaveAs));
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, save_as_popup_id()));
  ASSERT_TRUE(state->dialogs.save_as.has_value());
  ASSERT_TRUE(state->dialogs.save_as->notebook);
  EXPECT_EQ(state->dialogs.save_as->notebook->path, "/home/ann/Notes");
  EXPECT_EQ(state->dialogs.save_as->scope, SaveScope::Section);
}

TEST(CommandRuns, FormatPainterCopiesTheSelectionsFormatAndIsPutDownAgain) {
  const auto state = page_state();
  select(*state, 0, 5);
  ASSERT_TRUE(execute_command(*state, Command::toggle(ToggleKind::Italic)));
  EXPECT_EQ(state_of(*state, Command::FormatPainter).tick, Tick::Clear);
  ASSERT_TRUE(execute_command(*state, Command::FormatPainter));
  ASSERT_TRUE(state->page_area.painter.copied.has_value());
  EXPECT_EQ(*state->page_area.painter.copied, run_format(*state));
  EXPECT_EQ(state_of(*state, Command::FormatPainter).tick, Tick::Ticked);
  ASSERT_TRUE(execute_command(*state, Command::FormatPainter));
  EXPECT_FALSE(state->page_area.painter.copied.has_value());
  EXPECT_EQ(state_of(*state, Command::FormatPainter).tick, Tick::Clear);
}

TEST(CommandRuns, SomeCommandsQueueTheirWorkForTheNextFrame) {
  using Check = std::function<bool(const ActionRecord&)>;
  struct Case {
    Command command;
    Check queued;
  };
  const auto is = []<class T>(std::type_identity<T>) {
    return Check([](const ActionRecord& r) { return std::holds_alternative<T>(r); });
  };
  const auto library = [](auto check) {
    return Check([check](const ActionRecord& r) {
      const auto* queued = std::get_if<action::Library>(&r);
      return queued != nullptr && check(queued->request);
    });
  };
  const Case cases[] = {
      {Command::NewNotebook, is(std::type_identity<action::CreateNotebook>{})},
      {Command::OpenNotebook, is(std::type_identity<action::ChooseNotebookToOpen>{})},
      {Command::OpenFromServer,
       [](const ActionRecord& r) {
         const auto* server = std::get_if<action::ShowServerDialog>(&r);
         return server != nullptr && !server->location;
       }},
      {Command::CloseNotebook,
       [](const ActionRecord& r) {
         const auto* close = std::get_if<action::CloseLibrary>(&r);
         return close != nullptr && close->notebook == "/notes/Work";
       }},
      {Command::NewSection, library([](const LibraryAction& request) {
         const auto* add = std::get_if<library_action::NewSection>(&request);
         return add != nullptr && add->notebook == "/notes/Work" && add->name.empty();
       })},
      {Command::NewPage,
       [](const ActionRecord& r) {
         const auto* create = std::get_if<action::CreatePage>(&r);
         return create != nullptr && !create->subpage && !create->parent;
       }},
      {Command::NewSubpage,
       [](const ActionRecord& r) {
         const auto* create = std::get_if<action::CreatePage>(&r);
         return create != nullptr && create->subpage && create->parent == onestore::ExGuid{};
       }},
      {Command::Paste,
       [](const ActionRecord& r) {
         const auto* request = std::get_if<action::Canvas>(&r);
         return request != nullptr && std::holds_alternative<canvas::canvas_request::Paste>(request->request);
       }},
  };
  for (const Case& c : cases) {
    const auto state = page_state();
    open_section(*state);
    ASSERT_TRUE(execute_command(*state, c.command)) << command_text(c.command);
    ASSERT_EQ(state->outcomes.size(), 1u) << command_text(c.command);
    EXPECT_TRUE(c.queued(state->outcomes[0])) << command_text(c.command);
  }
}

// --- Every row in the application's states ---

struct Situation {
  std::string_view name;
  void (*make)(AppState&);
};

// The columns of the table: nothing open (the welcome view); a page of its own; a section's page with
// the caret in its text; the same with a text field focused; a page in the recycle bin; a selection;
// a dialog open.
const Situation kSituations[] = {
    {"welcome", [](AppState& s) { s.single_page = false; }},
    {"own page", [](AppState&) {}},
    {"section", [](AppState& s) { open_section(s); }},
    {"field", [](AppState& s) {
       open_section(s);
       focus_a_field(s);
     }},
    {"bin", [](AppState& s) { open_section(s, "OneNote_RecycleBin/Old.one"); }},
    {"selection", [](AppState& s) {
       open_section(s);
       select(s, 0, 5);
     }},
    {"dialog", [](AppState& s) {
       open_section(s);
       s.dialogs.customize_tags = CustomizeTagsState{};
     }},
};

// "+" enabled or "-" disabled, then the tick: "1" ticked, "0" not ticked, "." no tick at all.
std::string state_text(const CommandState& state) {
  std::string text(1, state.enabled ? '+' : '-');
  text += state.tick == Tick::Ticked ? '1' : state.tick == Tick::Clear ? '0' : '.';
  return text;
}

// One line a command: row, text form, label, shortcut, then its state in each situation.
std::string command_lines() {
  std::vector<std::unique_ptr<AppState>> states;
  std::string text = "row | command | label | shortcut |";
  for (const Situation& situation : kSituations) {
    states.push_back(page_state());
    situation.make(*states.back());
    text += " " + std::string(situation.name);
  }
  text += "\n";
  const auto line = [&](std::string row, const Command& command, std::string_view label) {
    text += row + " | " + command_text(command) + " | " + std::string(label) + " | " + shortcut_label(command) + " |";
    for (const auto& state : states) text += " " + state_text(state_of(*state, command));
    text += "\n";
  };
  const auto table = command_table();
  for (std::size_t i = 0; i < table.size(); ++i) line(std::to_string(i), table[i].command, table[i].label);
  // Note tags have no rows: the first ten of the built-in list (Ctrl+1 to Ctrl+9 go to the first nine),
  // then the one past its end.
  const std::size_t tags = canvas::default_note_tags().size();
  for (std::uint64_t tag = 0; tag < 10; ++tag) line("-", Command::note_tag(tag), "");
  line("-", Command::note_tag(tags), "");
  return text;
}

TEST(CommandStates, EveryRowInEveryApplicationState) {
  const std::string path = std::string(QUILLMERE_TESTDATA) + "/app/command_table.txt";
  const std::string made = command_lines();
  if (std::getenv("QUILLMERE_WRITE_REFERENCES") != nullptr) {
    std::ofstream(path, std::ios::binary) << made;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.is_open()) << path;
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Line by line, so that a difference names its command.
  std::istringstream made_lines(made), expected_lines(expected);
  std::string got, want;
  for (int n = 1; std::getline(expected_lines, want); ++n) {
    ASSERT_TRUE(std::getline(made_lines, got)) << "line " << n << " missing: " << want;
    EXPECT_EQ(got, want) << "line " << n;
  }
  EXPECT_FALSE(std::getline(made_lines, got)) << "an extra line: " << got;
}

TEST(CommandStates, NoteTagsPastTheUsersListAreDisabled) {
  const auto state = page_state();
  state->settings.tags = std::vector<canvas::NoteTag>(5, canvas::default_note_tags().front());
  struct Case {
    std::uint64_t tag;
    bool enabled;
  };
  for (const Case c : {Case{0, true}, Case{4, true}, Case{5, false}, Case{9, false}})
    EXPECT_EQ(state_of(*state, Command::note_tag(c.tag)).enabled, c.enabled) << c.tag;
}

// --- The queue ---

using ActionQueue = desktop_testing::StandInTest;

// The failure is said in the window under its action's title, as on standard error.
TEST_F(ActionQueue, RunsInOrderAndDropsTheRestAfterTheFirstFailure) {
  const auto state = page_state();
  select(*state, 0, 5);
  std::vector<ActionRecord> taken;
  taken.emplace_back(action::Run{Command::toggle(ToggleKind::Bold)});
  taken.emplace_back(action::Run{Command::NewNotebook});  // queues its dialog for the next frame
  taken.emplace_back(action::ShowPageVersions{onestore::ExGuid{}, true});  // fails: no section is open
  taken.emplace_back(action::Run{Command::toggle(ToggleKind::Italic)});
  ::testing::internal::CaptureStderr();
  run_action_queue(*state, taken);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Couldn't show the page versions: No section is open\n");
  EXPECT_EQ(messages_when(1), std::vector<std::string>{"Couldn't show the page versions|No section is open"});
  const onestore::Format format = run_format(*state);
  EXPECT_EQ(format.bold, true);
  EXPECT_NE(format.italic, true);  // dropped after the failure
  // What the actions queued waits for the next frame: the format change's outcome, then the dialog.
  bool dialog_queued = false;
  for (const ActionRecord& record : state->outcomes)
    dialog_queued = dialog_queued || std::holds_alternative<action::CreateNotebook>(record);
  EXPECT_TRUE(dialog_queued);
}

TEST_F(ActionQueue, ARunAsksTheCommandStateAgain) {
  const auto state = page_state();
  select(*state, 0, 6);
  // Both were enabled when queued; the first Cut leaves no selection for the second.
  std::vector<ActionRecord> taken;
  taken.emplace_back(action::Run{Command::Cut});
  taken.emplace_back(action::Run{Command::Cut});
  run_action_queue(*state, taken);
  ASSERT_EQ(state->outcomes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<action::Canvas>(state->outcomes[0]));
  EXPECT_EQ(std::get<onestore::TextObject>(paragraphs(*state)[0].content).text.text, "world");
}

}  // namespace executor_test
}  // namespace
