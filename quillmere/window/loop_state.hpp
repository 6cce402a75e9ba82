// The event loop's state that its windows and wakers share with it.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "quillmere/window/event_loop.hpp"
#include "quillmere/window/event_translation.hpp"

namespace quillmere::event_loop_detail {

struct WakeState {
  std::mutex mutex;  // held while pushing, so no wake reaches SDL after the loop ended
  bool alive = true;
  std::uint32_t type = 0;
  // A wake is on its way: further wakes push nothing until the loop took it.
  std::atomic<bool> pending{false};
};

struct LoopState {
  LoopState(Backend backend_, std::shared_ptr<WakeState> wake_)
      : backend(backend_), wake(std::move(wake_)), translator(wake->type) {}
  Backend backend = Backend::X11;
  std::string app_id;
  // SDL's window units per logical unit: on X11 they are pixels, and the desktop's scale is the X
  // resources' Xft.dpi over 96; on Wayland SDL works in logical units itself.
  float unit_scale = 1;
  std::shared_ptr<WakeState> wake;
  EventTranslator translator;
  std::vector<std::uint32_t> redraws;  // windows whose redraw was asked for
  std::vector<WindowEvent> queued;     // reported by the next wait before SDL's events
  bool ime_allowed = true;
  bool exit = false;
  std::array<SDL_Cursor*, 22> cursors{};  // made on first use, by CursorKind
};

// The window's size in pixels and its pixels per SDL unit; zeros for a window that is gone.
WindowMetrics metrics_of(std::uint32_t window);

}  // namespace quillmere::event_loop_detail
