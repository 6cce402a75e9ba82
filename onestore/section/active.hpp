// The active view of a working revision: which of its objects are active (reachable from the page's
// roots), how each object decodes, which active objects reference each active object, and which objects
// are title text, attachments naming a recording or cells without children. It is built once when the
// working revision is made and then updated incrementally: after each batch of object changes and after a
// commit rebases the revision, only the objects that changed are decoded again, and reachability is
// carried along the references that were added or removed.
//
// An object's references are its decoded children, contents and structure lists, in that order (the lists
// reachable_objects_from walks; object-space references are not followed). After every successful update:
//   - an object is active when it is one of `roots` or a key of `parents`, and every list there is non-empty;
//   - for every active object A and every reference R of A, A stands in R's `parents` list once per reference;
//   - every active object has its decoded form in `decoded`.
// Objects that fall out of reach keep their decoded form while the working revision stores them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "onestore/document/decode.hpp"
#include "onestore/document/payloads.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

struct ActiveView {
  std::vector<ExGuid> roots;  // fixed when the view is built
  // The decoded form of the working objects; `decoded.roots` are the revision's roots by role.
  DecodedRevision decoded;
  std::map<ExGuid, std::vector<ExGuid>> parents;
  std::set<ExGuid> titles;  // objects whose own properties carry the title-text flag set
  // Kept beside `titles` so that the checks after each edit look at these objects alone, never at every
  // object of the page: attachments that name a recording, and cells without children.
  std::set<ExGuid> recordings;
  std::set<ExGuid> empty_cells;
};

// Builds the view of a working revision's objects of `space` (`is_toc`: decoded as a table of contents;
// the section layer always passes false): every object decoded, the roots the contents of a role-1
// Manifest (none when the role-1 root is something else), the parents of everything reachable from them,
// the title texts. Failures: the decoder's, and "Page content is unavailable" for a reachable object the
// revision does not hold.
Result<ActiveView> decode_document_definitions(const ExGuid& space, const ObjectGraph& objects, bool is_toc,
                                               const PayloadSource& payloads);

// Brings `view` up to date with `objects` after a change: `replaced` are the objects whose stored data was
// replaced, `reexamine` the objects to look at again (replaced ones and those whose reference counts
// changed). Failures: the decoder's, "Page content is unavailable" (a link to an object without a decoded
// form). A failure leaves the view partly updated; the caller treats the whole edit as failed.
Result<void> update_active_view(ActiveView& view, const ObjectGraph& objects, const std::set<ExGuid>& replaced,
                                const std::set<ExGuid>& reexamine, const PayloadSource& payloads);

// Drops an object that left the working revision from the view: its decoded form and its place in the
// view's sets.
void drop_decoded(ActiveView& view, const ExGuid& id);

// Whether an object's own (first) property set holds the property with exactly this 32-bit identifier, a
// Boolean's value bit included.
bool has_own_property(const DocumentObject& object, std::uint32_t full_id);

// The references of a decoded object, in the order the view follows them.
std::vector<ExGuid> object_references_of(const DocumentObject& object);

}  // namespace onestore
