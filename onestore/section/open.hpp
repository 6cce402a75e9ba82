// Opening a section image for editing: the image copied once into the caller's arena and parsed, every
// object space's current revision (and its version-history revision) loaded with its payloads resolved,
// the file data objects collected, and the state the store writer needs to append the next transaction.
//
// A broken file data object does not stop the open: its failure is kept in its entry and reported to
// whoever looks its identity up.
//
// Protected sections open through the protection layer, which hands its payload cache to the three
// places marked below (resolving payloads, computing file-data content, the open itself); in the clear
// every encrypted object stays as stored and every file data object holds its stored bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "onestore/read/objects.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/arena.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

// Opens the images (each copied into `arena` and released) as one section: the first gives the write
// state, the image and the root space; each later one only adds object spaces and file data objects the
// ones before lack. Failures: "Choose a section file" at 0 (no image, or a table of contents),
// "Cannot write a file with transaction checksum damage" at the first damaged transaction, "File-data
// object lacks a data reference" at the reference node, and those of parse_store, read_revisions,
// resolve_object_spaces, load_revision and prepare_append. Nothing is returned on failure; bytes copied
// stay in the arena.
Result<OpenSection> open_section_images(std::shared_ptr<ClearArena> arena,
                                        std::vector<std::vector<std::uint8_t>> images);
Result<OpenSection> open_section_image(std::shared_ptr<ClearArena> arena, std::vector<std::uint8_t> image);

// The objects of a loaded revision as the section holds them. In the clear every declaration is kept as
// loaded; the revision loader only yields data inside `image`, which is checked (a view outside it ends
// the program).
Result<ResolvedObjects> resolve_payloads(ClearArena& arena, LoadedRevision loaded, ByteView image);

// The content of the file data object a 0x094 node names: its bytes, or the failure met reading them
// ("Chunk extends outside the data area" at the reference's position, or read_file_data_object's).
Result<ByteView> file_data_content(ByteView image, const FileNodeRef& reference);

}  // namespace onestore
