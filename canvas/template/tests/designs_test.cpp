#include "canvas/template/designs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {
namespace designs_test {

struct Expected {
  std::string_view name;
  std::size_t art_count;
};

// Every design the application offers, in table order, with how many pieces of art it places.
constexpr Expected kDesigns[] = {
      {"Informal Meeting Notes", 1},
      {"Bamboo", 1},
      {"Binoculars Corner", 1},
      {"Black and Green Title", 1},
      {"Blue Bubbles Corner", 2},
      {"Blue Clouds", 1},
      {"Blue Dots", 1},
      {"Blue Flow", 1},
      {"Blue Mist Margin", 1},
      {"Blue Stripe Title", 1},
      {"Blue Stripes", 1},
      {"Blue Swirls", 1},
      {"Blue Wave Title", 1},
      {"Blue Waves", 1},
      {"Books", 1},
      {"Bouquet", 1},
      {"Boxes", 1},
      {"Boxes - Shadow", 1},
      {"Bubbles", 1},
      {"Bubbles Margin", 2},
      {"Buildings", 1},
      {"Chain Title", 1},
      {"Circles", 1},
      {"Clock", 1},
      {"Columns", 1},
      {"Computer", 1},
      {"Cyan Title", 1},
      {"Day Planner", 1},
      {"Fireworks", 1},
      {"Flat Squares", 1},
      {"Flowers and Hearts", 1},
      {"Glasses Corner", 1},
      {"Globe", 1},
      {"Graph", 1},
      {"Green Stripes", 1},
      {"Hearts", 1},
      {"Ivy", 1},
      {"Large Push Pins", 1},
      {"Light Bulb Corner", 1},
      {"Lilies", 1},
      {"Math", 1},
      {"Networking", 3},
      {"Notebook", 1},
      {"Orange Margin", 1},
      {"Paper", 1},
      {"Paws - Cyan", 1},
      {"Pencil and Notebook", 1},
      {"Pens", 1},
      {"Pixel", 1},
      {"Pixel - Blends", 1},
      {"Plain and Simple", 1},
      {"Purple Clouds", 1},
      {"Pushpins Corner", 1},
      {"Rainbow", 1},
      {"Rainbow Border", 1},
      {"Rainbow Mini Border", 1},
      {"Recipe", 1},
      {"Red and Black Margin", 1},
      {"Side Stripes", 1},
      {"Small Push Pins", 1},
      {"Sparks", 1},
      {"Stars", 1},
      {"Swirls", 1},
      {"Tiles", 1},
      {"Triangles Title", 2},
      {"Tulips", 1},
      {"Window Reflection", 1},
      {"Writing", 1},
};

TEST(TemplateDesigns, EveryDesignIsFoundByItsName) {
  ASSERT_EQ(canvas::template_designs().size(), std::size(kDesigns));
  for (std::size_t i = 0; i < std::size(kDesigns); ++i) {
    SCOPED_TRACE(std::string(kDesigns[i].name));
    EXPECT_EQ(canvas::template_designs()[i].name, kDesigns[i].name);
    const auto design = canvas::find_template_design(kDesigns[i].name);
    ASSERT_TRUE(design);
    EXPECT_EQ(design->name, kDesigns[i].name);
    EXPECT_EQ(design->art.size(), kDesigns[i].art_count);
    for (const canvas::TemplateArt& art : design->art) {
      EXPECT_FALSE(art.name.empty());
      EXPECT_TRUE(std::ranges::all_of(art.name, [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; }));
      if (art.size) {
        EXPECT_TRUE(art.size->first > 0 && art.size->second > 0);
      }
    }
  }
}

TEST(TemplateDesigns, SortedByNameAfterTheFirst) {
  const auto designs = canvas::template_designs();
  EXPECT_TRUE(std::ranges::is_sorted(designs.subspan(1), {}, &canvas::TemplateDesign::name));
}

TEST(TemplateDesigns, NamesMatchExactly) {
  for (std::string_view name : {"bamboo", "", "Bamboo ", "BAMBOO", "Networkin"}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_FALSE(canvas::find_template_design(name));
  }
  const auto bamboo = canvas::find_template_design("Bamboo");
  ASSERT_TRUE(bamboo);
  ASSERT_EQ(bamboo->art.size(), 1u);
  EXPECT_EQ(bamboo->art[0].name, "bamboo");
  EXPECT_EQ(bamboo->art[0].x, -36.0f);
  EXPECT_EQ(bamboo->art[0].y, -75.6f);
  EXPECT_EQ(bamboo->art[0].size, (onestore::Point{581.1f, 754.3f}));
}

TEST(TemplateDesigns, NetworkingStacksOneImageThreeTimesAtItsNaturalSize) {
  const auto networking = canvas::find_template_design("Networking");
  ASSERT_TRUE(networking);
  ASSERT_EQ(networking->art.size(), 3u);
  const float heights[] = {212.4f, 104.4f, -3.6f};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(networking->art[i].name, "networking");
    EXPECT_EQ(networking->art[i].x, -36.0f);
    EXPECT_EQ(networking->art[i].y, heights[i]);
    EXPECT_EQ(networking->art[i].size, std::nullopt);
  }
  const auto boxes = canvas::find_template_design("Boxes");
  ASSERT_TRUE(boxes);
  EXPECT_EQ(boxes->art.at(0).size, std::nullopt);
}

TEST(TemplateDesigns, TwoDesignsShareTheSmallPushPinsAtDifferentPlaces) {
  const auto informal = canvas::find_template_design("Informal Meeting Notes");
  const auto small = canvas::find_template_design("Small Push Pins");
  ASSERT_TRUE(informal && small);
  EXPECT_EQ(informal->art.at(0).name, "small-push-pins");
  EXPECT_EQ(small->art.at(0).name, "small-push-pins");
  EXPECT_EQ(informal->art[0].x, -18.0f);
  EXPECT_EQ(small->art[0].x, -36.0f);
  EXPECT_EQ(informal->art[0].size, small->art[0].size);
  const auto triangles = canvas::find_template_design("Triangles Title");
  ASSERT_TRUE(triangles);
  ASSERT_EQ(triangles->art.size(), 2u);
  EXPECT_EQ(triangles->art[1].name, "triangles-title-margin");
  EXPECT_EQ(triangles->art[1].y, 231.9f);
  EXPECT_EQ(triangles->art[1].size, (onestore::Point{11.8f, 288.0f}));
}

}  // namespace designs_test
}  // namespace
