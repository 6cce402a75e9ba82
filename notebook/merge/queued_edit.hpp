// An edit as the queue holds it (cache/queue.hpp) and the merge replays it onto a changed section.
#pragma once

#include <cstdint>
#include <string>

#include "onestore/page/op/edit.hpp"

namespace notebook {

struct QueuedEdit {
  std::int64_t id = 0;
  std::string author;
  onestore::Edit edit;
  friend bool operator==(const QueuedEdit&, const QueuedEdit&) = default;
};

}  // namespace notebook
