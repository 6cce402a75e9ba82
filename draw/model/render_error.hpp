// The failure of everything that draws: frame rendering, picture decoding and the PDF writer. A
// glyph source's walk passes the same value back from its callback.
#pragma once

#include <iosfwd>
#include <string>

namespace draw {

// In this order; the display form of a kind is its name.
enum class RenderErrorKind {
  AtlasFull,         // the atlas cannot hold a tile even at its largest size
  FrameTooLarge,     // more vertices than the vertex buffer holds
  UnreadableFont,    // a glyph run's font data does not parse
  UnsupportedGlyph,  // a glyph id of 65,536 or more
  InvalidLayer,      // a bad target size, clear colour, layer scale, translation or scissor
  InvalidPrimitive,  // a non-finite coordinate, size or colour, or an inverted rectangle
  InvalidImage,      // pixel data that does not match its size, or a zero size
  ImageBudget,       // pixel or encoded data over a byte budget, or no room left for a frame's pictures
  ImageTooLarge,     // a picture larger than the device's largest texture
  ImageDecode,       // the image decoder refused the picture; `decoder_error` says why
};

struct RenderError {
  RenderErrorKind kind = RenderErrorKind::InvalidPrimitive;
  std::string decoder_error;  // ImageDecode only

  friend bool operator==(const RenderError&, const RenderError&) = default;
};

inline RenderError render_error(RenderErrorKind kind) { return RenderError{kind, {}}; }

// The kind's name; ImageDecode adds the decoder's error in parentheses: "ImageDecode(<error>)".
std::string to_string(const RenderError& error);
const char* kind_name(RenderErrorKind kind);
std::ostream& operator<<(std::ostream& out, const RenderError& error);

}  // namespace draw
