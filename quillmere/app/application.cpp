// The application handler.
//
// Index
//   the first resume and the automatic snapshots
//   window events
//   user events
//   waiting
//   the loop
#include "quillmere/app/application.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "onestore/onestore.hpp"
#include "quillmere/app/accessibility.hpp"
#include "quillmere/app/commands/appearance.hpp"
#include "quillmere/app/commands/commands.hpp"
#include "quillmere/app/services/handoff.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/jobs/drain.hpp"
#include "quillmere/app/views/page/placeholder.hpp"
#include "quillmere/app/services/jobs/prefetch.hpp"
#include "quillmere/app/views/body/tab_row.hpp"
#include "quillmere/app/commands/closing.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/views/dialogs/options.hpp"
#include "quillmere/app/services/dropped.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/services/history/navigation.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/commands/rename.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/page_list/page_list.hpp"
#include "quillmere/app/views/palette/palette.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/views/sync/sync_popup.hpp"
#include "quillmere/app/services/update/check.hpp"
#include "quillmere/app/services/update/update_loop.hpp"
#include "quillmere/app/commands/update_reply.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/app/views/server/server_dialog.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/start/open_target.hpp"
#include "quillmere/surface/input_trace.hpp"
#include "quillmere/window/input_trace.hpp"

namespace quillmere {

namespace application_detail {

// The points a mouse wheel's notch scrolls.
constexpr float kPointsPerNotch = 32;

void apply_replay(AppHandler& handler, ReplayPost post);
void zoom_at_pointer(AppState& state, float factor);

void report(const std::expected<void, std::string>& result) {
  if (!result) std::fprintf(stderr, "%s\n", result.error().c_str());
}

// Every picture of the shown page has its result and every art entry a render for the theme.
bool pictures_settled(const canvas::PageCanvas& canvas, bool dark) {
  if (!canvas.pictures) return true;
  for (const auto& [id, picture] : canvas.pictures->set.pictures)
    if (picture.pending) return false;
  for (const auto& [id, entry] : canvas.pictures->set.template_art) {
    const canvas::ArtSlot& slot = dark ? entry.dark : entry.light;
    if (slot.pending || !slot.ready) return false;
  }
  return true;
}

// Builds frames until nothing moves, the page's pictures are in and the notebook's sections have been
// synced once, or two seconds have passed.
std::expected<void, std::string> settle_frames(AppState& state) {
  const Instant until = Clock::now() + std::chrono::seconds(2);
  const canvas::PageColors colors = page_colors(state);
  for (;;) {
    // Known before the frame is built, so that its sync button shows them.
    const bool known = sync_states_known(state);
    if (auto built = frame_update(state); !built) return built;
    canvas::request_visible_pictures(*state.canvas, colors.background, colors.text, canvas::WakeHandle{});
    const bool settled = known && !state.ui.animating && !state.edit_in_flight &&
                         pictures_settled(*state.canvas, colors.background.r < 0.5f);
    if (settled || Clock::now() >= until) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
}

// How long the first frame waits for what the command line's paths open.
constexpr std::chrono::milliseconds kStartOpeningWait{1500};

// The first frame shows the notebook the command line named rather than the empty window it would
// replace a moment later: the start waits for the opening's result, then for the visible pictures its
// page waits for, kStartOpeningWait in all. The location job lays the page out meanwhile: the loop does
// not hold the layout lock yet.
void wait_for_start_opening(AppState& state) {
  WorkerState& workers = state.workers;
  const JobInstant until = JobClock::now() + kStartOpeningWait;
  const auto answered = [&] {
    drain_job_results(workers, dialog_failure_report());
    return location_under_way(workers) == nullptr || workers.pending_switch || workers.pending_library;
  };
  while (!answered()) {
    if (JobClock::now() >= until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (auto taken = take_up_pending_library(state); !taken) std::fprintf(stderr, "%s\n", taken.error().c_str());
  while (!page_switch_due(state) && JobClock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void focus_title_outline(AppState& state) {
  for (const canvas::EditableOutline& outline : state.canvas->editor.outlines)
    if (outline.title) {
      (void)canvas::focus_outline(state.canvas->editor, outline.identity);
      return;
    }
}

}  // namespace application_detail

// --- The first resume ---

std::optional<std::pair<float, float>> parse_screenshot_size(std::string_view text) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto number = [](std::string_view part) -> std::optional<float> {
    if (part.empty()) return std::nullopt;
    std::string owned(part);
    char* end = nullptr;
    const float value = std::strtof(owned.c_str(), &end);
    if (end != owned.c_str() + owned.size() || !std::isfinite(value)) return std::nullopt;
    return value;
  };
  const auto width = number(text.substr(0, x));
  const auto height = number(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

std::expected<void, std::string> automatic_snapshots(AppState& state, const std::string& prefix) {
  using namespace application_detail;
  float width = 1440, height = 900;
  if (const char* size = std::getenv("QUILLMERE_SCREENSHOT_SIZE")) {
    const auto parsed = parse_screenshot_size(size);
    if (!parsed) return std::unexpected(std::string("QUILLMERE_SCREENSHOT_SIZE must be WIDTHxHEIGHT in points."));
    std::tie(width, height) = *parsed;
  }
  if (!(width > 0) || !(height > 0))
    return std::unexpected(std::string("QUILLMERE_SCREENSHOT_SIZE must be WIDTHxHEIGHT in points."));
  const float scale = std::min(static_cast<float>(max_texture_dimension(state.surface)) / std::max(width, height), 2.0f);
  const auto pixels = [&](float points) { return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(points * scale)); };
  state.snapshot_size = std::pair{pixels(width), pixels(height)};
  state.snapshot_scale = scale;
  state.surface.size = {state.snapshot_size->first, state.snapshot_size->second};
  draw::reset_atlas(state.renderer);
  record_outcome(state, canvas::set_scale_factor(*state.canvas, scale));
  state.frame_scale = scale;
  focus_title_outline(state);
  for (const bool dark : {false, true}) {
    state.window->set_theme(dark);
    apply_theme(state, dark);
    if (auto settled = settle_frames(state); !settled) return settled;
    if (auto saved = save_snapshot(state, prefix + (dark ? "-dark.png" : "-light.png")); !saved) return saved;
  }
  return {};
}

void resumed_handler(AppHandler& handler) {
  if (handler.state) return;
  if (!handler.start || !handler.launch) {
    std::fprintf(stderr, "The window opens once\n");
    std::abort();
  }
  StartState start = std::move(*handler.start);
  handler.start.reset();
  LaunchBundle launch = std::move(*handler.launch);
  handler.launch.reset();
  // A notebook folder on the command line joins the notebook list and becomes its current notebook.
  for (const std::string& path : handler.open_paths) {
    const std::optional<OpenTarget> target = classify_open_path(path);
    const auto* folder = target ? std::get_if<open_target::NotebookFolder>(&*target) : nullptr;
    if (folder == nullptr) continue;
    if (auto remembered = remember_path(start, folder->folder); !remembered)
      std::fprintf(stderr, "Cannot open %s: %s\n", folder->folder.string().c_str(), diagnostic(remembered.error()).c_str());
  }
  const bool snapshot_mode = handler.screenshot_prefix.has_value();
  const bool replaying = std::getenv("QUILLMERE_REPLAY") != nullptr;
  // A notebook folder is the start request's own (it was made the current notebook): only a section named
  // in it, or a path of another kind, is opened once the window is there.
  std::optional<std::string> current;
  if (const auto* list = std::get_if<NotebookListStart>(&start)) current = list->current;
  const bool opens_paths = !snapshot_mode || replaying;
  // A section file on its own opens as soon as the window is made, its reading beside the GPU's set-up;
  // one the start lists is the start's to read, and the rest open once the state is built.
  std::vector<std::string> at_once;
  const auto* list = std::get_if<NotebookListStart>(&start);
  const auto listed = [&](const std::string& path) {
    return list != nullptr && (list->current == path || std::ranges::find(list->notebooks, path) != list->notebooks.end());
  };
  if (opens_paths)
    for (const std::string& path : handler.open_paths) {
      const std::optional<OpenTarget> target = names_server_place(path) ? std::nullopt : classify_open_path(path);
      if (target && std::holds_alternative<open_target::LooseSection>(*target) && !listed(path)) at_once.push_back(path);
    }
  std::erase_if(handler.open_paths, [&](const std::string& path) { return std::ranges::find(at_once, path) != at_once.end(); });
  auto built = create_main_window(std::move(start), std::move(launch), handler.settings_path, snapshot_mode,
                                  *handler.loop, handler.proxy, at_once);
  if (!built) {
    handler.failure = built.error();
    handler.loop->request_exit();
    return;
  }
  if (opens_paths) {
    handler.state = std::move(*built);
    std::vector<std::string> paths = std::move(handler.open_paths);
    handler.open_paths.clear();
    for (const std::string& path : paths) {
      const std::optional<OpenTarget> target = names_server_place(path) ? std::nullopt : classify_open_path(path);
      const auto* folder = target ? std::get_if<open_target::NotebookFolder>(&*target) : nullptr;
      if (folder != nullptr && !folder->section && folder->folder.string() == current) continue;
      open_path_in_background(*handler.state, path);
    }
    application_detail::wait_for_start_opening(*handler.state);
    std::vector<ReplayStep> early = std::move(handler.early_replay);
    handler.early_replay.clear();
    for (ReplayStep& step : early) {
      if (!handler.state) break;  // a quit among them
      application_detail::apply_replay(handler, std::move(step));
    }
    return;
  }
  if (auto taken = automatic_snapshots(**built, *handler.screenshot_prefix); !taken) handler.failure = taken.error();
  handler.loop->request_exit();
}

// --- Window events ---

namespace application_detail {

void run_frame(AppState& state) { report(frame_update(state)); }

// A touchpad's scroll may swipe through the history: it starts only over the page, when the page cannot
// scroll sideways.
void swipe_navigation(AppState& state, ScrollPhase phase, float dx, float dy) {
  const auto area = ui::ui_last_rect(state.ui, page_node_id());
  const draw::Point p = state.pointer;
  const bool over_page = area && p.x >= area->x0 && p.y >= area->y0 && p.x < area->x1 && p.y < area->y1;
  const canvas::ScrollRange extent = canvas::page_extent(*state.canvas);
  const bool may_start = over_page && extent.min_x == extent.max_x;
  const SwipeStep step = track_swipe(state.swipe, phase, dx, dy, may_start, Clock::now());
  if (step == SwipeStep::None) return;
  step_navigation(state, step == SwipeStep::Forward);
  request_redraw(state);
}

// The window's input before the toolkit sees it: the pointer remembered, then handed on.
void handle_window_input(AppState& state, ui::UiEvent event) {
  if (const auto* move = std::get_if<ui::event::PointerMoved>(&event)) state.pointer = move->position;
  finish_rename_on_press(state, event);
  // A chord of the key map runs its command after the frame; the key goes no further.
  if (const auto* key = std::get_if<ui::event::Key>(&event)) {
    // Escape while a section tab or a page row is dragged sends it back to its slot.
    if (key->key == ui::UiKey{ui::NamedKey::Escape} && (cancel_tab_drag(state) || cancel_page_drag(state))) return;
    if (palette_takes_key(state, key->key, state.ui.modifiers)) {
      ui::ui_push_event(state.ui, std::move(event));
      request_redraw(state);
      return;
    }
    // A shortcut row of the options dialog waiting for its chord takes the key before the key map.
    if (capture_shortcut_key(state, key->key, state.ui.modifiers)) return;
    if (const std::optional<Command> command = command_for_key(key->key, state.ui.modifiers)) {
      state.outcomes.emplace_back(action::Run{*command});
      request_redraw(state);
      return;
    }
  }
  ui::ui_push_event(state.ui, std::move(event));
  request_redraw(state);
}

}  // namespace application_detail

namespace application_detail {

// A file dropped on the window: a read-only page takes nothing; a canvas refusal is only told, as the
// drop has no one else to answer to.
void drop_file(AppState& state, const std::filesystem::path& path) {
  if (page_is_read_only(state)) return;
  if (auto put = insert_dropped_file(state, path); !put) tell_failure("Couldn't insert the file", put.error());
  request_redraw(state);
}

}  // namespace application_detail

void window_event_handler(AppHandler& handler, const WindowEvent& event) {
  using namespace application_detail;
  if (std::holds_alternative<window_event::Woken>(event)) {
    for (UserEvent& posted : handler.proxy.take()) user_event_handler(handler, std::move(posted));
    return;
  }
  if (!handler.state) {
    if (std::holds_alternative<window_event::CloseRequested>(event)) close_application(handler.state.get(), *handler.loop);
    return;
  }
  if (std::getenv("QUILLMERE_TRACE_INPUT") != nullptr)
    if (const std::optional<std::string> traced = traced_event(event)) trace_input(*traced);
  AppState& state = *handler.state;
  const float scale = state.window->scale_factor();
  const ui::event::Pressure no_pressure{};
  std::visit(
      onestore::overloaded{
          [&](const window_event::Resized& resized) {
            if (resized.width != 0 && resized.height != 0) resize_surface(state.surface, resized.width, resized.height);
            note_window_placement(state);
            run_frame(state);
          },
          [&](const window_event::CloseRequested&) { close_application(handler.state.get(), *handler.loop); },
          [&](const window_event::FocusChanged& focus) {
            state.focused = focus.focused;
            state.ui.window_active = focus.focused;
            record_outcome(state, canvas::set_window_focused(*state.canvas, focus.focused));
            if (!focus.focused) flush_section_queue(state, std::chrono::milliseconds(0));
            request_redraw(state);
          },
          [&](const window_event::KeyInput& key) {
            if (key.synthetic || !key.pressed) return;
            handle_window_input(state, key.key);
          },
          [&](const window_event::ModifiersChanged& modifiers) {
            handle_window_input(state, ui::event::Modifiers{modifiers.bits});
          },
          [&](const window_event::InputMethod& input) { handle_window_input(state, input.event); },
          [&](const window_event::PointerMoved& move) {
            handle_window_input(state, no_pressure);
            handle_window_input(state, ui::event::PointerMoved{{static_cast<float>(move.x / scale),
                                                                static_cast<float>(move.y / scale)}});
          },
          [&](const window_event::PointerLeft&) { handle_window_input(state, ui::event::PointerLeft{}); },
          [&](const window_event::WheelLines& wheel) {
            // Shift turns a mouse wheel's notches sideways (Control keeps them for zooming).
            const std::uint32_t held = state.ui.modifiers & (ui::kModifierShift | ui::kModifierControl);
            const bool sideways = held == ui::kModifierShift && wheel.dx == 0;
            const float dx = sideways ? wheel.dy : wheel.dx, dy = sideways ? 0 : wheel.dy;
            handle_window_input(state, ui::event::Wheel{dx * kPointsPerNotch, dy * kPointsPerNotch});
          },
          [&](const window_event::WheelPixels& wheel) {
            const float dx = static_cast<float>(wheel.dx / scale), dy = static_cast<float>(wheel.dy / scale);
            swipe_navigation(state, wheel.phase, dx, dy);
            if (dx != 0 || dy != 0) handle_window_input(state, ui::event::Wheel{dx, dy});
          },
          [&](const window_event::Pinch& pinch) { zoom_at_pointer(state, 1 + pinch.delta); },
          [&](const window_event::DoubleTap&) {
            zoom_at_pointer(state, double_tap_factor(current_zoom(*state.canvas)));
          },
          [&](const window_event::PointerButton& button) {
            handle_window_input(state, no_pressure);
            handle_window_input(state, ui::event::PointerButton{Clock::now(), button.button, button.pressed});
          },
          [&](const window_event::ScaleChanged&) {
            draw::reset_atlas(state.renderer);
            request_redraw(state);
          },
          [&](const window_event::ThemeChanged& theme) {
            const ColorScheme scheme = state.settings.color_scheme;
            apply_theme(state, scheme == ColorScheme::Light ? false : scheme == ColorScheme::Dark ? true : theme.dark);
            request_redraw(state);
          },
          [&](const window_event::Occluded& occluded) {
            state.occluded = occluded.occluded;
            if (!occluded.occluded) {
              state.caret_moved = true;
              request_redraw(state);
            }
          },
          [&](const window_event::RedrawRequested&) { run_frame(state); },
          [&](const window_event::DroppedFile& dropped) { drop_file(state, dropped.path); },
          [](const auto&) {},
      },
      event);
}

// --- User events ---

namespace application_detail {

// The page zoomed by the factor about the pointer, when the pointer is over the page area.
void zoom_at_pointer(AppState& state, float factor) {
  const auto area = ui::ui_last_rect(state.ui, page_node_id());
  if (!area) return;
  const draw::Point p = state.pointer;
  if (p.x < area->x0 || p.y < area->y0 || p.x >= area->x1 || p.y >= area->y1) return;
  const float scale = state.frame_scale > 0 ? state.frame_scale : 1.0f;
  record_outcome(state, canvas::zoom_at(*state.canvas, {(p.x - area->x0) * scale, (p.y - area->y0) * scale}, factor));
}

// A scripted step applied as the window system's event would be, then one frame.
void apply_replay(AppHandler& handler, ReplayPost post) {
  AppState& state = *handler.state;
  if (auto* step = std::get_if<ReplayStep>(&post)) {
    bool quit = false;
    std::visit(onestore::overloaded{
                   [&](replay_step::Resize& resize) {
                     // The window library reports no resize it was asked for itself: the surface follows here.
                     state.window->set_inner_size(resize.width, resize.height);
                     const Window::PhysicalSize size = state.window->inner_size();
                     if (size.width != 0 && size.height != 0) resize_surface(state.surface, size.width, size.height);
                     note_window_placement(state);
                   },
                   [&](replay_step::Input& input) { handle_window_input(state, std::move(input.event)); },
                   [&](replay_step::Pinch& pinch) { zoom_at_pointer(state, pinch.factor); },
                   [&](replay_step::DeviceWheel& wheel) {
                     for (std::uint64_t i = 0; i < wheel.count; ++i) state.window->post_wheel(wheel.x, wheel.y);
                   },
                   [&](replay_step::Touch& touch) {
                     using enum Window::TouchStep;
                     const Window::TouchStep made = touch.step == replay_step::TouchStep::Down ? Down
                                                    : touch.step == replay_step::TouchStep::Move ? Move
                                                                                                 : Up;
                     if (touch.step != replay_step::TouchStep::Tap) {
                       state.window->post_touch(made, touch.finger, touch.x, touch.y);
                       return;
                     }
                     // Taps go out in one run, as quick as a finger's.
                     for (std::uint64_t i = 0; i < touch.count; ++i) {
                       state.window->post_touch(Down, touch.finger, touch.x, touch.y);
                       state.window->post_touch(Up, touch.finger, touch.x, touch.y);
                     }
                   },
                   [&](replay_step::Composition& composition) { state.window->post_composition(composition.text); },
                   [&](replay_step::Commit& commit) { state.window->post_committed_text(commit.text); },
                   [&](replay_step::Pressure& pressure) { state.canvas->pressure = pressure.pressure; },
                   [&](replay_step::Appearance& appearance) {
                     state.window->set_theme(appearance.dark);
                     apply_theme(state, appearance.dark);
                   },
                   [&](replay_step::Accessibility& dump) { report(dump_accessibility(state, dump.path)); },
                   [&](replay_step::Snapshot& snapshot) { state.snapshot_request = std::move(snapshot.path); },
                   [&](replay_step::Wait&) {},
                   [&](replay_step::Idle&) {},
                   [&](replay_step::Settle&) {},
                   [&](replay_step::Quit&) { quit = true; },
                   [&](replay_step::Drop& drop) { drop_file(state, drop.path); },
               },
               step->step);
    if (quit) {
      close_application(handler.state.get(), *handler.loop);
      return;
    }
  }
  run_frame(state);
  if (const auto* tick = std::get_if<FrameTick>(&post)) {
    // A settle's tick asks whether anything is still in hand: a job, its result, a queued action, an
    // edit in flight or one waiting behind it.
    const bool settled = tick->settled && jobs_settled(state.workers) && state.outcomes.empty() &&
                         !state.pending_page_action && !state.edit_in_flight && !state.page_changed;
    tick->done(settled);
  }
}

}  // namespace application_detail

void user_event_handler(AppHandler& handler, UserEvent event) {
  using namespace application_detail;
  if (!handler.state) {
    if (auto* quit = std::get_if<user_event::Quit>(&event)) close_application(handler.state.get(), *handler.loop, quit->ask);
    if (auto* open = std::get_if<user_event::OpenPaths>(&event)) {
      for (std::string& path : open->paths) handler.open_paths.push_back(std::move(path));
      open->answer.taken();
    }
    // A step is kept for the window; a tick has nothing to draw yet, and its wait goes on.
    if (auto* replay = std::get_if<user_event::Replay>(&event)) {
      if (auto* step = std::get_if<ReplayStep>(&replay->post)) handler.early_replay.push_back(std::move(*step));
      if (const auto* tick = std::get_if<FrameTick>(&replay->post)) tick->done();
    }
    return;
  }
  AppState& state = *handler.state;
  std::visit(onestore::overloaded{
                 [&](user_event::Quit& quit) { close_application(handler.state.get(), *handler.loop, quit.ask); },
                 [&](user_event::Replay& replay) { apply_replay(handler, std::move(replay.post)); },
                 [&](user_event::JobDone& job) {
                   if (job.work) report(job.work(state));
                   request_redraw(state);
                 },
                 [&](user_event::OpenPaths& open) {
                   for (const std::string& path : open.paths) open_path_in_background(state, path);
                   // Restoring a maximized window would shrink it: only a minimized one comes back.
                   if (state.window->minimized()) state.window->restore();
                   state.window->focus();
                   open.answer.taken();
                   request_redraw(state);
                 },
                 [&](user_event::Refresh&) {
                   refresh_shown_section(state);
                   request_redraw(state);
                 },
                 [&](user_event::SyncNotice&) {
                   refresh_shown_section(state);
                   request_redraw(state);
                 },
                 [&](user_event::Accessibility& access) {
                   report(handle_accessibility_action(state, access.request));
                 },
                 [&](user_event::UpdateNotice&) {
                   state.sync.update = current_update_status(shared_update_state());
                   // Only the answer to a check the user asked for is told in a dialog.
                   if (std::optional<UpdateStatus> reply = take_update_report(shared_update_state()))
                     show_update_reply(state, *reply);
                   request_redraw(state);
                 },
                 [&](user_event::AppearanceChanged&) {
                   apply_color_scheme(state);
                   request_redraw(state);
                 },
                 [&](auto&) { request_redraw(state); },
             },
             event);
}

// --- Waiting ---

std::optional<Instant> about_to_wait(AppHandler& handler) {
  if (!handler.state) return std::nullopt;
  AppState& state = *handler.state;
  if (state.occluded) return std::nullopt;
  const Instant now = Clock::now();
  const canvas::CaretTick tick = canvas::caret_tick(*state.canvas, now);
  if (tick.redraw) request_redraw(state);
  std::optional<Instant> deadline;
  if (state.wake_deadline) {
    if (*state.wake_deadline <= now)
      request_redraw(state);
    else
      deadline = state.wake_deadline;
  }
  if (state.ui.repaint_deadline) {
    if (*state.ui.repaint_deadline <= now) {
      state.ui.repaint_deadline.reset();
      request_redraw(state);
    } else if (!deadline || *state.ui.repaint_deadline < *deadline) {
      deadline = state.ui.repaint_deadline;
    }
  }
  if (tick.next && (!deadline || *tick.next < *deadline)) deadline = tick.next;
  // A page switch still waiting when the placeholder is due gets a frame then to draw it.
  if (state.workers.pending_since) {
    const Instant due = *state.workers.pending_since + kPlaceholderDelay;
    if (due > now && (!deadline || due < *deadline)) deadline = due;
  }
  return deadline;
}

// --- The loop ---

namespace application_detail {

// The checker of this program: its site and release key as built, the shared state, the offline switch;
// snapshots and replays check only when asked.
UpdateLoopInputs program_update_inputs(const AppHandler& handler) {
  std::optional<std::vector<std::uint8_t>> key = decode_hex(built_in_release_key_text());
  if (!key) {
    std::fprintf(stderr, "%s\n", std::string(kReleaseKeyNotHex).c_str());
    std::exit(1);
  }
  UpdateLoopInputs updates;
  updates.proxy = handler.proxy;
  updates.interactive = !handler.screenshot_prefix && std::getenv("QUILLMERE_REPLAY") == nullptr;
  updates.offered = updates_offered();
  updates.public_key = std::move(*key);
  updates.state = &shared_update_state();
  updates.offline = [] { return work_offline(); };
  updates.check = [](std::span<const std::uint8_t> public_key, const std::optional<ReleaseVersion>& build,
                     const std::optional<std::string>& program, const UpdateReporter& report) {
    std::optional<std::filesystem::path> install;
    if (program) install = *program;
    return check_for_update(fetch_update_file(), public_key, build, install, report);
  };
  return updates;
}

}  // namespace application_detail

void run_event_loop(AppHandler& handler) {
  resumed_handler(handler);
  start_update_loop(application_detail::program_update_inputs(handler));
  while (!handler.loop->exit_requested()) {
    // The fonts are the canvas's and the worker jobs' both: the UI thread lets jobs lay out only while it
    // waits for events. The handle is held beside the guard, since an event may drop the state.
    LayoutHandle layout = handler.state ? handler.state->workers.layout : nullptr;
    std::optional<notebook::Poisonable<LayoutSlot>::Guard> guard;
    if (layout) guard.emplace(layout->lock());
    const std::optional<Instant> deadline = about_to_wait(handler);
    guard.reset();
    std::vector<WindowEvent> events = handler.loop->wait(deadline);
    if (layout) {
      // Until the first frame is drawn the jobs laying out pages beside it wait their turn: it draws
      // the page the start opened, none of theirs.
      if (!handler.state || !handler.state->start_pending) let_layout_waiters_in(std::chrono::milliseconds(100));
      guard.emplace(layout->lock());
    }
    for (const WindowEvent& event : events) {
      window_event_handler(handler, event);
      if (handler.loop->exit_requested()) break;
    }
  }
  // However the loop ended, the edit in flight is answered before the section can be dropped with it.
  if (handler.state)
    if (auto settled = settle_edit_in_flight(*handler.state); !settled)
      std::fprintf(stderr, "%s\n", settled.error().c_str());
  // Copies of protected sections' files do not outlive the program.
  if (handler.state) remove_protected_attachment_copies(handler.state->handoff, std::nullopt);
  stop_update_loop(shared_update_state());
  handler.proxy.close();
}

}  // namespace quillmere
