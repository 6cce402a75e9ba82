#include "canvas/template/template_art.hpp"

#include <gtest/gtest.h>

namespace {
namespace template_art_test {

using canvas::TemplateArt;

std::optional<std::vector<std::uint8_t>> encode(std::string_view name) {
  if (name == "missing") return std::nullopt;
  return std::vector<std::uint8_t>(name.begin(), name.end());
}

TEST(TemplateArt, PicturesOfADesign) {
  const canvas::TemplateDesign design{
      "Design", {{"small-push-pins", -18.0f, -39.6f, std::nullopt}, {"bamboo", 0, 0, onestore::Point{610.3f, 789.8f}}}};
  auto images = canvas::template_art_images(design, encode);
  ASSERT_TRUE(images);
  ASSERT_EQ(images->size(), 2u);
  const onestore::Image& natural = (*images)[0];
  onestore::Layout only_place;
  only_place.x = -18.0f;
  only_place.y = -39.6f;
  EXPECT_EQ(natural.layout, only_place);
  EXPECT_EQ(natural.size, std::nullopt);
  EXPECT_TRUE(natural.background);
  EXPECT_EQ(natural.bytes, onestore::SharedBytes(std::vector<std::uint8_t>{'s', 'm', 'a', 'l', 'l', '-', 'p', 'u',
                                                                            's', 'h', '-', 'p', 'i', 'n', 's'}));
  EXPECT_TRUE(natural.tags.empty());
  EXPECT_FALSE(natural.alt || natural.display || natural.link || natural.text || natural.printout);
  const onestore::Image& sized = (*images)[1];
  EXPECT_EQ(sized.layout.max_width, 610.3f);
  EXPECT_EQ(sized.layout.max_height, 789.8f);
  EXPECT_EQ(sized.layout.width_set_by_user, true);
  EXPECT_EQ(sized.layout.reserved_width, std::nullopt);
  EXPECT_EQ(sized.size, (onestore::Point{610.3f, 789.8f}));
}

TEST(TemplateArt, EveryPictureHasItsOwnIdentity) {
  const TemplateArt art{"binoculars-corner", 1, 2, std::nullopt};
  auto a = canvas::make_template_art_image(art, encode);
  auto b = canvas::make_template_art_image(art, encode);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->id, b->id);
}

TEST(TemplateArtDeathTest, ArtWithoutAPictureIsABrokenInvariant) {
  EXPECT_DEATH((void)canvas::make_template_art_image({"missing", 0, 0, std::nullopt}, encode),
               "Every template's art is recreated");
}

}  // namespace template_art_test
}  // namespace
