// What a notebook file holds, read from its parsed store without opening it for editing: a section's
// name, colour and document identity, the fact that it is password protected, or a table of contents'
// references in stored order. Discovery records the answer (`Held`) in its listing snapshot.
//
// What is read (the typed document's decoding of the root object space's active revision):
//   table of contents  the role-1 root must be a table-of-contents object; each object it lists must be
//                      one too and record a file identity and an order number; a recorded name must be a
//                      valid entry name and no file identity may repeat. The root's colour is the folder's.
//   section            a role-1 root that is an encrypted object makes the section Locked, whatever else
//                      the file holds; otherwise the page list must build, and the role-2 root, when it
//                      is section metadata, gives the name and colour (0xFFFFFFFF is no colour). The
//                      document identity is the GUID of the root object space's identity.
//   unlocked section   the same name and colour, read from the decrypted role-2 root of the section as
//                      it opens for editing with its key.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "notebook/json/listing.hpp"
#include "onestore/protected/crypto/key.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// The store library's failures pass through; a table of contents adds "Missing notebook TOC root",
// "Incomplete notebook TOC reference" and "Invalid or duplicated notebook TOC reference", all at 0.
onestore::Result<Held> held_of_store(const onestore::RevisionStore& store, bool is_toc);

// What a protected section holds under its key: its name, colour and document identity as a clear
// section's are read. Failures: those of opening the image with the key (a wrong key included) and of
// decoding its root space, the latter as Store.
onestore::ProtectionResult<held::Section> unlocked_section_held(std::vector<std::uint8_t> image,
                                                               const onestore::SectionProtection& key);

// Whether the section's content root is an encrypted object; any failure to get that far is false.
bool store_is_protected(const onestore::RevisionStore& store);
// False for a failed read or parse, else store_is_protected.
bool read_is_protected(const onestore::Result<onestore::RevisionStore>& parsed);

// The identities a listing record's header names, when it holds a header the store reader accepts.
struct HeaderProbe {
  onestore::Guid file;
  onestore::Guid ancestor;
};
std::optional<HeaderProbe> probe_section_header(const Read& record);

}  // namespace notebook
