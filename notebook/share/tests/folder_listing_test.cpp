// Share listings for discovery and the search index, against both server kinds: share roots checked,
// folders listed with kinds from their attributes, small files read, and a section taken from its
// cache only while the share file is exactly the cached base.
#include "notebook/share/folder_listing.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "notebook/cache/base.hpp"
#include "notebook/cache/replicas.hpp"
#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/smb/tests/fixture.hpp"

namespace notebook {
namespace {

using smb::testing::ServerKind;
using testing::Bytes;
namespace fs = std::filesystem;

class ShareListing : public smb::testing::ShareTest {
 protected:
  void put(const std::string& name, const Bytes& bytes) const {
    write_local(name, std::string(bytes.begin(), bytes.end()));
  }
  void make_folder(const std::string& name) const {
    fs::create_directory(local(name));
    fs::permissions(local(name), fs::perms::all);
  }
  ShareFolder root(std::optional<std::string> replicas = std::nullopt) const {
    return ShareFolder(folder_, std::move(replicas), connection_);
  }
};

TEST_P(ShareListing, ShareRootsAreChecked) {
  auto checked = share_folder(connection_, "Books\\Work");
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->base(), "Books/Work");
  EXPECT_FALSE(checked->replica_dir());
  EXPECT_EQ(checked->connection(), connection_);
  EXPECT_EQ(share_folder(connection_, "")->base(), "");
  const std::string_view bad_bases[] = {"..", "a/../b", "a//b", "\\a", "a\\", std::string_view("a\0b", 3)};
  for (std::string_view bad : bad_bases) {
    auto refused = share_folder(connection_, bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().kind, IoErrorKind::InvalidInput) << bad;
  }
}

TEST_P(ShareListing, ListsAFolderWithKindsFromAttributes) {
  make_folder("group");
  put("b.one", Bytes(10, 1));
  put("a.onetoc2", Bytes(3, 2));
  put("group/c.one", Bytes(5, 3));
  put(".d.one.icloud", Bytes(1, 4));  // no placeholder pass on a share
  auto listed = list_share_folder(root(), "", 100);
  ASSERT_TRUE(listed) << to_string(listed.error());
  std::vector<std::tuple<std::string, std::uint64_t, EntryKind>> seen;
  for (const auto& entry : *listed) {
    seen.emplace_back(entry.name, entry.kind == EntryKind::Folder ? 0 : entry.size, entry.kind);
    EXPECT_GT(entry.modified, 116444736000000000u) << entry.name;  // a FILETIME after 1970
  }
  EXPECT_EQ(seen, (std::vector<std::tuple<std::string, std::uint64_t, EntryKind>>{
                      {".d.one.icloud", 1, EntryKind::File},
                      {"a.onetoc2", 3, EntryKind::File},
                      {"b.one", 10, EntryKind::File},
                      {"group", 0, EntryKind::Folder},
                  }));
  auto inner = list_share_folder(root(), "group", 100);
  ASSERT_TRUE(inner);
  ASSERT_EQ(inner->size(), 1u);
  EXPECT_EQ((*inner)[0].name, "c.one");

  // The kinds as the attributes give them: reparse point first, then folder.
  const std::pair<std::uint32_t, EntryKind> kinds[] = {
      {0x20, EntryKind::File}, {0x10, EntryKind::Folder}, {0x410, EntryKind::Other}, {0x400, EntryKind::Other},
      {0x0, EntryKind::File},
  };
  for (const auto& [attributes, kind] : kinds) EXPECT_EQ(share_entry_kind(attributes), kind) << attributes;

  EXPECT_EQ(list_share_folder(root(), "", 3).error().kind, IoErrorKind::FileTooLarge);
  EXPECT_EQ(list_share_folder(root(), "", 4)->size(), 4u);
  EXPECT_EQ(list_share_folder(root(), "missing", 10).error().kind, IoErrorKind::NotFound);
  for (std::string_view bad : {"..", "group/", "/group", "group\\x"}) {
    EXPECT_EQ(list_share_folder(root(), bad, 10).error().kind, IoErrorKind::InvalidInput) << bad;
  }
}

TEST_P(ShareListing, ReadsNotebookFiles) {
  const Bytes section = testing::small_section();
  make_folder("group");
  put("group/a.one", section);
  EXPECT_EQ(read_share_notebook_file(root(), "group/a.one", 1 << 20), section);
  EXPECT_EQ(read_share_notebook_file(root(), "group/a.one", section.size() - 1).error().kind, IoErrorKind::InvalidData);
  EXPECT_EQ(read_share_notebook_file(root(), "group/missing.one", 1 << 20).error().kind, IoErrorKind::NotFound);
  EXPECT_EQ(read_share_notebook_file(root(), "group/../group/a.one", 1 << 20).error().kind, IoErrorKind::InvalidInput);
}

TEST_P(ShareListing, ASectionComesFromItsCacheOnlyWhileTheFileIsTheCachedBase) {
  const Bytes section = testing::small_section();
  make_folder("group");
  put("group/a.one", section);
  testing::TempFolder replicas;
  onestore::Guid identity;
  identity.bytes.fill(0x5C);
  testing::create_or_fail(cache_file_path(replicas.path().string(), identity), section);
  const ShareFolder cached = root(replicas.path().string());

  EXPECT_EQ(read_cached_share_section(cached, "group/a.one", identity), section);
  // Every difference or failure gives none: the caller downloads the file.
  onestore::Guid other = identity;
  other.bytes[0] = 1;
  EXPECT_EQ(read_cached_share_section(cached, "group/a.one", other), std::nullopt);
  EXPECT_EQ(read_cached_share_section(root(), "group/a.one", identity), std::nullopt);
  EXPECT_EQ(read_cached_share_section(cached, "group/missing.one", identity), std::nullopt);
  EXPECT_EQ(read_cached_share_section(cached, "group/../group/a.one", identity), std::nullopt);
  Bytes grown = section;
  grown.push_back(0);
  put("group/a.one", grown);  // one byte more, the same header
  EXPECT_EQ(read_cached_share_section(cached, "group/a.one", identity), std::nullopt);
  Bytes restamped = section;
  restamped[300] ^= 1;
  put("group/a.one", restamped);
  EXPECT_EQ(read_cached_share_section(cached, "group/a.one", identity), std::nullopt);
  // Not a cache of this kind.
  put("group/a.one", section);
  testing::write_file(cache_file_path(replicas.path().string(), other), Bytes(4096, 0));
  EXPECT_EQ(read_cached_share_section(cached, "group/a.one", other), std::nullopt);
  // The cache is closed again: its owner can open it.
  auto reopened = connect_cache(cache_file_path(replicas.path().string(), identity));
  EXPECT_TRUE(reopened);
}

INSTANTIATE_TEST_SUITE_P(Servers, ShareListing, ::testing::Values(ServerKind::Signed, ServerKind::Encrypted),
                         smb::testing::kind_name);

}  // namespace
}  // namespace notebook
