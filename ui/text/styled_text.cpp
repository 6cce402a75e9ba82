#include "ui/text/styled_text.hpp"

#include <algorithm>
#include <bit>
#include <functional>

namespace ui {

StyledKey::StyledKey(const StyledText& styled)
    : text(styled.text),
      styles(styled.styles.begin(), styled.styles.end()),
      spans(styled.spans.begin(), styled.spans.end()),
      features(styled.features.begin(), styled.features.end()),
      right_to_left(styled.right_to_left) {}

std::size_t StyledKeyHash::operator()(const StyledText& styled) const {
  std::size_t h = std::hash<std::string_view>{}(styled.text);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  for (const TextStyle& style : styled.styles) {
    for (const std::string& family : style.families) mix(std::hash<std::string_view>{}(family));
    mix(std::bit_cast<std::uint32_t>(style.size));
    mix((style.bold ? 1u : 0u) | (style.italic ? 2u : 0u));
  }
  for (const StyledSpan& span : styled.spans) mix(static_cast<std::size_t>(span.end) << 32 | span.style);
  for (const FontFeature& feature : styled.features) mix(static_cast<std::size_t>(feature.tag) << 32 | feature.value);
  mix(styled.right_to_left ? (*styled.right_to_left ? 2u : 1u) : 0u);
  return h;
}

bool StyledKeyEqual::same(const StyledText& a, const StyledText& b) {
  const auto same_style = [](const TextStyle& x, const TextStyle& y) {
    return std::bit_cast<std::uint32_t>(x.size) == std::bit_cast<std::uint32_t>(y.size) && x.bold == y.bold &&
           x.italic == y.italic && x.families == y.families;
  };
  const auto same_span = [](const StyledSpan& x, const StyledSpan& y) { return x.end == y.end && x.style == y.style; };
  const auto same_feature = [](const FontFeature& x, const FontFeature& y) {
    return x.tag == y.tag && x.value == y.value;
  };
  return a.right_to_left == b.right_to_left && a.text == b.text &&
         std::equal(a.spans.begin(), a.spans.end(), b.spans.begin(), b.spans.end(), same_span) &&
         std::equal(a.styles.begin(), a.styles.end(), b.styles.begin(), b.styles.end(), same_style) &&
         std::equal(a.features.begin(), a.features.end(), b.features.begin(), b.features.end(), same_feature);
}

}  // namespace ui
