#include "draw/model/rgba_image.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace draw {
namespace {
namespace rgba_image_test {

TEST(RgbaImageBuffer, ChecksSizeThenBudget) {
  struct Case {
    std::uint32_t width, height;
    std::size_t bytes;
    bool ok;
    RenderErrorKind kind;
  };
  for (Case c : {
           Case{1, 1, 4, true, {}},
           Case{4096, 4096, 67'108'864, true, {}},  // exactly the budget
           Case{4097, 4096, 67'125'248, false, RenderErrorKind::ImageBudget},
           Case{0, 10, 0, false, RenderErrorKind::InvalidImage},
           Case{10, 0, 0, false, RenderErrorKind::InvalidImage},
           Case{10, 10, 399, false, RenderErrorKind::InvalidImage},
           Case{10, 10, 401, false, RenderErrorKind::InvalidImage},
           // 4 × width × height does not fit in 64 bits.
           Case{0x8000'0000u, 0x8000'0000u, 0, false, RenderErrorKind::InvalidImage},
           Case{0xFFFF'FFFFu, 0xFFFF'FFFFu, 0, false, RenderErrorKind::InvalidImage},
           // Fits in 64 bits, far over the budget, and the bytes do not match: the mismatch is named.
           Case{0x4000'0000u, 0x4000'0000u, 16, false, RenderErrorKind::InvalidImage},
       }) {
    auto image = rgba_image_buffer(c.width, c.height, std::vector<std::uint8_t>(c.bytes, 7));
    ASSERT_EQ(image.has_value(), c.ok) << c.width << "x" << c.height << " " << c.bytes;
    if (c.ok) {
      EXPECT_EQ(image->width(), c.width);
      EXPECT_EQ(image->height(), c.height);
      EXPECT_EQ(image->bytes().size(), c.bytes);
    } else {
      EXPECT_EQ(image.error(), render_error(c.kind)) << c.width << "x" << c.height;
    }
  }
}

TEST(RgbaImageBuffer, EachImageHasItsOwnIdentityAndCopiesShareIt) {
  auto first = rgba_image_buffer(1, 1, {1, 2, 3, 4});
  auto second = rgba_image_buffer(1, 1, {1, 2, 3, 4});
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->identity(), second->identity());
  EXPECT_NE(*first, *second);
  RgbaImage copy = *first;
  EXPECT_EQ(copy.identity(), first->identity());
  EXPECT_EQ(copy.pixels(), first->pixels());  // one block, not a copy of it
  // The renderer learns that a picture is gone from its block's owners.
  std::weak_ptr<const PixelBlock> watch = first->pixels();
  first = std::unexpected(render_error(RenderErrorKind::InvalidImage));
  EXPECT_FALSE(watch.expired());
  copy = *second;
  EXPECT_TRUE(watch.expired());
}

TEST(PremultipliedImage, PremultipliesTheStraightBytes) {
  auto image = premultiplied_image(2, 1, {255, 255, 255, 128, 9, 8, 7, 0});
  ASSERT_TRUE(image);
  EXPECT_EQ(std::vector<std::uint8_t>(image->bytes().begin(), image->bytes().end()),
            (std::vector<std::uint8_t>{188, 188, 188, 128, 0, 0, 0, 0}));
  EXPECT_EQ(premultiplied_image(2, 1, {1, 2, 3}).error(), render_error(RenderErrorKind::InvalidImage));
}

TEST(RenderError, DisplayIsTheKindName) {
  EXPECT_EQ(to_string(render_error(RenderErrorKind::AtlasFull)), "AtlasFull");
  EXPECT_EQ(to_string(render_error(RenderErrorKind::ImageTooLarge)), "ImageTooLarge");
  EXPECT_EQ(to_string(RenderError{RenderErrorKind::ImageDecode, "unexpected end of file"}),
            "ImageDecode(unexpected end of file)");
}

}  // namespace rgba_image_test
}  // namespace
}  // namespace draw
