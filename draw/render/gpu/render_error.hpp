// The renderer's failure: one variant per way a frame can fail. Its text is the variant's name;
// ImageDecode adds the decoder's message in parentheses.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace draw {

enum class RenderErrorKind : std::uint8_t {
  AtlasFull,         // a glyph, icon or path tile does not fit the atlas even at its largest size
  FrameTooLarge,     // the frame needs more vertices than the vertex buffer holds (65,536)
  UnreadableFont,    // the font data of a glyph run cannot be parsed
  UnsupportedGlyph,  // a glyph id of 65,536 or more
  InvalidLayer,      // zero target size, non-finite clear colour, or a bad layer scale, translation or scissor
  InvalidPrimitive,  // a non-finite coordinate, size or colour, or an inverted rectangle
  InvalidImage,      // pixel data does not match its stated size, or a size is zero
  ImageBudget,       // a picture byte budget or the frame's picture budget is exceeded
  ImageTooLarge,     // a picture wider or taller than the device's largest 2-D texture
  ImageDecode,       // the image decoder refused an encoded picture
};

struct RenderError {
  RenderErrorKind kind = RenderErrorKind::AtlasFull;
  // ImageDecode: the decoder's error in its own display form. Empty for the other kinds.
  std::string decode_error;

  friend bool operator==(const RenderError&, const RenderError&) = default;
};

const char* render_error_name(RenderErrorKind kind);
std::string to_string(const RenderError& error);
inline std::ostream& operator<<(std::ostream& out, const RenderError& error) { return out << to_string(error); }

}  // namespace draw
