// Notebook storage on a share, against both server kinds: the operations on a notebook folder of the
// share, relative paths refused before the share is asked anything (the same table of operations and
// paths as the local folder's), names looked up as the server does, renames that never replace, the
// section writes that report how far they got, and one table of failing situations that give the same
// kinds on the share as in a local folder.
#include "notebook/share/notebook_storage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/local/tests/storage_operations.hpp"
#include "notebook/share/folder_listing.hpp"
#include "notebook/smb/listing.hpp"
#include "notebook/smb/tests/fixture.hpp"

namespace notebook {
namespace {

using smb::testing::ServerKind;
using testing::Bytes;
using testing::outcome;
namespace fs = std::filesystem;

// Hands back the share root it was given, or fails as told.
class RecordingDiscovery final : public NotebookDiscovery {
 public:
  onestore::Expected<void, notebook_error::Discovery> discover_local(const LocalFolder&) override {
    ADD_FAILURE() << "a share folder handed discovery a local folder";
    return {};
  }
  onestore::Expected<void, notebook_error::Discovery> discover_share(const NotebookStorage& storage) override {
    const auto& root = dynamic_cast<const ShareFolder&>(storage);
    roots.emplace_back(root.base(), root.replica_dir(), root.connection());
    if (failure) return std::unexpected(*failure);
    return {};
  }
  std::vector<std::tuple<std::string, std::optional<std::string>, std::shared_ptr<smb::ShareConnection>>> roots;
  std::optional<notebook_error::Discovery> failure;
};

// A notebook folder on the share holding a section file and a section group.
class ShareStorageFolder : public smb::testing::ShareTest {
 protected:
  void SetUp() override {
    smb::testing::ShareTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(local("notebook/group"));
    fs::permissions(local("notebook"), fs::perms::all);
    fs::permissions(local("notebook/group"), fs::perms::all);
    put("notebook/a.one", section_);
    notebook_.emplace(path("notebook"), "/replicas/x", connection_);
  }
  void put(const std::string& name, const Bytes& bytes) const {
    write_local(name, std::string(bytes.begin(), bytes.end()));
  }
  Bytes got(const std::string& name) const {
    const std::string text = read_local(name);
    return Bytes(text.begin(), text.end());
  }
  std::string at(const std::string& relative) const { return local("notebook/" + relative); }
  NotebookStorage& storage() { return *notebook_; }

  const Bytes section_ = testing::small_section();
  std::optional<ShareFolder> notebook_;  // the notebook folder on the share
};

TEST_P(ShareStorageFolder, DiscoveryWalksACheckedShareFolder) {
  RecordingDiscovery discovery;
  ShareFolder backslashed(folder_ + "\\notebook", "/replicas/y", connection_);
  ASSERT_EQ(outcome(backslashed.discover(discovery)), "ok");
  ASSERT_EQ(discovery.roots.size(), 1u);
  EXPECT_EQ(std::get<0>(discovery.roots[0]), path("notebook"));
  EXPECT_EQ(std::get<1>(discovery.roots[0]), std::optional<std::string>("/replicas/y"));
  EXPECT_EQ(std::get<2>(discovery.roots[0]), connection_);

  EXPECT_EQ(outcome(ShareFolder(folder_ + "/../x", std::nullopt, connection_).discover(discovery)),
            "invalid input parameter");
  EXPECT_EQ(discovery.roots.size(), 1u);
  discovery.failure = notebook_error::Discovery{notebook_error::Discovery::Form::InvalidEntry, "x.one", std::nullopt};
  auto failed = storage().discover(discovery);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), NotebookErrorKind::Discovery);
  EXPECT_EQ(to_string(failed.error()), "Invalid or unsupported directory entry: x.one");
}

TEST_P(ShareStorageFolder, LocationNamesTheServerTheShareAndTheFolder) {
  EXPECT_EQ(storage().location(), "smb://127.0.0.1/notes/" + path("notebook"));
  EXPECT_EQ(ShareFolder("\\Books\\Work\\", std::nullopt, connection_).location(), "smb://127.0.0.1/notes/Books/Work");
  EXPECT_EQ(ShareFolder("", std::nullopt, connection_).location(), "smb://127.0.0.1/notes/");
}

TEST_P(ShareStorageFolder, ExistsAndReads) {
  NotebookStorage& s = storage();
  const std::pair<std::string_view, bool> exists[] = {
      {"a.one", true}, {"group", true}, {"A.one", true}, {"missing.one", false}, {"a.one/x", false},
      {"missing/a.one", false}, {"", true},
  };
  for (const auto& [path, expected] : exists) EXPECT_EQ(s.exists(path), expected) << path;
  // A one-component path with an empty base lists the share's top folder.
  ShareFolder top("", std::nullopt, connection_);
  EXPECT_EQ(top.exists(folder_), true);
  EXPECT_EQ(top.exists("no-such-folder"), false);

  EXPECT_EQ(s.read("a.one"), section_);
  EXPECT_EQ(outcome(s.read("missing.one")), "entity not found");
  EXPECT_EQ(s.read_limited("a.one", section_.size()), section_);
  EXPECT_EQ(outcome(s.read_limited("a.one", section_.size() - 1)), "file too large");
  EXPECT_EQ(outcome(s.read_limited("missing.one", 10)), "entity not found");
  EXPECT_FALSE(fs::exists(at("missing.one")));  // reading never creates
}

TEST_P(ShareStorageFolder, AWholeReadTakesAtMost256MiB) {
  // A header stating one byte more than the limit; the rest of the file is a hole, never read.
  Bytes header(section_.begin(), section_.begin() + 1024);
  const std::uint64_t too_long = kShareReadLimit + 1;
  for (int i = 0; i < 8; ++i) header[196 + i] = static_cast<std::uint8_t>(too_long >> (8 * i));
  put("notebook/large.one", header);
  fs::resize_file(at("large.one"), too_long);
  EXPECT_EQ(outcome(storage().read("large.one")), "file too large");  // refused at its open
  EXPECT_EQ(outcome(storage().read_section("large.one")), "invalid data");
}

// The server looks names up without regard to case: a name is there for `exists` exactly when
// `create_new` finds it taken.
TEST_P(ShareStorageFolder, NamesAreLookedUpAsTheServerDoes) {
  NotebookStorage& s = storage();
  put("notebook/NOTES.one", section_);
  EXPECT_EQ(s.exists("notes.one"), true);
  EXPECT_EQ(outcome(s.create_new("notes.one", Bytes{1})), "entity already exists");
  EXPECT_EQ(s.exists("GROUP/notes.one"), false);
  EXPECT_EQ(s.exists("Group"), true);
  EXPECT_EQ(got("notebook/NOTES.one"), section_);
}

// `read` takes a file's bytes whatever they are; `read_section` takes a revision store and refuses the
// rest, on the share as in a local folder.
TEST_P(ShareStorageFolder, AnyFileIsReadAndASectionReadIsChecked) {
  testing::TempFolder local_root;
  LocalFolder local(local_root.path().string());
  const Bytes text{'t', 'e', 'n', ' ', 'b', 'y', 't', 'e', 's', '\n'};
  put("notebook/notes.txt", text);
  testing::write_file(local_root.file("notes.txt"), text);
  testing::write_file(local_root.file("a.one"), section_);
  for (NotebookStorage* s : {static_cast<NotebookStorage*>(&local), &storage()}) {
    SCOPED_TRACE(s == &local ? "local" : "share");
    EXPECT_EQ(s->read("notes.txt"), text);
    EXPECT_EQ(outcome(s->read_section("notes.txt")), "invalid data");
    EXPECT_EQ(s->read_section("a.one"), section_);
    EXPECT_EQ(outcome(s->read_section("missing.one")), "entity not found");
  }
}

// One table of situations, each met in a local folder and on the share laid out alike: both storages give
// the kind the local file system gives. None of them changes anything.
TEST_P(ShareStorageFolder, EachSituationHasOneKindLocallyAndOnTheShare) {
  testing::TempFolder local_root;
  LocalFolder local(local_root.path().string());
  fs::create_directories(local_root.path() / "group");
  const Bytes other{7, 7, 7};
  for (const char* name : {"a.one", "b.one", "group/b.one"}) {
    testing::write_file(local_root.file(name), other);
    put(std::string("notebook/") + name, other);
  }
  struct Case {
    const char* situation;
    std::function<std::string(NotebookStorage&)> run;
    const char* kind;
  };
  const Case cases[] = {
      {"a file that is not there", [](NotebookStorage& s) { return outcome(s.read("missing.one")); },
       "entity not found"},
      {"a folder that is not there", [](NotebookStorage& s) { return outcome(s.read("missing/a.one")); },
       "entity not found"},
      {"a folder read as a file", [](NotebookStorage& s) { return outcome(s.read("group")); }, "is a directory"},
      {"a folder read up to a limit", [](NotebookStorage& s) { return outcome(s.read_limited("group", 10)); },
       "is a directory"},
      {"a folder read as a section", [](NotebookStorage& s) { return outcome(s.read_section("group")); },
       "is a directory"},
      {"a file longer than the limit", [](NotebookStorage& s) { return outcome(s.read_limited("a.one", 2)); },
       "file too large"},
      {"a new file over a file", [](NotebookStorage& s) { return outcome(s.create_new("a.one", Bytes{1})); },
       "entity already exists"},
      {"a new file over a folder", [](NotebookStorage& s) { return outcome(s.create_new("group", Bytes{1})); },
       "entity already exists"},
      {"a new file in a missing folder",
       [](NotebookStorage& s) { return outcome(s.create_new("missing/x.one", Bytes{1})); }, "entity not found"},
      {"a new folder over a folder", [](NotebookStorage& s) { return outcome(s.create_folder("group")); },
       "entity already exists"},
      {"a new folder in a missing folder", [](NotebookStorage& s) { return outcome(s.create_folder("missing/x")); },
       "entity not found"},
      {"a folder that is not empty", [](NotebookStorage& s) { return outcome(s.remove("group")); },
       "directory not empty"},
      {"a removal of nothing", [](NotebookStorage& s) { return outcome(s.remove("missing.one")); },
       "entity not found"},
      {"a rename onto a taken name", [](NotebookStorage& s) { return outcome(s.rename("a.one", "b.one")); },
       "entity already exists"},
      {"a rename of nothing", [](NotebookStorage& s) { return outcome(s.rename("missing.one", "c.one")); },
       "entity not found"},
      {"a rename into a missing folder",
       [](NotebookStorage& s) { return outcome(s.rename("a.one", "missing/a.one")); }, "entity not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.run(local), c.kind) << "local: " << c.situation;
    EXPECT_EQ(c.run(storage()), c.kind) << "share: " << c.situation;
  }
  for (const char* name : {"a.one", "b.one", "group/b.one"}) {
    EXPECT_EQ(testing::read_file(local_root.file(name)), other) << name;
    EXPECT_EQ(got(std::string("notebook/") + name), other) << name;
  }
}

TEST_P(ShareStorageFolder, CreatesNewFilesAndFolders) {
  NotebookStorage& s = storage();
  const Bytes bytes(70000, 0x5A);
  ASSERT_EQ(outcome(s.create_new("group/new.one", bytes)), "ok");
  EXPECT_EQ(got("notebook/group/new.one"), bytes);
  EXPECT_EQ(outcome(s.create_new("group/new.one", Bytes{1})), "entity already exists");
  EXPECT_EQ(got("notebook/group/new.one"), bytes);
  EXPECT_EQ(outcome(s.create_new("empty.one", {})), "ok");
  EXPECT_TRUE(fs::is_empty(at("empty.one")));

  EXPECT_EQ(outcome(s.create_folder("group/sub")), "ok");
  EXPECT_TRUE(fs::is_directory(at("group/sub")));
  EXPECT_EQ(outcome(s.create_folder("group/sub")), "entity already exists");
  EXPECT_EQ(outcome(s.create_folder("x/y")), "entity not found");
  EXPECT_EQ(outcome(s.create_new("x/y.one", bytes)), "entity not found");
}

TEST_P(ShareStorageFolder, HidesAFile) {
  ASSERT_EQ(outcome(storage().hide("a.one")), "ok");
  auto entries = smb::smb_list_directory(conn(), path("notebook"), 10);
  ASSERT_TRUE(entries) << to_string(entries.error());
  auto entry = std::find_if(entries->begin(), entries->end(), [](const auto& e) { return e.name == "a.one"; });
  ASSERT_NE(entry, entries->end());
  EXPECT_TRUE(entry->attributes & 0x2);
  EXPECT_EQ(got("notebook/a.one"), section_);
  EXPECT_EQ(outcome(storage().hide("missing.one")), "entity not found");
}

TEST_P(ShareStorageFolder, RenameNeverReplacesAnExistingTarget) {
  NotebookStorage& s = storage();
  const Bytes other(2000, 3);
  put("notebook/b.one", other);
  EXPECT_EQ(outcome(s.rename("b.one", "a.one")), "entity already exists");
  EXPECT_EQ(got("notebook/a.one"), section_);
  EXPECT_EQ(got("notebook/b.one"), other);

  EXPECT_EQ(outcome(s.rename("b.one", "group/b.one")), "ok");
  EXPECT_FALSE(fs::exists(at("b.one")));
  EXPECT_EQ(got("notebook/group/b.one"), other);
  EXPECT_EQ(outcome(s.rename("group", "renamed")), "ok");
  EXPECT_TRUE(fs::is_regular_file(at("renamed/b.one")));
  EXPECT_EQ(outcome(s.rename("missing.one", "c.one")), "entity not found");

  EXPECT_EQ(outcome(s.rename_replacing("renamed/b.one", "a.one")), "ok");
  EXPECT_EQ(got("notebook/a.one"), other);
  EXPECT_FALSE(fs::exists(at("renamed/b.one")));
}

TEST_P(ShareStorageFolder, RemovesFilesAndEmptyFolders) {
  NotebookStorage& s = storage();
  put("notebook/group/b.one", Bytes{1});
  EXPECT_EQ(outcome(s.remove("group")), "directory not empty");  // the server refuses the deletion
  EXPECT_TRUE(fs::exists(at("group/b.one")));
  EXPECT_EQ(outcome(s.remove("group/b.one")), "ok");
  EXPECT_FALSE(fs::exists(at("group/b.one")));
  EXPECT_EQ(outcome(s.remove("group")), "ok");
  EXPECT_FALSE(fs::exists(at("group")));
  EXPECT_EQ(outcome(s.remove("group")), "entity not found");
}

TEST_P(ShareStorageFolder, TheNotebooksOwnFolderCannotBeChanged) {
  NotebookStorage& s = storage();
  for (const auto& [name, result] : std::initializer_list<std::pair<const char*, std::string>>{
           {"remove", outcome(s.remove(""))},
           {"create_folder", outcome(s.create_folder(""))},
           {"create_new", outcome(s.create_new("", Bytes{1}))},
           {"rename from", outcome(s.rename("", "x"))},
           {"rename to", outcome(s.rename("a.one", ""))},
           {"rename_replacing to", outcome(s.rename_replacing("a.one", ""))},
       }) {
    EXPECT_EQ(result, "permission denied") << name;
  }
  EXPECT_TRUE(fs::is_directory(local("notebook")));
  EXPECT_EQ(got("notebook/a.one"), section_);
}

TEST_P(ShareStorageFolder, SectionWritesGoThroughTheShareSectionStorage) {
  NotebookStorage& s = storage();
  onestore::Guid ancestor;
  ancestor.bytes.fill(0x42);
  ASSERT_EQ(outcome(s.set_ancestor("a.one", ancestor, "abc")), "ok");
  Bytes expected = got("notebook/a.one");
  EXPECT_TRUE(std::all_of(expected.begin() + 128, expected.begin() + 144, [](std::uint8_t b) { return b == 0x42; }));
  EXPECT_EQ(outcome(s.set_ancestor("missing.one", ancestor, "abc")), "Remote NotCommitted entity not found");

  put("notebook/a.one", section_);
  const auto t = testing::appended_change(section_);
  ASSERT_EQ(outcome(s.commit("a.one", t)), "ok");
  expected = section_;
  ASSERT_TRUE(onestore::apply_transaction(t, expected));
  EXPECT_EQ(got("notebook/a.one"), expected);
  // The same change again no longer matches the file it was made against.
  EXPECT_EQ(outcome(s.commit("a.one", t)), "Remote NotCommitted resource busy");
  EXPECT_EQ(got("notebook/a.one"), expected);

  const EditSnapshot snapshot{Bytes(expected.begin(), expected.begin() + 1024), expected.size()};
  put("notebook/group/replacement.one", section_);
  ASSERT_EQ(outcome(s.replace("a.one", snapshot, "group/replacement.one")), "ok");
  EXPECT_EQ(got("notebook/a.one"), section_);
  EXPECT_FALSE(fs::exists(at("group/replacement.one")));
  put("notebook/group/replacement.one", Bytes(2048, 7));
  EXPECT_EQ(outcome(s.replace("a.one", snapshot, "group/replacement.one")), "Remote NotCommitted resource busy");
  EXPECT_TRUE(fs::exists(at("group/replacement.one")));
  EXPECT_EQ(got("notebook/a.one"), section_);
}

TEST_P(ShareStorageFolder, BadRelativePathsAreRefusedBeforeAnyAccess) {
  // Under a folder that is not there any access fails with NotFound: the refusal must come first.
  ShareFolder missing(path("no-such-notebook"), std::nullopt, connection_);
  const EditSnapshot snapshot{Bytes(section_.begin(), section_.begin() + 1024), section_.size()};
  for (const auto& op : testing::operations(testing::appended_change(section_), snapshot)) {
    for (auto bad : testing::bad_relative_paths()) {
      EXPECT_EQ(op.run(missing, bad, "a.one"), "invalid input parameter") << op.name << " " << bad;
      EXPECT_EQ(op.run(storage(), bad, "a.one"), "invalid input parameter") << op.name << " " << bad;
    }
  }
  EXPECT_EQ(got("notebook/a.one"), section_);
}

INSTANTIATE_TEST_SUITE_P(Servers, ShareStorageFolder, ::testing::Values(ServerKind::Signed, ServerKind::Encrypted),
                         smb::testing::kind_name);

}  // namespace
}  // namespace notebook
