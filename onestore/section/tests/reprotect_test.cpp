// Rewriting a section under another protection: a password set on a writer-made section with pages and
// embedded files, changed, and removed; each result opens (with the new password, or in the clear) to the
// same document under its new identities, and the rewrites that must fail write nothing.
#include "onestore/section/reprotect.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "onestore/protected/crypto/primitives.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/section/versions/versions.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/create.hpp"

namespace onestore {
namespace {
namespace reprotect_test {

using testing::Bytes;
using testing::DescriptorParts;
using Protection = std::optional<SectionProtection>;

const DescriptorParts kFirst;
const DescriptorParts kSecond{.password = "a second password", .spin_count = 10, .password_salt = testing::counting_block(0x50),
                              .key_data_salt = testing::counting_block(0x60), .verifier_input = testing::counting_block(0x70),
                              .key = testing::counting_block(0x80)};

Guid drawn_guid(std::uint64_t k) { return testing::seeded_guid(0x5EED0000 + k); }

// New identities drawn in order from a known sequence, so that a test knows what the rewrite renamed.
// Each rewrite of a test draws from its own stretch of the sequence.
struct Draws {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  RandomSource source() {
    return [this]() -> Result<Guid> { return drawn_guid(first + count++); };
  }
};

// What a rewrite of `image` renames, drawn as `Draws` draws them: each space GUID once, in ascending
// space order, then each declared file data object.
struct Renames {
  std::map<Guid, Guid> spaces;
  std::map<Guid, Guid> files;

  ExGuid space_id(const ExGuid& id) const {
    auto found = spaces.find(id.guid);
    return found == spaces.end() ? id : ExGuid{found->second, id.n};
  }
};

Renames expected_renames(const Bytes& image, const Draws& draws) {
  Renames renames;
  auto read = testing::read_back(image);
  if (!read) return renames;
  std::uint64_t k = draws.first;
  for (const auto& [id, space] : read->revisions.object_spaces) {
    if (!renames.spaces.contains(id.guid)) renames.spaces.emplace(id.guid, drawn_guid(k++));
  }
  for (const Guid& guid : file_data_guids(read->store)) renames.files.insert_or_assign(guid, drawn_guid(k++));
  return renames;
}

std::unique_ptr<OpenSection> open_with(const Bytes& image, const Protection& protection) {
  auto arena = std::make_shared<ClearArena>();
  auto opened = protection ? open_protected_section_image(arena, image, *protection)
                           : open_section_images(arena, {image}, std::nullopt);
  if (!opened) {
    ADD_FAILURE() << "opening: " << opened.error();
    return nullptr;
  }
  return std::make_unique<OpenSection>(std::move(*opened));
}

const LoadedRevision& stored(const OpenSection& section, const ExGuid& space) {
  return std::get<StoredSpaceRevision>(section.spaces.at(space).revision).objects;
}

void expect_renamed_references(const StoredObject& before, const StoredObject& after, const Renames& renames) {
  auto old_refs = resolve_property_references(before);
  auto new_refs = resolve_property_references(after);
  ASSERT_TRUE(old_refs && new_refs);
  const auto renamed = [&](std::vector<ExGuid> ids) {
    for (ExGuid& id : ids) id = renames.space_id(id);
    return ids;
  };
  EXPECT_EQ(new_refs->objects, renamed(old_refs->objects));
  EXPECT_EQ(new_refs->object_spaces, renamed(old_refs->object_spaces));
  EXPECT_EQ(new_refs->contexts, renamed(old_refs->contexts));
}

// The rewritten section holds what the old one's current revisions show, under the new identities: the
// same page list, the same objects with the same data and references, the same file data.
void expect_same_section(const Bytes& old_image, const Protection& old_protection, const Bytes& new_image,
                         const Protection& new_protection, const Renames& renames) {
  auto before = open_with(old_image, old_protection);
  auto after = open_with(new_image, new_protection);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(after->root, renames.space_id(before->root));
  ASSERT_EQ(after->spaces.size(), before->spaces.size());
  for (const auto& [id, state] : before->spaces) {
    const ExGuid new_id = renames.space_id(id);
    SCOPED_TRACE(ex_guid_text(id));
    EXPECT_NE(new_id.guid, id.guid);
    ASSERT_TRUE(after->spaces.contains(new_id));
    const LoadedRevision& old_objects = stored(*before, id);
    const LoadedRevision& new_objects = stored(*after, new_id);
    for (const auto& [role, root] : old_objects.roots) EXPECT_EQ(new_objects.roots.at(role), renames.space_id(root));
    auto reachable = reachable_object_ids(old_objects);
    ASSERT_TRUE(reachable) << reachable.error();
    ASSERT_EQ(new_objects.objects.size(), reachable->size()) << "only what the roots reach";
    for (const ExGuid& object_id : *reachable) {
      SCOPED_TRACE(ex_guid_text(object_id));
      const auto found = new_objects.objects.find(renames.space_id(object_id));
      ASSERT_NE(found, new_objects.objects.end());
      const StoredObject& o = old_objects.objects.at(object_id);
      const StoredObject& n = found->second;
      EXPECT_EQ(n.jcid, o.jcid);
      if (const auto* file = std::get_if<object_data::FileData>(&o.data)) {
        const auto* written = std::get_if<object_data::FileData>(&n.data);
        ASSERT_TRUE(written);
        EXPECT_TRUE(std::ranges::equal(written->extension, file->extension));
        auto old_reference = decode_file_data_reference(file->reference);
        auto new_reference = decode_file_data_reference(written->reference);
        ASSERT_TRUE(old_reference && new_reference);
        if (const auto* internal = std::get_if<file_data_reference::Internal>(&*old_reference)) {
          EXPECT_EQ(*new_reference, FileDataReference(file_data_reference::Internal{renames.files.at(internal->guid)}));
        } else {
          EXPECT_EQ(*new_reference, *old_reference);
        }
      } else {
        ASSERT_TRUE(std::holds_alternative<object_data::Plain>(o.data));
        ASSERT_TRUE(std::holds_alternative<object_data::Plain>(n.data)) << "clear once opened";
        EXPECT_EQ(n.data, o.data);
        expect_renamed_references(o, n, renames);
      }
    }
  }
  ASSERT_EQ(after->file_data->size(), before->file_data->size());
  for (const auto& [old_guid, new_guid] : renames.files) {
    EXPECT_NE(old_guid, new_guid);
    auto old_bytes = file_data_lookup(*before->file_data, old_guid);
    auto new_bytes = file_data_lookup(*after->file_data, new_guid);
    ASSERT_TRUE(old_bytes && new_bytes) << old_guid;
    EXPECT_TRUE(std::ranges::equal(*old_bytes, *new_bytes)) << old_guid;
  }
  auto old_pages = list_pages(*before);
  auto new_pages = list_pages(*after);
  ASSERT_TRUE(old_pages && new_pages);
  ASSERT_FALSE(old_pages->empty());
  for (PageListEntry& entry : *old_pages) entry.page = renames.space_id(entry.page);
  EXPECT_EQ(*new_pages, *old_pages);
}

bool has_key_container(const Bytes& image) {
  auto read = testing::read_back(image);
  auto container = read ? find_key_container(read->store) : ProtectionResult<std::optional<KeyContainer>>{};
  return container && container->has_value();
}

// A writer-made section of pages with pictures and attachments, with one page edited and one more file
// data object that nothing refers to, both committed through the section.
const Bytes& clear_section() {
  static const Bytes image = [] {
    const testing::SectionStore built = testing::build_section(testing::varied_section_spec(4));
    auto section = open_section_image(std::make_shared<ClearArena>(), built.image);
    if (!section) return Bytes{};
    const Bytes unused{7, 7, 7};
    const std::vector<FilePayload> files{{testing::test_guid(0xE7, 3), unused}};
    const testing::PageIds& page = built.pages[0];
    if (!apply_object_changes(*section, page.space, files, {})) return Bytes{};
    if (!testing::edit_property(*section, page.space, page.page, kModifiedPid, testing::u32_bytes(0x5F3B0000))) {
      return Bytes{};
    }
    auto committed = commit_section(*section);
    if (!committed || !*committed) return Bytes{};
    return current_image(*section);
  }();
  return image;
}

TEST(ReprotectSection, SetChangeAndRemoveAPassword) {
  const Bytes& clear = clear_section();
  ASSERT_FALSE(clear.empty());
  const SectionProtection first = testing::cheap_protection(kFirst);
  const SectionProtection second = testing::cheap_protection(kSecond);

  // Set.
  Draws set_draws{.first = 0};
  auto set = rewrite_protected_section(clear, std::nullopt, first, set_draws.source());
  ASSERT_TRUE(set) << set.error();
  EXPECT_TRUE(has_key_container(*set));
  expect_same_section(clear, std::nullopt, *set, first, expected_renames(clear, set_draws));
  auto unlocked = unlock_section(*set, kFirst.password);
  ASSERT_TRUE(unlocked) << unlocked.error();
  EXPECT_EQ(unlocked->key->key, first.key->key);
  {
    auto read = testing::read_back(*set);
    ASSERT_TRUE(read);
    for (const auto& [id, space] : read->revisions.object_spaces) {
      for (const auto& [rid, manifest] : space.revisions) EXPECT_TRUE(manifest.encrypted);
    }
    EXPECT_TRUE(read->store.header.guidAncestor == testing::read_back(clear)->store.header.guidAncestor);
  }

  // Change.
  Draws change_draws{.first = 1000};
  auto changed = rewrite_protected_section(*set, first, second, change_draws.source());
  ASSERT_TRUE(changed) << changed.error();
  expect_same_section(*set, first, *changed, second, expected_renames(*set, change_draws));
  EXPECT_EQ(unlock_section(*changed, kFirst.password).error(), ProtectionError::wrong_password());
  auto with_second = unlock_section(*changed, kSecond.password);
  ASSERT_TRUE(with_second) << with_second.error();
  EXPECT_EQ(open_protected_section_image(std::make_shared<ClearArena>(), *changed, first).error(),
            ProtectionError::wrong_password());

  // Remove.
  Draws remove_draws{.first = 2000};
  auto removed = rewrite_protected_section(*changed, *with_second, std::nullopt, remove_draws.source());
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_FALSE(has_key_container(*removed));
  expect_same_section(*changed, second, *removed, std::nullopt, expected_renames(*changed, remove_draws));
  auto read = testing::read_back(*removed);
  ASSERT_TRUE(read);
  for (const auto& [id, space] : read->revisions.object_spaces) {
    for (const auto& [rid, manifest] : space.revisions) EXPECT_FALSE(manifest.encrypted);
  }
  // The clear result lists the original's pages, under identities renamed three times over.
  auto original = open_with(clear, std::nullopt);
  auto result = open_with(*removed, std::nullopt);
  ASSERT_TRUE(original && result);
  auto original_pages = list_pages(*original);
  auto result_pages = list_pages(*result);
  ASSERT_TRUE(original_pages && result_pages);
  ASSERT_EQ(result_pages->size(), original_pages->size());
  for (std::size_t i = 0; i < original_pages->size(); ++i) {
    EXPECT_EQ((*result_pages)[i].title, (*original_pages)[i].title);
    EXPECT_EQ((*result_pages)[i].level, (*original_pages)[i].level);
    EXPECT_NE((*result_pages)[i].page, (*original_pages)[i].page);
  }
}

// Only the revisions an assignment names are written; older revisions of an edited page are not.
TEST(ReprotectSection, KeepsOnlyTheNamedRevisions) {
  const Bytes& clear = clear_section();
  auto rewritten = rewrite_protected_section(clear, std::nullopt, std::nullopt);
  ASSERT_TRUE(rewritten) << rewritten.error();
  auto old_read = testing::read_back(clear);
  auto new_read = testing::read_back(*rewritten);
  ASSERT_TRUE(old_read && new_read);
  std::size_t old_revisions = 0;
  std::size_t named = 0;
  for (const auto& [id, space] : old_read->revisions.object_spaces) {
    old_revisions += space.revisions.size();
    std::set<ExGuid> rids;
    for (const auto& [label, rid] : space.roles) rids.insert(rid);
    named += rids.size();
  }
  std::size_t new_revisions = 0;
  for (const auto& [id, space] : new_read->revisions.object_spaces) {
    new_revisions += space.revisions.size();
    EXPECT_FALSE(old_read->revisions.object_spaces.contains(id)) << "every space is renamed";
  }
  EXPECT_LT(named, old_revisions) << "the section has edited pages";
  EXPECT_EQ(new_revisions, named);
}

// Two spaces whose identities share a GUID keep sharing one; an object whose GUID is no space's keeps
// its identity.
TEST(ReprotectSection, SpacesSharingAGuidShareTheNewOne) {
  using testing::ObjectSpec;
  using testing::PropertySpec;
  using testing::RevisionSpec;
  using testing::SpaceSpec;
  constexpr std::uint32_t kValue = 0x14001C01;
  const ExGuid a = testing::test_ex_guid(0x50, 1);
  const ExGuid b = testing::test_ex_guid(0x50, 2);
  const ExGuid foreign = testing::test_ex_guid(0x77, 5);
  testing::StoreSpec spec;
  spec.spaces.push_back(SpaceSpec{.gosid = a, .revisions = {RevisionSpec{.rid = testing::test_ex_guid(0x60),
      .objects = {ObjectSpec{.id = testing::test_ex_guid(0x50, 9), .properties = {{PropertySpec::u32(kValue, 1)}}}}}}});
  spec.spaces.push_back(SpaceSpec{.gosid = b, .revisions = {RevisionSpec{.rid = testing::test_ex_guid(0x61),
      .objects = {ObjectSpec{.id = foreign, .properties = {{PropertySpec::u32(kValue, 2)}}}}}}});
  const Bytes image = testing::build_store(spec);
  Draws draws;
  auto rewritten = rewrite_protected_section(image, std::nullopt, std::nullopt, draws.source());
  ASSERT_TRUE(rewritten) << rewritten.error();
  EXPECT_EQ(draws.count, 1u) << "one GUID for the two spaces";
  auto read = testing::read_back(*rewritten);
  ASSERT_TRUE(read);
  const Guid fresh = drawn_guid(0);
  ASSERT_TRUE(read->revisions.object_spaces.contains(ExGuid{fresh, 1}));
  ASSERT_TRUE(read->revisions.object_spaces.contains(ExGuid{fresh, 2}));
  auto first = load_active_default_revision(read->revisions, ExGuid{fresh, 1});
  auto second = load_active_default_revision(read->revisions, ExGuid{fresh, 2});
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->objects.contains(ExGuid{fresh, 9}));
  EXPECT_TRUE(second->objects.contains(foreign));
}

// A protection whose descriptor asks for more spins than an unlock may spend: what unwrapping it would
// give, made without unwrapping it (its password hash would take the whole budget and more).
SectionProtection over_budget_protection() {
  const std::string xml = testing::descriptor_xml(testing::descriptor_values(kFirst), "1000001");
  Bytes salted(kFirst.key_data_salt.begin(), kFirst.key_data_salt.end());
  salted.resize(salted.size() + 4, 0);
  const Sha1Digest digest = sha1(salted);
  std::array<std::uint8_t, 16> file_iv{};
  std::copy_n(digest.begin(), 16, file_iv.begin());
  return make_section_protection(testing::frame_descriptor(xml), SectionKey(kFirst.key, file_iv));
}

TEST(ReprotectSection, Refusals) {
  const Bytes& clear = clear_section();
  const SectionProtection first = testing::cheap_protection(kFirst);
  const SectionProtection second = testing::cheap_protection(kSecond);
  auto protected_image = rewrite_protected_section(clear, std::nullopt, first);
  ASSERT_TRUE(protected_image) << protected_image.error();
  const Bytes kept = *protected_image;

  Bytes damaged = clear;
  {
    auto store = parse_store(damaged);
    ASSERT_TRUE(store);
    const ByteView entries = store->log.back().entries;
    damaged[static_cast<std::size_t>(entries.data() - store->image.data()) + entries.size() - 1] ^= 0xFF;
  }
  auto toc = create_toc_image("Notebook.onetoc2", std::vector<NewTocEntry>{{"A.one", testing::test_guid(0xC1)}});
  ASSERT_TRUE(toc);
  const RandomSource failing = []() -> Result<Guid> { return fail("System random source failed", 0); };

  struct Case {
    const char* name;
    const Bytes& image;
    Protection old_protection;
    Protection new_protection;
    ProtectionError error;
    RandomSource random = random_guid;
  };
  const std::vector<Case> cases{
      {"a protected section without its protection", *protected_image, std::nullopt, second, ProtectionError::wrong_password()},
      {"another section's protection", *protected_image, second, std::nullopt, ProtectionError::wrong_password()},
      {"a protection for a section in the clear", clear, first, std::nullopt,
       ProtectionError::from_store(Error{0, "The section is not protected"})},
      {"checksum damage", damaged, std::nullopt, first,
       ProtectionError::from_store(Error{0, "Cannot write a file with transaction checksum damage"})},
      {"a table of contents", *toc, std::nullopt, first, ProtectionError::from_store(Error{0, "Choose a section file"})},
      {"a failing random source", clear, std::nullopt, first,
       ProtectionError::from_store(Error{0, "System random source failed"}), failing},
  };
  for (const Case& c : cases) {
    const Bytes before = c.image;
    auto rewritten = rewrite_protected_section(c.image, c.old_protection, c.new_protection, c.random);
    ASSERT_FALSE(rewritten) << c.name;
    EXPECT_EQ(rewritten.error(), c.error) << c.name << ": " << rewritten.error();
    EXPECT_EQ(c.image, before) << c.name << ": the old image is only read";
  }
  EXPECT_EQ(*protected_image, kept);

  // A descriptor asking for more spins than the budget holds is written, and opens with the protection
  // it was made with, but unlocking it stops at the budget before any hashing.
  const SectionProtection costly = over_budget_protection();
  auto over = rewrite_protected_section(clear, std::nullopt, costly);
  ASSERT_TRUE(over) << over.error();
  EXPECT_EQ(unlock_section(*over, kFirst.password).error(), ProtectionError::work_limit());
  EXPECT_EQ(to_string(ProtectionError::work_limit()), "Opening the protected section exceeded its work limit");
}

// --- A rewrite in place ---

Bytes versioned_section() { return testing::build_section(testing::versioned_section_spec()).image; }

// Every page's listed versions, by page.
std::map<ExGuid, std::vector<ListedVersion>> listed_versions(OpenSection& section) {
  std::map<ExGuid, std::vector<ListedVersion>> out;
  auto pages = list_pages(section);
  if (!pages) {
    ADD_FAILURE() << pages.error();
    return out;
  }
  for (const PageListEntry& entry : *pages) {
    auto versions = page_versions(section, entry.page);
    if (!versions) {
      ADD_FAILURE() << versions.error();
      continue;
    }
    out[entry.page] = *versions;
  }
  return out;
}

// The section written again with every identity kept: the same spaces, roots, objects and their data,
// file data, page list and versions (each version's content too), and the same guidFile; only what the
// assignments name is written.
TEST(RewriteSectionInPlace, KeepsEveryIdentityPageAndVersion) {
  const SectionProtection first = testing::cheap_protection(kFirst);
  auto protected_image = rewrite_protected_section(clear_section(), std::nullopt, first);
  ASSERT_TRUE(protected_image) << protected_image.error();
  struct Case {
    const char* name;
    Bytes image;
    Protection protection;
  };
  const Case cases[] = {
      {"pages, pictures, attachments and a file nothing names", clear_section(), std::nullopt},
      {"a page with versions", versioned_section(), std::nullopt},
      {"a protected section", *protected_image, first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rewritten = rewrite_section_in_place(c.image, c.protection);
    ASSERT_TRUE(rewritten) << rewritten.error();
    EXPECT_EQ(Bytes(rewritten->begin() + 16, rewritten->begin() + 32), Bytes(c.image.begin() + 16, c.image.begin() + 32))
        << "guidFile";
    EXPECT_EQ(has_key_container(*rewritten), c.protection.has_value());
    auto before = open_with(c.image, c.protection);
    auto after = open_with(*rewritten, c.protection);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->root, before->root);
    ASSERT_EQ(after->spaces.size(), before->spaces.size());
    for (const auto& [id, state] : before->spaces) {
      SCOPED_TRACE(ex_guid_text(id));
      ASSERT_TRUE(after->spaces.contains(id));
      const LoadedRevision& old_objects = stored(*before, id);
      const LoadedRevision& new_objects = stored(*after, id);
      EXPECT_EQ(new_objects.roots, old_objects.roots);
      auto reachable = reachable_object_ids(old_objects);
      ASSERT_TRUE(reachable) << reachable.error();
      ASSERT_EQ(new_objects.objects.size(), reachable->size());
      for (const ExGuid& object : *reachable) {
        ASSERT_TRUE(new_objects.objects.contains(object)) << ex_guid_text(object);
        EXPECT_EQ(new_objects.objects.at(object).jcid, old_objects.objects.at(object).jcid);
        if (std::holds_alternative<object_data::Plain>(old_objects.objects.at(object).data)) {
          EXPECT_EQ(new_objects.objects.at(object).data, old_objects.objects.at(object).data);
        }
      }
    }
    ASSERT_EQ(after->file_data->size(), before->file_data->size());
    auto old_pages = list_pages(*before);
    auto new_pages = list_pages(*after);
    ASSERT_TRUE(old_pages && new_pages);
    EXPECT_EQ(*new_pages, *old_pages);
    const auto old_versions = listed_versions(*before);
    EXPECT_EQ(listed_versions(*after), old_versions);
    for (const auto& [page, versions] : old_versions) {
      for (const ListedVersion& listed : versions) {
        auto old_document = page_version_document(*before, page, listed.version.version);
        auto new_document = page_version_document(*after, page, listed.version.version);
        ASSERT_TRUE(old_document && new_document);
        EXPECT_EQ(new_document->objects.roots, old_document->objects.roots);
        EXPECT_EQ(new_document->objects.objects.size(), old_document->objects.objects.size());
      }
    }
  }
  // The versioned case must have had versions to keep.
  auto versioned = open_with(versioned_section(), std::nullopt);
  ASSERT_TRUE(versioned);
  std::size_t kept = 0;
  for (const auto& [page, versions] : listed_versions(*versioned)) kept += versions.size();
  EXPECT_EQ(kept, 2u);
}

}  // namespace reprotect_test
}  // namespace
}  // namespace onestore
