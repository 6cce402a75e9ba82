// The transport card: its texts and buttons in every recorder state, how often it repaints, the last
// of two clicked skips, the seek field, and the card drawn while a playback plays.
#include <gtest/gtest.h>

#include <chrono>

#include "draw/render/gpu/tests/gpu_fixture.hpp"
#include "quillmere/app/views/page/transport.hpp"
#include "quillmere/app/tests/page_window.hpp"

namespace {
namespace transport_test {

using namespace quillmere;
using namespace quillmere::testing;
using namespace std::chrono_literals;

// A player whose clock the test sets; it records what it was asked to do.
class FakePlayer final : public Player {
 public:
  std::uint64_t position = 0;
  std::optional<std::uint64_t> duration = 300'000;
  bool is_playing = true;
  bool video = false;
  std::vector<std::uint64_t> seeks;
  bool stopped = false;

  std::uint64_t position_ms() const override { return position; }
  std::optional<std::uint64_t> duration_ms() const override { return duration; }
  bool playing() const override { return is_playing; }
  bool has_video() const override { return video; }
  std::optional<VideoPicture> frame;
  std::optional<VideoPicture> picture() const override { return frame; }
  void pause() override { is_playing = false; }
  void resume() override { is_playing = true; }
  void seek(std::uint64_t ms) override {
    seeks.push_back(ms);
    position = ms;
  }
  void stop() override { stopped = true; }
};

ui::Id card() { return ui::ui_id_with(page_node_id(), "transport"); }
ui::Id controls() { return ui::ui_id_with(card(), "controls"); }
ui::Id in_controls(std::string_view key) { return ui::ui_id_with(controls(), key); }

std::shared_ptr<FakePlayer> playing(PageWindow& window) {
  auto player = std::make_shared<FakePlayer>();
  window.state.transport.recorder = recorder::Playback{player, true, std::nullopt};
  return player;
}

// The faces of the card's buttons, in order.
std::vector<std::string> faces(const ui::UiContext& ui) {
  std::vector<std::string> out;
  const ui::UiNode* row = node_of(ui, controls());
  if (!row) return out;
  for (std::size_t child : row->children) {
    const ui::UiNode& node = ui.nodes[child];
    if (node.access && node.access->label) out.push_back(*node.access->label);
  }
  return out;
}

void click(PageWindow& window, ui::Id id) {
  const ui::UiNode* node = node_of(window.state.ui, id);
  ASSERT_NE(node, nullptr);
  window.move({(node->rect.x0 + node->rect.x1) / 2, (node->rect.y0 + node->rect.y1) / 2});
  window.button(true);
  window.button(false);
}

TEST(ClockTexts, DurationText) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0:00"},          {999, "0:00"},          {1'000, "0:01"},        {59'999, "0:59"},
      {60'000, "1:00"},     {90'000, "1:30"},       {599'000, "9:59"},      {3'599'999, "59:59"},
      {3'600'000, "1:00:00"}, {3'661'000, "1:01:01"}, {36'000'000, "10:00:00"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(duration_text(ms), text) << ms;
}

TEST(ClockTexts, ParseClock) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"1:30", 90'000},   {"0:00", 0},          {" 2:05 ", 125'000}, {"75:00", 4'500'000},
      {"1:01:01", 3'661'000},
      {"", std::nullopt}, {"1:3", std::nullopt}, {"1:60", std::nullopt}, {"90", std::nullopt},
      {"a:bc", std::nullopt}, {"1:30x", std::nullopt}, {":30", std::nullopt}, {"1:-3", std::nullopt},
      {"1:75:00", std::nullopt}, {"-1:30", std::nullopt},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(parse_clock(text), ms) << text;
  // Every duration text reads back to its whole seconds.
  for (std::uint64_t ms : {0ull, 61'000ull, 3'599'000ull, 3'600'000ull, 7'322'000ull})
    EXPECT_EQ(parse_clock(duration_text(ms)), ms);
}

TEST(TransportCard, TextsAndButtonsPerState) {
  struct Case {
    const char* name;
    std::function<void(PageWindow&)> set_up;
    std::string status;
    std::vector<std::string> buttons;
  };
  const std::vector<std::string> playback_buttons = {"Rewind 10 Minutes", "Rewind 10 Seconds", "Seek To",
                                                     "Fast Forward 10 Seconds", "Fast Forward 10 Minutes",
                                                     "See Playback", "Stop"};
  auto with_first = [&](std::string first) {
    std::vector<std::string> out{std::move(first)};
    out.insert(out.end(), playback_buttons.begin(), playback_buttons.end());
    return out;
  };
  const Case cases[] = {
      {"recording audio", [](PageWindow& w) { w.state.transport.recorder = recorder::Recording{false, nullptr, {}, {}}; },
       "Recording  0:00", {"Pause", "Seek To", "Stop"}},
      {"recording video", [](PageWindow& w) { w.state.transport.recorder = recorder::Recording{true, nullptr, {}, {}}; },
       "Recording video  0:00", {"Pause", "Seek To", "Stop"}},
      {"saving", [](PageWindow& w) {
         w.state.transport.recorder = recorder::Saving{true, [] { return std::expected<bool, std::string>(false); }, nullptr};
       }, "Saving video\u2026  0:00", {"Seek To", "Stop"}},
      {"playing", [](PageWindow& w) { playing(w)->position = 61'000; }, "1:01 / 5:00", with_first("Pause")},
      {"paused playback", [](PageWindow& w) { playing(w)->is_playing = false; }, "0:00 / 5:00", with_first("Pause")},
      {"unknown duration", [](PageWindow& w) { playing(w)->duration.reset(); }, "0:00 / 0:00", with_first("Pause")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageWindow window(page_of_lines({"Notes"}));
    c.set_up(window);
    window.frame();
    window.frame();
    EXPECT_EQ(transport_status(window.state, window.state.ui.now), c.status);
    EXPECT_EQ(faces(window.state.ui), c.buttons);
    const ui::UiNode* shown = node_of(window.state.ui, card());
    ASSERT_NE(shown, nullptr);
    // An audio playback and every recording show no picture: twice the text size and the padding.
    EXPECT_FLOAT_EQ(shown->rect.y1 - shown->rect.y0, 2 * window.state.ui.theme.text_size + 16);
    EXPECT_FLOAT_EQ(shown->rect.x0 - window.page_rect().x0, 16);
    EXPECT_FLOAT_EQ(window.page_rect().y1 - shown->rect.y1, 16);
  }
}

TEST(TransportCard, AVideoPlaybackShowsItsPictureAboveTheControls) {
  PageWindow window(page_of_lines({"Notes"}));
  auto player = playing(window);
  player->video = true;
  player->frame = draw::testing::solid_picture(160, 90, {40, 80, 120, 255});
  window.frame();
  window.frame();
  const ui::UiNode* shown = node_of(window.state.ui, card());
  const ui::UiNode* picture = node_of(window.state.ui, ui::ui_id_with(card(), "picture"));
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(picture, nullptr);
  EXPECT_FLOAT_EQ(shown->rect.y1 - shown->rect.y0, 2 * window.state.ui.theme.text_size + 16 + 90 + 6);
  EXPECT_FLOAT_EQ(picture->rect.x1 - picture->rect.x0, 160);
  EXPECT_LT(picture->rect.y1, node_of(window.state.ui, controls())->rect.y0 + 0.5f);
}

TEST(TransportCard, APausedRecordingShowsPausedAndResumes) {
  PageWindow window(page_of_lines({"Notes"}));
  auto started = canvas::start_page_recording(*window.state.canvas, "Recording", std::chrono::steady_clock::now());
  ASSERT_TRUE(started.recording.has_value());
  window.state.transport.recorder = recorder::Recording{false, nullptr, {}, {}};
  window.frame();
  window.frame();
  click(window, in_controls("Pause"));
  window.frame();
  window.frame();
  EXPECT_TRUE(transport_status(window.state, window.state.ui.now).starts_with("Paused  "));
  // The first button's face reads "Resume"; it is named for accessibility by its command, Pause.
  EXPECT_NE(node_of(window.state.ui, in_controls("Resume")), nullptr);
  EXPECT_EQ(faces(window.state.ui).front(), "Pause");
  EXPECT_EQ(transport_repaint_interval(window.state), 250ms);
}

TEST(TransportCard, RepaintPacing) {
  struct Case {
    const char* name;
    std::function<void(PageWindow&)> set_up;
    std::optional<std::chrono::milliseconds> every;
  };
  const Case cases[] = {
      {"idle", [](PageWindow&) {}, std::nullopt},
      {"recording", [](PageWindow& w) { w.state.transport.recorder = recorder::Recording{true, nullptr, {}, {}}; }, 250ms},
      {"saving", [](PageWindow& w) { w.state.transport.recorder = recorder::Saving{false, [] { return std::expected<bool, std::string>(false); }, nullptr}; }, 100ms},
      {"playing audio", [](PageWindow& w) { playing(w); }, 250ms},
      {"playing video", [](PageWindow& w) { playing(w)->video = true; }, 66ms},
      {"paused video", [](PageWindow& w) {
         auto player = playing(w);
         player->video = true;
         player->is_playing = false;
       }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageWindow window(page_of_lines({"Notes"}));
    c.set_up(window);
    EXPECT_EQ(transport_repaint_interval(window.state), c.every);
    window.frame();
    const std::optional<ui::Instant> deadline = window.state.ui.repaint_deadline;
    if (c.every) {
      ASSERT_TRUE(deadline.has_value());
      EXPECT_LE(*deadline - window.state.ui.now, *c.every);
    }
  }
}

TEST(TransportCard, TwoSkipsInAFrameRunOnlyTheLater) {
  PageWindow window(page_of_lines({"Notes"}));
  auto player = playing(window);
  player->position = 120'000;
  window.frame();
  window.frame();
  click(window, in_controls("\u221210 s"));
  click(window, in_controls("+10 min"));
  window.frame();
  EXPECT_EQ(player->seeks, std::vector<std::uint64_t>{300'000});  // +600 s, held at the duration
}

TEST(TransportCard, SeekingToTypedTime) {
  struct Case {
    const char* typed;
    std::vector<std::uint64_t> seeks;
  };
  const Case cases[] = {{"1:30", {90'000}}, {"1:3x", {}}, {"", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    PageWindow window(page_of_lines({"Notes"}));
    auto player = playing(window);
    player->position = 5'000;
    window.frame();
    window.frame();
    click(window, in_controls("clock"));
    window.frame();
    const ui::Id seek = ui::ui_id_with(card(), "seek");
    EXPECT_TRUE(window.state.transport.seeking);
    EXPECT_EQ(window.state.ui.focused, seek);
    EXPECT_NE(node_of(window.state.ui, seek), nullptr);
    for (char ch : std::string(c.typed)) window.push(ui::event::Key{std::string(1, ch), std::string(1, ch), false});
    window.frame();
    EXPECT_EQ(window.state.transport.seek_text, c.typed);
    window.push(ui::event::Key{std::nullopt, draw::NamedKey::Enter, false});
    window.frame();
    EXPECT_EQ(player->seeks, c.seeks);
    EXPECT_EQ(player->position, c.seeks.empty() ? 5'000u : c.seeks.back());
    EXPECT_FALSE(window.state.transport.seeking);
    EXPECT_EQ(window.state.ui.focused, page_node_id());
    window.frame();
    EXPECT_EQ(node_of(window.state.ui, seek), nullptr);
  }
}

TEST(TransportCard, EscapeLeavesThePositionAndStopEndsThePlayback) {
  PageWindow window(page_of_lines({"Notes"}));
  auto player = playing(window);
  window.frame();
  window.frame();
  click(window, in_controls("clock"));
  window.frame();
  window.push(ui::event::Key{std::string("2"), std::string("2"), false});
  window.push(ui::event::Key{std::nullopt, draw::NamedKey::Escape, false});
  window.frame();
  EXPECT_TRUE(player->seeks.empty());
  EXPECT_FALSE(window.state.transport.seeking);
  EXPECT_EQ(window.state.ui.focused, page_node_id());

  click(window, in_controls("see"));
  window.frame();
  EXPECT_FALSE(std::get<recorder::Playback>(window.state.transport.recorder).follow);
  click(window, in_controls("Stop"));
  window.frame();
  EXPECT_TRUE(player->stopped);
  EXPECT_TRUE(std::holds_alternative<recorder::Idle>(window.state.transport.recorder));
}

TEST(TransportCard, ASavingFailureEndsTheFrame) {
  PageWindow window(page_of_lines({"Notes"}));
  window.state.transport.recorder = recorder::Saving{false, [] { return std::expected<bool, std::string>(std::unexpected("disk full")); }, nullptr};
  auto built = build_frame_ui(window.state, 1, window.size);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error(), "Couldn't finish the recording: disk full");
  EXPECT_TRUE(std::holds_alternative<recorder::Idle>(window.state.transport.recorder));
}

TEST(TransportCard, DrawnWhilePlaying) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    PageWindow window(page_of_lines({"Notes taken while recording"}));
    window.size = {680, 240};
    apply_theme(window.state, dark);
    playing(window)->position = 83'000;
    window.frame();
    window.frame();
    EXPECT_TRUE(draw::testing::matches_reference(std::string("transport-playing-") + (dark ? "dark" : "light"),
                                                 window.drawn(), 300, "../app"));
  }
}

}  // namespace transport_test
}  // namespace
