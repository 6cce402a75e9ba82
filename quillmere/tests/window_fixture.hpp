// The program's window on the tests' own virtual X screen: a fixture starting it there, and snapshots
// read back as images to compare with references.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <utility>
#include <vector>
#include <string>

#include "draw/render/gpu/tests/gpu_fixture.hpp"
#include "draw/render/gpu/tests/png_file.hpp"
#include "draw/render/gpu/tests/test_window.hpp"
#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/tests/program_fixture.hpp"

namespace quillmere::testing {

inline const std::string kSection = std::string(QUILLMERE_TESTDATA) + "/sample-notebook-section.one";
// Differing pixels a snapshot may have against its reference: text edges that round differently.
inline constexpr std::size_t kAllowed = 400;

// The line of the accessibility dump that holds the focus, without its indentation; empty when none does.
inline std::string focused_line(const std::string& tree) {
  std::istringstream lines(tree);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" [focused]") == std::string::npos) continue;
    return line.substr(line.find_first_not_of(' '));
  }
  return {};
}

// The creation of a notebook's page `title`, its identities numbered by `serial`, as the window tests
// write their notebooks with the notebook library.
inline onestore::PageCreation page_called(const std::string& title, std::uint8_t serial) {
  onestore::PageCreation made;
  made.guid.bytes = {0x3C, 0x51, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, serial};
  made.series_guid.bytes = {0x3C, 0x51, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, serial};
  made.title = title;
  made.author = "Ann";
  made.created = 1'400'000'000;
  return made;
}

// Pages titled `titles` added at the end of the section file, numbered from `serial`, by the store
// library's writer; the file replaced by the new image.
inline void add_section_pages(const std::string& file, std::span<const char* const> titles, std::uint8_t serial) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), bytes);
  ASSERT_TRUE(section.has_value()) << file;
  for (const char* title : titles) {
    auto made = onestore::apply_section_op(*section, "Ann", onestore::section_op::Create{page_called(title, serial++)});
    EXPECT_TRUE(made.has_value()) << title;
  }
  ASSERT_TRUE(onestore::commit_section(*section).has_value());
  const std::vector<std::uint8_t> image = onestore::current_image(*section);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

// A notebook "Household" at `folder` of two sections written by the notebook library: "Plans" with the
// page "Spring garden", then `second` with `second_page`.
inline std::string two_section_notebook(const std::string& folder, const std::string& listing,
                                        const std::string& second, const std::string& second_page) {
  auto made = notebook::create_notebook(folder, listing, 0x00E4A88A, page_called("Spring garden", 1));
  EXPECT_TRUE(made.has_value()) << notebook::to_string(made.error());
  if (!made) return folder;
  auto renamed = notebook::rename_notebook_item(*made, std::string(notebook::kFirstSectionName) + ".one", "Plans");
  EXPECT_TRUE(renamed.has_value()) << notebook::to_string(renamed.error());
  auto added = notebook::create_section(*made, "", second, page_called(second_page, 2));
  EXPECT_TRUE(added.has_value()) << notebook::to_string(added.error());
  return folder;
}

// The notebook of `two_section_notebook` with "Archive" and "Old notes", its "Plans" given two more
// pages by the store's writer: "Spring garden", "Seed list", "Tools".
inline std::string three_plans_notebook(const std::string& folder, const std::string& listing) {
  two_section_notebook(folder, listing, "Archive", "Old notes");
  const char* const added[] = {"Seed list", "Tools"};
  add_section_pages(folder + "/Plans.one", added, 10);
  return folder;
}

// A notebook at `folder` of the sections `names` in that order, made by the notebook library: the first
// holds a page titled `first_page`, each other one a page titled by its name. The folder.
inline std::string sections_notebook(const std::string& folder, const std::string& listing,
                                     std::span<const char* const> names, const std::string& first_page) {
  auto made = notebook::create_notebook(folder, listing, 0x00E4A88A, page_called(first_page, 1));
  EXPECT_TRUE(made.has_value()) << notebook::to_string(made.error());
  if (!made || names.empty()) return folder;
  auto renamed = notebook::rename_notebook_item(*made, std::string(notebook::kFirstSectionName) + ".one", names[0]);
  EXPECT_TRUE(renamed.has_value()) << notebook::to_string(renamed.error());
  for (std::size_t i = 1; i < names.size(); ++i) {
    auto added = notebook::create_section(*made, "", names[i], page_called(names[i], static_cast<std::uint8_t>(i + 1)));
    EXPECT_TRUE(added.has_value()) << notebook::to_string(added.error());
  }
  return folder;
}

// The notebook's top-level sections and the recycle bin's (its deleted-pages file left out), read with a
// cache at `listing` of the test's own; none while the program is half way through a change.
inline std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> sections_and_bin(
    const std::string& folder, const std::string& listing) {
  auto listed = notebook::list_notebook_folder(folder, listing);
  if (!listed) return std::nullopt;
  std::pair<std::vector<std::string>, std::vector<std::string>> read;
  for (const auto& section : listed->tree.sections) read.first.push_back(section.path);
  for (const auto& group : listed->tree.groups)
    if (group.path == notebook::kRecycleBinFolder)
      for (const auto& section : group.sections)
        if (!section.path.ends_with(notebook::kDeletedPagesFile)) read.second.push_back(section.path);
  return read;
}

// A section file read whole by the store library, with its page list in the list's order.
struct StoredSection {
  onestore::OpenSection section;
  std::vector<onestore::PageListEntry> pages;
};
inline std::expected<StoredSection, std::string> read_stored_section(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto opened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(bytes));
  if (!opened) return std::unexpected(onestore::to_string(opened.error()));
  auto pages = onestore::list_pages(*opened);
  if (!pages) return std::unexpected(onestore::to_string(pages.error()));
  return StoredSection{std::move(*opened), std::move(*pages)};
}

// The body of the page "Spring garden" as the section file under `folder` holds it: a line a paragraph,
// "text T" (its stored text, hidden runs and marks included) or "picture W×H", a table's paragraphs
// after it cell by cell as "cell text T"; a line saying why when the file does not read.
inline std::vector<std::string> stored_body(const std::string& folder) {
  std::ifstream in(folder + "/Plans.one", std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(bytes));
  if (!section) return {"no section"};
  auto pages = onestore::list_pages(*section);
  if (!pages || pages->empty()) return {"no pages"};
  auto page = onestore::open_page_model(*section, pages->front().page);
  if (!page) return {"no page"};
  std::vector<std::string> lines;
  const auto add = [&lines](const std::vector<onestore::PageParagraph>& paragraphs, const std::string& mark,
                            const auto& self) -> void {
    for (const onestore::PageParagraph& paragraph : paragraphs) {
      if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content))
        lines.push_back(mark + "text " + text->text.text);
      if (const auto* image = std::get_if<onestore::Image>(&paragraph.content)) {
        const onestore::Point size = image->size.value_or(onestore::Point{});
        lines.push_back(mark + "picture " + std::to_string(static_cast<int>(size.first)) + "x" +
                        std::to_string(static_cast<int>(size.second)));
      }
      if (const auto* table = std::get_if<onestore::Table>(&paragraph.content))
        for (const onestore::TableRow& row : table->rows)
          for (const onestore::TableCell& cell : row.cells) self(cell.paragraphs, "cell " + mark, self);
    }
  };
  for (const onestore::PageObject& object : page->objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (outline == nullptr || outline->title) continue;
    add(outline->paragraphs, "", add);
  }
  return lines;
}

inline draw::testing::Image png(const std::string& file) {
  auto image = draw::testing::read_png(file);
  if (!image) {
    ADD_FAILURE() << "no PNG at " << file;
    return {};
  }
  return *image;
}

// The loading placeholder in the page area of an 800 × 600 window showing a section: its faint grey bars
// where the title and the first lines of text would be (the title's bar and three lines' bars, in window
// pixels).
inline bool placeholder_shown(const draw::testing::Image& image) {
  if (image.width < 800 || image.height < 600) return false;
  for (const auto& [x, y] : {std::pair{300u, 150u}, std::pair{150u, 185u}, std::pair{300u, 247u}, std::pair{300u, 279u}}) {
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    const int r = image.rgba[at], g = image.rgba[at + 1], b = image.rgba[at + 2];
    if (r < 225 || r > 250 || std::abs(r - g) > 4 || std::abs(r - b) > 4) return false;
  }
  return true;
}

// A rectangle of a snapshot; empty when the snapshot does not hold it.
struct Area {
  std::uint32_t left, top, width, height;
};
inline draw::testing::Image part_of(const draw::testing::Image& shot, Area area) {
  draw::testing::Image part{area.width, area.height, {}};
  if (shot.width < area.left + area.width || shot.height < area.top + area.height) return part;
  for (std::uint32_t y = area.top; y < area.top + area.height; ++y) {
    const auto row = shot.rgba.begin() + 4 * (y * shot.width + area.left);
    part.rgba.insert(part.rgba.end(), row, row + 4 * area.width);
  }
  return part;
}

class WindowProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    auto screen = draw::testing::virtual_screen();
    ASSERT_TRUE(screen.has_value()) << screen.error();
    display_ = *screen;
  }

  std::map<std::string, std::optional<std::string>> on_screen(std::map<std::string, std::optional<std::string>> more = {}) {
    more["DISPLAY"] = display_;
    if (!more.contains("QUILLMERE_SCREENSHOT_SIZE")) more["QUILLMERE_SCREENSHOT_SIZE"] = "640x400";
    return more;
  }

  // A copy of the sample section in the made folder, so that edits never reach the test data.
  std::string section_copy(const std::string& name) {
    const std::string copy = path(name);
    fs::copy_file(kSection, copy);
    return copy;
  }

  // Another program on the same screen (xdotool, xclip), given 20 s.
  Outcome tool(const std::map<std::string, std::optional<std::string>>& env, const std::vector<std::string>& command) {
    return finish(start_command(command, env), std::chrono::seconds(20));
  }
  // The window showing the sample section's first page, once it is mapped; empty when it never is.
  std::string sample_window(const std::map<std::string, std::optional<std::string>>& env) {
    const Outcome found = tool(env, {"xdotool", "search", "--sync", "--onlyvisible", "--name", "launch report data"});
    EXPECT_EQ(found.status, 0) << found.err;
    return found.status == 0 ? found.out.substr(0, found.out.find('\n')) : std::string();
  }

  std::string display_;
};

// A replay's start at 1180 × 760: the window given time to open, then a click into the first page's
// body where the caret starts a new outline.
inline const std::string kClickIntoBody = "resize 1180 760\nwait 1500\nmove 500 400\npress\nrelease\nwait 300\n";
// A replay's start at 900 × 600: the notebook's second tab right-clicked where its middle is and its
// section's menu given time to open there.
inline const std::string kSecondTabMenu =
    "resize 900 600\nwait 1500\nmove 114 63\npress right\nrelease right\nwait 600\n";
// After a context menu opened: the pointer moved off it (so that no row it rests on opens a sub-menu)
// and the highlight on its first row, whether the menu opened with one or none.
inline const std::string kFirstMenuRow = "move 890 590\nwait 100\nkey Down\nkey Up\n";
// The dialog program's stand-in, answering every question with its first choice.
inline const std::pair<std::string, std::string> kDialogStandIn{
    "QUILLMERE_DIALOG_PROGRAM", std::string(QUILLMERE_TESTDATA) + "/desktop/dialog-standin"};

}  // namespace quillmere::testing
