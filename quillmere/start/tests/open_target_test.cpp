// What a command-line path names, the section path text, and the paragraphs of a text file.
#include "quillmere/start/open_target.hpp"

#include <gtest/gtest.h>

#include "quillmere/start/tests/start_fixture.hpp"

namespace {
namespace open_target_test {

using namespace quillmere;
using namespace quillmere::testing;
using open_target::LooseSection;
using open_target::NotebookFolder;
using open_target::NotebookPackage;

TEST(OpenTarget, ClassifiesPaths) {
  TempFolder folder;
  folder.file("NB/Notes.onetoc2", "");
  folder.file("NB/Group/Open Notebook.ONETOC2", "");
  folder.file("NB/Group/sect.one", "");
  folder.file("NB/Group/Deeper/sect.one", "");  // Deeper holds no table of contents
  folder.file("NB/top.one", "");
  folder.file("Plain/sect.one", "");
  folder.folder("x.one");
  folder.folder("Folder/Sub.onetoc2");  // an entry, not a file, still counts
  folder.file("Folder/in.one", "");
  struct Case {
    const char* name;
    fs::path path;
    std::optional<OpenTarget> target;
  };
  const fs::path nb = folder / "NB";
  const std::vector<Case> cases = {
      {"a folder", nb, NotebookFolder{nb, std::nullopt}},
      {"a folder named like a section", folder / "x.one", NotebookFolder{folder / "x.one", std::nullopt}},
      {"a section two notebook levels down", folder / "NB/Group/sect.one", NotebookFolder{nb, "Group/sect.one"}},
      {"a section at the notebook's top", folder / "NB/top.one", NotebookFolder{nb, "top.one"}},
      {"a missing section in a notebook", folder / "NB/new.one", NotebookFolder{nb, "new.one"}},
      {"a section below a folder without one", folder / "NB/Group/Deeper/sect.one",
       LooseSection{folder / "NB/Group/Deeper/sect.one"}},
      {"a section in a plain folder", folder / "Plain/sect.one", LooseSection{folder / "Plain/sect.one"}},
      {"a section beside a folder entry with the extension", folder / "Folder/in.one",
       NotebookFolder{folder / "Folder", "in.one"}},
      {"the extension in capitals", folder / "Plain/SECT.ONE", LooseSection{folder / "Plain/SECT.ONE"}},
      {"a bare section name", "sect.one", LooseSection{"sect.one"}},
      {"a table of contents", folder / "NB/Group/Open Notebook.ONETOC2",
       NotebookFolder{folder / "NB/Group", std::nullopt}},
      {"a missing table of contents", folder / "Else/Book.onetoc2", NotebookFolder{folder / "Else", std::nullopt}},
      {"a bare table of contents name", "Book.onetoc2", NotebookFolder{".", std::nullopt}},
      {"a package", folder / "Pack.OnePkg", NotebookPackage{folder / "Pack.OnePkg"}},
      {"a text file", folder / "notes.txt", std::nullopt},
      {"a width", "480", std::nullopt},
      {"a hidden file named like the extension", folder / ".one", std::nullopt},
      {"a section's name inside another", folder / "sect.one.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify_open_path(c.path), c.target);
  }
}

TEST(OpenTarget, SectionPathText) {
  struct Case {
    fs::path path;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"sect.one", "sect.one"},
      {"Group/Sub/sect.one", "Group/Sub/sect.one"},
      {"/abs/sect.one", "/abs/sect.one"},
      {"./a/../b.one", "./a/../b.one"},
      {"Group/", "Group"},
      {"Gr\xFF"
       "oup/s.one",
       "Gr\xEF\xBF\xBD"
       "oup/s.one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(section_path_text(c.path), c.text);
  }
}

TEST(OpenTarget, ParagraphsFromLines) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {""}},
      {"one", {"one"}},
      {"one\n", {"one", ""}},
      {"one\n\ntwo", {"one", "", "two"}},
      {"crlf\r\nline", {"crlf\r", "line"}},
      {"\n", {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<onestore::Paragraph> paragraphs = paragraphs_from_lines(c.text);
    ASSERT_EQ(paragraphs.size(), c.lines.size());
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      EXPECT_EQ(paragraphs[i], onestore::rich_text_with_format(c.lines[i], onestore::Format{}));
    }
  }
}

}  // namespace open_target_test
}  // namespace
