// The transport card: while a recording is made, saved or played back, a card in the lower left corner
// of the page area with the status and the clock, the video picture of a playback, and the transport
// buttons. The card also paces the window's repaints while its clock runs. The media pipeline and the
// player are the recording subsystem's; the card reads them through `TransportState`.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"

namespace quillmere {

// "m:ss", with hours in front from one hour on ("h:mm:ss").
std::string duration_text(std::uint64_t ms);
// "m:ss" (or "h:mm:ss") into milliseconds; none for anything else.
std::optional<std::uint64_t> parse_clock(std::string_view text);

// How often the window repaints while the card shows; none when nothing moves.
std::optional<std::chrono::milliseconds> transport_repaint_interval(const AppState& state);

// The card's status line: the status and the elapsed time, or the position and the duration.
std::string transport_status(const AppState& state, std::chrono::steady_clock::time_point now);

// A clickable transport button under the current parent, keyed by its face and named for accessibility
// by the command table's label of the action; true when clicked.
bool transport_button(ui::UiContext& ui, std::string_view face, const TransportAction& action);

// A transport button's face and what it does.
struct TransportFace {
  std::string_view face;
  TransportAction action;
};
// Declares the buttons in order; the action of the last one clicked this frame, if any.
std::optional<TransportAction> pressed_transport(ui::UiContext& ui, std::span<const TransportFace> buttons);

// Moves the playback to the position.
void seek_playback(AppState& state, std::uint64_t ms);

// The saving step: while the recorder is saving, the pipeline is asked to complete the file; the
// recorder is idle once it has. A failure is the frame's.
[[nodiscard]] std::expected<void, std::string> finish_recording(AppState& state, bool force);

// Declares the card under the current parent (the page node) and runs the action clicked on it.
void build_transport_card(AppState& state, const FramePalette& palette);

// The frame's last recording step, after the page's input: the canvas told what the playback marks.
[[nodiscard]] std::expected<void, std::string> run_transport_frame(AppState& state);

}  // namespace quillmere
