// Opening a section image for editing: the image copied once into the caller's arena and parsed, every
// object space's current revision (and its version-history revision) loaded with its payloads resolved,
// the file data objects collected, and the state the store writer needs to append the next transaction.
//
// A broken file data object does not stop the open: its failure is kept in its entry and reported to
// whoever looks its identity up.
//
// A protected section opened with its protection gets a payload cache, built once from the first image:
// every encrypted object the open loads (the object-space check included) is decrypted through it into
// the arena, once per payload, and becomes a clear property set; every file data object holds its
// decrypted bytes. Opened without its protection, a protected section keeps its encrypted objects as
// stored and its file data objects hold their stored, encrypted bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "onestore/protected/cache.hpp"
#include "onestore/protected/crypto/key.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/arena.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

// Opens the images (each copied into `arena` and released) as one section: the first gives the write
// state, the image and the root space; each later one only adds object spaces and file data objects the
// ones before lack. With a protection, the payload cache is opened from the first image and serves every
// image. Failures: "Choose a section file" at 0 (no image, or a table of contents), "Cannot write a file
// with transaction checksum damage" at the first damaged transaction, "File-data object lacks a data
// reference" at the reference node, and those of parse_store, read_revisions, resolve_object_spaces,
// load_revision, prepare_append and decrypted_property_payload, all as Store; open_payload_cache's as
// they are. Nothing is returned on failure; bytes copied stay in the arena.
ProtectionResult<OpenSection> open_section_images(std::shared_ptr<ClearArena> arena,
                                                  std::vector<std::vector<std::uint8_t>> images,
                                                  const std::optional<SectionProtection>& protection);
// One image without a protection; a protection failure becomes a store error (to_store_error).
Result<OpenSection> open_section_image(std::shared_ptr<ClearArena> arena, std::vector<std::uint8_t> image);
// One image with the protection unlocked for it; failures as they are.
ProtectionResult<OpenSection> open_protected_section_image(std::shared_ptr<ClearArena> arena,
                                                           std::vector<std::uint8_t> image,
                                                           const SectionProtection& protection);

// The objects of a loaded revision as the section holds them. The revision loader only yields data
// inside `image`, which is checked (a view outside it ends the program). Without a cache every
// declaration is kept as loaded; with one, each encrypted property set becomes a clear property set over
// its decrypted_property_payload in `arena`, whose failure ends the resolution.
Result<ResolvedObjects> resolve_payloads(ClearArena& arena, PayloadCache* cache, LoadedRevision loaded, ByteView image);

// The content of the file data object a 0x094 node names: its bytes, or the failure met reading them
// ("Chunk extends outside the data area" at the reference's position, or read_file_data_object's). With
// a cache, the stored bytes are decrypted into `arena` (decrypted_file_payload, whose failure becomes
// the content).
Result<ByteView> file_data_content(ClearArena& arena, const PayloadCache* cache, ByteView image,
                                   const FileNodeRef& reference);

}  // namespace onestore
