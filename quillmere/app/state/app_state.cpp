#include "quillmere/app/state/app_state.hpp"

#include <algorithm>
#include <cstdio>

#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

EventProxy::EventProxy(Waker waker) : channel_(std::make_shared<Channel>()) {
  channel_->waker.emplace(std::move(waker));
}

EventProxy EventProxy::unwoken() {
  EventProxy proxy;
  proxy.channel_ = std::make_shared<Channel>();
  return proxy;
}

bool EventProxy::post(UserEvent event) const {
  if (!channel_) return false;
  {
    std::lock_guard lock(channel_->mutex);
    if (channel_->closed) return false;
    channel_->queue.push_back(std::move(event));
  }
  // The loop drains the whole queue on a wake, so a failed wake after a successful push loses nothing
  // while the loop lives; once it has gone the channel is closed.
  if (channel_->waker) (void)channel_->waker->wake();
  return true;
}

std::vector<UserEvent> EventProxy::take() const {
  std::vector<UserEvent> events;
  if (!channel_) return events;
  std::lock_guard lock(channel_->mutex);
  events.reserve(channel_->queue.size());
  for (UserEvent& event : channel_->queue) events.push_back(std::move(event));
  channel_->queue.clear();
  return events;
}

void EventProxy::close() const {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  channel_->closed = true;
  channel_->queue.clear();
}

void record_outcome(AppState& state, const canvas::CanvasOutcome& outcome) {
  if (const canvas::CanvasFailure* failure = outcome.failure()) {
    // A refused edit is said in the window, where the keystroke vanished: once for each kind of refusal,
    // so that a key held down does not stack a dialog per repeat.
    tell_failure_once(state, "Change not saved", failure_text(*failure));
    return;
  }
  state.page_changed = state.page_changed || outcome.changed();
  state.caret_moved = state.caret_moved || outcome.view_moved() || outcome.changed();
  if (const auto* request = std::get_if<canvas::canvas_result::Request>(&outcome.result()))
    state.outcomes.emplace_back(action::Canvas{request->request});
  if (outcome.redraw()) request_redraw(state);
}

void tell_failure(std::string title, std::string text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  show_message_detached(MessageKind::Warning, std::move(title), std::move(text));
}

void tell_failure_once(AppState& state, std::string title, std::string text) {
  if (state.told_failures.emplace(title, text).second) return tell_failure(std::move(title), std::move(text));
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

bool already_told(const AppState& state, std::string_view text) {
  return std::ranges::any_of(state.told_failures, [&](const auto& told) { return told.second == text; });
}

void request_redraw(AppState& state) {
  if (state.window) state.window->request_redraw();
}

void queue_action(AppState& state, ActionRecord action) {
  state.outcomes.push_back(std::move(action));
  request_redraw(state);
}

canvas::PageColors page_colors_for(bool dark_page) {
  if (dark_page)
    return {{0.012f, 0.013f, 0.016f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.3f, 0.6f, 1, 1}, {0.08f, 0.16f, 0.35f, 1}};
  return {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.05f, 0.35f, 0.9f, 1}, {0.6f, 0.75f, 1, 1}};
}

canvas::PageColors page_colors(const AppState& state) {
  canvas::PageColors colours = page_colors_for(state.dark && !state.settings.light_pages);
  // A page of a colour of its own is drawn in it, kept on the theme's side of light and dark.
  if (state.canvas) {
    const canvas::ThemeColors pair = canvas::contrast_theme_colors(canvas::theme_pair(colours), state.canvas->editor.color);
    colours.background = pair.page;
    colours.text = pair.ink;
  }
  return colours;
}

}  // namespace quillmere
