#include "canvas/template/designs.hpp"

#include <algorithm>

namespace canvas {

std::span<const TemplateDesign> template_designs() {
  // Sorted by display name, except the first design; positions and sizes in points.
  static const std::vector<TemplateDesign> designs{
      {"Informal Meeting Notes", {{"small-push-pins", -18.0f, -39.6f, onestore::Point{610.3f, 789.8f}}}},
      {"Bamboo", {{"bamboo", -36.0f, -75.6f, onestore::Point{581.1f, 754.3f}}}},
      {"Binoculars Corner", {{"binoculars-corner", -54.0f, -12.6f, onestore::Point{353.7f, 80.0f}}}},
      {"Black and Green Title", {{"black-and-green-title", 0.0f, -36.6f, onestore::Point{633.7f, 39.6f}}}},
      {"Blue Bubbles Corner",
       {{"blue-bubbles-corner-margin", -54.0f, -3.6f, onestore::Point{59.6f, 247.5f}},
        {"blue-bubbles-corner-top", 443.2f, -3.6f, onestore::Point{47.7f, 63.7f}}}},
      {"Blue Clouds", {{"blue-clouds", -2.2f, 0.9f, onestore::Point{662.2f, 905.0f}}}},
      {"Blue Dots", {{"blue-dots", -1.5f, 0.1f, onestore::Point{602.7f, 780.0f}}}},
      {"Blue Flow", {{"blue-flow", 0.0f, -0.6f, onestore::Point{33.1f, 498.0f}}}},
      {"Blue Mist Margin", {{"blue-mist-margin", -26.2f, -3.6f, onestore::Point{36.0f, 431.8f}}}},
      {"Blue Stripe Title", {{"blue-stripe-title", 0.0f, -12.6f, onestore::Point{662.2f, 103.0f}}}},
      {"Blue Stripes", {{"blue-stripes", -63.0f, -21.6f, onestore::Point{611.2f, 791.0f}}}},
      {"Blue Swirls", {{"blue-swirls", 0.0f, -3.6f, onestore::Point{595.6f, 775.0f}}}},
      {"Blue Wave Title", {{"blue-wave-title", -25.5f, -15.6f, onestore::Point{547.2f, 42.9f}}}},
      {"Blue Waves", {{"blue-waves", 0.0f, -12.6f, onestore::Point{634.3f, 812.5f}}}},
      {"Books", {{"books", -72.0f, -3.6f, onestore::Point{183.9f, 658.9f}}}},
      {"Bouquet", {{"bouquet", -45.0f, -39.6f, onestore::Point{505.9f, 654.8f}}}},
      {"Boxes", {{"boxes", -36.0f, -3.6f, std::nullopt}}},
      {"Boxes - Shadow", {{"boxes-shadow", -18.0f, 14.4f, onestore::Point{30.0f, 456.8f}}}},
      {"Bubbles", {{"bubbles", -18.0f, -3.6f, onestore::Point{36.0f, 425.3f}}}},
      {"Bubbles Margin",
       {{"bubbles-margin-margin", -54.0f, 68.4f, onestore::Point{54.9f, 288.0f}},
        {"bubbles-margin-top", -54.0f, -21.6f, onestore::Point{432.0f, 70.4f}}}},
      {"Buildings", {{"buildings", -36.0f, -21.6f, onestore::Point{597.5f, 773.3f}}}},
      {"Chain Title", {{"chain-title", 0.0f, -11.1f, onestore::Point{533.7f, 95.7f}}}},
      {"Circles", {{"circles", -54.0f, -3.6f, onestore::Point{68.7f, 549.8f}}}},
      {"Clock", {{"clock", -18.0f, -3.6f, onestore::Point{607.9f, 786.7f}}}},
      {"Columns", {{"columns", -37.5f, -8.9f, onestore::Point{602.1f, 779.2f}}}},
      {"Computer", {{"computer", -18.0f, -21.6f, onestore::Point{462.7f, 618.0f}}}},
      {"Cyan Title", {{"cyan-title", 0.7f, -12.6f, onestore::Point{717.0f, 102.3f}}}},
      {"Day Planner", {{"day-planner", -36.0f, -3.6f, onestore::Point{482.5f, 487.2f}}}},
      {"Fireworks", {{"fireworks", -72.0f, -3.6f, onestore::Point{98.8f, 288.0f}}}},
      {"Flat Squares", {{"flat-squares", -18.0f, -3.6f, onestore::Point{30.0f, 492.8f}}}},
      {"Flowers and Hearts", {{"flowers-and-hearts", -54.0f, -3.6f, onestore::Point{88.8f, 689.8f}}}},
      {"Glasses Corner", {{"glasses-corner", -81.0f, -56.1f, onestore::Point{229.5f, 120.7f}}}},
      {"Globe", {{"globe", -54.0f, -3.6f, onestore::Point{142.7f, 557.7f}}}},
      {"Graph", {{"graph", -36.0f, -3.6f, onestore::Point{46.5f, 495.7f}}}},
      {"Green Stripes", {{"green-stripes", -72.0f, -21.6f, onestore::Point{612.0f, 792.0f}}}},
      {"Hearts", {{"hearts", -90.0f, -3.6f, onestore::Point{89.2f, 288.0f}}}},
      {"Ivy", {{"ivy", -27.0f, -3.6f, onestore::Point{174.5f, 640.0f}}}},
      {"Large Push Pins", {{"large-push-pins", -18.0f, -21.6f, onestore::Point{529.7f, 685.5f}}}},
      {"Light Bulb Corner", {{"light-bulb-corner", 0.0f, -5.9f, onestore::Point{155.7f, 164.7f}}}},
      {"Lilies", {{"lilies", 0.0f, -3.6f, onestore::Point{618.5f, 811.5f}}}},
      {"Math", {{"math", -36.0f, -21.6f, onestore::Point{512.6f, 568.1f}}}},
      {"Networking",
       {{"networking", -36.0f, 212.4f, std::nullopt},
        {"networking", -36.0f, 104.4f, std::nullopt},
        {"networking", -36.0f, -3.6f, std::nullopt}}},
      {"Notebook", {{"notebook", -18.0f, -21.6f, onestore::Point{483.9f, 626.3f}}}},
      {"Orange Margin", {{"orange-margin", -27.0f, -3.6f, onestore::Point{37.4f, 483.0f}}}},
      {"Paper", {{"paper", -18.0f, -57.6f, onestore::Point{612.6f, 792.7f}}}},
      {"Paws - Cyan", {{"paws-cyan", -18.0f, -3.6f, onestore::Point{36.0f, 288.0f}}}},
      {"Pencil and Notebook", {{"pencil-and-notebook", -18.0f, -57.6f, onestore::Point{620.8f, 469.5f}}}},
      {"Pens", {{"pens", -36.0f, -39.6f, onestore::Point{601.0f, 777.8f}}}},
      {"Pixel", {{"pixel", -18.0f, -21.6f, onestore::Point{432.0f, 26.3f}}}},
      {"Pixel - Blends", {{"pixel-blends", -18.0f, -3.6f, onestore::Point{29.2f, 354.0f}}}},
      {"Plain and Simple", {{"plain-and-simple", -36.0f, -12.6f, onestore::Point{606.8f, 785.3f}}}},
      {"Purple Clouds", {{"purple-clouds", 0.0f, -21.6f, onestore::Point{613.5f, 163.7f}}}},
      {"Pushpins Corner", {{"pushpins-corner", -36.0f, -39.6f, onestore::Point{162.0f, 111.9f}}}},
      {"Rainbow", {{"rainbow", -36.0f, -3.6f, onestore::Point{612.0f, 792.0f}}}},
      {"Rainbow Border", {{"rainbow-border", -18.0f, -3.6f, onestore::Point{29.2f, 399.0f}}}},
      {"Rainbow Mini Border", {{"rainbow-mini-border", -18.0f, -3.6f, onestore::Point{24.0f, 368.2f}}}},
      {"Recipe", {{"recipe", -45.0f, -3.6f, onestore::Point{533.2f, 690.0f}}}},
      {"Red and Black Margin", {{"red-and-black-margin", 0.7f, 6.9f, onestore::Point{11.8f, 484.5f}}}},
      {"Side Stripes", {{"side-stripes", -36.0f, -3.6f, onestore::Point{40.2f, 848.4f}}}},
      {"Small Push Pins", {{"small-push-pins", -36.0f, -39.6f, onestore::Point{610.3f, 789.8f}}}},
      {"Sparks", {{"sparks", -18.0f, -3.6f, onestore::Point{611.4f, 791.3f}}}},
      {"Stars", {{"stars", -36.0f, -3.6f, onestore::Point{61.8f, 341.9f}}}},
      {"Swirls", {{"swirls", -36.0f, -3.6f, onestore::Point{56.2f, 366.3f}}}},
      {"Tiles", {{"tiles", -36.0f, -3.6f, onestore::Point{606.2f, 784.5f}}}},
      {"Triangles Title",
       {{"triangles-title-top", 0.0f, -21.6f, onestore::Point{274.2f, 53.0f}},
        {"triangles-title-margin", 5.2f, 231.9f, onestore::Point{11.8f, 288.0f}}}},
      {"Tulips", {{"tulips", -72.0f, -3.6f, onestore::Point{605.0f, 783.0f}}}},
      {"Window Reflection", {{"window-reflection", -18.0f, -75.6f, onestore::Point{603.3f, 780.7f}}}},
      {"Writing", {{"writing", -54.0f, -39.6f, onestore::Point{597.5f, 773.2f}}}},
  };
  return designs;
}

std::optional<TemplateDesign> find_template_design(std::string_view name) {
  const auto designs = template_designs();
  const auto found = std::ranges::find(designs, name, &TemplateDesign::name);
  if (found == designs.end()) return std::nullopt;
  return *found;
}

}  // namespace canvas
