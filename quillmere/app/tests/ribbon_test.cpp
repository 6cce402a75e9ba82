// The ribbon: its groups and their two forms, the command buttons' labels, tooltips and states, the
// choices its controls and popups queue, and its small rules (zoom text, offered sizes, drop levels).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "draw/render/gpu/tests/gpu_fixture.hpp"
#include "quillmere/app/views/menus/dropdown.hpp"
#include "quillmere/app/views/menus/ribbon.hpp"
#include "quillmere/app/tests/ui_window.hpp"
#include "ui/tests/drawn_frame.hpp"

namespace {
namespace ribbon_test {

using namespace quillmere;

const ui::Id kTools = ui::ui_id_with(0, "tools");
ui::Id group(std::string_view key) { return ui::ui_id_with(kTools, key); }
ui::Id full(std::string_view key) { return ui::ui_id_with(group(key), "full"); }
// A command button's identity under its row.
ui::Id button(ui::Id parent, const Command& c) {
  return ui::ui_id_number_tag_with(parent, *command_row_index(c), 1);
}

std::vector<canvas::NoteTag> tags(std::size_t n) {
  std::vector<canvas::NoteTag> all = canvas::default_note_tags();
  all.resize(n);
  return all;
}

struct Harness {
  ui_testing::UiWindow w;
  RibbonInputs in;
  FramePalette palette;
  std::vector<std::optional<CommandItem>> answers;

  explicit Harness(float width = 1440) {
    w.size = {width, 300};
    in.tags = tags(3);
    w.declare = [this](ui_testing::UiWindow& win) {
      ui::NodeStyle tools;
      tools.width = ui::SizeSpec::fill();
      tools.height = ui::SizeSpec::fixed(30);
      tools.padding = {6, 2};
      tools.gap = 6;
      (void)ui::ui_add_node(win.ctx, kTools, tools);
      answers.push_back(declare_ribbon(win.ctx, in, palette));
      ui::ui_pop(win.ctx);
    };
  }
  std::optional<CommandItem> last() const { return answers.back(); }
  // The commands the last frame's answers held, in order.
  std::vector<Command> commands() const {
    std::vector<Command> out;
    for (const auto& a : answers)
      if (a)
        if (const auto* c = std::get_if<command_item::Command>(&*a)) out.push_back(c->command);
    return out;
  }
};

TEST(Ribbon, ZoomText) {
  struct Case {
    float pixels_per_point;
    float scale;
    const char* text;
  };
  const Case cases[] = {
      {96.0f / 72, 1, "100%"},  {2 * 96.0f / 72, 2, "100%"}, {1.7777778f, 1, "133%"},
      {2 * 1.7777778f, 2, "133%"}, {96.0f / 72 / 2, 1, "50%"}, {96.0f / 72 * 1.005f, 1, "101%"},
  };
  for (const Case& c : cases) EXPECT_EQ(zoom_text(c.pixels_per_point, c.scale), c.text) << c.pixels_per_point;
}

TEST(Ribbon, TheSizeListOffersTheTypedHalfPoint) {
  const std::vector<float> base = offered_sizes("");
  ASSERT_EQ(base.size(), 17u);
  struct Case {
    const char* typed;
    std::optional<float> added;
  };
  const Case cases[] = {{"11.3", 11.5f}, {"4", std::nullopt},  {"200", std::nullopt}, {"12", std::nullopt},
                        {"6", 6.0f},     {"130", 130.0f},      {"13.3", 13.5f},      {"-7", std::nullopt},      {"10.25", std::nullopt},      {"abc", std::nullopt},
                        {"11.75", std::nullopt}, {" 13 ", 13.0f},     {"", std::nullopt}};
  for (const Case& c : cases) {
    std::vector<float> expected = base;
    if (c.added) expected.insert(std::lower_bound(expected.begin(), expected.end(), *c.added), *c.added);
    EXPECT_EQ(offered_sizes(c.typed), expected) << c.typed;
  }
  EXPECT_EQ(size_text(10.5f), "10.5");
  EXPECT_EQ(size_text(11), "11");
}

// The typed size stands among the listed ones, unfiltered by what was typed.
TEST(Ribbon, TheSizeBoxOffersWhatIsTyped) {
  struct Case {
    const char* typed;
    std::size_t row;
    float size;
  };
  // 11.5 comes after 8, 9, 10, 10.5 and 11; 6 before 8; 4 is too small and 12 is listed.
  const Case cases[] = {{"11.3", 5, 11.5f}, {"5.9", 0, 6}, {"4", 0, 8}, {"12", 5, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Harness h;
    h.w.settle(2);
    h.w.click(h.w.centre(ui::ui_id_with(group("font"), "size")));
    h.w.settle();
    ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, popup_id("size")));
    h.w.type(c.typed);
    h.w.settle(5);
    h.w.click(h.w.centre(ui::ui_id_number(ui::ui_id_with(popup_id("size"), "rows"), c.row)));
    ASSERT_TRUE(h.last());
    EXPECT_EQ(*h.last(), CommandItem(command_item::FontSize{c.size}));
  }
}

TEST(Ribbon, DropLevel) {
  const std::uint32_t levels[] = {1, 3, 2};
  struct Case {
    const char* name;
    std::uint32_t dragged;
    DropPosition kind;
    std::size_t below;
    std::uint32_t level;
  };
  const Case cases[] = {
      {"level 3 below level 1", 3, DropPosition::BelowPage, 0, 2},
      {"level 1 below level 3", 1, DropPosition::BelowPage, 1, 1},
      {"not below a page", 3, DropPosition::Elsewhere, 0, 1},
      {"level 3 below level 3", 3, DropPosition::BelowPage, 1, 3},
      {"level 2 below level 2", 2, DropPosition::BelowPage, 2, 2},
      {"past the list", 3, DropPosition::BelowPage, 3, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(drop_level(c.kind, c.below, {c.dragged, levels}), c.level) << c.name;
}

TEST(Ribbon, TransparentGroupsStartWithADividerAndDrawNoPanel) {
  struct Case {
    const char* name;
    ui::Rgba group;
    bool plain;
    bool panels;
  };
  const Case cases[] = {{"transparent", {0, 0, 0, 0}, false, false},
                        {"coloured", {0.5f, 0.5f, 0.6f, 1}, false, true},
                        {"coloured but plain", {0.5f, 0.5f, 0.6f, 1}, true, false}};
  for (const Case& c : cases) {
    Harness h;
    h.w.ctx.theme.group = c.group;
    h.w.ctx.theme.plain_groups = c.plain;
    h.w.settle(2);
    for (std::string_view key : {"navigate", "clipboard", "character", "paragraph", "tags", "insert", "files",
                                 "recording", "draw", "view"}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::string(key));
      const ui::UiNode* row = h.w.node(full(key));
      ASSERT_NE(row, nullptr);
      ASSERT_FALSE(row->children.empty());
      const bool divider = h.w.ctx.nodes[row->children.front()].id == ui::ui_id_with(full(key), "divider");
      EXPECT_EQ(divider, !c.panels);
      EXPECT_EQ(h.w.node(group(key))->background.has_value(), c.panels);
    }
    // The font group has its controls, the divider first, in the group node itself.
    const ui::UiNode* font = h.w.node(group("font"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(h.w.ctx.nodes[font->children.front()].id == ui::ui_id_with(group("font"), "divider"), !c.panels);
    EXPECT_EQ(h.w.node(ui::ui_id_with(group("font"), "full")), nullptr);
  }
}

TEST(Ribbon, TheLastClickOfAFrameWins) {
  Harness h;
  h.w.settle(2);
  const ui::Id back = button(full("navigate"), Command::Back);
  const ui::Id zoom_in = button(full("view"), Command::ZoomIn);
  ASSERT_TRUE(h.w.shown(back));
  ASSERT_TRUE(h.w.shown(zoom_in));
  h.w.queue_click(h.w.centre(back));
  h.w.queue_click(h.w.centre(zoom_in));
  h.w.frame();
  EXPECT_EQ(h.commands(), (std::vector<Command>{Command::ZoomIn}));
  h.w.click(h.w.centre(back));
  EXPECT_EQ(h.commands(), (std::vector<Command>{Command::ZoomIn, Command::Back}));
}

TEST(Ribbon, ACommandWithoutACheckedFlagIsNoToggle) {
  Harness h;
  h.in.states = [](const Command& c) {
    if (c == Command::toggle(ToggleKind::Italic)) return CommandState{true, Tick::Clear};
    if (c == Command::toggle(ToggleKind::Underline)) return CommandState{true, Tick::Ticked};
    if (c == Command::Undo) return CommandState{false, Tick::None};
    if (c == Command::Redo) return CommandState{false, Tick::Ticked};
    return CommandState{true, Tick::None};
  };
  h.w.settle(2);
  struct Case {
    ui::Id parent;
    Command command;
    std::optional<bool> toggled;
    bool disabled;
  };
  const Case cases[] = {
      {group("font"), Command::toggle(ToggleKind::Bold), std::nullopt, false},
      {group("font"), Command::toggle(ToggleKind::Italic), false, false},
      {group("font"), Command::toggle(ToggleKind::Underline), true, false},
      {full("navigate"), Command::Undo, std::nullopt, true},
      {full("navigate"), Command::Redo, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_text(c.command));
    const ui::AccessNode* access = h.w.access(button(c.parent, c.command));
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->toggled, c.toggled);
    EXPECT_EQ(access->disabled, c.disabled);
  }
  // A greyed button answers nothing.
  h.w.click(h.w.centre(button(full("navigate"), Command::Undo)));
  EXPECT_TRUE(h.commands().empty());
}

// Every command button of a built ribbon: its accessible label is its command's label without the
// trailing "…", its keyboard shortcut the first shortcut, and no description.
TEST(Ribbon, EveryCommandButtonShowsItsLabelAndShortcut) {
  Harness h;
  h.in.section_open = true;
  h.w.settle(2);
  std::size_t buttons = 0;
  for (const ui::UiNode& node : h.w.ctx.nodes) {
    const ui::Id parent = h.w.ctx.nodes[node.parent].id;
    for (const CommandRow& row : command_table()) {
      const std::size_t index = *command_row_index(row.command);
      if (node.id != ui::ui_id_number_tag_with(parent, index, 1)) continue;
      SCOPED_TRACE(command_text(row.command));
      ++buttons;
      ASSERT_TRUE(node.access);
      EXPECT_EQ(node.access->label, face_label(row.label));
      const std::string shortcut = shortcut_label(row.command);
      EXPECT_EQ(node.access->keyboard_shortcut, shortcut.empty() ? std::nullopt : std::optional(shortcut));
      EXPECT_EQ(node.access->description, std::nullopt);
      break;
    }
  }
  // Navigate 4, clipboard 3, font 3, insert 4, files 1, recording 2, draw 3, view 2.
  EXPECT_EQ(buttons, 22u);
}

TEST(Ribbon, TheTagsGroupShowsAtMostThreeTags) {
  struct Case {
    std::size_t tags;
    std::size_t buttons;
    std::size_t menu_rows;
  };
  const Case cases[] = {{0, 0, 3}, {1, 1, 4}, {5, 3, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tags);
    Harness h;
    h.in.tags = tags(c.tags);
    h.w.settle(2);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(h.w.node(ui::ui_id_indexed(full("tags"), "tag", i)) != nullptr, i < c.buttons) << i;
    }
    // A tag button's chord is its keyboard shortcut, not its description.
    if (c.buttons > 0) {
      const ui::AccessNode* first = h.w.access(ui::ui_id_indexed(full("tags"), "tag", 0));
      EXPECT_EQ(first->label, h.in.tags[0].label);
      EXPECT_EQ(first->keyboard_shortcut, std::optional<std::string>("Ctrl+1"));
      EXPECT_EQ(first->description, std::nullopt);
    }
    // Folded, the first tag is the face, or the menu face "Tags" without tags.
    const ui::Id folded = ui::ui_id_with(ui::ui_id_with(group("tags"), "folded"), "menu");
    if (c.tags == 0) {
      EXPECT_EQ(h.w.access(folded)->label, "Tags");
    } else {
      EXPECT_EQ(h.w.access(ui::ui_id_with(folded, "button"))->label, h.in.tags[0].label);
    }
    // "More Tags" lists every tag, then the tag commands.
    const ui::Id more = ui::ui_id_with(full("tags"), "tags");
    EXPECT_EQ(h.w.access(more)->label, "More Tags");
    h.w.click(h.w.centre(more));
    h.w.settle(3);
    const ui::Id popup = ui::ui_id_with(more, "popup");
    ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, popup));
    std::vector<MenuEntry> entries;
    for (std::size_t i = 0; i < c.tags; ++i) entries.push_back(menu_entry::TagEntry{h.in.tags[i], i});
    entries.insert(entries.end(), {menu_entry::Separator{}, menu_entry::CommandEntry{Command::CustomizeTags},
                                   menu_entry::CommandEntry{Command::RemoveTags}, menu_entry::Separator{},
                                   menu_entry::CommandEntry{Command::FindTags}});
    const DropdownRows rows = dropdown_rows(entries, h.in.states);
    ASSERT_EQ(rows.items.size(), c.menu_rows);
    EXPECT_EQ(rows.items.front().separator_before, false);
    EXPECT_TRUE(rows.items.back().separator_before);
    for (std::size_t r = 0; r < c.menu_rows; ++r) EXPECT_TRUE(h.w.shown(ui::ui_id_number(ui::ui_id_with(popup, "rows"), r))) << r;
    EXPECT_FALSE(h.w.shown(ui::ui_id_number(ui::ui_id_with(popup, "rows"), c.menu_rows)));
  }
}

TEST(Ribbon, KeepTextOnlyQueuesPaste) {
  Harness h;
  h.w.settle(2);
  h.w.click(h.w.centre(ui::ui_id_with(ui::ui_id_with(full("clipboard"), "paste"), "menu")));
  h.w.settle();
  const ui::Id popup = popup_id("paste");
  ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, popup));
  const ui::Id rows = ui::ui_id_with(popup, "rows");
  for (std::size_t greyed : {1u, 2u, 4u}) {
    h.w.click(h.w.centre(ui::ui_id_number(rows, greyed)));
    EXPECT_TRUE(h.commands().empty()) << greyed;
  }
  h.w.click(h.w.centre(ui::ui_id_number(rows, 3)));
  EXPECT_EQ(h.commands(), (std::vector<Command>{Command::Paste}));
  EXPECT_FALSE(ui::ui_popup_is_open(h.w.ctx, popup));
}

TEST(Ribbon, TheFilesGroupShowsOnlyAttachFile) {
  Harness h;
  h.w.settle(2);
  const ui::UiNode* row = h.w.node(full("files"));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->children.size(), 2u);
  EXPECT_EQ(h.w.ctx.nodes[row->children[1]].id, button(full("files"), Command::Attachment));
  EXPECT_EQ(h.w.access(button(full("files"), Command::Attachment))->label, "Attach File");
}

TEST(Ribbon, SwatchesQueueTheirColours) {
  Harness h;
  h.w.settle(2);
  h.w.click(h.w.centre(ui::ui_id_with(ui::ui_id_with(full("character"), "highlight"), "menu")));
  h.w.settle();
  ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, popup_id("highlight")));
  // The first swatch after "No Color" is yellow.
  h.w.click(h.w.centre(ui::ui_id_indexed(popup_id("highlight"), "cell", 1)));
  ASSERT_TRUE(h.last());
  EXPECT_EQ(*h.last(), CommandItem(command_item::HighlightColor{0x00FFFFu}));
}

TEST(Ribbon, NarrowWindowsFoldGroupsAndTheFontGroupStays) {
  Harness wide(1440);
  wide.w.settle(3);
  Harness narrow(700);
  narrow.w.settle(3);
  for (std::string_view key : {"navigate", "clipboard", "insert", "view"}) {
    EXPECT_TRUE(wide.w.shown(full(key))) << key;
  }
  EXPECT_FALSE(narrow.w.shown(full("draw")));
  EXPECT_FALSE(narrow.w.shown(ui::ui_id_with(ui::ui_id_with(group("draw"), "folded"), "menu")))
      << "the draw group folds to nothing";
  EXPECT_TRUE(narrow.w.shown(ui::ui_id_with(group("font"), "size")));
  EXPECT_TRUE(narrow.w.shown(ui::ui_id_with(ui::ui_id_with(group("insert"), "folded"), "menu")));
}

TEST(Ribbon, TheStylesTooltipNamesTheStyleInForce) {
  struct Case {
    std::optional<std::string> style;
    const char* tooltip;
  };
  const Case cases[] = {{std::nullopt, "Styles"},      {"h1", "Styles: Heading 1"}, {"p", "Styles: Normal"},
                        {"PageTitle", "Styles: Page Title"}, {"cite", "Styles: Citation"}, {"h7", "Styles"}};
  for (const Case& c : cases) {
    Harness h;
    h.in.style = c.style;
    h.w.settle(2);
    const ui::AccessNode* styles = h.w.access(ui::ui_id_with(group("font"), "styles"));
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(styles->label, c.tooltip) << c.style.value_or("none");
  }
}

TEST(Ribbon, TheFontListOffersTheBuiltInThenTheRecentFamilies) {
  struct Case {
    std::vector<std::string> recent;
    std::size_t rows;
  };
  const Case cases[] = {{{}, 4}, {{"Carlito", "Verdana"}, 7}};
  for (const Case& c : cases) {
    Harness h;
    h.in.font = "Arial";
    h.in.recent_fonts = c.recent;
    h.w.settle(2);
    h.w.click(h.w.centre(ui::ui_id_with(group("font"), "font")));
    h.w.settle();
    const ui::Id rows = ui::ui_id_with(popup_id("font"), "rows");
    ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, popup_id("font")));
    EXPECT_TRUE(h.w.shown(ui::ui_id_number(rows, c.rows - 1))) << c.rows;
    EXPECT_FALSE(h.w.shown(ui::ui_id_number(rows, c.rows))) << c.rows;
    if (!c.recent.empty()) {
      h.w.click(h.w.centre(ui::ui_id_number(rows, 4)));
      EXPECT_TRUE(ui::ui_popup_is_open(h.w.ctx, popup_id("font"))) << "the heading chooses nothing";
    }
    h.w.click(h.w.centre(ui::ui_id_number(rows, c.rows - 1)));
    ASSERT_TRUE(h.last());
    EXPECT_EQ(*h.last(), CommandItem(command_item::FontName{c.recent.empty() ? "Courier New" : c.recent.back()}));
  }
}

TEST(Ribbon, TheFontListNamesSubstitutesAndQueuesThePlainName) {
  Harness h;
  h.in.font = "Arial";
  h.in.standard_fonts = {{"Calibri", "Calibri (Carlito)"}, {"Arial", "Arial"}, {"Times New Roman", "Times New Roman"},
                         {"Courier New", "Courier New (Cousine)"}};
  h.w.settle(2);
  h.w.click(h.w.centre(ui::ui_id_with(group("font"), "font")));
  h.w.settle();
  const ui::Id rows = ui::ui_id_with(popup_id("font"), "rows");
  ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, popup_id("font")));
  ASSERT_NE(h.w.access(ui::ui_id_number(rows, 0)), nullptr);
  EXPECT_EQ(h.w.access(ui::ui_id_number(rows, 0))->label, "Calibri (Carlito)");
  h.w.click(h.w.centre(ui::ui_id_number(rows, 3)));
  ASSERT_TRUE(h.last());
  EXPECT_EQ(*h.last(), CommandItem(command_item::FontName{"Courier New"}));
}

TEST(Ribbon, TheTablePickerQueuesItsSize) {
  Harness h;
  h.w.settle(2);
  const ui::Id table = ui::ui_id_with(full("insert"), "table");
  h.w.click(h.w.centre(table));
  h.w.settle();
  ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, popup_id("table")));
  // Cell 12 of the ten-column picker is the third column of the second row.
  h.w.click(h.w.centre(ui::ui_id_indexed(popup_id("table"), "cell", 12)));
  ASSERT_TRUE(h.last());
  EXPECT_EQ(*h.last(), CommandItem(command_item::TableSize{2, 3}));
}

TEST(Ribbon, ListGalleriesMarkTheStyleInForceAndQueueTheirChoice) {
  using command_item::ListStyle;
  using command_item::ListStyleKind;
  struct Case {
    const char* key;
    canvas::ListChoice in_force;
    std::size_t marked;
    std::size_t cell;
    ListStyle choice;
  };
  // One recent entry (5), then None, then the library.
  const Case cases[] = {
      {"bullets", canvas::bullet_style(2), 4, 0, {ListStyleKind::Bullet, 5}},
      {"bullets", canvas::bullet_style(0), 2, 1, {ListStyleKind::None, 0}},
      {"numbering", canvas::numbering_style(3), 5, 4, {ListStyleKind::Number, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Harness h;
    h.w.size.height = 600;
    h.in.toolbar.bullets = {5};
    h.in.toolbar.numbering = {5};
    h.in.list = c.in_force;
    h.w.settle(2);
    h.w.click(h.w.centre(ui::ui_id_with(ui::ui_id_with(full("paragraph"), c.key), "menu")));
    h.w.settle();
    const ui::Id popup = popup_id(c.key);
    ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, popup));
    for (std::size_t cell = 0; cell < 8; ++cell) {
      const ui::AccessNode* access = h.w.access(ui::ui_id_indexed(popup, "cell", cell));
      ASSERT_NE(access, nullptr) << cell;
      EXPECT_EQ(access->selected.value_or(false), cell == c.marked) << cell;
    }
    h.w.click(h.w.centre(ui::ui_id_indexed(popup, "cell", c.cell)));
    ASSERT_TRUE(h.last());
    EXPECT_EQ(*h.last(), CommandItem(c.choice));
  }
}

// The ribbon drawn headless: one picture per theme, width and scale, of three panes stacked: the
// ribbon at rest, with the "More View Options" menu open (or the folded Insert menu where the view
// group is folded), and with the highlight swatches open (or the folded character menu).
enum class Pane : std::uint8_t { Rest, Menu, Swatches };
constexpr float kPaneHeight = 230;

void drive(Harness& h, Pane pane) {
  h.w.settle(3);
  const auto open = [&](std::initializer_list<ui::Id> candidates) {
    for (ui::Id id : candidates) {
      if (!h.w.shown(id)) continue;
      h.w.click(h.w.centre(id));
      h.w.settle();
      return;
    }
    ADD_FAILURE() << "nothing to open";
  };
  const ui::Id view_menu = ui::ui_id_with(full("view"), "view");
  const ui::Id folded_insert = ui::ui_id_with(ui::ui_id_with(group("insert"), "folded"), "menu");
  const ui::Id highlight = ui::ui_id_with(ui::ui_id_with(full("character"), "highlight"), "menu");
  const ui::Id folded_character = ui::ui_id_with(ui::ui_id_with(ui::ui_id_with(group("character"), "folded"), "menu"), "menu");
  switch (pane) {
    case Pane::Rest:
      break;
    case Pane::Menu:
      open({view_menu, folded_insert});
      h.w.move({h.w.size.width - 200, 150});
      break;
    case Pane::Swatches:
      open({highlight, folded_character});
      break;
  }
  h.w.settle(20);
}

TEST(RibbonFrame, WideAndFoldedDarkAndLightAtTwoScales) {
  struct Case {
    const char* name;
    bool dark;
    float width;
    float scale;
  };
  const Case cases[] = {
      {"ribbon_light_1440_scale_1", false, 1440, 1}, {"ribbon_dark_1440_scale_1", true, 1440, 1},
      {"ribbon_light_1180_scale_1", false, 1180, 1}, {"ribbon_dark_1180_scale_1", true, 1180, 1},
      {"ribbon_light_1440_scale_2", false, 1440, 2}, {"ribbon_dark_1440_scale_2", true, 1440, 2},
      {"ribbon_light_1180_scale_2", false, 1180, 2}, {"ribbon_dark_1180_scale_2", true, 1180, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto width = static_cast<std::uint32_t>(std::lround(c.width * c.scale));
    const auto height = static_cast<std::uint32_t>(std::lround(kPaneHeight * c.scale));
    draw::testing::Image picture{width, height * 3, {}};
    picture.rgba.resize(std::size_t{picture.width} * picture.height * 4);
    const Pane panes[] = {Pane::Rest, Pane::Menu, Pane::Swatches};
    for (std::size_t i = 0; i < 3; ++i) {
      Harness h(c.width);
      h.w.size.height = kPaneHeight;
      h.w.scale = c.scale;
      h.w.ctx.theme = c.dark ? ui::theme_dark() : ui::theme_light();
      h.in.section_open = true;
      h.in.font = "Calibri";
      h.in.size = 11;
      h.in.tags = tags(5);
      h.in.states = [](const Command& cmd) {
        if (cmd == Command::Redo || cmd == Command::Paste) return CommandState{false, Tick::None};
        if (cmd == Command::toggle(ToggleKind::Bold)) return CommandState{true, Tick::Ticked};
        if (cmd.kind() == Command::Toggle || cmd.kind() == Command::Align) return CommandState{true, Tick::Clear};
        return CommandState{true, Tick::None};
      };
      drive(h, panes[i]);
      const auto drawn = ui::testing::draw_ui_frame(h.w.ctx, h.w.size, c.scale);
      ASSERT_TRUE(drawn.result) << drawn.result.error();
      ASSERT_EQ(drawn.image.width, width);
      ASSERT_EQ(drawn.image.height, height);
      ui::testing::place_rows(picture, drawn.image, static_cast<std::uint32_t>(i) * height);
    }
    EXPECT_TRUE(draw::testing::matches_reference(c.name, picture, 80, "../app"));
  }
}

// The part of a picture inside `r` (points at scale 1), widened by `margin` and kept inside the picture.
draw::testing::Image cropped(const draw::testing::Image& from, ui::Rect r, float margin) {
  const auto clamp = [](float v, std::uint32_t limit) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
  };
  const std::uint32_t x0 = clamp(r.x0 - margin, from.width), x1 = clamp(r.x1 + margin, from.width);
  const std::uint32_t y0 = clamp(r.y0 - margin, from.height), y1 = clamp(r.y1 + margin, from.height);
  draw::testing::Image out{x1 - x0, y1 - y0, {}};
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const auto row = from.rgba.begin() + static_cast<std::ptrdiff_t>((std::size_t{y0 + y} * from.width + x0) * 4);
    std::copy(row, row + static_cast<std::ptrdiff_t>(out.width * 4),
              out.rgba.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * out.width * 4));
  }
  return out;
}

// Each gallery popup open over the ribbon, cut out with a little of the window round it.
TEST(RibbonFrame, TheGalleriesLightAndDark) {
  struct Case {
    const char* name;
    const char* popup;
    bool custom;  // the page colour's custom colour picker, opened from its cell
  };
  const Case cases[] = {
      {"gallery-bullets", "bullets", false},     {"gallery-numbering", "numbering", false},
      {"gallery-pens", "pen", false},            {"gallery-page-colour", "page color", false},
      {"gallery-custom-colour", "page color", true},
  };
  for (const Case& c : cases) {
    for (const bool dark : {false, true}) {
      const std::string name = std::string(c.name) + (dark ? "-dark" : "-light");
      SCOPED_TRACE(name);
      Harness h;
      h.w.size.height = 640;
      h.w.ctx.theme = dark ? ui::theme_dark() : ui::theme_light();
      h.in.section_open = true;
      h.in.toolbar.bullets = {5, 0};
      h.in.toolbar.numbering = {3};
      h.in.list = canvas::bullet_style(2);
      // As on a machine without the Wingdings fonts: their bullets drawn as their Unicode characters.
      for (const canvas::format_gallery::BulletEntry& entry : canvas::format_gallery::kBullets)
        h.in.bullet_glyphs.push_back(canvas::displayed_symbol_font_text(entry.font, entry.text, false));
      h.in.page_colour = 0x00EBEFE5;  // Cyan
      h.in.rule_lines = onestore::RuleLines{0.66f, 0x00FDEBCA, onestore::vertical_rule::Margin{0x005050FF}};
      h.w.settle(3);
      ui::Id popup = popup_id(c.popup);
      ui::ui_open_popup(h.w.ctx, popup);
      h.w.settle();
      if (c.custom) {
        h.w.click(h.w.centre(ui::ui_id_indexed(popup, "cell", 17)));
        popup = custom_colour_popup_id(popup);
        h.w.settle();
      }
      // The pointer away from the cells, so no hover lights one.
      h.w.move({h.w.size.width - 10, h.w.size.height - 10});
      h.w.settle(20);
      ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, popup));
      const std::optional<ui::Rect> panel = ui::ui_last_rect(h.w.ctx, popup);
      ASSERT_TRUE(panel);
      const auto drawn = ui::testing::draw_ui_frame(h.w.ctx, h.w.size, 1);
      ASSERT_TRUE(drawn.result) << drawn.result.error();
      EXPECT_TRUE(draw::testing::matches_reference(name, cropped(drawn.image, *panel, 16), 80, "../app"));
    }
  }
}

}  // namespace ribbon_test
}  // namespace
