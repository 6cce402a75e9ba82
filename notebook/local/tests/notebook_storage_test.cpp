// Notebook storage on a real folder: the fourteen operations, relative paths refused before any
// access, links out of the notebook's folder refused by every operation, renames that never replace,
// and the section writes that report how far they got.
#include "notebook/local/notebook_storage.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "notebook/local/tests/local_support.hpp"
#include "notebook/local/tests/storage_operations.hpp"
#include "onestore/support/error.hpp"

namespace notebook {
namespace {
namespace notebook_storage_test {

using testing::Bytes;
using testing::operations;
using testing::outcome;
namespace fs = std::filesystem;

// Hands back the root it was given, or fails as told.
class RecordingDiscovery final : public NotebookDiscovery {
 public:
  onestore::Expected<void, notebook_error::Discovery> discover_local(const LocalFolder& root) override {
    roots.push_back(root.root());
    if (failure) return std::unexpected(*failure);
    return {};
  }
  onestore::Expected<void, notebook_error::Discovery> discover_share(const NotebookStorage&) override {
    ADD_FAILURE() << "a local folder handed discovery a share";
    return {};
  }
  std::vector<std::string> roots;
  std::optional<notebook_error::Discovery> failure;
};

// A notebook folder holding a section file and a section group, beside a folder outside it; the
// notebook holds a link to that folder and one to a section in it.
class Storage : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string top = fs::canonical(folder_.path()).string();
    root_ = top + "/notebook";
    outside_ = top + "/outside";
    fs::create_directories(root_ + "/group");
    fs::create_directories(outside_ + "/folder");
    testing::write_file(root_ + "/a.one", section_);
    testing::write_file(outside_ + "/secret.one", section_);
    fs::create_directory_symlink(outside_, root_ + "/out");
    fs::create_symlink(outside_ + "/secret.one", root_ + "/secret.one");
    local_ = LocalFolder(root_);
  }

  std::string at(const std::string& relative) const { return root_ + "/" + relative; }

  // Every file below `folder` with its bytes, to show that nothing there changed.
  static std::map<std::string, Bytes> contents(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      files[entry.path().string()] = entry.is_regular_file() ? testing::read_file(entry.path().string()) : Bytes{};
    }
    return files;
  }

  onestore::Transaction transaction() const { return testing::appended_change(section_); }

  testing::TempFolder folder_;
  const Bytes section_ = testing::small_section();
  std::string root_;
  std::string outside_;
  LocalFolder local_{""};
  NotebookStorage& storage() { return local_; }
};

TEST_F(Storage, DiscoveryWalksTheCanonicalRoot) {
  fs::create_directory_symlink(root_, folder_.file("link-to-notebook"));
  LocalFolder linked(folder_.file("link-to-notebook") + "/");
  RecordingDiscovery discovery;
  ASSERT_TRUE(linked.discover(discovery));
  EXPECT_EQ(discovery.roots, std::vector<std::string>{root_});

  EXPECT_EQ(outcome(LocalFolder(at("a.one")).discover(discovery)), "not a directory");
  EXPECT_EQ(outcome(LocalFolder(at("missing")).discover(discovery)), "entity not found");
  EXPECT_EQ(discovery.roots.size(), 1u);

  discovery.failure = notebook_error::Discovery{notebook_error::Discovery::Form::DirectoryChanged, "group", std::nullopt, std::nullopt};
  auto failed = storage().discover(discovery);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), NotebookErrorKind::Discovery);
  EXPECT_EQ(to_string(failed.error()), "Directory changed during discovery: group");
}

TEST_F(Storage, LocationIsTheRootAsGivenInUtf8) {
  EXPECT_EQ(LocalFolder("/home/ü/Notes").location(), "/home/ü/Notes");
  EXPECT_EQ(LocalFolder("/home/a\xff\xfe" "b/N").location(), "/home/a\uFFFD\uFFFD" "b/N");
  EXPECT_EQ(LocalFolder("/x/\xe2\x82").location(), "/x/\uFFFD");
}

TEST_F(Storage, ExistsAndReads) {
  NotebookStorage& s = storage();
  fs::create_symlink(at("a.one"), at("alias.one"));
  const std::pair<std::string_view, bool> exists[] = {
      {"", true}, {"a.one", true}, {"group", true}, {"alias.one", true}, {"missing.one", false}, {"a.one/x", false},
  };
  for (const auto& [path, expected] : exists) EXPECT_EQ(s.exists(path), expected) << path;

  EXPECT_EQ(s.read("a.one"), section_);
  EXPECT_EQ(s.read("alias.one"), section_);
  EXPECT_EQ(outcome(s.read("")), "is a directory");
  EXPECT_EQ(outcome(s.read("missing.one")), "entity not found");

  EXPECT_EQ(s.read_limited("a.one", section_.size()), section_);
  EXPECT_EQ(outcome(s.read_limited("a.one", section_.size() - 1)), "file too large");
  EXPECT_EQ(s.read_limited("a.one", kNoSizeLimit), section_);
  EXPECT_EQ(outcome(s.read_limited("missing.one", 10)), "entity not found");
  EXPECT_FALSE(fs::exists(at("missing.one")));  // reading never creates
}

TEST_F(Storage, CreatesNewFilesAndFolders) {
  NotebookStorage& s = storage();
  const Bytes bytes(70000, 0x5A);
  const mode_t mask = ::umask(022);
  ASSERT_EQ(outcome(s.create_new("group/new.one", bytes)), "ok");
  ::umask(mask);
  EXPECT_EQ(testing::read_file(at("group/new.one")), bytes);
  EXPECT_EQ(fs::status(at("group/new.one")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(outcome(s.create_new("group/new.one", Bytes{1})), "entity already exists");
  EXPECT_EQ(testing::read_file(at("group/new.one")), bytes);
  EXPECT_EQ(outcome(s.create_new("empty.one", {})), "ok");
  EXPECT_TRUE(fs::is_empty(at("empty.one")));

  // A section that exists only as its placeholder is not shadowed.
  testing::write_file(at(".Cloud.one.icloud"), Bytes{1});
  EXPECT_EQ(outcome(s.create_new("Cloud.one", bytes)), "entity already exists");
  EXPECT_FALSE(fs::exists(at("Cloud.one")));

  EXPECT_EQ(outcome(s.create_folder("group/sub")), "ok");
  EXPECT_TRUE(fs::is_directory(at("group/sub")));
  EXPECT_EQ(outcome(s.create_folder("group/sub")), "entity already exists");
  EXPECT_EQ(outcome(s.create_folder("x/y")), "entity not found");
  EXPECT_EQ(outcome(s.create_new("x/y.one", bytes)), "entity not found");

  EXPECT_EQ(outcome(s.hide("a.one")), "ok");
  EXPECT_EQ(outcome(s.hide("missing.one")), "ok");
}

TEST_F(Storage, RenameNeverReplacesAnExistingTarget) {
  NotebookStorage& s = storage();
  const Bytes other(2000, 3);
  testing::write_file(at("b.one"), other);
  EXPECT_EQ(outcome(s.rename("b.one", "a.one")), "entity already exists");
  EXPECT_EQ(testing::read_file(at("a.one")), section_);
  EXPECT_EQ(testing::read_file(at("b.one")), other);
  EXPECT_EQ(outcome(s.rename("b.one", "group")), "entity already exists");

  EXPECT_EQ(outcome(s.rename("b.one", "group/b.one")), "ok");
  EXPECT_FALSE(fs::exists(at("b.one")));
  EXPECT_EQ(testing::read_file(at("group/b.one")), other);
  EXPECT_EQ(outcome(s.rename("group", "renamed")), "ok");
  EXPECT_TRUE(fs::is_regular_file(at("renamed/b.one")));
  EXPECT_EQ(outcome(s.rename("missing.one", "c.one")), "entity not found");

  EXPECT_EQ(outcome(s.rename_replacing("renamed/b.one", "a.one")), "ok");
  EXPECT_EQ(testing::read_file(at("a.one")), other);
  EXPECT_FALSE(fs::exists(at("renamed/b.one")));
}

TEST_F(Storage, RemovesFilesEmptyFoldersAndLinksThemselves) {
  NotebookStorage& s = storage();
  testing::write_file(at("group/b.one"), Bytes{1});
  fs::create_symlink(at("group/b.one"), at("alias.one"));
  EXPECT_EQ(outcome(s.remove("group")), "directory not empty");
  EXPECT_EQ(outcome(s.remove("alias.one")), "ok");
  EXPECT_FALSE(fs::is_symlink(at("alias.one")));
  EXPECT_TRUE(fs::exists(at("group/b.one")));
  EXPECT_EQ(outcome(s.remove("group/b.one")), "ok");
  EXPECT_EQ(outcome(s.remove("group")), "ok");
  EXPECT_FALSE(fs::exists(at("group")));
  EXPECT_EQ(outcome(s.remove("group")), "entity not found");
}

TEST_F(Storage, SectionWritesGoThroughTheSectionFileStorage) {
  NotebookStorage& s = storage();
  onestore::Guid ancestor;
  ancestor.bytes.fill(0x42);
  ASSERT_EQ(outcome(s.set_ancestor("a.one", ancestor, "abc")), "ok");
  Bytes expected = testing::read_file(at("a.one"));
  EXPECT_TRUE(std::all_of(expected.begin() + 128, expected.begin() + 144, [](std::uint8_t b) { return b == 0x42; }));
  EXPECT_EQ(outcome(s.set_ancestor("missing.one", ancestor, "abc")), "entity not found");

  testing::write_file(at("a.one"), section_);
  const auto t = transaction();
  ASSERT_EQ(outcome(s.commit("a.one", t)), "ok");
  expected = section_;
  ASSERT_TRUE(onestore::apply_transaction(t, expected));
  EXPECT_EQ(testing::read_file(at("a.one")), expected);
  // The same change again no longer matches the file it was made against.
  EXPECT_EQ(outcome(s.commit("a.one", t)), "Remote NotCommitted resource busy");
  EXPECT_EQ(testing::read_file(at("a.one")), expected);

  auto snapshot = open_local_snapshot(at("a.one"));
  ASSERT_TRUE(snapshot);
  testing::write_file(at("group/replacement.one"), section_);
  ASSERT_EQ(outcome(s.replace("a.one", *snapshot, "group/replacement.one")), "ok");
  EXPECT_EQ(testing::read_file(at("a.one")), section_);
  EXPECT_FALSE(fs::exists(at("group/replacement.one")));
  testing::write_file(at("group/replacement.one"), Bytes(2048, 7));
  EXPECT_EQ(outcome(s.replace("a.one", *snapshot, "group/replacement.one")), "Remote NotCommitted resource busy");
  EXPECT_TRUE(fs::exists(at("group/replacement.one")));
  EXPECT_EQ(testing::read_file(at("a.one")), section_);
}

TEST_F(Storage, BadRelativePathsAreRefusedBeforeAnyAccess) {
  // Under a root that does not exist any access fails with NotFound: the refusal must come first.
  LocalFolder missing(at("no-such-notebook"));
  auto snapshot = open_local_snapshot(at("a.one"));
  ASSERT_TRUE(snapshot);
  for (const auto& op : operations(transaction(), *snapshot)) {
    for (auto path : testing::bad_relative_paths()) {
      EXPECT_EQ(op.run(missing, path, "a.one"), "invalid input parameter") << op.name << " " << path;
      EXPECT_EQ(op.run(storage(), path, "a.one"), "invalid input parameter") << op.name << " " << path;
    }
  }
  EXPECT_EQ(testing::read_file(at("a.one")), section_);
}

TEST_F(Storage, LinksOutOfTheNotebookAreRefusedEverywhere) {
  auto snapshot = open_local_snapshot(at("a.one"));
  ASSERT_TRUE(snapshot);
  const auto outside_before = contents(outside_);
  const auto root_before = contents(root_);
  // Existing paths through the linked folder and the link to the outside file itself; new names in the
  // linked folder. The other path of a two-path operation is a section in the notebook, or a free name
  // for a rename's target.
  for (const auto& op : operations(transaction(), *snapshot)) {
    const std::string_view name = op.name;
    if (name == "hide") continue;  // touches nothing
    const bool creates = name.starts_with("create") || name.ends_with(" to");
    const std::string other = name.ends_with(" from") ? "moved.one" : "a.one";
    const std::string expected = name == "exists" ? "ok" : "permission denied";
    const auto paths = creates ? std::vector<std::string>{"out/new.one", "out/folder/new.one"}
                               : std::vector<std::string>{"out/secret.one", "secret.one"};
    for (const auto& path : paths) EXPECT_EQ(op.run(storage(), path, other), expected) << op.name << " " << path;
  }
  EXPECT_EQ(storage().exists("out/secret.one"), false);
  EXPECT_EQ(storage().exists("secret.one"), false);
  EXPECT_EQ(storage().exists("out"), false);
  EXPECT_EQ(contents(outside_), outside_before);
  EXPECT_EQ(contents(root_), root_before);

  // A link's own name is the notebook's: replacing it puts the section there and leaves its target be.
  EXPECT_EQ(outcome(storage().rename("a.one", "secret.one")), "entity already exists");
  EXPECT_EQ(outcome(storage().rename_replacing("a.one", "secret.one")), "ok");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at("secret.one"))));
  EXPECT_EQ(contents(outside_), outside_before);
}

TEST_F(Storage, TheRootsOwnEntryCannotBeChanged) {
  NotebookStorage& s = storage();
  EXPECT_EQ(outcome(s.remove("")), "permission denied");
  EXPECT_EQ(outcome(s.create_folder("")), "permission denied");
  EXPECT_EQ(outcome(s.create_new("", Bytes{1})), "permission denied");
  EXPECT_EQ(outcome(s.rename("", "x")), "permission denied");
  EXPECT_EQ(outcome(s.rename("a.one", "")), "permission denied");
  EXPECT_EQ(outcome(s.rename_replacing("a.one", "")), "permission denied");
  EXPECT_TRUE(fs::is_directory(root_));
  EXPECT_TRUE(fs::exists(at("a.one")));
}

TEST_F(Storage, ARootReachedThroughALinkWorks) {
  fs::create_directory_symlink(root_, folder_.file("link-to-notebook"));
  LocalFolder linked(folder_.file("link-to-notebook"));
  EXPECT_EQ(linked.location(), folder_.file("link-to-notebook"));
  EXPECT_EQ(linked.read("a.one"), section_);
  EXPECT_EQ(outcome(linked.create_new("group/c.one", Bytes{1})), "ok");
  EXPECT_EQ(outcome(linked.rename("group/c.one", "c.one")), "ok");
  EXPECT_TRUE(fs::exists(at("c.one")));
  EXPECT_EQ(outcome(linked.read("secret.one")), "permission denied");
}

}  // namespace notebook_storage_test
}  // namespace
}  // namespace notebook
