// The edit of the shown page that the frame handed to the open section and whose answer it still awaits,
// with what that answer settles. Handing edits over and settling them is saving.hpp's.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"

namespace quillmere {

// The edit handed to the section and not yet answered, with what its answer settles: the page's undo
// marks as the editor's journals stood at the hand-over, and whether it changed the page's title.
// A command's own operations settle neither.
struct PageMarks {
  std::size_t undo_length = 0;
  std::size_t redo_length = 0;
  bool open_run = false;  // the newest entry is a typing edit later typing extends
};
struct EditInFlight {
  notebook::PostedEdit answer;
  std::shared_ptr<notebook::Section> section;
  onestore::ExGuid page;
  std::optional<PageMarks> marks = {};
  bool title = false;
};

}  // namespace quillmere
