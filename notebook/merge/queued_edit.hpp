// An edit as the queue holds it (cache/queue.hpp) and the merge replays it onto a changed section.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "onestore/page/op/edit.hpp"

namespace notebook {

struct QueuedEdit {
  std::int64_t id = 0;
  std::string author;
  onestore::Edit edit;
  // The operations (by place in the edit) whose caret starts where its writer had not just typed: in
  // memory only, told by the owner that took the edit (owner/typing.hpp); the merge puts such a caret
  // behind what the remote inserted at the same place.
  std::set<std::size_t> started_carets = {};
  friend bool operator==(const QueuedEdit&, const QueuedEdit&) = default;
};

}  // namespace notebook
