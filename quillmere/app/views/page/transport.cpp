// Index
//   clock texts
//   actions and the saving step
//   the card
#include "quillmere/app/views/page/transport.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "onestore/onestore.hpp"
#include "quillmere/app/views/page/controls.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/services/page/recorder.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/state/ids.hpp"

namespace quillmere {

namespace transport_detail {

using namespace std::chrono_literals;

std::optional<std::uint64_t> digits(std::string_view text, std::size_t most) {
  if (text.empty() || text.size() > most) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool recording_runs(const AppState& state) {
  if (!state.canvas || !state.canvas->editor.recording) return true;
  return !state.canvas->editor.recording->paused.has_value();
}

std::uint64_t recording_ms(const AppState& state, std::chrono::steady_clock::time_point now) {
  if (!state.canvas) return 0;
  return canvas::recording_elapsed_ms(state.canvas->editor, now).value_or(0);
}

}  // namespace transport_detail

// --- Clock texts ---

std::string duration_text(std::uint64_t ms) {
  const std::uint64_t seconds = ms / 1000;
  const std::uint64_t hours = seconds / 3600;
  char text[40];
  if (hours > 0)
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(hours),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  return text;
}

std::optional<std::uint64_t> parse_clock(std::string_view text) {
  using namespace transport_detail;
  text = trimmed(text);
  const std::size_t last = text.rfind(':');
  if (last == std::string_view::npos || text.size() - last != 3) return std::nullopt;
  const std::optional<std::uint64_t> seconds = digits(text.substr(last + 1), 2);
  if (!seconds || *seconds >= 60) return std::nullopt;
  const std::string_view front = text.substr(0, last);
  std::optional<std::uint64_t> minutes;
  std::uint64_t hours = 0;
  if (const std::size_t first = front.find(':'); first != std::string_view::npos) {
    const std::optional<std::uint64_t> h = digits(front.substr(0, first), 6);
    minutes = digits(front.substr(first + 1), 2);
    if (!h || !minutes || front.size() - first != 3 || *minutes >= 60) return std::nullopt;
    hours = *h;
  } else {
    minutes = digits(front, 6);
  }
  if (!minutes) return std::nullopt;
  return ((hours * 60 + *minutes) * 60 + *seconds) * 1000;
}

std::optional<std::chrono::milliseconds> transport_repaint_interval(const AppState& state) {
  using namespace std::chrono_literals;
  return std::visit(onestore::overloaded{
                        [](const recorder::Idle&) -> std::optional<std::chrono::milliseconds> { return std::nullopt; },
                        [](const recorder::Recording&) -> std::optional<std::chrono::milliseconds> { return 250ms; },
                        [](const recorder::Saving&) -> std::optional<std::chrono::milliseconds> { return 100ms; },
                        [](const recorder::Playback& playback) -> std::optional<std::chrono::milliseconds> {
                          if (!playback.player || !playback.player->playing()) return std::nullopt;
                          return playback.player->has_video() ? 66ms : 250ms;
                        },
                    },
                    state.transport.recorder);
}

std::string transport_status(const AppState& state, std::chrono::steady_clock::time_point now) {
  using namespace transport_detail;
  return std::visit(onestore::overloaded{
                        [](const recorder::Idle&) { return std::string(); },
                        [&](const recorder::Recording& recording) {
                          const char* status = !recording_runs(state) ? "Paused"
                                               : recording.video     ? "Recording video"
                                                                     : "Recording";
                          return std::string(status) + "  " + duration_text(recording_ms(state, now));
                        },
                        [&](const recorder::Saving& saving) {
                          return std::string(saving.video ? "Saving video\u2026" : "Saving audio\u2026") + "  " +
                                 duration_text(recording_ms(state, now));
                        },
                        [](const recorder::Playback& playback) {
                          if (!playback.player) return std::string();
                          return duration_text(playback.player->position_ms()) + " / " +
                                 duration_text(playback.player->duration_ms().value_or(0));
                        },
                    },
                    state.transport.recorder);
}

// --- Actions and the saving step ---

void seek_playback(AppState& state, std::uint64_t ms) {
  if (auto* playback = std::get_if<recorder::Playback>(&state.transport.recorder))
    if (playback->player) playback->player->seek(ms);
}

std::expected<void, std::string> finish_recording(AppState& state, bool force) {
  auto* saving = std::get_if<recorder::Saving>(&state.transport.recorder);
  if (!saving) return {};
  if (saving->job) return place_finished_recording(state, force);
  if (!saving->finish) {
    state.transport.recorder = recorder::Idle{};
    return {};
  }
  auto done = saving->finish();
  if (!done) {
    state.transport.recorder = recorder::Idle{};
    return std::unexpected("Couldn't finish the recording: " + done.error());
  }
  if (*done || force) state.transport.recorder = recorder::Idle{};
  return {};
}

// --- The card ---

namespace transport_detail {

struct CardParts {
  std::optional<TransportAction> clicked;  // the last one clicked wins
};

void press_any(ui::UiContext& ui, std::span<const TransportFace> faces, CardParts& parts) {
  if (const std::optional<TransportAction> pressed = pressed_transport(ui, faces)) parts.clicked = pressed;
}

// The seek field in the clock's place. Enter and Escape end it and go no further; Enter seeks first.
void seek_field(AppState& state) {
  ui::UiContext& ui = state.ui;
  TransportState& transport = state.transport;
  const ui::Id id = seek_id();
  const std::optional<draw::NamedKey> ended = take_field_end(ui, id);
  const float size = ui.theme.text_size;
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fixed(6 * size);
  style.height = ui::SizeSpec::fixed(2 * size);
  style.padding = {6, 0};
  style.radius = 4;
  style.background = ui.theme.field_background;
  style.border_color = ui.theme.border;
  (void)ui::ui_text_field(ui, id, transport.seek_text, "m:ss", style);
  if (!ended) return;
  if (*ended == draw::NamedKey::Enter)
    if (const std::optional<std::uint64_t> ms = parse_clock(transport.seek_text))
      seek_playback(state, *ms);
  transport.seeking = false;
  transport.seek_text.clear();
  ui::ui_focus(ui, page_node_id());
}

void clock(AppState& state, const std::string& text, bool playback) {
  ui::UiContext& ui = state.ui;
  const ui::Id id = ui::ui_id(ui, "clock");
  const ui::UiResponse response = ui::ui_response(ui, id);
  if (playback && response.clicked) run_transport_action(state, {TransportKind::SeekTo, 0});
  if (playback && state.transport.seeking) {
    seek_field(state);
    return;
  }
  ui::NodeStyle style;
  style.text = text;
  style.width = ui::SizeSpec::content(1);
  style.height = ui::SizeSpec::fixed(24);
  style.padding = {6, 0};
  style.radius = 4;
  style.role = ui::access_role::Button;
  if (playback) {
    style.flags = ui::node_flag::clickable;
    style.hover_background = ui.theme.background_tone1;
  }
  ui::ui_add_node(ui, id, style);
  if (ui::AccessNode* node = ui::ui_node_access(ui, id)) {
    // The command's label without its dialog mark.
    std::string_view label = command_label(Command::transport({TransportKind::SeekTo, 0}));
    while (label.ends_with("\u2026")) label.remove_suffix(std::string_view("\u2026").size());
    node->label = std::string(label);
    node->value = text;
  }
  ui::ui_pop(ui);
}

}  // namespace transport_detail

std::optional<TransportAction> pressed_transport(ui::UiContext& ui, std::span<const TransportFace> buttons) {
  std::optional<TransportAction> pressed;
  for (const TransportFace& button : buttons)
    if (transport_button(ui, button.face, button.action)) pressed = button.action;
  return pressed;
}

bool transport_button(ui::UiContext& ui, std::string_view face, const TransportAction& action) {
  TextButtonLook look = card_button_look(ui.theme);
  look.access_label = command_label(Command::transport(action));
  return text_button(ui, ui::ui_id(ui, face), face, look).clicked;
}

void build_transport_card(AppState& state, const FramePalette&) {
  using namespace transport_detail;
  TransportState& transport = state.transport;
  if (std::holds_alternative<recorder::Idle>(transport.recorder)) {
    transport.seeking = false;
    return;
  }
  ui::UiContext& ui = state.ui;
  if (const std::optional<std::chrono::milliseconds> every = transport_repaint_interval(state))
    ui::ui_repaint_after(ui, *every);
  const std::optional<ui::Rect> area = ui::ui_last_rect(ui, page_node_id());
  if (!area) return;

  const auto* playback = std::get_if<recorder::Playback>(&transport.recorder);
  const Player* player = playback ? playback->player.get() : nullptr;
  const std::optional<VideoPicture> picture = player ? player->picture() : std::nullopt;
  const float text_size = ui.theme.text_size;
  const float height = 2 * text_size + 16 + (picture ? static_cast<float>(picture->height()) + 6 : 0);
  // A seek field that lost the keyboard focus ends the seeking.
  if (transport.seeking && ui.focused != seek_id()) transport.seeking = false;

  ui::NodeStyle card = card_style(ui.theme);
  card.width = ui::SizeSpec::fit_children(1);
  card.height = ui::SizeSpec::fixed(height);
  card.radius = 8;
  card.overlay_offset = {16, (area->y1 - area->y0) - 16 - height};
  ui::ui_add_node(ui, card_id(), card);

  if (picture) {
    ui::NodeStyle frame;
    frame.image = &*picture;
    frame.width = ui::SizeSpec::fixed(static_cast<float>(picture->width()));
    frame.height = ui::SizeSpec::fixed(static_cast<float>(picture->height()));
    ui::ui_leaf(ui, ui::IdKey::of("picture"), frame);
  }

  ui::NodeStyle controls;
  controls.width = ui::SizeSpec::fit_children(1);
  controls.height = ui::SizeSpec::fixed(2 * text_size);
  controls.gap = 6;
  ui::ui_add_node(ui, ui::ui_id(ui, "controls"), controls);
  CardParts parts;
  const bool recording = std::holds_alternative<recorder::Recording>(transport.recorder);
  std::optional<std::string_view> first;
  if (recording) first = recording_runs(state) ? "Pause" : "Resume";
  else if (player) first = player->playing() ? "Pause" : "Play";
  std::vector<TransportFace> leading;
  if (first) leading.push_back({*first, {TransportKind::Pause, 0}});
  if (player) {
    leading.push_back({"\u221210 min", {TransportKind::Skip, -600}});
    leading.push_back({"\u221210 s", {TransportKind::Skip, -10}});
  }
  const std::string status = transport_status(state, ui.now);
  press_any(ui, leading, parts);
  clock(state, status, player != nullptr);
  if (player) {
    const TransportFace skips[] = {{"+10 s", {TransportKind::Skip, 10}}, {"+10 min", {TransportKind::Skip, 600}}};
    press_any(ui, skips, parts);
    if (check_box(ui, ui::ui_id(ui, "see"), "See Playback", playback->follow).clicked)
      parts.clicked = TransportAction{TransportKind::SeePlayback, 0};
  }
  const TransportFace stop[] = {{"Stop", {TransportKind::Stop, 0}}};
  press_any(ui, stop, parts);
  ui::ui_pop(ui);
  ui::ui_pop(ui);

  if (parts.clicked) run_transport_action(state, *parts.clicked);
}

std::expected<void, std::string> run_transport_frame(AppState& state) {
  if (!state.canvas) return {};
  // While the page follows a recording of its own, the note written last before the playback position
  // is marked; otherwise nothing is.
  std::optional<canvas::PlaybackHighlight> marked;
  const auto* playback = std::get_if<recorder::Playback>(&state.transport.recorder);
  if (playback && playback->follow && playback->recording && playback->player) {
    const std::uint64_t at = std::min<std::uint64_t>(playback->player->position_ms(), UINT32_MAX);
    marked = canvas::playback_paragraph_range(*state.canvas, playback->recording->id, static_cast<std::uint32_t>(at));
  }
  record_outcome(state, canvas::set_playback_highlight(*state.canvas, std::move(marked)));
  return {};
}

}  // namespace quillmere
