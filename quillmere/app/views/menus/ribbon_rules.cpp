// The ribbon's small rules: the zoom text, the offered font sizes and where a dragged page lands.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "quillmere/app/views/menus/ribbon.hpp"

namespace quillmere {

namespace ribbon_rules_detail {

constexpr std::array<float, 17> kSizes{8, 9, 10, 10.5f, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

}  // namespace ribbon_rules_detail

std::string zoom_text(float pixels_per_point, float scale) {
  const double unit = static_cast<double>(scale) * 96.0 / 72.0;
  const double percent = unit > 0 ? static_cast<double>(pixels_per_point) / unit * 100.0 : 100.0;
  return std::to_string(static_cast<long long>(std::llround(percent))) + "%";
}

std::optional<double> typed_size(std::string_view typed) {
  while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  double v = 0;
  const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), v);
  if (typed.empty() || error != std::errc() || end != typed.data() + typed.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

std::vector<float> offered_sizes(std::string_view typed) {
  using ribbon_rules_detail::kSizes;
  std::vector<float> sizes(kSizes.begin(), kSizes.end());
  const std::optional<double> v = typed_size(typed);
  if (!v) return sizes;
  const auto s = static_cast<float>(std::round(2 * *v) / 2);  // halves away from zero
  if (s < 6 || s > 130) return sizes;
  const auto at = std::lower_bound(sizes.begin(), sizes.end(), s);
  if (at != sizes.end() && *at == s) return sizes;
  sizes.insert(at, s);
  return sizes;
}

std::uint32_t drop_level(DropPosition kind, std::size_t position, const DropContext& context) {
  if (kind != DropPosition::BelowPage || position >= context.levels.size()) return 1;
  return std::min(context.levels[position] + 1, context.dragged_level);
}

}  // namespace quillmere
