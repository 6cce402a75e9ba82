// The guide notebook: its files read clean in the store library and open in the notebook library, its
// pages link to each other, and writing it keeps whatever the user already has.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/library/guide.hpp"
#include "quillmere/library/tests/library_fixture.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using library_testing::TempFolder;

std::vector<std::uint8_t> file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> entries_of(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) names.insert(entry.path().filename().string());
  return names;
}

std::set<std::string> guide_names() {
  std::set<std::string> names{std::string(kGuideTocName), ".quillmere"};
  for (const GuideSection& section : guide_sections()) names.insert(std::string(section.file));
  return names;
}

// The last text of a page's body: the line that links onwards.
std::optional<onestore::Paragraph> onward_line(const onestore::Page& page) {
  std::optional<onestore::Paragraph> last;
  for (const onestore::PageObject& object : page.objects)
    if (const auto* outline = std::get_if<onestore::Outline>(&object); outline && !outline->title)
      for (const onestore::PageParagraph& paragraph : outline->paragraphs)
        if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content)) last = text->text;
  return last;
}

TEST(GuideNotebook, EveryFileReadsCleanWithItsIdentityTitlesAndLinks) {
  auto files = guide_files("Ann");
  ASSERT_TRUE(files.has_value()) << files.error().message;
  const std::span<const GuideSection> sections = guide_sections();
  ASSERT_EQ(files->size(), sections.size() + 1);
  EXPECT_EQ((*files)[0].name, kGuideTocName);
  auto toc = onestore::parse_store((*files)[0].bytes);
  ASSERT_TRUE(toc.has_value()) << onestore::to_string(toc.error());
  EXPECT_EQ(toc->header.guidFile, onestore::guid_constant(kGuideTocIdentity));

  // Every page by its section and page identity, to resolve the links against.
  std::map<std::pair<onestore::Guid, onestore::Guid>, std::string> titles;
  std::vector<std::string> links;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    SCOPED_TRACE(sections[i].file);
    const GuideFile& file = (*files)[i + 1];
    EXPECT_EQ(file.name, sections[i].file);
    auto store = onestore::parse_store(file.bytes);
    ASSERT_TRUE(store.has_value()) << onestore::to_string(store.error());
    EXPECT_EQ(store->header.guidFile, onestore::guid_constant(sections[i].identity));
    EXPECT_EQ(store->header.guidAncestor, onestore::guid_constant(kGuideTocIdentity)) << "stamped by its folder's table";
    auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), file.bytes);
    ASSERT_TRUE(section.has_value()) << onestore::to_string(section.error());
    auto pages = onestore::list_pages(*section);
    ASSERT_TRUE(pages.has_value()) << onestore::to_string(pages.error());
    std::vector<std::string> listed;
    for (const onestore::PageListEntry& entry : *pages) {
      listed.push_back(entry.title);
      auto page = onestore::open_page_model(*section, entry.page);
      ASSERT_TRUE(page.has_value()) << entry.title << ": " << onestore::to_string(page.error());
      ASSERT_TRUE(page->identity.has_value()) << entry.title;
      titles[{store->header.guidFile, *page->identity}] = entry.title;
      const std::optional<onestore::Paragraph> line = onward_line(*page);
      ASSERT_TRUE(line.has_value()) << entry.title << " has no body";
      // The link is kept as a hidden field code before its label.
      const std::size_t at = line->text.find("onenote:");
      ASSERT_NE(at, std::string::npos) << entry.title << " links nowhere: " << line->text;
      links.push_back(line->text.substr(at, line->text.find('"', at) - at));
    }
    EXPECT_EQ(listed, std::vector<std::string>(sections[i].pages.begin(), sections[i].pages.end()));
  }
  // Each link names a page of the guide by its section's file identity: the one after it, the last the
  // first again.
  ASSERT_EQ(links.size(), titles.size());
  std::set<std::string> reached;
  for (const std::string& link : links) {
    const std::optional<onestore::PageLink> parsed = onestore::parse_page_link(link);
    ASSERT_TRUE(parsed.has_value() && parsed->page.has_value()) << link;
    const auto found = titles.find({parsed->section.guid, parsed->page->guid});
    ASSERT_NE(found, titles.end()) << link;
    reached.insert(found->second);
  }
  EXPECT_EQ(reached.size(), titles.size()) << "every page is reached from the one before it";
}

TEST(GuideNotebook, WrittenItOpensAsANotebookWithItsTagPicture) {
  TempFolder temp;
  const fs::path folder = temp / std::string(kGuideFolderName);
  ASSERT_TRUE(write_guide_notebook(folder, "Ann").has_value());
  EXPECT_EQ(entries_of(folder), guide_names());
  EXPECT_FALSE(fs::exists(temp / (std::string(kGuideFolderName) + ".partial")));

  auto opened = notebook::list_notebook_folder(folder.string(), (temp / "cache").string());
  ASSERT_TRUE(opened.has_value()) << notebook::to_string(opened.error());
  std::vector<std::string> sections;
  for (const auto& section : opened->tree.sections) sections.push_back(section.path);
  std::vector<std::string> expected;
  for (const GuideSection& section : guide_sections()) expected.emplace_back(section.file);
  EXPECT_EQ(sections, expected) << "in the order of the table of contents";

  auto tags = notebook::read_tag_mappings(*opened->storage);
  ASSERT_TRUE(tags.has_value());
  ASSERT_EQ(tags->size(), 1u);
  EXPECT_EQ((*tags)[0].name, kGuideTagLabel);
  EXPECT_EQ((*tags)[0].shape, kGuideTagShape);
  auto art = notebook::read_tag_art(*opened->storage, (*tags)[0].art);
  ASSERT_TRUE(art.has_value());
  EXPECT_EQ(std::string(art->begin(), art->end()), guide_tag_svg());
}

TEST(GuideNotebook, WritingKeepsWhatIsThere) {
  struct Case {
    const char* what;
    bool folder_there;    // a guide folder with a file of the user's in it
    bool staging_there;   // a staging folder left over, with a stray file
    bool written;
  };
  const Case cases[] = {
      {"a fresh place", false, false, true},
      {"a staging folder left over is replaced, not merged", false, true, true},
      {"a folder there already is kept as it is", true, false, false},
      {"and so it is with a staging folder beside it", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const fs::path folder = temp / std::string(kGuideFolderName);
    const fs::path staging = temp / (std::string(kGuideFolderName) + ".partial");
    if (c.folder_there) {
      fs::create_directories(folder);
      std::ofstream(folder / "mine.txt") << "my own notes";
    }
    if (c.staging_there) {
      fs::create_directories(staging);
      std::ofstream(staging / "stray.one") << "half a file";
    }
    const auto written = write_guide_notebook(folder, "Ann");
    EXPECT_EQ(written.has_value(), c.written);
    EXPECT_FALSE(fs::exists(staging)) << "no staging folder remains";
    if (c.written) {
      EXPECT_EQ(entries_of(folder), guide_names());
    } else {
      EXPECT_EQ(entries_of(folder), std::set<std::string>{"mine.txt"});
      std::ifstream in(folder / "mine.txt");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "my own notes");
    }
  }
}

TEST(GuideNotebook, WritingTwiceKeepsTheFirstCopy) {
  TempFolder temp;
  const fs::path folder = temp / std::string(kGuideFolderName);
  ASSERT_TRUE(write_guide_notebook(folder, "Ann").has_value());
  const fs::path first = folder / std::string(guide_sections()[0].file);
  const std::vector<std::uint8_t> before = file_bytes(first);
  EXPECT_FALSE(write_guide_notebook(folder, "Bo").has_value());
  EXPECT_EQ(file_bytes(first), before);
  EXPECT_EQ(entries_of(folder), guide_names());
}

TEST(GuideNotebook, APlaceThatCannotBeWrittenLeavesNoGuide) {
  struct Case {
    const char* what;
    bool read_only;  // else the Documents folder is a file
  };
  const Case cases[] = {{"a Documents folder without write permission", true},
                        {"a file where the Documents folder should be", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.read_only && ::geteuid() == 0) continue;  // permission bits do not hold for root
    TempFolder temp;
    const fs::path documents = temp / "Documents";
    if (c.read_only) {
      fs::create_directories(documents);
      ::chmod(documents.c_str(), 0500);
    } else {
      std::ofstream(documents) << "not a folder";
    }
    const auto written = write_guide_notebook(documents / std::string(kGuideFolderName), "Ann");
    if (c.read_only) ::chmod(documents.c_str(), 0700);
    ASSERT_FALSE(written.has_value());
    EXPECT_FALSE(written.error().message.empty());
    if (c.read_only) {
      EXPECT_TRUE(entries_of(documents).empty());
    }
    EXPECT_EQ(entries_of(temp.path()), std::set<std::string>{"Documents"});
  }
}

}  // namespace
}  // namespace quillmere
