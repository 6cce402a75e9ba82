// Clipboard text through SDL, which needs its video (the loop) running.
#include "quillmere/window/clipboard.hpp"

#include <SDL2/SDL.h>

namespace quillmere {

std::expected<void, std::string> set_clipboard_text(const EventLoop& loop, const std::string& text) {
  (void)loop;  // only proves that SDL's video runs
  if (SDL_SetClipboardText(text.c_str()) != 0)
    return std::unexpected(std::string("Cannot set the clipboard's text: ") + SDL_GetError());
  return {};
}

std::expected<std::string, std::string> clipboard_text(const EventLoop& loop) {
  (void)loop;
  if (SDL_HasClipboardText() != SDL_TRUE) return std::unexpected(std::string("The clipboard holds no text"));
  char* held = SDL_GetClipboardText();
  if (held == nullptr) return std::unexpected(std::string("Cannot read the clipboard: ") + SDL_GetError());
  std::string text = held;
  SDL_free(held);
  if (text.empty()) return std::unexpected(std::string("The clipboard holds no text"));
  return text;
}

}  // namespace quillmere
