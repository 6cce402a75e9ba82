// The shared small controls, the grid galleries and the tag icons: sizes and answers of the controls,
// how the arrow keys walk a gallery, how wide each gallery is, how thick a pen draws, and which
// picture a tag gets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "draw/render/icon/builtin_icons.hpp"
#include "draw/render/icon/icon.hpp"
#include "notebook/notebook.hpp"
#include "quillmere/app/state/dialogs_state.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "quillmere/app/views/shell/tag_icons.hpp"
#include "quillmere/app/tests/ui_window.hpp"
#include "quillmere/desktop/kde_config.hpp"

namespace {
namespace shell_test {

using namespace quillmere;

TEST(Gallery, ArrowKeysStayInsideTheItems) {
  const GalleryGroup bullets[] = {{"Bullet Library", 35, 5, 36, 36}};
  const GalleryGroup two[] = {{"Recently Used Bullets", 2, 5, 36, 36}, {"Bullet Library", 35, 5, 36, 36}};
  const std::span<const std::size_t> none;
  const std::size_t current_seven[] = {7};
  struct Case {
    const char* name;
    std::span<const GalleryGroup> groups;
    std::optional<std::size_t> selection;
    std::span<const std::size_t> current;
    ui::NamedKey key;
    std::size_t to;
  };
  const Case cases[] = {
      {"down from 33 stops at the last", bullets, 33, none, ui::NamedKey::ArrowDown, 34},
      {"up from 2 goes to 0", bullets, 2, none, ui::NamedKey::ArrowUp, 0},
      {"up from 7 goes a row up", bullets, 7, none, ui::NamedKey::ArrowUp, 2},
      {"left from 0 stays", bullets, 0, none, ui::NamedKey::ArrowLeft, 0},
      {"right from the last stays", bullets, 34, none, ui::NamedKey::ArrowRight, 34},
      {"the first key without a selection starts from 0", bullets, std::nullopt, none, ui::NamedKey::ArrowRight, 1},
      {"or from the current item", bullets, std::nullopt, current_seven, ui::NamedKey::ArrowRight, 8},
      {"down by the columns of the group it is in", two, 0, none, ui::NamedKey::ArrowDown, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(gallery_step(c.groups, c.selection, c.current, c.key), c.to) << c.name;
}

TEST(Gallery, WidthsAndChoices) {
  struct Case {
    const char* name;
    float width;
  };
  const std::uint64_t recent[] = {3};
  const std::array<PenCell, 15> pens{};
  std::vector<Case> cases = {{"bullets", 188}, {"numbering", 368}, {"pens", 208}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ui_testing::UiWindow w;
    w.size = {600, 600};
    const ui::Id popup = ui::ui_id_with(0, "gallery");
    std::optional<std::size_t> chosen;
    w.declare = [&](ui_testing::UiWindow& win) {
      const ui::Placement at{ui::placement_kind::Below, {10, 10, 40, 30}};
      if (i == 0) chosen = bullet_gallery(win.ctx, popup, at, {}, std::nullopt);
      if (i == 1) chosen = numbering_gallery(win.ctx, popup, at, recent, std::nullopt);
      if (i == 2) chosen = pen_gallery(win.ctx, popup, at, pens, 0);
    };
    w.frame();
    ui::ui_open_popup(w.ctx, popup);
    w.settle();
    const std::optional<ui::Rect> panel = ui::ui_last_rect(w.ctx, popup);
    ASSERT_TRUE(panel) << cases[i].name;
    EXPECT_FLOAT_EQ(panel->x1 - panel->x0, cases[i].width) << cases[i].name;
    // Enter without a selection chooses nothing; a click chooses.
    ui::ui_push_event(w.ctx, ui::event::Key{std::nullopt, ui::NamedKey::Enter, false});
    w.frame();
    EXPECT_FALSE(chosen) << cases[i].name;
    w.click(w.centre(ui::ui_id_indexed(popup, "cell", 1)));
    EXPECT_EQ(chosen, 1u) << cases[i].name;
    EXPECT_FALSE(ui::ui_popup_is_open(w.ctx, popup)) << cases[i].name;
  }
}

TEST(Gallery, PenStrokeThickness) {
  struct Case {
    PenCell pen;
    float thickness;
  };
  const Case cases[] = {{{{}, 50, false}, 2},  {{{}, 30, false}, 1.5f}, {{{}, 150, false}, 4},
                        {{{}, 50, true}, 10}, {{{}, 0, true}, 10}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(pen_stroke_thickness(c.pen), c.thickness) << c.pen.width;
}

TEST(ColorGrid, CellsAreNamedInOrderShadedByTheThemeAndCheckOnlyTheCurrentColour) {
  const NamedColour colours[] = {{"Blue", 0xE4A88A}, {"Red", 0x9795EE}, {"Also Red", 0x9795EE}};
  struct Case {
    const char* name;
    std::optional<std::uint32_t> current;
    std::vector<bool> checked;
  };
  const Case cases[] = {
      {"no current colour", std::nullopt, {false, false, false}},
      {"the first", 0xE4A88A, {true, false, false}},
      {"a colour listed twice checks both", 0x9795EE, {false, true, true}},
      {"a colour outside the list", 0x000000, {false, false, false}},
  };
  for (const ui::UiTheme& theme : {ui::theme_light(), ui::theme_dark()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<ColorGridItem> items = color_grid_items(colours, theme, c.current);
      const std::vector<ui::MenuItem> rows = color_grid_menu_items(colours, theme, c.current);
      ASSERT_EQ(items.size(), 3u);
      ASSERT_EQ(rows.size(), 3u);
      for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].label, colours[i].name);
        EXPECT_EQ(items[i].colour, colours[i].colour);
        EXPECT_EQ(items[i].swatch, ui::theme_palette(theme, colorref_to_rgba(colours[i].colour))[4]);
        EXPECT_EQ(items[i].checked, c.checked[i]) << i;
        EXPECT_EQ(rows[i].label, items[i].label);
        EXPECT_EQ(rows[i].chip_color, items[i].swatch);
        EXPECT_EQ(rows[i].checked, c.checked[i] ? ui::CheckState::Checked : ui::CheckState::Unchecked) << i;
      }
    }
  }
  // The theme decides the shade: the same colour is drawn lighter on a dark theme's menus.
  const ui::Rgba light = color_grid_items(colours, ui::theme_light(), std::nullopt)[0].swatch;
  const ui::Rgba dark = color_grid_items(colours, ui::theme_dark(), std::nullopt)[0].swatch;
  EXPECT_NE(light, dark);
}

// A chip's label reads on its chip, dark and light shades alike: its contrast ratio with the chip is at
// least 4.5, which only the better of light and dark text reaches on every shade.
TEST(ColorGrid, EveryChipsLabelContrastsWithItsChip) {
  const auto ratio = [&](const ui::Rgba& a, const ui::Rgba& b) {
    const float la = luminance(a) + 0.05f, lb = luminance(b) + 0.05f;
    return std::max(la, lb) / std::min(la, lb);
  };
  for (const bool dark : {false, true}) {
    const ui::UiTheme theme = dark ? ui::theme_dark() : ui::theme_light();
    const std::vector<ColorGridItem> items = color_grid_items(kNotebookColours, theme, std::nullopt);
    const std::vector<ui::MenuItem> rows = color_grid_menu_items(kNotebookColours, theme, std::nullopt);
    ASSERT_EQ(rows.size(), items.size());
    bool light_text = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(std::string(items[i].label) + (dark ? " dark" : " light"));
      EXPECT_GE(ratio(items[i].text, items[i].swatch), 4.5f);
      EXPECT_EQ(rows[i].text_color, items[i].text);
      light_text = light_text || luminance(items[i].text) > 0.5f;
    }
    // The light theme's shades are deep: some of them carry light text.
    EXPECT_TRUE(dark || light_text);
  }
}

TEST(TagIcons, ArtThenShapeThenColourSample) {
  const canvas::NoteTag to_do{"To Do", 3, {}, {}, {}};
  const canvas::NoteTag unreadable_art{"Mine", 13, {}, {}, "missing"};
  const canvas::NoteTag remember{"Remember for later", 0, 0x000000u, 0x00FFFFu, {}};
  const canvas::NoteTag plain{"Plain", 0, {}, {}, {}};
  const std::vector<std::string>& shape_3 = canvas::tag_art(canvas::tag_code(3, false, true));
  EXPECT_EQ(tag_icon_for(to_do), IconLayers(shape_3.begin(), shape_3.end()));
  const std::vector<std::string>& shape_13 = canvas::tag_art(canvas::tag_code(13, false, true));
  EXPECT_EQ(tag_icon_for(unreadable_art), IconLayers(shape_13.begin(), shape_13.end()))
      << "art that cannot be read falls back to the shape";

  EXPECT_EQ(tag_colour_key(remember), "#FFFF00");
  EXPECT_EQ(tag_colour_key(plain), "#000000");
  EXPECT_EQ(tag_colour_key({"Red text", 0, 0x0000FFu, {}, {}}), "#FF0000");
  const IconLayers sample = tag_icon_for(remember);
  ASSERT_EQ(sample.size(), 1u);
  EXPECT_NE(sample.front().find(R"(fill="#ffff00")"), std::string_view::npos);
  // The sample is made once: a second call gives the same stored text.
  EXPECT_EQ(tag_icon_for(remember).front().data(), sample.front().data());
  // It is drawn: the icons draw paths, not rectangles, so the square was once left out.
  const draw::IconImage drawn = draw::parse_icon_svg(sample, 16, draw::LinearRgb{0, 0, 0}, draw::IconPalette{});
  std::size_t painted = 0;
  for (std::size_t i = 3; i < drawn.pixels.size(); i += 4) painted += drawn.pixels[i] != 0;
  EXPECT_GT(painted, 60u);
}

TEST(TagIcons, ColourSamplesPaintThePanelAndTheBars) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> colour, highlight;
    const char* panel;
    const char* bars;
  };
  const Case cases[] = {
      {"neither colour", {}, {}, "#ffffff", "#000000"},
      {"red text", 0x0000FFu, {}, "#ffffff", "#ff0000"},
      {"black on yellow", 0x000000u, 0x00FFFFu, "#ffff00", "#000000"},
      {"blue-grey on sky blue", 0x996666u, 0xFFCC00u, "#00ccff", "#666699"},
  };
  for (const Case& c : cases) {
    const std::string svg = colour_sample_svg(c.colour, c.highlight);
    // The frame, the panel and then the bars, in that order.
    const std::size_t frame = svg.find(R"(fill="#000000" fill-opacity="0.35")");
    const std::size_t panel = svg.find(std::string("fill=\"") + c.panel + "\"/>", frame + 1);
    const std::size_t bars = svg.find(std::string("fill=\"") + c.bars + "\"/>", panel + 1);
    EXPECT_NE(frame, std::string::npos) << c.name;
    EXPECT_NE(panel, std::string::npos) << c.name;
    EXPECT_NE(bars, std::string::npos) << c.name;
    const canvas::NoteTag tag{"Sample", 0, c.colour, c.highlight, {}};
    EXPECT_EQ(tag_icon_for(tag), IconLayers{svg}) << c.name;
  }
  // Same colours, same stored text; another pair, another one.
  const canvas::NoteTag red{"Red", 0, 0x0000FFu, {}, {}};
  EXPECT_EQ(tag_icon_for(red).front().data(), tag_icon_for(canvas::NoteTag{"Other", 0, 0x0000FFu, {}, {}}).front().data());
  EXPECT_NE(tag_icon_for(red).front().data(), tag_icon_for(canvas::NoteTag{"Plain", 0, {}, {}, {}}).front().data());
}

TEST(TagIcons, PicturesDecodeOnceAndAMissingOneStaysMissing) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("quillmere-tag-icons-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  set_tag_art_dir(std::nullopt);
  // Every built-in picture draws, without any folder.
  for (const ExtraPicture& extra : extra_pictures()) {
    const TagIcon* icon = tag_icon_svg(extra.name);
    ASSERT_NE(icon, nullptr) << extra.name;
    EXPECT_EQ(icon->plain.size(), 1u);
    EXPECT_EQ(icon->completed, (IconLayers{icon->plain[0], kTagCheckLayer})) << extra.name;
    EXPECT_EQ(tag_icon_svg(extra.name), icon) << "decoded once";
  }
  EXPECT_EQ(find_extra_picture("Rocket")->fallback, 127);
  EXPECT_EQ(load_tag_picture(std::string(64, 'a') + ".svg"), std::nullopt) << "no folder";

  set_tag_art_dir(folder);
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path d="M2 2H14V14H2Z" fill="#2080f0"/></svg>)";
  const std::vector<std::uint8_t> bytes(svg.begin(), svg.end());
  const std::string name = notebook::sha256_hex_key(bytes, "svg");
  EXPECT_EQ(tag_icon_svg(name), nullptr);
  std::ofstream(folder / name) << svg;
  EXPECT_EQ(load_tag_picture(name), bytes);
  EXPECT_EQ(tag_icon_svg(name), nullptr) << "a failure is kept";
  const canvas::NoteTag tag{"Mine", 13, {}, {}, name};
  const std::vector<std::string>& shape_13 = canvas::tag_art(canvas::tag_code(13, false, true));
  EXPECT_EQ(tag_icon_for(tag), IconLayers(shape_13.begin(), shape_13.end()));
  // Stored through the dialog, the picture takes the failure's place.
  const TagIcon* kept = remember_tag_picture(name, bytes);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(tag_icon_for(tag), kept->plain);
  EXPECT_EQ(tag_icon_from_bytes(name, std::vector<std::uint8_t>{1, 2}), kept) << "the cache answers first";

  const std::string invisible =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path d="M2 2H14V14H2Z" fill-opacity="0"/></svg>)";
  EXPECT_EQ(tag_icon_from_bytes("invisible.svg", std::vector<std::uint8_t>(invisible.begin(), invisible.end())), nullptr);
  set_tag_art_dir(std::nullopt);
  std::filesystem::remove_all(folder);
}

TEST(Controls, SizesAnchorsAndNames) {
  ui_testing::UiWindow w;
  w.size = {400, 200};
  const ui::Id row = ui::ui_id_with(0, "row");
  const ui::Id popup = ui::ui_id_with(0, "drop");
  std::vector<ui::Placement> anchors;
  bool combo_enabled = false;
  w.declare = [&](ui_testing::UiWindow& win) {
    ui::NodeStyle s;
    s.width = ui::SizeSpec::fill();
    s.height = ui::SizeSpec::fixed(30);
    s.padding = {20, 4};
    (void)ui::ui_add_node(win.ctx, row, s);
    const IconLayers icon{draw::icons::kBold};
    (void)icon_arrow_button(win.ctx, ui::ui_id(win.ctx, "bare"), icon, false);
    (void)icon_arrow_button(win.ctx, ui::ui_id(win.ctx, "arrow"), icon, true);
    anchors.push_back(split_button(win.ctx, ui::ui_id(win.ctx, "split"), icon, false, popup));
    (void)menu_button(win.ctx, ui::ui_id(win.ctx, "highlight"), "Highlight", icon, std::nullopt, false, popup);
    combo_box(win.ctx, ui::ui_id(win.ctx, "combo"), "Font Size", "11", 44, ui::ui_id_with(0, "combo popup"),
              combo_enabled);
    ui::ui_pop(win.ctx);
  };
  w.frame();
  // Without a rectangle of an earlier frame the anchor is the origin moved left by the popup's inset.
  EXPECT_EQ(anchors.front().anchor, (ui::Rect{-9, 0, -9, 0}));
  w.frame();
  const ui::Rect bare = *ui::ui_last_rect(w.ctx, ui::ui_id_with(row, "bare"));
  const ui::Rect arrow = *ui::ui_last_rect(w.ctx, ui::ui_id_with(row, "arrow"));
  EXPECT_FLOAT_EQ(bare.x1 - bare.x0, 22);
  EXPECT_FLOAT_EQ(arrow.x1 - arrow.x0, 32);
  EXPECT_TRUE(w.access(ui::ui_id_with(row, "arrow"))->disabled);
  const ui::Rect split = *ui::ui_last_rect(w.ctx, ui::ui_id_with(row, "split"));
  EXPECT_EQ(anchors.back().anchor, (ui::Rect{split.x0 - 9, split.y0, split.x1 - 9, split.y1}));
  const ui::Id highlight = ui::ui_id_with(row, "highlight");
  EXPECT_EQ(w.access(ui::ui_id_with(highlight, "button"))->label, "Highlight");
  EXPECT_EQ(w.access(ui::ui_id_with(highlight, "menu"))->label, "Highlight Options");

  // A disabled combo box ignores the press; an enabled one opens on it.
  const ui::Id combo = ui::ui_id_with(row, "combo");
  EXPECT_TRUE(w.access(combo)->disabled);
  w.click(w.centre(combo));
  EXPECT_FALSE(ui::ui_popup_is_open(w.ctx, ui::ui_id_with(0, "combo popup")));
  combo_enabled = true;
  w.frame();
  w.move(w.centre(combo));
  ui::ui_push_event(w.ctx, ui::event::PointerButton{w.now, ui::event::kPrimaryButton, true});
  w.frame();
  EXPECT_TRUE(ui::ui_popup_is_open(w.ctx, ui::ui_id_with(0, "combo popup")));
}

}  // namespace shell_test
}  // namespace
