#include "onestore/section/tests/commit_driver.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/write/write.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace onestore::testing {
namespace {
namespace commit_driver_test {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kModified = 0x14001D7A;  // LastModifiedTime, on every page object
constexpr std::uint32_t kRefs = 0x1C20;
constexpr std::uint32_t kValue = 0x1C01;

Bytes u32_bytes(std::uint32_t v) { return ByteWriter().u32(v).data; }

SpaceChange modified_at(const PageIds& page, const Bytes& value) {
  SpaceChange change;
  change.space = page.space;
  change.edits.push_back(ObjectEdit{{PropertyUpdateView(kModified, value)}, {}, page.page});
  return change;
}

// What the reader finds in the driver's image must be the driver's working state, space by space.
void expect_reads_as_working_state(const CommitDriver& driver) {
  auto store = parse_store(driver.image());
  ASSERT_TRUE(store) << store.error();
  EXPECT_TRUE(store->crc_mismatches.empty());
  auto revisions = read_revisions(*store);
  ASSERT_TRUE(revisions) << revisions.error();
  EXPECT_TRUE(resolve_object_spaces(*revisions));
  ASSERT_EQ(revisions->object_spaces.size(), driver.spaces().size());
  for (const ExGuid& space : driver.spaces()) {
    SCOPED_TRACE(ex_guid_text(space));
    auto rid = active_default_revision(*revisions, space);
    ASSERT_TRUE(rid) << rid.error();
    EXPECT_EQ(*rid, driver.revision_id(space));
    auto read = load_revision(*revisions, space, *rid);
    ASSERT_TRUE(read) << read.error();
    const LoadedRevision& working = driver.revision(space);
    EXPECT_EQ(read->roots, working.roots);
    ASSERT_EQ(read->objects.size(), working.objects.size());
    for (const auto& [id, object] : read->objects) {
      const StoredObject& held = working.objects.at(id);
      EXPECT_EQ(object.data, held.data) << ex_guid_text(id);
      EXPECT_EQ(object.jcid, held.jcid) << ex_guid_text(id);
      EXPECT_EQ(object.ref_count, held.ref_count) << ex_guid_text(id);
      EXPECT_EQ(*object.global_ids, *held.global_ids) << ex_guid_text(id);
    }
  }
}

// The page object's LastModifiedTime as the driver's image holds it.
Bytes modified_value(const CommitDriver& driver, const PageIds& page) {
  auto set = parse_property_set(std::get<object_data::Plain>(driver.revision(page.space).objects.at(page.page).data).bytes);
  if (!set) return {};
  for (const PropertyEntry& entry : set->sets[0]) {
    const auto* value = std::get_if<property_value::Bytes>(&entry.value);
    if (entry.id == kModified && value) return Bytes(value->bytes.begin(), value->bytes.end());
  }
  return {};
}

SectionStore small_section() { return build_section(varied_section_spec(3)); }

TEST(CommitDriverSection, CommitsReadBackAsTheWorkingState) {
  const SectionStore section = small_section();
  auto driver = CommitDriver::open(section.image);
  ASSERT_TRUE(driver) << driver.error();
  CommitDriver& d = **driver;
  const PageIds& first = section.pages[0];
  const PageIds& second = section.pages[1];

  // A stored revision without a dependency has a chain of one: every commit of the space depends on the
  // revision before it, the first included; a full revision comes only once the chain is long.
  std::vector<Bytes> values;
  for (std::uint32_t k = 1; k <= 3; ++k) values.push_back(u32_bytes(0x60000000 + k));
  std::vector<std::size_t> full;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const ExGuid before = d.revision_id(first.space);
    const std::vector<SpaceChange> changes{modified_at(first, values[k])};
    auto outcome = d.commit(changes);
    ASSERT_TRUE(outcome) << k << ": " << outcome.error();
    EXPECT_TRUE(outcome->committed);
    EXPECT_GT(outcome->appended, 0u);
    EXPECT_EQ(outcome->revisions.at(first.space), d.revision_id(first.space));
    if (outcome->full_revisions) full.push_back(k);
    expect_reads_as_working_state(d);
    auto store = parse_store(d.image());
    ASSERT_TRUE(store);
    auto revisions = read_revisions(*store);
    ASSERT_TRUE(revisions);
    const auto& dependency = revisions->object_spaces.at(first.space).revisions.at(d.revision_id(first.space)).dependency;
    EXPECT_EQ(dependency, before);
  }
  EXPECT_TRUE(full.empty());

  // Two spaces in one transaction; the edited value is what the page reads.
  const Bytes both = u32_bytes(0x61000000);
  const std::vector<SpaceChange> changes{modified_at(first, both), modified_at(second, both)};
  auto outcome = d.commit(changes);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->revisions.size(), 2u);
  expect_reads_as_working_state(d);
  auto store = parse_store(d.image());
  ASSERT_TRUE(store);
  auto revisions = read_revisions(*store);
  ASSERT_TRUE(revisions);
  auto document = decode_document(*revisions);
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(modified_value(d, second), both);

  // An edit that changes nothing is dropped, and so is the commit.
  const Bytes image = Bytes(d.image().begin(), d.image().end());
  const std::vector<SpaceChange> again{modified_at(first, both)};
  auto nothing = d.commit(again);
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_FALSE(nothing->committed);
  EXPECT_EQ(Bytes(d.image().begin(), d.image().end()), image);
}

TEST(CommitDriverSection, NewSpaceWithWholeObjectsAndAPayload) {
  const SectionStore section = small_section();
  auto driver = CommitDriver::open(section.image);
  ASSERT_TRUE(driver) << driver.error();
  CommitDriver& d = **driver;

  const ExGuid space = test_ex_guid(0x90);
  const ExGuid root = test_ex_guid(0x91, 1);
  const ExGuid leaf = test_ex_guid(0x91, 2);
  const ExGuid file = test_ex_guid(0x94, 1);
  const Bytes payload_bytes{9, 8, 7, 6, 5};
  const std::vector<FilePayload> payloads{{test_guid(0x3E, 2), payload_bytes}};
  const auto table =
      std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, root.guid}, {1, file.guid}});
  const CompactIdMap ids{{root.guid, 0}, {file.guid, 1}};
  SpaceChange change;
  change.space = space;
  change.roots = std::map<std::uint32_t, ExGuid>{{1, root}};
  change.objects.emplace(root, EditableObject{encode_property_set({{PropertySpec::objects(kRefs, {leaf, file})}}, ids),
                                              table, 0x00020001});
  change.objects.emplace(leaf, EditableObject{encode_property_set({{PropertySpec::u32(kValue, 7)}}, ids), table, 0x00020001});
  // A file-data declaration is no chunk of the image: the driver keeps its texts.
  auto declared = file_data_reference_property(file.guid, "<ifndf>" + guid_text(payloads[0].guid), ".bin");
  ASSERT_TRUE(declared) << declared.error();
  change.objects.emplace(file, std::move(*declared));
  auto outcome = d.commit(std::vector<SpaceChange>{change}, payloads);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome->full_revisions, 1u);
  expect_reads_as_working_state(d);
  EXPECT_EQ(d.revision(space).objects.at(leaf).ref_count, 1u);

  // The new space's next commit replaces the leaf whole and depends on the first.
  SpaceChange replace;
  replace.space = space;
  replace.objects.emplace(leaf, EditableObject{encode_property_set({{PropertySpec::u32(kValue, 8)}}, ids), table, 0x00020001});
  auto next = d.commit(std::vector<SpaceChange>{replace});
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(next->full_revisions, 0u);
  expect_reads_as_working_state(d);

  auto store = parse_store(d.image());
  ASSERT_TRUE(store);
  auto stored = find_file_data_object(*store, payloads[0].guid);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(Bytes(stored->begin(), stored->end()), payload_bytes);
}

TEST(CommitDriverSection, RefusedCommitsLeaveEverythingAsItWas) {
  const SectionStore section = small_section();
  const PageIds& page = section.pages[0];
  const Bytes value = u32_bytes(0x62000000);
  const auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, page.page.guid}});
  struct Case {
    const char* name;
    std::function<std::vector<SpaceChange>()> changes;
    const char* message;
  };
  const std::vector<Case> cases{
      {"a space twice", [&] { return std::vector<SpaceChange>{modified_at(page, value), modified_at(page, value)}; },
       "Commit driver: a space changes twice in one commit"},
      {"a new space without roots", [&] { return std::vector<SpaceChange>{SpaceChange{.space = test_ex_guid(0x90)}}; },
       "Commit driver: a new space needs its roots"},
      {"a new space with edits",
       [&] {
         SpaceChange change = modified_at(page, value);
         change.space = test_ex_guid(0x90);
         change.roots = std::map<std::uint32_t, ExGuid>{{1, page.page}};
         return std::vector<SpaceChange>{change};
       },
       "Commit driver: a new space has no stored objects to edit"},
      {"an object edited and given whole",
       [&] {
         SpaceChange change = modified_at(page, value);
         change.objects.emplace(page.page, EditableObject{encode_property_set({}, {}), table, 0x0006000B});
         return std::vector<SpaceChange>{change};
       },
       "Duplicate object edit"},
      {"an edit of an absent object",
       [&] {
         SpaceChange change = modified_at(page, value);
         change.edits[0].object = test_ex_guid(0x92);
         return std::vector<SpaceChange>{change};
       },
       "Object is absent from the active revision"},
  };
  auto driver = CommitDriver::open(section.image);
  ASSERT_TRUE(driver) << driver.error();
  for (const Case& c : cases) {
    auto outcome = (*driver)->commit(c.changes());
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_EQ(outcome.error(), (Error{0, c.message})) << c.name;
    EXPECT_EQ(Bytes((*driver)->image().begin(), (*driver)->image().end()), section.image) << c.name;
  }
  // The driver still commits after the refusals.
  EXPECT_TRUE((*driver)->commit(std::vector<SpaceChange>{modified_at(page, value)}));
  expect_reads_as_working_state(**driver);
}

}  // namespace commit_driver_test
}  // namespace
}  // namespace onestore::testing
