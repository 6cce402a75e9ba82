#include "onestore/write/edit_time.hpp"
#include "onestore/write/header_identity.hpp"
#include "onestore/write/rewrite.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "onestore/write/create.hpp"
#include "onestore/document/document.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/keys.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace onestore {
namespace {
namespace rewrite_test {

using testing::ByteWriter;
using testing::test_ex_guid;
using testing::test_guid;
using Bytes = std::vector<std::uint8_t>;

Bytes vec(ByteView v) { return {v.begin(), v.end()}; }

// An image and what the reader makes of it; the store and revisions view `image`.
struct ReadImage {
  explicit ReadImage(Bytes bytes, bool with_revisions = true) : image(std::move(bytes)) {
    auto parsed = parse_store(image);
    EXPECT_TRUE(parsed) << parsed.error();
    if (!parsed) return;
    store = std::make_unique<RevisionStore>(std::move(*parsed));
    if (!with_revisions) return;
    auto read = read_revisions(*store);
    EXPECT_TRUE(read) << read.error();
    if (read) revisions = std::make_unique<Revisions>(std::move(*read));
  }
  ReadImage(const ReadImage&) = delete;

  std::vector<std::uint16_t> node_ids(std::uint32_t list) const {
    std::vector<std::uint16_t> ids;
    for (const FileNode& node : store->lists.at(list).nodes) ids.push_back(node.id);
    return ids;
  }
  // The revision manifest list of a space, found through the root list.
  std::uint32_t revision_list(const ExGuid& space) const {
    for (const auto& [id, list] : store->lists) {
      if (!list.nodes.empty() && list.nodes.front().id == 0x014 &&
          vec(list.nodes.front().body.first(20)) == ByteWriter().ex_guid(space).data) {
        return id;
      }
    }
    ADD_FAILURE() << "no revision manifest list for " << space;
    return 0;
  }

  Bytes image;
  std::unique_ptr<RevisionStore> store;
  std::unique_ptr<Revisions> revisions;
};

// What a protected-section rewrite would be given for the content of `read`: per space (the root space
// first) every revision that a (context, role) names, oldest first, with its reachable objects and its
// labels (zero context and role 1 first); the embedded files in file-node order.
struct RewriteInput {
  std::vector<RewrittenSpace> spaces;
  std::vector<FilePayload> payloads;
};

RewriteInput rewrite_input(const ReadImage& read) {
  RewriteInput input;
  std::vector<ExGuid> order = {read.revisions->root};
  for (const auto& [gosid, space] : read.revisions->object_spaces) {
    if (gosid != read.revisions->root) order.push_back(gosid);
  }
  for (const ExGuid& gosid : order) {
    const ObjectSpace& space = read.revisions->object_spaces.at(gosid);
    std::map<ExGuid, std::vector<RevisionLabel>> labels;
    for (const auto& [key, rid] : space.roles) {
      const RevisionLabel label{key.first, key.second};
      auto& list = labels[rid];
      if (label == RevisionLabel{}) {
        list.insert(list.begin(), label);
      } else {
        list.push_back(label);
      }
    }
    std::vector<std::pair<std::uint32_t, ExGuid>> by_age;
    for (const auto& [rid, list] : labels) by_age.emplace_back(revision_chain_length(*read.revisions, gosid, rid), rid);
    std::sort(by_age.begin(), by_age.end());

    RewrittenSpace rewritten{gosid, {}};
    for (const auto& [length, rid] : by_age) {
      auto loaded = load_revision(*read.revisions, gosid, rid);
      EXPECT_TRUE(loaded) << loaded.error();
      if (!loaded) return input;
      auto reachable = reachable_object_ids(*loaded);
      EXPECT_TRUE(reachable) << reachable.error();
      if (!reachable) return input;
      RewrittenRevision revision{labels.at(rid), loaded->roots, {}};
      for (const ExGuid& id : *reachable) revision.objects.emplace(id, loaded->objects.at(id));
      rewritten.revisions.push_back(std::move(revision));
    }
    input.spaces.push_back(std::move(rewritten));
  }
  std::set<Guid> seen;
  for (const Guid& guid : file_data_guids(*read.store)) {
    if (!seen.insert(guid).second) continue;
    auto bytes = find_file_data_object(*read.store, guid);
    EXPECT_TRUE(bytes) << bytes.error();
    if (bytes) input.payloads.push_back(FilePayload{guid, *bytes});
  }
  return input;
}

Result<Bytes> empty_base(const ReadImage& read) {
  return build_empty_section_image(read.revisions->root,
                                   HeaderAncestor{read.store->header.guidAncestor, read.store->header.crcName});
}

bool same_object(const DocumentObject& a, const DocumentObject& b) {
  const auto fields = [](const DocumentObject& o) {
    return std::tie(o.children, o.contents, o.structure, o.child_spaces, o.media, o.tags, o.extra, o.format, o.kind,
                    o.created, o.modified, o.author_original, o.author_most_recent, o.media_time, o.layout, o.jcid,
                    o.level);
  };
  return fields(a) == fields(b);
}

// Equal spaces and contexts, and the revisions that each context resolves to decode to the same objects;
// revision identities differ by design. Gives the number of objects compared.
std::size_t expect_same_document(const Document& a, const Document& b) {
  std::size_t compared = 0;
  EXPECT_EQ(a.root, b.root);
  EXPECT_EQ(a.spaces.size(), b.spaces.size());
  if (a.spaces.size() != b.spaces.size()) return compared;
  for (auto ia = a.spaces.begin(), ib = b.spaces.begin(); ia != a.spaces.end(); ++ia, ++ib) {
    EXPECT_EQ(ia->first, ib->first);
    if (ia->first != ib->first) return compared;
    const DocumentSpace& sa = ia->second;
    const DocumentSpace& sb = ib->second;
    EXPECT_EQ(sa.contexts.size(), sb.contexts.size()) << ia->first;
    if (sa.contexts.size() != sb.contexts.size()) return compared;
    for (auto ca = sa.contexts.begin(), cb = sb.contexts.begin(); ca != sa.contexts.end(); ++ca, ++cb) {
      EXPECT_EQ(ca->first, cb->first) << ia->first;
      const DocumentRevision& ra = sa.revisions.at(ca->second);
      const DocumentRevision& rb = sb.revisions.at(cb->second);
      EXPECT_EQ(ra.roots, rb.roots) << ia->first;
      EXPECT_EQ(ra.space_references, rb.space_references) << ia->first;
      EXPECT_EQ(ra.objects.size(), rb.objects.size()) << ia->first;
      if (ra.objects.size() != rb.objects.size()) return compared;
      for (auto oa = ra.objects.begin(), ob = rb.objects.begin(); oa != ra.objects.end(); ++oa, ++ob) {
        EXPECT_EQ(oa->first, ob->first);
        ++compared;
        EXPECT_TRUE(same_object(oa->second, ob->second)) << oa->first << " (" << kind_name(oa->second.kind) << ")";
      }
    }
  }
  return compared;
}

// --- Whole sections ---

TEST(WriteRewriteSection, FixtureSectionsDecodeToTheSameDocument) {
  for (const auto& [pages, seed] : {std::pair<std::size_t, std::uint64_t>{1, 1}, {5, 7}, {12, 3}}) {
    SCOPED_TRACE(::testing::Message() << pages << " pages, seed " << seed);
    const testing::SectionStore section = testing::build_section(testing::varied_section_spec(pages, seed));
    ReadImage original(section.image);
    ASSERT_TRUE(original.revisions);
    const RewriteInput input = rewrite_input(original);
    if (pages > 1) {
      ASSERT_FALSE(input.payloads.empty());
    }
    auto base = empty_base(original);
    ASSERT_TRUE(base) << base.error();

    auto image = rewrite_section(*base, input.spaces, input.payloads, nullptr);
    ASSERT_TRUE(image) << image.error();
    ASSERT_TRUE(check_store_image(*image)) << check_store_image(*image).error();
    ReadImage rewritten(std::move(*image));
    ASSERT_TRUE(rewritten.revisions);

    auto before = decode_document(*original.revisions);
    ASSERT_TRUE(before) << before.error();
    auto after = decode_document(*rewritten.revisions);
    ASSERT_TRUE(after) << after.error();
    // Every object the fixture declared in its latest revisions takes part.
    EXPECT_GE(expect_same_document(*before, *after), pages * 10);
    EXPECT_EQ(after->spaces.size(), pages + 1);
    auto pages_before = section_pages(*before);
    auto pages_after = section_pages(*after);
    ASSERT_TRUE(pages_before && pages_after);
    EXPECT_EQ(*pages_before, *pages_after);
    EXPECT_EQ(pages_after->size(), pages);

    // The skeleton's header identity stays; one more transaction and generation.
    const StoreHeader& header = rewritten.store->header;
    auto base_header = parse_store_header(*base);
    ASSERT_TRUE(base_header);
    EXPECT_EQ(header.guidFile, base_header->guidFile);
    EXPECT_EQ(header.guidAncestor, original.store->header.guidAncestor);
    EXPECT_EQ(header.crcName, original.store->header.crcName);
    EXPECT_NE(header.guidFileVersion, base_header->guidFileVersion);
    EXPECT_EQ(header.cTransactionsInLog, 2u);
    EXPECT_EQ(header.nFileVersionGeneration, 2u);
    EXPECT_TRUE(rewritten.store->crc_mismatches.empty());

    // Every written revision is self-contained.
    for (const auto& [gosid, space] : rewritten.revisions->object_spaces) {
      for (const auto& [rid, manifest] : space.revisions) {
        EXPECT_FALSE(manifest.dependency) << gosid;
        EXPECT_EQ(revision_chain_length(*rewritten.revisions, gosid, rid), 1u);
      }
    }
    std::vector<Guid> payload_guids;
    for (const FilePayload& payload : input.payloads) payload_guids.push_back(payload.guid);
    EXPECT_EQ(file_data_guids(*rewritten.store), payload_guids);
  }
}

// The objects of a new section's one revision, to rewrite in small tests.
struct SmallSection {
  explicit SmallSection(Bytes image) : read(std::move(image)) {}
  ReadImage read;
  LoadedRevision loaded;
};

std::unique_ptr<SmallSection> small_section() {
  auto image = create_section_image("Small.one", 3);
  EXPECT_TRUE(image) << image.error();
  if (!image) return nullptr;
  auto made = std::make_unique<SmallSection>(std::move(*image));
  auto loaded = load_active_default_revision(*made->read.revisions, made->read.revisions->root);
  EXPECT_TRUE(loaded) << loaded.error();
  if (!loaded) return nullptr;
  made->loaded = std::move(*loaded);
  return made;
}

RewrittenRevision revision_of(const LoadedRevision& loaded, std::vector<RevisionLabel> labels) {
  return RewrittenRevision{std::move(labels), loaded.roots, loaded.objects};
}

TEST(WriteRewriteSection, ExistingAndNewSpacesAndLabels) {
  auto small = small_section();
  ASSERT_TRUE(small);
  const ExGuid root = small->read.revisions->root;
  const ExGuid other = test_ex_guid(0x77);
  const ExGuid context = test_ex_guid(0x78, 3);
  auto base = build_empty_section_image(root, HeaderAncestor{});
  ASSERT_TRUE(base) << base.error();

  const std::vector<RewrittenSpace> spaces = {
      {root, {revision_of(small->loaded, {{ExGuid{}, 1}, {context, 1}})}},
      {other,
       {revision_of(small->loaded, {{ExGuid{}, 1}}), revision_of(small->loaded, {{context, 1}, {ExGuid{}, 2}})}},
  };
  auto image = rewrite_section(*base, spaces, {}, nullptr);
  ASSERT_TRUE(image) << image.error();
  ReadImage read(std::move(*image));
  ASSERT_TRUE(read.revisions);

  // The skeleton's space is extended in list 16; the new space gets lists of its own and a root entry.
  ASSERT_EQ(read.revision_list(root), 16u);
  const auto root_space = read.node_ids(16);
  EXPECT_EQ(std::count(root_space.begin(), root_space.end(), 0x014), 1);
  EXPECT_EQ(root_space[1], 0x01E);  // role 1, no context
  EXPECT_EQ(root_space.back(), 0x05D);
  EXPECT_EQ(std::count(root_space.begin(), root_space.end(), 0x01C), 1);
  const FileNode& start = read.store->lists.at(16).nodes.at(1);
  EXPECT_EQ(load_u32(start.body.data() + 40), 1u);

  const std::uint32_t other_list = read.revision_list(other);
  ASSERT_GT(other_list, 18u);
  const auto other_space = read.node_ids(other_list);
  EXPECT_EQ(std::count(other_space.begin(), other_space.end(), 0x014), 1);  // only the first revision's
  EXPECT_EQ(std::count(other_space.begin(), other_space.end(), 0x01E), 1);
  EXPECT_EQ(std::count(other_space.begin(), other_space.end(), 0x01F), 1);
  EXPECT_EQ(other_space.back(), 0x05C);  // the labels follow all revisions
  std::size_t references = 0;
  const std::uint32_t root_list_id = static_cast<std::uint32_t>(
      load_u32(read.image.data() + read.store->header.fcrFileNodeListRoot.stp + 8));
  for (const FileNode& node : read.store->lists.at(root_list_id).nodes) references += node.id == 0x008;
  EXPECT_EQ(references, 2u);

  const ObjectSpace& first = read.revisions->object_spaces.at(root);
  ASSERT_EQ(first.revisions.size(), 1u);
  const ExGuid rid = first.revisions.begin()->first;
  EXPECT_EQ(first.roles.at({ExGuid{}, 1}), rid);
  EXPECT_EQ(first.roles.at({context, 1}), rid);

  const ObjectSpace& second = read.revisions->object_spaces.at(other);
  ASSERT_EQ(second.revisions.size(), 2u);
  const ExGuid older = second.roles.at({ExGuid{}, 1});
  const ExGuid newer = second.roles.at({context, 1});
  EXPECT_NE(older, newer);
  EXPECT_EQ(second.roles.at({ExGuid{}, 2}), newer);

  // Reference counts are counted afresh, and both spaces load with the section's objects.
  for (const auto& [space, revision] : {std::pair{root, rid}, std::pair{other, newer}}) {
    auto loaded = load_revision(*read.revisions, space, revision);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->roots, small->loaded.roots);
    ASSERT_EQ(loaded->objects.size(), small->loaded.objects.size());
    for (const auto& [id, object] : loaded->objects) {
      EXPECT_EQ(object.data, small->loaded.objects.at(id).data);
      EXPECT_EQ(object.ref_count, 1u);
    }
  }
}

// A key that stores data behind a marker; enough to follow where the rewrite puts what the key makes.
class MarkingKey final : public SectionKeyHooks {
 public:
  ByteView encryption_data() const override { return data_; }
  Result<std::vector<std::uint8_t>> encrypt_object_data(ByteView plain) const override {
    ++calls;
    Bytes out = {'E', 'N', 'C', '!'};
    out.insert(out.end(), plain.begin(), plain.end());
    return out;
  }
  Result<std::vector<std::uint8_t>> encrypt_payload_data(ByteView plain) const override {
    Bytes out = {'F', 'I', 'L', 'E'};
    out.insert(out.end(), plain.begin(), plain.end());
    return out;
  }
  std::optional<ByteView> protected_stored_form(ByteView) const override { return std::nullopt; }

  mutable int calls = 0;

 private:
  Bytes data_ = Bytes(37, 0x5A);
};

TEST(WriteRewriteSection, ProtectedRewriteNamesTheNewKeyContainer) {
  auto small = small_section();
  ASSERT_TRUE(small);
  const ExGuid root = small->read.revisions->root;
  auto base = build_empty_section_image(root, HeaderAncestor{});
  ASSERT_TRUE(base) << base.error();
  auto store = parse_store(*base);
  ASSERT_TRUE(store);
  auto state = prepare_append(*store);
  ASSERT_TRUE(state);
  StoreWriter probe(*state);
  auto first_free = append_chunk(probe, Bytes(1));
  ASSERT_TRUE(first_free);

  const MarkingKey key;
  const std::vector<RewrittenSpace> spaces = {{root, {revision_of(small->loaded, {{ExGuid{}, 1}})}}};
  const Bytes file = {1, 2, 3};
  const Guid file_guid = test_guid(0x77);
  const std::vector<FilePayload> payloads = {{file_guid, file}};
  auto image = rewrite_section(*base, spaces, payloads, &key);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(key.calls, 2);
  ReadImage read(std::move(*image));
  ASSERT_TRUE(read.revisions);

  const ObjectSpace& space = read.revisions->object_spaces.at(root);
  ASSERT_EQ(space.revisions.size(), 1u);
  const RevisionManifest& manifest = space.revisions.begin()->second;
  EXPECT_TRUE(manifest.encrypted);
  const FileNode& start = read.store->lists.at(16).nodes.at(1);
  EXPECT_EQ(load_u16(start.body.data() + 44), 2u);  // odcsDefault
  ASSERT_FALSE(manifest.nodes.empty());
  const FileNode& key_node = manifest.nodes.front();
  EXPECT_EQ(key_node.id, 0x07C);
  EXPECT_EQ(key_node.reference.stp, first_free->stp);
  EXPECT_EQ(key_node.reference.cb, 16u + 37u);
  auto container = read_encryption_key_container(*read.store, key_node.reference.stp, key_node.reference.cb);
  ASSERT_TRUE(container) << container.error();
  EXPECT_EQ(vec(*container), Bytes(37, 0x5A));
  EXPECT_EQ(vec(ByteView(read.image).subspan(key_node.reference.stp, 8)),
            ByteWriter().u64(0xFB6BA385DAD1A067ull).data);

  auto loaded = load_revision(*read.revisions, root, space.revisions.begin()->first);
  ASSERT_TRUE(loaded) << loaded.error();
  for (const auto& [id, object] : loaded->objects) {
    const auto* encrypted = std::get_if<object_data::Encrypted>(&object.data);
    ASSERT_TRUE(encrypted) << id;
    EXPECT_EQ(vec(encrypted->bytes.first(4)), (Bytes{'E', 'N', 'C', '!'}));
  }
  // Embedded payloads go through the key's payload encryption, not its property-set one.
  auto stored_file = find_file_data_object(*read.store, file_guid);
  ASSERT_TRUE(stored_file) << stored_file.error();
  EXPECT_EQ(vec(*stored_file), (Bytes{'F', 'I', 'L', 'E', 1, 2, 3}));
}

TEST(WriteRewriteSection, Failures) {
  auto small = small_section();
  ASSERT_TRUE(small);
  const ExGuid root = small->read.revisions->root;
  auto base = build_empty_section_image(root, HeaderAncestor{});
  ASSERT_TRUE(base) << base.error();

  RewrittenRevision unreachable = revision_of(small->loaded, {{ExGuid{}, 1}});
  unreachable.roots.erase(2);
  RewrittenRevision unlabelled_unreachable = unreachable;
  unlabelled_unreachable.labels.clear();
  RewrittenRevision encrypted = revision_of(small->loaded, {{ExGuid{}, 1}});
  const ByteView data = std::get<object_data::Plain>(encrypted.objects.begin()->second.data).bytes;
  encrypted.objects.begin()->second.data = object_data::Encrypted{data};

  struct Case {
    const char* label;
    Bytes base;
    std::vector<RewrittenSpace> spaces;
    Error error;
  };
  const std::vector<Case> cases = {
      {"a revision without labels", *base, {{root, {revision_of(small->loaded, {})}}},
       {0, "A rewritten revision needs a label"}},
      {"nothing to write", *base, {}, {0, "A rewritten section holds nothing"}},
      {"a space without revisions writes nothing", *base, {{root, {}}}, {0, "A rewritten section holds nothing"}},
      {"an object no root reaches", *base, {{root, {unreachable}}},
       {0, "Edited object is not reachable in the resulting revision"}},
      {"counting comes before the label check", *base, {{root, {unlabelled_unreachable}}},
       {0, "Edited object is not reachable in the resulting revision"}},
      // Counting resolves every object's references before the encoder sees the data.
      {"encrypted data", *base, {{root, {encrypted}}}, {0, "Encrypted property references are unavailable"}},
      {"a base that is no store", Bytes(100, 0), {}, {0, "Truncated structure"}},
  };
  for (const Case& c : cases) {
    auto image = rewrite_section(c.base, c.spaces, {}, nullptr);
    ASSERT_FALSE(image) << c.label;
    EXPECT_EQ(image.error(), c.error) << c.label;
  }
}

// --- Reads around a rewrite ---

TEST(WriteRewriteReads, CheckStoreImageReturnsTheFirstFailure) {
  auto good = create_section_image("a.one", std::nullopt);
  ASSERT_TRUE(good);
  EXPECT_TRUE(check_store_image(*good));
  // A skeleton's space has no revision, so nothing needs resolving.
  auto empty = build_empty_section_image(test_ex_guid(0x31), HeaderAncestor{});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(check_store_image(*empty));

  // One failure from each reader.
  testing::StoreSpec self_reference;
  testing::SpaceSpec& space = self_reference.spaces.emplace_back();
  space.gosid = test_ex_guid(0x32);
  testing::RevisionSpec& revision = space.revisions.emplace_back();
  revision.rid = test_ex_guid(0x33);
  testing::ObjectSpec& object = revision.objects.emplace_back();
  object.id = test_ex_guid(0x34);
  object.properties.properties.push_back(testing::PropertySpec::object_space(0x2C001D63, space.gosid));
  EXPECT_EQ(check_store_image(testing::build_store(self_reference)).error(),
            (Error{0, "Object references its own object space"}));
  testing::StoreSpec no_root_space;
  no_root_space.spaces = self_reference.spaces;
  no_root_space.root = test_ex_guid(0x35);
  EXPECT_FALSE(check_store_image(testing::build_store(no_root_space)));
  EXPECT_EQ(check_store_image(Bytes(10, 0)).error(), (Error{0, "Truncated structure"}));
}

TEST(WriteRewriteReads, RevisionChainLength) {
  testing::SpaceSpec space;
  space.gosid = test_ex_guid(0x21);
  for (std::uint8_t i = 0; i < 4; ++i) {
    testing::RevisionSpec revision;
    revision.rid = test_ex_guid(0x30, 1 + i);
    if (i > 0) revision.dependency = test_ex_guid(0x30, i);
    revision.objects.emplace_back().id = test_ex_guid(0x40, 1 + i);
    space.revisions.push_back(std::move(revision));
  }
  testing::SpaceSpec long_chain;
  long_chain.gosid = test_ex_guid(0x22);
  for (std::uint32_t i = 0; i < 600; ++i) {
    testing::RevisionSpec revision;
    revision.rid = ExGuid{test_guid(0x50, static_cast<std::uint8_t>(1 + i / 200)), 1 + i % 200};
    if (i > 0) revision.dependency = long_chain.revisions.back().rid;
    revision.objects.emplace_back().id = test_ex_guid(0x60, 1 + i % 200);
    long_chain.revisions.push_back(std::move(revision));
  }
  testing::StoreSpec spec;
  spec.spaces = {space, long_chain};
  const Bytes image = testing::build_store(spec);
  ReadImage read(image);
  ASSERT_TRUE(read.revisions);
  EXPECT_EQ(revision_chain_length(*read.revisions, space.gosid, test_ex_guid(0x30, 1)), 1u);
  EXPECT_EQ(revision_chain_length(*read.revisions, space.gosid, test_ex_guid(0x30, 2)), 2u);
  EXPECT_EQ(revision_chain_length(*read.revisions, space.gosid, test_ex_guid(0x30, 4)), 4u);
  EXPECT_EQ(revision_chain_length(*read.revisions, long_chain.gosid, long_chain.revisions[510].rid), 511u);
  EXPECT_EQ(revision_chain_length(*read.revisions, long_chain.gosid, long_chain.revisions[511].rid), 512u);
  EXPECT_EQ(revision_chain_length(*read.revisions, long_chain.gosid, long_chain.revisions.back().rid), 512u);
}

TEST(WriteRewriteReads, FileDataGuids) {
  auto section = create_section_image("a.one", std::nullopt);
  ASSERT_TRUE(section);
  ReadImage fresh(std::move(*section));
  EXPECT_TRUE(file_data_guids(*fresh.store).empty());

  // Skipped: a nil and a zero reference, a payload of 15 bytes. Kept, in list order: repeats.
  testing::ImageBuilder builder;
  const ChunkRef chunk = builder.append(Bytes(40, 1));
  const Bytes a = ByteWriter().guid(test_guid(0xA1)).data;
  const Bytes b = ByteWriter().guid(test_guid(0xB2)).u32(9).data;
  const ChunkRef files = builder.add_list({testing::NodeSpec::data(0x094, chunk, a),
                                           testing::NodeSpec::data(0x094, ChunkRef{kNilStp, 0}, b),
                                           testing::NodeSpec::data(0x094, ChunkRef{0, 0}, b),
                                           testing::NodeSpec::data(0x094, chunk, Bytes(15, 7)),
                                           testing::NodeSpec::plain(0x094, b),
                                           testing::NodeSpec::data(0x094, chunk, b),
                                           testing::NodeSpec::data(0x094, chunk, a)});
  builder.set_root(builder.add_list({testing::NodeSpec::list(0x090, files)}));
  ReadImage read(builder.finish(), false);
  ASSERT_TRUE(read.store);
  EXPECT_EQ(file_data_guids(*read.store), (std::vector<Guid>{test_guid(0xA1), test_guid(0xB2), test_guid(0xA1)}));
}

}  // namespace rewrite_test
}  // namespace
}  // namespace onestore
