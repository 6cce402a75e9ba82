// The outline walk's running state and its step, shared by the walk from scratch and the walk that
// resumes a previous layout after an edit: the vertical position (double precision), whether a shown
// paragraph precedes and the space after it, the identities that hide their descendants, and the list
// state carried per level (levels strictly increasing from the bottom).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "canvas/outline/outline.hpp"

namespace canvas {

class OutlineWalker {
 public:
  OutlineWalker(std::span<const float> indents, std::uint32_t depth, const WalkInputs& inputs, float width);

  // Lays out one paragraph of the list and appends its element record.
  [[nodiscard]] std::expected<void, LayoutError> step(const onestore::PageParagraph& paragraph);
  // The width, the height and the tag columns.
  OutlineLayout finish(bool fixed_width) &&;

  OutlineLayout layout;
  double y = 0;
  bool shown_any = false;
  float previous_space_after = 0;
  std::set<ExGuid> hidden;
  std::vector<std::pair<std::uint32_t, std::optional<ListCounter>>> levels;

 private:
  // What one shown paragraph gives the tail.
  struct Placed {
    float height = 0;
    float right = -std::numeric_limits<float>::infinity();
    float text_right = -std::numeric_limits<float>::infinity();
    float space_before = 0;
    float space_after = 0;
    float record_height = 0;
    std::optional<ListCounter> left;
    bool text_with_content = false;
    std::vector<float> item_positions;
  };

  void open_space(float space_before) {
    if (shown_any) y += std::max(previous_space_after, space_before);
  }
  std::expected<Placed, LayoutError> text(const onestore::PageParagraph& paragraph, const onestore::TextObject& object,
                                          const ListCounter* previous);
  std::expected<Placed, LayoutError> block(const onestore::PageParagraph& paragraph);

  std::span<const float> indents_;
  std::uint32_t depth_;
  const WalkInputs& inputs_;
  float width_;
};

}  // namespace canvas
