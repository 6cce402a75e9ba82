#include <gtest/gtest.h>

#include "canvas/gpu/page/background/art.hpp"
#include "canvas/gpu/page/background/art_table.hpp"
#include "canvas/template/designs.hpp"

namespace {
namespace designs_art_test {

TEST(TemplateDesignArt, EveryNameADesignUsesIsInTheTable) {
  ASSERT_EQ(canvas::template_designs().size(), 68u);
  for (const canvas::TemplateDesign& design : canvas::template_designs()) {
    for (const canvas::TemplateArt& art : design.art) {
      EXPECT_NE(canvas::find_template_art(art.name), nullptr) << design.name << ": " << art.name;
    }
  }
}

// The page-template builder writes each design's art with our encoder; opening the page recognises
// every picture as its art, standing where the design places it.
TEST(TemplateDesignArt, DesignPicturesAreRecognisedAsTheirArt) {
  for (const char* name : {"Bamboo", "Blue Bubbles Corner", "Boxes", "Bubbles"}) {
    const auto design = canvas::find_template_design(name);
    ASSERT_TRUE(design) << name;
    auto images = canvas::template_art_images(*design, canvas::encode_template_art);
    ASSERT_TRUE(images) << name;
    ASSERT_EQ(images->size(), design->art.size()) << name;
    for (std::size_t i = 0; i < images->size(); ++i) {
      const canvas::TemplateArt& art = design->art[i];
      auto entry = canvas::recognise_template_art((*images)[i]);
      ASSERT_TRUE(entry) << name << ": " << art.name;
      EXPECT_EQ(entry->art.data(), canvas::find_template_art(art.name)->art.data()) << art.name;
      if (art.size) {
        EXPECT_EQ(entry->width, art.size->first) << art.name;
        EXPECT_EQ(entry->height, art.size->second) << art.name;
      }
    }
  }
}

}  // namespace designs_art_test
}  // namespace
