// Reachability, reference counts and their incremental update over hand-built revisions, and the check
// of references between object spaces over built stores.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace objects_graph_test {

namespace tb = onestore::testing;

constexpr std::uint32_t kPlainJcid = 0x00020001;
constexpr std::uint32_t kReadOnlyJcid = 0x00120001;
constexpr std::uint32_t kOtherReadOnlyJcid = 0x00120002;

ExGuid id(std::uint8_t a) { return tb::test_ex_guid(a); }

const ExGuid kR = id(1);
const ExGuid kA = id(2);
const ExGuid kB = id(3);
const ExGuid kC = id(4);
const ExGuid kX = id(5);
const ExGuid kY = id(6);
const ExGuid kN = id(7);
const ExGuid kQ = id(8);
const ExGuid kU = id(9);
const ExGuid kZ = id(50);  // a GUID that no table of these tests holds

std::shared_ptr<const GlobalIdTable> table_of(std::vector<std::pair<std::uint32_t, std::uint8_t>> entries) {
  std::vector<GlobalIdTable::Entry> list;
  for (auto [index, a] : entries) list.emplace_back(index, tb::test_guid(a));
  return std::make_shared<const GlobalIdTable>(std::move(list));
}

tb::CompactIdMap ids_of(const GlobalIdTable& table) {
  tb::CompactIdMap ids;
  for (const auto& [index, guid] : table.entries()) ids.emplace(guid, index);
  return ids;
}

// Objects of hand-built revisions: property-set bytes made by the test encoder and kept alive here,
// resolved through one shared table that maps index a to test GUID a.
class Objects {
 public:
  Objects() {
    std::vector<std::pair<std::uint32_t, std::uint8_t>> entries;
    for (std::uint8_t a = 1; a <= 40; ++a) entries.emplace_back(a, a);
    table = table_of(entries);
    ids = ids_of(*table);
  }

  StoredObject object(const tb::PropertySetSpec& spec, std::uint32_t ref_count, std::uint32_t jcid = kPlainJcid,
                      SharedGlobalIdTable under = nullptr, const tb::CompactIdMap* encode_ids = nullptr) {
    if (!under) under = table;
    const tb::CompactIdMap own = ids_of(*under);
    return plain(tb::encode_property_set(spec, encode_ids ? *encode_ids : own), ref_count, jcid, under);
  }

  // An object whose one property references `refs` in order, duplicates kept.
  StoredObject node(std::vector<ExGuid> refs, std::uint32_t ref_count, std::uint32_t jcid = kPlainJcid,
                    SharedGlobalIdTable under = nullptr, const tb::CompactIdMap* encode_ids = nullptr) {
    return object({{tb::PropertySpec::objects(1, std::move(refs))}}, ref_count, jcid, std::move(under), encode_ids);
  }

  StoredObject plain(std::vector<std::uint8_t> bytes, std::uint32_t ref_count, std::uint32_t jcid = kPlainJcid,
                     SharedGlobalIdTable under = nullptr) {
    const auto& kept = storage_.emplace_back(std::move(bytes));
    return StoredObject{object_data::Plain{kept}, under ? under : table, jcid, ref_count};
  }

  StoredObject encrypted(std::uint32_t ref_count) {
    const auto& kept = storage_.emplace_back(std::vector<std::uint8_t>(16, 0xEE));
    return StoredObject{object_data::Encrypted{kept}, table, kPlainJcid, ref_count};
  }

  SharedGlobalIdTable table;
  tb::CompactIdMap ids;

 private:
  std::deque<std::vector<std::uint8_t>> storage_;
};

struct Decl {
  ExGuid id;
  std::vector<ExGuid> refs;
  std::uint32_t ref_count = 0;
};

LoadedRevision revision(Objects& objects, std::map<std::uint32_t, ExGuid> roots, const std::vector<Decl>& decls) {
  LoadedRevision r;
  r.roots = std::move(roots);
  for (const Decl& d : decls) r.objects.emplace(d.id, objects.node(d.refs, d.ref_count));
  return r;
}

using Changes = std::vector<std::pair<ExGuid, StoredObject>>;

// The counts an update leaves must be those a full recount finds (which also checks the stored cRef of
// every reachable object), and its index and roots those a fresh preparation builds.
void expect_consistent(const ObjectGraph& graph) {
  auto recount = recount_object_references(graph.revision);
  ASSERT_TRUE(recount) << recount.error();
  EXPECT_EQ(*recount, graph.counts);
  auto fresh = prepare_object_graph(graph.revision, 1);
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ(fresh->read_only_index, graph.read_only_index);
  EXPECT_EQ(fresh->counted_roots, graph.counted_roots);
}

std::uint32_t ref_count(const ObjectGraph& graph, const ExGuid& object) {
  return graph.revision.objects.at(object).ref_count;
}

// --- Full recount ---

TEST(ObjectGraphRecount, CountsEveryReferenceAndEveryRoleRoot) {
  Objects o;
  // R references A twice; C is the root of role 2 and referenced by B. U is unreachable and unreadable.
  LoadedRevision rev = revision(o, {{1, kR}, {2, kC}},
                                {{kR, {kA, kA, kB}, 1}, {kA, {}, 2}, {kB, {kC}, 1}, {kC, {}, 2}});
  rev.objects.emplace(kU, o.plain({1, 2, 3}, 7));
  rev.objects.emplace(kY, o.encrypted(0));

  auto counts = recount_object_references(rev);
  ASSERT_TRUE(counts) << counts.error();
  EXPECT_EQ(*counts, (std::map<ExGuid, std::uint32_t>{{kR, 1}, {kA, 2}, {kB, 1}, {kC, 2}}));
  auto ids = reachable_object_ids(rev);
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(*ids, (std::vector<ExGuid>{kR, kA, kB, kC}));
}

TEST(ObjectGraphRecount, RevisionWithoutRolesReachesNothing) {
  Objects o;
  LoadedRevision rev = revision(o, {}, {{kA, {kB}, 3}});
  rev.objects.emplace(kU, o.plain({1, 2, 3}, 0));
  auto counts = recount_object_references(rev);
  ASSERT_TRUE(counts) << counts.error();
  EXPECT_TRUE(counts->empty());
  auto ids = reachable_object_ids(rev);
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_TRUE(ids->empty());
}

TEST(ObjectGraphRecount, Failures) {
  Objects o;
  tb::CompactIdMap with_z = o.ids;
  with_z.emplace(kZ.guid, 50);

  struct Case {
    const char* name;
    LoadedRevision revision;
    Error expected;
  };
  std::vector<Case> cases;
  cases.push_back({"two roles name one root", revision(o, {{1, kR}, {2, kR}}, {{kR, {}, 2}}),
                   {0, "Object is the root of multiple roles"}});
  cases.push_back({"undeclared root", revision(o, {{1, kR}}, {}), {0, "Reachable object has no declaration"}});
  cases.push_back({"reference to an undeclared object", revision(o, {{1, kR}}, {{kR, {kA}, 1}}),
                   {0, "Reachable object has no declaration"}});
  cases.push_back({"object references itself", revision(o, {{1, kR}}, {{kR, {kA}, 1}, {kA, {kA}, 2}}),
                   {0, "Object references form a cycle"}});
  cases.push_back({"root references itself", revision(o, {{1, kR}}, {{kR, {kR}, 2}}),
                   {0, "Object references form a cycle"}});
  cases.push_back({"two objects refer to each other",
                   revision(o, {{1, kR}}, {{kR, {kA}, 1}, {kA, {kB}, 2}, {kB, {kA}, 1}}),
                   {0, "Object references form a cycle"}});
  cases.push_back({"stored count one below the references", revision(o, {{1, kR}}, {{kR, {kA, kA}, 1}, {kA, {}, 1}}),
                   {0, "Stored object reference count disagrees with the reachable graph"}});
  cases.push_back({"stored root count without its role share", revision(o, {{1, kR}}, {{kR, {}, 0}}),
                   {0, "Stored object reference count disagrees with the reachable graph"}});
  {
    LoadedRevision r = revision(o, {{1, kR}}, {});
    r.objects.emplace(kR, o.plain({1, 2, 3}, 1));
    cases.push_back({"malformed property set", std::move(r), {0, "Truncated structure"}});
  }
  {
    LoadedRevision r = revision(o, {{1, kR}}, {{kA, {}, 1}});
    r.objects.emplace(kR, o.node({kA, kZ}, 1, kPlainJcid, nullptr, &with_z));
    cases.push_back({"CompactID outside the object's table", std::move(r),
                     {4, "Compact ID refers to a missing global ID"}});
  }
  {
    LoadedRevision r = revision(o, {{1, kR}}, {});
    r.objects.emplace(kR, o.encrypted(1));
    cases.push_back({"encrypted reachable object", std::move(r), {0, "Encrypted property references are unavailable"}});
  }

  for (const Case& c : cases) {
    auto counts = recount_object_references(c.revision);
    ASSERT_FALSE(counts) << c.name;
    EXPECT_EQ(counts.error(), c.expected) << c.name << ": " << counts.error();
    auto ids = reachable_object_ids(c.revision);
    ASSERT_FALSE(ids) << c.name;
    EXPECT_EQ(ids.error(), c.expected) << c.name;
  }
}

// --- Preparation ---

TEST(ObjectGraphPrepare, CounterZeroTakesNoCounts) {
  Objects o;
  // Stored counts that a recount would refuse: nothing is counted, so nothing is checked.
  LoadedRevision rev = revision(o, {{1, kR}}, {{kR, {kA}, 5}, {kA, {}, 9}});
  auto graph = prepare_object_graph(rev, 0);
  ASSERT_TRUE(graph) << graph.error();
  EXPECT_TRUE(graph->counts.empty());
  EXPECT_TRUE(graph->read_only_index.empty());
  EXPECT_TRUE(graph->counted_roots.empty());
  EXPECT_EQ(graph->refcount_updates, 0u);
  EXPECT_EQ(graph->revision.objects.size(), 2u);
  EXPECT_EQ(graph->revision.roots, rev.roots);
}

TEST(ObjectGraphPrepare, IndexesReachableReadOnlyObjectsByTypeAndBytes) {
  Objects o;
  const tb::PropertySetSpec five{{tb::PropertySpec::u32(2, 5)}};
  const tb::PropertySetSpec six{{tb::PropertySpec::u32(2, 6)}};
  const ExGuid p = id(10), q = id(11), s = id(12), t = id(13), v = id(14), f = id(15);
  LoadedRevision rev = revision(o, {{1, kR}}, {{kR, {p, q, s, t, f}, 1}});
  rev.objects.emplace(p, o.object(five, 1, kReadOnlyJcid));
  rev.objects.emplace(q, o.object(five, 1, kReadOnlyJcid));
  rev.objects.emplace(s, o.object(six, 1, kReadOnlyJcid));
  rev.objects.emplace(t, o.object(five, 1, kOtherReadOnlyJcid));
  rev.objects.emplace(v, o.object(five, 0, kReadOnlyJcid));  // unreachable
  rev.objects.emplace(f, StoredObject{object_data::FileData{}, o.table, 0x00180036, 1});

  auto graph = prepare_object_graph(std::move(rev), 7);
  ASSERT_TRUE(graph) << graph.error();
  const auto bytes_of = [&](const ExGuid& x) {
    ByteView b = std::get<object_data::Plain>(graph->revision.objects.at(x).data).bytes;
    return std::vector<std::uint8_t>(b.begin(), b.end());
  };
  decltype(ObjectGraph::read_only_index) expected;
  expected[kReadOnlyJcid][bytes_of(p)] = {p, q};
  expected[kReadOnlyJcid][bytes_of(s)] = {s};
  expected[kOtherReadOnlyJcid][bytes_of(t)] = {t};
  EXPECT_EQ(graph->read_only_index, expected);
  EXPECT_EQ(graph->counts.size(), 6u);
  EXPECT_EQ(graph->counted_roots, std::set<ExGuid>{kR});
  EXPECT_EQ(graph->refcount_updates, 7u);
}

TEST(ObjectGraphPrepare, RecountFailurePassesOn) {
  Objects o;
  auto graph = prepare_object_graph(revision(o, {{1, kR}}, {{kR, {kA}, 1}, {kA, {}, 2}}), 1);
  ASSERT_FALSE(graph);
  EXPECT_EQ(graph.error(), (Error{0, "Stored object reference count disagrees with the reachable graph"}));
}

// --- Incremental update ---

ObjectGraph prepared(LoadedRevision rev, std::uint64_t counter = 1) {
  auto graph = prepare_object_graph(std::move(rev), counter);
  EXPECT_TRUE(graph) << graph.error();
  return graph ? std::move(*graph) : ObjectGraph{};
}

TEST(ObjectGraphUpdate, MovedReferenceNeverTakesItsTargetThroughZero) {
  Objects o;
  ObjectGraph graph = prepared(revision(
      o, {{1, kR}}, {{kR, {kA, kB}, 1}, {kA, {kX}, 1}, {kB, {}, 1}, {kX, {kY}, 1}, {kY, {}, 1}}));
  Changes changes;
  changes.emplace_back(kA, o.node({}, 0));
  changes.emplace_back(kB, o.node({kX}, 0));

  auto update = count_object_references(graph, std::move(changes));
  ASSERT_TRUE(update) << update.error();
  EXPECT_EQ(update->changed, (std::set<ExGuid>{kA, kB}));
  // Y is not touched: X never lost its last reference, so its references were never counted down.
  EXPECT_EQ(update->touched, (std::set<ExGuid>{kA, kB, kX}));
  EXPECT_EQ(graph.counts.at(kX), 1u);
  EXPECT_EQ(ref_count(graph, kA), 1u);
  EXPECT_EQ(ref_count(graph, kB), 1u);
  expect_consistent(graph);
}

TEST(ObjectGraphUpdate, RemovedSubtreeFallsToZero) {
  Objects o;
  LoadedRevision rev = revision(o, {{1, kR}}, {{kR, {kA}, 1}, {kA, {kB, kC}, 1}, {kB, {kC}, 1}});
  rev.objects.emplace(kC, o.node({}, 2, kReadOnlyJcid));
  ObjectGraph graph = prepared(std::move(rev));
  ASSERT_EQ(graph.read_only_index.size(), 1u);
  Changes changes;
  changes.emplace_back(kR, o.node({}, 1));

  auto update = count_object_references(graph, std::move(changes));
  ASSERT_TRUE(update) << update.error();
  EXPECT_EQ(update->changed, (std::set<ExGuid>{kR, kA, kB, kC}));
  EXPECT_EQ(update->touched, (std::set<ExGuid>{kR, kA, kB, kC}));
  EXPECT_EQ(graph.counts, (std::map<ExGuid, std::uint32_t>{{kR, 1}}));
  for (const ExGuid& gone : {kA, kB, kC}) EXPECT_EQ(ref_count(graph, gone), 0u);
  EXPECT_TRUE(graph.read_only_index.empty());
  expect_consistent(graph);
}

TEST(ObjectGraphUpdate, AddedObjectIsCountedThroughItsParent) {
  Objects o;
  LoadedRevision rev = revision(o, {{1, kR}}, {{kR, {}, 1}});
  rev.objects.emplace(kA, o.node({}, 0, kReadOnlyJcid));  // declared, unreachable so far
  ObjectGraph graph = prepared(std::move(rev));
  Changes changes;
  changes.emplace_back(kR, o.node({kN}, 1));
  changes.emplace_back(kN, o.node({kA}, 0));

  auto update = count_object_references(graph, std::move(changes));
  ASSERT_TRUE(update) << update.error();
  EXPECT_EQ(update->changed, (std::set<ExGuid>{kR, kA, kN}));
  EXPECT_EQ(update->touched, (std::set<ExGuid>{kR, kA, kN}));
  EXPECT_EQ(ref_count(graph, kN), 1u);
  EXPECT_EQ(ref_count(graph, kA), 1u);
  EXPECT_EQ(graph.read_only_index.at(kReadOnlyJcid).begin()->second, std::set<ExGuid>{kA});
  expect_consistent(graph);
}

TEST(ObjectGraphUpdate, Failures) {
  Objects o;
  tb::CompactIdMap with_z = o.ids;
  with_z.emplace(kZ.guid, 50);
  // Holds A (at index 2) only: not every entry of the shared table, so references compare as identities.
  const auto narrow = table_of({{2, 2}});
  tb::CompactIdMap narrow_with_z = ids_of(*narrow);
  narrow_with_z.emplace(kZ.guid, 50);

  struct Case {
    const char* name;
    LoadedRevision revision;
    std::uint64_t counter;
    std::function<Changes()> changes;
    std::function<void(ObjectGraph&)> tweak;
    Error expected;
  };
  const std::vector<Case> cases = {
      {"added object nobody references", revision(o, {{1, kR}}, {{kR, {}, 1}}), 1,
       [&] { Changes c; c.emplace_back(kN, o.node({}, 0)); return c; }, nullptr,
       {0, "Edited object is not reachable in the resulting revision"}},
      {"replaced object cut off by the same commit", revision(o, {{1, kR}}, {{kR, {kA}, 1}, {kA, {}, 1}}), 1,
       [&] { Changes c; c.emplace_back(kR, o.node({}, 1)); c.emplace_back(kA, o.node({}, 1)); return c; }, nullptr,
       {0, "Edited object is not reachable in the resulting revision"}},
      {"two roles name one root", revision(o, {{1, kR}, {2, kR}}, {{kR, {}, 2}}), 0,
       [&] { Changes c; c.emplace_back(kR, o.node({}, 2)); return c; }, nullptr,
       {0, "Object is the root of multiple roles"}},
      {"new reference to an undeclared object", revision(o, {{1, kR}}, {{kR, {}, 1}}), 1,
       [&] { Changes c; c.emplace_back(kR, o.node({kA}, 1)); return c; }, nullptr,
       {0, "Reachable object has no declaration"}},
      {"count would pass the largest value", revision(o, {{1, kR}}, {{kR, {kA}, 1}, {kA, {}, 1}}), 1,
       [&] { Changes c; c.emplace_back(kR, o.node({kA, kA}, 1)); return c; },
       [](ObjectGraph& g) { g.counts[kA] = std::numeric_limits<std::uint32_t>::max(); },
       {0, "Object reference count overflows"}},
      {"stored CompactID missing from the shared table", revision(o, {{1, kR}}, {{kR, {}, 1}}), 1,
       [&] { Changes c; c.emplace_back(kR, o.node({kZ}, 1, kPlainJcid, nullptr, &with_z)); return c; }, nullptr,
       {0, "Compact ID refers to a missing global ID"}},
      {"reference missing from a narrower table", revision(o, {{1, kR}}, {{kR, {kA}, 1}, {kA, {}, 1}}), 1,
       [&] { Changes c; c.emplace_back(kR, o.node({kA, kZ}, 1, kPlainJcid, narrow, &narrow_with_z)); return c; },
       nullptr, {4, "Compact ID refers to a missing global ID"}},
      {"encrypted object becomes reachable", revision(o, {{1, kR}}, {{kR, {}, 1}}), 1,
       [&] {
         Changes c;
         c.emplace_back(kR, o.node({kY}, 1));
         return c;
       },
       [&](ObjectGraph& g) { g.revision.objects.emplace(kY, o.encrypted(0)); },
       {0, "Encrypted property references are unavailable"}},
      {"malformed replacement", revision(o, {{1, kR}}, {{kR, {kA}, 1}, {kA, {}, 1}}), 1,
       [&] { Changes c; c.emplace_back(kR, o.plain({1, 2, 3}, 1)); return c; }, nullptr,
       {0, "Truncated structure"}},
  };

  for (const Case& c : cases) {
    ObjectGraph graph = prepared(c.revision, c.counter);
    if (c.tweak) c.tweak(graph);
    auto update = count_object_references(graph, c.changes());
    ASSERT_FALSE(update) << c.name;
    EXPECT_EQ(update.error(), c.expected) << c.name << ": " << update.error();
  }
}

TEST(ObjectGraphUpdate, ReplacementUnderAnotherTable) {
  Objects o;
  // Every entry of the shared table and one more: CompactIDs keep their meaning.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> wider_entries;
  for (std::uint8_t a = 1; a <= 41; ++a) wider_entries.emplace_back(a, a);
  const auto wider = table_of(wider_entries);
  // Indices 2 and 3 swapped: the same stored bytes name other objects.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> swapped_entries{{1, 1}, {2, 3}, {3, 2}};
  const auto swapped = table_of(swapped_entries);
  // A at index 30: other bytes, the same objects.
  const auto moved = table_of({{1, 1}, {30, 2}});

  struct Case {
    const char* name;
    std::function<StoredObject()> replacement;
    std::set<ExGuid> touched;
    std::map<ExGuid, std::uint32_t> counts;
  };
  const std::vector<Case> cases = {
      {"wider table, one reference added", [&] { return o.node({kA, kB}, 1, kPlainJcid, wider); }, {kR, kB},
       {{kR, 1}, {kA, 1}, {kB, 1}}},
      {"swapped indices, same bytes", [&] { return o.node({kB}, 1, kPlainJcid, swapped); }, {kR, kA, kB},
       {{kR, 1}, {kB, 1}}},
      {"re-indexed table, same references", [&] { return o.node({kA}, 1, kPlainJcid, moved); }, {kR},
       {{kR, 1}, {kA, 1}}},
  };
  for (const Case& c : cases) {
    ObjectGraph graph = prepared(revision(o, {{1, kR}}, {{kR, {kA}, 1}, {kA, {}, 1}, {kB, {}, 0}}));
    Changes changes;
    changes.emplace_back(kR, c.replacement());
    auto update = count_object_references(graph, std::move(changes));
    ASSERT_TRUE(update) << c.name << ": " << update.error();
    EXPECT_EQ(update->touched, c.touched) << c.name;
    EXPECT_EQ(graph.counts, c.counts) << c.name;
    expect_consistent(graph);
  }
  // The swapped table's stored bytes are those of the original: only the table tells them apart.
  EXPECT_TRUE(std::ranges::equal(std::get<object_data::Plain>(o.node({kB}, 1, kPlainJcid, swapped).data).bytes,
                                 std::get<object_data::Plain>(o.node({kA}, 1).data).bytes));
}

TEST(ObjectGraphUpdate, RootGainedThatWasCountedGainsItsShare) {
  Objects o;
  ObjectGraph graph = prepared(revision(o, {{1, kR}}, {{kR, {kA}, 1}, {kA, {}, 1}}));
  graph.revision.roots[2] = kA;

  auto update = count_object_references(graph, {});
  ASSERT_TRUE(update) << update.error();
  EXPECT_EQ(graph.counts.at(kA), 2u);
  EXPECT_EQ(ref_count(graph, kA), 2u);
  EXPECT_EQ(update->changed, std::set<ExGuid>{kA});
  EXPECT_EQ(update->touched, std::set<ExGuid>{kA});
  EXPECT_EQ(graph.counted_roots, (std::set<ExGuid>{kR, kA}));
  expect_consistent(graph);
}

TEST(ObjectGraphUpdate, RootLostGivesUpItsShare) {
  Objects o;
  struct Case {
    const char* name;
    LoadedRevision revision;
    std::set<ExGuid> changed;
    std::map<ExGuid, std::uint32_t> counts;
  };
  const std::vector<Case> cases = {
      {"still referenced", revision(o, {{1, kR}, {2, kA}}, {{kR, {kA}, 1}, {kA, {}, 2}}), {kA},
       {{kR, 1}, {kA, 1}}},
      {"falls to zero with its subtree",
       revision(o, {{1, kR}, {2, kQ}}, {{kR, {kA}, 1}, {kA, {}, 1}, {kQ, {kX}, 1}, {kX, {}, 1}}), {kQ, kX},
       {{kR, 1}, {kA, 1}}},
  };
  for (const Case& c : cases) {
    ObjectGraph graph = prepared(c.revision);
    graph.revision.roots.erase(2);
    auto update = count_object_references(graph, {});
    ASSERT_TRUE(update) << c.name << ": " << update.error();
    EXPECT_EQ(update->changed, c.changed) << c.name;
    EXPECT_EQ(update->touched, c.changed) << c.name;
    EXPECT_EQ(graph.counts, c.counts) << c.name;
    for (const ExGuid& x : c.changed) {
      auto count = c.counts.find(x);
      EXPECT_EQ(ref_count(graph, x), count == c.counts.end() ? 0u : count->second) << c.name;
    }
    EXPECT_EQ(graph.counted_roots, std::set<ExGuid>{kR}) << c.name;
    expect_consistent(graph);
  }
}

TEST(ObjectGraphUpdate, RootsSwappingRolesChangeNothing) {
  Objects o;
  ObjectGraph graph = prepared(revision(o, {{1, kR}, {2, kA}}, {{kR, {}, 1}, {kA, {}, 1}}));
  graph.revision.roots = {{1, kA}, {2, kR}};
  auto update = count_object_references(graph, {});
  ASSERT_TRUE(update) << update.error();
  EXPECT_TRUE(update->changed.empty());
  EXPECT_TRUE(update->touched.empty());
  expect_consistent(graph);
}

TEST(ObjectGraphUpdate, FirstUpdateWithoutCountsCountsFromTheRoots) {
  Objects o;
  // A's stored count is one short; the first update counts the whole graph and sets it right.
  ObjectGraph graph =
      prepared(revision(o, {{1, kR}}, {{kR, {kA, kB}, 1}, {kA, {}, 1}, {kB, {kA}, 1}, {kU, {}, 4}}), 0);
  auto update = count_object_references(graph, {});
  ASSERT_TRUE(update) << update.error();
  EXPECT_TRUE(update->compact_all);
  EXPECT_EQ(update->touched, (std::set<ExGuid>{kR, kA, kB}));
  EXPECT_EQ(update->changed, std::set<ExGuid>{kA});
  EXPECT_EQ(graph.counts, (std::map<ExGuid, std::uint32_t>{{kR, 1}, {kA, 2}, {kB, 1}}));
  EXPECT_EQ(ref_count(graph, kU), 4u);  // never reached, never examined
  expect_consistent(graph);
}

TEST(ObjectGraphUpdate, CompactAllAtCounterZeroAndEvery512th) {
  Objects o;
  struct Case {
    std::uint64_t counter;
    bool compact_all;
    std::uint64_t after;
  };
  for (const Case& c : {Case{0, true, 1}, Case{1, false, 2}, Case{511, false, 512}, Case{512, true, 1}}) {
    ObjectGraph graph = prepared(revision(o, {{1, kR}}, {{kR, {}, 1}}), c.counter);
    auto update = count_object_references(graph, {});
    ASSERT_TRUE(update) << c.counter << ": " << update.error();
    EXPECT_EQ(update->compact_all, c.compact_all) << c.counter;
    EXPECT_EQ(graph.refcount_updates, c.after) << c.counter;
  }
}

// --- References between object spaces ---

struct OpenedStore {
  std::vector<std::uint8_t> image;
  RevisionStore store;
  Revisions revisions;
};

std::unique_ptr<OpenedStore> open_store(const tb::StoreSpec& spec) {
  auto opened = std::make_unique<OpenedStore>();
  opened->image = tb::build_store(spec);
  auto store = parse_store(opened->image);
  if (!store) {
    ADD_FAILURE() << "parse_store: " << store.error();
    return nullptr;
  }
  opened->store = std::move(*store);
  auto revisions = read_revisions(opened->store);
  if (!revisions) {
    ADD_FAILURE() << "read_revisions: " << revisions.error();
    return nullptr;
  }
  opened->revisions = std::move(*revisions);
  return opened;
}

const ExGuid kSpaceA = id(0x10);
const ExGuid kSpaceB = id(0x11);
const ExGuid kSpaceC = id(0x12);
const ExGuid kSpaceD = id(0x13);
const ExGuid kAbsentSpace = id(0x1F);
const ExGuid kContext = id(0x40);
const ExGuid kSpecialContext{guid_constant("{7111497F-1B6B-4209-9491-C98B04CF4C5A}"), 1};

tb::PropertySpec spaces(std::vector<ExGuid> targets) { return tb::PropertySpec::object_spaces(2, std::move(targets)); }
tb::PropertySpec space(ExGuid target) { return tb::PropertySpec::object_space(3, target); }
tb::PropertySpec context(ExGuid target) { return tb::PropertySpec::context(4, target); }
tb::PropertySpec contexts(std::vector<ExGuid> targets) { return tb::PropertySpec::contexts(5, std::move(targets)); }

// A revision whose one object, its root for role 1, carries `properties`.
tb::RevisionSpec rev(std::uint8_t rid, std::vector<tb::PropertySpec> properties, std::uint32_t role = 1,
                     ExGuid in_context = {}) {
  tb::RevisionSpec r;
  r.rid = id(rid);
  r.role = role;
  r.context = in_context;
  tb::ObjectSpec root;
  root.id = id(static_cast<std::uint8_t>(rid + 0x40));
  root.properties.properties = std::move(properties);
  r.objects.push_back(std::move(root));
  return r;
}

tb::SpaceSpec space_of(ExGuid gosid, std::vector<tb::RevisionSpec> revisions) {
  return tb::SpaceSpec{gosid, std::move(revisions), {}};
}

TEST(ObjectGraphSpaces, ChecksEveryRevisionNamedByRoles) {
  struct Case {
    const char* name;
    std::vector<tb::SpaceSpec> spaces;
    std::optional<Error> expected;  // nothing: the store passes
  };
  const Error cycle{0, "Object-space references form a cycle"};
  const Error own{0, "Object references its own object space"};
  const Error no_default{0, "Object space has no active default revision"};
  const Error no_context{0, "Context reference has no current revision"};

  tb::RevisionSpec unreachable_bad = rev(0x20, {});
  {
    tb::ObjectSpec stray;
    stray.id = id(0x70);
    stray.properties.properties = {space(kAbsentSpace), context(kContext)};
    unreachable_bad.objects.push_back(std::move(stray));
  }
  tb::RevisionSpec referenced_bad = rev(0x20, {tb::PropertySpec::object(1, id(0x71))});
  {
    tb::ObjectSpec child;
    child.id = id(0x71);
    child.properties.properties = {space(kSpaceA)};
    referenced_bad.objects.push_back(std::move(child));
  }
  tb::RevisionSpec encrypted = rev(0x20, {});
  encrypted.encrypted = true;
  encrypted.key = std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};

  const std::vector<Case> cases = {
      {"chain A to B to C",
       {space_of(kSpaceA, {rev(0x20, {space(kSpaceB)})}), space_of(kSpaceB, {rev(0x21, {spaces({kSpaceC})})}),
        space_of(kSpaceC, {rev(0x22, {})})},
       std::nullopt},
      {"diamond A to B and C to D",
       {space_of(kSpaceA, {rev(0x20, {spaces({kSpaceB, kSpaceC})})}), space_of(kSpaceB, {rev(0x21, {space(kSpaceD)})}),
        space_of(kSpaceC, {rev(0x22, {space(kSpaceD)})}), space_of(kSpaceD, {rev(0x23, {})})},
       std::nullopt},
      {"A and B refer to each other",
       {space_of(kSpaceA, {rev(0x20, {space(kSpaceB)})}), space_of(kSpaceB, {rev(0x21, {space(kSpaceA)})})}, cycle},
      {"ring A to B to C to A",
       {space_of(kSpaceA, {rev(0x20, {space(kSpaceB)})}), space_of(kSpaceB, {rev(0x21, {space(kSpaceC)})}),
        space_of(kSpaceC, {rev(0x22, {space(kSpaceA)})})},
       cycle},
      {"own object space", {space_of(kSpaceA, {rev(0x20, {space(kSpaceA)})})}, own},
      {"own object space from a referenced object", {space_of(kSpaceA, {referenced_bad})}, own},
      {"absent object space", {space_of(kSpaceA, {rev(0x20, {space(kAbsentSpace)})})}, no_default},
      {"object space without a default revision",
       {space_of(kSpaceA, {rev(0x20, {space(kSpaceB)})}), space_of(kSpaceB, {rev(0x21, {}, 2)})}, no_default},
      {"context with a current revision",
       {space_of(kSpaceA, {rev(0x20, {context(kContext)}), rev(0x21, {}, 1, kContext)})}, std::nullopt},
      {"context without a revision", {space_of(kSpaceA, {rev(0x20, {contexts({kSpecialContext, kContext})})})},
       no_context},
      {"context current only under another role",
       {space_of(kSpaceA, {rev(0x20, {context(kContext)}), rev(0x21, {}, 2, kContext)})}, no_context},
      {"special context", {space_of(kSpaceA, {rev(0x20, {context(kSpecialContext)})})}, std::nullopt},
      {"non-default revision refers to its own space",
       {space_of(kSpaceA, {rev(0x20, {}), rev(0x21, {space(kSpaceA)}, 2)})}, own},
      {"non-default revision referred back to is no cycle",
       {space_of(kSpaceA, {rev(0x20, {}), rev(0x21, {space(kSpaceB)}, 2)}),
        space_of(kSpaceB, {rev(0x22, {space(kSpaceA)})})},
       std::nullopt},
      {"unreachable object with bad references", {space_of(kSpaceA, {unreachable_bad})}, std::nullopt},
      {"encrypted objects", {space_of(kSpaceA, {encrypted})},
       Error{0, "Encrypted property references are unavailable"}},
  };

  for (const Case& c : cases) {
    auto opened = open_store(tb::StoreSpec{false, c.spaces, std::nullopt, {}});
    ASSERT_TRUE(opened) << c.name;
    auto checked = resolve_object_spaces(opened->revisions);
    if (!c.expected) {
      EXPECT_TRUE(checked) << c.name << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error(), *c.expected) << c.name << ": " << checked.error();
    }
  }
}

TEST(ObjectGraphSpaces, FailuresOfLoadingPassThrough) {
  // Roles that name nothing the space holds: nothing of the image is read before the load fails.
  Revisions revisions;
  revisions.object_spaces[kSpaceA].roles[{ExGuid{}, 1}] = id(0x20);
  auto checked = resolve_object_spaces(revisions);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), (Error{0, "Unknown revision dependency"}));
}

TEST(ObjectGraphSpaces, SpaceWithoutRolesLoadsNothing) {
  Revisions revisions;
  revisions.object_spaces[kSpaceA].revisions[id(0x20)] = RevisionManifest{};
  int calls = 0;
  const RevisionTransform counting = [&](LoadedRevision r) -> Result<LoadedRevision> {
    ++calls;
    return r;
  };
  EXPECT_TRUE(resolve_object_spaces(revisions));
  EXPECT_TRUE(resolve_object_spaces(revisions, counting));
  EXPECT_EQ(calls, 0);
}

TEST(ObjectGraphSpaces, TransformSeesEachNamedRevisionOnce) {
  tb::SpaceSpec a = space_of(kSpaceA, {rev(0x20, {space(kSpaceB)}), rev(0x21, {}, 3)});
  a.declarations.push_back(tb::RoleDeclaration{id(0x20), 2, {}});
  auto opened = open_store(tb::StoreSpec{false, {a, space_of(kSpaceB, {rev(0x22, {})})}, std::nullopt, {}});
  ASSERT_TRUE(opened);
  int calls = 0;
  const RevisionTransform counting = [&](LoadedRevision r) -> Result<LoadedRevision> {
    ++calls;
    return r;
  };
  auto checked = resolve_object_spaces(opened->revisions, counting);
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(calls, 3);
}

TEST(ObjectGraphSpaces, TransformResultTakesThePlaceOfTheLoadedRevision) {
  auto opened = open_store(tb::StoreSpec{false, {space_of(kSpaceA, {rev(0x20, {space(kSpaceA)})})}, std::nullopt, {}});
  ASSERT_TRUE(opened);
  const Error own{0, "Object references its own object space"};
  for (const auto& checked : {resolve_object_spaces(opened->revisions),
                              resolve_object_spaces(opened->revisions, RevisionTransform{})}) {
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), own);
  }

  const RevisionTransform rootless = [](LoadedRevision r) -> Result<LoadedRevision> {
    r.roots.clear();
    return r;
  };
  EXPECT_TRUE(resolve_object_spaces(opened->revisions, rootless));

  const RevisionTransform refusing = [](LoadedRevision) -> Result<LoadedRevision> {
    return fail("Section key does not open the section", 77);
  };
  auto refused = resolve_object_spaces(opened->revisions, refusing);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (Error{77, "Section key does not open the section"}));
}

}  // namespace objects_graph_test
}  // namespace
}  // namespace onestore
