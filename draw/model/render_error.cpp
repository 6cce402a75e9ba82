#include "draw/model/render_error.hpp"

#include <ostream>

namespace draw {

const char* kind_name(RenderErrorKind kind) {
  switch (kind) {
    case RenderErrorKind::AtlasFull: return "AtlasFull";
    case RenderErrorKind::FrameTooLarge: return "FrameTooLarge";
    case RenderErrorKind::UnreadableFont: return "UnreadableFont";
    case RenderErrorKind::UnsupportedGlyph: return "UnsupportedGlyph";
    case RenderErrorKind::InvalidLayer: return "InvalidLayer";
    case RenderErrorKind::InvalidPrimitive: return "InvalidPrimitive";
    case RenderErrorKind::InvalidImage: return "InvalidImage";
    case RenderErrorKind::ImageBudget: return "ImageBudget";
    case RenderErrorKind::ImageTooLarge: return "ImageTooLarge";
    case RenderErrorKind::ImageDecode: return "ImageDecode";
  }
  return "RenderError";
}

std::string to_string(const RenderError& error) {
  std::string text = kind_name(error.kind);
  if (error.kind == RenderErrorKind::ImageDecode) text += "(" + error.decoder_error + ")";
  return text;
}

std::ostream& operator<<(std::ostream& out, const RenderError& error) { return out << to_string(error); }

}  // namespace draw
