// The clipboard reads as text to compare with what a test put there, so that one table of cases
// holds files, HTML and pictures alike.
#pragma once

#include <algorithm>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "draw/draw.hpp"
#include "quillmere/window/clipboard.hpp"

namespace quillmere::window_testing {

using ClipboardRead = std::function<std::expected<std::string, std::string>()>;

// The paths, a line each.
inline ClipboardRead file_lines(const ClipboardReader& reader) {
  return [&reader]() -> std::expected<std::string, std::string> {
    const auto paths = read_clipboard_files(reader);
    if (!paths) return std::unexpected(paths.error());
    std::string lines;
    for (const auto& p : *paths) lines += p.string() + "\n";
    return lines;
  };
}

inline ClipboardRead html_text(const ClipboardReader& reader) {
  return [&reader] { return read_clipboard_html(reader); };
}

// "the same bytes" as `put`, else "PNG <width>x<height>", or "not a PNG".
inline ClipboardRead picture_summary(const ClipboardReader& reader, std::vector<std::uint8_t> put) {
  return [&reader, put = std::move(put)]() -> std::expected<std::string, std::string> {
    const auto png = read_clipboard_image(reader);
    if (!png) return std::unexpected(png.error());
    if (std::ranges::equal(*png, put)) return "the same bytes";
    const auto format = draw::guess_image_format(*png);
    const auto size = draw::image_dimensions(*png);
    if (!format || *format != draw::ImageFormat::Png || !size) return "not a PNG";
    return "PNG " + std::to_string(size->width) + "x" + std::to_string(size->height);
  };
}

}  // namespace quillmere::window_testing
