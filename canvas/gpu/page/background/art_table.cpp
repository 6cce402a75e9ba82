// Placeholder drawings until the art is drawn: a pale page with a border, so every name renders.
#include "canvas/gpu/page/background/art_table.hpp"

#include <algorithm>
#include <array>

namespace canvas {
namespace art_table_detail {

constexpr std::string_view kPlaceholder =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 612 792" preserveAspectRatio="none"> <rect x="12" y="12" width="588" height="768" fill="#f4f1e8" stroke="#8a7f6a" stroke-width="4"/></svg>)";

constexpr std::array<TemplateArtSource, 71> kTable = {{
    {"bamboo", kPlaceholder, {}, true},
    {"binoculars-corner", kPlaceholder, {}, true},
    {"black-and-green-title", kPlaceholder, {}, true},
    {"blue-bubbles-corner-margin", kPlaceholder, {}, true},
    {"blue-bubbles-corner-top", kPlaceholder, {}, true},
    {"blue-clouds", kPlaceholder, {}, true},
    {"blue-dots", kPlaceholder, {}, true},
    {"blue-flow", kPlaceholder, {}, false},
    {"blue-mist-margin", kPlaceholder, {}, true},
    {"blue-stripe-title", kPlaceholder, {}, true},
    {"blue-stripes", kPlaceholder, {}, true},
    {"blue-swirls", kPlaceholder, {}, true},
    {"blue-wave-title", kPlaceholder, {}, true},
    {"blue-waves", kPlaceholder, {}, true},
    {"books", kPlaceholder, {}, true},
    {"bouquet", kPlaceholder, {}, true},
    {"boxes", kPlaceholder, {}, false},
    {"boxes-shadow", kPlaceholder, {}, false},
    {"bubbles", kPlaceholder, {}, false},
    {"bubbles-margin-margin", kPlaceholder, {}, true},
    {"bubbles-margin-top", kPlaceholder, {}, true},
    {"buildings", kPlaceholder, {}, true},
    {"chain-title", kPlaceholder, {}, false},
    {"circles", kPlaceholder, {}, false},
    {"clock", kPlaceholder, {}, true},
    {"columns", kPlaceholder, {}, true},
    {"computer", kPlaceholder, {}, true},
    {"cyan-title", kPlaceholder, {}, true},
    {"day-planner", kPlaceholder, {}, true},
    {"fireworks", kPlaceholder, {}, false},
    {"flat-squares", kPlaceholder, {}, false},
    {"flowers-and-hearts", kPlaceholder, {}, true},
    {"glasses-corner", kPlaceholder, {}, true},
    {"globe", kPlaceholder, {}, true},
    {"graph", kPlaceholder, {}, false},
    {"green-stripes", kPlaceholder, {}, true},
    {"hearts", kPlaceholder, {}, false},
    {"ivy", kPlaceholder, {}, true},
    {"large-push-pins", kPlaceholder, {}, true},
    {"light-bulb-corner", kPlaceholder, {}, true},
    {"lilies", kPlaceholder, {}, true},
    {"math", kPlaceholder, {}, true},
    {"math-science-class-notes", kPlaceholder, {}, true},
    {"networking", kPlaceholder, {}, false},
    {"notebook", kPlaceholder, {}, true},
    {"orange-margin", kPlaceholder, {}, true},
    {"paper", kPlaceholder, {}, true},
    {"paws-cyan", kPlaceholder, {}, false},
    {"pencil-and-notebook", kPlaceholder, {}, true},
    {"pens", kPlaceholder, {}, true},
    {"pixel", kPlaceholder, {}, false},
    {"pixel-blends", kPlaceholder, {}, false},
    {"plain-and-simple", kPlaceholder, {}, true},
    {"purple-clouds", kPlaceholder, {}, true},
    {"pushpins-corner", kPlaceholder, {}, false},
    {"rainbow", kPlaceholder, {}, true},
    {"rainbow-border", kPlaceholder, {}, false},
    {"rainbow-mini-border", kPlaceholder, {}, false},
    {"recipe", kPlaceholder, {}, true},
    {"red-and-black-margin", kPlaceholder, {}, true},
    {"side-stripes", kPlaceholder, {}, true},
    {"small-push-pins", kPlaceholder, {}, true},
    {"sparks", kPlaceholder, {}, true},
    {"stars", kPlaceholder, {}, false},
    {"swirls", kPlaceholder, {}, false},
    {"tiles", kPlaceholder, {}, true},
    {"triangles-title-margin", kPlaceholder, {}, true},
    {"triangles-title-top", kPlaceholder, {}, true},
    {"tulips", kPlaceholder, {}, true},
    {"window-reflection", kPlaceholder, {}, true},
    {"writing", kPlaceholder, {}, true},
}};

}  // namespace art_table_detail

std::span<const TemplateArtSource> template_art_table() { return art_table_detail::kTable; }

const TemplateArtSource* find_template_art(std::string_view name) {
  const auto& table = art_table_detail::kTable;
  auto it = std::ranges::find(table, name, &TemplateArtSource::name);
  return it == table.end() ? nullptr : &*it;
}

}  // namespace canvas
