#include "draw/render/gpu/render_error.hpp"

namespace draw {

const char* render_error_name(RenderErrorKind kind) {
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
  return "?";
}

std::string to_string(const RenderError& error) {
  std::string text = render_error_name(error.kind);
  if (error.kind == RenderErrorKind::ImageDecode) text += "(" + error.decode_error + ")";
  return text;
}

}  // namespace draw
