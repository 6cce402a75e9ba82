#include "onestore/write/verify.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "onestore/write/commit.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace verify_test {

using testing::PropertySpec;
using testing::test_ex_guid;
using testing::test_guid;

using Bytes = std::vector<std::uint8_t>;

// The section committed to: space S (revision R1: root SR -> SA, SB; SB read-only) and, optionally, one
// embedded file. The commit edits SR and SA and adds SN in a new revision R2 of S labelled with context
// C, adds space T (a full revision with context: root T1 -> T2 read-only, T3 file data) and one payload.
const ExGuid kSpace = test_ex_guid(0x51);
const ExGuid kFirstRevision = test_ex_guid(0x52);
const ExGuid kEditRevision = test_ex_guid(0x53);
const ExGuid kLabelContext = test_ex_guid(0xC0);
const ExGuid kRoot = test_ex_guid(0x30, 1);
const ExGuid kEdited = test_ex_guid(0x30, 2);
const ExGuid kReadOnly = test_ex_guid(0x30, 3);
const ExGuid kAdded = test_ex_guid(0x30, 9);
const ExGuid kNewSpace = test_ex_guid(0x61);
const ExGuid kNewRevision = test_ex_guid(0x62);
const ExGuid kNewContext = test_ex_guid(0xC1);
const ExGuid kNewRoot = test_ex_guid(0x40, 1);
const ExGuid kNewReadOnly = test_ex_guid(0x40, 2);
const ExGuid kNewFile = test_ex_guid(0x40, 3);
const Guid kPayload = test_guid(0x70);
const ChunkRef kKeyData{1024, 16};

constexpr std::uint32_t kPlainJcid = 0x00020001;
constexpr std::uint32_t kReadOnlyJcid = 0x00120002;
constexpr std::uint32_t kFileJcid = 0x00080039;

const std::uint32_t kChildren = testing::pid(0x10, 0x9);
const std::uint32_t kText = testing::pid(0x11, 0x7);

Bytes text_set(const std::string& text, const testing::CompactIdMap& ids) {
  return testing::encode_property_set({{PropertySpec::blob(kText, Bytes(text.begin(), text.end()))}}, ids);
}

Bytes children_set(std::vector<ExGuid> children, const testing::CompactIdMap& ids) {
  return testing::encode_property_set({{PropertySpec::objects(kChildren, std::move(children))}}, ids);
}

// GUIDs 0xE0, n for n = 0, 1, 2, ...
RandomSource counting_random() {
  auto next = std::make_shared<std::uint8_t>(0);
  return [next]() -> Result<Guid> { return test_guid(0xE0, (*next)++); };
}

// A stand-in for a section key that stores data as it is: enough for the protected layout (odcsDefault,
// the key node, the MD5 padding) without any cipher.
class ClearKey final : public RevisionProtection, public VerificationProtection {
 public:
  Result<Bytes> encrypt_object_data(ByteView plain) const override { return Bytes(plain.begin(), plain.end()); }
  Result<Bytes> encrypt_payload_data(ByteView plain) const override { return Bytes(plain.begin(), plain.end()); }
  std::optional<ByteView> protected_stored_form(ByteView plain) const override { return plain; }
  Result<SecretBytes> decrypt_object_data(ByteView stored) const override { return SecretBytes(stored); }
  Result<SecretBytes> decrypt_payload_data(ByteView stored) const override { return SecretBytes(stored); }
  ChunkRef key_data_reference() const override { return kKeyData; }
};

struct Options {
  bool stored_files = true;  // the section has a file data store list already
  bool protect = false;
};

// What verify_transaction takes, copied so that a case can break one part.
struct Inputs {
  WriteState before;
  WriteState after;
  Transaction transaction;
  std::vector<WrittenRevision> revisions;
  std::vector<WrittenLabel> labels;
  std::vector<FilePayload> payloads;
};

// `tails` with the tail of `space` (or, when it has none, of `from`) changed by `edit`.
void edit_tail(SpaceTails& tails, const ExGuid& space, const std::function<void(ListTail&)>& edit,
               std::optional<ExGuid> from = std::nullopt) {
  ListTail tail = tails.at(from.value_or(space));
  edit(tail);
  tails.insert_or_assign(space, tail);
}

// The write state of a store image and the object graph of one revision of space S, as a commit of S
// starts from them; the graph views `image`.
struct OpenedSpace {
  WriteState state;
  ObjectGraph graph;
};
OpenedSpace open_space(ByteView image, const ExGuid& rid, std::uint64_t refcount_updates) {
  OpenedSpace opened;
  auto store = parse_store(image);
  EXPECT_TRUE(store) << store.error();
  auto state = prepare_append(*store);
  EXPECT_TRUE(state) << state.error();
  opened.state = *state;
  auto read = read_revisions(*store);
  EXPECT_TRUE(read) << read.error();
  auto loaded = load_revision(*read, kSpace, rid);
  EXPECT_TRUE(loaded) << loaded.error();
  auto prepared = prepare_object_graph(std::move(*loaded), refcount_updates);
  EXPECT_TRUE(prepared) << prepared.error();
  opened.graph = std::move(*prepared);
  return opened;
}

// One commit over a built section, made the way the commit code makes it: writer, encode_revision,
// labels, append_to_revision_list, write_file_data_objects, build_transaction.
class CommitFixture {
 public:
  explicit CommitFixture(Options options = {}) : options_(options) {
    testing::StoreSpec spec;
    testing::RevisionSpec first;
    first.rid = kFirstRevision;
    const testing::CompactIdMap ids{{kRoot.guid, 0}};
    first.objects = {
        {.id = kRoot, .properties = {{PropertySpec::objects(kChildren, {kEdited, kReadOnly})}}},
        {.id = kEdited, .properties = {{PropertySpec::blob(kText, Bytes{'o', 'l', 'd'})}}},
        {.id = kReadOnly, .jcid = kReadOnlyJcid, .properties = {{PropertySpec::blob(kText, Bytes{'r', 'o'})}}},
    };
    spec.spaces = {{.gosid = kSpace, .revisions = {first}}};
    if (options.stored_files) spec.files = {{test_guid(0x71), Bytes{1, 2, 3}}};
    image = testing::build_store(spec);
    regions = {ImageRegion{0, image}};

    OpenedSpace opened = open_space(image, kFirstRevision, 1);
    before = std::move(opened.state);
    graph = std::move(opened.graph);

    // The edit of S: new bytes for SR (now also naming SN) and SA, and the new SN.
    const SharedGlobalIdTable table = graph.revision.objects.at(kRoot).global_ids;
    root_bytes = children_set({kEdited, kReadOnly, kAdded}, ids);
    edited_bytes = text_set("new", ids);
    added_bytes = text_set("added", ids);
    std::vector<std::pair<ExGuid, StoredObject>> edits{
        {kRoot, StoredObject{object_data::Plain{root_bytes}, table, kPlainJcid, 0}},
        {kEdited, StoredObject{object_data::Plain{edited_bytes}, table, kPlainJcid, 0}},
        {kAdded, StoredObject{object_data::Plain{added_bytes}, table, kPlainJcid, 0}},
    };
    auto counted = count_object_references(graph, std::move(edits));
    EXPECT_TRUE(counted) << counted.error();
    update = *counted;

    // Space T, all new.
    const testing::CompactIdMap new_ids{{kNewRoot.guid, 0}};
    const auto new_table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, kNewRoot.guid}});
    new_root_bytes = children_set({kNewReadOnly, kNewFile}, new_ids);
    new_read_only_bytes = text_set("fixed", new_ids);
    file_reference = testing::utf16le("<ifndf>{" + guid_text(kPayload).substr(1, 36) + "}");
    file_extension = testing::utf16le(".bin");
    LoadedRevision empty;
    empty.roots = {{1, kNewRoot}};
    auto fresh = prepare_object_graph(std::move(empty), 0);
    EXPECT_TRUE(fresh) << fresh.error();
    new_graph = std::move(*fresh);
    std::vector<std::pair<ExGuid, StoredObject>> objects{
        {kNewRoot, StoredObject{object_data::Plain{new_root_bytes}, new_table, kPlainJcid, 0}},
        {kNewReadOnly, StoredObject{object_data::Plain{new_read_only_bytes}, new_table, kReadOnlyJcid, 0}},
        {kNewFile, StoredObject{object_data::FileData{file_reference, file_extension}, new_table, kFileJcid, 0}},
    };
    auto new_counted = count_object_references(new_graph, std::move(objects));
    EXPECT_TRUE(new_counted) << new_counted.error();
    new_update = *new_counted;
    EXPECT_FALSE(update.compact_all);
    EXPECT_TRUE(new_update.compact_all);

    payload_bytes = Bytes{'p', 'a', 'y', 'l', 'o', 'a', 'd'};
    payloads = {FilePayload{kPayload, payload_bytes}};
    revisions = {
        WrittenRevision{kSpace, kEditRevision, kFirstRevision, 1, {}, &graph, &update},
        WrittenRevision{kNewSpace, kNewRevision, std::nullopt, 1, kNewContext, &new_graph, &new_update},
    };
    labels = {WrittenLabel{kSpace, kEditRevision, kLabelContext}};
    commit();
  }
  CommitFixture(const CommitFixture&) = delete;
  CommitFixture& operator=(const CommitFixture&) = delete;

  const VerificationProtection* protection() const { return options_.protect ? &key_ : nullptr; }

  Inputs inputs() const { return Inputs{before, after, transaction, revisions, labels, payloads}; }
  Result<void> verify(const Inputs& in) const {
    return verify_transaction(in.before, in.after, in.transaction, regions, in.revisions, in.labels, in.payloads,
                              protection());
  }
  Result<void> verify() const { return verify(inputs()); }

  // The nodes of a fragment of the image after the transaction; bodies view `applied`.
  std::vector<FileNode> nodes_of(std::uint64_t stp, std::uint64_t cb) const {
    auto envelope = parse_fragment_envelope(ByteView(applied).subspan(stp, cb), cb, stp);
    EXPECT_TRUE(envelope) << envelope.error();
    StoreCursor cursor(envelope->nodes, envelope->nodes_offset);
    std::vector<FileNode> nodes;
    // Node by node until the padding, which holds none.
    while (true) {
      const std::size_t had = nodes.size();
      if (!decode_file_nodes(cursor, had + 1, nodes) || nodes.size() == had) break;
    }
    return nodes;
  }
  std::vector<FileNode> nodes_of(const ListTail& tail) const { return nodes_of(tail.stp, tail.cb); }
  std::vector<FileNode> nodes_of(const FileNode& list_reference) const {
    return nodes_of(list_reference.reference.stp, list_reference.reference.cb);
  }
  std::uint64_t body_at(const FileNode& node) const {
    return static_cast<std::uint64_t>(node.body.data() - applied.data());
  }

  // Nodes of the new revisions, by FileNodeID, in order: the revision list fragment of a space and
  // the object group of its (first) revision.
  FileNode space_node(const ExGuid& space, std::uint16_t id, std::size_t nth = 0) const {
    return find(nodes_of(after.spaces.at(space)), id, nth);
  }
  FileNode group_node(const ExGuid& space, std::uint16_t id, std::size_t nth = 0) const {
    return find(nodes_of(space_node(space, 0x0B0)), id, nth);
  }
  static FileNode find(const std::vector<FileNode>& nodes, std::uint16_t id, std::size_t nth) {
    for (const FileNode& node : nodes) {
      if (node.id == id && nth-- == 0) return node;
    }
    ADD_FAILURE() << "no node " << id;
    return {};
  }

  Bytes image;
  Bytes applied;
  std::vector<ImageRegion> regions;
  WriteState before;
  WriteState after;
  Transaction transaction;
  ObjectGraph graph;
  ReferenceUpdate update;
  ObjectGraph new_graph;
  ReferenceUpdate new_update;
  EncodedRevision edit;
  std::vector<WrittenRevision> revisions;
  std::vector<WrittenLabel> labels;
  std::vector<FilePayload> payloads;

 private:
  void commit() {
    const RevisionProtection* protection = options_.protect ? &key_ : nullptr;
    const RandomSource random = counting_random();
    StoreWriter writer(before);

    RevisionPlan plan;
    plan.dependency = kFirstRevision;
    plan.rid = kEditRevision;
    plan.objects = &graph.revision;
    plan.changes = &update;
    plan.changed_data = {kRoot, kEdited, kAdded};
    plan.new_objects = {kAdded};
    plan.space = kSpace;
    std::vector<EncodedNode> nodes;
    auto encoded = encode_revision(writer, plan, regions, protection, nodes, random);
    ASSERT_TRUE(encoded) << encoded.error();
    edit = *encoded;
    auto label = encode_file_node(0x05D, {}, role_and_context_payload(kEditRevision, kLabelContext));
    ASSERT_TRUE(label);
    nodes.push_back(*label);
    ASSERT_TRUE(append_to_revision_list(writer, kSpace, false, nodes));

    RevisionPlan fresh;
    fresh.rid = kNewRevision;
    fresh.objects = &new_graph.revision;
    fresh.changes = &new_update;
    fresh.changed_data = {kNewRoot, kNewReadOnly, kNewFile};
    fresh.new_objects = fresh.changed_data;
    fresh.context = kNewContext;
    fresh.space = kNewSpace;
    fresh.new_space = true;
    std::vector<EncodedNode> fresh_nodes;
    auto fresh_encoded = encode_revision(writer, fresh, regions, protection, fresh_nodes, random);
    ASSERT_TRUE(fresh_encoded) << fresh_encoded.error();
    ASSERT_TRUE(append_to_revision_list(writer, kNewSpace, true, fresh_nodes));

    ASSERT_TRUE(write_file_data_objects(writer, payloads, protection));
    auto built = build_transaction(std::move(writer), random);
    ASSERT_TRUE(built) << built.error();
    ASSERT_TRUE(built->has_value());
    transaction = (*built)->transaction;
    after = (*built)->state;
    auto image_then = image_after(image, &transaction);
    ASSERT_TRUE(image_then) << image_then.error();
    applied = std::move(*image_then);
  }

  Options options_;
  ClearKey key_;
  Bytes root_bytes, edited_bytes, added_bytes;
  Bytes new_root_bytes, new_read_only_bytes, file_reference, file_extension;
  Bytes payload_bytes;
};

const CommitFixture& fixture() {
  static const CommitFixture built;
  return built;
}

// Flips bits of the byte at a file offset of the image the transaction makes: in the appended bytes, or
// by a last patch over the existing image.
void flip(Transaction& transaction, const Bytes& applied, std::uint64_t offset, std::uint8_t mask = 0x01) {
  if (offset >= transaction.length) {
    transaction.append.at(offset - transaction.length) ^= mask;
    return;
  }
  transaction.patches.push_back(Patch{offset, {static_cast<std::uint8_t>(applied.at(offset) ^ mask)}});
}

// Overwrites bytes at a file offset the same way.
void put(Transaction& transaction, std::uint64_t offset, const Bytes& bytes) {
  if (offset >= transaction.length) {
    const auto at = static_cast<std::ptrdiff_t>(offset - transaction.length);
    std::copy(bytes.begin(), bytes.end(), transaction.append.begin() + at);
    return;
  }
  transaction.patches.push_back(Patch{offset, bytes});
}

Bytes le64(std::uint64_t v) { return testing::ByteWriter().u64(v).data; }
Bytes le32(std::uint32_t v) { return testing::ByteWriter().u32(v).data; }

// --- The commit as written ---

TEST(WriteVerifyCommit, WrittenCommitPasses) {
  for (const Options& options : {Options{}, Options{.stored_files = false}}) {
    const CommitFixture commit(options);
    auto verified = commit.verify();
    EXPECT_TRUE(verified) << verified.error();
  }
}

TEST(WriteVerifyCommit, FixtureIsACommitTheReaderAccepts) {
  // What passes verification must also read back: the new revisions, the label and the payload.
  const CommitFixture& commit = fixture();
  auto store = parse_store(commit.applied);
  ASSERT_TRUE(store) << store.error();
  EXPECT_TRUE(store->crc_mismatches.empty());
  auto read = read_revisions(*store);
  ASSERT_TRUE(read) << read.error();
  auto edited = load_revision(*read, kSpace, kEditRevision);
  ASSERT_TRUE(edited) << edited.error();
  EXPECT_EQ(edited->objects.size(), 4u);
  EXPECT_EQ(read->object_spaces.at(kSpace).roles.at({kLabelContext, 1}), kEditRevision);
  auto fresh = load_revision(*read, kNewSpace, kNewRevision);
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ(fresh->roots, (std::map<std::uint32_t, ExGuid>{{1, kNewRoot}}));
  auto payload = find_file_data_object(*store, kPayload);
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ(Bytes(payload->begin(), payload->end()), (Bytes{'p', 'a', 'y', 'l', 'o', 'a', 'd'}));
}

// A second commit over the first one's image: SA edited again in revision R3 of S, with its label. The
// log fragment the first commit opened has room, so this one's entries are patches of existing bytes.
class NextCommit {
 public:
  NextCommit(const CommitFixture& first, bool label_apart) : image(first.applied) {
    regions = {ImageRegion{0, image}};
    OpenedSpace opened = open_space(image, kEditRevision, 2);
    before = std::move(opened.state);
    graph = std::move(opened.graph);
    edited_bytes = text_set("newer", {{kRoot.guid, 0}});
    const SharedGlobalIdTable table = graph.revision.objects.at(kEdited).global_ids;
    std::vector<std::pair<ExGuid, StoredObject>> edits{
        {kEdited, StoredObject{object_data::Plain{edited_bytes}, table, kPlainJcid, 0}}};
    auto counted = count_object_references(graph, std::move(edits));
    EXPECT_TRUE(counted) << counted.error();
    update = *counted;
    revisions = {WrittenRevision{kSpace, kNextRevision, kEditRevision, 1, {}, &graph, &update}};
    labels = {WrittenLabel{kSpace, kNextRevision, kLabelContext}};
    commit(label_apart);
  }

  Result<void> verify(const Transaction& broken) const {
    return verify_transaction(before, after, broken, regions, revisions, labels, {}, nullptr);
  }

  static inline const ExGuid kNextRevision = test_ex_guid(0x54);
  Bytes image;
  std::vector<ImageRegion> regions;
  WriteState before;
  WriteState after;
  Transaction transaction;
  ObjectGraph graph;
  ReferenceUpdate update;
  std::vector<WrittenRevision> revisions;
  std::vector<WrittenLabel> labels;

 private:
  void commit(bool label_apart) {
    StoreWriter writer(before);
    RevisionPlan plan;
    plan.dependency = kEditRevision;
    plan.rid = kNextRevision;
    plan.objects = &graph.revision;
    plan.changes = &update;
    plan.changed_data = {kEdited};
    plan.space = kSpace;
    std::vector<EncodedNode> nodes;
    ASSERT_TRUE(encode_revision(writer, plan, regions, nullptr, nodes, counting_random()));
    auto label = encode_file_node(0x05D, {}, role_and_context_payload(kNextRevision, kLabelContext));
    ASSERT_TRUE(label);
    if (label_apart) {
      ASSERT_TRUE(append_to_revision_list(writer, kSpace, false, nodes));
      ASSERT_TRUE(append_to_revision_list(writer, kSpace, false, std::vector<EncodedNode>{*label}));
    } else {
      nodes.push_back(*label);
      ASSERT_TRUE(append_to_revision_list(writer, kSpace, false, nodes));
    }
    auto built = build_transaction(std::move(writer), counting_random());
    ASSERT_TRUE(built && built->has_value());
    transaction = (*built)->transaction;
    after = (*built)->state;
  }

  Bytes edited_bytes;
};

TEST(WriteVerifyCommit, NextCommitLogsIntoTheFragmentBefore) {
  const NextCommit next(fixture(), false);
  ASSERT_EQ(next.after.log_stp, next.before.log_stp);  // the entries are patches of the existing fragment
  auto verified = next.verify(next.transaction);
  EXPECT_TRUE(verified) << verified.error();

  Transaction broken = next.transaction;
  flip(broken, *image_after(next.image, &next.transaction), next.before.log_stp + next.before.log_used + 4);
  EXPECT_EQ(next.verify(broken).error(), (Error{0, "The transaction log checksum does not match"}));
}

TEST(WriteVerifyCommit, ListExtendedTwiceIsComparedWithItsLastCount) {
  // Both extensions are logged; the last count agrees with the state, so the failure is the second
  // fragment, which the list's fragment before the commit does not link.
  const NextCommit next(fixture(), true);
  EXPECT_EQ(next.verify(next.transaction).error(), (Error{0, "An appended fragment is not linked to its list"}));
}

TEST(WriteVerifyCommit, ProtectedCommitNamesItsKey) {
  const CommitFixture commit(Options{.protect = true});
  auto verified = commit.verify();
  ASSERT_TRUE(verified) << verified.error();

  // A key reference elsewhere, and the clear layout read as protected.
  Inputs in = commit.inputs();
  const FileNode key = commit.space_node(kSpace, 0x07C);
  flip(in.transaction, commit.applied, key.position + 4);
  EXPECT_EQ(commit.verify(in).error(), (Error{0, "A protected revision does not name its key"}));
  EXPECT_EQ(verify_transaction(commit.before, commit.after, commit.transaction, commit.regions, commit.revisions,
                               commit.labels, commit.payloads, nullptr)
                .error(),
            (Error{0, "A revision starts with the wrong identity, dependency or label"}));
}

// --- A transaction broken one structure at a time ---

struct BrokenCase {
  const char* name;
  std::function<void(Inputs&, const CommitFixture&)> breaks;
  std::function<Error(const CommitFixture&)> expected;
};

Error at0(const char* message) { return Error{0, message}; }

TEST(WriteVerifyTransaction, EachBrokenStructureIsRefused) {
  const std::vector<BrokenCase> cases = {
      // Header.
      {"a header byte", [](Inputs& in, const CommitFixture&) { in.transaction.header[0x300] ^= 1; },
       [](const CommitFixture&) { return at0("The transaction header does not commit its bytes"); }},
      {"the transaction count, in both headers",
       [](Inputs& in, const CommitFixture&) {
         in.transaction.header[96] ^= 1;
         in.after.header[96] ^= 1;
       },
       [](const CommitFixture&) { return at0("The transaction header does not commit its bytes"); }},
      {"the expected length, in both headers",
       [](Inputs& in, const CommitFixture&) {
         in.transaction.header[196] ^= 8;
         in.after.header[196] ^= 8;
       },
       [](const CommitFixture&) { return at0("The transaction header does not commit its bytes"); }},
      {"a short header", [](Inputs& in, const CommitFixture&) { in.transaction.header.resize(1000); },
       [](const CommitFixture&) { return at0("The transaction header does not commit its bytes"); }},
      // Log.
      {"a list entry's switch",
       [](Inputs& in, const CommitFixture& c) { flip(in.transaction, c.applied, c.after.log_stp + 4); },
       [](const CommitFixture&) { return at0("The transaction log checksum does not match"); }},
      {"a list entry's source",
       [](Inputs& in, const CommitFixture& c) { flip(in.transaction, c.applied, c.after.log_stp + 8, 0x40); },
       [](const CommitFixture&) { return at0("The transaction log checksum does not match"); }},
      {"the end entry's checksum",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.after.log_stp + c.after.log_used - 1, 0x80);
       },
       [](const CommitFixture&) { return at0("The transaction log checksum does not match"); }},
      {"the after state's log position, 8 bytes off", [](Inputs& in, const CommitFixture&) { in.after.log_used += 8; },
       [](const CommitFixture&) { return at0("The transaction log ends elsewhere than its state"); }},
      {"the after state's log CRC", [](Inputs& in, const CommitFixture&) { in.after.log_crc ^= 1; },
       [](const CommitFixture&) { return at0("The transaction log ends elsewhere than its state"); }},
      {"a log link pointing back",
       [](Inputs& in, const CommitFixture& c) {
         put(in.transaction, c.before.log_stp + c.before.log_used, le64(c.before.log_stp));
       },
       [](const CommitFixture& c) { return Error{c.before.log_stp, "The transaction log links back into itself"}; }},
      {"a log link to a fragment too short for its link",
       [](Inputs& in, const CommitFixture& c) {
         put(in.transaction, c.before.log_stp + c.before.log_used + 8, le32(11));
       },
       [](const CommitFixture& c) {
         return Error{c.after.log_stp, "A transaction log fragment is too short for its link"};
       }},
      {"a log link past the transaction",
       [](Inputs& in, const CommitFixture& c) {
         put(in.transaction, c.before.log_stp + c.before.log_used + 8, le32(0x10000));
       },
       [](const CommitFixture&) { return at0("An appended chunk lies outside the transaction"); }},
      // The revision manifest list of S.
      {"the link to S's new fragment",
       [](Inputs& in, const CommitFixture& c) {
         const ListTail& tail = c.before.spaces.at(kSpace);
         flip(in.transaction, c.applied, tail.stp + tail.cb - 20);
       },
       [](const CommitFixture&) { return at0("An appended fragment is not linked to its list"); }},
      {"the fragment magic",
       [](Inputs& in, const CommitFixture& c) { flip(in.transaction, c.applied, c.after.spaces.at(kSpace).stp); },
       [](const CommitFixture& c) {
         return Error{c.after.spaces.at(kSpace).stp, "Incorrect file-node fragment signature"};
       }},
      {"the fragment footer",
       [](Inputs& in, const CommitFixture& c) {
         const ListTail& tail = c.after.spaces.at(kSpace);
         flip(in.transaction, c.applied, tail.stp + tail.cb - 1);
       },
       [](const CommitFixture& c) {
         const ListTail& tail = c.after.spaces.at(kSpace);
         return Error{tail.stp + tail.cb - 8, "Incorrect file-node fragment footer"};
       }},
      {"the fragment's list id",
       [](Inputs& in, const CommitFixture& c) { flip(in.transaction, c.applied, c.after.spaces.at(kSpace).stp + 8); },
       [](const CommitFixture& c) {
         return Error{c.after.spaces.at(kSpace).stp, "An appended fragment has the wrong list, sequence or successor"};
       }},
      {"the fragment's sequence",
       [](Inputs& in, const CommitFixture& c) { flip(in.transaction, c.applied, c.after.spaces.at(kSpace).stp + 12); },
       [](const CommitFixture& c) {
         return Error{c.after.spaces.at(kSpace).stp, "An appended fragment has the wrong list, sequence or successor"};
       }},
      {"the fragment's successor",
       [](Inputs& in, const CommitFixture& c) {
         const ListTail& tail = c.after.spaces.at(kSpace);
         put(in.transaction, tail.stp + tail.cb - 20, le64(4096));
       },
       [](const CommitFixture& c) {
         return Error{c.after.spaces.at(kSpace).stp, "An appended fragment has the wrong list, sequence or successor"};
       }},
      {"the fragment's sequence and a node header's size",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.after.spaces.at(kSpace).stp + 12);
         flip(in.transaction, c.applied, c.space_node(kSpace, 0x01E).position + 2, 0x20);
       },
       // The nodes are decoded before the envelope's list, sequence and successor are compared.
       [](const CommitFixture& c) { return Error{c.space_node(kSpace, 0x01E).position + 4, "Truncated structure"}; }},
      {"the fragment's last node made a terminator",
       [](Inputs& in, const CommitFixture& c) {
         const FileNode last = c.nodes_of(c.after.spaces.at(kSpace)).back();
         const std::uint32_t header = load_u32(c.applied.data() + last.position);
         put(in.transaction, last.position, le32((header & ~0x3FFu) | 0x0FF));
       },
       [](const CommitFixture& c) { return Error{c.after.spaces.at(kSpace).stp, "An appended fragment lacks logged nodes"}; }},
      {"a payload reference without its data",
       [](Inputs& in, const CommitFixture& c) {
         const FileNode node = c.find(c.nodes_of(*c.after.file_data_list), 0x094, 0);
         flip(in.transaction, c.applied, node.position + 3, 0x08);  // BaseType 1 -> 0
       },
       [](const CommitFixture&) { return at0("A payload declaration lacks its data"); }},
      {"a node header's size",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.space_node(kSpace, 0x01E).position + 2, 0x20);  // Size + 2048
       },
       [](const CommitFixture& c) { return Error{c.space_node(kSpace, 0x01E).position + 4, "Truncated structure"}; }},
      {"a node header's id",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.space_node(kSpace, 0x01E).position);
       },
       [](const CommitFixture&) { return at0("A revision starts with the wrong identity, dependency or label"); }},
      {"the revision id",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.space_node(kSpace, 0x01E)));
       },
       [](const CommitFixture&) { return at0("A revision starts with the wrong identity, dependency or label"); }},
      {"the dependency",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.space_node(kSpace, 0x01E)) + 20);
       },
       [](const CommitFixture&) { return at0("A revision starts with the wrong identity, dependency or label"); }},
      {"the new revision's context",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.space_node(kNewSpace, 0x01F)) + 46);
       },
       [](const CommitFixture&) { return at0("A revision starts with the wrong identity, dependency or label"); }},
      {"the end of a revision",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.space_node(kSpace, 0x01C).position, 0x02);
       },
       [](const CommitFixture&) { return at0("Unexpected node in a revision manifest"); }},
      {"the label",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.space_node(kSpace, 0x05D)) + 24);
       },
       [](const CommitFixture&) { return at0("A revision label names another revision or context"); }},
      // Object groups and declarations.
      {"the object group's list reference kind",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.space_node(kSpace, 0x0B0).position + 3, 0x18);  // BaseType 2 -> 1
       },
       [](const CommitFixture&) { return at0("An object group lacks its list"); }},
      {"the object group's list id",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.space_node(kSpace, 0x0B0).reference.stp + 9);
       },
       [](const CommitFixture&) { return at0("An object group is not logged"); }},
      {"the count overrides' CRC",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.space_node(kSpace, 0x084)) + 8);
       },
       [](const CommitFixture&) { return at0("An object group's count overrides do not match"); }},
      {"an override count",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.space_node(kSpace, 0x084)));
       },
       [](const CommitFixture&) { return at0("An object group's count overrides do not match"); }},
      {"a table entry's index",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.group_node(kSpace, 0x024)));
       },
       [](const CommitFixture& c) {
         return Error{c.body_at(c.group_node(kSpace, 0x0A5)), "Compact ID refers to a missing global ID"};
       }},
      {"a table entry's GUID",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.group_node(kSpace, 0x024)) + 4);
       },
       [](const CommitFixture&) { return at0("A revision declares an unknown object"); }},
      {"a declaration's CompactID naming an object declared before",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.group_node(kSpace, 0x0A5, 1)), 0x03);  // n 2 -> 1
       },
       [](const CommitFixture&) { return at0("A declaration disagrees with its object or its count"); }},
      {"a declaration's reference count",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.group_node(kSpace, 0x0A5)) + 9);
       },
       [](const CommitFixture&) { return at0("A declaration disagrees with its object or its count"); }},
      {"a file-data declaration's JCID",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.group_node(kNewSpace, 0x073)) + 4);
       },
       [](const CommitFixture&) { return at0("A declaration disagrees with its object or its count"); }},
      {"a declaration's data reference kind",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.group_node(kSpace, 0x0A5).position + 3, 0x08);  // BaseType 1 -> 0
       },
       [](const CommitFixture& c) {
         // Without its reference the payload starts 12 bytes earlier: the stp's bytes are no CompactID.
         return Error{c.group_node(kSpace, 0x0A5).position + 4, "Compact ID refers to a missing global ID"};
       }},
      {"a declaration's data reference past the transaction",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.group_node(kSpace, 0x0A5).position + 4 + 5);
       },
       [](const CommitFixture&) { return at0("An appended chunk lies outside the transaction"); }},
      {"a declaration's flags",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.group_node(kSpace, 0x0A5)) + 8, 0x02);
       },
       [](const CommitFixture&) { return at0("An object's stored bytes differ from its revision"); }},
      {"new object data",
       [](Inputs& in, const CommitFixture& c) {
         // SA's text: after the OIDs header, cProperties, the property id and the length.
         flip(in.transaction, c.applied, c.edit.new_data.at(1).chunk.stp + 14);
       },
       [](const CommitFixture&) { return at0("An object's stored bytes differ from its revision"); }},
      {"new object data's property count",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.edit.new_data.at(1).chunk.stp + 4, 0x02);
       },
       // The parser's failure, at its offset in the property set.
       [](const CommitFixture&) { return Error{22, "Unsupported property type"}; }},
      {"a read-only object's MD5",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.group_node(kNewSpace, 0x0C5)) + 13);
       },
       [](const CommitFixture&) { return at0("An object's stored bytes differ from its revision"); }},
      {"a read-only declaration made ordinary",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.group_node(kNewSpace, 0x0C5).position, 0xC0);  // 0x0C5 -> 0x005
       },
       [](const CommitFixture&) { return at0("Unexpected node in an object group"); }},
      {"the full revision's root role",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.space_node(kNewSpace, 0x05A)) + 20);
       },
       [](const CommitFixture&) { return at0("A revision declares other objects or roots than it changed"); }},
      {"the new space's list start",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.space_node(kNewSpace, 0x014)));
       },
       [](const CommitFixture&) { return at0("A new space's revision list names another space"); }},
      // Root list and payloads.
      {"the root list's new space",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.find(c.nodes_of(c.after.root_list), 0x008, 0)));
       },
       [](const CommitFixture&) { return at0("The root list gains other nodes than new spaces declare"); }},
      {"the payload's GUID",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.body_at(c.find(c.nodes_of(*c.after.file_data_list), 0x094, 0)));
       },
       [](const CommitFixture&) { return at0("An embedded payload differs from its declaration"); }},
      {"the payload's data",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.find(c.nodes_of(*c.after.file_data_list), 0x094, 0).reference.stp + 36);
       },
       [](const CommitFixture&) { return at0("An embedded payload differs from its declaration"); }},
      {"the payload's object header",
       [](Inputs& in, const CommitFixture& c) {
         flip(in.transaction, c.applied, c.find(c.nodes_of(*c.after.file_data_list), 0x094, 0).reference.stp);
       },
       [](const CommitFixture& c) {
         return Error{c.find(c.nodes_of(*c.after.file_data_list), 0x094, 0).reference.stp,
                      "Invalid file-data object header"};
       }},
  };
  const CommitFixture& commit = fixture();
  // The log cases rely on the section's log fragment being full: the commit's entries open a new
  // fragment, linked from the old one's last bytes.
  ASSERT_EQ(commit.before.log_used, (commit.before.log_cb - 12) / 8 * 8);
  ASSERT_NE(commit.after.log_stp, commit.before.log_stp);
  for (const BrokenCase& c : cases) {
    Inputs in = commit.inputs();
    c.breaks(in, commit);
    auto verified = commit.verify(in);
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error(), c.expected(commit)) << c.name;
  }
}

// --- What the commit says it wrote, disagreeing with what it wrote ---

TEST(WriteVerifyTransaction, InputsThatDisagreeWithTheTransaction) {
  const std::vector<BrokenCase> cases = {
      {"a dependent revision without dependency",
       [](Inputs& in, const CommitFixture&) { in.revisions[0].dependency.reset(); },
       [](const CommitFixture&) { return at0("A dependent revision follows none"); }},
      {"another role", [](Inputs& in, const CommitFixture&) { in.revisions[0].role = 2; },
       [](const CommitFixture&) { return at0("A revision starts with the wrong identity, dependency or label"); }},
      {"a context the revision lacks", [](Inputs& in, const CommitFixture&) { in.revisions[0].context = kNewContext; },
       [](const CommitFixture&) { return at0("A revision starts with the wrong identity, dependency or label"); }},
      {"the label left out", [](Inputs& in, const CommitFixture&) { in.labels.clear(); },
       [](const CommitFixture&) { return at0("A revision list gains nodes no revision or label declares"); }},
      {"a label of a space the commit did not write",
       [](Inputs& in, const CommitFixture&) {
         in.labels.push_back(WrittenLabel{test_ex_guid(0x99), kEditRevision, {}});
       },
       [](const CommitFixture&) { return at0("A sealed space has no list"); }},
      {"a payload more than written",
       [](Inputs& in, const CommitFixture&) { in.payloads.push_back(in.payloads.front()); },
       [](const CommitFixture&) { return at0("An embedded payload differs from its declaration"); }},
      {"other payload bytes",
       [](Inputs& in, const CommitFixture&) {
         static const Bytes other{'o', 't', 'h', 'e', 'r'};
         in.payloads[0].bytes = other;
       },
       [](const CommitFixture&) { return at0("An embedded payload differs from its declaration"); }},
      {"payloads without a store",
       [](Inputs& in, const CommitFixture&) { in.after.file_data_list.reset(); },
       [](const CommitFixture&) { return at0("Embedded payloads have no store"); }},
      {"the root list as before", [](Inputs& in, const CommitFixture&) { in.after.root_list = in.before.root_list; },
       [](const CommitFixture&) { return at0("The root list gains other nodes than new spaces declare"); }},
      {"the new space known before",
       [](Inputs& in, const CommitFixture&) {
         edit_tail(in.before.spaces, kNewSpace, [](ListTail& t) { t.count = 1; }, kSpace);
       },
       [](const CommitFixture&) { return at0("An appended fragment is not linked to its list"); }},
      {"a list count the log does not hold", [](Inputs& in, const CommitFixture&) {
         edit_tail(in.after.spaces, kSpace, [](ListTail& t) { ++t.count; });
       },
       [](const CommitFixture&) { return at0("A list's nodes disagree with the transaction log"); }},
  };
  const CommitFixture& commit = fixture();
  for (const BrokenCase& c : cases) {
    Inputs in = commit.inputs();
    c.breaks(in, commit);
    auto verified = commit.verify(in);
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error(), c.expected(commit)) << c.name;
  }
}

TEST(WriteVerifyTransaction, FullRevisionDeclaresEveryObject) {
  // The graph holds one object the full revision did not declare.
  const CommitFixture& commit = fixture();
  ObjectGraph larger = commit.new_graph;
  StoredObject extra = larger.revision.objects.at(kNewRoot);
  larger.revision.objects.emplace(test_ex_guid(0x40, 7), extra);
  Inputs in = commit.inputs();
  in.revisions[1].graph = &larger;
  EXPECT_EQ(commit.verify(in).error(), (Error{0, "A revision declares other objects or roots than it changed"}));

  // The dependent revision of S, declared as changing one object fewer.
  ReferenceUpdate fewer = commit.update;
  fewer.changed.erase(kAdded);
  in = commit.inputs();
  in.revisions[0].changes = &fewer;
  EXPECT_EQ(commit.verify(in).error(), (Error{0, "A revision declares other objects or roots than it changed"}));
}

TEST(WriteVerifyTransaction, ReadOnlyTypeOnAnOrdinaryDeclaration) {
  // SA declared by 0x0A5 with a JCID that has IsReadOnly, as its object has.
  const CommitFixture& commit = fixture();
  ObjectGraph read_only = commit.graph;
  read_only.revision.objects.at(kEdited).jcid |= kJcidIsReadOnly;
  Inputs in = commit.inputs();
  in.revisions[0].graph = &read_only;
  flip(in.transaction, commit.applied, commit.body_at(commit.group_node(kSpace, 0x0A5, 1)) + 6, 0x10);
  EXPECT_EQ(commit.verify(in).error(), (Error{0, "An object's stored bytes differ from its revision"}));
}

TEST(WriteVerifyTransaction, ReachableObjectsReferenceReachableOnes) {
  const CommitFixture& commit = fixture();
  ObjectGraph unreachable = commit.graph;
  unreachable.counts.erase(kAdded);
  Inputs in = commit.inputs();
  in.revisions[0].graph = &unreachable;
  EXPECT_EQ(commit.verify(in).error(), (Error{0, "An object references one its revision cannot reach"}));
}

// --- Write states that cannot describe the image ---

TEST(WriteVerifyState, DamagedStatesAreRefusedNotWalked) {
  const std::vector<BrokenCase> cases = {
      {"a log position past its fragment's slots",
       [](Inputs& in, const CommitFixture&) { in.before.log_used = (in.before.log_cb - 12) / 8 * 8 + 8; },
       [](const CommitFixture& c) {
         return Error{c.before.log_stp, "The write state's log position lies outside its fragment"};
       }},
      {"a log position between entries", [](Inputs& in, const CommitFixture&) { in.before.log_used -= 4; },
       [](const CommitFixture& c) {
         return Error{c.before.log_stp, "The write state's log position lies outside its fragment"};
       }},
      {"a log fragment too short for its link",
       [](Inputs& in, const CommitFixture&) {
         in.before.log_cb = 11;
         in.before.log_used = 0;
       },
       [](const CommitFixture& c) {
         return Error{c.before.log_stp, "The write state's log position lies outside its fragment"};
       }},
      {"a log fragment past the end of the address space",
       [](Inputs& in, const CommitFixture&) { in.before.log_stp = kNilStp - 8; },
       [](const CommitFixture&) { return at0("An appended chunk lies outside the transaction"); }},
      {"a log fragment outside the image",
       [](Inputs& in, const CommitFixture&) { in.before.log_stp = in.before.length - 16; },
       [](const CommitFixture&) { return at0("A chunk lies outside the store"); }},
      {"a list tail too short to be a fragment",
       [](Inputs& in, const CommitFixture&) { edit_tail(in.before.spaces, kSpace, [](ListTail& t) { t.cb = 19; }); },
       [](const CommitFixture& c) {
         return Error{c.before.spaces.at(kSpace).stp, "The write state's list tail is too short for a fragment"};
       }},
      {"a list tail past the end of the address space",
       [](Inputs& in, const CommitFixture&) {
         edit_tail(in.before.spaces, kSpace, [](ListTail& t) { t.stp = kNilStp - 8; });
       },
       [](const CommitFixture&) { return at0("An appended chunk lies outside the transaction"); }},
      {"a list that lost nodes",
       [](Inputs& in, const CommitFixture&) {
         const std::uint64_t after = in.after.spaces.at(kSpace).count;
         edit_tail(in.before.spaces, kSpace, [after](ListTail& t) { t.count = after + 1; });
       },
       [](const CommitFixture&) { return at0("A list has fewer nodes after the transaction than before"); }},
      {"a root list that lost nodes",
       [](Inputs& in, const CommitFixture&) { in.before.root_list.count = in.after.root_list.count + 1; },
       [](const CommitFixture&) { return at0("A list has fewer nodes after the transaction than before"); }},
  };
  const CommitFixture& commit = fixture();
  for (const BrokenCase& c : cases) {
    Inputs in = commit.inputs();
    c.breaks(in, commit);
    auto verified = commit.verify(in);
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error(), c.expected(commit)) << c.name;
  }
}

}  // namespace verify_test
}  // namespace
}  // namespace onestore
