// New object spaces inside an open section. The space is settled as a commit would settle it (edits
// normalised, references counted, tables narrowed), decoded, and registered as working state; nothing is
// written until the section's next commit, which declares the space and its first revision.
#pragma once

#include <cstdint>
#include <map>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/section/section.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// Adds the object space `identity` with `roles` (role -> root) and `objects` to `section`, as a working
// revision the section has never stored. Failures at 0: "A failed edit left the section to be reopened";
// "Choose a new object-space identity in a section file" (zero GUID, or a space the section has); "New
// object space needs roots and objects"; those of normalize_object_edits, the file-data declaration
// parser, count_object_references (among them "Edited object is not reachable in the resulting revision"
// and "Reachable object has no declaration"), narrow_global_id_tables and decode_document_definitions.
// A failure before the references are counted leaves the section as it was (bytes copied stay in the
// arena); a later one leaves the section's failed-edit flag set.
Result<void> add_object_space(OpenSection& section, const ExGuid& identity, std::map<std::uint32_t, ExGuid> roles,
                              std::map<ExGuid, EditableObject> objects);

}  // namespace onestore
