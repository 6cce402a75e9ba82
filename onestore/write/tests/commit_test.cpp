#include "onestore/support/checksum.hpp"
#include "onestore/write/commit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/read/files.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/write/tests/zero_mapping.hpp"

namespace onestore {
namespace {
namespace commit_test {

using testing::ByteWriter;
using testing::ObjectSpec;
using testing::PropertySetSpec;
using testing::PropertySpec;
using testing::RevisionSpec;
using testing::SpaceSpec;
using testing::StoreSpec;
using testing::test_ex_guid;
using testing::test_guid;

using Bytes = std::vector<std::uint8_t>;

Bytes vec(ByteView v) { return {v.begin(), v.end()}; }

constexpr std::uint32_t kRefs = 0x1C20;   // ArrayOfObjectIDs
constexpr std::uint32_t kValue = 0x1C01;  // four bytes
constexpr std::uint32_t kPlainJcid = 0x00020001;
constexpr std::uint32_t kReadOnlyJcid = 0x00120001;
constexpr std::uint32_t kFileJcid = 0x00080039;
// Where a set of one four-byte property keeps its value: OIDs header, cProperties, the PropertyId.
constexpr std::size_t kValueAt = 4 + 2 + 4;

// --- A store as a commit finds it ---

// The image and what is read from it; the parsed parts borrow the image, so this stays where it is made.
struct OpenStore {
  Bytes image;
  RevisionStore store;
  Revisions revisions;
  WriteState state;
};

std::unique_ptr<OpenStore> open_store(Bytes image) {
  auto open = std::make_unique<OpenStore>();
  open->image = std::move(image);
  auto store = parse_store(open->image);
  if (!store) {
    ADD_FAILURE() << "parse_store: " << store.error();
    return nullptr;
  }
  open->store = std::move(*store);
  if (!open->store.crc_mismatches.empty()) {
    ADD_FAILURE() << "log checksum mismatch at " << open->store.crc_mismatches.front();
    return nullptr;
  }
  auto revisions = read_revisions(open->store);
  if (!revisions) {
    ADD_FAILURE() << "read_revisions: " << revisions.error();
    return nullptr;
  }
  open->revisions = std::move(*revisions);
  auto state = prepare_append(open->store);
  if (!state) {
    ADD_FAILURE() << "prepare_append: " << state.error();
    return nullptr;
  }
  open->state = std::move(*state);
  return open;
}

void expect_same_tail(const ListTail& a, const ListTail& b, const std::string& what) {
  EXPECT_EQ(a.stp, b.stp) << what;
  EXPECT_EQ(a.cb, b.cb) << what;
  EXPECT_EQ(a.list_id, b.list_id) << what;
  EXPECT_EQ(a.next_sequence, b.next_sequence) << what;
  EXPECT_EQ(a.count, b.count) << what;
  EXPECT_EQ(a.end, b.end) << what;
}

// The state a transaction promises must be the one the reader finds in the image it makes.
void expect_same_state(const WriteState& promised, const WriteState& found) {
  EXPECT_EQ(promised.header, found.header);
  EXPECT_EQ(promised.length, found.length);
  EXPECT_EQ(promised.log_stp, found.log_stp);
  EXPECT_EQ(promised.log_cb, found.log_cb);
  EXPECT_EQ(promised.log_used, found.log_used);
  EXPECT_EQ(promised.log_crc, found.log_crc);
  EXPECT_EQ(promised.last_list_id, found.last_list_id);
  EXPECT_EQ(promised.toc, found.toc);
  expect_same_tail(promised.root_list, found.root_list, "root list");
  ASSERT_EQ(promised.file_data_list.has_value(), found.file_data_list.has_value());
  if (promised.file_data_list) expect_same_tail(*promised.file_data_list, *found.file_data_list, "file data list");
  ASSERT_EQ(promised.spaces.size(), found.spaces.size());
  for (const auto& [space, tail] : promised.spaces.entries()) {
    ASSERT_TRUE(found.spaces.contains(space)) << space;
    expect_same_tail(tail, *found.spaces.find(space), ex_guid_text(space));
  }
}

// Below the old length, only the header and the patched ranges may differ.
void expect_only_patched(const Bytes& before, const Bytes& after, const Transaction& transaction) {
  ASSERT_GE(after.size(), before.size());
  std::vector<std::pair<std::size_t, std::size_t>> patched;  // [begin, end), in order
  for (const Patch& patch : transaction.patches) {
    ASSERT_LE(patch.offset + patch.bytes.size(), before.size()) << "patches stay inside the old image";
    patched.emplace_back(patch.offset, patch.offset + patch.bytes.size());
  }
  std::ranges::sort(patched);
  // The bytes between patches are compared a stretch at a time; only a stretch that differs is counted.
  std::size_t differing = 0;
  const auto compare = [&](std::size_t from, std::size_t to) {
    if (from >= to || std::memcmp(before.data() + from, after.data() + from, to - from) == 0) return;
    for (std::size_t i = from; i < to; ++i) differing += before[i] != after[i];
  };
  std::size_t at = kHeaderSize;
  for (const auto& [begin, end] : patched) {
    compare(at, begin);
    at = std::max(at, end);
  }
  compare(at, before.size());
  EXPECT_EQ(differing, 0u);
}

// New object data lives here for the whole test.
struct Keep {
  std::vector<std::unique_ptr<Bytes>> buffers;
  ByteView operator()(Bytes bytes) {
    buffers.push_back(std::make_unique<Bytes>(std::move(bytes)));
    return *buffers.back();
  }
};

testing::CompactIdMap id_map(const GlobalIdTable& table) {
  testing::CompactIdMap map;
  for (const auto& [index, guid] : table.entries()) map[guid] = index;
  return map;
}

StoredObject plain_object(Keep& keep, const PropertySetSpec& spec, SharedGlobalIdTable table,
                          std::uint32_t jcid = kPlainJcid) {
  const ByteView bytes = keep(testing::encode_property_set(spec, id_map(*table)));
  return StoredObject{object_data::Plain{bytes}, std::move(table), jcid, 0};
}

SharedGlobalIdTable extended(const GlobalIdTable& table, std::vector<Guid> guids) {
  std::vector<GlobalIdTable::Entry> entries(table.entries().begin(), table.entries().end());
  std::uint32_t next = entries.empty() ? 0 : entries.back().first + 1;
  for (const Guid& guid : guids) entries.emplace_back(next++, guid);
  return std::make_shared<const GlobalIdTable>(std::move(entries));
}

// One revision committed the way the commit code does it, and the image it makes.
struct Commit {
  std::optional<ExGuid> dependency{};
  std::set<ExGuid> new_objects{};
  bool new_space = false;
  ExGuid context{};
};

struct Committed {
  BuiltTransaction built;
  Bytes image;
  ExGuid rid;
  ReferenceUpdate update;
  ObjectGraph graph;
};

// Encodes one revision of `space` over `revision` with `changes` (all with new data), places it, writes
// `payloads` and builds and applies the transaction.
std::optional<Committed> commit(const OpenStore& open, const ExGuid& space, LoadedRevision revision,
                                std::uint64_t counter, std::vector<std::pair<ExGuid, StoredObject>> changes,
                                const Commit& how, std::span<const FilePayload> payloads = {}) {
  Committed done;
  std::set<ExGuid> changed_data;
  for (const auto& [id, object] : changes) changed_data.insert(id);
  auto graph = prepare_object_graph(std::move(revision), counter);
  if (!graph) {
    ADD_FAILURE() << "prepare_object_graph: " << graph.error();
    return std::nullopt;
  }
  done.graph = std::move(*graph);
  auto update = count_object_references(done.graph, std::move(changes));
  if (!update) {
    ADD_FAILURE() << "count_object_references: " << update.error();
    return std::nullopt;
  }
  done.update = std::move(*update);

  RevisionPlan plan;
  plan.dependency = how.dependency;
  plan.objects = &done.graph.revision;
  plan.changes = &done.update;
  plan.changed_data = std::move(changed_data);
  plan.new_objects = how.new_objects;
  plan.context = how.context;
  plan.space = space;
  plan.new_space = how.new_space;

  StoreWriter writer(open.state);
  const std::vector<ImageRegion> regions{{0, open.image}};
  std::vector<EncodedNode> nodes;
  auto encoded = encode_revision(writer, plan, regions, nullptr, nodes);
  if (!encoded) {
    ADD_FAILURE() << "encode_revision: " << encoded.error();
    return std::nullopt;
  }
  done.rid = encoded->rid;
  if (auto placed = append_to_revision_list(writer, space, how.new_space, nodes); !placed) {
    ADD_FAILURE() << "append_to_revision_list: " << placed.error();
    return std::nullopt;
  }
  if (auto written = write_file_data_objects(writer, payloads, nullptr); !written) {
    ADD_FAILURE() << "write_file_data_objects: " << written.error();
    return std::nullopt;
  }
  auto built = build_transaction(std::move(writer));
  if (!built || !*built) {
    ADD_FAILURE() << "build_transaction: " << (built ? "nothing to commit" : to_string(built.error()));
    return std::nullopt;
  }
  done.built = std::move(**built);
  done.image = open.image;
  if (auto applied = apply_transaction(done.built.transaction, done.image); !applied) {
    ADD_FAILURE() << "apply_transaction: " << applied.error();
    return std::nullopt;
  }
  return done;
}

// --- A section: A (root) -> B, C, E (read-only), F (file data); B -> D ---

const ExGuid kSpace = test_ex_guid(0x50);
const ExGuid kFirstRevision = test_ex_guid(0x60);
const ExGuid kA = test_ex_guid(0xA1);
const ExGuid kB = test_ex_guid(0xB1);
const ExGuid kC = test_ex_guid(0xC1);
const ExGuid kD = test_ex_guid(0xD1);
const ExGuid kE = test_ex_guid(0xE1);
const ExGuid kF = test_ex_guid(0xF1);
const ExGuid kG = test_ex_guid(0x71);  // added by the commit
const Guid kPicture = test_guid(0x3C, 7);

Bytes section_image(bool with_file = true) {
  RevisionSpec revision;
  revision.rid = kFirstRevision;
  revision.objects.push_back(ObjectSpec{.id = kA, .properties = {{PropertySpec::objects(kRefs, {kB, kC, kE, kF})}}});
  revision.objects.push_back(ObjectSpec{.id = kB, .properties = {{PropertySpec::objects(kRefs, {kD})}}});
  revision.objects.push_back(ObjectSpec{.id = kC, .properties = {{PropertySpec::u32(kValue, 1)}}});
  revision.objects.push_back(ObjectSpec{.id = kD, .properties = {{PropertySpec::u32(kValue, 4)}}});
  revision.objects.push_back(
      ObjectSpec{.id = kE, .jcid = kReadOnlyJcid, .properties = {{PropertySpec::u32(kValue, 5)}}, .read_only = true});
  revision.objects.push_back(ObjectSpec{.id = kF,
                                        .jcid = kFileJcid,
                                        .file_reference = "<ifndf>{" + guid_text(kPicture).substr(1, 36) + "}",
                                        .file_extension = ".png"});
  StoreSpec spec;
  spec.spaces.push_back(SpaceSpec{.gosid = kSpace, .revisions = {revision}});
  if (with_file) spec.files.push_back({kPicture, {1, 2, 3, 4, 5}});
  return testing::build_store(spec);
}

std::map<ExGuid, std::uint32_t> ref_counts(const LoadedRevision& revision) {
  std::map<ExGuid, std::uint32_t> counts;
  for (const auto& [id, object] : revision.objects) counts[id] = object.ref_count;
  return counts;
}

Bytes plain_bytes(const StoredObject& object) { return vec(std::get<object_data::Plain>(object.data).bytes); }

std::vector<GlobalIdTable::Entry> entries_of(const StoredObject& object) {
  return {object.global_ids->entries().begin(), object.global_ids->entries().end()};
}

TEST(CommitSection, AddedChangedAndRemovedObjectsReadBack) {
  auto open = open_store(section_image());
  ASSERT_TRUE(open);
  auto loaded = load_revision(open->revisions, kSpace, kFirstRevision);
  ASSERT_TRUE(loaded) << loaded.error();
  const SharedGlobalIdTable table = loaded->objects.at(kA).global_ids;
  const std::vector<GlobalIdTable::Entry> stored_table(table->entries().begin(), table->entries().end());
  ASSERT_EQ(table->size(), 6u);
  const auto index = [&](const ExGuid& id) { return id_map(*table).at(id.guid); };

  // A drops B (so B and D are no longer reachable) and gains G; G references C; C gets a new value.
  Keep keep;
  const SharedGlobalIdTable with_g = extended(*table, {kG.guid});
  std::vector<std::pair<ExGuid, StoredObject>> changes;
  changes.emplace_back(kG, plain_object(keep, {{PropertySpec::objects(kRefs, {kC})}}, with_g));
  changes.emplace_back(kA, plain_object(keep, {{PropertySpec::objects(kRefs, {kC, kE, kF, kG})}}, with_g));
  changes.emplace_back(kC, plain_object(keep, {{PropertySpec::u32(kValue, 2)}}, table));
  const Bytes new_a = plain_bytes(changes[1].second);
  const Bytes new_c = plain_bytes(changes[2].second);
  const Bytes new_g = plain_bytes(changes[0].second);
  const Bytes old_e = plain_bytes(loaded->objects.at(kE));
  const std::uint64_t old_b_at =
      std::get<object_data::Plain>(loaded->objects.at(kB).data).bytes.data() - open->image.data();

  auto done =
      commit(*open, kSpace, *loaded, 1, std::move(changes), Commit{.dependency = kFirstRevision, .new_objects = {kG}});
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->update.compact_all);
  EXPECT_EQ(done->update.changed, (std::set<ExGuid>{kG, kA, kB, kC, kD}));

  const Transaction& transaction = done->built.transaction;
  EXPECT_EQ(transaction.length, open->image.size());
  EXPECT_EQ(transaction.base, Bytes(open->image.begin(), open->image.begin() + kHeaderSize));
  expect_only_patched(open->image, done->image, transaction);

  auto after = open_store(done->image);
  ASSERT_TRUE(after);
  expect_same_state(done->built.state, after->state);
  const StoreHeader& header = after->store.header;
  EXPECT_EQ(header.cTransactionsInLog, open->store.header.cTransactionsInLog + 1);
  EXPECT_EQ(header.nFileVersionGeneration, open->store.header.nFileVersionGeneration + 1);
  EXPECT_EQ(header.cbExpectedFileLength, done->image.size());
  EXPECT_NE(header.guidFileVersion, open->store.header.guidFileVersion);
  EXPECT_EQ(header.guidFile, open->store.header.guidFile);

  auto active = active_default_revision(after->revisions, kSpace);
  ASSERT_TRUE(active);
  EXPECT_EQ(*active, done->rid);
  EXPECT_EQ(after->revisions.object_spaces.at(kSpace).revisions.at(done->rid).dependency, kFirstRevision);

  auto read = load_revision(after->revisions, kSpace, done->rid);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->roots, (std::map<std::uint32_t, ExGuid>{{1, kA}}));
  EXPECT_EQ(ref_counts(*read),
            (std::map<ExGuid, std::uint32_t>{{kG, 1}, {kA, 1}, {kB, 0}, {kC, 2}, {kD, 0}, {kE, 1}, {kF, 1}}));
  auto recount = recount_object_references(*read);
  ASSERT_TRUE(recount) << recount.error();
  EXPECT_EQ(*recount, done->graph.counts);
  auto reachable = reachable_object_ids(*read);
  ASSERT_TRUE(reachable);
  EXPECT_EQ(*reachable, (std::vector<ExGuid>{kG, kA, kC, kE, kF}));

  EXPECT_EQ(plain_bytes(read->objects.at(kA)), new_a);
  EXPECT_EQ(plain_bytes(read->objects.at(kC)), new_c);
  EXPECT_EQ(plain_bytes(read->objects.at(kG)), new_g);
  EXPECT_EQ(plain_bytes(read->objects.at(kE)), old_e);
  // Data that did not change is declared where it already lay.
  EXPECT_EQ(std::get<object_data::Plain>(read->objects.at(kB).data).bytes.data() - after->image.data(),
            static_cast<std::ptrdiff_t>(old_b_at));

  // Each object group lists only the entries its objects use, under their old indexes; objects not
  // declared again keep the table of the revision before.
  const std::vector<GlobalIdTable::Entry> old_group{{index(kB), kB.guid}, {index(kC), kC.guid}, {index(kD), kD.guid}};
  const std::vector<GlobalIdTable::Entry> new_group{
      {index(kA), kA.guid}, {index(kC), kC.guid}, {index(kE), kE.guid}, {index(kF), kF.guid}, {6, kG.guid}};
  std::vector<GlobalIdTable::Entry> sorted_old = old_group;
  std::sort(sorted_old.begin(), sorted_old.end());
  std::vector<GlobalIdTable::Entry> sorted_new = new_group;
  std::sort(sorted_new.begin(), sorted_new.end());
  EXPECT_EQ(entries_of(read->objects.at(kB)), sorted_old);
  EXPECT_EQ(entries_of(read->objects.at(kC)), sorted_old);
  EXPECT_EQ(entries_of(read->objects.at(kD)), sorted_old);
  EXPECT_EQ(entries_of(read->objects.at(kA)), sorted_new);
  EXPECT_EQ(entries_of(read->objects.at(kG)), sorted_new);
  EXPECT_EQ(entries_of(read->objects.at(kE)), stored_table);
  EXPECT_EQ(entries_of(read->objects.at(kF)), stored_table);

  // The first revision reads as it did.
  auto first = load_revision(after->revisions, kSpace, kFirstRevision);
  ASSERT_TRUE(first);
  EXPECT_EQ(ref_counts(*first), ref_counts(*loaded));
  EXPECT_TRUE(resolve_object_spaces(after->revisions));
}

TEST(CommitSection, FullRevisionDeclaresEveryObjectAndRoot) {
  auto open = open_store(section_image());
  ASSERT_TRUE(open);
  auto loaded = load_revision(open->revisions, kSpace, kFirstRevision);
  ASSERT_TRUE(loaded);
  Keep keep;
  std::vector<std::pair<ExGuid, StoredObject>> changes;
  changes.emplace_back(kD, plain_object(keep, {{PropertySpec::u32(kValue, 40)}}, loaded->objects.at(kD).global_ids));
  // A graph prepared without counts (the counter at 0) writes a full revision.
  auto done = commit(*open, kSpace, *loaded, 0, std::move(changes), Commit{});
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->update.compact_all);
  auto after = open_store(done->image);
  ASSERT_TRUE(after);
  expect_same_state(done->built.state, after->state);
  EXPECT_FALSE(after->revisions.object_spaces.at(kSpace).revisions.at(done->rid).dependency);
  auto read = load_revision(after->revisions, kSpace, done->rid);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->roots, loaded->roots);
  EXPECT_EQ(ref_counts(*read), ref_counts(*loaded));
  EXPECT_EQ(plain_bytes(read->objects.at(kD)), plain_bytes(done->graph.revision.objects.at(kD)));
  EXPECT_EQ(read->objects.at(kF).data, loaded->objects.at(kF).data);  // file data declared again as it was
  EXPECT_TRUE(recount_object_references(*read));
}

TEST(CommitSection, NewSpaceAndPayloadsJoinTheRootList) {
  for (const bool store_has_files : {true, false}) {
    SCOPED_TRACE(store_has_files ? "file data list extended" : "file data list started");
    auto open = open_store(section_image(store_has_files));
    ASSERT_TRUE(open);
    const ExGuid space = test_ex_guid(0x90);
    const ExGuid root = test_ex_guid(0x91);
    const ExGuid leaf = test_ex_guid(0x92);
    const auto table =
        std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, root.guid}, {1, leaf.guid}});
    Keep keep;
    LoadedRevision fresh;
    fresh.roots[1] = root;
    std::vector<std::pair<ExGuid, StoredObject>> changes;
    changes.emplace_back(root, plain_object(keep, {{PropertySpec::objects(kRefs, {leaf})}}, table));
    changes.emplace_back(leaf, plain_object(keep, {{PropertySpec::u32(kValue, 9)}}, table));
    const Bytes payload_bytes{9, 8, 7, 6, 5, 4, 3, 2, 1};
    const Guid payload = test_guid(0x3D, 9);
    const std::vector<FilePayload> payloads{{payload, payload_bytes}};
    auto done =
        commit(*open, space, std::move(fresh), 0, std::move(changes),
               Commit{.new_objects = {root, leaf}, .new_space = true, .context = test_ex_guid(0x93, 5)}, payloads);
    ASSERT_TRUE(done);
    auto after = open_store(done->image);
    ASSERT_TRUE(after);
    expect_same_state(done->built.state, after->state);
    EXPECT_EQ(after->state.root_list.count,
              open->state.root_list.count + (store_has_files ? 1 : 2));  // the new space, and the file data list
    EXPECT_EQ(after->revisions.root, kSpace);
    const ObjectSpace& added = after->revisions.object_spaces.at(space);
    EXPECT_EQ(added.roles.at({test_ex_guid(0x93, 5), 1}), done->rid);
    auto read = load_revision(after->revisions, space, done->rid);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(ref_counts(*read), (std::map<ExGuid, std::uint32_t>{{root, 1}, {leaf, 1}}));

    auto stored = find_file_data_object(after->store, payload);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(vec(*stored), payload_bytes);
    if (store_has_files) {
      auto picture = find_file_data_object(after->store, kPicture);
      ASSERT_TRUE(picture);
      EXPECT_EQ(vec(*picture), (Bytes{1, 2, 3, 4, 5}));
    }
    // The old space still reads.
    EXPECT_TRUE(load_revision(after->revisions, kSpace, kFirstRevision));
  }
}

// Replaces C's value in every commit; the counter decides which commits write full revisions.
TEST(CommitSection, SuccessiveCommitsWithAFullRevisionEvery512thUpdate) {
  RevisionSpec revision;
  revision.rid = kFirstRevision;
  revision.objects.push_back(ObjectSpec{.id = kA, .properties = {{PropertySpec::objects(kRefs, {kC})}}});
  revision.objects.push_back(ObjectSpec{.id = kC, .properties = {{PropertySpec::u32(kValue, 0)}}});
  StoreSpec spec;
  spec.spaces.push_back(SpaceSpec{.gosid = kSpace, .revisions = {revision}});
  auto open = open_store(testing::build_store(spec));
  ASSERT_TRUE(open);

  Keep keep;
  std::uint64_t counter = 0;
  ExGuid previous = kFirstRevision;
  std::vector<std::size_t> full;
  // Each commit's base is the revision read back from the image before it.
  auto loaded = load_active_default_revision(open->revisions, kSpace);
  for (std::uint32_t k = 1; k <= 516; ++k) {
    ASSERT_TRUE(loaded) << k << ": " << loaded.error();
    std::vector<std::pair<ExGuid, StoredObject>> changes;
    changes.emplace_back(kC, plain_object(keep, {{PropertySpec::u32(kValue, k)}}, loaded->objects.at(kC).global_ids));
    auto done = commit(*open, kSpace, std::move(*loaded), counter, std::move(changes), Commit{.dependency = previous});
    ASSERT_TRUE(done) << k;
    counter = done->graph.refcount_updates;
    if (done->update.compact_all) full.push_back(k);

    const std::uint32_t transactions = open->store.header.cTransactionsInLog + 1;
    expect_only_patched(open->image, done->image, done->built.transaction);
    auto after = open_store(done->image);
    ASSERT_TRUE(after) << k;
    expect_same_state(done->built.state, after->state);
    EXPECT_EQ(after->store.header.cTransactionsInLog, transactions);
    if (transactions == 256) {
      // 255 further end entries follow the real one, in the slots after the recorded position.
      const WriteState& state = done->built.state;
      std::uint64_t stp = state.log_stp;
      std::uint64_t at = state.log_used;
      std::uint64_t capacity = (state.log_cb - 12) / 8 * 8;
      for (int filler = 0; filler < 255; ++filler) {
        if (at == capacity) {
          stp = load_u64(done->image.data() + stp + capacity);
          at = 0;
          capacity = 1008;
        }
        ASSERT_EQ(load_u32(done->image.data() + stp + at), 1u) << filler;
        at += 8;
      }
    }
    const ObjectSpace& space = after->revisions.object_spaces.at(kSpace);
    EXPECT_EQ(space.roles.at({ExGuid{}, 1}), done->rid);
    EXPECT_EQ(space.revisions.at(done->rid).dependency,
              done->update.compact_all ? std::nullopt : std::optional<ExGuid>(previous));
    auto read = load_active_default_revision(after->revisions, kSpace);
    ASSERT_TRUE(read) << k << ": " << read.error();
    EXPECT_EQ(load_u32(std::get<object_data::Plain>(read->objects.at(kC).data).bytes.data() + kValueAt), k);
    EXPECT_EQ(ref_counts(*read), (std::map<ExGuid, std::uint32_t>{{kA, 1}, {kC, 1}}));
    previous = done->rid;
    open = std::move(after);
    loaded = std::move(read);
  }
  EXPECT_EQ(full, (std::vector<std::size_t>{1, 513}));
}

// --- A table of contents: root R -> entries T1, T2 ---

const ExGuid kTocSpace = test_ex_guid(0x40);
const ExGuid kR = test_ex_guid(0x4A);
const ExGuid kT1 = test_ex_guid(0x4B);
const ExGuid kT2 = test_ex_guid(0x4C);
const ExGuid kT3 = test_ex_guid(0x45);  // added; sorts first

Bytes toc_image() {
  RevisionSpec revision;
  revision.rid = kFirstRevision;
  revision.objects.push_back(ObjectSpec{.id = kR, .properties = {{PropertySpec::objects(kRefs, {kT1, kT2})}}});
  revision.objects.push_back(ObjectSpec{.id = kT1, .properties = {{PropertySpec::u32(kValue, 1)}}});
  revision.objects.push_back(ObjectSpec{.id = kT2, .properties = {{PropertySpec::u32(kValue, 2)}}});
  StoreSpec spec;
  spec.toc = true;
  spec.spaces.push_back(SpaceSpec{.gosid = kTocSpace, .revisions = {revision}});
  return testing::build_store(spec);
}

std::vector<ExGuid> object_references_of(const StoredObject& object) {
  auto references = resolve_property_references(object);
  EXPECT_TRUE(references) << references.error();
  return references ? references->objects : std::vector<ExGuid>{};
}

TEST(CommitToc, ChangedAndAddedEntriesReadBackThroughTheNewTable) {
  auto open = open_store(toc_image());
  ASSERT_TRUE(open);
  ASSERT_TRUE(open->state.toc);
  auto loaded = load_revision(open->revisions, kTocSpace, kFirstRevision);
  ASSERT_TRUE(loaded) << loaded.error();
  Keep keep;
  const SharedGlobalIdTable table = loaded->objects.at(kR).global_ids;
  const SharedGlobalIdTable with_t3 = extended(*table, {kT3.guid});
  std::vector<std::pair<ExGuid, StoredObject>> changes;
  changes.emplace_back(kT3, plain_object(keep, {{PropertySpec::u32(kValue, 3)}}, with_t3));
  changes.emplace_back(kR, plain_object(keep, {{PropertySpec::objects(kRefs, {kT1, kT2, kT3})}}, with_t3));
  changes.emplace_back(kT1, plain_object(keep, {{PropertySpec::u32(kValue, 10)}}, table));
  auto done = commit(*open, kTocSpace, *loaded, 1, std::move(changes),
                     Commit{.dependency = kFirstRevision, .new_objects = {kT3}});
  ASSERT_TRUE(done);
  expect_only_patched(open->image, done->image, done->built.transaction);
  auto after = open_store(done->image);
  ASSERT_TRUE(after);
  expect_same_state(done->built.state, after->state);
  auto read = load_revision(after->revisions, kTocSpace, done->rid);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(ref_counts(*read), (std::map<ExGuid, std::uint32_t>{{kT3, 1}, {kR, 1}, {kT1, 1}, {kT2, 1}}));
  EXPECT_EQ(object_references_of(read->objects.at(kR)), (std::vector<ExGuid>{kT1, kT2, kT3}));
  // One table for the revision, its GUIDs in byte order from 0.
  const std::vector<GlobalIdTable::Entry> renumbered{{0, kT3.guid}, {1, kR.guid}, {2, kT1.guid}, {3, kT2.guid}};
  EXPECT_EQ(entries_of(read->objects.at(kR)), renumbered);
  EXPECT_EQ(entries_of(read->objects.at(kT1)), renumbered);
  EXPECT_EQ(load_u32(std::get<object_data::Plain>(read->objects.at(kT1).data).bytes.data() + kValueAt), 10u);
  // T2 was not declared again.
  EXPECT_EQ(entries_of(read->objects.at(kT2)), entries_of(loaded->objects.at(kT2)));
  EXPECT_TRUE(recount_object_references(*read));
}

// Two log entries per commit walk the entries across fragment boundaries, where the last slot of each
// fragment is left out of the CRC.
TEST(CommitToc, SuccessiveCommitsAcrossLogFragments) {
  auto open = open_store(toc_image());
  ASSERT_TRUE(open);
  Keep keep;
  std::uint64_t counter = 1;
  ExGuid previous = kFirstRevision;
  std::set<std::uint64_t> fragments;
  for (std::uint32_t k = 1; k <= 130; ++k) {
    auto loaded = load_active_default_revision(open->revisions, kTocSpace);
    ASSERT_TRUE(loaded) << k << ": " << loaded.error();
    std::vector<std::pair<ExGuid, StoredObject>> changes;
    changes.emplace_back(kT2, plain_object(keep, {{PropertySpec::u32(kValue, k)}}, loaded->objects.at(kT2).global_ids));
    auto done =
        commit(*open, kTocSpace, std::move(*loaded), counter, std::move(changes), Commit{.dependency = previous});
    ASSERT_TRUE(done) << k;
    counter = done->graph.refcount_updates;
    expect_only_patched(open->image, done->image, done->built.transaction);
    auto after = open_store(done->image);
    ASSERT_TRUE(after) << k;
    expect_same_state(done->built.state, after->state);
    fragments.insert(after->state.log_stp);
    auto read = load_active_default_revision(after->revisions, kTocSpace);
    ASSERT_TRUE(read) << k << ": " << read.error();
    EXPECT_EQ(load_u32(std::get<object_data::Plain>(read->objects.at(kT2).data).bytes.data() + kValueAt), k);
    previous = done->rid;
    open = std::move(after);
  }
  EXPECT_GE(fragments.size(), 3u);
}

// --- Building: the log, the header and their limits ---

// A hand-made state of a 4096-byte image whose last log fragment is (2048, 1024) with `used` bytes.
WriteState log_state(std::uint64_t used, bool toc) {
  WriteState state;
  state.length = 4096;
  state.log_stp = 2048;
  state.log_cb = 1024;
  state.log_used = used;
  state.log_crc = 0x12345678;
  state.last_list_id = 0x20;
  state.toc = toc;
  state.header[header_offset::cTransactionsInLog] = 3;
  state.header[header_offset::nFileVersionGeneration] = 7;
  state.root_list = ListTail{1024, 64, 0x10, 1, 2, 1060};
  return state;
}

// A writer that wrote one list (one log entry for it).
StoreWriter one_list(const WriteState& state) {
  StoreWriter writer(state);
  auto node = encode_file_node(0x01C, {}, {});
  EXPECT_TRUE(node);
  EXPECT_TRUE(start_file_node_list(writer, std::vector<EncodedNode>{*node}));
  return writer;
}

const RandomSource kFixedGuids = [] {
  auto next = std::make_shared<std::uint8_t>(0x80);
  return [next]() -> Result<Guid> { return test_guid((*next)++); };
}();

Bytes entry(std::uint32_t src, std::uint32_t value) { return ByteWriter().u32(src).u32(value).data; }

TEST(CommitBuild, EntriesFillTheLastFragmentThenNewOnes) {
  struct Case {
    const char* name;
    std::uint64_t used;
    bool toc;
    bool new_fragment;  // the end entry lands in a new fragment
  };
  for (const Case& c :
       {Case{"both fit, ending the fragment full", 992, false, false}, Case{"one slot left", 1000, false, true},
        Case{"full already", 1008, false, true}, Case{"table of contents, both fit", 992, true, false},
        Case{"table of contents, one slot left", 1000, true, true}}) {
    SCOPED_TRACE(c.name);
    const WriteState state = log_state(c.used, c.toc);
    auto built = build_transaction(one_list(state), kFixedGuids);
    ASSERT_TRUE(built) << built.error();
    ASSERT_TRUE(*built);
    const Transaction& t = (*built)->transaction;
    const WriteState& after = (*built)->state;

    // The running CRC takes the list entry, then the end entry, leaving out any entry that lands in the
    // last slot of a .onetoc2 fragment.
    const Bytes list_entry = entry(0x21, 1);
    const bool list_in_last_slot = c.used == 1000;
    std::uint32_t crc = state.log_crc;
    if (!(c.toc && list_in_last_slot)) crc = store_crc_update(crc, list_entry, c.toc);
    const Bytes end_entry = entry(1, c.toc ? crc : crc ^ 0xFFFFFFFFu);
    const bool end_in_last_slot = c.used == 992;
    if (!(c.toc && end_in_last_slot)) crc = store_crc_update(crc, end_entry, c.toc);
    EXPECT_EQ(after.log_crc, crc);

    Bytes entries = list_entry;
    entries.insert(entries.end(), end_entry.begin(), end_entry.end());
    std::vector<Patch> expected;
    const std::uint64_t in_old = std::min<std::uint64_t>(1008 - c.used, 16);
    if (in_old > 0) expected.push_back({2048 + c.used, Bytes(entries.begin(), entries.begin() + in_old)});
    if (c.new_fragment) {
      expected.push_back({2048 + 1008, ByteWriter().u64(after.log_stp).u32(1024).data});
      EXPECT_EQ(after.log_cb, 1024u);
      EXPECT_EQ(after.log_used, 16 - in_old);
      const Bytes fragment(t.append.begin() + (after.log_stp - 4096), t.append.begin() + (after.log_stp - 4096) + 1024);
      EXPECT_EQ(Bytes(fragment.begin(), fragment.begin() + (16 - in_old)),
                Bytes(entries.begin() + in_old, entries.end()));
      EXPECT_EQ(load_u64(fragment.data() + 1008), kNilStp);
      EXPECT_EQ(load_u32(fragment.data() + 1016), 0u);
    } else {
      EXPECT_EQ(after.log_stp, 2048u);
      EXPECT_EQ(after.log_used, 1008u);
    }
    EXPECT_EQ(t.patches, expected);
  }
}

TEST(CommitBuild, HeaderCountsAndIdentities) {
  const WriteState state = log_state(16, false);
  auto built = build_transaction(one_list(state), kFixedGuids);
  ASSERT_TRUE(built && *built);
  const Transaction& t = (*built)->transaction;
  EXPECT_EQ(t.base, Bytes(state.header.begin(), state.header.end()));
  EXPECT_EQ(t.length, 4096u);
  ASSERT_EQ(t.header.size(), kHeaderSize);
  Bytes expected(state.header.begin(), state.header.end());
  const auto put = [&](std::size_t at, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
  };
  put(header_offset::cTransactionsInLog, ByteWriter().u32(4).data);
  put(header_offset::cbExpectedFileLength, ByteWriter().u64(4096 + t.append.size()).data);
  put(header_offset::nFileVersionGeneration, ByteWriter().u64(8).data);
  Bytes file_version(t.header.begin() + header_offset::guidFileVersion,
                     t.header.begin() + header_offset::guidFileVersion + 16);
  Bytes deny(t.header.begin() + header_offset::guidDenyReadFileVersion,
             t.header.begin() + header_offset::guidDenyReadFileVersion + 16);
  EXPECT_NE(file_version, deny);
  put(header_offset::guidFileVersion, file_version);
  put(header_offset::guidDenyReadFileVersion, deny);
  EXPECT_EQ(t.header, expected);
  EXPECT_EQ(Bytes((*built)->state.header.begin(), (*built)->state.header.end()), t.header);
  EXPECT_EQ((*built)->state.length, 4096 + t.append.size());

  // At 256 transactions, 255 filler end entries follow the real one, past the recorded position.
  WriteState at_255 = state;
  at_255.header[header_offset::cTransactionsInLog] = 255;
  auto filled = build_transaction(one_list(at_255), kFixedGuids);
  ASSERT_TRUE(filled && *filled);
  EXPECT_EQ(load_u32((*filled)->transaction.header.data() + header_offset::cTransactionsInLog), 256u);
  // 257 entries: 124 fill the old fragment, 126 a new one, 7 a second; the real end entry is the second.
  const Transaction& t_256 = (*filled)->transaction;
  EXPECT_EQ((*filled)->state.log_stp, 2048u);
  EXPECT_EQ((*filled)->state.log_used, 16u + 16);
  ASSERT_EQ(t_256.patches.size(), 2u);
  EXPECT_EQ(t_256.patches[0].offset, 2048u + 16);
  EXPECT_EQ(t_256.patches[0].bytes.size(), 992u);
  EXPECT_EQ(t_256.patches[1].offset, 2048u + 1008);
  ASSERT_EQ(t_256.append.size(), 40u + 2 * 1024);
  const std::uint8_t* second = t_256.append.data() + 40 + 1024;
  EXPECT_EQ(load_u64(t_256.append.data() + 40 + 1008), 4096u + 40 + 1024);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(load_u32(second + 8 * i), 1u);
  EXPECT_EQ(load_u32(second + 8 * 7), 0u);
}

TEST(CommitBuild, NothingToCommitAndTheLastTransaction) {
  // No list written: no transaction.
  auto nothing = build_transaction(StoreWriter(log_state(16, false)), kFixedGuids);
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);

  WriteState state = log_state(16, false);
  std::fill_n(state.header.begin() + header_offset::cTransactionsInLog, 4, 0xFF);
  state.header[header_offset::cTransactionsInLog] = 0xFE;
  auto last = build_transaction(one_list(state), kFixedGuids);
  ASSERT_TRUE(last && *last);
  EXPECT_EQ(load_u32((*last)->transaction.header.data() + header_offset::cTransactionsInLog), 0xFFFFFFFFu);
  EXPECT_EQ(build_transaction(one_list((*last)->state), kFixedGuids).error(),
            (Error{0, "Transaction counter is exhausted"}));
}

TEST(CommitBuild, Failures) {
  struct Case {
    const char* name;
    std::function<void(WriteState&, StoreWriter&)> breaking;
    Error error;
  };
  const std::vector<Case> cases{
      {"transaction counter",
       [](WriteState& s, StoreWriter&) { std::fill_n(s.header.begin() + 96, 4, 0xFF); },
       {0, "Transaction counter is exhausted"}},
      {"node count",
       [](WriteState&, StoreWriter& w) {
         w.list_counts.push_back({0x30, 0x100000000ull});
       },
       {0, "File-node count exceeds the format limit"}},
      {"fragment under 12 bytes",
       [](WriteState& s, StoreWriter&) { s.log_cb = 11; },
       {2048, "Transaction fragment has no room for continuation"}},
      {"used past the capacity",
       [](WriteState& s, StoreWriter&) { s.log_used = 1016; },
       {2048, "Transaction fragment has no room for continuation"}},
      {"random source", [](WriteState&, StoreWriter&) {}, {0, "System random source failed"}},
      {"generation counter",
       [](WriteState& s, StoreWriter&) { std::fill_n(s.header.begin() + 228, 8, 0xFF); },
       {0, "File generation counter is exhausted"}},
      {"root list continuation",
       [](WriteState& s, StoreWriter& w) {
         s.root_list.next_sequence = 0xFFFFFFFF;
         w.root_additions.push_back(ByteWriter().u32(0x80001004).data);
       },
       {0, "File-node fragment sequences are exhausted"}},
  };
  const RandomSource broken = []() -> Result<Guid> { return fail("System random source failed", 0); };
  for (const Case& c : cases) {
    WriteState state = log_state(16, false);
    StoreWriter probe(state);
    c.breaking(state, probe);
    StoreWriter writer = one_list(state);
    writer.list_counts.insert(writer.list_counts.end(), probe.list_counts.begin(), probe.list_counts.end());
    writer.root_additions = probe.root_additions;
    auto built =
        build_transaction(std::move(writer), std::string_view(c.name) == "random source" ? broken : kFixedGuids);
    ASSERT_FALSE(built) << c.name;
    EXPECT_EQ(built.error(), c.error) << c.name;
  }
}

// --- Applying ---

struct SmallTransaction {
  Bytes image;
  Transaction transaction;
};

SmallTransaction small_transaction() {
  SmallTransaction s;
  s.image.assign(2000, 0);
  for (std::size_t i = 0; i < s.image.size(); ++i) s.image[i] = static_cast<std::uint8_t>(i * 7);
  s.transaction.base.assign(s.image.begin(), s.image.begin() + kHeaderSize);
  s.transaction.length = s.image.size();
  s.transaction.append = {1, 2, 3, 4, 5, 6, 7, 8};
  s.transaction.patches = {{1500, {0xAA, 0xBB}}, {1501, {0xCC}}, {2004, {0xDD, 0xEE, 0xFF, 0x11}}};
  s.transaction.header.assign(kHeaderSize, 0x5C);
  return s;
}

TEST(CommitApply, AppendsThenPatchesThenTheHeader) {
  SmallTransaction s = small_transaction();
  Bytes expected = s.image;
  expected.insert(expected.end(), {1, 2, 3, 4, 0xDD, 0xEE, 0xFF, 0x11});
  expected[1500] = 0xAA;
  expected[1501] = 0xCC;  // the later patch wins
  std::fill_n(expected.begin(), kHeaderSize, 0x5C);

  auto copy = image_after(s.image, &s.transaction);
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(*copy, expected);
  auto unchanged = image_after(s.image, nullptr);
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(*unchanged, s.image);

  Bytes image = s.image;
  ASSERT_TRUE(apply_transaction(s.transaction, image));
  EXPECT_EQ(image, expected);
  // The image is no longer the base: applying again changes nothing.
  EXPECT_EQ(apply_transaction(s.transaction, image).error(), (Error{0, "The image is not this transaction's base"}));
  EXPECT_EQ(image, expected);

  const auto writes = transaction_writes(s.transaction);
  ASSERT_EQ(writes.size(), 5u);
  EXPECT_EQ(writes[0].offset, 0u);
  EXPECT_EQ(writes[0].bytes.data(), s.transaction.header.data());
  EXPECT_EQ(writes[1].offset, 2000u);
  EXPECT_EQ(writes[1].bytes.data(), s.transaction.append.data());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(writes[2 + i].offset, s.transaction.patches[i].offset);
    EXPECT_EQ(vec(writes[2 + i].bytes), s.transaction.patches[i].bytes);
  }
}

TEST(CommitApply, RefusedTransactionsLeaveTheImageUntouched) {
  struct Case {
    const char* name;
    std::function<void(Transaction&, Bytes&)> breaking;
    const char* message;
  };
  const std::vector<Case> cases{
      {"image of 1023 bytes", [](Transaction&, Bytes& image) { image.resize(1023); },
       "Truncated revision-store header"},
      {"longer image", [](Transaction&, Bytes& image) { image.push_back(0); },
       "The image is not this transaction's base"},
      {"other header", [](Transaction&, Bytes& image) { image[500] ^= 1; }, "The image is not this transaction's base"},
      {"base of 1023 bytes", [](Transaction& t, Bytes&) { t.base.pop_back(); },
       "The image is not this transaction's base"},
      {"header of 1025 bytes", [](Transaction& t, Bytes&) { t.header.push_back(0); },
       "Transaction header is not 1024 bytes long"},
      {"empty header", [](Transaction& t, Bytes&) { t.header.clear(); }, "Transaction header is not 1024 bytes long"},
      {"patch one byte past the end",
       [](Transaction& t, Bytes&) {
         t.patches.push_back(Patch{2005, {1, 2, 3, 4}});
       },
       "Transaction patch lies outside the image"},
      {"patch starting past the end",
       [](Transaction& t, Bytes&) {
         t.patches.push_back(Patch{2009, {}});
       },
       "Transaction patch lies outside the image"},
      {"patch whose end overflows",
       [](Transaction& t, Bytes&) {
         t.patches.push_back(Patch{0xFFFFFFFFFFFFFFFFull, {1}});
       },
       "Transaction patch lies outside the image"},
      {"patch far away",
       [](Transaction& t, Bytes&) {
         t.patches.insert(t.patches.begin(), Patch{std::uint64_t{1} << 40, {1}});
       },
       "Transaction patch lies outside the image"},
  };
  for (const Case& c : cases) {
    SmallTransaction s = small_transaction();
    c.breaking(s.transaction, s.image);
    const Bytes before = s.image;
    auto applied = apply_transaction(s.transaction, s.image);
    ASSERT_FALSE(applied) << c.name;
    EXPECT_EQ(applied.error(), (Error{0, c.message})) << c.name;
    EXPECT_EQ(s.image, before) << c.name;
    EXPECT_EQ(image_after(before, &s.transaction).error(), (Error{0, c.message})) << c.name;
  }
  // A patch that ends exactly at the end of the appended bytes fits, and an empty one there too.
  SmallTransaction s = small_transaction();
  s.transaction.patches.push_back({2006, {9, 9}});
  s.transaction.patches.push_back({2008, {}});
  EXPECT_TRUE(apply_transaction(s.transaction, s.image));
}

// --- Embedded payloads ---

// Stands in for a section key: "encrypts" by inverting every byte.
class InvertingProtection : public RevisionProtection {
 public:
  Result<Bytes> encrypt_object_data(ByteView plain) const override {
    if (refuse) return fail("The password did not match the section verifier", 0);
    Bytes out(plain.begin(), plain.end());
    for (auto& b : out) b = static_cast<std::uint8_t>(~b);
    return out;
  }
  // Payloads are "encrypted" apart from property sets, so that a writer taking the wrong one shows.
  Result<Bytes> encrypt_payload_data(ByteView plain) const override {
    auto out = encrypt_object_data(plain);
    if (out) out->insert(out->begin(), 0xF1);
    return out;
  }
  std::optional<ByteView> protected_stored_form(ByteView) const override { return std::nullopt; }
  ChunkRef key_data_reference() const override { return {}; }
  bool refuse = false;
};

using testing::ZeroMapping;

TEST(CommitPayloads, ObjectsNodesAndTheirList) {
  WriteState state = log_state(16, false);
  StoreWriter writer(state);
  const Bytes first{1, 2, 3, 4, 5};
  const Bytes second(12, 0xAB);
  const std::vector<FilePayload> payloads{{test_guid(0x61), first}, {test_guid(0x62), second}};
  InvertingProtection key;
  auto stored = write_file_data_objects(writer, payloads, &key);
  ASSERT_TRUE(stored) << stored.error();
  ASSERT_EQ(stored->size(), 2u);

  ASSERT_TRUE(writer.state.file_data_list);
  const ListTail& tail = *writer.state.file_data_list;
  EXPECT_EQ(tail.count, 2u);
  ASSERT_EQ(writer.root_additions.size(), 1u);
  EXPECT_EQ(load_u32(writer.root_additions[0].data()) & 0x3FF, 0x090u);
  auto envelope = parse_fragment_envelope(ByteView(writer.append).subspan(tail.stp - 4096), tail.cb, tail.stp);
  ASSERT_TRUE(envelope);
  StoreCursor cursor(envelope->nodes, envelope->nodes_offset);
  std::vector<FileNode> nodes;
  ASSERT_TRUE(decode_file_nodes(cursor, 2, nodes));
  ASSERT_EQ(nodes.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(nodes[i].id, 0x094);
    EXPECT_EQ(vec(nodes[i].body), vec(payloads[i].guid.bytes));
    const ByteView chunk = ByteView(writer.append).subspan(nodes[i].reference.stp - 4096, nodes[i].reference.cb);
    EXPECT_EQ(chunk.size() % 8, 0u);
    auto data = read_file_data_object(chunk, nodes[i].reference.stp);
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(vec(*data), *key.encrypt_payload_data(payloads[i].bytes));
    // Where the data went, and the ciphertext kept beside the append buffer.
    const StoredPayload& placed = (*stored)[i];
    EXPECT_EQ(placed.data.stp, nodes[i].reference.stp + kFileDataObjectDataAt);
    EXPECT_EQ(vec(ByteView(writer.append).subspan(placed.data.stp - 4096, placed.data.cb)), vec(*data));
    EXPECT_EQ(vec(placed.bytes), vec(*data));
    EXPECT_NE(placed.owner, nullptr);
  }

  // A known list is extended; a payload stored in the clear is placed as it is, its own bytes (and owner)
  // given back; no payloads write nothing.
  auto owner = std::make_shared<const Bytes>(second);
  const std::vector<FilePayload> owned{{test_guid(0x63), *owner, owner}};
  auto clear = write_file_data_objects(writer, owned, nullptr);
  ASSERT_TRUE(clear) << clear.error();
  ASSERT_EQ(clear->size(), 1u);
  EXPECT_EQ((*clear)[0].bytes.data(), owner->data());
  EXPECT_EQ((*clear)[0].owner, owner);
  EXPECT_EQ(vec(ByteView(writer.append).subspan((*clear)[0].data.stp - 4096, (*clear)[0].data.cb)), second);
  EXPECT_EQ(writer.state.file_data_list->count, 3u);
  EXPECT_EQ(writer.root_additions.size(), 1u);
  const std::size_t lists = writer.list_counts.size();
  const std::size_t appended = writer.append.size();
  ASSERT_TRUE(write_file_data_objects(writer, {}, nullptr));
  EXPECT_EQ(writer.list_counts.size(), lists);
  EXPECT_EQ(writer.append.size(), appended);
}

TEST(CommitPayloads, Failures) {
  const Bytes bytes{1};
  const std::vector<FilePayload> one{{test_guid(0x61), bytes}};
  StoreWriter toc(log_state(16, true));
  EXPECT_EQ(write_file_data_objects(toc, one, nullptr).error(), (Error{0, "Embedded payloads require a section file"}));

  StoreWriter writer(log_state(16, false));
  InvertingProtection refusing;
  refusing.refuse = true;
  EXPECT_EQ(write_file_data_objects(writer, one, &refusing).error(),
            (Error{0, "The password did not match the section verifier"}));

  // 36 header bytes, the data and 16 footer bytes would make 2^32.
  const ZeroMapping huge((std::size_t{1} << 32) - 52);
  const std::vector<FilePayload> too_large{{test_guid(0x61), huge.view()}};
  EXPECT_EQ(write_file_data_objects(writer, too_large, nullptr).error(),
            (Error{0, "Chunk exceeds the encoded length limit"}));
  EXPECT_TRUE(writer.append.empty());
}

}  // namespace commit_test
}  // namespace
}  // namespace onestore
