// The conversion of schema-14 caches into the current schema, run once by open_cache_database when it
// meets user_version 14: the old queue replayed on the cached section image, the replay proved against
// the cached working image, and the file rewritten as schema 16 in one exclusive transaction, after a
// recovery copy of it has been written beside it.
//
// Schema 14, the tables read here (the file's application_id is the cache's, checked before):
//   replica    id INTEGER (row 1), base BLOB: the section image the queue is based on; working BLOB: the
//              image with every queued edit applied, as a difference from base (below)
//   attempt    edit_id INTEGER, revisions TEXT: at most one row that counts, the first; the queued edit
//              whose publication was under way, and that attempt's publication evidence (a revision map)
//   conflicts  edit_id INTEGER: the edits whose page is to be kept as a conflict page
//   edits      id INTEGER AUTOINCREMENT, space TEXT, operation TEXT, read in ascending id: space is the
//              page's object space as an ExGuid text ("{GUID},n"); operation the JSON of one operation,
//              one of four variants (notebook/json/edit.hpp, version14): Page {before, after, author},
//              two whole page models and the author; CreatePage, a creation record; Pages, page
//              placements; DeletePages, the deleted pages' spaces
//   receipts, archived, assets and sqlite_sequence are laid out as in schema 16 and are kept as they are.
//
// The working difference, every integer unsigned 64-bit little-endian:
//   empty              the working image is base
//   L (8 bytes)        the working image's length: base cut, or extended with zero bytes, to L bytes
//   patches            any number of: offset (8), n (8), n bytes copied over the image at offset, in order
// A reader refuses ("Damaged working image") a value of 1 to 7 bytes, an L above the lengths of base
// and of the value together, a patch whose header or bytes run past the value, whose offset lies past L
// or whose bytes run past L, and 1 to 15 bytes left after the last patch.
//
// What stays true:
// - The recovery copy (".v14-recovery" after the cache's path) is written before anything changes and
//   is left in place; a later attempt replaces it.
// - Either the whole file becomes schema 16, or nothing changes: every failure inside the transaction
//   rolls it back and names the recovery copy, and the file keeps user_version 14.
// - Converted edits keep their ids, and the edit-id high-water mark (the old sequence, receipts and
//   archived ids) is carried over, so no id is ever handed out twice.
// - The edit whose publication was attempted can only be the oldest; it goes alone into a sealed,
//   attempted batch with the transaction that publishes it and the old evidence unchanged, every other
//   edit into one open batch.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/sqlite/sqlite.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

inline constexpr const char* kV14RecoverySuffix = ".v14-recovery";

// Converts the schema-14 cache open on `db` (not yet in write-ahead logging) whose file is at `path`.
// A failed recovery copy, a failed BEGIN EXCLUSIVE and a failed COMMIT are returned unchanged; every
// other failure is InvalidData "The schema-14 cache could not be converted (<failure>); it is unchanged
// and archived at <recovery path>".
NotebookResult<void> convert_v14_cache(Connection& db, const std::string& path);

// The working image that `difference` describes over `base` (layout above).
NotebookResult<std::vector<std::uint8_t>> rebuild_working_image(std::span<const std::uint8_t> base,
                                                                std::span<const std::uint8_t> difference);

// The two page-list rules that prove a conversion, over the pages of the old cache's base and working
// images, of the replayed section, and those the converted edits create and delete. A page the old
// working image showed may be missing from the replay only when it was neither a base page nor created
// (`any_dropped_page` of the cached pages); a replayed page may be missing from the old working image only
// when it is a base page no edit deletes (`any_unexpected_page` of the replayed pages).
bool any_dropped_page(const std::set<onestore::ExGuid>& cached, const std::set<onestore::ExGuid>& replayed,
                      const std::set<onestore::ExGuid>& base, const std::set<onestore::ExGuid>& created);
bool any_unexpected_page(const std::set<onestore::ExGuid>& replayed, const std::set<onestore::ExGuid>& cached,
                         const std::set<onestore::ExGuid>& base, const std::set<onestore::ExGuid>& deleted);

}  // namespace notebook
