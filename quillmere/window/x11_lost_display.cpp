// The lost X display: told and ended without exit handlers.
#include "quillmere/window/x11_lost_display.hpp"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>

namespace quillmere::event_loop_detail {

namespace {

void say(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

// Called by Xlib with the connection broken: nothing of it may be used again, and returning would let
// Xlib call exit(). Only writes and _exit, as any thread may be the one that met the loss.
int lost_display(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  say("Lost the connection to the display ");
  say(name != nullptr ? name : "");
  say("; Quillmere ends.\n");
  ::_exit(1);
}

}  // namespace

void end_on_lost_display() { (void)XSetIOErrorHandler(lost_display); }

}  // namespace quillmere::event_loop_detail
