#include "onestore/page/op/format.hpp"

#include "onestore/document/rich_text.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

constexpr std::uint32_t kNoColor = 0xFF000000;
constexpr std::uint32_t kDefaultLanguage = 1033;

std::uint32_t colour_value(const std::optional<Rgb>& rgb) {
  if (!rgb) return kNoColor;
  return std::uint32_t{(*rgb)[0]} | (std::uint32_t{(*rgb)[1]} << 8) | (std::uint32_t{(*rgb)[2]} << 16);
}

}  // namespace

float half_inch_round_trip(float v) {
  // Two separate float operations: with contraction off (the build's setting) nothing fuses them.
  const float half_inches = v / 36.0f;
  return half_inches * 36.0f;
}

Format apply_format_change(const Format& base, std::span<const FormatValue> set, std::span<const FormatAttribute> clear,
                           const Format& style) {
  Format f = base;
  for (const FormatValue& item : set) {
    std::visit(overloaded{
                   [&](const format_value::Bold& v) { f.bold = v.value; },
                   [&](const format_value::Italic& v) { f.italic = v.value; },
                   [&](const format_value::Underline& v) { f.underline = v.value; },
                   [&](const format_value::Strike& v) { f.strike = v.value; },
                   [&](const format_value::Superscript& v) {
                     f.superscript = v.value;
                     if (v.value) f.subscript = false;
                   },
                   [&](const format_value::Subscript& v) {
                     f.subscript = v.value;
                     if (v.value) f.superscript = false;
                   },
                   [&](const format_value::Font& v) { f.font = v.value; },
                   [&](const format_value::FontSize& v) { f.font_size = v.value; },
                   [&](const format_value::Color& v) { f.color = colour_value(v.value); },
                   [&](const format_value::Highlight& v) { f.highlight = colour_value(v.value); },
                   [&](const format_value::Language& v) { f.language = v.value; },
                   [&](const format_value::Hidden& v) { f.hidden = v.value; },
                   [&](const format_value::Hyperlink& v) { f.hyperlink = v.value; },
                   [&](const format_value::HyperlinkLabel& v) { f.hyperlink_label = v.value; },
                   [&](const format_value::Math& v) { f.math = v.value; },
               },
               item);
  }
  for (FormatAttribute attribute : clear) {
    switch (attribute) {
      case FormatAttribute::Bold: f.bold.reset(); break;
      case FormatAttribute::Italic: f.italic.reset(); break;
      case FormatAttribute::Underline: f.underline.reset(); break;
      case FormatAttribute::Strike: f.strike.reset(); break;
      case FormatAttribute::Superscript: f.superscript.reset(); break;
      case FormatAttribute::Subscript: f.subscript.reset(); break;
      case FormatAttribute::Hidden: f.hidden.reset(); break;
      case FormatAttribute::Hyperlink: f.hyperlink.reset(); break;
      case FormatAttribute::HyperlinkLabel: f.hyperlink_label.reset(); break;
      case FormatAttribute::Math: f.math.reset(); break;
      case FormatAttribute::Font: f.font.reset(); break;
      case FormatAttribute::FontSize: f.font_size.reset(); break;
      case FormatAttribute::Color: f.color.reset(); break;
      case FormatAttribute::Highlight: f.highlight.reset(); break;
    }
  }
  Format result = merge_format(f, style);
  if (!result.language) result.language = kDefaultLanguage;
  return result;
}

Format settle_unset_attributes(const Format& span, const Format& reference, bool active) {
  Format f = span;
  if (!active) return f;
  for (auto field : {&Format::bold, &Format::italic, &Format::underline, &Format::strike, &Format::superscript,
                     &Format::subscript, &Format::hidden, &Format::hyperlink, &Format::hyperlink_label, &Format::math}) {
    if (!(f.*field) && (reference.*field)) f.*field = false;
  }
  if (!f.color && reference.color) f.color = kNoColor;
  if (!f.highlight && reference.highlight) f.highlight = kNoColor;
  return f;
}

Format apply_paragraph_properties(const Format& span, const page_op::Paragraph& properties) {
  Format f = span;
  if (properties.alignment) f.alignment = properties.alignment;
  if (properties.rtl) f.rtl = properties.rtl;
  if (properties.space_before) f.space_before = half_inch_round_trip(*properties.space_before);
  if (properties.space_after) f.space_after = half_inch_round_trip(*properties.space_after);
  if (properties.line_spacing) f.line_spacing = half_inch_round_trip(*properties.line_spacing);
  if (!f.language) f.language = properties.language;
  return f;
}

Format overlay_style_format(const Format& span, const Format& style) {
  Format f = span;
  if (!f.language) f.language = kDefaultLanguage;
  return merge_format(f, style);
}

}  // namespace onestore
