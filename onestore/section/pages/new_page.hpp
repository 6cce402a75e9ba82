// Building a new page from its creation record: a new page object space (manifest, metadata, page node,
// and for a titled page its title with outline, rich text, author, styles and the optional date and time)
// and the changes to the section's own space that put a new page series holding the page into the page
// list. A conflict page is built the same way with conflict metadata and stays out of the page list.
// Nothing here changes the section: the caller applies the section changes (apply_object_changes) and
// adds the page space (add_object_space); a conflict page's caller adds only the page space.
//
// Identities, all derived from the page GUID G and M = G XOR kMetadataCopyMask (byte by byte, stored order):
//   (G, 1)  the page object space        (G, 2)  its page series     (M, 1)  the metadata copy (section space)
//   (G, 10) page manifest, role 1        (G, 11) page metadata, role 2        (G, 12) page node
//   (G, 13) title, (G, 14) title outline, (G, 15) outline element, (G, 16) rich text, (G, 17) author,
//   (G, 18) title style, (G, 19) text-run format                          (titled page only)
//   (G, 20) date outline, (G, 21) date element, (G, 22) date text, (G, 23) date style, (G, 24) time element,
//   (G, 25) time text                                                     (titled page with a date only)
// Every new object carries the table {0 -> G, 1 -> M}, so a reference to (G, n) is the CompactID n and one
// to (M, 1) is 257. The page's time stamp T is the kept FILETIME, else `created` as a FILETIME.
//
// Properties, in the order written (texts UTF-16LE with one zero unit; a date or time text all below
// U+0100 is written one byte per character instead, without terminator):
//   manifest      ContentChildNodes -> 12
//   metadata      management GUID (kept, else G), cached title (the title less its leading white space),
//                 schema revisions 40 and 40, level 1, T
//   page node     modified `created`, author, initials, cached title from page (empty), margins 1, 1, 2, 2
//                 (top, bottom, left, right), and for a titled page StructureElementChildNodes -> 13
//   title         modified, ElementChildNodes -> 14 (then 20 with a date), offsets 0 and 0, alignment in
//                 parent 0x0009000C, alignment self 0, collision priority 0
//   title outline modified, ElementChildNodes -> 15, indents (18, 0, 27, 27 points), body alignment 0,
//                 level 1, maximum height 0.6, the flags descendants-fixed, not selectable, title text,
//                 enforced structure, minimum width 4.5, tight alignment, alignment in parent 0, self 12
//   element       modified, ContentChildNodes -> 16, level 1, authors 17 and 17, created, not selectable,
//                 title text
//   rich text     modified, the title, runs -> 19, paragraph style 18, language 1033, title text
//   author        initials and name;  title style "PageTitle", font, size 34 half points, colour when given;
//   run format    language 1033
//   series        `series_guid`, T, page spaces -> (G, 1), metadata copies -> 257
//   copy          the metadata's properties unchanged
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/section/pages/placement.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// XORed into a page GUID, byte by byte, for the GUID of its metadata copy.
inline constexpr std::array<std::uint8_t, 16> kMetadataCopyMask = {0x75, 0xB8, 0xF3, 0x69, 0x59, 0x83, 0xBF, 0x74,
                                                                   0xF3, 0x65, 0xF3, 0xBF, 0xCB, 0x60, 0x73, 0xC3};
// The identity of a page's metadata copy: (G XOR the mask, 1).
ExGuid metadata_copy_identity(const Guid& page);

struct NewPage {
  std::map<ExGuid, EditableObject> section_changes;  // the rewritten section root, (G, 2), (M, 1)
  std::map<std::uint32_t, ExGuid> roles;              // 1 -> (G, 10), 2 -> (G, 11)
  std::map<ExGuid, EditableObject> page_objects;      // every object of the page space
};

// One object of a new page before it is encoded: (G, n), its JCID, its properties in order.
struct NewPageObject {
  std::uint32_t n = 0;
  std::uint32_t jcid = 0;
  std::vector<PropertyUpdate> properties;
};

// Failures: validate_page_creation's; "This page identity already exists; reconcile the original creation"
// when the section holds (G, 1); working_revision's; build_new_page's.
Result<NewPage> insert_new_page(OpenSection& section, const PageCreation& creation);
// A page with conflict metadata titled `title` at `level`, for the caller to add without its section
// changes. "A conflict page is not placed in the page list" for a creation with an anchor, before anything
// else; then insert_new_page's failures and the encoder's.
Result<NewPage> insert_conflict_page(OpenSection& section, const PageCreation& creation, std::string_view title,
                                     std::uint32_t level);
// Failures: "Choose an editable section for the new page" (the role-1 root is not a Section, or is
// read-only), "Insert before the first page of an existing series, or append", "The new page's section
// identities already exist" ((G, 2) or (M, 1) already an object of the section space), and those of
// editable_properties, compact_id_for, patch_properties and encode_property_set.
Result<NewPage> build_new_page(const PageCreation& creation, const WorkingRevision& section);
// The six objects of the title's date and time, (G, 20) to (G, 25).
std::vector<NewPageObject> page_date_objects(const PageCreation& creation, std::string_view date,
                                             std::string_view time);

// The first of `pages` that names an object of `section` whose own management identity is `guid`.
// The parser's failures.
Result<std::optional<ExGuid>> page_with_management_guid(std::span<const ExGuid> pages, const Guid& guid,
                                                        const WorkingRevision& section);

}  // namespace onestore
