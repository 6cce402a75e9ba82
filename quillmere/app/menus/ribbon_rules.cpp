// The ribbon's small rules: the zoom text, the offered font sizes, the section's pens and where a
// dragged page lands.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "quillmere/app/menus/ribbon.hpp"

namespace quillmere {

namespace ribbon_rules_detail {

constexpr std::array<float, 17> kSizes{8, 9, 10, 10.5f, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

}  // namespace ribbon_rules_detail

std::string zoom_text(float pixels_per_point, float scale) {
  const double unit = static_cast<double>(scale) * 96.0 / 72.0;
  const double percent = unit > 0 ? static_cast<double>(pixels_per_point) / unit * 100.0 : 100.0;
  return std::to_string(static_cast<long long>(std::llround(percent))) + "%";
}

std::vector<float> offered_sizes(std::string_view typed) {
  using ribbon_rules_detail::kSizes;
  std::vector<float> sizes(kSizes.begin(), kSizes.end());
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  double v = 0;
  const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), v);
  if (typed.empty() || error != std::errc() || end != typed.data() + typed.size() || !std::isfinite(v)) return sizes;
  const auto s = static_cast<float>(std::round(2 * v) / 2);  // halves away from zero
  if (s < 6 || s > 130) return sizes;
  const auto at = std::lower_bound(sizes.begin(), sizes.end(), s);
  if (at != sizes.end() && *at == s) return sizes;
  sizes.insert(at, s);
  return sizes;
}

std::string size_text(float size) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, size);
  if (error != std::errc()) return {};
  return std::string(text, end);
}

std::array<PenCell, 15> section_pens(std::uint32_t accent) {
  const std::uint32_t inks[5] = {0x000000, accent, 0x0000C0, 0xC07000, 0x50B000};
  const std::uint32_t marks[5] = {0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF00FF, accent};
  std::array<PenCell, 15> pens{};
  for (std::size_t i = 0; i < 5; ++i) {
    pens[i] = {inks[i], 50, false};
    pens[5 + i] = {inks[i], 100, false};
    pens[10 + i] = {marks[i], 600, true};
  }
  return pens;
}

std::uint32_t drop_level(DropPosition kind, std::size_t position, const DropContext& context) {
  if (kind != DropPosition::BelowPage || position >= context.levels.size()) return 1;
  return std::min(context.levels[position] + 1, context.dragged_level);
}

}  // namespace quillmere
