// Object spaces and revision manifests of a parsed store.
//
// Root list: ObjectSpaceManifestListReferenceFND (0x008: List ref, gosid), ObjectSpaceManifestRootFND
// (0x004: gosidRoot, after the 0x008 of the space it names, exactly one) and FileDataStoreListReferenceFND
// (0x090). An object space manifest list starts with ObjectSpaceManifestListStartFND (0x00C: gosid); its
// last RevisionManifestListReferenceFND (0x010) names the revision manifest list, which starts with
// RevisionManifestListStartFND (0x014: gosid) and holds revision manifests and role declarations
// (0x05C: rid, role; 0x05D: rid, role, context). A revision manifest is a start node (0x01B in .onetoc2:
// rid, ridDependent, 8 bytes of time, role u32, odcsDefault u16; 0x01E in .one: rid, ridDependent, role,
// odcsDefault; 0x01F: as 0x01E then context), content nodes, and RevisionManifestEndFND (0x01C).
// odcsDefault 0 is plain, 2 encrypted. An encrypted revision carries its key (0x07C) as first content node
// unless it inherits one from its dependency. Every ObjectGroupListReferenceFND (0x0B0) is followed by an
// ObjectInfoDependencyOverridesFND (0x084).
//
// Revisions borrows the RevisionStore, which borrows the image.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <utility>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/store.hpp"

namespace onestore {

struct RevisionManifest {
  std::optional<ExGuid> dependency;
  std::span<const FileNode> nodes;  // content, start and end nodes excluded
  bool encrypted = false;
};

struct ObjectSpace {
  std::map<ExGuid, RevisionManifest> revisions;
  std::map<std::pair<ExGuid, std::uint32_t>, ExGuid> roles;  // (context, role) -> rid, last one wins
};

struct Revisions {
  const RevisionStore* store = nullptr;
  std::map<ExGuid, ObjectSpace> object_spaces;
  ExGuid root;
};

Result<Revisions> read_revisions(const RevisionStore& store);

}  // namespace onestore
