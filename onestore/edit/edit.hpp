// The editing commands on stored pages and what they share. Each command reads one object space's
// working revision and returns the new and changed stored objects that carry the edit out; it never
// applies them. Its caller (the operation appliers) hands them to apply_object_changes, so a command that
// fails returns its error and leaves the revision as it was.
//
// The working revision gives the commands its stored objects (objects.revision.objects), their decoded
// forms and the objects referencing each active object (view.decoded.objects, view.parents), the page
// roots (view.roots: a page space's one page) and the roots by role (objects.revision.roots; role 2 is the
// page metadata). Whether an object may be edited at all is editable_page_of (section/titles.hpp).
//
// Every Time32 a command writes (last-modified times, creation times, a title's date) comes from
// edit_time_now, so while an edit is applied it is the edit's recorded time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/section/section.hpp"
#include "onestore/section/titles.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// What every editing command returns: new and changed stored objects by identity.
using ObjectChanges = std::map<ExGuid, EditableObject>;
using Referrers = std::map<ExGuid, std::vector<ExGuid>>;

// editable_page_of over the working revision's decoded objects, referrers and all of its roots.
Result<void> editable_in(const WorkingRevision& working, const ExGuid& target);

// The decoded or stored form of an object of the working revision, or null.
const DocumentObject* decoded_object(const WorkingRevision& working, const ExGuid& id);
const StoredObject* stored_object(const WorkingRevision& working, const ExGuid& id);

// An editable copy of a stored object of the working revision. "Object is absent from the active
// revision" at 0 when the revision does not store it; "Object does not contain editable properties" when
// it is encrypted or file data.
Result<EditableObject> editable_copy(const WorkingRevision& working, const ExGuid& id);

// Whether the first property set of a stored object of the working revision holds the property (bit 31
// ignored). "Object is absent from the active revision", "Object does not contain editable properties"
// and the parser's failures.
Result<bool> stored_holds(const WorkingRevision& working, const ExGuid& id, std::uint32_t pid);

// A text as stored: UTF-16LE and one zero unit.
std::vector<std::uint8_t> utf16z_bytes(std::string_view text);

// The byte offset in UTF-8 `text` at which its first `units` UTF-16 units end (two for a character
// beyond the Basic Multilingual Plane), or nothing for an offset inside a surrogate pair or past the text.
std::optional<std::size_t> utf16_byte_offset(std::string_view text, std::uint64_t units);

// A Time32 as its four stored bytes, little-endian.
std::vector<std::uint8_t> time32_bytes(std::uint32_t time);

// The Time32 of the edit, from edit_time_now.
Result<std::uint32_t> edit_time32();

// Stamps every object above `start` (following `referrers` upwards, each object once whatever the number
// of paths to it) with the last-modified time `time`, made from its stored properties, and puts it into
// `changes`, replacing an entry already there. `start` itself is not stamped; nothing is when it has no
// referrers. Failures at 0: "Object is absent from the active revision" (an object the referrers name but
// the revision does not store, as a damaged revision may), "Object does not contain editable
// properties", and those of patch_properties; `changes` may then hold some stamps, and the caller drops
// it whole.
Result<void> update_object_properties(const std::map<ExGuid, StoredObject>& objects, const Referrers& referrers,
                                      const ExGuid& start, std::uint32_t time, ObjectChanges& changes);

}  // namespace onestore
