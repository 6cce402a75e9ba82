// The files of a notebook package, gathered from notebooks our own writer made: what goes in and in
// which order, what is left out, the open section's unpublished edits, and trees and folders that try
// to reach outside the notebook.
#include "quillmere/library/package_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quillmere/library/open_section.hpp"
#include "quillmere/library/tests/library_fixture.hpp"

namespace quillmere {
namespace package_files_test {

namespace fs = std::filesystem;
using library_testing::page_titled;
using library_testing::TempFolder;
using Bytes = std::vector<std::uint8_t>;

Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_of(const std::vector<notebook::PackageEntry>& files) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.name);
  return names;
}

std::vector<std::string> page_titles(Bytes image) {
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(image));
  EXPECT_TRUE(section);
  if (!section) return {};
  auto pages = onestore::list_pages(*section);
  EXPECT_TRUE(pages);
  std::vector<std::string> titles;
  if (pages) {
    for (const auto& page : *pages) titles.push_back(page.title);
  }
  return titles;
}

const std::string kToc = "Open Notebook.onetoc2";

class PackageFiles : public testing::Test {
 public:
  // A notebook as the program makes it: sections at the root and in nested groups.
  void SetUp() override {
    ++made_;
    folder_ = (temp_ / ("Notes " + std::to_string(made_))).string();
    auto made = notebook::create_notebook(folder_, cache(), 0x00E4A88A, page_titled("First", 1));
    ASSERT_TRUE(made) << notebook::to_string(made.error());
    ASSERT_TRUE(notebook::create_section(*made, "", "Plans", page_titled("Plans", 2)));
    ASSERT_TRUE(notebook::create_section_group(*made, "", "Work"));
    ASSERT_TRUE(notebook::create_section(*made, "Work", "Jobs", page_titled("Jobs", 3)));
    ASSERT_TRUE(notebook::create_section_group(*made, "Work", "Old"));
    ASSERT_TRUE(notebook::create_section(*made, "Work/Old", "Done", page_titled("Done", 4)));
    ASSERT_TRUE(notebook::create_section_group(*made, "", "Home"));
    ASSERT_TRUE(notebook::create_section(*made, "Home", "Garden", page_titled("Garden", 5)));
  }

  std::string cache() const { return (temp_ / "cache").string(); }
  fs::path at(const std::string& relative) const { return fs::path(folder_) / relative; }

  // The folder read as a library holds it; the failure of the read otherwise.
  notebook::NotebookResult<library_content::Notebook> content() {
    auto opened = notebook::list_notebook_folder(folder_, cache());
    if (!opened) return std::unexpected(std::move(opened.error()));
    LibraryGroup root = library_tree(opened->tree);
    return library_content::Notebook{std::move(*opened), std::move(root)};
  }

  // A section file outside the notebook, as a stranger's link would point at.
  fs::path outside_section() {
    const fs::path elsewhere = temp_ / ("elsewhere " + std::to_string(made_));
    fs::create_directories(elsewhere);
    fs::copy_file(at("Plans.one"), elsewhere / "Secret.one");
    return elsewhere / "Secret.one";
  }

  TempFolder temp_;
  int made_ = 0;
  std::string folder_;
};

const std::vector<std::string> kWhole = {kToc,
                                         "New Section 1.one",
                                         "Plans.one",
                                         "Work/" + kToc,
                                         "Work/Jobs.one",
                                         "Work/Old/" + kToc,
                                         "Work/Old/Done.one",
                                         "Home/" + kToc,
                                         "Home/Garden.one"};

TEST_F(PackageFiles, WhatGoesInAndInWhichOrder) {
  struct Case {
    const char* name;
    std::function<void(PackageFiles&)> change;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"groups depth first, tables of contents before sections", [](PackageFiles&) {}, kWhole},
      {"the recycle bin and all in it left out",
       [](PackageFiles& t) {
         auto opened = notebook::list_notebook_folder(t.folder_, t.cache());
         ASSERT_TRUE(opened);
         ASSERT_TRUE(notebook::ensure_recycle_bin(*opened));
         ASSERT_TRUE(notebook::refresh_notebook(*opened));
         ASSERT_TRUE(notebook::create_section(*opened, "OneNote_RecycleBin", "Gone", page_titled("Gone", 6)));
         ASSERT_TRUE(notebook::create_section_group(*opened, "OneNote_RecycleBin", "Older"));
         ASSERT_TRUE(notebook::refresh_notebook(*opened));
         ASSERT_TRUE(notebook::create_section(*opened, "OneNote_RecycleBin/Older", "Lost", page_titled("Lost", 7)));
         ASSERT_TRUE(fs::exists(t.at("OneNote_RecycleBin/Older/Lost.one")));
       },
       kWhole},
      {"a group without a table of contents left out with its groups below",
       [](PackageFiles& t) { fs::remove(t.at("Work/" + kToc)); },
       {kToc, "New Section 1.one", "Plans.one", "Home/" + kToc, "Home/Garden.one"}},
      {"a copy of a section left out",
       [](PackageFiles& t) { fs::copy_file(t.at("Plans.one"), t.at("Plans (copy).one")); }, kWhole},
      {"other files of the folder left out",
       [](PackageFiles& t) {
         std::ofstream(t.at("notes.txt")) << "not a section";
         std::ofstream(t.at("Work/picture.png")) << "not a section";
       },
       kWhole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();  // each case starts from a notebook of its own
    c.change(*this);
    if (HasFatalFailure()) return;
    auto read = content();
    ASSERT_TRUE(read) << notebook::to_string(read.error());
    auto files = collect_package_files(*read);
    ASSERT_TRUE(files) << notebook::to_string(files.error());
    EXPECT_EQ(names_of(*files), c.files);
    for (const auto& file : *files) EXPECT_EQ(file.data, file_bytes(at(file.name))) << file.name;
    // The notebook's own package writer takes them as they are.
    auto package = notebook::build_package(*files);
    EXPECT_TRUE(package) << notebook::to_string(package.error());
  }
}

TEST_F(PackageFiles, ANotebookWhoseRootHasNoTableOfContentsGivesNothing) {
  auto read = content();
  ASSERT_TRUE(read) << notebook::to_string(read.error());
  read->root.toc_name.reset();
  auto files = collect_package_files(*read);
  ASSERT_TRUE(files) << notebook::to_string(files.error());
  EXPECT_TRUE(files->empty());
}

TEST_F(PackageFiles, TheOpenSectionGivesItsEditsNotYetWritten) {
  auto read = content();
  ASSERT_TRUE(read) << notebook::to_string(read.error());
  auto library = std::make_shared<Library>(new_library(folder_, "Notes", cache()));
  library->content = std::move(*read);
  auto section = open_library_section(*library, "Plans.one", [] {});
  ASSERT_TRUE(section) << section.error().text;
  // Offline, the worker leaves the file as it is: only the owner holds the new page.
  notebook::set_section_flag(*section, true);
  auto queued = notebook::submit_edit(
      *section, "Ann", onestore::Edit{1, {onestore::op::Section{onestore::section_op::Create{page_titled("Added", 9)}}}});
  ASSERT_TRUE(queued) << notebook::to_string(queued.error());

  auto& notebook_content = std::get<library_content::Notebook>(library->content);
  auto files = collect_package_files(notebook_content, OpenPackageSection{"Plans.one", *section});
  ASSERT_TRUE(files) << notebook::to_string(files.error());
  ASSERT_EQ(names_of(*files), kWhole);
  EXPECT_EQ(page_titles((*files)[2].data), (std::vector<std::string>{"Plans", "Added"}));
  EXPECT_EQ(page_titles(file_bytes(at("Plans.one"))), (std::vector<std::string>{"Plans"}));
  // Another section of the same name in another group is not the open one.
  EXPECT_EQ((*files)[4].data, file_bytes(at("Work/Jobs.one")));

  // A handle whose owner has gone elsewhere answers nothing, and the file is read.
  notebook::Section kept = std::move(*section);
  auto fallback = collect_package_files(notebook_content, OpenPackageSection{"Plans.one", *section});
  ASSERT_TRUE(fallback) << notebook::to_string(fallback.error());
  EXPECT_EQ((*fallback)[2].data, file_bytes(at("Plans.one")));
  (void)notebook::take_section_result(kept);  // closing; its result is not what is tested
}

// A link among the notebook's files is not followed: a link to a section file stops the notebook from
// being read at all, and a link to a folder is no group of it.
TEST_F(PackageFiles, LinksFoundWhenTheFolderIsRead) {
  struct Case {
    const char* name;
    std::function<void(PackageFiles&)> change;
    std::optional<std::string> refusal;  // none: read, and packaged as if the link were not there
  };
  const Case cases[] = {
      {"a section file linked from outside",
       [](PackageFiles& t) { fs::create_symlink(t.outside_section(), t.at("Linked.one")); },
       "Invalid or unsupported directory entry: Linked.one"},
      {"a section file linked from inside", [](PackageFiles& t) { fs::create_symlink(t.at("Plans.one"), t.at("Work/Twin.one")); },
       "Invalid or unsupported directory entry: Work/Twin.one"},
      {"a table of contents linked", [](PackageFiles& t) {
         fs::remove(t.at("Home/" + kToc));
         fs::create_symlink(t.at("Work/" + kToc), t.at("Home/" + kToc));
       },
       "Invalid or unsupported directory entry: Home/" + kToc},
      {"a group's folder linked from outside",
       [](PackageFiles& t) { fs::create_directory_symlink(t.outside_section().parent_path(), t.at("Away")); },
       std::nullopt},
      {"a group's folder linked from inside",
       [](PackageFiles& t) { fs::create_directory_symlink(t.at("Work"), t.at("Home/Again")); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.change(*this);
    auto read = content();
    if (c.refusal) {
      ASSERT_FALSE(read);
      EXPECT_EQ(notebook::to_string(read.error()), *c.refusal);
      continue;
    }
    ASSERT_TRUE(read) << notebook::to_string(read.error());
    auto files = collect_package_files(*read);
    ASSERT_TRUE(files) << notebook::to_string(files.error());
    EXPECT_EQ(names_of(*files), kWhole);
  }
}

TEST_F(PackageFiles, AFileTurnedIntoALinkOutOfTheFolderIsRefused) {
  auto read = content();
  ASSERT_TRUE(read) << notebook::to_string(read.error());
  const fs::path secret = outside_section();
  fs::remove(at("Work/Jobs.one"));
  fs::create_symlink(secret, at("Work/Jobs.one"));
  auto files = collect_package_files(*read);
  ASSERT_FALSE(files);
  ASSERT_TRUE(files.error().io());
  EXPECT_EQ(files.error().io()->kind, notebook::IoErrorKind::PermissionDenied);
}

TEST_F(PackageFiles, ALinkInsideTheFolderIsReadThroughTheStorage) {
  auto read = content();
  ASSERT_TRUE(read) << notebook::to_string(read.error());
  fs::remove(at("Home/Garden.one"));
  fs::create_symlink(at("Plans.one"), at("Home/Garden.one"));
  auto files = collect_package_files(*read);
  ASSERT_TRUE(files) << notebook::to_string(files.error());
  EXPECT_EQ(files->back().data, file_bytes(at("Plans.one")));
}

TEST_F(PackageFiles, NamesLeavingTheNotebookAreRefusedBeforeAnythingIsRead) {
  struct Case {
    const char* name;
    std::function<void(LibraryGroup&)> change;
  };
  const Case cases[] = {
      {"a section above the folder", [](LibraryGroup& root) { root.sections[0].path = "../Secret.one"; }},
      {"a section by an absolute path", [](LibraryGroup& root) { root.sections[0].path = "/etc/passwd"; }},
      {"a section through a group's parent", [](LibraryGroup& root) { root.groups[0].sections[0].path = "Work/../../x.one"; }},
      {"a table of contents named as a parent", [](LibraryGroup& root) { root.groups[0].toc_name = ".."; }},
      {"a group by an empty component", [](LibraryGroup& root) { root.groups[1].path = "Home//"; }},
      {"a name with a drive colon", [](LibraryGroup& root) { root.sections[1].path = "C:Plans.one"; }},
      {"one file twice", [](LibraryGroup& root) { root.sections[1].path = root.sections[0].path; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = content();
    ASSERT_TRUE(read) << notebook::to_string(read.error());
    c.change(read->root);
    // The notebook's folder is away meanwhile: had anything been read, the failure would be another.
    fs::rename(folder_, folder_ + " away");
    auto files = collect_package_files(*read);
    fs::rename(folder_ + " away", folder_);
    ASSERT_FALSE(files);
    ASSERT_TRUE(files.error().io());
    EXPECT_EQ(files.error().io()->kind, notebook::IoErrorKind::InvalidData);
  }
}

TEST_F(PackageFiles, AReadFailureEndsTheCollection) {
  auto read = content();
  ASSERT_TRUE(read) << notebook::to_string(read.error());
  fs::remove(at("Home/Garden.one"));
  auto files = collect_package_files(*read);
  ASSERT_FALSE(files);
  ASSERT_TRUE(files.error().io());
  EXPECT_EQ(files.error().io()->kind, notebook::IoErrorKind::NotFound);
}

}  // namespace package_files_test
}  // namespace quillmere
