// A notebook folder's table of contents (a .onetoc2 store) edited as a list: the stored entries are read
// in display order, a batch of edits is applied to that list, and the result is written as one new
// revision of the file, handed back as a transaction for the image it was made from. Nothing here
// touches a file: the caller publishes the transaction.
//
// What the store holds (every object of a table of contents is a table-of-contents object, JCID
// 0x00020001, decoded as kind::Toc; the properties are read by the typed document):
//   root    the role-1 root of the root object space's active revision. 0x24001CF6, an array of object
//           references, lists the entries in stored order; 0x14001CBE is the folder's colour.
//   entry   one per section or section group: 0x1C001D94 its permanent identity (16 bytes, required),
//           0x14001CB9 its ordering number (u32; absent sorts as 0xFFFFFFFF), 0x1C001D6B its section file
//           name or group folder name (UTF-16LE with one zero unit; absent reads as empty), and for a
//           section 0x14001CBE its colour (0xFFFFFFFF when none is chosen). A group has no colour.
// Display order is the ordering numbers ascending, equal numbers keeping their stored order. After a
// batch that adds, moves or removes entries the entries are numbered 1, 2, 3, ... in list order, and the
// root lists them in that order; other batches leave the numbers as stored, in sequence or not.
//
// Entry names are data. A name read from the file is kept as stored (the notebook layer checks it before
// it names anything on disk), names are compared as text with only the ASCII letters folded, and nothing
// here turns a name into a path. Names given by a caller must pass is_valid_entry_name.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onestore/read/revisions.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/commit.hpp"
#include "onestore/write/edit.hpp"

namespace onestore {

// One entry of the working list.
struct TocEntry {
  Guid identity;    // never zero once written here
  ExGuid object;    // the stored object that holds the entry
  std::string filename;
  friend bool operator==(const TocEntry&, const TocEntry&) = default;
};

namespace toc_edit {
// Appends a section entry, or a section-group entry when `group` is set.
struct AddEntry {
  std::string name;
  Guid identity;
  bool group = false;
};
// Gives the entry with `identity` a new file or folder name.
struct RenameEntry {
  std::string name;
  Guid identity;
};
// The colour of the table of contents itself; the last one of a batch wins.
struct SetColor {
  std::uint32_t color = 0;
};
// Moves the named entries to the front, in the order given.
struct ReorderEntries {
  std::vector<Guid> identities;
};
// Drops the entry from the list; its stored object is left unreferenced.
struct RemoveEntry {
  Guid identity;
};
// Replaces an entry's identity.
struct ChangeIdentity {
  Guid identity;
  Guid new_identity;
};
}  // namespace toc_edit

using TocEdit = std::variant<toc_edit::AddEntry, toc_edit::RenameEntry, toc_edit::SetColor, toc_edit::ReorderEntries,
                             toc_edit::RemoveEntry, toc_edit::ChangeIdentity>;

// What a batch of edits left, for the writer.
struct TocChanges {
  ExGuid space{};                            // the root object space
  ExGuid root{};                             // the table-of-contents root object
  std::vector<TocEntry> entries{};           // the final list, in final order
  std::map<ExGuid, EditableObject> added{};  // entry objects made by this batch and still listed
  bool structural = false;                   // the batch adds, moves or removes entries
  std::set<ExGuid> name_changed{};           // entry objects whose name changed
  std::set<ExGuid> identity_changed{};       // entry objects whose identity changed
  std::optional<std::uint32_t> color{};      // the root's new colour
};

// Not empty, none of U+0000, "/" and "\", and neither "." nor "..".
bool is_valid_entry_name(std::string_view name);

// Applies `edits`, in order, to the table of contents `image` and writes the result: the transaction to
// apply to exactly that image, or none when nothing is to be written, or the first failure. The
// transaction is applied to a copy of the image and read back before it is returned. Failures at 0
// unless said: the reader's, the revisions' and the decoder's, unchanged; "Choose a table-of-contents
// file" (a section or other store); "Missing notebook TOC root" (no role-1 root, or not a
// table-of-contents object); "Incomplete notebook TOC reference" (an entry missing, of another kind, or
// without identity); per edit "A TOC entry needs a section filename or group folder name and an
// identity", "The table of contents already lists that section or group", "A TOC entry needs a filename
// without path separators", "The table of contents already lists that name", "The table of contents has
// no entry with that identity", "An entry is ordered twice", "The table of contents already lists that
// identity"; the random source's; then those of write_toc_changes, apply_transaction and the reader on
// the result. `image` is never changed.
Result<std::optional<Transaction>> edit_toc(ByteView image, std::span<const TocEdit> edits);
// The same with the source of new GUIDs given (new entry objects, the revision, the header).
Result<std::optional<Transaction>> edit_toc(ByteView image, std::span<const TocEdit> edits,
                                            const RandomSource& random);

// The changed entry objects and the root of `changes` written as a new revision of `changes.space`, in
// `revisions` (which carries its parsed store). Failures: "Cannot write a file with transaction checksum
// damage" at the first damaged transaction; at 0 "Object does not contain editable properties" (the root
// or an entry not held as a clear property set), "Missing notebook TOC root" and "Incomplete notebook
// TOC reference" (the root or an entry missing from the revision); and those of loading the revision,
// the property parser, patch_properties, compact_id_for and the writer, unchanged.
Result<std::optional<Transaction>> write_toc_changes(const Revisions& revisions, const TocChanges& changes);
Result<std::optional<Transaction>> write_toc_changes(const Revisions& revisions, const TocChanges& changes,
                                                     const RandomSource& random);

}  // namespace onestore
