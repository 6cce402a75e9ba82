#include "canvas/outline/equation_content.hpp"

#include <memory>
#include <string_view>

#include "canvas/math/math_layout.hpp"

namespace canvas {

namespace equation_content_detail {

constexpr std::string_view kObjectStart = "\xEF\xB7\x90";  // U+FDD0

// The runs covering [start, end), which lies on run boundaries.
onestore::Paragraph runs_between(const onestore::Paragraph& text, std::uint64_t start, std::uint64_t end) {
  onestore::Paragraph out;
  out.text = text.text.substr(start, end - start);
  std::uint64_t at = 0;
  for (const onestore::Span& span : text.spans) {
    if (span.end > start && at < end) out.spans.push_back({span.end - start, span.format});
    at = span.end;
  }
  return out;
}

}  // namespace equation_content_detail

std::vector<RestyleSpan> EquationContent::ranges(const onestore::Paragraph& shown) const {
  using namespace equation_content_detail;
  std::vector<RestyleSpan> out;
  std::uint64_t at = 0;
  std::optional<std::uint64_t> stretch;
  const auto close = [&](std::uint64_t end) {
    if (!stretch) return;
    if (std::string_view(shown.text).substr(*stretch, end - *stretch).find(kObjectStart) != std::string_view::npos) {
      out.push_back({*stretch, end, SpanKind::Equation});
    }
    stretch.reset();
  };
  for (const onestore::Span& span : shown.spans) {
    if (span.format.math.value_or(false)) {
      if (!stretch) stretch = at;
    } else {
      close(at);
    }
    at = span.end;
  }
  close(at);
  return out;
}

std::optional<EquationLayout> EquationContent::lay_out_equation(CanvasFonts& fonts, const onestore::Paragraph& shown,
                                                                const RestyleSpan& range) const {
  using namespace equation_content_detail;
  const onestore::Paragraph text = runs_between(shown, range.start, range.end);
  if (text.spans.empty()) return std::nullopt;
  auto laid_out = canvas::lay_out_equation(fonts, text);
  if (!laid_out) return std::nullopt;
  EquationLayout out{range, laid_out->width, laid_out->baseline, laid_out->height - laid_out->baseline, nullptr};
  out.drawing = std::make_shared<const EquationLine>(std::move(*laid_out));
  return out;
}

const InlineContent& equation_content() {
  static const EquationContent content;
  return content;
}

}  // namespace canvas
