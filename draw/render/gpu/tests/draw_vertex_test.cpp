#include "draw/render/gpu/draw_vertex.hpp"

#include <gtest/gtest.h>

#include <cstddef>

#include "draw/render/gpu/resources.hpp"

namespace draw {
namespace {
namespace draw_vertex_test {

TEST(DrawVertex, IsTwentyOneFloatsOfEightyFourBytes) {
  EXPECT_EQ(sizeof(DrawVertex), 84u);
  EXPECT_EQ(sizeof(DrawVertex), 21 * sizeof(float));
  EXPECT_EQ(kVertexBufferSize, 5'505'024u);
  EXPECT_EQ(kMaxFrameVertices, 65'536u);
}

// The table the pipelines read vertices with must agree with the record, attribute by attribute.
TEST(DrawVertex, AttributeTableMatchesTheRecord) {
  struct Case {
    const char* field;
    std::size_t offset;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"position", offsetof(DrawVertex, position), sizeof(DrawVertex::position)},
      {"uv", offsetof(DrawVertex, uv), sizeof(DrawVertex::uv)},
      {"color", offsetof(DrawVertex, color), sizeof(DrawVertex::color)},
      {"local", offsetof(DrawVertex, local), sizeof(DrawVertex::local)},
      {"shape", offsetof(DrawVertex, shape), sizeof(DrawVertex::shape)},
      {"stroke", offsetof(DrawVertex, stroke), sizeof(DrawVertex::stroke)},
      {"clip_local", offsetof(DrawVertex, clip_local), sizeof(DrawVertex::clip_local)},
      {"clip", offsetof(DrawVertex, clip), sizeof(DrawVertex::clip)},
      {"blur", offsetof(DrawVertex, blur), sizeof(DrawVertex::blur)},
  };
  const std::size_t expected_offsets[] = {0, 8, 16, 32, 40, 56, 60, 68, 80};
  ASSERT_EQ(std::size(cases), kDrawVertexAttributes.size());
  for (std::size_t location = 0; location < std::size(cases); ++location) {
    const auto& attribute = kDrawVertexAttributes[location];
    SCOPED_TRACE(cases[location].field);
    EXPECT_EQ(attribute.shader_location, location);
    EXPECT_EQ(cases[location].offset, expected_offsets[location]);
    EXPECT_EQ(attribute.offset, cases[location].offset);
    EXPECT_EQ(gpu::byte_size(attribute.format), cases[location].bytes);
  }
}

}  // namespace draw_vertex_test
}  // namespace
}  // namespace draw
