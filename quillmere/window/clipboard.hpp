// The system clipboard's text, through the event loop's window library (the regular selection, never
// the primary one). On X11 the text we set is served while the loop runs: a program that asks for it
// gets it when the loop next waits.
#pragma once

#include <expected>
#include <string>

#include "quillmere/window/event_loop.hpp"

namespace quillmere {

[[nodiscard]] std::expected<void, std::string> set_clipboard_text(const EventLoop& loop, const std::string& text);
// The clipboard's text; a failure when it holds none.
[[nodiscard]] std::expected<std::string, std::string> clipboard_text(const EventLoop& loop);

}  // namespace quillmere
