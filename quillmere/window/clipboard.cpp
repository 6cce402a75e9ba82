// Clipboard text through SDL, which needs its video (the loop) running; files, HTML and pictures
// through our own X11 and Wayland selection readers.
#include "quillmere/window/clipboard.hpp"

#include <SDL2/SDL.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "draw/draw.hpp"
#include "quillmere/window/clipboard_formats.hpp"
#include "quillmere/window/wayland_selection.hpp"
#include "quillmere/window/x11_selection.hpp"

namespace quillmere {
namespace clipboard_detail {

// What the reads see of a reader.
struct ReaderAccess {
  static SelectionSource* held(const ClipboardReader& reader) { return reader.selection_.get(); }
};

}  // namespace clipboard_detail

namespace clipboard_read_detail {

using clipboard_detail::ReaderAccess;
using clipboard_detail::SelectionSource;
using clipboard_detail::X11Selection;

// For a reader that holds none: a connection to DISPLAY for one read.
std::expected<std::unique_ptr<SelectionSource>, std::string> open_on_display() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0')
    return std::unexpected(std::string("Cannot open the system clipboard: DISPLAY is not set"));
  auto opened = X11Selection::open(display);
  if (!opened) return std::unexpected(opened.error());
  return std::unique_ptr<SelectionSource>(std::move(*opened));
}

// Lets SDL answer a request for a clipboard this program owns while a read waits for it.
void pump_window_library() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_PumpEvents();
}

struct Taken {
  std::string_view target;
  std::vector<std::uint8_t> bytes;
};

// The content of the first of `targets` the owner offers, non-empty; else `none`.
std::expected<Taken, std::string> take_first(const ClipboardReader& reader, std::span<const std::string_view> targets,
                                             const std::string& none) {
  std::unique_ptr<SelectionSource> opened;
  SelectionSource* source = ReaderAccess::held(reader);
  if (source == nullptr) {
    auto made = open_on_display();
    if (!made) return std::unexpected(made.error());
    opened = std::move(*made);
    source = opened.get();
  }
  auto offered = source->offered(targets, pump_window_library);
  if (!offered) return std::unexpected(offered.error());
  for (const std::string_view target : *offered) {
    auto bytes = source->read(target, pump_window_library);
    if (!bytes) return std::unexpected(bytes.error());
    if (!bytes->empty()) return Taken{target, std::move(*bytes)};
  }
  return std::unexpected(none);
}

}  // namespace clipboard_read_detail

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

ClipboardReader::ClipboardReader(Kind kind, std::unique_ptr<clipboard_detail::SelectionSource> selection)
    : kind_(kind), selection_(std::move(selection)) {}
ClipboardReader::ClipboardReader(ClipboardReader&&) noexcept = default;
ClipboardReader& ClipboardReader::operator=(ClipboardReader&&) noexcept = default;
ClipboardReader::~ClipboardReader() = default;

ClipboardReader ClipboardReader::unavailable() { return ClipboardReader(Kind::Unavailable, nullptr); }

std::expected<ClipboardReader, std::string> open_clipboard_reader(const Window& window) {
  const draw::gpu::NativeWindow native = window.native();
  if (const auto* wayland = std::get_if<draw::gpu::WaylandWindow>(&native)) {
    auto selection = clipboard_detail::WaylandSelection::open(wayland->display);
    if (!selection) return std::unexpected(selection.error());
    return ClipboardReader(ClipboardReader::Kind::Wayland, std::move(*selection));
  }
  const auto& x11 = std::get<draw::gpu::X11Window>(native);
  auto selection = clipboard_detail::X11Selection::open(clipboard_detail::display_name(x11.display));
  if (!selection) return std::unexpected(selection.error());
  return ClipboardReader(ClipboardReader::Kind::System, std::move(*selection));
}

std::expected<std::vector<std::filesystem::path>, std::string> read_clipboard_files(const ClipboardReader& reader) {
  static constexpr std::array<std::string_view, 2> kTargets = {"text/uri-list", "x-special/gnome-copied-files"};
  const std::string none = "The clipboard holds no files";
  auto taken = clipboard_read_detail::take_first(reader, kTargets, none);
  if (!taken) return std::unexpected(taken.error());
  const std::string_view listed(reinterpret_cast<const char*>(taken->bytes.data()), taken->bytes.size());
  auto paths = paths_from_file_list(listed, taken->target == kTargets[0] ? FileListForm::UriList
                                                                          : FileListForm::CopiedFiles);
  if (paths.empty()) return std::unexpected(none);
  return paths;
}

std::expected<std::string, std::string> read_clipboard_html(const ClipboardReader& reader) {
  static constexpr std::array<std::string_view, 1> kTargets = {"text/html"};
  const std::string none = "The clipboard holds no HTML";
  auto taken = clipboard_read_detail::take_first(reader, kTargets, none);
  if (!taken) return std::unexpected(taken.error());
  auto html = html_from_clipboard_bytes(taken->bytes);
  if (html && html->empty()) return std::unexpected(none);
  return html;
}

std::expected<std::string, std::string> read_clipboard_text(const ClipboardReader& reader, const EventLoop& loop) {
  if (reader.kind() == ClipboardReader::Kind::Unavailable)
    return std::unexpected(std::string("The clipboard is not open"));
  return clipboard_text(loop);
}

std::expected<std::vector<std::uint8_t>, std::string> read_clipboard_image(const ClipboardReader& reader) {
  // PNG first, taken as it is; the others are the formats the picture decoder reads.
  static constexpr std::array<std::string_view, 4> kTargets = {"image/png", "image/jpeg", "image/gif",
                                                               "image/tiff"};
  auto taken = clipboard_read_detail::take_first(reader, kTargets, "The clipboard holds no picture");
  if (!taken) return std::unexpected(taken.error());
  if (taken->target == kTargets[0]) return std::move(taken->bytes);
  const auto unreadable = [](const draw::RenderError& e) {
    return "Cannot read the clipboard's picture: " + draw::to_string(e);
  };
  auto decoder = draw::open_image_decoder(taken->bytes);
  if (!decoder) return std::unexpected(unreadable(decoder.error()));
  const draw::PictureSize size = decoder->size();
  auto rgba = std::move(*decoder).decode_rgba8();
  if (!rgba) return std::unexpected(unreadable(rgba.error()));
  return clipboard_image_png(size.width, size.height, *rgba);
}

std::expected<std::vector<std::uint8_t>, std::string> clipboard_image_png(std::uint32_t width, std::uint32_t height,
                                                                           std::span<const std::uint8_t> rgba) {
  const auto failed = [] { return std::unexpected(std::string("Cannot encode the clipboard's picture as PNG")); };
  if (width == 0 || height == 0 || rgba.size() / 4 / width != height || rgba.size() % (std::size_t{4} * width) != 0)
    return failed();
  auto png = draw::encode_rgba_png(width, height, rgba);
  if (!png) return failed();
  return std::move(*png);
}

}  // namespace quillmere
