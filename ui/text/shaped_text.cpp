#include "ui/text/shaped_text.hpp"

namespace ui {

ShapedText::ShapedText(std::shared_ptr<const ShapedParagraphs> shaped, std::vector<TextLine> lines, TextKey key,
                       float width, float height)
    : shaped_(std::move(shaped)), lines_(std::move(lines)), key_(std::move(key)), width_(width), height_(height) {}

std::expected<void, draw::RenderError> ShapedText::walk_runs(const draw::GlyphRunVisitor& visit) const {
  (void)visit;
  return {};
}

}  // namespace ui
