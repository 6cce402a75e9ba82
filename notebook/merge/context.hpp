// The state one merge run of queued edits keeps from its start to its end, which the section operations
// and the conflict copies read too. It is built once when the merge starts; only the local order and the
// created pages change while the queue is replayed.
#pragma once

#include <set>

#include "notebook/merge/order.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

struct MergeContext {
  PageOrder base_pages;
  PageOrder remote_pages;  // as the remote listed them when the merge started
  // The base page list as the queue has changed it so far: the order the local side sees at this point.
  PageOrder local_order;
  SpaceRevisions base_revisions;
  SpaceRevisions remote_revisions;
  std::set<onestore::ExGuid> moved;    // pages the remote moved (order.hpp)
  std::set<onestore::ExGuid> created;  // pages made by the queue's own creations applied so far
};

}  // namespace notebook
