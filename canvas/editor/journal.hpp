// Undo and redo: each replays the newest entry of its journal as an edit of its own, which records its
// page changes and pushes the opposite entry on the other journal.
#pragma once

#include "canvas/editor/records.hpp"

namespace canvas {

[[nodiscard]] EditorStatus undo_edit(PageEditor& editor, const LayoutContext& context);
[[nodiscard]] EditorStatus redo_edit(PageEditor& editor, const LayoutContext& context);

}  // namespace canvas
