// Moving and deleting whole subtrees of stored page content: a paragraph with everything below it, or an
// outline, ink drawing, picture or file placed directly on the page.
//
// The edit works on a copy of the page's decoded objects (the tree model) in which child lists and child
// indentation levels change: the subtree is unlinked, linked in at its destination when it moves, and the
// containers it leaves are tidied (an emptied outline or outline group goes; outline groups that became
// the only content of a container are dissolved into it). The changed containers and everything above
// them are then written from their stored properties with their new child lists (0x24001C20), levels
// (0x0C001C03) and the edit's last-modified time (0x14001D7A); a moved paragraph also names the edit's
// author (0x20001D79). A deleted subtree is only unlinked: nothing is written for it.
//
// An object that may not be deleted carries Deletable (0x08001D0C) stored false. Content under a title,
// or carrying one of the flags CannotBeSelected, IsTitleText, IsReadOnly or DescendantsCannotBeMoved
// stored true, is never moved or deleted. Every failure is a store error at byte 0.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/edit/edit.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

struct TreeDestination {
  ExGuid parent;
  std::optional<ExGuid> before;  // absent: at the end of the parent's children
};

struct TreeEditRequest {
  std::string author;
  Guid guid;  // the author object of a moved paragraph is {guid, 3}
  ExGuid object;
  std::optional<TreeDestination> destination;  // absent: a delete
};

// Failures: "System random source failed"; "Choose page content and an author name without NUL" (a zero
// object GUID or a NUL in the author); "Choose a destination and sibling on the same page" (a zero
// destination, or a zero sibling when one is given).
Result<TreeEditRequest> prepare_tree_edit(const ExGuid& object, const std::optional<TreeDestination>& destination,
                                          std::string_view author);

// The objects from `start` up to and including `page`, each the only referrer of the one before. Failures:
// "Tree ancestry contains a cycle", "The selected page content is unavailable", "Title or protected content
// cannot be moved or deleted here", "Tree content must have one active parent".
Result<std::vector<ExGuid>> tree_path_to_page(const DocumentObjects& objects, const Referrers& referrers,
                                              const ExGuid& page, const ExGuid& start);

// The changes that move or delete the subtree, empty when the move changes nothing. The failures are
// listed in tree.cpp.
Result<ObjectChanges> edit_tree(const TreeEditRequest& request, const WorkingRevision& working);

}  // namespace onestore
