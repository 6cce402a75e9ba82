#include "onestore/read/revisions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace revisions_test {

using testing::build_store;
using testing::ByteWriter;
using testing::ImageBuilder;
using testing::NodeSpec;
using testing::RevisionSpec;
using testing::SpaceSpec;
using testing::StoreSpec;
using testing::test_ex_guid;

const ExGuid kZero;
const ExGuid G = test_ex_guid(0x10);  // the object space of the minimal store
const ExGuid H = test_ex_guid(0x11);  // another object space
const ExGuid A = test_ex_guid(0xA1);  // revisions
const ExGuid B = test_ex_guid(0xB1);
const ExGuid C = test_ex_guid(0xC1);  // a context

std::vector<std::uint8_t> ex(const ExGuid& id) { return ByteWriter().ex_guid(id).data; }

std::vector<std::uint8_t> key_container(std::vector<std::uint8_t> data) {
  return ByteWriter().u64(0xFB6BA385DAD1A067ull).bytes(data).u64(0x2649294F8E198B3Cull).data;
}

// --- Nodes of the three lists, with their bodies as stored ---

NodeSpec space_list_start(const ExGuid& gosid) { return NodeSpec::plain(0x00C, ex(gosid)); }
NodeSpec revision_list_start(const ExGuid& gosid) {
  return NodeSpec::plain(0x014, ByteWriter().ex_guid(gosid).u32(0).data);
}
NodeSpec start6(const ExGuid& rid, const ExGuid& dependency = {}, std::uint32_t role = 1, std::uint16_t odcs = 0) {
  return NodeSpec::plain(0x01E, ByteWriter().ex_guid(rid).ex_guid(dependency).u32(role).u16(odcs).data);
}
NodeSpec encrypted6(const ExGuid& rid, const ExGuid& dependency = {}) { return start6(rid, dependency, 1, 2); }
NodeSpec start7(const ExGuid& rid, const ExGuid& dependency, std::uint32_t role, const ExGuid& context) {
  return NodeSpec::plain(0x01F, ByteWriter().ex_guid(rid).ex_guid(dependency).u32(role).u16(0).ex_guid(context).data);
}
NodeSpec start4(const ExGuid& rid, const ExGuid& dependency = {}, std::uint32_t role = 1, std::uint16_t odcs = 0) {
  return NodeSpec::plain(
      0x01B, ByteWriter().ex_guid(rid).ex_guid(dependency).u64(0x01D9000000000000ull).u32(role).u16(odcs).data);
}
NodeSpec end_node() { return NodeSpec::plain(0x01C); }
NodeSpec label(const ExGuid& rid, std::uint32_t role) {
  return NodeSpec::plain(0x05C, ByteWriter().ex_guid(rid).u32(role).data);
}
NodeSpec label(const ExGuid& rid, std::uint32_t role, const ExGuid& context) {
  return NodeSpec::plain(0x05D, ByteWriter().ex_guid(rid).u32(role).ex_guid(context).data);
}
NodeSpec key_node(ChunkRef chunk) { return NodeSpec::data(0x07C, chunk); }
// Any content node; its meaning is not read here.
NodeSpec content(std::uint16_t id = 0x059) { return NodeSpec::plain(id, std::vector<std::uint8_t>(8, 0)); }
NodeSpec bytes_node(std::uint16_t id, std::vector<std::uint8_t> body) { return NodeSpec::plain(id, std::move(body)); }

// Key containers that every fixture image holds at the same offsets, right after the header.
struct Keys {
  ChunkRef k1, k2, k1_prefix, broken;
};
Keys append_keys(ImageBuilder& image) {
  return Keys{image.append(key_container({1, 2, 3, 4})), image.append(key_container({1, 2, 3, 5})),
              image.append(key_container({1, 2, 3})), image.append(std::vector<std::uint8_t>(16, 0xEE))};
}
const Keys& keys() {
  static const Keys placed = [] {
    ImageBuilder image;
    return append_keys(image);
  }();
  return placed;
}

// --- The minimal store: object space G with one plain revision A ---

// In the root and space lists, a List reference to kChild stands for a fresh copy of the list below.
constexpr std::uint64_t kChild = 1;
const ChunkRef kChildList{kChild, 0};

struct Layout {
  bool toc = false;
  std::vector<NodeSpec> root = {NodeSpec::list(0x008, kChildList, ex(G)), NodeSpec::plain(0x004, ex(G))};
  std::vector<NodeSpec> space = {space_list_start(G), NodeSpec::list(0x010, kChildList)};
  std::vector<NodeSpec> revision = {revision_list_start(G), start6(A), end_node()};
};

struct Built {
  std::vector<std::uint8_t> image;
  ChunkRef root;
  std::vector<ChunkRef> spaces;          // in the order written
  std::vector<ChunkRef> revision_lists;  // in the order written
};

template <class MakeChild>
std::vector<NodeSpec> with_children(std::vector<NodeSpec> nodes, MakeChild make_child) {
  for (NodeSpec& node : nodes) {
    if (node.kind == RefKind::List && node.stp == kChild) {
      const ChunkRef child = make_child();
      node.stp = child.stp;
      node.cb = child.cb;
    }
  }
  return nodes;
}

Built build(const Layout& layout) {
  ImageBuilder image(layout.toc);
  const Keys placed = append_keys(image);
  EXPECT_EQ(placed.broken, keys().broken);
  Built built;
  auto revision_list = [&] {
    built.revision_lists.push_back(image.add_list(layout.revision));
    return built.revision_lists.back();
  };
  auto space_list = [&] {
    built.spaces.push_back(image.add_list(with_children(layout.space, revision_list)));
    return built.spaces.back();
  };
  built.root = image.add_list(with_children(layout.root, space_list));
  image.set_root(built.root);
  built.image = image.finish();
  return built;
}

const std::vector<FileNode>& list_at(const RevisionStore& store, ChunkRef first_fragment) {
  return store.lists.at(load_u32(store.image.data() + first_fragment.stp + 8)).nodes;
}

// Where an expected failure lies: an absolute offset, or a node of the first list of a level plus bytes.
enum class In { Image, Root, Space, Revision };
struct At {
  In in = In::Image;
  std::uint64_t index = 0;  // the offset for In::Image
  std::uint64_t plus = 0;
};

std::uint64_t offset_of(const At& at, const Built& built, const RevisionStore& store) {
  switch (at.in) {
    case In::Image: return at.index;
    case In::Root: return list_at(store, built.root).at(at.index).position + at.plus;
    case In::Space: return list_at(store, built.spaces.at(0)).at(at.index).position + at.plus;
    case In::Revision: return list_at(store, built.revision_lists.at(0)).at(at.index).position + at.plus;
  }
  return 0;
}

// The list holding the revision manifests of a store built with build_store and one object space.
const std::vector<FileNode>& revision_list_of(const RevisionStore& store) {
  for (const auto& [id, list] : store.lists) {
    if (!list.nodes.empty() && list.nodes.front().id == 0x014) return list.nodes;
  }
  ADD_FAILURE() << "no revision manifest list";
  static const std::vector<FileNode> none;
  return none;
}

TEST(RevisionsRead, MinimalStore) {
  const Built built = build(Layout{});
  auto store = parse_store(built.image);
  ASSERT_TRUE(store) << store.error();
  auto revisions = read_revisions(*store);
  ASSERT_TRUE(revisions) << revisions.error();

  EXPECT_EQ(revisions->store, &*store);
  EXPECT_EQ(revisions->root, G);
  ASSERT_EQ(revisions->object_spaces.size(), 1u);
  const ObjectSpace& space = revisions->object_spaces.at(G);
  ASSERT_EQ(space.revisions.size(), 1u);
  const RevisionManifest& a = space.revisions.at(A);
  EXPECT_FALSE(a.dependency);
  EXPECT_FALSE(a.encrypted);
  EXPECT_TRUE(a.nodes.empty());  // start directly followed by end
  EXPECT_EQ(space.roles, (std::map<std::pair<ExGuid, std::uint32_t>, ExGuid>{{{kZero, 1}, A}}));
}

// Specs for build_store, set field by field.
RevisionSpec revision(const ExGuid& rid, const ExGuid& dependency = {}, std::uint32_t role = 1) {
  RevisionSpec r;
  r.rid = rid;
  r.dependency = dependency;
  r.role = role;
  return r;
}
RevisionSpec in_context(RevisionSpec r, const ExGuid& context) {
  r.context = context;
  return r;
}
RevisionSpec encrypted(RevisionSpec r, std::optional<std::vector<std::uint8_t>> key) {
  r.encrypted = true;
  r.key = std::move(key);
  return r;
}
RevisionSpec declaring(RevisionSpec r, const ExGuid& object, bool in_object_group = false) {
  testing::ObjectSpec o;
  o.id = object;
  r.objects.push_back(o);
  r.in_object_group = in_object_group;
  return r;
}
SpaceSpec space_of(const ExGuid& gosid, std::vector<RevisionSpec> revisions,
                   std::vector<testing::RoleDeclaration> declarations = {}) {
  SpaceSpec s;
  s.gosid = gosid;
  s.revisions = std::move(revisions);
  s.declarations = std::move(declarations);
  return s;
}
StoreSpec store_of(std::vector<SpaceSpec> spaces, bool toc = false) {
  StoreSpec s;
  s.toc = toc;
  s.spaces = std::move(spaces);
  return s;
}

using Roles = std::map<std::pair<ExGuid, std::uint32_t>, ExGuid>;

TEST(RevisionsRead, ObjectSpacesAndTheRoot) {
  // The root list holds 0x008, 0x008, 0x008, 0x004 and 0x090; the root is not the first space.
  StoreSpec spec = store_of({space_of(test_ex_guid(0x30), {revision(A)}),
                             space_of(test_ex_guid(0x20), {revision(A), revision(B, A)}),
                             space_of(test_ex_guid(0x40), {})});
  spec.root = test_ex_guid(0x20);
  spec.files = {testing::FileDataSpec{testing::test_guid(0x70), {1, 2, 3}}};
  const auto image = build_store(spec);
  auto store = parse_store(image);
  ASSERT_TRUE(store) << store.error();
  auto revisions = read_revisions(*store);
  ASSERT_TRUE(revisions) << revisions.error();

  EXPECT_EQ(revisions->root, test_ex_guid(0x20));
  std::vector<ExGuid> gosids;
  for (const auto& [gosid, space] : revisions->object_spaces) gosids.push_back(gosid);
  EXPECT_EQ(gosids, (std::vector{test_ex_guid(0x20), test_ex_guid(0x30), test_ex_guid(0x40)}));
  EXPECT_EQ(revisions->object_spaces.at(test_ex_guid(0x20)).revisions.size(), 2u);
  EXPECT_EQ(revisions->object_spaces.at(test_ex_guid(0x30)).revisions.size(), 1u);
  // A revision list holding only its start node is a space without revisions.
  EXPECT_TRUE(revisions->object_spaces.at(test_ex_guid(0x40)).revisions.empty());
  EXPECT_TRUE(revisions->object_spaces.at(test_ex_guid(0x40)).roles.empty());
}

TEST(RevisionsRead, DependencyChainsAndRoleDeclarations) {
  const std::vector<RevisionSpec> chain = {revision(A, {}, 1), revision(B, A, 1), revision(C, B, 2)};
  struct Case {
    const char* name;
    std::vector<testing::RoleDeclaration> declarations;
    Roles roles;
  };
  const ExGuid context = test_ex_guid(0xCC);
  const Case cases[] = {
      {"a later manifest takes its role over", {}, {{{kZero, 1}, B}, {{kZero, 2}, C}}},
      {"a later 0x05C takes it back", {{A, 1, {}}}, {{{kZero, 1}, A}, {{kZero, 2}, C}}},
      {"0x05D labels in a context, last one wins",
       {{A, 3, context}, {B, 3, context}, {C, 4, context}},
       {{{kZero, 1}, B}, {{kZero, 2}, C}, {{context, 3}, B}, {{context, 4}, C}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = build_store(store_of({space_of(G, chain, c.declarations)}));
    auto store = parse_store(image);
    ASSERT_TRUE(store) << store.error();
    auto revisions = read_revisions(*store);
    ASSERT_TRUE(revisions) << revisions.error();
    const ObjectSpace& read = revisions->object_spaces.at(G);
    EXPECT_FALSE(read.revisions.at(A).dependency);
    EXPECT_EQ(read.revisions.at(B).dependency, A);
    EXPECT_EQ(read.revisions.at(C).dependency, B);
    EXPECT_EQ(read.roles, c.roles);
  }
}

TEST(RevisionsRead, ContextRevisions) {
  // 0x01E (A, role 2), 0x01F (B on A, context C, role 1): A keeps the default context's role.
  const auto image = build_store(store_of({space_of(G, {revision(A, {}, 2), in_context(revision(B, A, 1), C)})}));
  auto store = parse_store(image);
  ASSERT_TRUE(store) << store.error();
  auto revisions = read_revisions(*store);
  ASSERT_TRUE(revisions) << revisions.error();
  const ObjectSpace& space = revisions->object_spaces.at(G);
  EXPECT_EQ(space.roles, (Roles{{{kZero, 2}, A}, {{C, 1}, B}}));
  EXPECT_EQ(space.revisions.at(B).dependency, A);
  const std::vector<FileNode>& list = revision_list_of(*store);
  EXPECT_EQ(std::ranges::count(list, std::uint16_t{0x01F}, &FileNode::id), 1);
}

TEST(RevisionsRead, TableOfContentsStartNodes) {
  // 0x01B carries a creation time between ridDependent and the role; the roles show it was skipped.
  const auto image = build_store(store_of({space_of(G, {revision(A, {}, 1), revision(B, A, 2)})}, true));
  auto store = parse_store(image);
  ASSERT_TRUE(store) << store.error();
  ASSERT_EQ(revision_list_of(*store).at(1).id, 0x01B);
  auto revisions = read_revisions(*store);
  ASSERT_TRUE(revisions) << revisions.error();
  const ObjectSpace& space = revisions->object_spaces.at(G);
  EXPECT_EQ(space.roles, (Roles{{{kZero, 1}, A}, {{kZero, 2}, B}}));
  EXPECT_EQ(space.revisions.at(B).dependency, A);
}

TEST(RevisionsRead, ContentIsAViewOfTheList) {
  const auto image = build_store(store_of({space_of(
      G, {declaring(revision(A), test_ex_guid(0x50)), declaring(revision(B, A), test_ex_guid(0x51), true)})}));
  auto store = parse_store(image);
  ASSERT_TRUE(store) << store.error();
  auto revisions = read_revisions(*store);
  ASSERT_TRUE(revisions) << revisions.error();

  const std::vector<FileNode>& list = revision_list_of(*store);
  // Content runs from after a start node to before its end node.
  std::vector<std::size_t> starts, ends;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == 0x01E) starts.push_back(i);
    if (list[i].id == 0x01C) ends.push_back(i);
  }
  ASSERT_EQ(starts.size(), 2u);
  ASSERT_EQ(ends.size(), 2u);
  const ObjectSpace& space = revisions->object_spaces.at(G);
  const std::span<const FileNode> a = space.revisions.at(A).nodes;
  const std::span<const FileNode> b = space.revisions.at(B).nodes;
  EXPECT_EQ(a.data(), list.data() + starts[0] + 1);
  EXPECT_EQ(a.size(), ends[0] - starts[0] - 1);
  EXPECT_EQ(b.data(), list.data() + starts[1] + 1);
  EXPECT_EQ(b.size(), ends[1] - starts[1] - 1);
  // The object group of B is followed by its overrides.
  bool grouped = false;
  for (std::size_t i = 0; i + 1 < b.size(); ++i) grouped |= b[i].id == 0x0B0 && b[i + 1].id == 0x084;
  EXPECT_TRUE(grouped);
}

TEST(RevisionsRead, EncryptedRevisionsShareOneKey) {
  auto spec_with_third_key = [](std::vector<std::uint8_t> third) {
    return store_of({space_of(G, {encrypted(revision(A), std::vector<std::uint8_t>{9, 9, 9}),
                                  encrypted(revision(B, A), std::nullopt), encrypted(revision(C, B), third)})});
  };

  // B inherits A's key; C repeats it.
  const auto image = build_store(spec_with_third_key({9, 9, 9}));
  auto store = parse_store(image);
  ASSERT_TRUE(store) << store.error();
  auto revisions = read_revisions(*store);
  ASSERT_TRUE(revisions) << revisions.error();
  const ObjectSpace& space = revisions->object_spaces.at(G);
  for (const auto& [rid, manifest] : space.revisions) EXPECT_TRUE(manifest.encrypted) << rid;
  ASSERT_FALSE(space.revisions.at(A).nodes.empty());
  ASSERT_FALSE(space.revisions.at(B).nodes.empty());
  EXPECT_EQ(space.revisions.at(A).nodes.front().id, 0x07C);
  EXPECT_NE(space.revisions.at(B).nodes.front().id, 0x07C);

  // C naming other key bytes is refused at its key node.
  const auto changed = build_store(spec_with_third_key({9, 9, 8}));
  auto changed_store = parse_store(changed);
  ASSERT_TRUE(changed_store) << changed_store.error();
  std::uint64_t last_key = 0;
  for (const FileNode& node : revision_list_of(*changed_store)) {
    if (node.id == 0x07C) last_key = node.position;
  }
  auto refused = read_revisions(*changed_store);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (Error{last_key, "Object space changes its encryption key"}));
}

TEST(RevisionsRead, AbsentSpaceReferencesAreSkipped) {
  Layout layout;
  layout.root = {NodeSpec::list(0x008, ChunkRef{kNilStp, 0}, ex(H)), NodeSpec::list(0x008, ChunkRef{0, 0}, ex(H)),
                 NodeSpec::data(0x008, ChunkRef{kNilStp, 0}, {}), NodeSpec::list(0x008, kChildList, ex(G)),
                 NodeSpec::plain(0x004, ex(G))};
  const Built built = build(layout);
  auto store = parse_store(built.image);
  ASSERT_TRUE(store) << store.error();
  auto revisions = read_revisions(*store);
  ASSERT_TRUE(revisions) << revisions.error();
  ASSERT_EQ(revisions->object_spaces.size(), 1u);
  EXPECT_TRUE(revisions->object_spaces.contains(G));
}

TEST(RevisionsRead, OnlyTheLastRevisionListReferenceCounts) {
  ImageBuilder image;
  // The first list would be refused if it were read: it belongs to another space.
  const ChunkRef unused = image.add_list({revision_list_start(H), start6(A), end_node()});
  const ChunkRef used = image.add_list({revision_list_start(G), start6(B), end_node()});
  const ChunkRef manifest =
      image.add_list({space_list_start(G), NodeSpec::list(0x010, unused), content(0x0A0), NodeSpec::list(0x010, used)});
  image.set_root(image.add_list({NodeSpec::list(0x008, manifest, ex(G)), NodeSpec::plain(0x004, ex(G))}));
  const auto bytes = image.finish();
  auto store = parse_store(bytes);
  ASSERT_TRUE(store) << store.error();
  auto revisions = read_revisions(*store);
  ASSERT_TRUE(revisions) << revisions.error();
  const ObjectSpace& space = revisions->object_spaces.at(G);
  ASSERT_EQ(space.revisions.size(), 1u);
  EXPECT_TRUE(space.revisions.contains(B));
}

// One list of the minimal store replaced per case; the result is the one failure expected.
TEST(RevisionsReadFailures, OneBrokenNodeEach) {
  struct Case {
    const char* name;
    bool toc = false;
    std::optional<std::vector<NodeSpec>> root = {}, space = {}, revision = {};
    const char* message = "";
    At at = {};
  };
  using Nodes = std::vector<NodeSpec>;
  const Keys& k = keys();
  const auto space_ref = NodeSpec::list(0x008, kChildList, ex(G));
  const auto root_decl = NodeSpec::plain(0x004, ex(G));
  const auto list_ref = NodeSpec::list(0x010, kChildList);
  const auto rl = revision_list_start(G);
  const std::vector<std::uint8_t> rid_and_dependency = ByteWriter().ex_guid(A).ex_guid(kZero).data;
  auto body = [](std::vector<std::uint8_t> head, std::size_t extra) {
    head.insert(head.end(), extra, 0);
    return head;
  };

  const Case cases[] = {
      // Root list.
      {.name = "no root declaration", .root = Nodes{space_ref},
       .message = "Root object space is not declared", .at = {In::Image, 172}},
      {.name = "empty root list", .root = Nodes{},
       .message = "Root object space is not declared", .at = {In::Image, 172}},
      {.name = "object space manifest start in the root list", .root = Nodes{space_ref, space_list_start(G), root_decl},
       .message = "Unexpected node in the root file-node list", .at = {In::Root, 1}},
      {.name = "root declared before its space", .root = Nodes{root_decl, space_ref},
       .message = "Root object space is referenced before its declaration", .at = {In::Root, 0}},
      {.name = "root names an undeclared space", .root = Nodes{space_ref, NodeSpec::plain(0x004, ex(H))},
       .message = "Root object space is referenced before its declaration", .at = {In::Root, 1}},
      {.name = "the only space reference is nil",
       .root = Nodes{NodeSpec::list(0x008, ChunkRef{kNilStp, 0}, ex(G)), root_decl},
       .message = "Root object space is referenced before its declaration", .at = {In::Root, 1}},
      {.name = "two root declarations", .root = Nodes{space_ref, root_decl, root_decl},
       .message = "Multiple root object spaces", .at = {In::Root, 2}},
      {.name = "root declaration without gosid", .root = Nodes{space_ref, bytes_node(0x004, {1, 2})},
       .message = "Truncated structure", .at = {In::Root, 1, 4}},
      {.name = "space reference without gosid", .root = Nodes{NodeSpec::list(0x008, kChildList, {1, 2, 3}), root_decl},
       .message = "Truncated structure", .at = {In::Root, 0, 16}},
      {.name = "space reference to data", .root = Nodes{NodeSpec::data(0x008, k.k1, ex(G)), root_decl},
       .message = "Node requires a file-node list reference", .at = {In::Root, 0}},
      {.name = "space reference without any reference", .root = Nodes{NodeSpec::plain(0x008, ex(G)), root_decl},
       .message = "Node requires a file-node list reference", .at = {In::Root, 0}},
      {.name = "two spaces with one gosid", .root = Nodes{space_ref, space_ref, root_decl},
       .message = "Duplicate object-space identity", .at = {In::Root, 1}},

      // Object space manifest list.
      {.name = "empty manifest", .space = Nodes{}, .message = "Empty object-space manifest", .at = {In::Root, 0}},
      {.name = "manifest of another space", .space = Nodes{space_list_start(H), list_ref},
       .message = "Object-space identity does not match its manifest", .at = {In::Space, 0}},
      {.name = "manifest not starting with 0x00C", .space = Nodes{list_ref, space_list_start(G)},
       .message = "Object-space identity does not match its manifest", .at = {In::Space, 0}},
      {.name = "zero gosid",
       .root = Nodes{NodeSpec::list(0x008, kChildList, ex(kZero)), NodeSpec::plain(0x004, ex(kZero))},
       .space = Nodes{space_list_start(kZero), list_ref},
       .revision = Nodes{revision_list_start(kZero), start6(A), end_node()},
       .message = "Object-space identity does not match its manifest", .at = {In::Space, 0}},
      {.name = "manifest start without gosid", .space = Nodes{bytes_node(0x00C, {}), list_ref},
       .message = "Truncated structure", .at = {In::Space, 0, 4}},
      {.name = "no revision list reference", .space = Nodes{space_list_start(G), content(0x0A0)},
       .message = "Object space has no revision manifest list", .at = {In::Space, 0}},
      {.name = "empty revision list", .revision = Nodes{},
       .message = "Empty revision manifest list", .at = {In::Space, 1}},

      // Revision manifest list.
      {.name = "revision list of another space", .revision = Nodes{revision_list_start(H), start6(A), end_node()},
       .message = "Revision list belongs to a different object space", .at = {In::Revision, 0}},
      {.name = "revision list not starting with 0x014", .revision = Nodes{start6(A), end_node()},
       .message = "Revision list belongs to a different object space", .at = {In::Revision, 0}},
      {.name = "revision list start without gosid", .revision = Nodes{bytes_node(0x014, {7})},
       .message = "Truncated structure", .at = {In::Revision, 0, 4}},
      {.name = "overrides between manifests", .revision = Nodes{rl, start6(A), end_node(), content(0x084)},
       .message = "Unexpected node between revision manifests", .at = {In::Revision, 3}},
      {.name = "label before its revision", .revision = Nodes{rl, label(A, 1), start6(A), end_node()},
       .message = "Revision label has an invalid target or role", .at = {In::Revision, 1}},
      {.name = "label role above 0xFFFF", .revision = Nodes{rl, start6(A), end_node(), label(A, 0x10000)},
       .message = "Revision label has an invalid target or role", .at = {In::Revision, 3}},
      {.name = "context label naming an unknown rid", .revision = Nodes{rl, start6(A), end_node(), label(B, 1, C)},
       .message = "Revision label has an invalid target or role", .at = {In::Revision, 3}},
      {.name = "label without its role",
       .revision = Nodes{rl, start6(A), end_node(), bytes_node(0x05C, body(ex(A), 3))},
       .message = "Truncated structure", .at = {In::Revision, 3, 24}},
      {.name = "0x01B in a .one store, before its body is read",
       .revision = Nodes{rl, bytes_node(0x01B, {}), end_node()},
       .message = "Revision encoding does not match the file type", .at = {In::Revision, 1}},
      {.name = "0x01E in a .onetoc2 store", .toc = true,
       .message = "Revision encoding does not match the file type", .at = {In::Revision, 1}},
      {.name = "0x01F in a .onetoc2 store", .toc = true, .revision = Nodes{rl, start7(A, kZero, 1, C), end_node()},
       .message = "Revision encoding does not match the file type", .at = {In::Revision, 1}},
      {.name = "start without its role",
       .revision = Nodes{rl, bytes_node(0x01E, body(rid_and_dependency, 3)), end_node()},
       .message = "Truncated structure", .at = {In::Revision, 1, 4 + 40}},
      {.name = "start without its odcsDefault",
       .revision = Nodes{rl, bytes_node(0x01E, body(rid_and_dependency, 5)), end_node()},
       .message = "Truncated structure", .at = {In::Revision, 1, 4 + 44}},
      {.name = "0x01B without its creation time", .toc = true,
       .revision = Nodes{rl, bytes_node(0x01B, body(rid_and_dependency, 7)), end_node()},
       .message = "Truncated structure", .at = {In::Revision, 1, 4 + 40}},
      {.name = "0x01F without its context",
       .revision = Nodes{rl, bytes_node(0x01F, body(rid_and_dependency, 6 + 10)), end_node()},
       .message = "Truncated structure", .at = {In::Revision, 1, 4 + 46}},
      {.name = "zero rid", .revision = Nodes{rl, start6(kZero), end_node()},
       .message = "Invalid revision identity, role, or encoding", .at = {In::Revision, 1}},
      {.name = "role above 0xFFFF", .revision = Nodes{rl, start6(A, kZero, 0x10000), end_node()},
       .message = "Invalid revision identity, role, or encoding", .at = {In::Revision, 1}},
      {.name = "odcsDefault 1", .revision = Nodes{rl, start6(A, kZero, 1, 1), end_node()},
       .message = "Invalid revision identity, role, or encoding", .at = {In::Revision, 1}},
      {.name = "encrypted 0x01B", .toc = true,
       .revision = Nodes{rl, start4(A, kZero, 1, 2), key_node(k.k1), end_node()},
       .message = "Invalid revision identity, role, or encoding", .at = {In::Revision, 1}},
      {.name = "dependency declared only later",
       .revision = Nodes{rl, start6(B, A), end_node(), start6(A), end_node()},
       .message = "Revision dependency is not an earlier revision", .at = {In::Revision, 1}},
      {.name = "encrypted revision on a plain one",
       .revision = Nodes{rl, start6(A), end_node(), encrypted6(B, A), end_node()},
       .message = "Revision changes its dependency's encryption mode", .at = {In::Revision, 3}},
      {.name = "plain revision on an encrypted one",
       .revision = Nodes{rl, encrypted6(A), key_node(k.k1), end_node(), start6(B, A), end_node()},
       .message = "Revision changes its dependency's encryption mode", .at = {In::Revision, 4}},
      {.name = "start node before the end", .revision = Nodes{rl, start6(A), content(), start6(B), end_node()},
       .message = "Unterminated revision manifest", .at = {In::Revision, 3}},
      {.name = "label before the end", .revision = Nodes{rl, start6(A), label(A, 1, C), end_node()},
       .message = "Unterminated revision manifest", .at = {In::Revision, 2}},
      {.name = "list ends inside a manifest", .revision = Nodes{rl, start6(A), content()},
       .message = "Unterminated revision manifest", .at = {In::Revision, 1}},
      {.name = "object group as last content node", .revision = Nodes{rl, start6(A), content(0x0B0), end_node()},
       .message = "Object group lacks its dependency overrides", .at = {In::Revision, 2}},
      {.name = "object group not directly followed by its overrides",
       .revision = Nodes{rl, start6(A), content(0x0B0), content(), content(0x084), end_node()},
       .message = "Object group lacks its dependency overrides", .at = {In::Revision, 2}},
      {.name = "plain revision with a key", .revision = Nodes{rl, start6(A), key_node(k.k1), end_node()},
       .message = "Revision encryption key does not match its encoding", .at = {In::Revision, 1}},
      {.name = "encrypted revision without key or dependency", .revision = Nodes{rl, encrypted6(A), end_node()},
       .message = "Revision encryption key does not match its encoding", .at = {In::Revision, 1}},
      {.name = "key node not first", .revision = Nodes{rl, encrypted6(A), content(), key_node(k.k1), end_node()},
       .message = "Revision encryption key does not match its encoding", .at = {In::Revision, 1}},
      {.name = "encrypted revision after a plain one",
       .revision = Nodes{rl, start6(A), end_node(), encrypted6(B), key_node(k.k1), end_node()},
       .message = "Object space mixes encrypted and unencrypted revisions", .at = {In::Revision, 3}},
      {.name = "plain revision after an encrypted one",
       .revision = Nodes{rl, encrypted6(A), key_node(k.k1), end_node(), start6(B), end_node()},
       .message = "Object space mixes encrypted and unencrypted revisions", .at = {In::Revision, 4}},
      {.name = "key node without a reference", .revision = Nodes{rl, encrypted6(A), content(0x07C), end_node()},
       .message = "Encryption key lacks a data reference", .at = {In::Revision, 2}},
      {.name = "key node naming no container", .revision = Nodes{rl, encrypted6(A), key_node(k.broken), end_node()},
       .message = "Invalid encryption key container", .at = {In::Image, k.broken.stp}},
      {.name = "key node with a nil reference",
       .revision = Nodes{rl, encrypted6(A), key_node(ChunkRef{kNilStp, 0}), end_node()},
       .message = "Chunk extends outside the data area", .at = {In::Image, kNilStp}},
      {.name = "dependent revision with other key bytes",
       .revision = Nodes{rl, encrypted6(A), key_node(k.k1), end_node(), encrypted6(B, A), key_node(k.k2), end_node()},
       .message = "Object space changes its encryption key", .at = {In::Revision, 5}},
      {.name = "independent revision with a shorter key",
       .revision =
           Nodes{rl, encrypted6(A), key_node(k.k1), end_node(), encrypted6(B), key_node(k.k1_prefix), end_node()},
       .message = "Object space changes its encryption key", .at = {In::Revision, 5}},
      {.name = "duplicate rid", .revision = Nodes{rl, start6(A), end_node(), start6(A), end_node()},
       .message = "Duplicate revision identity", .at = {In::Revision, 3}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout;
    layout.toc = c.toc;
    if (c.root) layout.root = *c.root;
    if (c.space) layout.space = *c.space;
    if (c.revision) layout.revision = *c.revision;
    const Built built = build(layout);
    auto store = parse_store(built.image);
    ASSERT_TRUE(store) << store.error();
    auto revisions = read_revisions(*store);
    ASSERT_FALSE(revisions);
    EXPECT_EQ(revisions.error(), (Error{offset_of(c.at, built, *store), c.message}));
  }
}

// The header's root reference is checked like a node's list reference. parse_store has already
// followed it, so these cases change the reference in a parsed store.
TEST(RevisionsReadFailures, RootListReference) {
  const Built built = build(Layout{});
  auto parsed = parse_store(built.image);
  ASSERT_TRUE(parsed) << parsed.error();
  const ChunkRef root = built.root;
  const std::uint64_t length = built.image.size();
  struct Case {
    const char* name;
    ChunkRef reference;
    Error expected;
  };
  const Case cases[] = {
      {"beyond the image", {length, 16}, {length, "Chunk extends outside the data area"}},
      {"nil", {kNilStp, 0}, {kNilStp, "Chunk extends outside the data area"}},
      {"shorter than a list id's offset", {root.stp, 7}, {root.stp, "Truncated structure"}},
      {"shorter than a list id", {root.stp, 11}, {root.stp + 8, "Truncated structure"}},
      {"not a first fragment's extent",
       {root.stp, root.cb - 8},
       {root.stp + 8, "Reference does not identify a committed file-node list"}},
      {"a chunk that is no list",
       keys().k1,
       {keys().k1.stp + 8, "Reference does not identify a committed file-node list"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RevisionStore store = *parsed;
    store.header.fcrFileNodeListRoot = c.reference;
    auto revisions = read_revisions(store);
    ASSERT_FALSE(revisions);
    EXPECT_EQ(revisions.error(), c.expected);
  }
}

}  // namespace revisions_test
}  // namespace
}  // namespace onestore
