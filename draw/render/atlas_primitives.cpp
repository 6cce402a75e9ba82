#include "draw/render/atlas_primitives.hpp"

namespace draw {

namespace {

PrimitiveDrawn not_drawn_yet(DrawKind kind) { return {.kind = kind, .key = 0, .not_drawn_yet = true}; }

}  // namespace

std::expected<PrimitiveDrawn, RenderError> draw_text(Renderer&, const RenderLayer&, const primitive::Text&) {
  return not_drawn_yet(DrawKind::Atlas);
}

std::expected<PrimitiveDrawn, RenderError> draw_icon(Renderer&, const RenderLayer&, const primitive::Icon&) {
  return not_drawn_yet(DrawKind::Atlas);
}

std::expected<PrimitiveDrawn, RenderError> draw_path(Renderer&, const RenderLayer&, const primitive::Path& path) {
  return not_drawn_yet(path.style == primitive::PathStyle::Erase ? DrawKind::Erase : DrawKind::Atlas);
}

}  // namespace draw
