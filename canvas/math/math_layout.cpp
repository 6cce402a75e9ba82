// The equation layout: text nodes shaped one by one, objects put together from their arguments' layouts.
#include "canvas/math/math_layout.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace canvas {

namespace math_layout_detail {

namespace node = onestore::math_node;

// Object kinds laid out apart from the row (onestore/page/linear/linear.hpp lists them all).
constexpr std::uint32_t kBrackets = 13;
constexpr std::uint32_t kFraction = 16;
constexpr std::uint32_t kSubscript = 29;
constexpr std::uint32_t kSubSuperscript = 30;
constexpr std::uint32_t kSuperscript = 31;

// Proportions of the font size.
constexpr float kScriptScale = 0.7f;
constexpr float kSuperscriptRise = 0.4f;
constexpr float kSubscriptDrop = 0.2f;
constexpr float kMathAxis = 0.25f;  // the rule's middle above the baseline
constexpr float kRuleThickness = 0.05f;
constexpr float kFractionGap = 0.1f;
constexpr float kFractionPad = 0.1f;
// Shaped on one line: wider than any equation.
constexpr float kUnbounded = 1.0e6f;

// The text a node shows and whether it is upright.
std::pair<std::string, bool> node_text(const onestore::MathNode& n) {
  std::string out;
  bool upright = true;
  std::visit(onestore::overloaded{
                 [&](const node::Letter& l) {
                   onestore::append_utf8(out, onestore::stored_math_letter(l.c));
                   upright = false;
                 },
                 [&](const node::Word& w) { out = w.text; },
                 [&](const node::Number& number) { out = number.digits; },
                 [&](const node::Character& c) { onestore::append_utf8(out, c.c); },
                 [](const node::Object&) {},
             },
             n.value);
  return {std::move(out), upright};
}

// A row being built: the pen's x and the extent so far, relative to the row's origin (baseline at 0).
struct Row {
  MathLayout layout;
  void place(MathLayout piece, float dx, float dy) {
    for (MathItem& item : offset_math_items(std::move(piece.items), layout.width + dx, dy))
      layout.items.push_back(std::move(item));
    layout.ascent = std::max(layout.ascent, piece.ascent - dy);
    layout.descent = std::max(layout.descent, piece.descent + dy);
  }
  void advance(float width) { layout.width += width; }
};

std::expected<MathLayout, LayoutError> shaped(CanvasFonts& fonts, std::string text, bool upright, float size) {
  onestore::Format base;
  base.font_size = size;
  onestore::Format format = onestore::math_format(base);
  if (upright) format.italic = false;
  const std::uint64_t length = text.size();
  auto laid_out = lay_out_text(fonts, onestore::rich_text_with_format(std::move(text), format), {}, kUnbounded);
  if (!laid_out) return std::unexpected(laid_out.error());
  const TextLine& line = laid_out->lines.front();
  double width = 0;
  for (const LayoutRect& r : range_rectangles(*laid_out, 0, length)) width = std::max(width, r.x1);
  MathLayout out;
  out.width = static_cast<float>(width);
  out.ascent = line.baseline - line.top;
  out.descent = line.height - out.ascent;
  MathGlyphRun run{std::make_shared<const TextLayout>(std::move(*laid_out)),
                   {0.0, 0.0, width, static_cast<double>(line.height)}, 0.0f, -out.ascent};
  out.items.emplace_back(std::move(run));
  return out;
}

std::expected<MathLayout, LayoutError> row(CanvasFonts& fonts, std::span<const onestore::MathNode> nodes, float size);

std::expected<MathLayout, LayoutError> object_layout(CanvasFonts& fonts, const node::Object& object, float size) {
  const bool scripted = object.kind == kSubscript || object.kind == kSuperscript || object.kind == kSubSuperscript;
  Row out;
  if (scripted && !object.arguments.empty()) {
    auto base = row(fonts, object.arguments.front(), size);
    if (!base) return std::unexpected(base.error());
    const float base_width = base->width;
    out.place(std::move(*base), 0, 0);
    out.advance(base_width);
    auto scripts = lay_out_math_arguments(fonts, std::span(object.arguments).subspan(1), size * kScriptScale);
    if (!scripts) return std::unexpected(scripts.error());
    float widest = 0;
    for (std::size_t i = 0; i < scripts->size(); ++i) {
      const bool raised = object.kind == kSuperscript || (object.kind == kSubSuperscript && i == 1);
      widest = std::max(widest, (*scripts)[i].width);
      out.place(std::move((*scripts)[i]), 0, raised ? -size * kSuperscriptRise : size * kSubscriptDrop);
    }
    out.advance(widest);
    return std::move(out.layout);
  }
  auto arguments = lay_out_math_arguments(fonts, object.arguments, size);
  if (!arguments) return std::unexpected(arguments.error());
  if (object.kind == kFraction && arguments->size() == 2) {
    MathLayout& top = (*arguments)[0];
    MathLayout& bottom = (*arguments)[1];
    const float pad = size * kFractionPad;
    const float width = std::max(top.width, bottom.width) + 2 * pad;
    const float axis = -size * kMathAxis;
    const float half = size * kRuleThickness / 2;
    const float gap = size * kFractionGap;
    const float top_dy = axis - half - gap - top.descent;
    const float bottom_dy = axis + half + gap + bottom.ascent;
    out.place(std::move(top), (width - top.width) / 2, top_dy);
    out.place(std::move(bottom), (width - bottom.width) / 2, bottom_dy);
    out.layout.items.emplace_back(MathRule{0, axis - half, width, axis + half});
    out.advance(width);
    return std::move(out.layout);
  }
  const auto symbol = [&](std::size_t i) -> std::expected<void, LayoutError> {
    if (i >= object.symbols.size()) return {};
    std::string text;
    onestore::append_utf8(text, object.symbols[i]);
    auto piece = shaped(fonts, std::move(text), true, size);
    if (!piece) return std::unexpected(piece.error());
    const float width = piece->width;
    out.place(std::move(*piece), 0, 0);
    out.advance(width);
    return {};
  };
  if (auto opened = symbol(0); !opened) return std::unexpected(opened.error());
  for (MathLayout& argument : *arguments) {
    const float width = argument.width;
    out.place(std::move(argument), 0, 0);
    out.advance(width);
  }
  if (object.kind == kBrackets) {
    if (auto closed = symbol(1); !closed) return std::unexpected(closed.error());
  }
  return std::move(out.layout);
}

std::expected<MathLayout, LayoutError> row(CanvasFonts& fonts, std::span<const onestore::MathNode> nodes, float size) {
  Row out;
  for (const onestore::MathNode& n : nodes) {
    std::expected<MathLayout, LayoutError> piece;
    if (const auto* object = std::get_if<node::Object>(&n.value)) {
      piece = object_layout(fonts, *object, size);
    } else {
      auto [text, upright] = node_text(n);
      piece = shaped(fonts, std::move(text), upright, size);
    }
    if (!piece) return std::unexpected(piece.error());
    const float width = piece->width;
    out.place(std::move(*piece), 0, 0);
    out.advance(width);
  }
  return std::move(out.layout);
}

}  // namespace math_layout_detail

std::expected<MathLayout, LayoutError> lay_out_math(CanvasFonts& fonts, std::span<const onestore::MathNode> nodes,
                                                    float x, float y, float font_size) {
  if (!std::isfinite(font_size) || !(font_size > 0)) return std::unexpected(LayoutError::InvalidFontSize);
  auto laid_out = math_layout_detail::row(fonts, nodes, font_size);
  if (!laid_out) return laid_out;
  laid_out->items = offset_math_items(std::move(laid_out->items), x, y);
  return laid_out;
}

std::expected<std::vector<MathLayout>, LayoutError> lay_out_math_arguments(
    CanvasFonts& fonts, std::span<const onestore::MathArgument> arguments, float font_size) {
  std::vector<MathLayout> out;
  out.reserve(arguments.size());
  for (const onestore::MathArgument& argument : arguments) {
    auto laid_out = lay_out_math(fonts, argument, 0.0f, 0.0f, font_size);
    if (!laid_out) return std::unexpected(laid_out.error());
    out.push_back(std::move(*laid_out));
  }
  return out;
}

std::vector<MathItem> offset_math_items(std::vector<MathItem> items, float dx, float dy) {
  for (MathItem& item : items) {
    std::visit(onestore::overloaded{
                   [&](MathGlyphRun& run) {
                     run.x += dx;
                     run.y += dy;
                   },
                   [&](MathRule& rule) {
                     rule.left += dx;
                     rule.right += dx;
                     rule.top += dy;
                     rule.bottom += dy;
                   },
               },
               item);
  }
  return items;
}

std::int32_t math_marker_balance(std::string_view text) {
  std::int32_t balance = 0;
  for (std::size_t at = 0; at < text.size();) {
    const onestore::Utf8Character c = onestore::utf8_character(text, at);
    if (c.code_point == 0xFDD0) ++balance;
    if (c.code_point == 0xFDEF) --balance;
    at += c.bytes;
  }
  return balance;
}

}  // namespace canvas
