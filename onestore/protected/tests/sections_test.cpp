// Whole protected sections made by the store writer: written under a protection through the key hooks,
// unlocked, their payloads decrypted through an opened cache, and committed to through the payload
// cipher with the commit's verification; read back, they hold what the clear original holds.
#include "onestore/protected/cache.hpp"
#include "onestore/protected/cipher.hpp"
#include "onestore/protected/protection.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "onestore/protected/crypto/payloads.hpp"
#include "onestore/protected/tests/clear_objects.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/files.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/references.hpp"
#include "onestore/read/tests/parsed_store.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/write/write.hpp"

namespace onestore {
namespace {
namespace sections_test {

using namespace testing;

const DescriptorParts kParts;

// A parsed image with an opened cache and an arena: a protected section as an open section holds it.
struct OpenedProtected {
  explicit OpenedProtected(Bytes image, const SectionProtection& protection) : parsed(std::move(image)) {
    if (parsed.error()) return;
    auto opened = open_payload_cache(parsed.store(), protection);
    if (opened) cache = std::move(*opened);
  }
  ParsedStore parsed;
  SharedPayloadCache cache;
  ClearArena arena;
};

// Every revision of every space, by the (context, role) assignments that name it, as clear objects.
using Labelled = std::map<std::pair<ExGuid, std::pair<ExGuid, std::uint32_t>>, LoadedRevision>;

Result<Labelled> labelled_revisions(const Revisions& revisions, const RevisionTransform& transform) {
  Labelled out;
  for (const auto& [space_id, space] : revisions.object_spaces) {
    for (const auto& [label, rid] : space.roles) {
      auto loaded = load_revision(revisions, space_id, rid);
      if (!loaded) return std::unexpected(loaded.error());
      if (transform) {
        loaded = transform(std::move(*loaded));
        if (!loaded) return std::unexpected(loaded.error());
      }
      out.emplace(std::pair{space_id, label}, std::move(*loaded));
    }
  }
  return out;
}

const ProtectedSectionFixture& fixture() { return protected_section_fixture(); }

TEST(ProtectedSection, AWrittenProtectedSectionReadsAsTheClearOriginal) {
  const ProtectedSectionFixture& f = fixture();
  ASSERT_FALSE(f.image.empty());
  ParsedStore original(f.section.image);
  ASSERT_FALSE(original.error());

  // Nothing of the clear property sets is left in the protected image.
  ParsedStore raw(f.image);
  ASSERT_FALSE(raw.error()) << *raw.error();
  for (const auto& [space_id, space] : raw.revisions().object_spaces) {
    for (const auto& [rid, manifest] : space.revisions) EXPECT_TRUE(manifest.encrypted);
  }

  auto unlocked = unlock_section(f.image, kParts.password);
  ASSERT_TRUE(unlocked) << unlocked.error();
  EXPECT_EQ(*unlocked->descriptor, *f.protection.descriptor);
  EXPECT_EQ(unlocked->key->key, f.protection.key->key);

  OpenedProtected opened(f.image, *unlocked);
  ASSERT_TRUE(opened.cache);
  EXPECT_TRUE(resolve_object_spaces(opened.parsed.revisions(), decrypting_transform(*opened.cache, opened.arena)));
  const std::size_t held = opened.arena.bytes_held();
  EXPECT_GT(held, 0u);

  auto read = labelled_revisions(opened.parsed.revisions(), decrypting_transform(*opened.cache, opened.arena));
  ASSERT_TRUE(read) << read.error();
  auto clear = labelled_revisions(original.revisions(), {});
  ASSERT_TRUE(clear) << clear.error();
  ASSERT_EQ(read->size(), clear->size());
  for (const auto& [label, revision] : *clear) {
    SCOPED_TRACE(ex_guid_text(label.first));
    ASSERT_TRUE(read->contains(label));
    expect_same_clear_objects(read->at(label), revision);
  }
  EXPECT_EQ(opened.arena.bytes_held(), held) << "every property payload was decrypted once";

  // The file data, each payload decrypted from the protected image.
  const std::vector<Guid> guids = file_data_guids(original.store());
  ASSERT_FALSE(guids.empty());
  for (const Guid& guid : guids) {
    auto stored = find_file_data_object(opened.parsed.store(), guid);
    ASSERT_TRUE(stored) << stored.error();
    auto expected = find_file_data_object(original.store(), guid);
    ASSERT_TRUE(expected);
    EXPECT_NE(vec_of(*stored), vec_of(*expected));
    auto data = decrypted_file_payload(*opened.cache, opened.arena, *stored);
    ASSERT_TRUE(data) << data.error();
    EXPECT_TRUE(std::ranges::equal(*data, *expected));
  }
}

TEST(ProtectedSection, UnlockingFailures) {
  const ProtectedSectionFixture& f = fixture();
  auto wrong = unlock_section(f.image, "Quillmere ete");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), ProtectionError::wrong_password());
  EXPECT_EQ(to_store_error(wrong.error()), (Error{0, "The password did not match the section verifier"}));
  EXPECT_EQ(unlock_section(f.section.image, kParts.password).error(), ProtectionError::unsupported_format())
      << "a section without key containers";
  EXPECT_EQ(unlock_section(Bytes(100, 0), kParts.password).error(),
            ProtectionError::from_store(Error{0, "Truncated structure"}));
}

TEST(ProtectedSection, ACacheOpensOnlyForTheProtectionOfTheFile) {
  const ProtectedSectionFixture& f = fixture();
  ParsedStore parsed(f.image);
  ASSERT_FALSE(parsed.error());
  auto cache = open_payload_cache(parsed.store(), f.protection);
  ASSERT_TRUE(cache) << cache.error();
  auto container = find_key_container(parsed.store());
  ASSERT_TRUE(container && *container);
  EXPECT_EQ((*cache)->container(), (*container)->chunk);
  EXPECT_EQ((*cache)->protection().key.get(), f.protection.key.get()) << "the key is shared, not copied";

  // The file protected again under another password since the protection was unlocked.
  DescriptorParts other = kParts;
  other.password = "another";
  other.key_data_salt = counting_block(0x70);
  EXPECT_EQ(open_payload_cache(parsed.store(), cheap_protection(other)).error(), ProtectionError::wrong_password());

  ParsedStore clear(f.section.image);
  EXPECT_EQ(open_payload_cache(clear.store(), f.protection).error(), ProtectionError::unsupported_format());
}

// One object in the clear beside encrypted ones: a protected file cannot hold it.
TEST(ProtectedSection, AClearRevisionInAProtectedFileIsRefused) {
  const SectionProtection protection = cheap_protection(kParts);
  const SectionKey& key = *protection.key;
  const Bytes clear = encode_property_set(PropertySetSpec{{PropertySpec::u32(pid(0x1C01, 5), 7)}}, {}, false);
  auto payload = encrypt_property(key, clear);
  ASSERT_TRUE(payload);
  StoreSpec spec;
  spec.spaces.push_back(SpaceSpec{test_ex_guid(0x20), {RevisionSpec{.rid = test_ex_guid(0x21), .encrypted = true,
                                                                     .key = *protection.descriptor,
                                                                     .objects = {ObjectSpec{.id = test_ex_guid(0x22), .raw_data = *payload}}}}});
  spec.spaces.push_back(SpaceSpec{test_ex_guid(0x30), {RevisionSpec{.rid = test_ex_guid(0x31),
                                                                     .objects = {ObjectSpec{.id = test_ex_guid(0x32)}}}}});
  ParsedStore parsed(build_store(spec));
  ASSERT_FALSE(parsed.error()) << *parsed.error();
  EXPECT_EQ(open_payload_cache(parsed.store(), protection).error(),
            ProtectionError::from_store(Error{0, "A protected section stores a revision in the clear"}));

  spec.spaces.pop_back();
  ParsedStore sound(build_store(spec));
  auto cache = open_payload_cache(sound.store(), protection);
  ASSERT_TRUE(cache) << cache.error();
  ClearArena arena;
  auto loaded = load_revision(sound.revisions(), test_ex_guid(0x20), test_ex_guid(0x21));
  ASSERT_TRUE(loaded);
  const ByteView stored = std::get<object_data::Encrypted>(loaded->objects.at(test_ex_guid(0x22)).data).bytes;

  // Asked twice, a property payload is decrypted once and answered from the same place.
  auto first = decrypted_property_payload(**cache, arena, stored);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(std::ranges::equal(*first, clear));
  auto second = decrypted_property_payload(**cache, arena, stored);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->data(), first->data());
  EXPECT_EQ(arena.bytes_held(), clear.size());
  PayloadCipher cipher(*cache);
  EXPECT_EQ(cipher.stored_ciphertext(*first)->data(), stored.data());
  EXPECT_FALSE(cipher.stored_ciphertext(clear)) << "the same bytes elsewhere have no stored form";
  EXPECT_FALSE(cipher.stored_ciphertext(first->first(4))) << "nor does a part of them";

  // File payloads are decrypted anew each time.
  auto file = encrypt_file_payload(key, Bytes{1, 2, 3});
  ASSERT_TRUE(file);
  auto a = decrypted_file_payload(**cache, arena, *file);
  auto b = decrypted_file_payload(**cache, arena, *file);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->data(), b->data());
  EXPECT_TRUE(std::ranges::equal(*a, Bytes{1, 2, 3}));
  EXPECT_EQ(decrypted_file_payload(**cache, arena, Bytes(16, 0)).error(), (Error{0, "Invalid encrypted file length"}))
      << "with high likelihood, 16 zero bytes do not decrypt to a length up to 8";
}

TEST(ProtectedSection, ReadOnlyObjectsAreCheckedAgainstTheirHashes) {
  const ProtectedSectionFixture& f = fixture();
  Bytes image = f.image;
  ParsedStore parsed(image);
  ASSERT_FALSE(parsed.error());
  auto hashes = read_only_hashes(parsed.store());
  ASSERT_TRUE(hashes) << hashes.error();
  ASSERT_FALSE(hashes->empty()) << "authors and styles are read-only";

  // Break the declared hash of one read-only object.
  const FileNode* declaration = nullptr;
  for (const auto& [list_id, list] : parsed.store().lists) {
    for (const FileNode& node : list.nodes) {
      if (node.id == kReadOnlyDeclaration && !declaration) declaration = &node;
    }
  }
  ASSERT_TRUE(declaration);
  const auto hash_at = static_cast<std::size_t>(declaration->body.data() - parsed.store().image.data()) +
                       declaration->body.size() - 1;
  image[hash_at] ^= 1;
  const ByteView payload = ByteView(image).subspan(declaration->reference.stp, declaration->reference.cb);

  ParsedStore broken(image);
  ASSERT_FALSE(broken.error());
  auto cache = open_payload_cache(broken.store(), f.protection);
  ASSERT_TRUE(cache) << cache.error();
  ClearArena arena;
  const ByteView in_broken = ByteView(broken.image()).subspan(declaration->reference.stp, declaration->reference.cb);
  ASSERT_TRUE(std::ranges::equal(in_broken, payload));
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(decrypted_property_payload(**cache, arena, in_broken).error(),
              (Error{0, "Decrypted read-only object hash mismatch"}));
  }
  EXPECT_FALSE((*cache)->clear_of(in_broken)) << "nothing is recorded for a failed payload";
  EXPECT_EQ(arena.bytes_held(), 0u);
  EXPECT_EQ(resolve_object_spaces(broken.revisions(), decrypting_transform(**cache, arena)).error(),
            (Error{0, "Decrypted read-only object hash mismatch"}));
}

// A commit to an opened protected section through the payload cipher: the writer encrypts the changed
// object and the new file, keeps the stored ciphertext of every other object, names the key container,
// and the verifier reads it all back decrypted.
TEST(ProtectedSection, CommitsThroughThePayloadCipher) {
  const ProtectedSectionFixture& f = fixture();
  OpenedProtected opened(f.image, f.protection);
  ASSERT_TRUE(opened.cache);
  const Revisions& revisions = opened.parsed.revisions();
  const PageIds& page = f.section.pages[0];
  auto rid = active_default_revision(revisions, page.space);
  ASSERT_TRUE(rid);
  auto stored = load_revision(revisions, page.space, *rid);
  ASSERT_TRUE(stored);
  auto working = decrypt_loaded_revision(*opened.cache, opened.arena, std::move(*stored));
  ASSERT_TRUE(working) << working.error();
  const LoadedRevision before = *working;

  auto state = prepare_append(opened.parsed.store());
  ASSERT_TRUE(state) << state.error();
  StoreWriter writer(*state);
  const std::vector<ImageRegion> regions{{0, opened.parsed.image()}};
  const PayloadCipher cipher(opened.cache);

  auto graph = prepare_object_graph(std::move(*working), 0);
  ASSERT_TRUE(graph) << graph.error();
  constexpr std::uint32_t kModified = 0x14001D7A;  // LastModifiedTime of the page object
  const Bytes modified = ByteWriter().u32(0x5F3A1234).data;
  const std::vector<ObjectEdit> edits = {ObjectEdit{{PropertyUpdateView(kModified, modified)}, {}, page.page}};
  auto edited = apply_object_edits(graph->revision, edits);
  ASSERT_TRUE(edited) << edited.error();
  auto normalized = normalize_object_edits(*graph, std::move(*edited), true);
  ASSERT_TRUE(normalized) << normalized.error();
  ASSERT_EQ(normalized->size(), 1u);
  std::map<ExGuid, Bytes> buffers;
  std::vector<std::pair<ExGuid, StoredObject>> replacements;
  for (auto& [id, editable] : *normalized) {
    const Bytes& bytes = buffers[id] = std::move(editable.bytes);
    auto object = stored_object_payload(editable.jcid, bytes, std::move(editable.global_ids));
    ASSERT_TRUE(object) << object.error();
    replacements.emplace_back(id, std::move(*object));
  }
  auto update = count_object_references(*graph, std::move(replacements));
  ASSERT_TRUE(update) << update.error();
  ASSERT_TRUE(update->compact_all) << "a fresh graph writes a full revision";
  RevisionPlan plan;
  plan.objects = &graph->revision;
  plan.changes = &*update;
  plan.changed_data = {page.page};
  plan.space = page.space;
  std::vector<EncodedNode> nodes;
  auto encoded = encode_revision(writer, plan, regions, &cipher, nodes);
  ASSERT_TRUE(encoded) << encoded.error();
  ASSERT_EQ(encoded->new_data.size(), 1u) << "only the changed object's data is written anew";
  ASSERT_TRUE(append_to_revision_list(writer, page.space, false, nodes));
  std::vector<ExGuid> all;
  for (const auto& [id, object] : graph->revision.objects) all.push_back(id);
  ASSERT_TRUE(narrow_global_id_tables(graph->revision.objects, std::span<const ExGuid>(all)));

  const Bytes file = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  const std::vector<FilePayload> payloads = {{test_guid(0xD1), file}};
  ASSERT_TRUE(write_file_data_objects(writer, payloads, &cipher));
  auto built = build_transaction(std::move(writer));
  ASSERT_TRUE(built && *built) << (built ? "nothing written" : to_string(built.error()));
  const std::vector<WrittenRevision> written = {
      WrittenRevision{page.space, encoded->rid, std::nullopt, 1, ExGuid{}, &*graph, &*update}};
  EXPECT_TRUE(verify_transaction(*state, (*built)->state, (*built)->transaction, regions, written, {}, payloads, &cipher));

  // A verifier with a key that is not the section's cannot read the commit back.
  const SectionProtection stranger = cheap_protection(DescriptorParts{.password = "x", .key = counting_block(0x99)});
  const PayloadCipher wrong(std::make_shared<PayloadCache>(stranger, opened.cache->container(), ReadOnlyHashes{}));
  EXPECT_FALSE(verify_transaction(*state, (*built)->state, (*built)->transaction, regions, written, {}, payloads, &wrong));

  auto after = image_after(opened.parsed.image(), &(*built)->transaction);
  ASSERT_TRUE(after) << after.error();
  OpenedProtected reopened(std::move(*after), f.protection);
  ASSERT_TRUE(reopened.cache);
  auto new_rid = active_default_revision(reopened.parsed.revisions(), page.space);
  ASSERT_TRUE(new_rid);
  EXPECT_EQ(*new_rid, encoded->rid);
  auto loaded = load_revision(reopened.parsed.revisions(), page.space, *new_rid);
  ASSERT_TRUE(loaded) << loaded.error();
  auto clear = decrypt_loaded_revision(*reopened.cache, reopened.arena, std::move(*loaded));
  ASSERT_TRUE(clear) << clear.error();
  ASSERT_EQ(clear->objects.size(), before.objects.size());
  for (const auto& [id, object] : before.objects) {
    if (id == page.page) {
      EXPECT_TRUE(std::ranges::equal(std::get<object_data::Plain>(clear->objects.at(id).data).bytes, buffers.at(id)));
    } else {
      EXPECT_EQ(clear->objects.at(id).data, object.data) << ex_guid_text(id);
    }
  }
  auto new_file = find_file_data_object(reopened.parsed.store(), test_guid(0xD1));
  ASSERT_TRUE(new_file) << new_file.error();
  auto file_back = decrypted_file_payload(*reopened.cache, reopened.arena, *new_file);
  ASSERT_TRUE(file_back) << file_back.error();
  EXPECT_TRUE(std::ranges::equal(*file_back, file));
  EXPECT_TRUE(resolve_object_spaces(reopened.parsed.revisions(), decrypting_transform(*reopened.cache, reopened.arena)));
}

}  // namespace sections_test
}  // namespace
}  // namespace onestore
