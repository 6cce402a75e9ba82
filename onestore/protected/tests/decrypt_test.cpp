// A whole writer-made protected section decrypted for reading and decoded as a document.
#include "onestore/protected/decrypt.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "onestore/document/decode.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/tests/parsed_store.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace onestore {
namespace {
namespace decrypt_test {

using namespace testing;

const ProtectedSectionFixture& fixture() { return protected_section_fixture(); }

std::size_t objects_of_named_revisions(const Revisions& revisions) {
  std::size_t count = 0;
  for (const auto& [space_id, space] : revisions.object_spaces) {
    std::set<ExGuid> named;
    for (const auto& [label, rid] : space.roles) named.insert(rid);
    for (const ExGuid& rid : named) count += load_revision(revisions, space_id, rid)->objects.size();
  }
  return count;
}

TEST(ProtectedDecryption, DecodesAsTheClearOriginal) {
  const ProtectedSectionFixture& f = fixture();
  ASSERT_FALSE(f.image.empty());
  ParsedStore parsed(f.image);
  ASSERT_FALSE(parsed.error()) << *parsed.error();
  WorkBudget budget;
  auto clear = decrypt_protected_revision(parsed.revisions(), f.protection, budget);
  ASSERT_TRUE(clear) << clear.error();
  EXPECT_EQ(budget.objects, 1000000u - objects_of_named_revisions(parsed.revisions()));
  EXPECT_LT(budget.bytes, 268435456u);
  EXPECT_EQ(budget.spins, 1000000u) << "no password is checked here";
  EXPECT_FALSE(clear->files.empty());

  auto document = decode_protected_document(*clear);
  ASSERT_TRUE(document) << document.error();
  ParsedStore original(f.section.image);
  auto expected = decode_document(original.revisions());
  ASSERT_TRUE(expected) << expected.error();
  EXPECT_EQ(section_pages(*document), section_pages(*expected));
  ASSERT_EQ(document->spaces.size(), expected->spaces.size());
  for (const auto& [space_id, space] : expected->spaces) {
    ASSERT_TRUE(document->spaces.contains(space_id));
    const DocumentSpace& read = document->spaces.at(space_id);
    ASSERT_EQ(read.contexts.size(), space.contexts.size());
    for (const auto& [context, rid] : space.contexts) {
      const DocumentRevision& a = read.revisions.at(read.contexts.at(context));
      const DocumentRevision& b = space.revisions.at(rid);
      EXPECT_EQ(a.roots, b.roots);
      ASSERT_EQ(a.objects.size(), b.objects.size());
      for (const auto& [id, object] : b.objects) {
        ASSERT_TRUE(a.objects.contains(id));
        EXPECT_EQ(a.objects.at(id).kind, object.kind) << ex_guid_text(id);
      }
    }
  }

  // Every named revision loads with clear objects only.
  for (const auto& [space_id, space] : parsed.revisions().object_spaces) {
    for (const auto& [label, rid] : space.roles) {
      auto loaded = load_protected_revision(*clear, space_id, rid);
      ASSERT_TRUE(loaded) << loaded.error();
      for (const auto& [id, object] : loaded->objects) {
        EXPECT_FALSE(std::holds_alternative<object_data::Encrypted>(object.data));
      }
    }
  }
}

TEST(ProtectedDecryption, Failures) {
  const ProtectedSectionFixture& f = fixture();
  ParsedStore parsed(f.image);
  ParsedStore clear(f.section.image);
  ASSERT_FALSE(parsed.error());
  DescriptorParts other;
  other.password = "another";
  const SectionProtection stranger = cheap_protection(other);

  struct Case {
    const char* label;
    const Revisions* revisions;
    const SectionProtection* protection;
    WorkBudget budget;
    ProtectionError error;
  };
  const std::vector<Case> cases = {
      {"a protection of another file", &parsed.revisions(), &stranger, {}, ProtectionError::wrong_password()},
      {"a clear section", &clear.revisions(), &f.protection, {}, ProtectionError::unsupported_format()},
      {"10 bytes of payload budget", &parsed.revisions(), &f.protection, WorkBudget{1000000, 10, 1000000},
       ProtectionError::work_limit()},
      {"no objects budget", &parsed.revisions(), &f.protection, WorkBudget{1000000, 268435456, 0},
       ProtectionError::work_limit()},
      {"one object short", &parsed.revisions(), &f.protection,
       WorkBudget{1000000, 268435456, objects_of_named_revisions(parsed.revisions()) - 1}, ProtectionError::work_limit()},
  };
  for (const Case& c : cases) {
    WorkBudget budget = c.budget;
    auto result = decrypt_protected_revision(*c.revisions, *c.protection, budget);
    ASSERT_FALSE(result) << c.label;
    EXPECT_EQ(result.error(), c.error) << c.label << ": " << result.error();
  }

  // A damaged read-only hash.
  Bytes image = f.image;
  for (const auto& [list_id, list] : parsed.store().lists) {
    for (const FileNode& node : list.nodes) {
      if (node.id != kReadOnlyDeclaration) continue;
      image[static_cast<std::size_t>(node.body.data() - parsed.store().image.data()) + node.body.size() - 1] ^= 1;
    }
  }
  ParsedStore damaged(image);
  ASSERT_FALSE(damaged.error());
  WorkBudget budget;
  EXPECT_EQ(decrypt_protected_revision(damaged.revisions(), f.protection, budget).error(),
            ProtectionError::from_store(Error{0, "Decrypted read-only object hash mismatch"}));
}

}  // namespace decrypt_test
}  // namespace
}  // namespace onestore
