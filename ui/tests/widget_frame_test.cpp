// The widgets' demonstration frame: one window in four states side by side, each reached by the input
// a user gives, drawn headless by the renderer dark and light at scales 1 and 2. Every state has the
// tab strip scrolled by the wheel; then the text field focused with two words selected by keys and
// the pointer resting on a button until its tooltip shows; the Insert menu with its Table sub-menu
// open and a row of it hovered; the page list filtering "note" over 500 rows, scrolled by the wheel a
// row and a half with a row hovered; and the table picker hovered at 4x3.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ui/access/role.hpp"
#include "ui/shell/tests/test_window.hpp"
#include "ui/tests/drawn_frame.hpp"
#include "ui/ui.hpp"

namespace ui {
namespace {
namespace widget_frame_test {

using Window = testing::TestWindow;

constexpr float kPaneWidth = 360, kPaneHeight = 440;
constexpr float kTabHeight = 28;
// A few pixels whose coverage is an exact tie may round either way.
constexpr std::size_t kAllowedPixels = 60;

enum class State : std::uint8_t { FieldSelection, MenuWithSubMenu, FilteredList, TablePicker };

const Id kPage = ui_id_with(kRootId, "page");
const Id kTabs = ui_id_with(kPage, "tabs");
const Id kToolbar = ui_id_with(kPage, "toolbar");
const Id kField = ui_id_with(kPage, "title");
const Id kMenu = ui_id_with(kRootId, "insert menu");
const Id kSubMenu = ui_id_with(kRootId, "table menu");
const Id kPages = ui_id_with(kRootId, "pages");
const Id kPicker = ui_id_with(kRootId, "table picker");

Id tool(std::string_view label) { return ui_id_with(kToolbar, label); }

// What one window shows and keeps between frames.
struct Scene {
  std::vector<std::string> tab_titles = {"Work",    "Meeting notes", "Recipes", "Travel",
                                         "Reading", "Garden",        "Archive", "Ideas"};
  std::string title = "Notes for the weekly meeting";
  std::vector<std::string> page_labels;
  std::vector<MenuItem> pages;
  std::vector<MenuItem> insert_items;
  std::vector<MenuItem> table_items;

  Scene() {
    const char* const kinds[] = {"Meeting notes", "Notebook index", "Recipes",      "Travel plans",
                                 "Reading list",  "Lecture notes",  "Project ideas", "Garden log"};
    for (int i = 0; i < 500; ++i) page_labels.push_back(std::string(kinds[i % 8]) + " " + std::to_string(i / 8 + 1));
    for (const std::string& label : page_labels) pages.push_back(MenuItem{.label = label});
    insert_items = {MenuItem{.label = "Picture", .shortcut = "Ctrl+Alt+P"}, MenuItem{.label = "Table", .submenu = true},
                    MenuItem{.label = "Link", .shortcut = "Ctrl+K"},
                    MenuItem{.label = "Date and time", .separator_before = true},
                    MenuItem{.label = "Equation", .disabled = true}};
    table_items = {MenuItem{.label = "Insert table\u2026"}, MenuItem{.label = "Quick table"},
                   MenuItem{.label = "Convert text to table"}};
  }

  void declare(Window& w) {
    UiContext& ctx = w.ctx;
    const UiTheme& theme = ctx.theme;
    NodeStyle page;
    page.width = SizeSpec::fill();
    page.height = SizeSpec::fill();
    page.direction = kDirectionColumn;
    page.padding = {8, 8};
    page.gap = 10;
    page.background = theme.background;
    ui_add_node(ctx, kPage, page);

    NodeStyle strip_box;
    strip_box.width = SizeSpec::fill();
    strip_box.height = SizeSpec::fixed(kTabHeight);
    ui_add_node(ctx, ui_id(ctx, "strip"), strip_box);
    std::vector<TabSpec> tabs;
    const Rgba hues[] = {{0.8f, 0.3f, 0.2f, 1}, {0.2f, 0.5f, 0.9f, 1}, {0.3f, 0.7f, 0.3f, 1}, {0.7f, 0.4f, 0.9f, 1}};
    for (std::size_t i = 0; i < tab_titles.size(); ++i) tabs.push_back({tab_titles[i], hues[i % 4], i == 1});
    const std::array<Rgba, 4> page_colours = {theme.background_tone1, theme.background_tone1, theme.background_tone2,
                                              theme.border};
    (void)ui_tab_strip(ctx, kTabs, tabs, 1, std::nullopt, TabDrag{}, kTabHeight, page_colours, theme.background);
    ui_pop(ctx);

    NodeStyle field;
    field.width = SizeSpec::fixed(300);
    field.height = SizeSpec::fixed(26);
    field.padding = {8, 0};
    field.radius = 4;
    field.background = theme.background_tone1;
    field.border_color = theme.border;
    (void)ui_text_field(ctx, kField, title, "Page title", field);

    NodeStyle toolbar;
    toolbar.width = SizeSpec::fit_children();
    toolbar.height = SizeSpec::fit_children();
    toolbar.direction = kDirectionRow;
    toolbar.gap = 6;
    ui_add_node(ctx, kToolbar, toolbar);
    const bool insert = tool_button(ctx, "Insert");
    ui_tooltip(ctx, "Insert", "Alt+N", "Pictures, tables, links and the date.");
    const bool table = tool_button(ctx, "Table");
    const bool go_to = tool_button(ctx, "Go to page");
    ui_pop(ctx);
    ui_pop(ctx);  // page

    if (insert) ui_open_popup(ctx, kMenu);
    if (table) ui_open_popup(ctx, kPicker);
    if (go_to) ui_open_popup(ctx, kPages);
    if (ui_popup_is_open(ctx, kMenu)) {
      (void)ui_menu_popup(ctx, kMenu, below(ctx, "Insert"), insert_items);
      PopupEntry* entry = ui_popup_entry(ctx, kMenu);
      if (entry && entry->submenu_timer == SubmenuTimer::Due) {
        entry->submenu_timer = SubmenuTimer::Done;
        ui_open_sub_popup(ctx, kSubMenu, kMenu, ui_id_number(ui_id_with(kMenu, "rows"), entry->submenu_row));
      }
    }
    if (ui_popup_is_open(ctx, kSubMenu)) (void)ui_menu_popup(ctx, kSubMenu, {placement_kind::Below, {}}, table_items);
    if (ui_popup_is_open(ctx, kPicker)) (void)ui_table_picker(ctx, kPicker, below(ctx, "Table"), {10, 8});
    if (ui_popup_is_open(ctx, kPages)) {
      const FilterMode modes[] = {{"", pages}};
      (void)ui_filter_list(ctx, kPages, access_role::Menu, below(ctx, "Go to page"), modes, "Find a page", 240, 22);
    }
  }

  static bool tool_button(UiContext& ctx, std::string_view label) {
    NodeStyle s;
    s.text = label;
    s.text_align = kAlignCentre;
    s.width = SizeSpec::content();
    s.height = SizeSpec::fixed(24);
    s.padding = {10, 0};
    s.radius = 4;
    s.background = ctx.theme.background_tone2;
    s.hover_background = color_mix_35(ctx.theme);
    s.border_color = ctx.theme.border;
    s.flags = node_flag::clickable;
    s.role = access_role::Button;
    const Id id = ui_add_node(ctx, ui_id(ctx, label), s);
    ui_pop(ctx);
    return ui_response(ctx, id).clicked;
  }

  // Under the toolbar's button `label`, as it was laid out in the last frame.
  static Placement below(const UiContext& ctx, std::string_view label) {
    return {placement_kind::Below, ui_last_rect(ctx, tool(label)).value_or(Rect{})};
  }
};

Point centre(const Rect& r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }
Point centre_of(const Window& w, Id id) {
  const std::optional<Rect> r = ui_last_rect(w.ctx, id);
  EXPECT_TRUE(r) << "no rectangle";
  return centre(r.value_or(Rect{}));
}

// Long enough for popups to open and eased values to arrive (a 30 ms half-life).
void settle(Window& w, int frames = 40) {
  for (int i = 0; i < frames; ++i) w.frame();
}

// The window in `state`, reached by the pointer and the keys.
void drive(Window& w, State state) {
  w.frame();
  w.frame();
  // The wheel over the strip shows the tabs further right.
  w.move(centre_of(w, kTabs));
  ui_push_event(w.ctx, event::Wheel{0, -120});
  w.frame();
  w.move({kPaneWidth - 20, kPaneHeight - 20});
  settle(w);
  switch (state) {
    case State::FieldSelection: {
      w.click(centre_of(w, kField));
      w.press(NamedKey::End);
      w.press(NamedKey::ArrowLeft, kModifierControl | kModifierShift);
      w.press(NamedKey::ArrowLeft, kModifierControl | kModifierShift);
      // The pointer rests on Insert until its tooltip has shown and faded in.
      w.move(centre_of(w, tool("Insert")));
      settle(w);
      break;
    }
    case State::MenuWithSubMenu: {
      w.click(centre_of(w, tool("Insert")));
      settle(w);
      w.click(centre_of(w, ui_id_number(ui_id_with(kMenu, "rows"), 1)));
      settle(w);
      w.move(centre_of(w, ui_id_number(ui_id_with(kSubMenu, "rows"), 1)));
      break;
    }
    case State::FilteredList: {
      w.click(centre_of(w, tool("Go to page")));
      w.type("note");
      // The wheel over the rows scrolls a row and a half, so rows stand cut at both edges; the
      // pointer then moves onto a row.
      const Point rows = centre_of(w, ui_id_with(kPages, "rows"));
      w.move(rows);
      ui_push_event(w.ctx, event::Wheel{0, -33});
      w.frame();
      settle(w, 20);
      w.move({rows.x, rows.y + 3});
      break;
    }
    case State::TablePicker: {
      w.click(centre_of(w, tool("Table")));
      settle(w);
      w.move(centre_of(w, ui_id_indexed(kPicker, "cell", 23)));
      break;
    }
  }
  // Short enough that the query field's caret, restarted by the typing, is still solid.
  settle(w, 20);
}

// Whether the input reached `state`, so that a picture that differs is not a widget left unopened.
void expect_reached(Window& w, State state) {
  switch (state) {
    case State::FieldSelection: {
      EXPECT_EQ(w.ctx.focused, kField);
      const TextSelection& selection = ui_node_state(w.ctx, kField).edit.selection;
      EXPECT_EQ(selection.anchor.offset, 28u);  // "Notes for the weekly meeting"
      EXPECT_EQ(selection.focus.offset, 14u);   // before "weekly"
      break;
    }
    case State::MenuWithSubMenu:
      EXPECT_TRUE(ui_popup_is_open(w.ctx, kSubMenu));
      EXPECT_EQ(ui_popup_entry(w.ctx, kSubMenu)->highlighted, 1u);
      break;
    case State::FilteredList:
      EXPECT_EQ(ui_popup_query(w.ctx, kPages), "note");
      EXPECT_DOUBLE_EQ(w.ctx.list_scrolls.at(ui_id_with(kPages, "rows")).current, 33);
      break;
    case State::TablePicker:
      EXPECT_EQ(ui_popup_entry(w.ctx, kPicker)->highlighted, 23u);
      break;
  }
}

// Copies `pane` into `into` with its top-left corner at (x, y).
void place(draw::testing::Image& into, const draw::testing::Image& pane, std::uint32_t x, std::uint32_t y) {
  for (std::uint32_t row = 0; row < pane.height; ++row) {
    const auto from = pane.rgba.begin() + static_cast<std::ptrdiff_t>(std::size_t{row} * pane.width * 4);
    std::copy(from, from + static_cast<std::ptrdiff_t>(pane.width * 4),
              into.rgba.begin() + static_cast<std::ptrdiff_t>((std::size_t{y + row} * into.width + x) * 4));
  }
}

TEST(WidgetFrame, FourStatesDrawnDarkAndLightAtTwoScales) {
  struct Case {
    const char* name;
    bool dark;
    float scale;
  };
  const Case cases[] = {{"widgets_dark_scale_1", true, 1},
                        {"widgets_dark_scale_2", true, 2},
                        {"widgets_light_scale_1", false, 1},
                        {"widgets_light_scale_2", false, 2}};
  const State states[] = {State::FieldSelection, State::MenuWithSubMenu, State::FilteredList, State::TablePicker};
  for (const Case& c : cases) {
    const auto pane_width = static_cast<std::uint32_t>(std::lround(kPaneWidth * c.scale));
    const auto pane_height = static_cast<std::uint32_t>(std::lround(kPaneHeight * c.scale));
    draw::testing::Image frame{pane_width * 2, pane_height * 2, {}};
    frame.rgba.resize(std::size_t{frame.width} * frame.height * 4);
    for (std::size_t i = 0; i < 4; ++i) {
      Scene scene;
      Window w;
      w.ctx.theme = c.dark ? theme_dark() : theme_light();
      w.size = {kPaneWidth, kPaneHeight};
      w.scale = c.scale;
      w.declare = [&](Window& win) { scene.declare(win); };
      drive(w, states[i]);
      expect_reached(w, states[i]);
      const auto drawn = testing::draw_ui_frame(w.ctx, w.size, c.scale);
      ASSERT_TRUE(drawn.result) << c.name << ": " << drawn.result.error();
      ASSERT_EQ(drawn.image.width, pane_width);
      ASSERT_EQ(drawn.image.height, pane_height);
      place(frame, drawn.image, static_cast<std::uint32_t>(i % 2) * pane_width,
            static_cast<std::uint32_t>(i / 2) * pane_height);
    }
    // Beside the draw library's references, in testdata/ui.
    EXPECT_TRUE(draw::testing::matches_reference(c.name, frame, kAllowedPixels, "../ui")) << c.name;
  }
}

}  // namespace widget_frame_test
}  // namespace
}  // namespace ui
