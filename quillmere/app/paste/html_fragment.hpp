// HTML from the clipboard read as what a paste puts on the page: its text, line by line, and its
// pictures in place. Only what a page keeps is read: the words, line breaks of block elements and <br>,
// cells apart by tabs, and <img> with its source and size; styles, scripts, comments and the document's
// head are left out. What lies between "<!--StartFragment-->" and "<!--EndFragment-->" is the fragment
// when both are there (the rest is the copying program's wrapping).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmere {

// A picture of the HTML: its source as written (entities decoded), the size its attributes ask for,
// in pixels (none when not given as a whole number), and its alternative text.
struct PictureReference {
  std::string source;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::string alternative;
  friend bool operator==(const PictureReference&, const PictureReference&) = default;
};

// Text (its lines apart by line feeds) and pictures in document order; no two texts follow each other.
using HtmlPiece = std::variant<std::string, PictureReference>;

struct HtmlFragment {
  std::vector<HtmlPiece> pieces;
  friend bool operator==(const HtmlFragment&, const HtmlFragment&) = default;
};

// Whether the HTML holds a picture: "<img" in any case.
[[nodiscard]] bool html_has_picture(std::string_view html);

[[nodiscard]] HtmlFragment paste_html_fragment(std::string_view html);

}  // namespace quillmere
