// Moving the caret with the keyboard, and extending the selection with Shift.
#pragma once

#include <cstdint>

#include "canvas/editor/records.hpp"

namespace canvas {

enum class CaretMotion : std::uint8_t {
  Left, Right, Up, Down, WordLeft, WordRight, LineStart, LineEnd, ParagraphUp, ParagraphDown, OutlineStart,
  OutlineEnd,
};

[[nodiscard]] EditorStatus move_caret(PageEditor& editor, const LayoutContext& context, CaretMotion motion,
                                      bool extend);

}  // namespace canvas
