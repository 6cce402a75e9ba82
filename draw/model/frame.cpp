#include "draw/model/frame.hpp"

#include <cmath>

namespace draw {

std::expected<void, RenderError> validate_layer(const RenderLayer& layer) {
  const bool scale_ok = std::isfinite(layer.scale) && layer.scale > 0.0f;
  const bool translation_ok = std::isfinite(layer.translation.x) && std::isfinite(layer.translation.y);
  bool scissor_ok = true;
  if (layer.scissor) {
    const Rectangle& s = *layer.scissor;
    scissor_ok = std::isfinite(s.x0) && std::isfinite(s.y0) && std::isfinite(s.x1) && std::isfinite(s.y1);
  }
  if (!scale_ok || !translation_ok || !scissor_ok) {
    return std::unexpected(render_error(RenderErrorKind::InvalidLayer));
  }
  return {};
}

bool layer_draws_offscreen(const RenderLayer& layer) {
  return layer.group && (layer.group->opacity < 1.0f || layer.group->angle != 0.0f);
}

BlendMode blend_mode_of(DrawKind kind) {
  switch (kind) {
    case DrawKind::Atlas: return BlendMode::Alpha;
    case DrawKind::Picture:
    case DrawKind::Group: return BlendMode::Premultiplied;
    case DrawKind::Erase: return BlendMode::Erase;
    case DrawKind::Highlight: return BlendMode::Multiply;
  }
  return BlendMode::Alpha;
}

}  // namespace draw
