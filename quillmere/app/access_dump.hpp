// The window's accessibility tree as text, for replay scripts and their tests: one node a line, depth
// first from the window node, indented two spaces a level:
//
//   ROLE X0 Y0 X1 Y1 LABEL
//
// ROLE is the toolkit's role code, the rectangle the node's bounds in points ("- - - -" when it has
// none), LABEL its label (empty when none); flags that are set follow as " [toggled]", " [expanded]",
// " [selected]", " [disabled]", " [popup]". Line feeds in labels become spaces.
#pragma once

#include <string>

#include "ui/ui.hpp"

namespace quillmere {

std::string access_tree_text(const ui::AccessUpdate& tree);

}  // namespace quillmere
