// The window body: its strip with and without the window system's frame, the welcome view's column and
// rows, the notices, the banner's texts and menus, and frames drawn headless against references.
//
// Index (the suites, in order)
//   WindowBody, PostLayout, Welcome, Notices, Banner, BodySnapshots
#include <gtest/gtest.h>

#include <array>

#include "quillmere/app/views/body/banner.hpp"
#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/views/body/frame_ui.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/views/body/notices.hpp"
#include "quillmere/app/views/body/tab_row.hpp"
#include "quillmere/app/views/body/welcome.hpp"
#include "quillmere/app/commands/rename.hpp"
#include "quillmere/app/views/server/server_dialog.hpp"
#include "quillmere/app/commands/server_actions.hpp"
#include "quillmere/app/views/body/window_body.hpp"
#include "quillmere/app/views/navigation/navigation_menu.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/sidebar/sidebar.hpp"
#include "quillmere/app/state/rename_openers.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/work_notebook.hpp"
#include "quillmere/library/display_names.hpp"

namespace {
namespace body_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

ui::Id welcome_id() { return ui::ui_id_with(ui::kRootId, "welcome"); }
ui::Id welcome_row(std::string_view key) { return ui::ui_id_with(ui::ui_id_with(welcome_id(), "content"), key); }

TEST(WindowBody, MinimumWidth) {
  EXPECT_EQ(min_window_width(std::nullopt), 600);
  EXPECT_EQ(min_window_width(300), 600);  // a narrow strip still keeps 600
  EXPECT_EQ(min_window_width(812.2f), 813);
  EXPECT_EQ(min_window_width(600), 600);
}

TEST(WindowBody, TheWelcomeStripFollowsTheWindowsFrame) {
  auto state = bt::headless_state(false);
  bt::settle(*state, {1180, 760}, 1);
  // A frame the window system draws: no strip at all.
  EXPECT_FALSE(ui::ui_last_rect(state->ui, strip_id()).has_value());
  EXPECT_FALSE(ui::ui_last_rect(state->ui, ui::ui_id_with(ui::kRootId, "toolbar")).has_value());
  state->draws_own_frame = true;
  bt::settle(*state, {1180, 760}, 1);
  const ui::Id bar = ui::ui_id_with(strip_id(), "bar");
  EXPECT_TRUE(ui::ui_last_rect(state->ui, ui::ui_id_with(bar, "space")).has_value());
  EXPECT_FALSE(ui::ui_last_rect(state->ui, ui::ui_id_with(bar, "tools")).has_value());
  EXPECT_TRUE(ui::ui_last_rect(state->ui, ui::ui_id_with(bar, "close")).has_value());
  EXPECT_EQ(state->min_width, 600);
}

TEST(WindowBody, OpeningANotebookBringsTheRibbonRowBack) {
  bt::TempFolder folder;
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  state->draws_own_frame = true;
  bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}});
  bt::settle(*state, {1180, 760}, 1);
  const ui::Id bar = ui::ui_id_with(strip_id(), "bar");
  EXPECT_FALSE(ui::ui_last_rect(state->ui, ui::ui_id_with(bar, "tools")).has_value());
  bt::show_notebook(*state, (folder / "Work").string());
  bt::frame(*state, {1180, 760});
  EXPECT_TRUE(ui::ui_last_rect(state->ui, ui::ui_id_with(bar, "tools")).has_value());
  EXPECT_FALSE(ui::ui_last_rect(state->ui, ui::ui_id_with(bar, "space")).has_value());
  EXPECT_FALSE(ui::ui_last_rect(state->ui, welcome_id()).has_value());
}

TEST(WindowBody, FullPageViewFoldsTheTabRowAndKeepsTheSidebarSetting) {
  bt::TempFolder folder;
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}});
  bt::show_notebook(*state, (folder / "Work").string());
  state->settings.sidebar = true;
  bt::settle(*state, {1180, 760}, 1);
  const auto row_height = [&] {
    const std::optional<ui::Rect> row = ui::ui_last_rect(state->ui, tab_row_id());
    return row ? row->y1 - row->y0 : -1.0f;
  };
  EXPECT_FLOAT_EQ(row_height(), 28);
  state->full_page_view = true;
  bt::settle(*state, {1180, 760}, 1);
  EXPECT_FLOAT_EQ(row_height(), 0);
  EXPECT_TRUE(state->settings.sidebar);
  const std::optional<ui::Rect> rail =
      ui::ui_last_rect(state->ui, ui::ui_id_with(tab_row_id(), "rail"));
  ASSERT_TRUE(rail.has_value());
  EXPECT_FLOAT_EQ(rail->x1 - rail->x0, 19);  // the sidebar glided to 0 with the view
}

TEST(WindowBody, TheSidebarToggleSavesTheSetting) {
  bt::TempFolder folder;
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  state->settings_path = folder / "config/settings.json";
  bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}});
  bt::show_notebook(*state, (folder / "Work").string());
  bt::settle(*state, {1180, 760}, 1);
  const ui::Id button = ui::ui_id_with(ui::ui_id_with(body_id(), "toggle"), "button");
  for (const bool shown : {true, false}) {
    bt::click(state->ui, button);
    bt::frame(*state, {1180, 760});
    EXPECT_EQ(state->settings.sidebar, shown);
    EXPECT_EQ(load_settings(*state->settings_path).sidebar, shown);
    bt::settle(*state, {1180, 760}, 1);
    const std::optional<ui::Rect> rail = ui::ui_last_rect(state->ui, ui::ui_id_with(tab_row_id(), "rail"));
    ASSERT_TRUE(rail.has_value());
    EXPECT_FLOAT_EQ(rail->x1 - rail->x0, shown ? 0 : 19);  // the sidebar's width glided to 220 or 0
  }
}

TEST(PostLayout, OutlineColoursBlendOverTheFrame) {
  const OutlineColours colours{{1, 0, 0, 1}, {0, 0, 1, 1}, 100, 200};
  struct Case {
    float y;
    ui::Rgba expected;
  };
  const Case cases[] = {
      {100, {1, 0, 0, 1}}, {50, {1, 0, 0, 1}}, {200, {0.5f, 0, 0.5f, 1}}, {300, {0, 0, 1, 1}}, {400, {0, 0, 1, 1}}};
  for (const Case& c : cases) {
    const ui::Rgba got = outline_colour_at(colours, c.y);
    EXPECT_NEAR(got.r, c.expected.r, 1e-5) << c.y;
    EXPECT_NEAR(got.b, c.expected.b, 1e-5) << c.y;
    EXPECT_NEAR(got.a, 1, 1e-5) << c.y;
  }
  // A frame with no height still blends over one point.
  EXPECT_NEAR(outline_colour_at({{1, 0, 0, 1}, {0, 0, 1, 1}, 10, 1}, 10.5f).r, 0.5f, 1e-5);
}

TEST(PostLayout, TheOutlineFollowsThePagesOwnColour) {
  bt::TempFolder folder;
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", 0x00E4A88A}});
  bt::show_notebook(*state, (folder / "Work").string());
  WindowBodyResult body;
  body.palette = {ui::Rgba{0.9f, 0.9f, 0.9f, 1}, ui::Rgba{0.8f, 0.8f, 0.8f, 1}, ui::Rgba{0.7f, 0.7f, 0.7f, 1},
                  ui::Rgba{0.2f, 0.3f, 0.6f, 1}, ui::Rgba{0.1f, 0.2f, 0.8f, 1}};
  const ui::Rect frame{0, 40, 800, 40};
  const OutlineColours plain = outline_colours(*state, body, frame);
  EXPECT_EQ(plain.top, body.palette[3]);
  EXPECT_EQ(plain.bottom, body.palette[4]);
  EXPECT_EQ(plain.y0, 40);
  EXPECT_EQ(plain.height, 1);  // at least one point
  state->canvas->editor.color = 0x0080FF;  // orange, red in the low byte
  const OutlineColours coloured = outline_colours(*state, body, frame);
  EXPECT_EQ(coloured, (OutlineColours{canvas::contrast_theme_colors({body.palette[3], body.palette[4]}, 0x0080FF).page,
                                      body.palette[4], 40, 1}));
  EXPECT_NE(coloured.top, plain.top);
}

TEST(PostLayout, APageOfItsOwnColourIsDrawnInIt) {
  struct Case {
    const char* what;
    bool dark;
    bool light_pages;
    std::optional<std::uint32_t> colour;
  };
  const Case cases[] = {
      {"light, no colour", false, false, std::nullopt}, {"dark, no colour", true, false, std::nullopt},
      {"light, yellow", false, false, 0x00B4E6FA},      {"dark, yellow", true, false, 0x00B4E6FA},
      {"dark, pages kept light", true, true, 0x00B4E6FA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto state = bt::headless_state(c.dark);
    state->settings.light_pages = c.light_pages;
    state->canvas->editor.color = c.colour;
    const canvas::PageColors theme = page_colors_for(c.dark && !c.light_pages);
    const canvas::PageColors drawn = page_colors(*state);
    EXPECT_EQ(drawn.text, theme.text);
    EXPECT_EQ(drawn.accent, theme.accent);
    if (!c.colour) {
      EXPECT_EQ(drawn.background, theme.background);
      continue;
    }
    const draw::LinearRgba own = canvas::colorref_to_linear(*c.colour);
    const auto lightness_of = [](draw::LinearRgba colour) { return draw::linear_srgb_to_oklab(colour.r, colour.g, colour.b).l; };
    const float lightness = lightness_of(drawn.background);
    if (!c.dark || c.light_pages) {
      // On a light page the colour is itself.
      EXPECT_NEAR(drawn.background.r, own.r, 1e-3);
      EXPECT_NEAR(drawn.background.g, own.g, 1e-3);
      EXPECT_NEAR(drawn.background.b, own.b, 1e-3);
    } else {
      // On a dark page it keeps its hue and turns dark, still lighter than the theme's black.
      EXPECT_LT(lightness, 0.5f);
      EXPECT_GT(lightness, lightness_of(theme.background));
      EXPECT_GT(drawn.background.r, drawn.background.b);
    }
  }
}

TEST(PostLayout, ThePageViewportInDevicePixels) {
  struct Case {
    ui::Rect page;
    float scale;
    canvas::ViewportSize pixels;
  };
  const Case cases[] = {
      {{6, 80, 1174, 746}, 1, {1168, 666}},
      {{6, 80, 1174, 746}, 2, {2336, 1332}},
      {{6.25f, 80, 106.85f, 180.9f}, 1, {100, 100}},  // 100.6 and 100.9 points: truncated, not rounded
      {{6.25f, 80, 106.85f, 180.9f}, 1.5f, {150, 151}},
      {{10, 10, 10, 10}, 2, {0, 0}},
      {{10, 10, 9, 9}, 1, {0, 0}},  // a rectangle turned inside out gives nothing, not a huge size
  };
  for (const Case& c : cases)
    EXPECT_EQ(page_viewport_pixels(c.page, c.scale), c.pixels) << c.page.x1 - c.page.x0 << " at " << c.scale;
}

TEST(PostLayout, StrokesAlongTheTabStrip) {
  const ui::Rect frame{10, 80, 1000, 700};
  struct Case {
    const char* what;
    std::optional<ui::Rect> strip, tab;
    std::vector<TabStripStroke> strokes;
  };
  const Case cases[] = {
      {"no strip", std::nullopt, std::nullopt, {}},
      {"an empty strip", ui::Rect{40, 52, 40, 80}, std::nullopt, {}},
      {"no current tab", ui::Rect{40, 52, 400, 80}, std::nullopt, {{40, 400, 80.5f}}},
      {"a tab in the middle", ui::Rect{40, 52, 400, 80}, ui::Rect{100, 52, 180, 80},
       {{40, 100, 80.5f}, {180, 400, 80.5f}}},
      {"the first tab", ui::Rect{40, 52, 400, 80}, ui::Rect{40, 52, 120, 80}, {{120, 400, 80.5f}}},
      {"the only tab", ui::Rect{40, 52, 120, 80}, ui::Rect{40, 52, 120, 80}, {}},
      {"a strip wider than the frame", ui::Rect{0, 52, 1200, 80}, std::nullopt, {{10, 1000, 80.5f}}},
      {"the tab scrolled out of the strip", ui::Rect{40, 52, 400, 80}, ui::Rect{500, 52, 560, 80}, {{40, 400, 80.5f}}},
  };
  for (const Case& c : cases) EXPECT_EQ(tab_strip_strokes(c.strip, c.tab, frame), c.strokes) << c.what;
}

// The title areas of a window drawing its own frame (the strip, the tab row's free space and the
// sidebar's header) each move the window from a press, and a second press within 400 ms maximizes it;
// what lies in them (a tab, a window button) stays the application's, and a window the window system
// frames has no title areas of its own.
TEST(WindowBody, TitleAreasMoveTheWindowAndADoublePressMaximizes) {
  bt::TempFolder folder;
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  state->draws_own_frame = true;
  state->settings.sidebar = true;
  bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}});
  bt::show_notebook(*state, (folder / "Work").string());
  bt::settle(*state, {1180, 760}, 1);
  const std::optional<ui::Rect> row = ui::ui_last_rect(state->ui, tab_row_id());
  ASSERT_TRUE(row.has_value());
  const std::optional<ui::Rect> header = ui::ui_last_rect(state->ui, sidebar_header_id());
  ASSERT_TRUE(header.has_value());
  ASSERT_GT(header->x1 - header->x0, 100);
  struct Place {
    const char* name;
    ui::Point at;
  };
  const std::vector<Place> title_areas = {
      {"the tab row's free space, right of the tabs", {row->x1 - 300, (row->y0 + row->y1) / 2}},
      {"the strip, left of the ribbon", {8, 19}},
      {"the sidebar header's title", {header->x1 - 20, (header->y0 + header->y1) / 2}},
  };
  using std::chrono::milliseconds;
  Instant t = Clock::now();
  for (const Place& p : title_areas) {
    EXPECT_EQ(title_area_hit(*state, p.at.x, p.at.y, t), HitArea::Draggable) << p.name;
    EXPECT_EQ(title_area_hit(*state, p.at.x, p.at.y, t + milliseconds(400)), HitArea::Normal)
        << p.name << ": the second press maximizes";
    EXPECT_EQ(title_area_hit(*state, p.at.x, p.at.y, t + milliseconds(1000)), HitArea::Draggable) << p.name;
    EXPECT_EQ(title_area_hit(*state, p.at.x, p.at.y, t + milliseconds(1401)), HitArea::Draggable)
        << p.name << ": 401 ms, another move";
    t += milliseconds(5000);
  }
  // A tab and a button of the strip stay the application's.
  const std::vector<Place> controls = {
      {"a section tab", bt::centre_of(state->ui, ui::ui_tab_id(ui::ui_id_with(ui::kRootId, "sections"), 0))},
      {"the close button", bt::centre_of(state->ui, ui::ui_id_with(ui::ui_id_with(strip_id(), "bar"), "close"))},
  };
  for (const Place& p : controls) {
    EXPECT_EQ(title_area_hit(*state, p.at.x, p.at.y, t), HitArea::Normal) << p.name;
    t += milliseconds(5000);
  }
  // Framed by the window system, the sidebar's header is only the sidebar's.
  state->draws_own_frame = false;
  bt::settle(*state, {1180, 760}, 1);
  const Place& sidebar = title_areas.back();
  EXPECT_EQ(title_area_hit(*state, sidebar.at.x, sidebar.at.y, t), HitArea::Normal) << sidebar.name;
}

// The window's own frame resizes from its edges and corners: a press there is the window system's resize
// from that side, and the pointer over it shows that side's cursor, over the strip and the page alike.
// A maximized window or one the window system frames has no such edges.
TEST(WindowBody, TheOwnFramesEdgesResizeTheWindowWithTheirCursors) {
  bt::TempFolder folder;
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}});
  bt::show_notebook(*state, (folder / "Work").string());
  struct Case {
    const char* name;
    float x, y;
    HitArea area;
    CursorKind cursor;
  };
  const std::vector<Case> cases = {
      {"the left edge over the page", 2, 400, HitArea::ResizeLeft, CursorKind::WestEdge},
      {"the right edge", 1178, 400, HitArea::ResizeRight, CursorKind::EastEdge},
      {"the top edge over the strip", 600, 1, HitArea::ResizeTop, CursorKind::NorthEdge},
      {"the bottom edge", 600, 757, HitArea::ResizeBottom, CursorKind::SouthEdge},
      {"the top left corner", 3, 10, HitArea::ResizeTopLeft, CursorKind::NorthWestCorner},
      {"the top right corner", 1170, 2, HitArea::ResizeTopRight, CursorKind::NorthEastCorner},
      {"the bottom left corner", 1, 750, HitArea::ResizeBottomLeft, CursorKind::SouthWestCorner},
      {"the bottom right corner", 1179, 759, HitArea::ResizeBottomRight, CursorKind::SouthEastCorner},
  };
  const Instant t = Clock::now();
  for (const bool own : {true, false}) {
    state->draws_own_frame = own;
    for (const Case& c : cases) {
      bt::settle(*state, {1180, 760}, 1);
      const HitArea area = title_area_hit(*state, c.x, c.y, t);
      state->pointer = {c.x, c.y};
      ui::ui_push_event(state->ui, ui::event::PointerMoved{{c.x, c.y}});
      bt::frame(*state, {1180, 760});
      const CursorKind cursor = window_cursor(*state);
      if (own) {
        EXPECT_EQ(area, c.area) << c.name;
        EXPECT_EQ(cursor, c.cursor) << c.name;
      } else {
        EXPECT_TRUE(area == HitArea::Normal || area == HitArea::Draggable) << c.name;
        EXPECT_NE(cursor, c.cursor) << c.name << ": the window system's own frame";
      }
    }
  }
}

TEST(Welcome, ColumnPosition) {
  struct Case {
    float width, height, x, y;
  };
  const Case cases[] = {{600, 400, 180, 100}, {240, 100, 0, 0}, {1440, 900, 600, 300}, {200, 50, -20, 0}};
  for (const Case& c : cases) {
    const draw::Point at = empty_view_origin(c.width, c.height);
    EXPECT_FLOAT_EQ(at.x, c.x) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(at.y, c.y) << c.width << "x" << c.height;
  }
  auto state = bt::headless_state(false);
  bt::settle(*state, {600, 400}, 1);
  const std::optional<ui::Rect> content = ui::ui_last_rect(state->ui, ui::ui_id_with(welcome_id(), "content"));
  ASSERT_TRUE(content.has_value());
  EXPECT_FLOAT_EQ(content->x0, 180);
  EXPECT_FLOAT_EQ(content->y0, 100);
  EXPECT_FLOAT_EQ(content->x1 - content->x0, 240);
}

TEST(Welcome, TheFirstFrameAsksForTheNextToPlaceTheColumn) {
  auto state = bt::headless_state(false);
  const ui::Id content = ui::ui_id_with(welcome_id(), "content");
  bt::frame(*state, {600, 400});
  EXPECT_TRUE(state->ui.animating);  // placed at (0, 0) until the view's size is known
  bt::frame(*state, {600, 400});
  const std::optional<ui::Rect> column = ui::ui_last_rect(state->ui, content);
  ASSERT_TRUE(column.has_value());
  EXPECT_FLOAT_EQ(column->x0, 180);
  EXPECT_FLOAT_EQ(column->y0, 100);
  bt::frame(*state, {600, 400});
  EXPECT_FALSE(state->ui.animating);
}

TEST(Welcome, TheInstallRowOnlyWithoutTheDesktopEntry) {
  for (const bool installed : {true, false}) {
    auto state = bt::headless_state(false);
    state->desktop_entry_installed = installed;
    bt::settle(*state, {1180, 760}, 1);
    std::vector<std::string_view> keys;
    for (const WelcomeRow& row : welcome_rows(installed)) keys.push_back(row.key);
    const std::vector<std::string_view> three{"new", "open", "server"};
    const std::vector<std::string_view> four{"new", "open", "server", "install"};
    EXPECT_EQ(keys, installed ? three : four);
    EXPECT_EQ(ui::ui_last_rect(state->ui, welcome_row("install")).has_value(), !installed);
  }
}

TEST(Welcome, TwoRowsClickedInOneFrameQueueTheLater) {
  auto state = bt::headless_state(false);
  bt::settle(*state, {1180, 760}, 1);
  bt::click(state->ui, welcome_row("new"));
  bt::click(state->ui, welcome_row("open"));
  bt::frame(*state, {1180, 760});
  ASSERT_EQ(state->outcomes.size(), 1u);
  const auto* chosen = std::get_if<action::Welcome>(&state->outcomes.front());
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->request, WelcomeAction::OpenExisting);
}

TEST(Welcome, ServerRowsShowTheLocationWithoutItsSchemeAndKeepItWhole) {
  struct Case {
    std::string server, shown;
  };
  const std::vector<Case> cases = {{"smb://nas", "nas"},
                                   {"smb://work;ann@files:445", "work;ann@files:445"},
                                   {"smb://", ""},
                                   {"smb:/", "smb:/"},
                                   {"SMB://nas", "SMB://nas"},
                                   {"nas", "nas"},
                                   {"smb://smb://nas", "smb://nas"}};
  std::vector<std::string> servers;
  for (const Case& c : cases) servers.push_back(c.server);
  const std::vector<ServerRow> rows = server_rows(servers);
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rows[i].label, cases[i].shown) << cases[i].server;
    EXPECT_EQ(rows[i].kind, "Server");
    EXPECT_EQ(rows[i].value, cases[i].server) << "in the given order";
  }
  EXPECT_TRUE(server_rows({}).empty());
}

TEST(Welcome, SavedServerRows) {
  bt::TempFolder folder;
  auto state = bt::headless_state(false);
  state->settings_path = folder / "settings.json";
  const ui::Id content = ui::ui_id_with(welcome_id(), "content");
  bt::settle(*state, {1180, 760}, 1);
  EXPECT_FALSE(ui::ui_last_rect(state->ui, ui::ui_id_with(content, "recent")).has_value());  // none saved

  state->settings.servers = {"smb://nas", "smb://ann@files", "smb://old"};
  bt::settle(*state, {1180, 760}, 1);
  const auto row = [&](std::size_t i, std::string_view key) {
    return ui::ui_id_with(ui::ui_id_indexed(content, "saved", i), key);
  };
  ASSERT_TRUE(ui::ui_last_rect(state->ui, ui::ui_id_with(content, "recent")).has_value());
  const ui::AccessNode* remove = ui::ui_node_access(state->ui, row(1, "remove"));
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->label, std::optional<std::string>("Remove ann@files"));
  // The rows stand below the action rows, in the list's order.
  EXPECT_GT(ui::ui_last_rect(state->ui, row(0, "connect"))->y0, ui::ui_last_rect(state->ui, welcome_row("server"))->y1);
  EXPECT_GT(ui::ui_last_rect(state->ui, row(2, "connect"))->y0, ui::ui_last_rect(state->ui, row(1, "connect"))->y1);

  // Connecting asks for the server dialog at that server; two rows in one frame: the later one.
  bt::click(state->ui, row(0, "connect"));
  bt::click(state->ui, row(2, "connect"));
  bt::frame(*state, {1180, 760});
  ASSERT_EQ(state->outcomes.size(), 1u);
  const auto* connect = std::get_if<action::ShowServerDialog>(&state->outcomes.front());
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(connect->location, std::optional<std::string>("smb://old"));
  EXPECT_TRUE(connect->saved);
  EXPECT_EQ(state->settings.servers.size(), 3u);
  state->outcomes.clear();

  // Forgetting one removes it and writes the settings.
  bt::click(state->ui, row(1, "remove"));
  bt::frame(*state, {1180, 760});
  EXPECT_TRUE(state->outcomes.empty());
  const std::vector<std::string> left{"smb://nas", "smb://old"};
  EXPECT_EQ(state->settings.servers, left);
  EXPECT_EQ(load_settings(*state->settings_path).servers, left);
  saved_server_action(*state, 7, true);  // a row that is no longer there
  EXPECT_EQ(state->settings.servers, left);
}

TEST(Welcome, RecentNotebookNames) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/home/ann/Work", "Work"}, {"/home/ann/Work/", "Work"}, {"Work", "Work"}, {"/", "/"}, {"/Trips//", "Trips"},
      // A server's notebook by its decoded folder, else its share.
      {"smb://ann@files:4455/notes/Team%20Notebook", "Team Notebook"}, {"smb://files/Shared%20Notes", "Shared Notes"},
      {"smb://files/notes/Projects/Q%C3%A9bec/", "Q\u00E9bec"}};
  for (const auto& [path, name] : cases) EXPECT_EQ(location_display_name(path), name) << path;
}

// The recent places' notebooks, each once and most recent first, between the action rows and the
// servers; a click opens one, a secondary click asks for its menu.
TEST(Welcome, RecentNotebookRows) {
  auto state = bt::headless_state(false);
  const ui::Id content = ui::ui_id_with(welcome_id(), "content");
  const auto row = [&](std::size_t i) { return ui::ui_id_indexed(content, "notebook", i); };
  bt::settle(*state, {1180, 760}, 1);
  EXPECT_FALSE(ui::ui_last_rect(state->ui, row(0)).has_value());  // none visited

  state->navigation.recent = {{"/n/Work", "A.one", {}}, {"/n/Trips", "B.one", {}}, {"/n/Work", "C.one", {}}};
  state->settings.servers = {"smb://nas"};
  bt::settle(*state, {1180, 760}, 1);
  EXPECT_EQ(recent_notebooks(state->navigation.recent), (std::vector<std::string>{"/n/Work", "/n/Trips"}));
  ASSERT_TRUE(ui::ui_last_rect(state->ui, row(1)).has_value());
  EXPECT_FALSE(ui::ui_last_rect(state->ui, row(2)).has_value());
  const ui::AccessNode* trips = ui::ui_node_access(state->ui, row(1));
  ASSERT_NE(trips, nullptr);
  EXPECT_EQ(trips->description, std::optional<std::string>("/n/Trips"));
  EXPECT_GT(ui::ui_last_rect(state->ui, row(0))->y0, ui::ui_last_rect(state->ui, welcome_row("server"))->y1);
  EXPECT_GT(ui::ui_last_rect(state->ui, ui::ui_id_indexed(content, "saved", 0))->y0,
            ui::ui_last_rect(state->ui, row(1))->y1);

  bt::move_to(state->ui, bt::centre_of(state->ui, row(1)));
  bt::press(state->ui, true, ui::event::kSecondaryButton);
  bt::press(state->ui, false, ui::event::kSecondaryButton);
  bt::frame(*state, {1180, 760});
  ASSERT_TRUE(state->context_menu.has_value());
  EXPECT_EQ(state->context_menu->target,
            (NavigationTarget{TargetKind::RecentPlace, "/n/Trips", "", std::nullopt, "Trips"}));
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, context_menu_id()));
}

TEST(Notices, CardPlace) {
  struct Case {
    float width, height;
    NoticeCard card;
  };
  const Case cases[] = {
      {300, 500, {0, 100, 300}},   // narrower than 380: as wide as the column
      {800, 500, {210, 100, 380}},
      {380, 0, {0, 0, 380}},
  };
  for (const Case& c : cases) {
    const NoticeCard card = notice_card_place(c.width, c.height);
    EXPECT_FLOAT_EQ(card.x, c.card.x) << c.width;
    EXPECT_FLOAT_EQ(card.y, c.card.y) << c.width;
    EXPECT_FLOAT_EQ(card.width, c.card.width) << c.width;
  }
}

// A locked section of a notebook whose library is known: the notice in place of the page.
std::unique_ptr<AppState> locked_state(bool dark) {
  auto state = bt::headless_state(dark);
  state->library = ShownLibrary{"/notes/Work", ShownLibraryKind::NotebookFolder, {}, 0, std::nullopt};
  for (const auto& [file, color] : {std::pair{"Plans.one", 0xE4A88Au}, {"Private.one", 0x92E7ADu}, {"Ideas.one", 0xBBA4D5u}})
    state->library->sections.push_back({file, section_display_name(file), stored_color_to_rgb(color), false});
  state->library->sections[1].password_protected = true;
  state->locked_section = LockedSection{"Private.one", "/notes/Work"};
  return state;
}

TEST(Notices, EnterOpensThePasswordDialogOnlyFromTheCard) {
  auto state = locked_state(false);
  const ui::WindowSize size{1180, 760};
  bt::settle(*state, size, 1);
  const ui::Id card = ui::ui_id_with(ui::kRootId, "locked-notice");
  ASSERT_TRUE(ui::ui_last_rect(state->ui, card).has_value());
  bt::key(state->ui, draw::NamedKey::Enter);  // nothing has the focus
  bt::frame(*state, size);
  EXPECT_FALSE(state->password_dialog.has_value());
  ui::ui_focus(state->ui, card);
  bt::key(state->ui, draw::NamedKey::Enter);
  bt::frame(*state, size);
  ASSERT_TRUE(state->password_dialog.has_value());
  EXPECT_EQ(state->password_dialog->mode, PasswordMode::Unlock);
  EXPECT_EQ(state->password_dialog->section, "Private.one");
  EXPECT_EQ(state->password_dialog->fields.size(), 1u);
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, ui::ui_id_with(ui::kRootId, "password")));
}

TEST(Notices, AnUnlockedProtectedSectionShowsItsPage) {
  bt::TempFolder folder;
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  bt::write_notebook(folder, "Work", {{"Private.one", "Plan", std::nullopt}});
  bt::show_notebook(*state, (folder / "Work").string());
  state->locked_section = LockedSection{"Private.one", (folder / "Work").string()};
  bt::settle(*state, {1180, 760}, 1);
  EXPECT_TRUE(ui::ui_last_rect(state->ui, ui::ui_id_with(ui::kRootId, "page")).has_value());
  EXPECT_FALSE(ui::ui_last_rect(state->ui, ui::ui_id_with(ui::kRootId, "locked-notice")).has_value());
}

TEST(Notices, AnEmptyNotebookOffersANewSection) {
  for (const bool fetching : {false, true}) {
    auto state = bt::headless_state(false);
    state->sectionless = SectionlessNotebook{"/notes/Empty", fetching};
    bt::settle(*state, {1180, 760}, 1);
    const ui::Id view = ui::ui_id_with(ui::ui_id_with(ui::ui_id_with(ui::kRootId, "frame"), "column"), "no sections");
    ASSERT_TRUE(ui::ui_last_rect(state->ui, view).has_value()) << fetching;
    const ui::Id row = ui::ui_id_with(ui::ui_id_with(view, "content"), "new");
    ASSERT_EQ(ui::ui_last_rect(state->ui, row).has_value(), !fetching);
    EXPECT_FALSE(ui::ui_last_rect(state->ui, ui::ui_id_with(ui::kRootId, "page")).has_value());
    if (fetching) continue;
    bt::click(state->ui, row);
    bt::frame(*state, {1180, 760});
    ASSERT_EQ(state->outcomes.size(), 1u);
    const auto* queued = std::get_if<action::Library>(&state->outcomes.front());
    ASSERT_NE(queued, nullptr);
    const auto* added = std::get_if<library_action::NewSection>(&queued->request);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->notebook, "/notes/Empty");
    EXPECT_TRUE(added->name.empty());
  }
}

PageKey key_of(std::uint8_t n) {
  PageKey key;
  key.guid[0] = n;
  key.n = 1;
  return key;
}

TEST(Banner, KindsAndTexts) {
  struct Case {
    const char* name;
    PageStanding standing;
    bool expanded;
    BannerKind kind;
    std::string_view action;
  };
  const Case cases[] = {
      {"ordinary", {key_of(1), {}, {}, {}, {}}, false, BannerKind::None, ""},
      {"earlier version", {key_of(2), {key_of(2)}, {}, {}, {}}, false, BannerKind::Version,
       "Click here to restore or delete this version."},
      {"conflict page", {key_of(3), {}, {key_of(3)}, {}, {}}, false, BannerKind::ConflictPage,
       "Click here for more options."},
      {"primary, hidden", {key_of(1), {}, {key_of(3)}, {}, {}}, false, BannerKind::PrimaryWithConflicts,
       "Click here to show versions of the page with unmerged changes."},
      {"primary, listed", {key_of(1), {}, {key_of(3)}, {}, {}}, true, BannerKind::PrimaryWithConflicts,
       "Click here to hide versions of the page with unmerged changes."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(banner_kind(c.standing), c.kind) << c.name;
    EXPECT_EQ(banner_texts(c.kind, c.expanded).action, c.action) << c.name;
  }
  EXPECT_EQ(banner_texts(BannerKind::Version, false).said,
            "This is an earlier version of the page. It will be deleted over time.");
}

TEST(Banner, ConflictMenuRows) {
  struct Case {
    std::size_t sections, changes;
    std::optional<std::size_t> selected;
    std::array<bool, 5> enabled;
  };
  const Case cases[] = {
      {0, 0, std::nullopt, {true, false, false, false, true}},
      {3, 2, std::nullopt, {true, true, false, true, true}},   // none selected: next goes to the first
      {3, 2, 0, {true, true, false, true, true}},              // the first: no previous
      {3, 2, 1, {true, true, true, false, true}},              // the last: no next
      {3, 3, 1, {true, true, true, true, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(conflict_menu_enabled(c.sections, c.changes, c.selected), c.enabled) << c.changes;
}

TEST(Banner, AClickShowsThenHidesTheConflictPages) {
  bt::ConflictedNotebook nb;
  AppState* state = &nb.state;
  const ui::WindowSize size{1180, 760};
  bt::settle(*state, size, 1);
  const ui::Id banner = ui::ui_id_with(ui::ui_id_with(ui::ui_id_with(ui::kRootId, "frame"), "column"), "conflict");
  for (const bool shown : {true, false}) {
    bt::click(state->ui, banner);
    bt::frame(*state, size);
    ASSERT_EQ(state->outcomes.size(), 1u);
    const auto* queued = std::get_if<action::Conflict>(&state->outcomes.front());
    ASSERT_NE(queued, nullptr);
    const auto* show = std::get_if<conflict_action::ShowConflicts>(&queued->request);
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->shown, shown);
    ASSERT_TRUE(run_body_action(*state, state->outcomes.front()).has_value());
    state->outcomes.clear();
    EXPECT_EQ(state->conflicts_expanded, shown);
    EXPECT_EQ(state->page_variants.showing_conflicts, shown ? std::optional(nb.plan) : std::nullopt);
    bt::frame(*state, size);
    EXPECT_EQ(state->conflicts_expanded, shown) << "the next frame keeps it";
  }
}

// --- Snapshots ---

struct Shot {
  const char* name;
  ui::WindowSize size;
  float scale;
  bool dark;
};

TEST(BodySnapshots, Welcome) {
  const Shot shots[] = {
      {"welcome-1440-light", {1440, 900}, 1, false},
      {"welcome-1440-dark", {1440, 900}, 1, true},
      {"welcome-1180-light-2x", {1180, 760}, 2, false},
      {"welcome-1180-dark-2x", {1180, 760}, 2, true},
  };
  for (const Shot& shot : shots) {
    auto state = bt::headless_state(shot.dark);
    state->draws_own_frame = std::string_view(shot.name).find("2x") != std::string_view::npos;
    bt::settle(*state, shot.size, shot.scale);
    EXPECT_TRUE(bt::matches_app_reference(shot.name, bt::drawn(*state, shot.size, shot.scale)));
  }
}

TEST(BodySnapshots, NotebookOfSeveralSections) {
  bt::TempFolder folder;
  bt::write_notebook(folder, "Work", {{"Plans.one", "Week plan", 0x00E4A88A},
                                       {"Meetings.one", "Monday", 0x0092E7AD},
                                       {"Ideas.one", "Garden", 0x00D5A4BB},
                                       {"Reading.one", "Books", 0x0069D8FF}});
  const Shot shots[] = {
      {"notebook-1440-light", {1440, 900}, 1, false},
      {"notebook-1440-dark", {1440, 900}, 1, true},
      {"notebook-1180-light-2x", {1180, 760}, 2, false},
      {"notebook-1180-dark-2x", {1180, 760}, 2, true},
  };
  for (const Shot& shot : shots) {
    auto state = bt::headless_state(shot.dark);
    state->cache_dir = folder / "cache";
    bt::show_notebook(*state, (folder / "Work").string());
    bt::settle(*state, shot.size, shot.scale);
    EXPECT_TRUE(bt::matches_app_reference(shot.name, bt::drawn(*state, shot.size, shot.scale)));
  }
}

// The recent notebooks between the welcome rows and the saved servers, light and dark.
TEST(BodySnapshots, RecentNotebooks) {
  for (const bool dark : {false, true}) {
    auto state = bt::headless_state(dark);
    state->navigation.recent = {{"/n/Household", "A.one", {}}, {"/n/Trips", "B.one", {}}};
    state->settings.servers = {"smb://nas"};
    bt::settle(*state, {1180, 760}, 1);
    EXPECT_TRUE(bt::matches_app_reference(std::string("welcome-recent-") + (dark ? "dark" : "light"),
                                          bt::drawn(*state, {1180, 760}, 1)));
  }
}

// The saved servers under the welcome rows; a tab being renamed, its field saying why the name typed
// was refused; a window that draws its own rounded frame, round a page of its own colour.
TEST(BodySnapshots, SavedServersRenameAndOwnFrame) {
  {
    auto state = bt::headless_state(false);
    state->settings.servers = {"smb://nas", "smb://work;ann@files:445"};
    bt::settle(*state, {1180, 760}, 1);
    EXPECT_TRUE(bt::matches_app_reference("welcome-servers-light", bt::drawn(*state, {1180, 760}, 1)));
  }
  bt::TempFolder folder;
  bt::write_notebook(folder, "Work", {{"Plans.one", "Week plan", 0x00E4A88A}, {"Ideas.one", "Garden", 0x00D5A4BB}});
  {
    auto state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    bt::show_notebook(*state, (folder / "Work").string());
    bt::settle(*state, {1180, 760}, 1);
    start_section_rename(*state, 1);
    state->section_rename->field.text = "a/b";
    ASSERT_TRUE(finish_section_rename(*state, true).has_value());
    bt::settle(*state, {1180, 760}, 1);
    bt::settle(*state, {1180, 760}, 1);  // the note fades in
    EXPECT_TRUE(bt::matches_app_reference("tab-rename-refused-light", bt::drawn(*state, {1180, 760}, 1)));
  }
  for (const bool dark : {false, true}) {
    auto state = bt::headless_state(dark);
    state->cache_dir = folder / "cache";
    state->draws_own_frame = true;
    state->window_inset = 12;
    bt::show_notebook(*state, (folder / "Work").string());
    record_outcome(*state, canvas::set_page_setup(*state->canvas, 0x00B4E6FA, std::nullopt, std::nullopt));  // light yellow
    state->outcomes.clear();
    bt::settle(*state, {1180, 760}, 2);
    EXPECT_TRUE(bt::matches_app_reference(dark ? "own-frame-page-colour-dark-2x" : "own-frame-page-colour-light-2x",
                                          bt::drawn(*state, {1180, 760}, 2)));
  }
}

// A window that draws its own rounded frame: the page, drawn square, is covered outside its rounded
// outline by the frame's blend; the window's own corners are cleared only when the compositor shows
// what is clear, and stay drawn on a surface it shows opaque.
TEST(WindowBody, RoundedCornersOfThePageAndTheWindow) {
  bt::TempFolder folder;
  bt::write_notebook(folder, "Work", {{"Plans.one", "Week plan", 0x00E4A88A}});
  for (const bool translucent : {false, true}) {
    SCOPED_TRACE(translucent ? "translucent" : "opaque");
    auto state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    state->draws_own_frame = true;
    state->window_inset = 12;
    if (translucent) state->surface.config.alpha_mode = draw::gpu::CompositeAlphaMode::PreMultiplied;
    bt::show_notebook(*state, (folder / "Work").string());
    record_outcome(*state, canvas::set_page_setup(*state->canvas, 0x00B4E6FA, std::nullopt, std::nullopt));
    state->outcomes.clear();
    bt::settle(*state, {1180, 760}, 1);
    const draw::testing::Image image = bt::drawn(*state, {1180, 760}, 1);
    ASSERT_EQ(image.width, 1180u);
    const auto pixel = [&](float x, float y) {
      const std::size_t at = (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
      return std::array<int, 4>{image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
    };
    const std::optional<ui::Rect> page = ui::ui_last_rect(state->ui, page_node_id());
    ASSERT_TRUE(page.has_value());
    // The page's corner pixel takes the frame's colour beside the page, not the page's yellow inside it.
    const std::array<int, 4> corner = pixel(page->x0, page->y0), beside = pixel(page->x0 - 3, page->y0);
    const std::array<int, 4> inside = pixel(page->x0 + 20, page->y0 + 20);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(corner[c], beside[c], 3) << "channel " << c;
    EXPECT_NE(corner, inside);
    EXPECT_EQ(pixel(0, 0)[3], translucent ? 0 : 255) << "the window's corner";
    EXPECT_EQ(pixel(1179, 759)[3], translucent ? 0 : 255) << "the window's far corner";
    EXPECT_EQ(pixel(590, 0)[3], 255) << "the window's top edge";
  }
}

TEST(BodySnapshots, LockedSectionNotice) {
  auto state = locked_state(false);
  bt::settle(*state, {1180, 760}, 1);
  EXPECT_TRUE(bt::matches_app_reference("locked-notice-light", bt::drawn(*state, {1180, 760}, 1)));
}

// A conflict copy shown from its row under its page: the banner over it, the row selected.
TEST(BodySnapshots, ConflictBanner) {
  bt::ConflictedNotebook nb;
  AppState* state = &nb.state;
  ActionRecord listed = action::Conflict{conflict_action::ShowConflicts{true}};
  ASSERT_TRUE(run_body_action(*state, listed));
  ASSERT_TRUE(show_section_page(*state, nb.copy));
  bt::settle(*state, {1180, 760}, 1);
  EXPECT_TRUE(bt::matches_app_reference("conflict-banner-light", bt::drawn(*state, {1180, 760}, 1)));
}

}  // namespace body_test
}  // namespace
