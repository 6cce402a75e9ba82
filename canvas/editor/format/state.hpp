// The formatting state of the selection, as the ribbon reads it, and the format that text typed at a
// caret takes.
#pragma once

#include <cstdint>
#include <expected>

#include "canvas/editor/records.hpp"

namespace canvas {

// The character format text typed at this caret of the active outline takes.
[[nodiscard]] std::expected<onestore::Format, EditorError> typing_format_at(const PageEditor& editor,
                                                                           std::uint64_t element,
                                                                           std::uint32_t offset);

}  // namespace canvas
