// Walks a parsed store from its root file node list to every object space and revision manifest.
//
// The node layouts are in revisions.hpp. Beyond them, a store is refused unless:
// - the root list holds only 0x004, 0x008 and 0x090, and exactly one 0x004, standing after the 0x008 of
//   the space it names; a 0x008 whose reference is nil or zero declares nothing and is skipped;
// - an object space manifest list starts with a 0x00C naming the same nonzero gosid as its 0x008, and
//   holds a 0x010; only the last 0x010 counts, the others are never followed;
// - the revision manifest list starts with a 0x014 naming that gosid again, then holds only manifests
//   and role declarations; a declaration names a rid declared earlier in the list;
// - a start node fits the file type (0x01B in .onetoc2, 0x01E/0x01F in .one); rid is nonzero,
//   RevisionRole at most 0xFFFF, odcsDefault 0 or 2 (never 2 in a 0x01B); a nonzero ridDependent names an
//   earlier revision of the same list with the same encryption;
// - a manifest ends with 0x01C before any other start node or declaration, and every 0x0B0 in it is
//   directly followed by a 0x084;
// - the revisions of one space are all plain or all encrypted; an encrypted one names its key in a 0x07C
//   as first content node unless it has a dependency to inherit one from, and every key of a space holds
//   the same bytes.
// The first violation in list order is the result; checks within one node run in a fixed order, since
// the reported offset is part of the contract.
#include "onestore/read/revisions.hpp"

#include <algorithm>

#include "onestore/read/header.hpp"
#include "onestore/read/keys.hpp"

namespace onestore {

namespace {


constexpr std::uint32_t kMaxRevisionRole = 0xFFFF;

constexpr const char* kRootNotDeclared = "Root object space is not declared";
constexpr const char* kSpaceIdentityMismatch = "Object-space identity does not match its manifest";
constexpr const char* kForeignRevisionList = "Revision list belongs to a different object space";
constexpr const char* kUnterminated = "Unterminated revision manifest";

bool is_revision_start(std::uint16_t id) {
  return id == kRevisionManifestStart4 || id == kRevisionManifestStart6 || id == kRevisionManifestStart7;
}

bool is_role_declaration(std::uint16_t id) {
  return id == kRevisionRoleDeclaration || id == kRevisionRoleAndContextDeclaration;
}

// Node bodies are views into the image, so their cursor offsets are absolute image offsets.
StoreCursor body_cursor(const FileNode& node, const RevisionStore& store) {
  return StoreCursor(node.body, static_cast<std::uint64_t>(node.body.data() - store.image.data()));
}

Result<ExGuid> read_body_ex_guid(const FileNode& node, const RevisionStore& store) {
  StoreCursor cursor = body_cursor(node, store);
  return read_ex_guid(cursor);
}

// Reads one revision manifest list into its object space. The space's key bytes are kept here only to
// compare the keys of its revisions.
class RevisionListReader {
 public:
  RevisionListReader(const RevisionStore& store, std::span<const FileNode> nodes) : store_(store), nodes_(nodes) {}

  // Everything after the list's start node.
  Result<ObjectSpace> read() && {
    std::size_t at = 1;
    while (at < nodes_.size()) {
      const FileNode& node = nodes_[at];
      if (is_role_declaration(node.id)) {
        if (auto declared = declaration(node); !declared) return std::unexpected(declared.error());
        ++at;
      } else if (is_revision_start(node.id)) {
        auto end = manifest(at);
        if (!end) return std::unexpected(end.error());
        at = *end + 1;
      } else {
        return fail("Unexpected node between revision manifests", node.position);
      }
    }
    return std::move(space_);
  }

 private:
  Result<void> declaration(const FileNode& node) {
    StoreCursor cursor = body_cursor(node, store_);
    auto rid = read_ex_guid(cursor);
    if (!rid) return std::unexpected(rid.error());
    auto role = cursor.read_u32();
    if (!role) return std::unexpected(role.error());
    ExGuid context;
    if (node.id == kRevisionRoleAndContextDeclaration) {
      auto read = read_ex_guid(cursor);
      if (!read) return std::unexpected(read.error());
      context = *read;
    }
    if (*role > kMaxRevisionRole || !space_.revisions.contains(*rid)) {
      return fail("Revision label has an invalid target or role", node.position);
    }
    space_.roles.insert_or_assign(std::pair{context, *role}, *rid);
    return {};
  }

  // The manifest whose start node is nodes_[at]; returns the index of its end node.
  Result<std::size_t> manifest(std::size_t at) {
    const FileNode& start = nodes_[at];
    const std::uint64_t s = start.position;
    if ((start.id == kRevisionManifestStart4) != store_.header.is_toc) {
      return fail("Revision encoding does not match the file type", s);
    }

    StoreCursor cursor = body_cursor(start, store_);
    auto rid = read_ex_guid(cursor);
    if (!rid) return std::unexpected(rid.error());
    auto dependency = read_ex_guid(cursor);
    if (!dependency) return std::unexpected(dependency.error());
    if (start.id == kRevisionManifestStart4) {
      if (auto skipped = cursor.skip(8); !skipped) return std::unexpected(skipped.error());  // timeCreation
    }
    auto role = cursor.read_u32();
    if (!role) return std::unexpected(role.error());
    auto encoding = cursor.read_u16();
    if (!encoding) return std::unexpected(encoding.error());
    ExGuid context;
    if (start.id == kRevisionManifestStart7) {
      auto read = read_ex_guid(cursor);
      if (!read) return std::unexpected(read.error());
      context = *read;
    }

    if (rid->is_zero() || *role > kMaxRevisionRole ||
        (*encoding != kOdcsPlain && *encoding != kOdcsEncrypted) ||
        (start.id == kRevisionManifestStart4 && *encoding == kOdcsEncrypted)) {
      return fail("Invalid revision identity, role, or encoding", s);
    }
    const bool encrypted = *encoding == kOdcsEncrypted;

    std::optional<ExGuid> depends_on;
    if (!dependency->is_zero()) {
      auto base = space_.revisions.find(*dependency);
      if (base == space_.revisions.end()) return fail("Revision dependency is not an earlier revision", s);
      if (base->second.encrypted != encrypted) return fail("Revision changes its dependency's encryption mode", s);
      depends_on = *dependency;
    }

    std::size_t end = at + 1;
    for (; end < nodes_.size() && nodes_[end].id != kRevisionManifestEnd; ++end) {
      const std::uint16_t id = nodes_[end].id;
      if (is_revision_start(id) || is_role_declaration(id)) return fail(kUnterminated, nodes_[end].position);
    }
    if (end == nodes_.size()) return fail(kUnterminated, s);
    const std::span<const FileNode> content = nodes_.subspan(at + 1, end - at - 1);

    for (std::size_t i = 0; i < content.size(); ++i) {
      if (content[i].id == kObjectGroupListRef &&
          (i + 1 == content.size() || content[i + 1].id != kDependencyOverrides)) {
        return fail("Object group lacks its dependency overrides", content[i].position);
      }
    }

    // A key node counts only in first place; a revision with a dependency may inherit its key.
    const bool has_key = !content.empty() && content.front().id == kEncryptionKey;
    if ((!encrypted && has_key) || (encrypted && !has_key && !depends_on)) {
      return fail("Revision encryption key does not match its encoding", s);
    }
    if (!space_.revisions.empty() && space_.revisions.begin()->second.encrypted != encrypted) {
      return fail("Object space mixes encrypted and unencrypted revisions", s);
    }
    if (has_key) {
      const FileNode& key_node = content.front();
      if (key_node.reference.kind != RefKind::Data) {
        return fail("Encryption key lacks a data reference", key_node.position);
      }
      auto key = read_encryption_key_container(store_, key_node.reference.stp, key_node.reference.cb);
      if (!key) return std::unexpected(key.error());
      if (key_ && !std::ranges::equal(*key_, *key)) {
        return fail("Object space changes its encryption key", key_node.position);
      }
      key_ = *key;
    }

    if (!space_.revisions.try_emplace(*rid, RevisionManifest{depends_on, content, encrypted}).second) {
      return fail("Duplicate revision identity", s);
    }
    space_.roles.insert_or_assign(std::pair{context, *role}, *rid);
    return end;
  }

  const RevisionStore& store_;
  std::span<const FileNode> nodes_;
  ObjectSpace space_;
  std::optional<ByteView> key_;  // EncryptionData of the space's first key node
};

// The object space that a 0x008 node at `reference` declares under `gosid`.
Result<ObjectSpace> read_object_space(const FileNode& reference, const ExGuid& gosid, const RevisionStore& store) {
  auto manifest = resolve_list_reference(reference, store);
  if (!manifest) return std::unexpected(manifest.error());
  if (manifest->empty()) return fail("Empty object-space manifest", reference.position);

  const FileNode& first = manifest->front();
  if (gosid.is_zero() || first.id != kObjectSpaceManifestListStart) return fail(kSpaceIdentityMismatch, first.position);
  auto named = read_body_ex_guid(first, store);
  if (!named) return std::unexpected(named.error());
  if (*named != gosid) return fail(kSpaceIdentityMismatch, first.position);

  auto last = std::ranges::find(manifest->rbegin(), manifest->rend(), kRevisionManifestListRef, &FileNode::id);
  if (last == manifest->rend()) return fail("Object space has no revision manifest list", first.position);
  auto revision_list = resolve_list_reference(*last, store);
  if (!revision_list) return std::unexpected(revision_list.error());
  if (revision_list->empty()) return fail("Empty revision manifest list", last->position);

  const FileNode& list_start = revision_list->front();
  if (list_start.id != kRevisionManifestListStart) return fail(kForeignRevisionList, list_start.position);
  auto owner = read_body_ex_guid(list_start, store);
  if (!owner) return std::unexpected(owner.error());
  if (*owner != gosid) return fail(kForeignRevisionList, list_start.position);

  return RevisionListReader(store, *revision_list).read();
}

}  // namespace

Result<Revisions> read_revisions(const RevisionStore& store) {
  // The header names the root list as a node names a list, and the reference is checked the same way;
  // the header field stands in for the node's position.
  FileNode root_reference;
  root_reference.reference = {RefKind::List, store.header.fcrFileNodeListRoot.stp,
                              store.header.fcrFileNodeListRoot.cb};
  root_reference.position = header_offset::fcrFileNodeListRoot;
  auto root_list = resolve_list_reference(root_reference, store);
  if (!root_list) return std::unexpected(root_list.error());
  if (root_list->empty()) return fail(kRootNotDeclared, header_offset::fcrFileNodeListRoot);

  Revisions revisions;
  revisions.store = &store;
  std::optional<ExGuid> root;
  for (const FileNode& node : *root_list) {
    switch (node.id) {
      case kFileDataStoreListRef:
        break;
      case kObjectSpaceManifestListRef: {
        // A node without any reference is not skipped: resolving it reports the missing reference.
        if (node.reference.kind != RefKind::None && node.reference.is_absent()) break;
        auto gosid = read_body_ex_guid(node, store);
        if (!gosid) return std::unexpected(gosid.error());
        auto space = read_object_space(node, *gosid, store);
        if (!space) return std::unexpected(space.error());
        if (!revisions.object_spaces.try_emplace(*gosid, *std::move(space)).second) {
          return fail("Duplicate object-space identity", node.position);
        }
        break;
      }
      case kObjectSpaceManifestRoot: {
        auto gosid = read_body_ex_guid(node, store);
        if (!gosid) return std::unexpected(gosid.error());
        if (!revisions.object_spaces.contains(*gosid)) {
          return fail("Root object space is referenced before its declaration", node.position);
        }
        if (root) return fail("Multiple root object spaces", node.position);
        root = *gosid;
        break;
      }
      default:
        return fail("Unexpected node in the root file-node list", node.position);
    }
  }

  if (!root || !revisions.object_spaces.contains(*root)) {
    return fail(kRootNotDeclared, header_offset::fcrFileNodeListRoot);
  }
  revisions.root = *root;
  return revisions;
}

}  // namespace onestore
