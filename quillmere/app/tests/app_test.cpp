// The application's own small rules: window titles, the snapshot size, the frame scale, the key map and
// the user-event channel.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "quillmere/app/application.hpp"
#include "quillmere/app/commands/commands.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/services/window_title.hpp"

// These tests draw frames with the software GL driver, whose dynamic thread-local blocks sometimes sit
// where the sanitizer runtime guesses at a header of an old C library; the leak check then crashes at
// exit. Its blocks are left out of the leak check's roots, as the program itself does.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {
namespace app_test {

using namespace quillmere;

TEST(WindowTitle, SectionTitles) {
  struct Case {
    const char* section;
    std::optional<std::string_view> page;
    const char* title;
  };
  const Case cases[] = {
      {"/home/ann/Notes/Work.one", "Plan", "Plan \xC2\xB7 Work.one"},
      {"/home/ann/Notes/OneNote_RecycleBin/Notes.one", "Plan", "Plan (Read-Only - Recycle Bin) \xC2\xB7 Notes.one"},
      {"/home/ann/Notes/Work.one", "", "Untitled page \xC2\xB7 Work.one"},
      {"/home/ann/Notes/Work.one", std::nullopt, "Work.one"},
      {"/home/ann/Notes/OneNote_RecycleBin/Notes.one", std::nullopt, "Notes.one (Read-Only - Recycle Bin)"},
      // Only a whole component names the recycle bin.
      {"/home/ann/OneNote_RecycleBinX/Work.one", "Plan", "Plan \xC2\xB7 Work.one"},
  };
  for (const Case& c : cases) EXPECT_EQ(section_title(c.section, c.page), c.title) << c.section;
}

TEST(WindowTitle, TemporaryPageTitles) {
  struct Case {
    const char* text;
    const char* title;
  };
  const Case cases[] = {
      {"  Minutes\nmore", "Minutes \xC2\xB7 Temporary page"},
      {"", "Untitled \xC2\xB7 Temporary page"},
      {"   ", "Untitled \xC2\xB7 Temporary page"},
      {"Draft\r\nsecond", "Draft \xC2\xB7 Temporary page"},
      {"Line\vtab", "Line \xC2\xB7 Temporary page"},
  };
  for (const Case& c : cases) EXPECT_EQ(temporary_page_title(c.text), c.title) << c.text;
}

TEST(Snapshots, ScreenshotSizes) {
  EXPECT_EQ(parse_screenshot_size("800x600"), (std::pair{800.0f, 600.0f}));
  EXPECT_EQ(parse_screenshot_size("1440.5x900"), (std::pair{1440.5f, 900.0f}));
  for (const char* bad : {"800", "800xabc", "x600", "800x", "800x600x2", ""})
    EXPECT_FALSE(parse_screenshot_size(bad).has_value()) << bad;
}

TEST(Frame, ScaleKeepsTheSurfaceWithinTheLargestTexture) {
  EXPECT_FLOAT_EQ(frame_scale(1180, 760, 1.0f, 8192), 1.0f);
  EXPECT_FLOAT_EQ(frame_scale(5000, 1000, 1.0f, 4096), 4096.0f / 5000.0f);
  EXPECT_FLOAT_EQ(frame_scale(5000, 1000, 2.0f, 4096), 2.0f * 4096.0f / 5000.0f);
  EXPECT_FLOAT_EQ(frame_scale(0, 0, 1.5f, 4096), 1.5f);
}

TEST(Frame, LayersKeepTheirOrderAndThePageAreaIsScaledAndMovedByTheScroll) {
  const draw::LinearRgba paper{1, 1, 0.9f, 1};
  const draw::LinearRgba ink{0, 0, 0, 1};
  ui::PrimitiveBatch below;
  below.primitives.emplace_back(draw::primitive::Rect{{0, 0, 10, 10}, ink});
  ui::PrimitiveBatch above;
  above.primitives.emplace_back(draw::primitive::Rect{{1, 1, 2, 2}, ink});
  above.primitives.emplace_back(draw::primitive::Rect{{3, 3, 4, 4}, ink});
  std::vector<LayerDescription> descriptions;
  descriptions.emplace_back(below);
  descriptions.emplace_back(ui::Rect{100, 50, 300, 250});
  descriptions.emplace_back(above);
  PageLayerValues page;
  page.primitives.emplace_back(draw::primitive::Rect{{5, 5, 6, 6}, ink});
  page.zoom = 2;
  page.origin = {-40, -20};
  page.background = paper;

  const std::vector<draw::RenderLayer> layers = scaled_render_layers(descriptions, 1.5f, page);
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0].primitives.size(), 1u);
  EXPECT_EQ(layers[2].primitives.size(), 2u) << "the batch after the page stays after it";
  const draw::RenderLayer expected_batch = ui::ui_batch_to_layer(above, 1.5f);
  EXPECT_EQ(layers[2].scale, expected_batch.scale);
  EXPECT_EQ(layers[2].translation, expected_batch.translation);

  const draw::RenderLayer& area = layers[1];
  EXPECT_EQ(area.scale, 2.0f);
  EXPECT_EQ(area.translation, (draw::Point{150 - 40, 75 - 20})) << "the scroll plus the scaled corner";
  EXPECT_EQ(area.scissor, (draw::Rectangle{150, 75, 450, 375}));
  EXPECT_EQ(area.background, paper);
  ASSERT_EQ(area.primitives.size(), 2u) << "the paper, then the page";
  const auto* backdrop = std::get_if<draw::primitive::Rect>(&area.primitives[0]);
  ASSERT_NE(backdrop, nullptr);
  // The paper fills exactly the scissor once the layer's transform is applied.
  EXPECT_EQ(draw::layer_rect_to_pixels(area, backdrop->rect), *area.scissor);
  const auto* drawn = std::get_if<draw::primitive::Rect>(&area.primitives[1]);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->rect, (draw::Rectangle{5, 5, 6, 6}));

  // Without a page area, the batches alone; with two, each gets the page.
  std::vector<LayerDescription> two;
  two.emplace_back(ui::Rect{0, 0, 10, 10});
  two.emplace_back(ui::Rect{20, 0, 30, 10});
  const std::vector<draw::RenderLayer> both = scaled_render_layers(two, 1, page);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].primitives.size(), 2u);
  EXPECT_EQ(both[1].primitives.size(), 2u);
  EXPECT_TRUE(scaled_render_layers({}, 1, page).empty());
}

TEST(Commands, DefaultChords) {
  struct Case {
    const char* key;
    std::uint32_t modifiers;
    std::optional<Command> command;
  };
  const std::uint32_t ctrl = ui::kModifierControl;
  const Case cases[] = {
      {"c", ctrl, Command::Copy},
      {"C", ctrl, Command::Copy},
      {"x", ctrl, Command::Cut},
      {"v", ctrl, Command::Paste},
      {"z", ctrl, Command::Undo},
      {"Z", ctrl | ui::kModifierShift, Command::Redo},
      {"y", ctrl, Command::Redo},
      {"a", ctrl, Command::SelectAll},
      {"c", 0, std::nullopt},                           // typing
      {"c", ctrl | ui::kModifierAlt, std::nullopt},     // another chord
      {"j", ctrl, std::nullopt},                        // a chord of no command
      {"3", ctrl, Command::note_tag(2)},                // the note tags' own chords
      {"3", ctrl | ui::kModifierShift, std::nullopt},
      {"q", ctrl, Command::MarkRead},                   // the table's other chords
      {"=", ctrl | ui::kModifierShift, Command::toggle(ToggleKind::Superscript)},
      {"+", ctrl | ui::kModifierShift, Command::toggle(ToggleKind::Superscript)},
  };
  for (const Case& c : cases) EXPECT_EQ(command_for_key(std::string(c.key), c.modifiers), c.command) << c.key;
  EXPECT_EQ(command_for_key(draw::NamedKey::Enter, ctrl), std::nullopt);
  EXPECT_EQ(command_for_key(draw::NamedKey::ArrowLeft, ui::kModifierAlt), Command::Back);
  EXPECT_EQ(command_for_key(draw::NamedKey::F7, 0), Command::Spelling);
  EXPECT_EQ(command_for_key(draw::NamedKey::Escape, 0), std::nullopt);
  // F3 names no chord: it goes on to the find field, which takes it.
  EXPECT_EQ(command_for_key(draw::NamedKey::F3, 0), std::nullopt);
  EXPECT_EQ(command_for_key(draw::NamedKey::F3, ui::kModifierShift), std::nullopt);
}

}  // namespace app_test
}  // namespace
