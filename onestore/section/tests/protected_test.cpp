// Password-protected sections through the section layer: a writer-made section, protected through the
// whole-section rewrite, opened with its password, edited through working revisions, committed encrypted,
// and opened again; embedded files, replays, and the opens that must fail.
#include "onestore/section/open.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "onestore/protected/tests/clear_objects.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/write.hpp"

namespace onestore {
namespace {
namespace protected_test {

using testing::Bytes;
using testing::DescriptorParts;
using testing::PageIds;
using testing::u32_bytes;

const testing::ProtectedSectionFixture& fixture() { return testing::protected_section_fixture(); }
const std::string kPassword = DescriptorParts{}.password;

OpenSection open_protected_or_fail(const Bytes& image, const SectionProtection& protection) {
  auto section = open_protected_section_image(std::make_shared<ClearArena>(), image, protection);
  if (!section) {
    ADD_FAILURE() << "open_protected_section_image: " << section.error();
    return OpenSection{};
  }
  return std::move(*section);
}

const ResolvedObjects& stored(const OpenSection& section, const ExGuid& space) {
  return std::get<StoredSpaceRevision>(section.spaces.at(space).revision).objects;
}

WorkingRevision& working(OpenSection& section, const ExGuid& space) {
  return std::get<WorkingRevision>(section.spaces.at(space).revision);
}

ByteView clear_bytes(const StoredObject& object) { return std::get<object_data::Plain>(object.data).bytes; }

// Where an encrypted object's payload lies in the image it was loaded from.
std::size_t payload_offset(const testing::ReadBack& read, const StoredObject& object) {
  const ByteView bytes = std::get<object_data::Encrypted>(object.data).bytes;
  return static_cast<std::size_t>(bytes.data() - read.image.data());
}

TEST(ProtectedSectionOpen, OpensWithItsPasswordAsTheClearOriginal) {
  const testing::ProtectedSectionFixture& f = fixture();
  ASSERT_FALSE(f.image.empty());
  auto unlocked = unlock_section(f.image, kPassword);
  ASSERT_TRUE(unlocked) << unlocked.error();
  OpenSection locked = open_protected_or_fail(f.image, *unlocked);
  ASSERT_TRUE(locked.protection);
  EXPECT_FALSE(locked.locked);
  EXPECT_EQ(locked.protection->protection().key.get(), unlocked->key.get()) << "the key is shared, not copied";
  EXPECT_EQ(current_image(locked), f.image);

  OpenSection clear = testing::open_or_fail(f.section.image);
  ASSERT_EQ(locked.spaces.size(), clear.spaces.size());
  for (const auto& [id, state] : clear.spaces) {
    SCOPED_TRACE(ex_guid_text(id));
    ASSERT_TRUE(locked.spaces.contains(id));
    testing::expect_same_clear_objects(stored(locked, id), stored(clear, id));
  }
  ASSERT_FALSE(clear.file_data->empty());
  ASSERT_EQ(locked.file_data->size(), clear.file_data->size());
  for (const FileDataEntry& entry : *clear.file_data) {
    auto data = file_data_lookup(*locked.file_data, entry.guid);
    ASSERT_TRUE(data) << data.error();
    ASSERT_TRUE(entry.content);
    EXPECT_TRUE(std::ranges::equal(*data, *entry.content)) << entry.guid;
  }
  auto pages = list_pages(locked);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(*pages, *list_pages(clear));
  EXPECT_EQ(pages->size(), f.section.pages.size());
}

// Opened without its protection, a protected section keeps what it stores as it is stored.
TEST(ProtectedSectionOpen, WithoutItsProtectionItOpensAsStored) {
  const testing::ProtectedSectionFixture& f = fixture();
  OpenSection section = testing::open_or_fail(f.image);
  ASSERT_TRUE(section.file_data);
  EXPECT_FALSE(section.protection);
  auto read = testing::read_back(f.image);
  ASSERT_TRUE(read);
  std::size_t encrypted = 0;
  for (const auto& [id, state] : section.spaces) {
    for (const auto& [object_id, object] : std::get<StoredSpaceRevision>(state.revision).objects.objects) {
      EXPECT_FALSE(std::holds_alternative<object_data::Plain>(object.data)) << ex_guid_text(object_id);
      encrypted += std::holds_alternative<object_data::Encrypted>(object.data);
    }
  }
  EXPECT_GT(encrypted, 0u);
  const std::vector<Guid> guids = file_data_guids(read->store);
  ASSERT_FALSE(guids.empty());
  for (const Guid& guid : guids) {
    auto held = file_data_lookup(*section.file_data, guid);
    auto stored_bytes = find_file_data_object(read->store, guid);
    ASSERT_TRUE(held && stored_bytes);
    EXPECT_TRUE(std::ranges::equal(*held, *stored_bytes)) << "the encrypted bytes as stored";
  }
  auto nothing = commit_section(section);
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_FALSE(*nothing);

  // It could only write in the clear into a protected file: a commit with anything to write is refused,
  // and leaves the section as it was.
  EXPECT_TRUE(section.locked);
  const PageIds& page = f.section.pages[0];
  section.spaces.at(page.space).forced = section.spaces.at(page.space).current;
  auto refused = commit_section(section);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (Error{0, "Open the protected section with its password before changing it"}));
  EXPECT_FALSE(section.failed);
  EXPECT_EQ(current_image(section), f.image);
  EXPECT_FALSE(testing::open_or_fail(f.section.image).locked);
}

TEST(ProtectedSectionOpen, OpensOnlyWithTheProtectionOfTheFile) {
  const testing::ProtectedSectionFixture& f = fixture();
  auto wrong = unlock_section(f.image, "Quillmere ete");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(to_store_error(wrong.error()), (Error{0, "The password did not match the section verifier"}));

  // One read-only object whose declared hash no longer matches its clear data.
  Bytes broken_hash = f.image;
  {
    auto read = testing::read_back(f.image);
    ASSERT_TRUE(read);
    const FileNode* declaration = nullptr;
    for (const auto& [list_id, list] : read->store.lists) {
      for (const FileNode& node : list.nodes) {
        if (node.id == kReadOnlyDeclaration && !declaration) declaration = &node;
      }
    }
    ASSERT_TRUE(declaration);
    broken_hash[static_cast<std::size_t>(declaration->body.data() - read->image.data()) + declaration->body.size() - 1] ^= 1;
  }

  DescriptorParts other;
  other.password = "another section";
  other.key_data_salt = testing::counting_block(0x70);
  other.key = testing::counting_block(0x80);
  struct Case {
    const char* name;
    const Bytes& image;
    SectionProtection protection;
    ProtectionError error;
  };
  const std::vector<Case> cases{
      {"another section's protection", f.image, testing::cheap_protection(other), ProtectionError::wrong_password()},
      {"a section in the clear", f.section.image, f.protection, ProtectionError::unsupported_format()},
      {"a read-only object that does not match its hash", broken_hash, f.protection,
       ProtectionError::from_store(Error{0, "Decrypted read-only object hash mismatch"})},
  };
  for (const Case& c : cases) {
    auto opened = open_protected_section_image(std::make_shared<ClearArena>(), c.image, c.protection);
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error(), c.error) << c.name << ": " << opened.error();
  }
  EXPECT_EQ(to_string(cases[0].error), "The password did not match the section verifier");
}

// Edits of two pages, committed: only the changed objects get new ciphertext, every other object keeps
// the payload it was stored in, and the file opened again with its password holds what the section holds.
// A later full revision declares every object, the one changed before at the ciphertext the first commit
// wrote for it.
TEST(ProtectedSectionCommit, EditsCommitEncryptedAndReopenWithThePassword) {
  const testing::ProtectedSectionFixture& f = fixture();
  OpenSection section = open_protected_or_fail(f.image, f.protection);
  const PageIds& first = f.section.pages[0];
  const PageIds& second = f.section.pages[1];
  ASSERT_TRUE(testing::edit_property(section, first.space, first.page, kModifiedPid, u32_bytes(0x61000000)));
  ASSERT_TRUE(testing::edit_property(section, second.space, second.page, kModifiedPid, u32_bytes(0x61000001)));
  auto committed = commit_section(section);
  ASSERT_TRUE(committed) << committed.error();
  ASSERT_TRUE(*committed);
  EXPECT_FALSE(section.failed);
  const Bytes after = current_image(section);
  EXPECT_EQ(after, *image_after(f.image, &**committed));
  EXPECT_EQ(section.segments.size(), 1u) << "the appended bytes extend the image's segment";

  const ByteView edited = clear_bytes(working(section, first.space).objects.revision.objects.at(first.page));
  EXPECT_EQ(std::search(after.begin(), after.end(), edited.begin(), edited.end()), after.end())
      << "the changed object is stored encrypted";
  auto read = testing::read_back(after);
  ASSERT_TRUE(read);
  for (const auto& [id, space] : read->revisions.object_spaces) {
    for (const auto& [rid, manifest] : space.revisions) EXPECT_TRUE(manifest.encrypted) << ex_guid_text(rid);
  }
  for (const PageIds* page : {&first, &second}) {
    SCOPED_TRACE(ex_guid_text(page->space));
    const std::optional<ExGuid> current = section.spaces.at(page->space).current;
    ASSERT_TRUE(current);
    auto rid = active_default_revision(read->revisions, page->space);
    ASSERT_TRUE(rid);
    EXPECT_EQ(*rid, *current);
    auto loaded = load_revision(read->revisions, page->space, *current);
    ASSERT_TRUE(loaded) << loaded.error();
    for (const auto& [id, object] : loaded->objects) {
      if (!std::holds_alternative<object_data::Encrypted>(object.data)) continue;
      if (id == page->page) {
        EXPECT_GE(payload_offset(*read, object), f.image.size()) << "new ciphertext";
      } else {
        EXPECT_LT(payload_offset(*read, object), f.image.size()) << ex_guid_text(id) << " keeps its stored ciphertext";
      }
    }
  }
  {
    OpenSection reopened = open_protected_or_fail(after, f.protection);
    for (const PageIds* page : {&first, &second}) {
      testing::expect_same_objects(stored(reopened, page->space), working(section, page->space).baseline.revision);
    }
  }

  // The next revision of the first page is a full one.
  working(section, first.space).baseline.refcount_updates = 512;
  ASSERT_TRUE(testing::edit_property(section, first.space, first.title, kModifiedPid, u32_bytes(0x61000002)));
  auto full = commit_section_recorded(section);
  ASSERT_TRUE(full) << full.error();
  ASSERT_EQ(full->spaces.size(), 1u);
  ASSERT_TRUE(full->spaces[0].full);
  const Bytes later = current_image(section);
  auto reread = testing::read_back(later);
  ASSERT_TRUE(reread);
  auto loaded = load_revision(reread->revisions, first.space, *section.spaces.at(first.space).current);
  ASSERT_TRUE(loaded) << loaded.error();
  const std::size_t page_at = payload_offset(*reread, loaded->objects.at(first.page));
  EXPECT_GE(page_at, f.image.size());
  EXPECT_LT(page_at, after.size()) << "the first commit's ciphertext is kept";
  EXPECT_GE(payload_offset(*reread, loaded->objects.at(first.title)), after.size());
  EXPECT_LT(payload_offset(*reread, loaded->objects.at(first.manifest)), f.image.size());
  OpenSection reopened = open_protected_or_fail(later, f.protection);
  testing::expect_same_objects(stored(reopened, first.space), working(section, first.space).baseline.revision);
}

TEST(ProtectedSectionCommit, ANewEmbeddedFileRoundTrips) {
  const testing::ProtectedSectionFixture& f = fixture();
  const PageIds* page = nullptr;
  std::optional<testing::PictureIds> picture;
  for (const PageIds& p : f.section.pages) {
    for (const auto& outline : p.elements) {
      for (const testing::ElementIds& element : outline) {
        if (element.picture && !picture) {
          picture = element.picture;
          page = &p;
        }
      }
    }
  }
  ASSERT_TRUE(picture);
  OpenSection section = open_protected_or_fail(f.image, f.protection);
  auto held = working_revision(section, page->space);
  ASSERT_TRUE(held) << held.error();
  // A new file-data object of the page, and the picture pointed at it.
  std::uint32_t n = 255;
  while ((*held)->objects.revision.objects.contains(ExGuid{page->space.guid, n})) --n;
  const ExGuid file_id{page->space.guid, n};
  const StoredObject& image_object = (*held)->objects.revision.objects.at(picture->image);
  std::optional<std::uint32_t> index;
  for (const auto& [i, guid] : image_object.global_ids->entries()) {
    if (guid == page->space.guid) index = i;
  }
  ASSERT_TRUE(index);
  const Bytes container = u32_bytes((*index << 8) | n);
  auto changes = testing::property_change(section, page->space, picture->image, kPictureContainerPid, container);
  ASSERT_TRUE(changes) << changes.error();
  const Guid fresh = testing::test_guid(0xE5, 7);
  const Bytes payload{'n', 'e', 'w', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', ' ', 'b', 'y', 't', 'e', 's', '!', '!', '!'};
  auto declared = file_data_reference_property(page->space.guid, "<ifndf>" + guid_text(fresh), ".png");
  ASSERT_TRUE(declared) << declared.error();
  changes->emplace(file_id, std::move(*declared));
  const std::vector<FilePayload> files{{fresh, payload}};
  auto applied = apply_object_changes(section, page->space, files, std::move(*changes));
  ASSERT_TRUE(applied) << applied.error();
  auto committed = commit_section(section);
  ASSERT_TRUE(committed) << committed.error();
  ASSERT_TRUE(*committed);
  EXPECT_TRUE(section.file_data_ids.contains(fresh));

  const Bytes image = current_image(section);
  auto read = testing::read_back(image);
  ASSERT_TRUE(read);
  auto stored_file = find_file_data_object(read->store, fresh);
  ASSERT_TRUE(stored_file) << stored_file.error();
  EXPECT_EQ(stored_file->size(), 32u) << "8 length bytes and 20 data bytes, encrypted in whole blocks";
  EXPECT_EQ(std::search(image.begin(), image.end(), payload.begin(), payload.end()), image.end());

  OpenSection reopened = open_protected_or_fail(image, f.protection);
  auto data = file_data_lookup(*reopened.file_data, fresh);
  ASSERT_TRUE(data) << data.error();
  EXPECT_TRUE(std::ranges::equal(*data, payload));
  auto reachable = reachable_object_ids(stored(reopened, page->space));
  ASSERT_TRUE(reachable) << reachable.error();
  EXPECT_FALSE(std::ranges::binary_search(*reachable, picture->file)) << "nothing reaches the old file object";
  auto reference = decode_file_data_reference(stored(reopened, page->space).objects.at(file_id));
  ASSERT_TRUE(reference && *reference);
  EXPECT_EQ(**reference, FileDataReference(file_data_reference::Internal{fresh}));
  auto original = file_data_lookup(*reopened.file_data, picture->payload);
  ASSERT_TRUE(original) << original.error();
  EXPECT_TRUE(std::ranges::equal(*original, *file_data_lookup(*section.file_data, picture->payload)));
}

TEST(ProtectedSectionReplay, ReopensWithTheSameKey) {
  const testing::ProtectedSectionFixture& f = fixture();
  const PageIds& page = f.section.pages[2];
  OpenSection writer = open_protected_or_fail(f.image, f.protection);
  ASSERT_TRUE(testing::edit_property(writer, page.space, page.page, kModifiedPid, u32_bytes(0x64000000)));
  auto transaction = commit_section(writer);
  ASSERT_TRUE(transaction && *transaction);

  OpenSection replica = open_protected_or_fail(f.image, f.protection);
  ASSERT_TRUE(replay_transaction(replica, **transaction));
  EXPECT_EQ(current_image(replica), current_image(writer));
  ASSERT_TRUE(replica.protection);
  EXPECT_EQ(replica.protection->protection().key.get(), f.protection.key.get());
  testing::expect_same_objects(stored(replica, page.space), working(writer, page.space).baseline.revision);

  // The reopened section commits on under its key.
  ASSERT_TRUE(testing::edit_property(replica, page.space, page.page, kModifiedPid, u32_bytes(0x65000000)));
  auto next = commit_section(replica);
  ASSERT_TRUE(next) << next.error();
  ASSERT_TRUE(*next);
  OpenSection reopened = open_protected_or_fail(current_image(replica), f.protection);
  testing::expect_same_objects(stored(reopened, page.space), working(replica, page.space).baseline.revision);

  // A section opened without its protection replays without one.
  OpenSection plain = testing::open_or_fail(f.image);
  ASSERT_TRUE(replay_transaction(plain, **transaction));
  EXPECT_FALSE(plain.protection);
  EXPECT_TRUE(plain.locked);
  EXPECT_TRUE(std::holds_alternative<object_data::Encrypted>(stored(plain, page.space).objects.at(page.page).data));
}

}  // namespace protected_test
}  // namespace
}  // namespace onestore
