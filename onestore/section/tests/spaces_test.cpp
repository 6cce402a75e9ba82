#include "onestore/section/spaces.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "onestore/write/create.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/section/active.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/section/section.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/tests/commit_driver.hpp"
#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace spaces_test {

using testing::PropertySetSpec;
using testing::PropertySpec;
using testing::test_guid;

constexpr std::uint32_t kPlainJcid = 0x00060099;     // decoded as an unknown kind
constexpr std::uint32_t kReadOnlyJcid = 0x00120010;  // read-only property set
const std::uint32_t kNumber = testing::pid(3, 0x5);

const Guid kSpaceGuid = test_guid(0x51);
const ExGuid kSpace{kSpaceGuid, 1};
const ExGuid kManifest{kSpaceGuid, 10};
const ExGuid kPage{kSpaceGuid, 12};
const ExGuid kText{kSpaceGuid, 13};
const ExGuid kShared{kSpaceGuid, 20};
const ExGuid kSharedCopy{kSpaceGuid, 21};
const Guid kUnused = test_guid(0x77);

using Entries = std::vector<GlobalIdTable::Entry>;
SharedGlobalIdTable table(Entries entries) { return std::make_shared<const GlobalIdTable>(std::move(entries)); }

EditableObject object(const PropertySetSpec& spec, Entries entries, std::uint32_t jcid) {
  auto ids = table(std::move(entries));
  testing::CompactIdMap map;
  for (const auto& [index, guid] : ids->entries()) map.emplace(guid, index);
  return EditableObject{testing::encode_property_set(spec, map), ids, jcid};
}

// A page space: manifest -> page -> (text, two identical read-only objects). The page's table carries a
// GUID nothing references, which narrowing removes.
std::map<ExGuid, EditableObject> page_objects() {
  const Entries own{{0, kSpaceGuid}};
  return {
      {kManifest, object({{PropertySpec::objects(kContentsPid, {kPage})}}, own, kManifestJcid)},
      {kPage, object({{PropertySpec::objects(kChildrenPid, {kText, kShared, kSharedCopy})}},
                     {{0, kSpaceGuid}, {1, kUnused}}, kPageJcid)},
      {kText, object({{PropertySpec::u32(kNumber, 1)}}, own, kPlainJcid)},
      {kShared, object({{PropertySpec::u32(kNumber, 7)}}, own, kReadOnlyJcid)},
      {kSharedCopy, object({{PropertySpec::u32(kNumber, 7)}}, own, kReadOnlyJcid)},
  };
}

const std::map<std::uint32_t, ExGuid> kRoles{{1, kManifest}};

// A section with one stored space, as far as adding a space needs it.
OpenSection open_section() {
  OpenSection section;
  section.arena = std::make_shared<ClearArena>();
  section.file_data = std::make_shared<const std::vector<FileDataEntry>>();
  section.spaces.emplace(ExGuid{test_guid(0x50), 1}, ObjectSpaceState{});
  return section;
}

std::set<ExGuid> decoded_ids(const ActiveView& view) {
  std::set<ExGuid> ids;
  for (const auto& [id, object] : view.decoded.objects) ids.insert(id);
  return ids;
}

const WorkingRevision& working(const OpenSection& section, const ExGuid& space) {
  return std::get<WorkingRevision>(section.spaces.at(space).revision);
}

TEST(AddObjectSpace, SettlesCountsNarrowsAndDecodesTheNewSpace) {
  OpenSection section = open_section();
  ASSERT_TRUE(add_object_space(section, kSpace, kRoles, page_objects()));
  EXPECT_FALSE(section.failed);
  ASSERT_TRUE(section.spaces.contains(kSpace));
  const ObjectSpaceState& state = section.spaces.at(kSpace);
  EXPECT_FALSE(state.current);  // never stored: the next commit declares the space
  const WorkingRevision& space = working(section, kSpace);

  // The read-only copy gave way to the smaller identity, and the page's references follow it.
  const auto& objects = space.objects.revision.objects;
  EXPECT_FALSE(objects.contains(kSharedCopy));
  EXPECT_EQ(space.objects.counts, (std::map<ExGuid, std::uint32_t>{
                                      {kManifest, 1}, {kPage, 1}, {kText, 1}, {kShared, 2}}));
  EXPECT_EQ(space.changed, (std::set<ExGuid>{kManifest, kPage, kText, kShared}));
  EXPECT_TRUE(space.baseline.revision.objects.empty());
  EXPECT_EQ(space.baseline.revision.roots, kRoles);
  EXPECT_EQ(*objects.at(kPage).global_ids, GlobalIdTable(Entries{{0, kSpaceGuid}}));

  // Object data lives in the section's arena.
  std::size_t held = 0;
  for (const auto& [id, stored] : objects) held += std::get<object_data::Plain>(stored.data).bytes.size();
  EXPECT_GE(section.arena->bytes_held(), held);

  EXPECT_EQ(space.view.roots, std::vector<ExGuid>{kPage});
  EXPECT_EQ(space.view.parents, (std::map<ExGuid, std::vector<ExGuid>>{
                                    {kText, {kPage}}, {kShared, {kPage, kPage}}}));
  EXPECT_EQ(decoded_ids(space.view), (std::set<ExGuid>{kManifest, kPage, kText, kShared}));
  EXPECT_TRUE(std::holds_alternative<kind::Page>(space.view.decoded.objects.at(kPage).kind));
}

TEST(AddObjectSpace, RefusedRequestsLeaveTheSectionAsItWas) {
  const ExGuid existing{test_guid(0x50), 1};
  struct Case {
    const char* name;
    bool failed;
    ExGuid identity;
    std::map<std::uint32_t, ExGuid> roles;
    std::map<ExGuid, EditableObject> objects;
    const char* message;
  };
  const std::vector<Case> cases{
      {"after a failed edit", true, kSpace, kRoles, page_objects(), "A failed edit left the section to be reopened"},
      {"zero GUID, extension 1", false, ExGuid{Guid{}, 1}, kRoles, page_objects(),
       "Choose a new object-space identity in a section file"},
      {"existing space", false, existing, kRoles, page_objects(),
       "Choose a new object-space identity in a section file"},
      {"no roles", false, kSpace, {}, page_objects(), "New object space needs roots and objects"},
      {"no objects", false, kSpace, kRoles, {}, "New object space needs roots and objects"},
  };
  for (const Case& c : cases) {
    OpenSection section = open_section();
    section.failed = c.failed;
    auto added = add_object_space(section, c.identity, c.roles, c.objects);
    ASSERT_FALSE(added) << c.name;
    EXPECT_EQ(added.error(), (Error{0, c.message})) << c.name;
    EXPECT_EQ(section.failed, c.failed) << c.name;
    EXPECT_EQ(section.spaces.size(), 1u) << c.name;
    EXPECT_TRUE(std::holds_alternative<StoredSpaceRevision>(section.spaces.at(existing).revision)) << c.name;
  }
}

TEST(AddObjectSpace, MalformedFileDataDeclarationLeavesTheSectionUsable) {
  OpenSection section = open_section();
  auto objects = page_objects();
  objects.emplace(ExGuid{kSpaceGuid, 30}, EditableObject{{1, 2, 3}, table({{0, kSpaceGuid}}), kPictureFileJcid});
  auto added = add_object_space(section, kSpace, kRoles, std::move(objects));
  ASSERT_FALSE(added);
  EXPECT_FALSE(section.failed);
  EXPECT_FALSE(section.spaces.contains(kSpace));
  EXPECT_TRUE(add_object_space(section, kSpace, kRoles, page_objects()));
}

TEST(AddObjectSpace, FailureAfterSettlingLeavesTheSectionToBeReopened) {
  struct Case {
    const char* name;
    std::map<std::uint32_t, ExGuid> roles;
    ExGuid extra;
    const char* message;
  };
  const std::vector<Case> cases{
      {"object no role reaches", kRoles, ExGuid{kSpaceGuid, 40},
       "Edited object is not reachable in the resulting revision"},
      {"root without a declaration", {{1, kManifest}, {2, ExGuid{kSpaceGuid, 41}}}, {},
       "Reachable object has no declaration"},
  };
  for (const Case& c : cases) {
    OpenSection section = open_section();
    auto objects = page_objects();
    if (!c.extra.guid.is_zero()) {
      objects.emplace(c.extra, object({{PropertySpec::u32(kNumber, 2)}}, {{0, kSpaceGuid}}, kPlainJcid));
    }
    auto added = add_object_space(section, kSpace, c.roles, std::move(objects));
    ASSERT_FALSE(added) << c.name;
    EXPECT_EQ(added.error(), (Error{0, c.message})) << c.name;
    EXPECT_TRUE(section.failed) << c.name;
    EXPECT_FALSE(section.spaces.contains(kSpace)) << c.name;
    auto again = add_object_space(section, ExGuid{test_guid(0x52), 1}, kRoles, page_objects());
    ASSERT_FALSE(again) << c.name;
    EXPECT_EQ(again.error(), (Error{0, "A failed edit left the section to be reopened"})) << c.name;
  }
}

TEST(AddObjectSpace, ActiveSnapshotRecordsTheSpaceAsAbsent) {
  OpenSection section = open_section();
  section.snapshot.emplace();
  ASSERT_TRUE(add_object_space(section, kSpace, kRoles, page_objects()));
  ASSERT_TRUE(section.snapshot->spaces.contains(kSpace));
  EXPECT_FALSE(section.snapshot->spaces.at(kSpace));

  // A space the snapshot already recorded keeps its first record.
  OpenSection other = open_section();
  other.snapshot.emplace();
  other.snapshot->spaces.emplace(kSpace, ObjectSpaceState{});
  ASSERT_TRUE(add_object_space(other, kSpace, kRoles, page_objects()));
  EXPECT_TRUE(other.snapshot->spaces.at(kSpace));
}

// The working state is what the next commit writes: committing the same space through the writer reads
// back with exactly its objects, counts and tables.
TEST(AddObjectSpace, WorkingStateMatchesTheSpaceAsCommitted) {
  OpenSection section = open_section();
  ASSERT_TRUE(add_object_space(section, kSpace, kRoles, page_objects()));
  const ObjectGraph& graph = working(section, kSpace).objects;

  auto image = create_section_image("New.one", std::nullopt);
  ASSERT_TRUE(image) << to_string(image.error());
  auto driver = testing::CommitDriver::open(std::move(*image));
  ASSERT_TRUE(driver) << to_string(driver.error());
  const std::vector<testing::SpaceChange> changes{{kSpace, {}, page_objects(), kRoles}};
  auto committed = (*driver)->commit(changes);
  ASSERT_TRUE(committed) << to_string(committed.error());

  auto store = parse_store((*driver)->image());
  ASSERT_TRUE(store);
  auto revisions = read_revisions(*store);
  ASSERT_TRUE(revisions);
  auto loaded = load_active_default_revision(*revisions, kSpace);
  ASSERT_TRUE(loaded) << to_string(loaded.error());
  EXPECT_EQ(loaded->roots, graph.revision.roots);
  ASSERT_EQ(loaded->objects.size(), graph.revision.objects.size());
  for (const auto& [id, stored] : graph.revision.objects) {
    ASSERT_TRUE(loaded->objects.contains(id));
    const StoredObject& read = loaded->objects.at(id);
    EXPECT_EQ(read.ref_count, graph.counts.at(id));
    EXPECT_EQ(read.data, stored.data);
    EXPECT_EQ(*read.global_ids, *stored.global_ids);
  }
}

// --- Decoding a revision for editing ---

TEST(DecodeDocumentDefinitions, PageRootsComeFromARoleOneManifest) {
  OpenSection section = open_section();
  ASSERT_TRUE(add_object_space(section, kSpace, kRoles, page_objects()));
  const LoadedRevision& revision = working(section, kSpace).objects.revision;
  const PayloadSource payloads = file_data_payloads(section.file_data);

  // The page itself as the role-1 root: no manifest, no page roots, nothing reachable.
  ObjectGraph page_rooted;
  page_rooted.revision = revision;
  page_rooted.revision.roots = {{1, kPage}};
  page_rooted.revision.objects.erase(kManifest);
  auto no_manifest = decode_document_definitions(kSpace, page_rooted, false, payloads);
  ASSERT_TRUE(no_manifest) << to_string(no_manifest.error());
  EXPECT_TRUE(no_manifest->roots.empty());
  EXPECT_TRUE(no_manifest->parents.empty());
  EXPECT_EQ(decoded_ids(*no_manifest), (std::set<ExGuid>{kPage, kText, kShared}));

  // A manifest under another role is not the page's.
  ObjectGraph other_role;
  other_role.revision = revision;
  other_role.revision.roots = {{2, kManifest}};
  auto role_two = decode_document_definitions(kSpace, other_role, false, payloads);
  ASSERT_TRUE(role_two);
  EXPECT_TRUE(role_two->roots.empty());
  EXPECT_EQ(role_two->decoded.roots, other_role.revision.roots);
}

TEST(FileDataLookup, FindsTheOneEntryOfAGuid) {
  const Guid a = test_guid(0x01), b = test_guid(0x02), c = test_guid(0x03), missing = test_guid(0x04);
  const std::vector<std::uint8_t> bytes{9, 8, 7};
  const std::vector<FileDataEntry> entries{
      {a, ByteView(bytes)},
      {b, std::unexpected(Error{64, "Chunk extends outside the data area"})},
      {c, ByteView(bytes)},
      {c, ByteView(bytes)},
  };
  auto found = file_data_lookup(entries, a);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->size(), 3u);
  EXPECT_EQ(file_data_lookup(entries, b).error(), (Error{64, "Chunk extends outside the data area"}));
  EXPECT_EQ(file_data_lookup(entries, c).error(), (Error{0, "Duplicate file-data identity"}));
  EXPECT_EQ(file_data_lookup(entries, missing).error(), (Error{0, "File-data object is not declared"}));
  EXPECT_EQ(file_data_lookup({}, a).error(), (Error{0, "File-data object is not declared"}));
}

}  // namespace spaces_test
}  // namespace
}  // namespace onestore
