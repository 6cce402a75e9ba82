// What the section layer's tests share: opening writer-made images, editing one property of a stored
// object through the working revision, and reading an image back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages/list_edits.hpp"
#include "onestore/section/pages/new_page.hpp"
#include "onestore/section/section.hpp"
#include "onestore/section/spaces.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/write.hpp"

namespace onestore::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes u32_bytes(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Opens `image` into a new arena; a failure fails the test.
inline OpenSection open_or_fail(const Bytes& image) {
  auto section = open_section_image(std::make_shared<ClearArena>(), image);
  if (!section) {
    ADD_FAILURE() << "open_section_image: " << to_string(section.error());
    return OpenSection{};
  }
  return std::move(*section);
}

// The edited form of one stored object of the space's working revision.
inline Result<std::map<ExGuid, EditableObject>> property_change(OpenSection& section, const ExGuid& space,
                                                                const ExGuid& object, std::uint32_t property,
                                                                ByteView value) {
  auto working = working_revision(section, space);
  if (!working) return std::unexpected(working.error());
  const ObjectEdit edit{{PropertyUpdateView(property, value)}, {}, object};
  return apply_object_edits((*working)->objects.revision, std::span(&edit, 1));
}

// Sets one property of a stored object through apply_object_changes.
inline Result<bool> edit_property(OpenSection& section, const ExGuid& space, const ExGuid& object,
                                  std::uint32_t property, ByteView value) {
  auto change = property_change(section, space, object, property, value);
  if (!change) return std::unexpected(change.error());
  return apply_object_changes(section, space, {}, std::move(*change));
}

// Every object the revision declares, as the file holds it, against the set the section holds for it.
inline void expect_same_objects(const LoadedRevision& read, const LoadedRevision& held) {
  EXPECT_EQ(read.roots, held.roots);
  ASSERT_EQ(read.objects.size(), held.objects.size());
  for (const auto& [id, object] : read.objects) {
    ASSERT_TRUE(held.objects.contains(id)) << ex_guid_text(id);
    const StoredObject& other = held.objects.at(id);
    EXPECT_EQ(object.data, other.data) << ex_guid_text(id);
    EXPECT_EQ(object.jcid, other.jcid) << ex_guid_text(id);
    EXPECT_EQ(object.ref_count, other.ref_count) << ex_guid_text(id);
    EXPECT_EQ(*object.global_ids, *other.global_ids) << ex_guid_text(id);
  }
}

// An image read back: the store, its revisions, and the image they view.
struct ReadBack {
  Bytes image;
  RevisionStore store;
  Revisions revisions;
};

inline std::unique_ptr<ReadBack> read_back(Bytes image) {
  auto read = std::make_unique<ReadBack>();
  read->image = std::move(image);
  auto store = parse_store(read->image);
  if (!store) {
    ADD_FAILURE() << "parse_store: " << to_string(store.error());
    return nullptr;
  }
  read->store = std::move(*store);
  EXPECT_TRUE(read->store.crc_mismatches.empty());
  auto revisions = read_revisions(read->store);
  if (!revisions) {
    ADD_FAILURE() << "read_revisions: " << to_string(revisions.error());
    return nullptr;
  }
  read->revisions = std::move(*revisions);
  return read;
}

// Adds a new page as the section-operation applier does: the section changes, then the page space.
inline Result<void> add_new_page(OpenSection& section, const PageCreation& creation) {
  auto page = insert_new_page(section, creation);
  if (!page) return std::unexpected(page.error());
  if (auto applied = apply_object_changes(section, section.root, {}, std::move(page->section_changes)); !applied) {
    return std::unexpected(applied.error());
  }
  return add_object_space(section, ExGuid{creation.guid, 1}, page->roles, std::move(page->page_objects));
}

// Applies the changes of a page-list edit, one object space at a time.
inline Result<void> apply_page_list_changes(OpenSection& section, PageListChanges changes) {
  for (auto& [space, objects] : changes) {
    if (auto applied = apply_object_changes(section, space, {}, std::move(objects)); !applied) {
      return std::unexpected(applied.error());
    }
  }
  return {};
}

// Commits the section and opens what the file then holds; a failure fails the test.
inline OpenSection committed_and_reopened(OpenSection& section) {
  auto committed = commit_section(section);
  if (!committed) {
    ADD_FAILURE() << "commit_section: " << to_string(committed.error());
    return OpenSection{};
  }
  return open_or_fail(current_image(section));
}

}  // namespace onestore::testing
