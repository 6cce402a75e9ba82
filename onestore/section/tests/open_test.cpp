#include "onestore/section/open.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "onestore/document/decode.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/write/create.hpp"

namespace onestore {
namespace {
namespace open_test {

using testing::Bytes;
using testing::ObjectSpec;
using testing::PropertySpec;
using testing::RevisionSpec;
using testing::SpaceSpec;
using testing::StoreSpec;
using testing::test_ex_guid;
using testing::test_guid;

constexpr std::uint32_t kValue = 0x14001C01;

const Guid kFileA = test_guid(0x3A, 1);
const Guid kFileB = test_guid(0x3B, 1);

// One space of one object, and two file data objects.
StoreSpec store_with_files() {
  StoreSpec spec;
  RevisionSpec revision;
  revision.rid = test_ex_guid(0x60);
  revision.objects.push_back(ObjectSpec{.id = test_ex_guid(0xA1), .properties = {{PropertySpec::u32(kValue, 1)}}});
  spec.spaces.push_back(SpaceSpec{.gosid = test_ex_guid(0x50), .revisions = {revision}});
  spec.files.push_back(testing::FileDataSpec{kFileA, {1, 2, 3}});
  spec.files.push_back(testing::FileDataSpec{kFileB, {4, 5, 6, 7}});
  return spec;
}

// The 0x094 node of `guid` in the image.
const FileNode* file_node(const RevisionStore& store, const Guid& guid) {
  for (const auto& [id, list] : store.lists) {
    for (const FileNode& node : list.nodes) {
      if (node.id == kFileDataStoreObjectRef && node.body.size() >= 16 && std::memcmp(node.body.data(), guid.bytes.data(), 16) == 0) {
        return &node;
      }
    }
  }
  return nullptr;
}

// The image with the reference of `guid`'s node changed: its header word, then stp (u64) and cb (u32).
Bytes with_reference(Bytes image, const Guid& guid, const std::function<void(Bytes&, std::uint64_t)>& change) {
  auto store = parse_store(image);
  const FileNode* node = store ? file_node(*store, guid) : nullptr;
  if (!node) {
    ADD_FAILURE() << "no file data node";
    return image;
  }
  const std::uint64_t at = node->position;
  change(image, at);
  return image;
}

void store_u64_at(Bytes& image, std::uint64_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(OpenSectionImage, RefusedImages) {
  const Bytes good = testing::build_store(store_with_files());
  Bytes damaged = good;
  {
    // The last sentinel of the log holds a checksum that no longer matches.
    auto store = parse_store(damaged);
    ASSERT_TRUE(store);
    const ByteView entries = store->log.back().entries;
    damaged[static_cast<std::size_t>(entries.data() - store->image.data()) + entries.size() - 1] ^= 0xFF;
  }
  auto damage_at = parse_store(damaged);
  ASSERT_TRUE(damage_at);
  ASSERT_FALSE(damage_at->crc_mismatches.empty());
  const std::vector<NewTocEntry> entries{{"A.one", test_guid(0xC1)}};
  auto toc = create_toc_image("Notebook.onetoc2", entries);
  ASSERT_TRUE(toc);
  StoreSpec damaged_toc_spec;
  damaged_toc_spec.toc = true;
  damaged_toc_spec.spaces = store_with_files().spaces;
  Bytes damaged_toc = testing::build_store(damaged_toc_spec);
  {
    auto store = parse_store(damaged_toc);
    ASSERT_TRUE(store);
    const ByteView log_entries = store->log.back().entries;
    damaged_toc[static_cast<std::size_t>(log_entries.data() - store->image.data()) + log_entries.size() - 4] ^= 0xFF;
  }
  auto toc_damage = parse_store(damaged_toc);
  ASSERT_TRUE(toc_damage && !toc_damage->crc_mismatches.empty());
  const Bytes no_reference = with_reference(good, kFileA, [](Bytes& image, std::uint64_t at) {
    image[at + 3] &= 0x87;  // BaseType 0: the node carries no reference
  });

  const Bytes truncated(good.begin(), good.begin() + 512);
  struct Case {
    const char* name;
    std::vector<Bytes> images;
    Error error;
  };
  const std::vector<Case> cases{
      {"no image", {}, {0, "Choose a section file"}},
      {"a table of contents", {*toc}, {0, "Choose a section file"}},
      {"a damaged table of contents", {damaged_toc},
       {toc_damage->crc_mismatches.front(), "Cannot write a file with transaction checksum damage"}},
      {"checksum damage", {damaged}, {damage_at->crc_mismatches.front(), "Cannot write a file with transaction checksum damage"}},
      {"checksum damage in a later image", {good, damaged},
       {damage_at->crc_mismatches.front(), "Cannot write a file with transaction checksum damage"}},
      {"a file data node without its reference", {no_reference},
       {file_node(*parse_store(good), kFileA)->position, "File-data object lacks a data reference"}},
      {"a truncated image", {truncated}, parse_store(truncated).error()},
  };
  for (const Case& c : cases) {
    auto opened = open_section_images(std::make_shared<ClearArena>(), c.images, std::nullopt);
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error(), ProtectionError::from_store(c.error)) << c.name << ": " << to_string(opened.error());
  }
}

TEST(OpenSectionImage, FileDataFailuresWaitForTheirLookup) {
  const Bytes good = testing::build_store(store_with_files());
  OpenSection plain = testing::open_or_fail(good);
  ASSERT_EQ(plain.file_data->size(), 2u);
  auto a = file_data_lookup(*plain.file_data, kFileA);
  ASSERT_TRUE(a);
  EXPECT_EQ(Bytes(a->begin(), a->end()), (Bytes{1, 2, 3}));
  EXPECT_EQ(plain.file_data_ids, (std::set<Guid>{kFileA, kFileB}));

  // A broken file data object opens; its failure is what its lookup gives.
  std::uint64_t object_at = 0;
  const Bytes bad_header = with_reference(good, kFileA, [&](Bytes& image, std::uint64_t at) {
    object_at = load_u64(image.data() + at + 4);
    image[object_at] ^= 0xFF;
  });
  OpenSection section = testing::open_or_fail(bad_header);
  EXPECT_EQ(file_data_lookup(*section.file_data, kFileA).error(), (Error{object_at, "Invalid file-data object header"}));
  EXPECT_TRUE(file_data_lookup(*section.file_data, kFileB));
  // The store reader already refuses a reference past the image's end; the content says so too.
  ClearArena arena;
  EXPECT_EQ(file_data_content(arena, nullptr, good, FileNodeRef{RefKind::Data, good.size() - 8, 16}).error(),
            (Error{good.size() - 8, "Chunk extends outside the data area"}));
  EXPECT_EQ(file_data_content(arena, nullptr, good, FileNodeRef{RefKind::Data, 8, ~0ull}).error(),
            (Error{8, "Chunk extends outside the data area"}));

  const Bytes nil = with_reference(good, kFileA, [](Bytes& image, std::uint64_t at) {
    store_u64_at(image, at + 4, kNilStp);
    for (int i = 0; i < 4; ++i) image[at + 12 + i] = 0;
  });
  OpenSection without = testing::open_or_fail(nil);
  EXPECT_EQ(without.file_data->size(), 1u);
  EXPECT_EQ(file_data_lookup(*without.file_data, kFileA).error(), (Error{0, "File-data object is not declared"}));

  StoreSpec twice = store_with_files();
  twice.files[1].guid = kFileA;
  OpenSection duplicated = testing::open_or_fail(testing::build_store(twice));
  EXPECT_EQ(file_data_lookup(*duplicated.file_data, kFileA).error(), (Error{0, "Duplicate file-data identity"}));
}

TEST(OpenSectionImage, SpacesHistoriesAndChains) {
  const ExGuid space = test_ex_guid(0x50);
  const ExGuid unlisted = test_ex_guid(0x51);
  const ExGuid object = test_ex_guid(0xA1);
  StoreSpec spec;
  SpaceSpec main{.gosid = space};
  constexpr int kChain = 600;
  for (int k = 0; k < kChain; ++k) {
    RevisionSpec revision;
    revision.rid = ExGuid{test_guid(0x60), static_cast<std::uint32_t>(k + 1)};
    if (k > 0) revision.dependency = main.revisions.back().rid;
    revision.objects.push_back(ObjectSpec{.id = object, .properties = {{PropertySpec::u32(kValue, static_cast<std::uint32_t>(k))}}});
    main.revisions.push_back(revision);
  }
  RevisionSpec history;
  history.rid = test_ex_guid(0x61);
  history.context = version_history_context();
  history.objects.push_back(ObjectSpec{.id = test_ex_guid(0xB1), .properties = {{PropertySpec::u32(kValue, 9)}}});
  main.revisions.push_back(history);
  spec.spaces.push_back(main);
  // A space that assigns nothing to the default context and role 1, reached from nowhere.
  RevisionSpec other;
  other.rid = test_ex_guid(0x62);
  other.role = 2;
  other.objects.push_back(ObjectSpec{.id = test_ex_guid(0xC1), .properties = {{PropertySpec::u32(kValue, 3)}}});
  spec.spaces.push_back(SpaceSpec{.gosid = unlisted, .revisions = {other}});

  OpenSection section = testing::open_or_fail(testing::build_store(spec));
  ASSERT_EQ(section.spaces.size(), 1u);
  const ObjectSpaceState& state = section.spaces.at(space);
  EXPECT_EQ(std::get<StoredSpaceRevision>(state.revision).chain_length, 512u);
  EXPECT_EQ(state.current, main.revisions[kChain - 1].rid);
  ASSERT_TRUE(state.history);
  EXPECT_EQ(state.history->rid, history.rid);
  EXPECT_EQ(state.history->chain_length, 1u);
  EXPECT_TRUE(state.history->objects.objects.contains(test_ex_guid(0xB1)));
  EXPECT_TRUE(state.history->changes.empty());

  OpenSection single = testing::open_or_fail(testing::build_store(store_with_files()));
  const ObjectSpaceState& lone = single.spaces.at(test_ex_guid(0x50));
  EXPECT_EQ(std::get<StoredSpaceRevision>(lone.revision).chain_length, 1u);
  EXPECT_FALSE(lone.history);
}

TEST(OpenSectionImage, LaterImagesOnlyAddWhatTheFirstLacks) {
  StoreSpec first = store_with_files();
  StoreSpec second = store_with_files();
  second.spaces.front().revisions.front().objects.front().properties = {{PropertySpec::u32(kValue, 2)}};
  RevisionSpec extra;
  extra.rid = test_ex_guid(0x63);
  extra.objects.push_back(ObjectSpec{.id = test_ex_guid(0xD1), .properties = {{PropertySpec::u32(kValue, 4)}}});
  second.spaces.push_back(SpaceSpec{.gosid = test_ex_guid(0x52), .revisions = {extra}});
  second.files = {testing::FileDataSpec{kFileA, {9}}, testing::FileDataSpec{test_guid(0x3C), {8}}};
  const Bytes one = testing::build_store(first);
  const Bytes two = testing::build_store(second);

  auto opened = open_section_images(std::make_shared<ClearArena>(), {one, two}, std::nullopt);
  ASSERT_TRUE(opened) << to_string(opened.error());
  EXPECT_EQ(current_image(*opened), one);
  EXPECT_EQ(opened->spaces.size(), 2u);
  const auto& kept = std::get<StoredSpaceRevision>(opened->spaces.at(test_ex_guid(0x50)).revision).objects;
  auto from_first = testing::read_back(one);
  ASSERT_TRUE(from_first);
  auto loaded = load_active_default_revision(from_first->revisions, test_ex_guid(0x50));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(kept.objects.at(test_ex_guid(0xA1)).data, loaded->objects.at(test_ex_guid(0xA1)).data);
  auto a = file_data_lookup(*opened->file_data, kFileA);
  ASSERT_TRUE(a);
  EXPECT_EQ(Bytes(a->begin(), a->end()), (Bytes{1, 2, 3}));
  EXPECT_TRUE(file_data_lookup(*opened->file_data, test_guid(0x3C)));
}

}  // namespace open_test
}  // namespace
}  // namespace onestore
