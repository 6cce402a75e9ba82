#include "ui/text/text_key.hpp"

#include <functional>

namespace ui {

std::size_t TextKeyHash::operator()(const TextKeyView& key) const {
  std::size_t h = std::hash<std::string_view>{}(key.text);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::bit_cast<std::uint32_t>(key.size));
  mix((key.bold ? 1u : 0u) | (key.italic ? 2u : 0u) | (key.family ? 4u : 0u));
  if (key.family) mix(std::hash<std::string_view>{}(*key.family));
  return h;
}

}  // namespace ui
