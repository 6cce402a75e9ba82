// A change that failed to save: the page's text as it is handed on, and where it goes when no clipboard
// takes it — a recovery file named in the message, or, when no file can be made, the page left showing it.
#include "quillmere/app/services/unsaved.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "quillmere/app/services/handoff.hpp"
#include "quillmere/app/tests/page_window.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace unsaved_test {

namespace fs = std::filesystem;
using namespace quillmere;

// A page of outlines, each of the given lines, one below the other.
onestore::Page page_of_outlines(const std::vector<std::vector<std::string>>& outlines) {
  onestore::Page page = quillmere::testing::page_of_lines(outlines.front());
  for (std::size_t i = 1; i < outlines.size(); ++i) {
    onestore::Page other = quillmere::testing::page_of_lines(outlines[i]);
    auto& outline = std::get<onestore::Outline>(other.objects.front());
    outline.layout.y = outline.layout.y.value_or(0) + 60.0f * static_cast<float>(i);
    page.objects.push_back(std::move(outline));
  }
  return page;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PageTexts, OutlinesJoinedByABlankLineTheEmptyOnesLeftOut) {
  struct Case {
    std::string name;
    std::vector<std::vector<std::string>> outlines;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"two outlines and an empty third", {{"First"}, {"Second"}, {""}}, "First\n\nSecond"},
      {"lines of an outline", {{"a", "b", "c"}}, "a\nb\nc"},
      {"white space only between", {{"a"}, {" \t "}, {"b"}}, "a\n\nb"},
      {"an empty line inside kept", {{"a", "", "b"}}, "a\n\nb"},
      {"nothing", {{""}}, ""},
  };
  for (const Case& c : cases) {
    quillmere::testing::PageWindow window(page_of_outlines(c.outlines));
    EXPECT_EQ(page_texts(window.state.canvas->editor), c.text) << c.name;
  }
}

onestore::ExGuid fresh_identity() {
  auto id = onestore::new_ex_guid();
  EXPECT_TRUE(id.has_value());
  return id.value_or(onestore::ExGuid{});
}

// A table of one row whose cells each hold one line.
onestore::PageParagraph table_of_lines(const std::vector<std::string>& cells) {
  onestore::Table table;
  table.id = fresh_identity();
  onestore::TableRow row{fresh_identity(), {}};
  for (const std::string& line : cells) {
    table.columns.push_back(onestore::TableColumn{72.0f, false});
    onestore::TableCell cell;
    cell.id = fresh_identity();
    cell.paragraphs = std::get<onestore::Outline>(quillmere::testing::page_of_lines({line}).objects.front()).paragraphs;
    row.cells.push_back(std::move(cell));
  }
  table.rows.push_back(std::move(row));
  onestore::PageParagraph paragraph;
  paragraph.id = fresh_identity();
  paragraph.level = 1;
  paragraph.content = std::move(table);
  return paragraph;
}

// What a table's cells hold is the page's text too; the table itself stands as an empty line.
TEST(PageTexts, TheParagraphsOfTableCellsAreKept) {
  onestore::Page page = quillmere::testing::page_of_lines({"Before", "After"});
  auto& paragraphs = std::get<onestore::Outline>(page.objects.front()).paragraphs;
  paragraphs.insert(paragraphs.begin() + 1, table_of_lines({"left", "right"}));
  quillmere::testing::PageWindow window(std::move(page));
  EXPECT_EQ(page_texts(window.state.canvas->editor), "Before\n\nleft\nright\nAfter");
}

using Unsaved = desktop_testing::StandInTest;

TEST_F(Unsaved, WithoutAClipboardTheTextIsKeptInAFileTheMessageNames) {
  quillmere::testing::PageWindow window(page_of_outlines({{"First"}, {"Second"}, {""}}));
  window.state.cache_dir = folder / "cache";
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(report_unsaved_change(window.state, "disk I/O error").has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Saving failed: disk I/O error\n");
  const fs::path kept = folder / "cache" / "Recovered changes";
  ASSERT_TRUE(fs::is_directory(kept));
  const auto file = fs::directory_iterator(kept)->path();
  EXPECT_EQ(read_file(file), "First\n\nSecond");
  EXPECT_EQ(window.state.handoff.pending, "First\n\nSecond") << "still offered to a clipboard that connects";
  const auto seen = calls_when(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].at(1), "--title=Change not saved");
  EXPECT_EQ(seen[0].at(2), "--text=The page now shows what was last saved. Your text could not be put on the "
                           "clipboard; it is kept in " + file.string() + ".");
}

TEST_F(Unsaved, AReadOnlyCacheFolderKeepsTheTextInTheUsersDataFolder) {
  quillmere::testing::PageWindow window(page_of_outlines({{"Typed here"}}));
  // A file where the cache folder would be stands for a folder nobody can write into, also for root.
  std::ofstream(folder / "cache") << "";
  window.state.cache_dir = folder / "cache";
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  ::testing::internal::CaptureStderr();
  const auto reported = report_unsaved_change(window.state, "attempt to write a readonly database");
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reported.has_value()) << reported.error();
  const fs::path kept = folder / "data" / "Quillmere" / "Recovered changes";
  ASSERT_TRUE(fs::is_directory(kept));
  EXPECT_EQ(read_file(fs::directory_iterator(kept)->path()), "Typed here");
}

TEST_F(Unsaved, WhenTheTextCanBeKeptNowhereThePageStillShowsIt) {
  quillmere::testing::PageWindow window(page_of_outlines({{"Typed here"}}));
  std::ofstream(folder / "blocked") << "";
  window.state.cache_dir = folder / "blocked" / "cache";
  ::setenv("XDG_DATA_HOME", (folder / "blocked" / "data").c_str(), 1);
  ::testing::internal::CaptureStderr();
  const auto reported = report_unsaved_change(window.state, "disk full");
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(reported.has_value());
  EXPECT_NE(reported.error().find("its text could not be kept"), std::string::npos) << reported.error();
  EXPECT_EQ(page_texts(window.state.canvas->editor), "Typed here");
  // The one warning says that the change is not saved and why, not that the page was put back.
  EXPECT_EQ(messages_when(1), std::vector<std::string>{"Change not saved|" + reported.error()});
}

}  // namespace unsaved_test
}  // namespace
