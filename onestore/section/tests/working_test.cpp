#include "onestore/section/working.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/edits.hpp"
#include "onestore/section/spaces.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace working_test {

using testing::Bytes;
using testing::ObjectSpec;
using testing::PageIds;
using testing::PropertySpec;
using testing::RevisionSpec;
using testing::SpaceSpec;
using testing::StoreSpec;
using testing::test_ex_guid;
using testing::u32_bytes;

constexpr std::uint32_t kValue = 0x14001C01;
constexpr std::uint32_t kFlag = 0x08001C92;  // a Boolean
constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;

const testing::SectionStore& small_section() {
  static const testing::SectionStore section = testing::build_section(testing::varied_section_spec(2));
  return section;
}

bool is_working(const OpenSection& section, const ExGuid& space) {
  return std::holds_alternative<WorkingRevision>(section.spaces.at(space).revision);
}

TEST(WorkingRevision, MadeOnceFromTheReachedStoredObjects) {
  const ExGuid space = test_ex_guid(0x50);
  const ExGuid root = test_ex_guid(0xA1), leaf = test_ex_guid(0xA2), stray = test_ex_guid(0xA3);
  StoreSpec spec;
  RevisionSpec revision;
  revision.rid = test_ex_guid(0x60);
  revision.objects.push_back(ObjectSpec{.id = root, .properties = {{PropertySpec::objects(kChildrenPid, {leaf})}}});
  revision.objects.push_back(ObjectSpec{.id = leaf, .properties = {{PropertySpec::u32(kValue, 1)}}});
  revision.objects.push_back(ObjectSpec{.id = stray, .properties = {{PropertySpec::u32(kValue, 2)}}});
  spec.spaces.push_back(SpaceSpec{.gosid = space, .revisions = {revision}});
  OpenSection section = testing::open_or_fail(testing::build_store(spec));

  auto missing = working_revision(section, test_ex_guid(0x59));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (Error{0, "Object space has no active default revision"}));
  EXPECT_FALSE(is_working(section, space));

  auto made = working_revision(section, space);
  ASSERT_TRUE(made) << to_string(made.error());
  WorkingRevision* working = *made;
  EXPECT_FALSE(working->objects.revision.objects.contains(stray));
  EXPECT_EQ(working->objects.counts, (std::map<ExGuid, std::uint32_t>{{root, 1}, {leaf, 1}}));
  EXPECT_EQ(working->baseline.revision.objects.size(), 2u);
  EXPECT_EQ(working->objects.refcount_updates, 1u);  // the chain of the stored revision
  EXPECT_TRUE(working->changed.empty());
  EXPECT_TRUE(working->view.decoded.objects.contains(leaf));

  auto again = working_revision(section, space);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, working);
}

TEST(ApplyObjectChanges, FileDataAloneAndEmptyBatches) {
  const testing::SectionStore& built = small_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[0];
  const Bytes bytes{7, 7, 7};
  const std::vector<FilePayload> files{{testing::test_guid(0x3E, 4), bytes}};

  auto nothing = apply_object_changes(section, page.space, {}, {});
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);
  EXPECT_TRUE(section.pending_file_data.empty());
  EXPECT_FALSE(section.failed);

  auto file_only = apply_object_changes(section, page.space, files, {});
  ASSERT_TRUE(file_only);
  EXPECT_TRUE(*file_only);
  const WorkingRevision& working = std::get<WorkingRevision>(section.spaces.at(page.space).revision);
  EXPECT_TRUE(working.changed.empty());
  ASSERT_EQ(working.new_file_data.size(), 1u);
  ASSERT_EQ(section.pending_file_data.size(), 1u);
  EXPECT_EQ(section.pending_file_data[0].first, files[0].guid);
  EXPECT_EQ(Bytes(section.pending_file_data[0].second.begin(), section.pending_file_data[0].second.end()), bytes);
  EXPECT_NE(section.pending_file_data[0].second.data(), bytes.data());  // copied into the arena

  auto changed = testing::edit_property(section, page.space, page.page, kModifiedPid, u32_bytes(0x70000000));
  ASSERT_TRUE(changed);
  EXPECT_TRUE(*changed);
  EXPECT_TRUE(working.changed.contains(page.page));
  EXPECT_EQ(section.pending_file_data.size(), 1u);
}

TEST(ApplyObjectChanges, TheSnapshotKeepsEachSpaceAsItFirstWas) {
  const testing::SectionStore& built = small_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[0];
  section.snapshot.emplace();
  ASSERT_TRUE(testing::edit_property(section, page.space, page.page, kModifiedPid, u32_bytes(0x71000000)));
  ASSERT_TRUE(testing::edit_property(section, page.space, page.page, kModifiedPid, u32_bytes(0x71000001)));
  ASSERT_TRUE(section.snapshot->spaces.contains(page.space));
  const auto& recorded = section.snapshot->spaces.at(page.space);
  ASSERT_TRUE(recorded);
  // Reading the space for the edit made its working revision; the record is that, before any change.
  ASSERT_TRUE(std::holds_alternative<WorkingRevision>(recorded->revision));
  EXPECT_TRUE(std::get<WorkingRevision>(recorded->revision).changed.empty());
  EXPECT_FALSE(std::get<WorkingRevision>(section.spaces.at(page.space).revision).changed.empty());
  EXPECT_EQ(section.snapshot->spaces.size(), 1u);
}

// An edit's rollback puts back every space it changed, removes the space it made, cuts the new file
// data, clears the failed-edit flag and restores the previous edit time; a successful edit keeps it all.
TEST(ApplyEdit, AFailedEditIsRolledBackWhole) {
  const testing::SectionStore& built = small_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& first = built.pages[0];
  const PageIds& second = built.pages[1];
  const Bytes payload{1, 2};
  const std::vector<FilePayload> files{{testing::test_guid(0x3E, 5), payload}};
  const std::uint64_t at = kUnixEpoch + 16000000000000000ull;  // whole seconds after the epoch

  // A first edit that holds: the second page becomes a working revision with a change.
  ASSERT_TRUE(apply_edit(section, at, [&](OpenSection& s) -> Result<void> {
    auto changed = testing::edit_property(s, second.space, second.page, kModifiedPid, u32_bytes(0x72000000));
    if (!changed) return std::unexpected(changed.error());
    return {};
  }));
  EXPECT_FALSE(section.snapshot);
  const std::set<ExGuid> held_changes = std::get<WorkingRevision>(section.spaces.at(second.space).revision).changed;

  set_edit_time_override(std::nullopt);
  std::optional<std::uint64_t> seen;
  const ExGuid made = test_ex_guid(0x9A);
  auto failed = apply_edit(section, at, [&](OpenSection& s) -> Result<void> {
    seen = edit_time_override();
    auto a = testing::edit_property(s, first.space, first.page, kModifiedPid, u32_bytes(0x73000000));
    if (!a) return std::unexpected(a.error());
    auto b = testing::edit_property(s, second.space, second.page, kModifiedPid, u32_bytes(0x73000001));
    if (!b) return std::unexpected(b.error());
    auto c = apply_object_changes(s, first.space, files, {});
    if (!c) return std::unexpected(c.error());
    auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, made.guid}});
    std::map<ExGuid, EditableObject> objects{
        {made, EditableObject{testing::encode_property_set({{PropertySpec::u32(kValue, 1)}}, {{made.guid, 0}}), table, 0x00060099}}};
    if (auto d = add_object_space(s, made, {{1, made}}, objects); !d) return d;
    return fail("Select a paragraph", 0);
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (Error{0, "Select a paragraph"}));
  EXPECT_EQ(seen, at);
  EXPECT_FALSE(edit_time_override());
  EXPECT_FALSE(section.failed);
  EXPECT_FALSE(section.snapshot);
  const auto& first_working = std::get<WorkingRevision>(section.spaces.at(first.space).revision);
  EXPECT_TRUE(first_working.changed.empty());
  EXPECT_EQ(first_working.objects.revision.objects.at(first.page).data, first_working.baseline.revision.objects.at(first.page).data);
  EXPECT_EQ(std::get<WorkingRevision>(section.spaces.at(second.space).revision).changed, held_changes);
  EXPECT_FALSE(section.spaces.contains(made));
  EXPECT_TRUE(section.pending_file_data.empty());

  // A change that fails inside the edit leaves the section usable once rolled back.
  auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, first.space.guid}});
  auto broken = apply_edit(section, at, [&](OpenSection& s) -> Result<void> {
    std::map<ExGuid, EditableObject> bad{{ExGuid{first.space.guid, 201}, EditableObject{{1}, table, kPictureFileJcid}}};
    auto applied = apply_object_changes(s, first.space, {}, bad);
    if (!applied) return std::unexpected(applied.error());
    return {};
  });
  ASSERT_FALSE(broken);
  EXPECT_FALSE(section.failed);
  EXPECT_TRUE(testing::edit_property(section, first.space, first.page, kModifiedPid, u32_bytes(0x74000000)));
}

TEST(ApplyEdit, StampsTakeTheEditsTime) {
  OpenSection section = testing::open_or_fail(small_section().image);
  struct Case {
    std::uint64_t at;
    Result<std::uint32_t> time32;
  };
  const std::vector<Case> cases{
      {kUnixEpoch + 315532800ull * 10000000ull, 0u},
      {kUnixEpoch + 315532801ull * 10000000ull + 9999999ull, 1u},
      {kUnixEpoch - 1, std::unexpected(Error{0, "An edit time precedes the Unix epoch"})},
      {kUnixEpoch, std::unexpected(Error{0, "System time exceeds the Time32 range"})},
  };
  for (const Case& c : cases) {
    Result<std::uint32_t> stamped = 0u;
    ASSERT_TRUE(apply_edit(section, c.at, [&](OpenSection&) -> Result<void> {
      auto now = edit_time_now();
      stamped = now ? Result<std::uint32_t>(now->time32) : std::unexpected(now.error());
      return {};
    }));
    EXPECT_EQ(stamped, c.time32) << c.at;
  }
}

TEST(SetFlagProperty, SwitchesOneBooleanOfACopy) {
  const ExGuid id = test_ex_guid(0xA1);
  const auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, id.guid}});
  const auto stored = [&](const testing::PropertySetSpec& spec, Bytes& keep) {
    keep = testing::encode_property_set(spec, {{id.guid, 0}});
    return StoredObject{object_data::Plain{keep}, table, 0x00060099, 1};
  };
  Bytes without_bytes, false_bytes;
  const StoredObject without = stored({{PropertySpec::u32(kValue, 5)}}, without_bytes);
  const StoredObject carrying_false = stored({{PropertySpec::boolean(kFlag, false), PropertySpec::u32(kValue, 5)}}, false_bytes);

  auto unchanged = set_flag_property(without, kFlag, false);
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->bytes, without_bytes);
  EXPECT_EQ(unchanged->jcid, 0x00060099u);
  EXPECT_EQ(unchanged->global_ids, table);

  auto switched = set_flag_property(carrying_false, kFlag | 0x80000000u, true);
  ASSERT_TRUE(switched) << to_string(switched.error());
  auto parsed = parse_property_set(switched->bytes);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->sets[0].size(), 2u);
  EXPECT_EQ(parsed->sets[0][0].id, kFlag | 0x80000000u);
  EXPECT_EQ(parsed->sets[0][1].id, kValue);
  EXPECT_EQ(std::get<property_value::Bytes>(parsed->sets[0][1].value).bytes.size(), 4u);

  auto removed = set_flag_property(carrying_false, kFlag | 0x80000000u, false);
  ASSERT_TRUE(removed);
  auto without_flag = parse_property_set(removed->bytes);
  ASSERT_TRUE(without_flag);
  ASSERT_EQ(without_flag->sets[0].size(), 1u);
  EXPECT_EQ(without_flag->sets[0][0].id, kValue);

  const Bytes reference = testing::utf16le("<invfdo>");
  const StoredObject file{object_data::FileData{reference, {}}, table, kPictureFileJcid, 1};
  const StoredObject encrypted{object_data::Encrypted{reference}, table, 0x00060099, 1};
  for (const StoredObject* object : {&file, &encrypted}) {
    auto refused = set_flag_property(*object, kFlag, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (Error{0, "Object does not contain editable properties"}));
  }
}

TEST(EncodeMeasurements, CountHeaderThenHalfInches) {
  const std::vector<float> lengths{36.0f, 72.0f};
  auto encoded = encode_measurements(lengths, 3);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(*encoded, (Bytes{2, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}));
  auto empty = encode_measurements({}, 1);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Bytes{0});

  struct Case {
    const char* name;
    std::vector<float> lengths;
    const char* message;
  };
  const std::vector<Case> cases{
      {"infinite", {1.0f, std::numeric_limits<float>::infinity()}, "A measurement must be finite"},
      {"not a number", {std::nanf("")}, "A measurement must be finite"},
      {"256 lengths", std::vector<float>(256, 1.0f), "A measurement array exceeds the document range"},
  };
  for (const Case& c : cases) {
    auto refused = encode_measurements(c.lengths, 1);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error(), (Error{0, c.message})) << c.name;
  }
  EXPECT_TRUE(encode_measurements(std::vector<float>(255, 1.0f), 1));
}

}  // namespace working_test
}  // namespace
}  // namespace onestore
