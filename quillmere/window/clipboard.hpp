// The system clipboard, through the event loop's window library for text and through a connection of
// our own to the X server for files, HTML and pictures (the regular selection, never the primary
// one). On X11 the text we set is served while the loop runs: a program that asks for it gets it when
// the loop next waits.
//
// The application opens one ClipboardReader for its window and keeps it with its clipboard access.
// On Wayland they are read through the window library's display connection, which the compositor
// tells the selection only while the window has the keyboard focus. Reads are for the UI thread: while one waits for the clipboard's owner it pumps the window library's events
// (they stay queued for the loop), so that a clipboard this program owns is answered.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "quillmere/window/event_loop.hpp"
#include "quillmere/window/window.hpp"

namespace quillmere {

[[nodiscard]] std::expected<void, std::string> set_clipboard_text(const EventLoop& loop, const std::string& text);
// The clipboard's text; a failure when it holds none.
[[nodiscard]] std::expected<std::string, std::string> clipboard_text(const EventLoop& loop);

namespace clipboard_detail {
class SelectionSource;
struct ReaderAccess;
}  // namespace clipboard_detail

class ClipboardReader {
 public:
  enum class Kind : std::uint8_t {
    Wayland,      // a window on a Wayland display: a data device of ours on its connection
    System,       // a window on X11: a connection of our own to its server held open
    Unavailable,  // none was opened (snapshots, replays): text fails, the rest reads X11's DISPLAY
  };

  static ClipboardReader unavailable();

  ClipboardReader(ClipboardReader&&) noexcept;
  ClipboardReader& operator=(ClipboardReader&&) noexcept;
  ~ClipboardReader();

  Kind kind() const { return kind_; }

 private:
  friend std::expected<ClipboardReader, std::string> open_clipboard_reader(const Window& window);
  friend struct clipboard_detail::ReaderAccess;
  ClipboardReader(Kind kind, std::unique_ptr<clipboard_detail::SelectionSource> selection);

  Kind kind_;
  std::unique_ptr<clipboard_detail::SelectionSource> selection_;  // none when Unavailable
};

// Fails when no connection to the window's X server can be made, or the Wayland compositor offers no
// clipboard.
[[nodiscard]] std::expected<ClipboardReader, std::string> open_clipboard_reader(const Window& window);

// Each read fails with a display text when the clipboard holds nothing of its kind ("The clipboard
// holds no files", "... no HTML", "... no text", "... no picture") or cannot be read; a paste takes a
// failure as nothing of that kind and goes on to the next.
//
// The local files of a "text/uri-list" or "x-special/gnome-copied-files" list, in its order.
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, std::string> read_clipboard_files(
    const ClipboardReader& reader);
// "text/html" as UTF-8.
[[nodiscard]] std::expected<std::string, std::string> read_clipboard_html(const ClipboardReader& reader);
[[nodiscard]] std::expected<std::string, std::string> read_clipboard_text(const ClipboardReader& reader,
                                                                          const EventLoop& loop);
// PNG bytes: "image/png" as it is, else a JPEG, GIF or TIFF picture decoded and written as PNG.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_clipboard_image(
    const ClipboardReader& reader);

// Straight RGBA pixels (4 × width × height bytes, rows top to bottom) as an 8-bit RGBA PNG.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> clipboard_image_png(
    std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

}  // namespace quillmere
