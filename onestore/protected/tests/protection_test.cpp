// Key containers, read-only hashes and the sharing of an unlocked protection, on small hand-made stores.
#include "onestore/protected/protection.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "onestore/protected/tests/protection_fixture.hpp"

namespace onestore {
namespace {
namespace protection_test {

using namespace testing;

ProtectionError store(const char* message, std::uint64_t offset = 0) {
  return ProtectionError::from_store(Error{offset, message});
}

Bytes container(ByteView descriptor, std::size_t padding = 0, std::uint8_t pad_byte = 0) {
  Bytes out = ByteWriter().u64(kKeyContainerHeader).bytes(descriptor).u64(kKeyContainerFooter).data;
  out.resize(out.size() + padding, pad_byte);
  return out;
}

// A store whose root list holds the given nodes; `chunks` are appended first, and a node's data
// reference may name chunk i by stp = i, cb = 0 (see `placed`).
struct NodeStore {
  Bytes image;
  std::optional<RevisionStore> parsed;
  NodeStore(const std::vector<Bytes>& chunks, std::vector<NodeSpec> nodes) {
    ImageBuilder b;
    std::vector<ChunkRef> at;
    for (const Bytes& chunk : chunks) at.push_back(b.append(chunk));
    for (NodeSpec& node : nodes) {
      if (node.kind == RefKind::Data && node.cb == 0 && node.stp < at.size()) {
        node.cb = at[node.stp].cb;
        node.stp = at[node.stp].stp;
      }
    }
    b.set_root(b.add_list(nodes));
    image = b.finish();
    auto store = parse_store(image);
    if (store) parsed.emplace(std::move(*store));
  }
};

NodeSpec key_node(std::uint64_t chunk) { return NodeSpec::data(kEncryptionKey, ChunkRef{chunk, 0}); }

TEST(ProtectedKeyContainers, FindsOneDescriptorForTheFile) {
  const Bytes descriptor = {0x41, 0x42, 0x43, 0x44, 0x45};
  for (std::size_t padding = 0; padding <= 3; ++padding) {
    // 21 bytes, or padded with zeros up to 24 (the reader takes padding on 8-byte multiples).
    const std::size_t pad = padding == 0 ? 0 : 3;
    NodeStore s({container(descriptor, pad)}, {key_node(0)});
    ASSERT_TRUE(s.parsed);
    auto found = find_key_container(*s.parsed);
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(*found);
    EXPECT_EQ(vec_of((*found)->descriptor), descriptor);
  }
  NodeStore both({container(descriptor), container(descriptor, 3)}, {key_node(0), key_node(1)});
  auto same = find_key_container(*both.parsed);
  ASSERT_TRUE(same && *same) << "equal descriptors in differently framed containers";
  EXPECT_EQ((*same)->chunk.cb, 21u) << "the first container";

  NodeStore none({}, {NodeSpec::plain(0x090)});
  ASSERT_TRUE(none.parsed);
  auto nothing = find_key_container(*none.parsed);
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);
}

TEST(ProtectedKeyContainers, Failures) {
  const Bytes descriptor = {0x41, 0x42, 0x43, 0x44, 0x45};
  Bytes other = descriptor;
  other[4] ^= 1;
  struct Case {
    const char* label;
    std::vector<Bytes> chunks;
    std::vector<NodeSpec> nodes;
    ProtectionError error;
  };
  const std::vector<Case> cases = {
      {"a node without a data reference", {}, {NodeSpec::plain(kEncryptionKey)}, store("Missing encryption key reference")},
      {"descriptors that differ in one byte", {container(descriptor), container(other)}, {key_node(0), key_node(1)},
       ProtectionError::unsupported_format()},
      {"a padding byte that is not zero", {container(descriptor, 3, 1)}, {key_node(0)},
       store("Invalid encryption key container", 1024)},
  };
  for (const Case& c : cases) {
    NodeStore s(c.chunks, c.nodes);
    ASSERT_TRUE(s.parsed) << c.label;
    EXPECT_EQ(find_key_container(*s.parsed).error(), c.error) << c.label;
  }
  // The store reader keeps references in the data area; a store record made otherwise is still checked.
  NodeStore moved({container(descriptor)}, {key_node(0)});
  moved.parsed->lists.begin()->second.nodes[0].reference.stp = 1023;
  EXPECT_EQ(find_key_container(*moved.parsed).error(), store("Chunk extends outside the data area", 1023));
  // A container of exactly 16 bytes has an empty descriptor, which no unlock takes.
  NodeStore empty({container({})}, {key_node(0)});
  auto found = find_key_container(*empty.parsed);
  ASSERT_TRUE(found && *found);
  EXPECT_TRUE((*found)->descriptor.empty());
  EXPECT_EQ(unlock_section(empty.image, "x").error(), store("Truncated structure", 0));
  EXPECT_EQ(unlock_section(NodeStore({}, {NodeSpec::plain(0x090)}).image, "x").error(),
            ProtectionError::unsupported_format());
}

TEST(ProtectedKeyContainers, UnlocksFromTheContainerItFinds) {
  const DescriptorParts parts;
  NodeStore s({container(descriptor_bytes(parts))}, {key_node(0)});
  auto protection = unlock_section(s.image, parts.password);
  ASSERT_TRUE(protection) << protection.error();
  EXPECT_EQ(*protection->descriptor, descriptor_bytes(parts));
  EXPECT_EQ(protection->key->key, counting_block(0x40));
  EXPECT_EQ(unlock_section(s.image, "other").error(), ProtectionError::wrong_password());
}

TEST(ProtectedReadOnlyHashes, HashesAreOverWholeEightByteGroups) {
  Bytes thirteen(13);
  Bytes sixteen(16);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i < 13) thirteen[i] = static_cast<std::uint8_t>(i + 1);
    sixteen[i] = static_cast<std::uint8_t>(i + 1);
  }
  EXPECT_EQ(read_only_hash(thirteen), (std::array<std::uint8_t, 16>{0xA6, 0x1F, 0xD1, 0xED, 0x96, 0x0D, 0xDE, 0x45, 0x83,
                                                                     0x14, 0x62, 0xC2, 0xB7, 0xB8, 0x76, 0xE3}));
  EXPECT_EQ(read_only_hash(sixteen), (std::array<std::uint8_t, 16>{0x19, 0x0C, 0x4C, 0x10, 0x57, 0x86, 0xA2, 0x12, 0x1D,
                                                                    0x85, 0x01, 0x89, 0x39, 0x10, 0x8A, 0x6C}));
  EXPECT_EQ(read_only_hash({}), (std::array<std::uint8_t, 16>{0xD4, 0x1D, 0x8C, 0xD9, 0x8F, 0x00, 0xB2, 0x04, 0xE9, 0x80,
                                                               0x09, 0x98, 0xEC, 0xF8, 0x42, 0x7E}));
}

TEST(ProtectedReadOnlyHashes, TheTableOfAStore) {
  const Bytes hash_a(16, 0xAA);
  const Bytes hash_b(16, 0xBB);
  auto declaration = [](std::uint64_t chunk, const Bytes& hash, std::size_t body_before = 10) {
    Bytes body(body_before, 0);
    body.insert(body.end(), hash.begin(), hash.end());
    return NodeSpec::data(kReadOnlyDeclaration, ChunkRef{chunk, 0}, body);
  };
  NodeStore s({Bytes(8, 1), Bytes(8, 2)},
              {declaration(0, hash_a), declaration(1, hash_b), declaration(0, hash_a, 6),
               NodeSpec::data(kReadOnlyDeclarationSmall, ChunkRef{1, 0}, hash_b)});
  ASSERT_TRUE(s.parsed);
  auto table = read_only_hashes(*s.parsed);
  ASSERT_TRUE(table) << table.error();
  ASSERT_EQ(table->size(), 2u) << "one location declared twice with equal hashes";
  EXPECT_EQ(vec_of(table->at(s.parsed->image.data() + 1024)), hash_a);
  EXPECT_EQ(vec_of(table->at(s.parsed->image.data() + 1032)), hash_b);

  struct Case {
    const char* label;
    std::vector<NodeSpec> nodes;
    Error error;
  };
  const std::vector<Case> cases = {
      {"no data reference", {NodeSpec::plain(kReadOnlyDeclaration, hash_a)}, {0, "Read-only object has no data reference"}},
      {"a body under 16 bytes", {NodeSpec::data(kReadOnlyDeclaration, ChunkRef{0, 0}, Bytes(15, 0))},
       {0, "Missing read-only object hash"}},
      {"one location, two hashes", {declaration(0, hash_a), declaration(0, hash_b)},
       {0, "Inconsistent read-only hashes for one payload"}},
  };
  for (const Case& c : cases) {
    NodeStore bad({Bytes(8, 1)}, c.nodes);
    ASSERT_TRUE(bad.parsed) << c.label;
    EXPECT_EQ(read_only_hashes(*bad.parsed).error(), c.error) << c.label;
  }
  NodeStore moved({Bytes(8, 1)}, {declaration(0, hash_a)});
  moved.parsed->lists.begin()->second.nodes[0].reference.cb = 1 << 20;
  EXPECT_EQ(read_only_hashes(*moved.parsed).error(), (Error{1024, "Chunk extends outside the data area"}));
}

// An unlocked protection is copied freely; its key is held once, and wiped when the last holder ends.
TEST(ProtectedProtection, CopiesShareOneKey) {
  std::weak_ptr<const SectionKey> watched;
  {
    const SectionProtection first = cheap_protection();
    watched = first.key;
    SectionProtection copy = first;
    EXPECT_EQ(copy.key.get(), first.key.get());
    EXPECT_EQ(copy.descriptor.get(), first.descriptor.get());
    EXPECT_EQ(watched.use_count(), 2);
  }
  EXPECT_TRUE(watched.expired());

  auto made = new_section_protection("new password");
  ASSERT_TRUE(made) << made.error();
  WorkBudget budget;
  auto key = unwrap_section_key(*made->descriptor, "new password", budget);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key->key, made->key->key);
  EXPECT_EQ(key->file_iv, made->key->file_iv);
  EXPECT_EQ(new_section_protection(std::string(65537, 'p')).error(), ProtectionError::work_limit());
}

}  // namespace protection_test
}  // namespace
}  // namespace onestore
