// Rewriting a section under another protection: a password set on a clear section, changed, or removed.
// Nothing of the old file can be kept (every property set and file payload is encrypted anew, or written
// in the clear), so a whole new image is written from what the old one's current revisions show:
//
//   - every revision that a (context, role) assignment names, grouped by revision, the group of the
//     default assignment (zero context, role 1) first; within a group the default assignment first and
//     the others in ascending order;
//   - of each revision only the objects reachable from its roots, decrypted when the old image is
//     protected;
//   - every file data object the old store declares, decrypted when protected;
//   - every object space GUID and every file data GUID replaced by a fresh random one. An identity whose
//     GUID is a space GUID (a space, an object, a root, an identity an object refers to) takes the new
//     GUID and keeps its number; every other identity and every context stays as it is. Internal file
//     data references are written again naming the new file GUIDs.
//
// The new image starts from an empty section of the renamed root space with the old header's ancestor
// and name checksum, is written by the store writer under the new protection (or in the clear), and is
// proved by opening it before it is returned. The old image is only read; no file is written here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "onestore/protected/crypto/key.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// The old image written again under `new_protection` (none: in the clear), read with `old_protection`
// (none: the image is expected in the clear). Failures, the first ending it:
//   Store: the reader's; "Choose a section file" at 0 (a table of contents); "Cannot write a file with
//     transaction checksum damage" at 0; "The section is not protected" at 0 (an old protection for a
//     clear image); "System random source failed" at 0; those of loading, decryption (read-only hashes
//     included), reachability, file-data references and objects, and of the writer;
//   find_key_container's; WrongPassword (a protected image and no old protection); open_payload_cache's
//     (e.g. WrongPassword: the old protection is not the image's);
//   the failure of opening the new image (Store from the clear open, as it is from the protected one).
ProtectionResult<std::vector<std::uint8_t>> rewrite_protected_section(ByteView image,
                                                                      const std::optional<SectionProtection>& old_protection,
                                                                      const std::optional<SectionProtection>& new_protection);
// The same with the source of the new space and file data GUIDs given: one per distinct space GUID in
// ascending space order, then one per declared file data object in the order the store declares them.
ProtectionResult<std::vector<std::uint8_t>> rewrite_protected_section(ByteView image,
                                                                      const std::optional<SectionProtection>& old_protection,
                                                                      const std::optional<SectionProtection>& new_protection,
                                                                      const RandomSource& random);

// The image written again whole under the protection it has (none: in the clear), every identity kept:
// the same space, object and file data GUIDs and the same guidFile, so that pages, links, caches and
// tables of contents that name the section or its pages still find them. What a rewrite drops is what
// the file's history piled up: revisions no assignment names any more, objects their roots no longer
// reach, superseded lists and transactions. Failures: those of rewrite_protected_section, and
// "A rewrite kept fewer identities than the section has" at 0 when the writer asks for more GUIDs than
// the image declares (the rewrite then stops rather than rename anything).
ProtectionResult<std::vector<std::uint8_t>> rewrite_section_in_place(ByteView image,
                                                                     const std::optional<SectionProtection>& protection);

}  // namespace onestore
