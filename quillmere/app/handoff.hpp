// Texts handed to the clipboard, and attached files opened and saved.
//
// The window's clipboard can be missing (snapshots, replays, a window system without one): a text
// handed off then waits as the pending one, and the answer says it was not delivered, so that a caller
// that must not lose it keeps it elsewhere.
#pragma once

#include <expected>
#include <string>

#include "canvas/canvas.hpp"

namespace quillmere {

struct AppState;

// What became of a text handed to the clipboard.
enum class HandoffResult : std::uint8_t {
  Delivered,  // the system clipboard holds it
  Pending,    // no clipboard is connected: it waits as the pending text (replacing an older one)
};
// Fails when the clipboard refused the text; the text is then kept as the pending one.
[[nodiscard]] std::expected<HandoffResult, std::string> send_clipboard_text(AppState& state, std::string text);

// A recording is played; a file is copied into the user's private attachments folder and opened with
// the desktop's opener. A file whose bytes are not loaded shows its warning and answers success.
[[nodiscard]] std::expected<void, std::string> activate_attachment(AppState& state,
                                                                   const canvas::canvas_object::File& object);
// The file saved where the user chooses; a cancelled choice is success.
[[nodiscard]] std::expected<void, std::string> save_attachment_as(AppState& state,
                                                                  const canvas::canvas_object::File& object);

}  // namespace quillmere
