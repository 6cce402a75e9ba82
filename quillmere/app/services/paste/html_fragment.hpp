// HTML from the clipboard read as what a paste puts on the page: its text, with paragraph breaks, and its
// pictures in place. Formatting, links, tables and lists are reduced to their text; the document's head,
// styles, scripts and comments are left out. What follows "<!--StartFragment-->" and precedes
// "<!--EndFragment-->" is the fragment when those marks are there (the rest is the copying program's
// wrapping).
//
// Pictures written into the HTML (data: addresses) are read at once. Pictures from elsewhere, on the web
// (http:, https:) or on this machine (file:), only stand as places: they are fetched on threads of their
// own, since a web server may be slow and a file address may name a device or a pipe that never ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/watch/file_address.hpp"
#include "quillmere/desktop/picture_resolution.hpp"

namespace quillmere {

namespace paste_piece {
// A run of text, never empty, trimmed at both ends; line feeds are its paragraph breaks.
struct Text {
  std::string text;
  friend bool operator==(const Text&, const Text&) = default;
};
// A picture read from the HTML itself: its encoded bytes and its size in points.
struct Picture {
  onestore::SharedBytes bytes;
  PictureSize size;
  friend bool operator==(const Picture&, const Picture&) = default;
};
// The place of a picture still to be fetched: the n-th of these belongs to the n-th `RemotePicture`.
struct PendingPicture {
  friend bool operator==(const PendingPicture&, const PendingPicture&) = default;
};
}  // namespace paste_piece
using PastePiece = std::variant<paste_piece::Text, paste_piece::Picture, paste_piece::PendingPicture>;

// A picture to fetch: its address (character references decoded) and the size the HTML asks for.
struct RemotePicture {
  std::string address;
  RequestedSize requested;
  friend bool operator==(const RemotePicture&, const RemotePicture&) = default;
};

// Whether the HTML holds a picture: "<img" in any case.
[[nodiscard]] bool html_has_picture(std::string_view html);

// The pieces of the HTML in document order; the pictures to fetch are appended to `remote`. Never fails:
// what cannot be read (a picture without a usable address, bytes that are no picture) is left out and
// the text around it kept.
[[nodiscard]] std::vector<PastePiece> paste_html_fragment(std::string_view html, std::vector<RemotePicture>& remote);

// The value of a tag's attribute (`tag` is the text between "<" and ">"), the name compared without
// regard to ASCII case; none when the tag has no such attribute with a value.
[[nodiscard]] std::optional<std::string> find_tag_attribute(std::string_view tag, std::string_view name);
// The text with its character references ("&amp;", "&#233;", "&#xE9;") replaced; one this reader does
// not know, or a number that is no Unicode scalar value, stays as written.
[[nodiscard]] std::string decode_html_entities(std::string_view text);
// The pending text trimmed of white space at both ends and, when something remains, made a Text piece;
// the buffer is left empty.
void flush_pasted_text(std::string& buffer, std::vector<PastePiece>& pieces);

}  // namespace quillmere
