// The application handler the event loop runs: the first window built once, window events turned into
// the toolkit's input and the frames they call for, user events from other threads applied, the time
// the loop may sleep, and closing. Everything runs on the UI thread.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/main_window.hpp"

namespace quillmere {

struct AppHandler {
  EventLoop* loop = nullptr;
  EventProxy proxy;
  std::unique_ptr<AppState> state;
  // Taken on the first resume.
  std::optional<StartState> start;
  std::optional<LaunchBundle> launch;
  std::optional<std::filesystem::path> settings_path;
  std::vector<std::string> open_paths;  // from the command line, then from later starts until the window exists
  std::vector<ReplayStep> early_replay;  // a script's steps that came before the window, applied once it exists
  std::optional<std::string> screenshot_prefix;
  // The failure `main` reports after the loop ends.
  std::optional<std::string> failure;
};

// The first resume: the state built, the paths opened, or in snapshot mode the two automatic snapshots
// taken and the loop ended.
void resumed_handler(AppHandler& handler);
void window_event_handler(AppHandler& handler, const WindowEvent& event);
void user_event_handler(AppHandler& handler, UserEvent event);
// The deadline the loop may sleep until; none: until the next event.
std::optional<Instant> about_to_wait(AppHandler& handler);

// The automatic snapshots: the window drawn light and dark at QUILLMERE_SCREENSHOT_SIZE (default 1440 ×
// 900 points) and written to PREFIX-light.png and PREFIX-dark.png.
[[nodiscard]] std::expected<void, std::string> automatic_snapshots(AppState& state, const std::string& prefix);
// "WIDTHxHEIGHT" in points; none for a text that is not that.
std::optional<std::pair<float, float>> parse_screenshot_size(std::string_view text);

// Runs the loop until it is asked to exit.
void run_event_loop(AppHandler& handler);

}  // namespace quillmere
