// Filter lists: what a query shows and in which order, the default highlight, modes, the list's
// height, choosing and what choosing closes, sub-menu requests, and the palette.
#include "ui/popup/filter_list.hpp"

#include <gtest/gtest.h>

#include "ui/access/role.hpp"
#include "ui/popup/tests/popup_window.hpp"

namespace {
namespace filter_list_test {

using namespace ui;
using namespace ui::popup_testing;
using namespace std::chrono_literals;

// A filter list of one mode with a query field.
struct Filter {
  std::vector<std::string> labels;
  std::vector<MenuItem> items;
  std::optional<FilterChoice> chosen;
  PopupWindow window;

  explicit Filter(std::vector<std::string> l)
      : labels(std::move(l)),
        items(items_of(labels)),
        window([this](ui::testing::TestWindow& w) {
          if (!ui_popup_is_open(w.ctx, window.popup)) return;
          const FilterMode modes[] = {{"", items}};
          chosen = ui_filter_list(w.ctx, window.popup, access_role::Menu, {placement_kind::Below, {10, 10, 60, 30}},
                                  modes, "Filter", 200, 22);
        }) {}
  void type(std::string_view text) { window.window.type(text); }
  void press(NamedKey key) { window.window.press(key); }
};

TEST(FilterList, AnEmptyQueryShowsEverythingAndHighlightsTheCurrentItem) {
  Filter f({"Zero", "One", "Two", "Three"});
  f.items[2].current = true;
  f.items[1].separator_before = true;
  ui_popup_entry(f.window.window.ctx, f.window.popup)->highlighted.reset();  // as just opened
  f.window.window.frame();
  EXPECT_EQ(f.window.rows(), (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(f.window.highlighted(), 2u);
  // The separator leaves its 9 points above row 1.
  const auto& memory = f.window.window.ctx.list_scrolls.at(ui_id_with(f.window.popup, "rows"));
  EXPECT_DOUBLE_EQ(memory.rows[1].second, 22 + 9);
  // The focus went to the query field.
  EXPECT_EQ(f.window.window.ctx.focused, ui_id_with(f.window.popup, "filter"));
}

TEST(FilterList, AQueryRanksTheMatchesAndKeepsTiesInOrder) {
  Filter f({"Info", "Format", "Font", "Paste"});
  f.type("fo");
  EXPECT_EQ(f.window.rows(), (std::vector<std::size_t>{1, 2, 0}));
  EXPECT_EQ(f.window.highlighted(), 1u);  // the best-ranked enabled row
  EXPECT_EQ(ui_popup_query(f.window.window.ctx, f.window.popup), "fo");
}

TEST(FilterList, NoMatchesShowsOneRowAndEnterChoosesNothing) {
  Filter f({"Info", "Format"});
  f.type("zz");
  EXPECT_TRUE(f.window.rows().empty());
  const UiNode* empty = f.window.node(ui_id_with(f.window.popup, "empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text->text(), "No matches");
  f.press(NamedKey::Enter);
  EXPECT_FALSE(f.chosen);
  EXPECT_TRUE(f.window.open());
}

TEST(FilterList, ASpaceShowsEverythingWithoutSeparators) {
  Filter f({"Heading", "One", "Two"});
  f.items[0].heading = true;
  f.items[2].separator_before = true;
  f.items[1].current = true;
  f.window.window.frame();
  f.type(" ");
  EXPECT_EQ(f.window.rows(), (std::vector<std::size_t>{0, 1, 2}));
  const auto& memory = f.window.window.ctx.list_scrolls.at(ui_id_with(f.window.popup, "rows"));
  EXPECT_DOUBLE_EQ(memory.rows[2].second, 44);  // no separator while filtered
  EXPECT_EQ(f.window.highlighted(), 1u);        // the first row that is not a heading
}

TEST(FilterList, ARuleShowsOnlyWhileUnfiltered) {
  Filter f({"One", "Two", "Three"});
  f.items[1].separator_before = true;
  f.window.window.frame();
  const Id rule = ui_id_with(ui_id_number(ui_id_with(f.window.popup, "rows"), 1), "rule");
  EXPECT_NE(f.window.node(rule), nullptr);
  f.type("t");
  EXPECT_EQ(f.window.node(rule), nullptr);
}

TEST(FilterList, ADropDownsQueryFieldLiesOverItsAnchor) {
  const std::vector<std::string> labels = {"Arial", "Calibri"};
  const std::vector<MenuItem> items = items_of(labels);
  PopupWindow p([&](ui::testing::TestWindow& w) {
    if (!ui_popup_is_open(w.ctx, ui_id_with(kRootId, "popup"))) return;
    const FilterMode modes[] = {{"", items}};
    (void)ui_filter_list(w.ctx, ui_id_with(kRootId, "popup"), access_role::Menu,
                         {placement_kind::Dropdown, {40, 40, 200, 64}}, modes, "Font", 200, 22);
  });
  for (int i = 0; i < 20; ++i) p.window.frame();
  const UiNode* field = p.node(ui_id_with(p.popup, "filter"));
  ASSERT_NE(field, nullptr);
  EXPECT_FLOAT_EQ(field->size[1], 24);
  EXPECT_TRUE(field->has(node_flag::own_layer));
  EXPECT_FLOAT_EQ(field->rect.x0, 40);
  EXPECT_FLOAT_EQ(field->rect.y0, 40);
}

TEST(FilterList, HeadingsNeverMatchAndUnsearchableRowsGo) {
  Filter f({"Format heading", "Format", "Formats unsearchable"});
  f.items[0].heading = true;
  f.items[2].unsearchable = true;
  f.window.window.frame();
  f.type("form");
  EXPECT_EQ(f.window.rows(), (std::vector<std::size_t>{1}));
}

TEST(FilterList, TypingClearsTheHighlightAndScrollsToTheTop) {
  std::vector<std::string> labels;
  for (int i = 0; i < 40; ++i) labels.push_back("Entry " + std::to_string(i));
  Filter f(labels);
  f.press(NamedKey::End);
  for (int i = 0; i < 30; ++i) f.window.window.frame();
  EXPECT_EQ(f.window.highlighted(), 39u);
  ASSERT_GT(f.window.window.ctx.list_scrolls.at(ui_id_with(f.window.popup, "rows")).current, 0);
  f.type("1");
  EXPECT_EQ(f.window.highlighted(), 1u);  // "Entry 1", the best match
  EXPECT_DOUBLE_EQ(f.window.window.ctx.list_scrolls.at(ui_id_with(f.window.popup, "rows")).current, 0);
}

TEST(FilterList, EnterChoosesTheHighlightAndClosesThePopup) {
  Filter f({"One", "Two", "Three"});
  f.press(NamedKey::ArrowDown);
  f.press(NamedKey::Enter);
  ASSERT_TRUE(f.chosen);
  EXPECT_EQ(*f.chosen, (FilterChoice{0, 1}));
  EXPECT_FALSE(f.window.open());
}

TEST(FilterList, EnterOnASubMenuRowRecordsTheRequest) {
  Filter f({"One", "More"});
  f.items[1].submenu = true;
  f.press(NamedKey::ArrowDown);
  f.press(NamedKey::Enter);
  EXPECT_FALSE(f.chosen);
  ASSERT_TRUE(f.window.open());
  const PopupEntry* entry = ui_popup_entry(f.window.window.ctx, f.window.popup);
  EXPECT_EQ(entry->submenu_row, 1u);
  EXPECT_EQ(entry->submenu_timer, SubmenuTimer::Due);
  EXPECT_EQ(entry->highlighted, 1u);
}

TEST(FilterList, TheListIsAtMostTwelveRowsAndFitsTheWindow) {
  struct Case {
    std::size_t rows;
    float window_height;
    float expected;
  };
  const Case cases[] = {
      {3, 600, 66},
      {30, 600, 12 * 22},
      {30, 200, 200 - 16 - 26 - 4},  // room left for the query field
      {30, 40, 22},                  // never less than a row
  };
  for (const Case& c : cases) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < c.rows; ++i) labels.push_back("Row " + std::to_string(i));
    Filter f(labels);
    f.window.window.size = {400, c.window_height};
    f.window.window.frame();
    f.window.window.frame();
    const UiNode* list = f.window.node(ui_id_with(f.window.popup, "rows"));
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->height.value, c.expected) << c.rows << " rows in " << c.window_height;
  }
}

TEST(FilterList, ModesByPrefix) {
  const std::vector<std::string> command_labels = {"New page", "Open notebook"};
  const std::vector<std::string> page_labels = {"Newsletter", "Shopping"};
  const std::vector<MenuItem> commands = items_of(command_labels);
  const std::vector<MenuItem> pages = items_of(page_labels);
  std::optional<FilterChoice> chosen;
  const auto show = [&](ui::testing::TestWindow& w) {
    if (!ui_popup_is_open(w.ctx, ui_id_with(kRootId, "popup"))) return;
    const FilterMode modes[] = {{">", commands}, {"", pages}};
    chosen = ui_filter_list(w.ctx, ui_id_with(kRootId, "popup"), access_role::Dialog, {placement_kind::Centered, {}},
                            modes, "Search", 300, 26);
  };
  PopupWindow p(show);
  p.window.type("> new");
  EXPECT_EQ(p.rows(), (std::vector<std::size_t>{0}));
  p.window.press(NamedKey::Enter);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (FilterChoice{0, 0}));

  PopupWindow q(show);
  q.window.type("new");
  q.window.press(NamedKey::Enter);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (FilterChoice{1, 0}));
}

TEST(FilterList, ChoosingInASubMenuClosesTheChainAndRestoresTheFocus) {
  const Id button = ui_id_with(kRootId, "button");
  const Id menu = ui_id_with(kRootId, "menu");
  const Id sub = ui_id_with(kRootId, "sub");
  const std::vector<std::string> labels = {"One", "More"};
  std::vector<MenuItem> items = items_of(labels);
  items[1].submenu = true;
  const std::vector<std::string> sub_labels = {"Alpha", "Beta"};
  const std::vector<MenuItem> sub_items = items_of(sub_labels);
  std::optional<FilterChoice> chosen;
  int frame = 0;
  ui::testing::TestWindow w([&](ui::testing::TestWindow& win) {
    NodeStyle style;
    style.width = SizeSpec::fixed(60);
    style.height = SizeSpec::fixed(20);
    style.flags = node_flag::clickable;
    ui_add_node(win.ctx, button, style);
    ui_pop(win.ctx);
    if (frame == 1) {
      win.ctx.focused = button;
      ui_open_popup(win.ctx, menu);
    }
    ++frame;
    if (ui_popup_is_open(win.ctx, menu)) {
      const FilterMode modes[] = {{"", items}};
      (void)ui_filter_list(win.ctx, menu, access_role::Menu, {placement_kind::Below, {0, 0, 60, 20}}, modes,
                           std::nullopt, 150, 22);
      PopupEntry* entry = ui_popup_entry(win.ctx, menu);
      if (entry && entry->submenu_timer == SubmenuTimer::Due) {
        entry->submenu_timer = SubmenuTimer::Done;
        ui_open_sub_popup(win.ctx, sub, menu, ui_id_number(ui_id_with(menu, "rows"), entry->submenu_row));
      }
    }
    if (ui_popup_is_open(win.ctx, sub)) {
      const FilterMode modes[] = {{"", sub_items}};
      chosen = ui_filter_list(win.ctx, sub, access_role::Menu, {placement_kind::Below, {}}, modes, std::nullopt, 150, 22);
    }
  });
  w.frame();
  w.press(NamedKey::ArrowDown);
  w.press(NamedKey::ArrowDown);
  w.press(NamedKey::Enter);
  w.frame();
  ASSERT_TRUE(ui_popup_is_open(w.ctx, sub));
  EXPECT_EQ(w.ctx.focused, sub);
  w.press(NamedKey::ArrowDown);
  w.press(NamedKey::Enter);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->item, 1u);
  EXPECT_FALSE(ui_popup_is_open(w.ctx, menu));
  EXPECT_EQ(w.ctx.focused, button);
}

TEST(FilterList, OpeningWithAQueryLeavesTheCaretAfterIt) {
  const std::vector<std::string> labels = {">Print", "Save"};
  const std::vector<MenuItem> items = items_of(labels);
  const Id popup = ui_id_with(kRootId, "palette");
  bool opened = false;
  ui::testing::TestWindow w([&](ui::testing::TestWindow& win) {
    if (!opened) {
      ui_open_filter_popup(win.ctx, popup, ">");
      opened = true;
    }
    const FilterMode modes[] = {{"", items}};
    if (ui_popup_is_open(win.ctx, popup))
      (void)ui_filter_list(win.ctx, popup, access_role::Dialog, {placement_kind::Centered, {}}, modes, "Search", 300, 26);
  });
  w.frame();
  w.type("p");
  EXPECT_EQ(ui_popup_query(w.ctx, popup), ">p");
  EXPECT_FALSE(ui_popup_query(w.ctx, ui_id_with(kRootId, "closed")));
}

TEST(Palette, WidthByWindow) {
  struct Case {
    float window;
    float width;
  };
  const Case cases[] = {{400, 368}, {2000, 560}, {150, 140}};
  const std::vector<std::string> labels = {"One"};
  const std::vector<MenuItem> items = items_of(labels);
  for (const Case& c : cases) {
    PopupWindow p(
        [&](ui::testing::TestWindow& w) {
          const FilterMode modes[] = {{"", items}};
          (void)ui_palette(w.ctx, ui_id_with(kRootId, "popup"), modes, "Search");
        },
        {c.window, 600});
    p.window.frame();
    ASSERT_NE(p.node(p.popup), nullptr);
    EXPECT_FLOAT_EQ(p.node(p.popup)->width.value, c.width) << c.window;
  }
}

TEST(Palette, ASecondaryClickOpensTheRowsActionsAndControlKNeedsAHighlight) {
  const std::vector<std::string> labels = {"One", "Two", "Three"};
  const std::vector<MenuItem> items = items_of(labels);
  PaletteOutcome outcome;
  PopupWindow p([&](ui::testing::TestWindow& w) {
    const FilterMode modes[] = {{"", items}};
    outcome = ui_palette(w.ctx, ui_id_with(kRootId, "popup"), modes, "Search");
  });
  // Control+K with nothing highlighted: type a query that matches nothing first.
  p.window.type("zz");
  p.window.modifiers(kModifierControl);
  p.window.character("k");
  p.window.frame();
  p.window.modifiers(0);
  EXPECT_EQ(outcome.kind, PaletteOutcomeKind::Nothing);
  EXPECT_FALSE(ui_popup_is_open(p.window.ctx, ui_palette_actions_id(p.popup)));
  EXPECT_EQ(ui_popup_query(p.window.ctx, p.popup), "zz");  // the k went nowhere
  p.window.press(NamedKey::Backspace);
  p.window.press(NamedKey::Backspace);
  p.window.frame();
  const Rect row = *ui_last_rect(p.window.ctx, ui_id_number(ui_id_with(p.popup, "rows"), 2));
  p.window.click({(row.x0 + row.x1) / 2, (row.y0 + row.y1) / 2}, event::kSecondaryButton);
  EXPECT_EQ(outcome.kind, PaletteOutcomeKind::Actions);
  EXPECT_EQ(outcome.choice, (FilterChoice{0, 2}));
  EXPECT_EQ(p.highlighted(), 2u);
  EXPECT_TRUE(ui_popup_is_open(p.window.ctx, ui_palette_actions_id(p.popup)));
}

}  // namespace filter_list_test
}  // namespace
