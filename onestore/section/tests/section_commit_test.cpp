#include "onestore/section/commit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "onestore/document/decode.hpp"
#include "onestore/read/references.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/edits.hpp"
#include "onestore/section/spaces.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/write/rewrite.hpp"

namespace onestore {
namespace {
namespace section_commit_test {

using testing::Bytes;
using testing::PageIds;
using testing::PropertySetSpec;
using testing::PropertySpec;
using testing::test_ex_guid;
using testing::u32_bytes;

const char* const kFailed = "A failed edit left the section to be reopened";

const testing::SectionStore& small_section() {
  static const testing::SectionStore section = testing::build_section(testing::varied_section_spec(3));
  return section;
}

WorkingRevision& working(OpenSection& section, const ExGuid& space) {
  return std::get<WorkingRevision>(section.spaces.at(space).revision);
}

TEST(SectionOpen, AFreshOpenHoldsTheImageAsItIs) {
  const testing::SectionStore& built = small_section();
  OpenSection section = testing::open_or_fail(built.image);
  EXPECT_EQ(current_image(section), built.image);
  EXPECT_EQ(section.root, built.space);
  EXPECT_EQ(section.spaces.size(), built.pages.size() + 1);
  EXPECT_FALSE(section.failed);
  for (const auto& [id, state] : section.spaces) {
    EXPECT_TRUE(std::holds_alternative<StoredSpaceRevision>(state.revision)) << ex_guid_text(id);
    EXPECT_TRUE(state.current) << ex_guid_text(id);
  }
  // A page edited twice in the fixture has a chain of three revisions.
  auto read = testing::read_back(built.image);
  ASSERT_TRUE(read);
  for (const PageIds& page : built.pages) {
    const auto& stored = std::get<StoredSpaceRevision>(section.spaces.at(page.space).revision);
    EXPECT_EQ(stored.chain_length, revision_chain_length(read->revisions, page.space, page.revision));
  }

  const std::vector<std::uint8_t> created = *create_section_image("Fresh.one", 0x00FF8000);
  OpenSection fresh = testing::open_or_fail(created);
  EXPECT_EQ(current_image(fresh), created);
  EXPECT_EQ(fresh.spaces.size(), 1u);
  auto nothing = commit_section(fresh);
  ASSERT_TRUE(nothing) << to_string(nothing.error());
  EXPECT_FALSE(*nothing);
  EXPECT_FALSE(fresh.failed);
  EXPECT_EQ(current_image(fresh), created);
}

TEST(SectionCommit, ChangesInTwoSpacesBecomeOneTransaction) {
  const testing::SectionStore& built = small_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& first = built.pages[0];
  const PageIds& second = built.pages[1];
  const Bytes value = u32_bytes(0x61000000);
  ASSERT_TRUE(testing::edit_property(section, first.space, first.page, kModifiedPid, value));
  ASSERT_TRUE(testing::edit_property(section, second.space, second.page, kModifiedPid, value));
  const Bytes before = current_image(section);
  const std::optional<ExGuid> first_before = section.spaces.at(first.space).current;

  auto committed = commit_section_recorded(section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  ASSERT_TRUE(committed->transaction);
  ASSERT_EQ(committed->spaces.size(), 2u);
  EXPECT_FALSE(section.failed);
  EXPECT_EQ(section.segments.size(), 1u) << "the appended bytes go into the room kept after the image";

  // The section is the file with the transaction applied, and stays so for the next commit.
  auto after = image_after(before, &*committed->transaction);
  ASSERT_TRUE(after) << to_string(after.error());
  EXPECT_EQ(current_image(section), *after);
  auto read = testing::read_back(*after);
  ASSERT_TRUE(read);
  for (const PageIds* page : {&first, &second}) {
    SCOPED_TRACE(ex_guid_text(page->space));
    const ObjectSpaceState& state = section.spaces.at(page->space);
    ASSERT_TRUE(state.current);
    EXPECT_EQ(state.committed, state.current);
    EXPECT_NE(state.current, page->revision);
    auto rid = active_default_revision(read->revisions, page->space);
    ASSERT_TRUE(rid);
    EXPECT_EQ(*rid, *state.current);
    auto loaded = load_revision(read->revisions, page->space, *rid);
    ASSERT_TRUE(loaded) << to_string(loaded.error());
    testing::expect_same_objects(*loaded, std::get<WorkingRevision>(state.revision).baseline.revision);
    EXPECT_TRUE(std::get<WorkingRevision>(state.revision).changed.empty());
  }
  EXPECT_EQ(read->revisions.object_spaces.at(first.space).revisions.at(*section.spaces.at(first.space).current).dependency,
            first_before);

  // The rebase leaves the edited object its own bytes, with the written revision's table and count.
  const WorkingRevision& rebased = working(section, first.space);
  const StoredObject& held = rebased.objects.revision.objects.at(first.page);
  const StoredObject& written = rebased.baseline.revision.objects.at(first.page);
  EXPECT_EQ(held.data, written.data);
  EXPECT_NE(std::get<object_data::Plain>(held.data).bytes.data(), std::get<object_data::Plain>(written.data).bytes.data());
  EXPECT_EQ(held.global_ids, written.global_ids);
  EXPECT_EQ(held.ref_count, written.ref_count);
  EXPECT_EQ(rebased.objects.refcount_updates, rebased.baseline.refcount_updates);

  // Reopening the result gives the same objects.
  OpenSection reopened = testing::open_or_fail(*after);
  const auto& stored = std::get<StoredSpaceRevision>(reopened.spaces.at(first.space).revision);
  testing::expect_same_objects(stored.objects, working(section, first.space).baseline.revision);

  // The same value again changes nothing, and a commit without changes writes nothing.
  ASSERT_TRUE(testing::edit_property(section, first.space, first.page, kModifiedPid, value));
  auto again = commit_section(section);
  ASSERT_TRUE(again) << to_string(again.error());
  EXPECT_FALSE(*again);
  EXPECT_EQ(current_image(section), *after);
}

TEST(SectionCommit, AnObjectChangedBackIsNotWritten) {
  const testing::SectionStore& built = small_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[0];
  auto original = testing::property_change(section, page.space, page.page, kModifiedPid, u32_bytes(1));
  ASSERT_TRUE(original);
  const StoredObject stored = working(section, page.space).objects.revision.objects.at(page.page);
  const Bytes stored_bytes(std::get<object_data::Plain>(stored.data).bytes.begin(),
                           std::get<object_data::Plain>(stored.data).bytes.end());

  ASSERT_TRUE(testing::edit_property(section, page.space, page.page, kModifiedPid, u32_bytes(0x62000000)));
  std::map<ExGuid, EditableObject> back{{page.page, EditableObject{stored_bytes, stored.global_ids, stored.jcid}}};
  auto changed_back = apply_object_changes(section, page.space, {}, back);
  ASSERT_TRUE(changed_back) << to_string(changed_back.error());
  EXPECT_TRUE(*changed_back);
  EXPECT_FALSE(working(section, page.space).changed.empty());

  // Alone it writes nothing at all, and the working revision keeps what it collected.
  auto nothing = commit_section(section);
  ASSERT_TRUE(nothing) << to_string(nothing.error());
  EXPECT_FALSE(*nothing);
  EXPECT_FALSE(working(section, page.space).changed.empty());
  EXPECT_EQ(current_image(section), built.image);

  // With new file data beside it, the file data is written, no revision is, and the changes are settled.
  const Bytes payload{1, 2, 3, 4, 5};
  const std::vector<FilePayload> files{{testing::test_guid(0x3E, 9), payload}};
  ASSERT_TRUE(apply_object_changes(section, page.space, files, {}));
  auto committed = commit_section_recorded(section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  ASSERT_TRUE(committed->transaction);
  ASSERT_EQ(committed->spaces.size(), 1u);
  EXPECT_TRUE(committed->spaces[0].prepared);
  EXPECT_FALSE(committed->spaces[0].revision);
  EXPECT_EQ(section.spaces.at(page.space).current, page.revision);
  EXPECT_TRUE(working(section, page.space).changed.empty());
  EXPECT_TRUE(section.pending_file_data.empty());
  EXPECT_TRUE(section.file_data_ids.contains(files[0].guid));
  auto read = testing::read_back(current_image(section));
  ASSERT_TRUE(read);
  auto written = find_file_data_object(read->store, files[0].guid);
  ASSERT_TRUE(written) << to_string(written.error());
  EXPECT_EQ(Bytes(written->begin(), written->end()), payload);

  // File data already written is not written again.
  ASSERT_TRUE(apply_object_changes(section, page.space, files, {}));
  auto twice = commit_section(section);
  ASSERT_TRUE(twice) << to_string(twice.error());
  EXPECT_FALSE(*twice);
}

// Large file data handed over with its owner is neither copied when applied nor when committed: the
// section views it until the image holds it as a segment of its own, and commits after it append behind
// it and relink the lists it extended. Views of a buffer the section failed to keep alive would read
// freed memory.
TEST(SectionCommit, FileDataWithItsOwnerIsSharedByTheImage) {
  const testing::SectionStore& built = small_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[0];
  Bytes payload(kSharedPayloadSize + 3);  // padding follows the shared bytes
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const Guid shared_guid = testing::test_guid(0x3E, 10);
  const std::uint8_t* shared = nullptr;
  {
    auto buffer = std::make_shared<const Bytes>(payload);
    shared = buffer->data();
    const std::vector<FilePayload> files{{shared_guid, *buffer, buffer}};
    buffer.reset();
    ASSERT_TRUE(apply_object_changes(section, page.space, files, {}));
  }
  ASSERT_EQ(section.pending_file_data.size(), 1u);
  EXPECT_EQ(section.pending_file_data[0].second.data(), shared);
  ASSERT_TRUE(testing::edit_property(section, page.space, page.page, kModifiedPid, u32_bytes(0x63000000)));
  const Bytes before = current_image(section);
  auto first = commit_section(section);
  ASSERT_TRUE(first && *first) << (first ? "nothing written" : to_string(first.error()));
  EXPECT_EQ(std::ranges::count_if(section.segments, [&](const ImageSegment& s) { return s.bytes.data() == shared; }), 1);
  auto after_first = image_after(before, &**first);
  ASSERT_TRUE(after_first) << to_string(after_first.error());
  EXPECT_EQ(current_image(section), *after_first);

  // A small borrowed payload (copied with the bytes around it) and another change, in a second commit.
  const Bytes borrowed{9, 8, 7};
  const std::vector<FilePayload> more{{testing::test_guid(0x3E, 11), borrowed}};
  ASSERT_TRUE(apply_object_changes(section, page.space, more, {}));
  ASSERT_TRUE(testing::edit_property(section, page.space, page.page, kModifiedPid, u32_bytes(0x63000001)));
  auto second = commit_section(section);
  ASSERT_TRUE(second && *second) << (second ? "nothing written" : to_string(second.error()));
  auto after_second = image_after(*after_first, &**second);
  ASSERT_TRUE(after_second) << to_string(after_second.error());
  EXPECT_EQ(current_image(section), *after_second);

  auto read = testing::read_back(*after_second);
  ASSERT_TRUE(read);
  for (const auto& [guid, bytes] : {std::pair{shared_guid, payload}, std::pair{more[0].guid, borrowed}}) {
    auto written = find_file_data_object(read->store, guid);
    ASSERT_TRUE(written) << to_string(written.error());
    EXPECT_EQ(Bytes(written->begin(), written->end()), bytes);
  }
  const ObjectSpaceState& state = section.spaces.at(page.space);
  auto loaded = load_revision(read->revisions, page.space, *state.current);
  ASSERT_TRUE(loaded) << to_string(loaded.error());
  testing::expect_same_objects(*loaded, std::get<WorkingRevision>(state.revision).baseline.revision);
}

TEST(SectionCommit, AForcedRevisionIsWrittenWithoutChanges) {
  const testing::SectionStore& built = small_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[1];
  ASSERT_TRUE(working_revision(section, page.space));
  ObjectSpaceState& state = section.spaces.at(page.space);
  state.forced = page.revision;
  auto committed = commit_section(section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  ASSERT_TRUE(*committed);
  EXPECT_FALSE(state.forced);
  ASSERT_TRUE(state.current);
  EXPECT_NE(*state.current, page.revision);
  auto read = testing::read_back(current_image(section));
  ASSERT_TRUE(read);
  const RevisionManifest& manifest = read->revisions.object_spaces.at(page.space).revisions.at(*state.current);
  EXPECT_EQ(manifest.dependency, page.revision);
  auto loaded = load_revision(read->revisions, page.space, *state.current);
  ASSERT_TRUE(loaded) << to_string(loaded.error());
  testing::expect_same_objects(*loaded, working(section, page.space).baseline.revision);
}

TEST(SectionCommit, AFailedEditLeavesTheSectionToBeReopened) {
  const testing::SectionStore& built = small_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[0];
  auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, page.space.guid}});
  // A file-data object whose declaration does not split into its two texts.
  std::map<ExGuid, EditableObject> broken{{ExGuid{page.space.guid, 200}, EditableObject{{1, 2, 3}, table, kPictureFileJcid}}};
  auto failed = apply_object_changes(section, page.space, {}, broken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (Error{0, "Malformed file-data declaration"}));
  EXPECT_TRUE(section.failed);

  const Bytes value = u32_bytes(0x63000000);
  auto edit = testing::edit_property(section, page.space, page.page, kModifiedPid, value);
  ASSERT_FALSE(edit);
  EXPECT_EQ(edit.error(), (Error{0, kFailed}));
  auto commit = commit_section(section);
  ASSERT_FALSE(commit);
  EXPECT_EQ(commit.error(), (Error{0, kFailed}));
  auto replay = replay_transaction(section, Transaction{});
  ASSERT_FALSE(replay);
  EXPECT_EQ(replay.error(), (Error{0, kFailed}));
  auto edit_applied = apply_edit(section, 130000000000000000ull, [](OpenSection&) -> Result<void> { return {}; });
  ASSERT_FALSE(edit_applied);
  EXPECT_EQ(edit_applied.error(), (Error{0, kFailed}));
  EXPECT_TRUE(section.failed);

  // Opened again, it takes the edit.
  OpenSection reopened = testing::open_or_fail(current_image(section));
  ASSERT_TRUE(testing::edit_property(reopened, page.space, page.page, kModifiedPid, value));
  auto committed = commit_section(reopened);
  ASSERT_TRUE(committed) << to_string(committed.error());
  EXPECT_TRUE(*committed);
}

TEST(SectionCommit, AFailedCommitLeavesTheSectionToBeReopened) {
  const testing::SectionStore& built = small_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[0];
  ASSERT_TRUE(working_revision(section, page.space));
  // A changed object held in a form edits never produce.
  WorkingRevision& space = working(section, page.space);
  StoredObject& object = space.objects.revision.objects.at(page.page);
  object.data = object_data::Encrypted{std::get<object_data::Plain>(object.data).bytes};
  space.changed.insert(page.page);
  auto failed = commit_section(section);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (Error{0, "Page edits only produce property objects"}));
  EXPECT_TRUE(section.failed);
  EXPECT_EQ(current_image(section), built.image);
  auto again = commit_section(section);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), (Error{0, kFailed}));
  auto edit = apply_object_changes(section, page.space, {}, {});
  ASSERT_FALSE(edit);
  EXPECT_EQ(edit.error(), (Error{0, kFailed}));
}

TEST(SectionReplay, AppliesATransactionPreparedElsewhere) {
  const testing::SectionStore& built = small_section();
  OpenSection writer = testing::open_or_fail(built.image);
  OpenSection replica = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[2];
  ASSERT_TRUE(testing::edit_property(writer, page.space, page.page, kModifiedPid, u32_bytes(0x64000000)));
  auto transaction = commit_section(writer);
  ASSERT_TRUE(transaction && *transaction);

  // Unsealed changes are refused and stay.
  ASSERT_TRUE(testing::edit_property(replica, page.space, page.page, kModifiedPid, u32_bytes(0x65000000)));
  auto refused = replay_transaction(replica, **transaction);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (Error{0, "Seal applied changes before replaying a transaction"}));
  EXPECT_FALSE(working(replica, page.space).changed.empty());
  EXPECT_EQ(current_image(replica), built.image);

  OpenSection clean = testing::open_or_fail(built.image);
  ASSERT_TRUE(replay_transaction(clean, **transaction));
  EXPECT_EQ(current_image(clean), current_image(writer));
  EXPECT_EQ(clean.spaces.at(page.space).current, writer.spaces.at(page.space).current);
  EXPECT_FALSE(clean.failed);
}

// A transaction read back from the cache is checked whole before any byte is written: a patch past the
// image's end is refused and the section keeps its image.
TEST(SectionReplay, ChecksEveryWriteBeforeMakingOne) {
  const testing::SectionStore& built = small_section();
  OpenSection writer = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[0];
  ASSERT_TRUE(testing::edit_property(writer, page.space, page.page, kModifiedPid, u32_bytes(0x66000000)));
  auto transaction = commit_section(writer);
  ASSERT_TRUE(transaction && *transaction);

  struct Case {
    const char* name;
    Patch patch;
  };
  const std::uint64_t end = built.image.size() + (*transaction)->append.size();
  const std::vector<Case> cases{
      {"a patch past the end", Patch{end, {1}}},
      {"a patch running over the end", Patch{end - 2, {1, 2, 3}}},
      {"a patch at the largest offset", Patch{~0ull, {1}}},
  };
  for (const Case& c : cases) {
    OpenSection replica = testing::open_or_fail(built.image);
    Transaction damaged = **transaction;
    damaged.patches.insert(damaged.patches.begin(), c.patch);
    auto replayed = replay_transaction(replica, damaged);
    ASSERT_FALSE(replayed) << c.name;
    EXPECT_EQ(replayed.error(), (Error{0, "Transaction patch lies outside the image"})) << c.name;
    EXPECT_EQ(current_image(replica), built.image) << c.name;
    EXPECT_FALSE(replica.failed) << c.name;
  }
}

// --- A page edited many times ---

constexpr std::uint32_t kPlainJcid = 0x00060099;  // decoded as an unknown kind
const std::uint32_t kNumber = testing::pid(3, 0x5);

EditableObject page_object(const PropertySetSpec& spec, const Guid& guid, std::uint32_t jcid) {
  auto table = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, guid}});
  return EditableObject{testing::encode_property_set(spec, {{guid, 0}}), table, jcid};
}

// Each edit gives the page a new child in place of the one before and counts on, so every commit drops
// one object and adds one. Only reached objects are declared by every full revision, and the latest
// revision holds no unreached object but the ones dropped since the last full revision; the file grows
// by each change alone, and the working revision does not pile dropped objects up.
TEST(SectionCommit, DroppedObjectsDoNotAccumulateOverAThousandEdits) {
  const std::vector<std::uint8_t> created = *create_section_image("Many.one", std::nullopt);
  OpenSection section = testing::open_or_fail(created);
  const Guid g = testing::test_guid(0x71);
  const ExGuid space{g, 1}, manifest{g, 2}, page{g, 3};
  const auto child = [&](std::uint32_t k) { return ExGuid{g, 10 + k % 200}; };
  const auto page_with = [&](std::uint32_t k) {
    return page_object({{PropertySpec::objects(kChildrenPid, {child(k)}), PropertySpec::u32(kNumber, k)}}, g, kPageJcid);
  };
  const auto child_with = [&](std::uint32_t k) { return page_object({{PropertySpec::u32(kNumber, k)}}, g, kPlainJcid); };
  std::map<ExGuid, EditableObject> first{
      {manifest, page_object({{PropertySpec::objects(kContentsPid, {page})}}, g, kManifestJcid)},
      {page, page_with(0)},
      {child(0), child_with(0)},
  };
  ASSERT_TRUE(add_object_space(section, space, {{1, manifest}}, first));
  // A new space belongs to the section's root list only once committed: its first revision.
  ASSERT_TRUE(commit_section(section));

  constexpr std::uint32_t kEdits = 1000;
  std::vector<std::uint64_t> appended;
  std::size_t largest_working = 0;
  for (std::uint32_t k = 1; k <= kEdits; ++k) {
    std::map<ExGuid, EditableObject> edit{{page, page_with(k)}, {child(k), child_with(k)}};
    auto applied = apply_object_changes(section, space, {}, edit);
    ASSERT_TRUE(applied) << k << ": " << to_string(applied.error());
    auto committed = commit_section(section);
    ASSERT_TRUE(committed && *committed) << k;
    appended.push_back((*committed)->append.size());
    largest_working = std::max(largest_working, working(section, space).objects.revision.objects.size());
  }
  EXPECT_LE(largest_working, 3u + 512u);

  auto read = testing::read_back(current_image(section));
  ASSERT_TRUE(read);
  const ObjectSpace& stored = read->revisions.object_spaces.at(space);
  std::size_t full = 0;
  for (const auto& [rid, manifest_of] : stored.revisions) {
    if (manifest_of.dependency) continue;
    ++full;
    auto loaded = load_revision(read->revisions, space, rid);
    ASSERT_TRUE(loaded) << to_string(loaded.error());
    auto reached = reachable_object_ids(*loaded);
    ASSERT_TRUE(reached);
    std::vector<ExGuid> declared;
    for (const auto& [id, object] : loaded->objects) declared.push_back(id);
    EXPECT_EQ(declared, *reached) << ex_guid_text(rid);
  }
  EXPECT_GE(full, 2u);  // the first and at least one after 512 commits

  auto latest = load_active_default_revision(read->revisions, space);
  ASSERT_TRUE(latest) << to_string(latest.error());
  auto reached = reachable_object_ids(*latest);
  ASSERT_TRUE(reached);
  EXPECT_EQ(reached->size(), 3u);
  const std::uint32_t since_full = revision_chain_length(read->revisions, space, *section.spaces.at(space).current) - 1;
  for (const auto& [id, object] : latest->objects) {
    if (std::binary_search(reached->begin(), reached->end(), id)) continue;
    EXPECT_EQ(object.ref_count, 0u) << ex_guid_text(id);
  }
  EXPECT_LE(latest->objects.size(), 3u + since_full);

  // No commit appends more than the first ones did: the changes alone, whatever came before.
  const std::uint64_t early = *std::max_element(appended.begin(), appended.begin() + 600);
  const std::uint64_t late = *std::max_element(appended.begin() + 600, appended.end());
  EXPECT_LE(late, early);
  EXPECT_LT(early, 4096u);
}

TEST(SectionCommit, QueuedPairsAreDeclaredAndVerified) {
  const testing::SectionStore& built = small_section();
  OpenSection section = testing::open_or_fail(built.image);
  const PageIds& page = built.pages[0];
  const ExGuid context = test_ex_guid(0x7A, 3);
  section.spaces.at(page.space).queued_pairs.emplace_back(page.revision, context);
  auto committed = commit_section(section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  ASSERT_TRUE(*committed);
  EXPECT_TRUE(section.spaces.at(page.space).queued_pairs.empty());
  auto read = testing::read_back(current_image(section));
  ASSERT_TRUE(read);
  const auto& roles = read->revisions.object_spaces.at(page.space).roles;
  ASSERT_TRUE(roles.contains({context, 1}));
  EXPECT_EQ(roles.at({context, 1}), page.revision);
}

TEST(SectionCommit, VersionHistoryChangesWriteAHistoryRevision) {
  const ExGuid space = test_ex_guid(0x50);
  const ExGuid object = test_ex_guid(0xA1), entry = test_ex_guid(0xB1);
  testing::StoreSpec spec;
  testing::RevisionSpec current;
  current.rid = test_ex_guid(0x60);
  current.objects.push_back(testing::ObjectSpec{.id = object, .properties = {{PropertySpec::u32(kNumber, 1)}}});
  testing::RevisionSpec history;
  history.rid = test_ex_guid(0x61);
  history.context = version_history_context();
  history.objects.push_back(testing::ObjectSpec{.id = entry, .properties = {{PropertySpec::u32(kNumber, 2)}}});
  spec.spaces.push_back(testing::SpaceSpec{.gosid = space, .revisions = {current, history}});
  OpenSection section = testing::open_or_fail(testing::build_store(spec));
  ObjectSpaceState& state = section.spaces.at(space);
  ASSERT_TRUE(state.history);
  state.history->changes.emplace(entry, page_object({{PropertySpec::u32(kNumber, 3)}}, entry.guid, 0x00020001));

  auto committed = commit_section_recorded(section);
  ASSERT_TRUE(committed) << to_string(committed.error());
  ASSERT_EQ(committed->spaces.size(), 1u);
  const SpaceCommit& written = committed->spaces[0];
  ASSERT_TRUE(written.history);
  EXPECT_FALSE(written.revision);
  EXPECT_EQ(state.committed, written.history);
  EXPECT_EQ(state.current, current.rid);
  EXPECT_EQ(state.history->rid, *written.history);
  EXPECT_EQ(state.history->chain_length, 2u);
  EXPECT_TRUE(state.history->changes.empty());

  auto read = testing::read_back(current_image(section));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->revisions.object_spaces.at(space).roles.at({version_history_context(), 1}), *written.history);
  auto loaded = load_revision(read->revisions, space, *written.history);
  ASSERT_TRUE(loaded) << to_string(loaded.error());
  testing::expect_same_objects(*loaded, state.history->objects);
}

}  // namespace section_commit_test
}  // namespace
}  // namespace onestore
