// The program in a real window on the tests' own virtual X screen: snapshots of a page as the window
// shows it, light and dark; the first frame of a section named on the command line; a replay script that
// types into a section's page, scrolls, zooms and takes a snapshot, the typed line then in the section; a
// second start handing its paths to the first; the page's text menu copying a paragraph's link; and on a
// headless sway, a window drawing its own frame, the desktop showing past its rounded corners, and the
// frame's edges resizing the window under the compositor's pointer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "draw/picture/picture.hpp"
#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace window_test {

using namespace quillmere::testing;

const std::string kFirstPage = "Page 1: launch report data";
// The scripts press at (406, 238): the bullet paragraph of the first page, the page area lying 6 points in
// and 80 down (the toolbar strip, the tab row and the page frame's padding above it).

bool installed(const std::string& program) {
  for (const char* folder : {"/usr/bin/", "/usr/sbin/", "/bin/", "/usr/local/bin/"})
    if (::access((folder + program).c_str(), X_OK) == 0) return true;
  return false;
}

TEST_F(WindowProgram, PageSnapshotsLightAndDark) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::string section = section_copy("pages.one");
  const Case cases[] = {
      {"page", {"--page", section, kFirstPage, "--screenshot", path("page")}},
      {"section", {"--section", section, kFirstPage, "--cache", path("cache"), "--screenshot", path("section")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(c.args, on_screen());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    for (const char* appearance : {"light", "dark"}) {
      const std::string file = path(std::string(c.name) + "-" + appearance + ".png");
      const draw::testing::Image image = png(file);
      // 640 × 400 points at the largest scale the device allows, at most 2.
      EXPECT_EQ(image.width, 1280u);
      EXPECT_EQ(image.height, 800u);
      // The same page; the temporary page's tab row has its one tab and no tools, the section's its tab and tools.
      EXPECT_TRUE(draw::testing::matches_reference(std::string("window-") + c.name + "-" + appearance, image, kAllowed,
                                                   "../app"));
      EXPECT_FALSE(fs::exists(path(std::string(c.name) + "-" + appearance + ".partial")));
    }
  }
}

// The shader programs a start links are kept in the cache folder for the next; spoilt files there (cut
// short, overwritten with other bytes, a folder in a file's place) are compiled over, and the window
// draws what it drew.
TEST_F(WindowProgram, SpoiltKeptProgramsAreCompiledOverAndTheSectionDrawsTheSame) {
  const std::string section = section_copy("pages.one");
  const std::vector<std::string> args = {"--section", section, kFirstPage, "--cache", path("cache"),
                                         "--screenshot", path("kept")};
  const Outcome first = run(args, on_screen());
  ASSERT_EQ(first.status, 0) << first.err;
  const fs::path programs = path("cache/programs");
  if (!fs::exists(programs)) GTEST_SKIP() << "the driver offers no program binaries";
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(programs)) files.push_back(entry.path());
  ASSERT_FALSE(files.empty());
  std::vector<std::uintmax_t> sizes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::uintmax_t size = fs::file_size(files[i]);
    sizes.push_back(size);
    switch (i % 3) {
      case 0: fs::resize_file(files[i], size / 2); break;
      case 1: std::ofstream(files[i], std::ios::binary | std::ios::trunc) << std::string(size, '\x5a'); break;
      default: fs::remove(files[i]); fs::create_directory(files[i]); break;
    }
  }
  const Outcome spoilt = run(args, on_screen());
  ASSERT_EQ(spoilt.status, 0) << spoilt.err;
  for (const char* appearance : {"light", "dark"})
    EXPECT_TRUE(draw::testing::matches_reference(std::string("window-section-") + appearance,
                                                 png(path(std::string("kept-") + appearance + ".png")), kAllowed, "../app"));
  // The spoilt files were written anew; a folder in a file's place stays.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i % 3 == 2) continue;
    EXPECT_EQ(fs::file_size(files[i]), sizes[i]) << files[i];
  }
}

// The window's first presented frame shows the page of a section file named on the command line, not
// the empty window it would replace a moment later: the profile line of that frame's presentation is
// followed by the shown page's.
TEST_F(WindowProgram, TheFirstFrameShowsTheSectionNamedOnTheCommandLine) {
  const std::string section = section_copy("named.one");
  const std::string script = make_file("idle.txt", "wait 300\nquit\n");
  const Outcome outcome = run({section, "--cache", path("cache")},
                              on_screen({{"QUILLMERE_REPLAY", script}, {"QUILLMERE_PROFILE", "1"},
                                         {"XDG_CACHE_HOME", path("cache")}, {"XDG_CONFIG_HOME", path("config")}}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::size_t presented = outcome.err.find("\nprofile\tpresent\t");
  ASSERT_NE(presented, std::string::npos) << outcome.err;
  const std::size_t next = outcome.err.find('\n', presented + 1);
  ASSERT_NE(next, std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.compare(next + 1, 25, "profile\tswitch presented\t"), 0) << outcome.err;
}

TEST_F(WindowProgram, TextLayoutSnapshot) {
  const std::string notes = make_file("notes.txt", "Shopping\nMilk and bread\n\nCall the plumber\n");
  const Outcome outcome = run({notes, "300", "--screenshot", path("notes")}, on_screen());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(draw::testing::matches_reference("window-text-light", png(path("notes-light.png")), kAllowed, "../app"));
}

TEST_F(WindowProgram, SnapshotSizeMustBeWidthByHeight) {
  const std::string section = section_copy("size.one");
  for (const char* size : {"800", "800xabc"}) {
    const Outcome outcome =
        run({"--page", section, kFirstPage, "--screenshot", path("bad")}, on_screen({{"QUILLMERE_SCREENSHOT_SIZE", size}}));
    EXPECT_EQ(outcome.status, 1) << size;
    EXPECT_NE(outcome.err.find("Error: QUILLMERE_SCREENSHOT_SIZE must be WIDTHxHEIGHT in points."), std::string::npos)
        << outcome.err;
  }
}

TEST_F(WindowProgram, AMissingPageTitleEndsTheStart) {
  const std::string section = section_copy("missing.one");
  const Outcome outcome =
      run({"--section", section, "No such page", "--cache", path("cache"), "--screenshot", path("x")}, on_screen());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("Error: No page titled No such page in " + section), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(path("x-light.png")));
}

// The section's page as the notebook library reads it: the base with every queued edit.
std::expected<onestore::Page, std::string> titled_page(const std::string& section, const std::string& cache,
                                                       const std::string& title) {
  auto opened = notebook::open_standalone_section(section, cache, std::nullopt, nullptr);
  if (!opened) return std::unexpected("cannot open: " + notebook::to_string(opened.error()));
  auto pages = notebook::list_section_pages(*opened);
  if (!pages) return std::unexpected(std::string("no pages"));
  for (const onestore::PageListEntry& entry : *pages) {
    if (entry.title != title) continue;
    auto page = notebook::load_page(*opened, entry.page);
    if (!page) return std::unexpected(std::string("cannot load"));
    return std::move(*page);
  }
  return std::unexpected("no page titled " + title);
}

std::string page_text(const std::string& section, const std::string& cache, const std::string& title) {
  auto page = titled_page(section, cache, title);
  if (!page) return page.error();
  std::string text;
  for (const onestore::PageObject& object : page->objects)
    if (const auto* outline = std::get_if<onestore::Outline>(&object))
      for (const onestore::PageParagraph& paragraph : outline->paragraphs)
        if (const auto* leaf = std::get_if<onestore::TextObject>(&paragraph.content)) text += leaf->text.text + "\n";
  return text;
}

// The pictures and files in the page's outlines, a line each: "picture W H", "file NAME", "recording NAME".
std::string page_objects(const std::string& section, const std::string& cache, const std::string& title) {
  auto page = titled_page(section, cache, title);
  if (!page) return page.error();
  std::string lines;
  for (const onestore::PageObject& object : page->objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (outline == nullptr) continue;
    for (const onestore::PageParagraph& paragraph : outline->paragraphs) {
      if (const auto* image = std::get_if<onestore::Image>(&paragraph.content)) {
        const onestore::Point size = image->size.value_or(onestore::Point{0, 0});
        lines += "picture " + std::to_string(static_cast<int>(size.first)) + " " +
                 std::to_string(static_cast<int>(size.second)) + "\n";
      }
      if (const auto* file = std::get_if<onestore::Attachment>(&paragraph.content))
        lines += std::string(file->recording ? "recording " : "file ") + file->filename + "\n";
    }
  }
  return lines;
}

TEST_F(WindowProgram, ReplayTypesALineScrollsZoomsAndSnapshots) {
  const std::string section = section_copy("replayed.one");
  const std::string script = make_file("script.txt",
                                       "resize 800 600\n"
                                       "move 406 238\n"
                                       "press\n"
                                       "release\n"
                                       "type  typed by the replay\r\n"
                                       "wait 100\n"
                                       "wheel 0 -2\n"
                                       "move 306 380\n"
                                       "pinch 1.25\n"
                                       "wait 100\n"
                                       "snapshot " + path("replay.png") + "\n"
                                       "quit\n");
  const Outcome outcome = run({"--section", section, kFirstPage, "--cache", path("cache")},
                              on_screen({{"QUILLMERE_REPLAY", script}}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const draw::testing::Image image = png(path("replay.png"));
  EXPECT_EQ(image.width, 800u);
  EXPECT_EQ(image.height, 600u);
  EXPECT_TRUE(draw::testing::matches_reference("window-replay", image, kAllowed, "../app"));
  EXPECT_NE(page_text(section, path("cache"), kFirstPage).find("typed by the replay"), std::string::npos)
      << page_text(section, path("cache"), kFirstPage);
}

// Files dropped into the bullet paragraph (the replay's drop is the window system's drop): a picture
// inserted at its own resolution, a text file attached, a WAV file as a recording, a damaged picture
// attached; all saved.
TEST_F(WindowProgram, DroppedFilesArePutOnThePageAndSaved) {
  const std::string section = section_copy("dropped.one");
  std::vector<std::uint8_t> picture = draw::encode_rgba_png(40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 120)).value();
  const std::string png = make_file("drawing.png", std::string(picture.begin(), picture.end()));
  const std::string damaged = make_file("broken.png", std::string(picture.begin(), picture.begin() + 24));
  const std::string text = make_file("notes.txt", "some notes\n");
  // A WAV file of 80 bytes of silence at 8,000 a second (10 ms).
  std::string wav = std::string("RIFF\x74\0\0\0", 8);
  wav += std::string("WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\x50\0\0\0", 36);
  wav += std::string(80, '\x80');
  const std::string sound = make_file("voice.wav", wav);
  const std::string script = make_file("dropped.txt",
                                       "resize 800 600\n"
                                       "move 406 238\n"
                                       "press\n"
                                       "release\n"
                                       "drop " + png + "\n"
                                       "drop " + text + "\n"
                                       "drop " + sound + "\n"
                                       "drop " + damaged + "\n"
                                       "wait 300\n"
                                       "quit\n");
  const Outcome outcome = run({"--section", section, kFirstPage, "--cache", path("cache")},
                              on_screen({{"QUILLMERE_REPLAY", script}}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string objects = page_objects(section, path("cache"), kFirstPage);
  for (const char* line : {"picture 30 15\n", "file notes.txt\n", "recording voice.wav\n", "file broken.png\n"})
    EXPECT_NE(objects.find(line), std::string::npos) << line << " in:\n" << objects << outcome.err;
}

// Clicks into the bullet paragraph, selects its whole outline (two Ctrl+A), deletes it, undoes that (the
// outline is selected whole again) and types the text in its place, when one is given.
std::string outline_deleted_and_undone(const std::string& typed) {
  return "resize 800 600\n"
         "move 406 238\n"
         "press\n"
         "release\n"
         "modifiers control\n"
         "key a\n"
         "key a\n"
         "modifiers\n"
         "key Backspace\n"
         "modifiers control\n"
         "key z\n"
         "modifiers\n" +
         (typed.empty() ? std::string() : "type " + typed + "\n") +
         "wait 200\n"
         "quit\n";
}

// The sample section with nine note tags on the text of the first page's bullet paragraph, as many as
// an element holds, written by the store library in place.
void fill_bullet_with_tags(const std::string& section) {
  std::ifstream in(section, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto opened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(bytes));
  ASSERT_TRUE(opened.has_value()) << onestore::to_string(opened.error());
  auto pages = onestore::list_pages(*opened);
  ASSERT_TRUE(pages.has_value());
  const auto entry = std::find_if(pages->begin(), pages->end(), [](const auto& e) { return e.title == kFirstPage; });
  ASSERT_NE(entry, pages->end());
  auto page = onestore::open_page_model(*opened, entry->page);
  ASSERT_TRUE(page.has_value());
  std::optional<onestore::ExGuid> bullet;  // its text, which the tag commands tag
  for (const onestore::PageObject& object : page->objects)
    if (const auto* outline = std::get_if<onestore::Outline>(&object))
      for (const onestore::PageParagraph& paragraph : outline->paragraphs)
        if (const auto* leaf = std::get_if<onestore::TextObject>(&paragraph.content);
            leaf && leaf->text.text.find("of café and for lunch") != std::string::npos)
          bullet = leaf->id;
  ASSERT_TRUE(bullet.has_value());
  onestore::page_op::Tags tags{*bullet, {}, {}};
  for (std::uint16_t i = 0; i < 9; ++i) {
    onestore::Guid guid;
    guid.bytes.fill(0x5C);
    const onestore::ExGuid definition{guid, 1u + i};
    onestore::Tag tag;
    tag.definition = definition;
    tags.tags.push_back(tag);
    // Action types apart from the ones the tag shortcuts give.
    const onestore::kind::TagDefinition look{"Tag " + std::to_string(i), static_cast<std::uint16_t>(100 + i), 1,
                                             std::nullopt, std::nullopt};
    tags.definitions.emplace_back(definition, onestore::Definition{look, {}});
  }
  onestore::Edit edit;
  edit.at = 133'000'000'000'000'000ull;
  edit.ops.emplace_back(onestore::op::Page{entry->page, std::move(tags)});
  auto applied = onestore::apply_ops(*opened, "Ann", edit);
  ASSERT_TRUE(applied.has_value()) << onestore::to_string(applied.error());
  ASSERT_TRUE(onestore::commit_section(*opened).has_value());
  const std::vector<std::uint8_t> image = onestore::current_image(*opened);
  std::ofstream out(section, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

// A change the section refuses is reported as an unsaved change (its text kept for the user) and the page
// goes back to what is saved, so that the changes after it are saved rather than refused in turn. The
// refused one adds a tenth tag (Ctrl+1) to a paragraph that holds nine, more than the section keeps on one
// element; the typing after it, back in that paragraph, is saved.
TEST_F(WindowProgram, ChangesAfterARefusedOneAreSaved) {
  const std::string section = section_copy("refused.one");
  fill_bullet_with_tags(section);
  ASSERT_FALSE(HasFatalFailure());
  const std::string script = make_file("refused.txt",
                                       "resize 800 600\n"
                                       "move 406 238\n"
                                       "press\n"
                                       "release\n"
                                       "modifiers control\n"
                                       "key 1\n"
                                       "modifiers\n"
                                       "wait 200\n"
                                       "move 406 238\n"
                                       "press\n"
                                       "release\n"
                                       "type after the refusal\n"
                                       "wait 200\n"
                                       "quit\n");
  const Outcome outcome = run({"--section", section, kFirstPage, "--cache", path("cache")},
                              on_screen({{"QUILLMERE_REPLAY", script}}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("Saving failed: An element has more than nine note tags"), std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("Change not saved"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("already exists"), std::string::npos) << outcome.err;
  EXPECT_NE(page_text(section, path("cache"), kFirstPage).find("after the refusal"), std::string::npos) << outcome.err;
}

// The same session without the typing, on the sample as it is (its paragraphs' task tags with it): the
// outline comes back and the undo is saved.
TEST_F(WindowProgram, AnOutlinesDeletionUndoneIsSaved) {
  const std::string section = section_copy("undone.one");
  const std::string before = page_text(section, path("before-cache"), kFirstPage);
  ASSERT_NE(before.find("meeting action"), std::string::npos) << before;
  const std::string script = make_file("undone.txt", outline_deleted_and_undone(""));
  const Outcome outcome = run({"--section", section, kFirstPage, "--cache", path("cache")},
                              on_screen({{"QUILLMERE_REPLAY", script}}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err.find("Couldn't save the change"), std::string::npos) << outcome.err;
  EXPECT_EQ(page_text(section, path("cache"), kFirstPage), before);
}

// Another program's change of the shown page, published to the file while the window shows it, is merged
// into the page without losing what the user types there.
TEST_F(WindowProgram, AnotherProgramsChangeIsMergedIntoTheShownPage) {
  const std::string section = section_copy("shared.one");
  const std::string script = make_file("shared.txt",
                                       "resize 800 600\n"
                                       "wait 6000\n"
                                       "move 406 238\n"
                                       "press\n"
                                       "release\n"
                                       "type  typed in the window\n"
                                       "wait 3000\n"
                                       "snapshot " + path("shared.png") + "\n"
                                       "quit\n");
  const Running program = start({"--section", section, kFirstPage, "--cache", path("cache")},
                                on_screen({{"QUILLMERE_REPLAY", script}}));
  {
    // The other program: the notebook library with a cache of its own, adding a word at the start of the
    // page's first paragraph, published before it lets go (well before the window types, whose edit
    // makes its worker look at the file).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto other = notebook::open_standalone_section(section, path("other-cache"), std::nullopt, nullptr);
    ASSERT_TRUE(other.has_value()) << notebook::to_string(other.error());
    auto pages = notebook::list_section_pages(*other);
    ASSERT_TRUE(pages.has_value());
    const auto entry = std::find_if(pages->begin(), pages->end(), [](const auto& e) { return e.title == kFirstPage; });
    ASSERT_NE(entry, pages->end());
    auto page = notebook::load_page(*other, entry->page);
    ASSERT_TRUE(page.has_value());
    std::optional<onestore::ExGuid> first_text;
    for (const onestore::PageObject& object : page->objects)
      if (const auto* outline = std::get_if<onestore::Outline>(&object); outline && !outline->title && !first_text)
        for (const onestore::PageParagraph& paragraph : outline->paragraphs)
          if (const auto* leaf = std::get_if<onestore::TextObject>(&paragraph.content); leaf && !first_text)
            first_text = leaf->id;
    ASSERT_TRUE(first_text.has_value());
    onestore::Edit edit;
    edit.at = 133'000'000'000'000'000ull;
    edit.ops.emplace_back(onestore::op::Page{entry->page, onestore::page_op::Text{*first_text, {0, 0}, "Outside "}});
    ASSERT_TRUE(notebook::submit_edit(*other, "Bo", std::move(edit)).has_value());
    for (int i = 0; i < 100; ++i) {
      notebook::section_request_wake(*other);
      auto queued = notebook::queued_edits(*other);
      if (queued && queued->empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  const Outcome outcome = finish(program);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string text = page_text(section, path("cache"), kFirstPage);
  EXPECT_NE(text.find("Outside "), std::string::npos) << text;
  EXPECT_NE(text.find("typed in the window"), std::string::npos) << text;
  EXPECT_TRUE(draw::testing::matches_reference("window-shared", png(path("shared.png")), kAllowed, "../app"));
}

TEST_F(WindowProgram, ASecondStartHandsItsPathsToTheRunningOne) {
  // The first window tells when it is up, and stays for the second start.
  const std::string up = path("up.txt");
  const std::string script = make_file("wait.txt", "accessibility " + up + "\nwait 12000\nquit\n");
  auto env = on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")}});
  const Running first = start({}, env);
  for (int i = 0; i < 6000 && !fs::exists(up); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(up));
  env.erase("QUILLMERE_REPLAY");
  // A second start that opened its own window would run until it is stopped.
  const Outcome second = run({path("")}, env, std::chrono::seconds(11));
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err.find("does not answer"), std::string::npos) << "the second start opened a window\n" << second.err;
  const Outcome outcome = finish(first);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
}

// PDFs of prints a crashed run left in the private print folder go when the next running instance
// starts; one written in the last hour (a viewer of another start may still read it) stays.
TEST_F(WindowProgram, TheRunningInstanceRemovesOldPrintsACrashLeft) {
  const fs::path printing = path("cache/quillmere/Printing");
  fs::create_directories(printing);
  fs::permissions(printing, fs::perms::owner_all, fs::perm_options::replace);
  for (const char* name : {"Old.pdf", "Recent.pdf"}) std::ofstream(printing / name) << "%PDF-1.4\n";
  fs::last_write_time(printing / "Old.pdf", fs::file_time_type::clock::now() - std::chrono::hours(2));
  const std::string script = make_file("quit.txt", "wait 200\nquit\n");
  const Outcome outcome = run({}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")}}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_FALSE(fs::exists(printing / "Old.pdf"));
  EXPECT_TRUE(fs::exists(printing / "Recent.pdf"));
}

// How many pictures the section's page holds, in its outlines or on the page.
std::size_t page_pictures(const std::string& section, const std::string& cache, const std::string& title) {
  auto opened = notebook::open_standalone_section(section, cache, std::nullopt, nullptr);
  if (!opened) return 0;
  auto pages = notebook::list_section_pages(*opened);
  if (!pages) return 0;
  std::size_t count = 0;
  for (const onestore::PageListEntry& entry : *pages) {
    if (entry.title != title) continue;
    auto page = notebook::load_page(*opened, entry.page);
    if (!page) return 0;
    for (const onestore::PageObject& object : page->objects) {
      if (std::holds_alternative<onestore::Image>(object)) ++count;
      if (const auto* outline = std::get_if<onestore::Outline>(&object))
        for (const onestore::PageParagraph& paragraph : outline->paragraphs)
          if (std::holds_alternative<onestore::Image>(paragraph.content)) ++count;
    }
  }
  return count;
}

// Another X client of the clipboard: what it reads and what it sets are the window's.
TEST_F(WindowProgram, TheClipboardIsSharedWithOtherClients) {
  if (!installed("xdotool") || !installed("xclip")) GTEST_SKIP() << "xdotool or xclip is missing (scripts/install-deps)";
  const std::string section = section_copy("clipboard.one");
  const auto env = on_screen();
  const Running program = start({"--section", section, kFirstPage, "--cache", path("cache")}, env);
  const auto tool = [&](const std::vector<std::string>& command) { return WindowProgram::tool(env, command); };
  const std::string window = sample_window(env);
  ASSERT_FALSE(window.empty());
  // Into the bullet paragraph, all of it selected, copied.
  ASSERT_EQ(tool({"xdotool", "mousemove", "--window", window, "406", "238", "click", "1"}).status, 0);
  ASSERT_EQ(tool({"xdotool", "key", "--window", window, "ctrl+a", "ctrl+c"}).status, 0);
  std::string copied;
  for (int i = 0; i < 50 && copied.find("lunch") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    copied = tool({"xclip", "-selection", "clipboard", "-o"}).out;
  }
  EXPECT_NE(copied.find("lunch summary ideas report"), std::string::npos) << copied;
  // Text another client set, pasted at the caret.
  ASSERT_EQ(tool({"sh", "-c", "printf 'pasted from xclip' | xclip -selection clipboard -i"}).status, 0);
  ASSERT_EQ(tool({"xdotool", "mousemove", "--window", window, "406", "238", "click", "1"}).status, 0);
  ASSERT_EQ(tool({"xdotool", "key", "--window", window, "ctrl+v"}).status, 0);
  // The window takes the keys in its own time; the quit below must not overtake them.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // A picture another client set, pasted as a picture.
  draw::testing::Image square{24, 16, std::vector<std::uint8_t>(24 * 16 * 4, 200)};
  ASSERT_TRUE(draw::testing::write_png(path("square.png"), square));
  ASSERT_EQ(tool({"sh", "-c", "xclip -selection clipboard -t image/png -i < " + path("square.png")}).status, 0);
  ASSERT_EQ(tool({"xdotool", "key", "--window", window, "ctrl+v"}).status, 0);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ::kill(program.pid, SIGTERM);
  const Outcome outcome = finish(program);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(page_text(section, path("cache"), kFirstPage).find("pasted from xclip"), std::string::npos);
  EXPECT_EQ(page_pictures(section, path("cache"), kFirstPage),
            page_pictures(section_copy("unchanged.one"), path("cache-unchanged"), kFirstPage) + 1);
}

// The page's text menu from a right click: its "Copy Link to Paragraph" row (the fourth of a paragraph
// without a selection: Cut, Copy, Paste, then it; rows 22 points high under 4 of padding, the menu's
// corner at the pointer) puts the paragraph's link in the desktop's form on the clipboard.
TEST_F(WindowProgram, TheTextMenuCopiesTheParagraphsLink) {
  if (!installed("xdotool") || !installed("xclip")) GTEST_SKIP() << "xdotool or xclip is missing (scripts/install-deps)";
  const std::string section = section_copy("menu link.one");
  const auto env = on_screen();
  const Running program = start({"--section", section, kFirstPage, "--cache", path("cache")}, env);
  const auto tool = [&](const std::vector<std::string>& command) { return WindowProgram::tool(env, command); };
  const std::string window = sample_window(env);
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(tool({"sh", "-c", "printf 'before' | xclip -selection clipboard -i"}).status, 0);
  std::string copied;
  // A loaded machine may draw the menu after the row's click has gone to the page: then the menu is
  // closed and asked for again, with longer waits.
  for (int attempt = 1; attempt <= 3 && !copied.starts_with("onenote:"); ++attempt) {
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "Escape"}).status, 0);
    ASSERT_EQ(tool({"xdotool", "mousemove", "--window", window, "406", "238", "click", "1"}).status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500 * attempt));
    ASSERT_EQ(tool({"xdotool", "click", "3"}).status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(800 * attempt * attempt));
    ASSERT_EQ(tool({"xdotool", "mousemove", "--window", window, "450", "319", "click", "1"}).status, 0);
    for (int i = 0; i < 50 && !copied.starts_with("onenote:"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      copied = tool({"xclip", "-selection", "clipboard", "-o"}).out;
    }
  }
  ::kill(program.pid, SIGTERM);
  const Outcome outcome = finish(program);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::string file = fs::absolute(section).lexically_normal().string();
  for (std::size_t at = file.find(' '); at != std::string::npos; at = file.find(' ')) file.replace(at, 1, "%20");
  EXPECT_TRUE(copied.starts_with("onenote:///" + file + "#")) << copied << "\n" << outcome.err;
  EXPECT_NE(copied.find("&object-id="), std::string::npos) << copied;
  EXPECT_EQ(copied.find("base-path"), std::string::npos) << copied;
}

// The compositor's socket once it listens in `folder`.
std::optional<std::string> wayland_socket_in(const fs::path& folder) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    if (entry.is_socket(ignored) && entry.path().filename().string().starts_with("wayland-"))
      return entry.path().filename().string();
  return std::nullopt;
}

// The program on Wayland: a headless sway of the test's own (run as nobody when we are root, since sway
// refuses root), its floating windows without borders of sway's, over an output of 1280 × 800.
class WaylandProgram : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    if (!installed("sway")) GTEST_SKIP() << "sway is not installed (scripts/install-deps installs it)";
    const bool root = ::getuid() == 0;
    if (root && !installed("setpriv")) GTEST_SKIP() << "sway refuses root and setpriv is missing";
    // Outside the made folder, which nobody else may enter.
    folder_ = (fs::temp_directory_path() / "quillmere-wayland-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
    std::ofstream(folder_ + "/config") << "output HEADLESS-1 resolution 1280x800\n"
                                          "default_border none\ndefault_floating_border none\n"
                                          "for_window [title=\".*\"] floating enable\n";
    if (root) {
      ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown((folder_ + "/config").c_str(), 65534, 65534), 0);
    }
    std::vector<std::string> sway{"sway", "-c", folder_ + "/config"};
    if (root) sway.insert(sway.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    compositor_ = start_command(sway, {{"WLR_BACKENDS", "headless"}, {"WLR_RENDERER", "pixman"},
                                       {"WLR_LIBINPUT_NO_DEVICES", "1"}, {"XDG_RUNTIME_DIR", folder_}});
    for (int i = 0; i < 300 && socket_.empty(); ++i) {
      if (::waitpid(compositor_.pid, nullptr, WNOHANG) == compositor_.pid) {
        compositor_.pid = -1;
        GTEST_SKIP() << "sway did not start here: " << slurp(compositor_.err_path);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      socket_ = wayland_socket_in(folder_).value_or("");
    }
    if (socket_.empty()) GTEST_SKIP() << "sway did not start here";
  }

  void TearDown() override {
    if (compositor_.pid > 0) {
      ::kill(compositor_.pid, SIGTERM);
      (void)finish(compositor_, std::chrono::seconds(10));
    }
    if (!folder_.empty()) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
    }
    Program::TearDown();
  }

  // The environment of a run on the compositor, `more` added.
  std::map<std::string, std::optional<std::string>> on_wayland(std::map<std::string, std::optional<std::string>> more = {}) {
    more["WAYLAND_DISPLAY"] = socket_;
    more["XDG_RUNTIME_DIR"] = folder_;
    return more;
  }

  // The environment of the program on the compositor: as on GNOME, whose compositor leaves the frame
  // to the program.
  std::map<std::string, std::optional<std::string>> as_on_gnome(std::map<std::string, std::optional<std::string>> more = {}) {
    more["XDG_CURRENT_DESKTOP"] = "GNOME";
    // The window library's Wayland side keeps buffers it never frees (none of ours), and telling them
    // apart takes whole stacks, which makes the exit's check last minutes; the X11 runs keep the check.
    more["ASAN_OPTIONS"] = "detect_leaks=0";
    return on_wayland(std::move(more));
  }

  std::string folder_;
  Running compositor_{-1, "", ""};
  std::string socket_;
};

// One window on Wayland and the program's snapshot on it.
TEST_F(WaylandProgram, OpensItsWindowOnWaylandToo) {
  const std::string section = path("wayland.one");
  fs::copy_file(kSection, section);
  const Outcome outcome = run({"--page", section, kFirstPage, "--screenshot", path("wayland")},
                              as_on_gnome({{"QUILLMERE_SCREENSHOT_SIZE", "640x400"}}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("on Wayland"), std::string::npos) << outcome.err;
  // The same page as on X11 (the snapshot is drawn off screen, whatever the window system), in a window that
  // draws its own frame: the toolbar strip holds the window's controls.
  EXPECT_TRUE(draw::testing::matches_reference("window-wayland-light", png(path("wayland-light.png")), kAllowed, "../app"));
}

// The pixels of `image` that differ from `colour` by more than a rounding in some channel: their
// bounding box, empty (right <= left) when there are none.
struct Box {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
Box bounds_apart_from(const draw::testing::Image& image, std::array<std::uint8_t, 4> colour) {
  Box box{image.width, image.height, 0, 0};
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const auto p = draw::testing::pixel(image, x, y);
      bool apart = false;
      for (int c = 0; c < 3; ++c) apart = apart || std::abs(p[c] - colour[c]) > 8;
      if (!apart) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  return box;
}

bool near(std::array<std::uint8_t, 4> a, std::array<std::uint8_t, 4> b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(a[c] - b[c]) > 3) return false;
  return true;
}

// A window that draws its own rounded frame is translucent past the corners: in the compositor's picture
// of the screen (grim's) the corners show the desktop, and the rest of the window is what the program drew,
// colour for colour (its snapshot of the same frame, drawn off screen and opaque).
TEST_F(WaylandProgram, AnOwnFrameShowsTheDesktopPastItsRoundedCorners) {
  if (!installed("grim")) GTEST_SKIP() << "grim is not installed (scripts/install-deps installs it)";
  const std::string section = path("frame.one");
  fs::copy_file(kSection, section);
  // A snapshot is written before its frame is presented: once the second is there, the first one's frame
  // is on the screen, or a later one of the same still window. Nothing asks for frames while it idles.
  const std::string script = make_file("script.txt", "settle\nsnapshot " + path("drawn.png") + "\nwait 300\nsnapshot " +
                                                         path("later.png") + "\nidle 60000\nquit\n");
  const Running program = start({"--page", section, kFirstPage}, as_on_gnome({{"QUILLMERE_REPLAY", script}}));
  for (int i = 0; i < 600 && !fs::exists(path("later.png")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const Outcome grim = finish(start_command({"grim", path("screen.png")}, on_wayland()), std::chrono::seconds(20));
  ::kill(program.pid, SIGTERM);
  const Outcome outcome = finish(program);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(grim.status, 0) << grim.err;
  const draw::testing::Image drawn = png(path("drawn.png"));
  const draw::testing::Image screen = png(path("screen.png"));
  ASSERT_EQ(screen.width, 1280u);

  // The desktop where no window is; the window where the screen is anything else.
  const auto desktop = draw::testing::pixel(screen, 0, 0);
  const Box window = bounds_apart_from(screen, desktop);
  ASSERT_EQ(window.right - window.left, drawn.width) << window.left << " to " << window.right;
  ASSERT_EQ(window.bottom - window.top, drawn.height) << window.top << " to " << window.bottom;

  // Outside the corners' rounding (radius 15.5 from the frame's inset and its outline), each corner's
  // first pixels on the diagonal: the snapshot's are the window's fill, the screen's the desktop's.
  constexpr std::uint32_t kCorner = 16;
  const std::uint32_t w = drawn.width, h = drawn.height;
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::pair<std::uint32_t, std::uint32_t> corners[] = {{k, k}, {w - 1 - k, k}, {k, h - 1 - k}, {w - 1 - k, h - 1 - k}};
    for (const auto& [x, y] : corners) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_FALSE(near(draw::testing::pixel(drawn, x, y), desktop));
      EXPECT_TRUE(near(draw::testing::pixel(screen, window.left + x, window.top + y), desktop));
    }
  }
  // Away from the corners the screen shows the frame as drawn.
  std::size_t differing = 0;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const bool in_corner = (x < kCorner || x >= w - kCorner) && (y < kCorner || y >= h - kCorner);
      if (!in_corner && !near(draw::testing::pixel(drawn, x, y), draw::testing::pixel(screen, window.left + x, window.top + y)))
        ++differing;
    }
  EXPECT_LE(differing, kAllowed);
}

// The compositor's own pointer, driven through the VNC server on it (wayvnc), whose virtual pointer is a
// pointer device of the seat like a mouse: the compositor sees presses and moves as a user's. A move of
// the seat's cursor by sway's own command would not reach a resize in progress.
class RemotePointer {
 public:
  static constexpr int kSteps = 12;

  // Connects to the server on 127.0.0.1:`port` and shakes hands (protocol 3.8, no authentication).
  bool connect(std::uint16_t port) {
    if (socket_ >= 0) ::close(socket_);
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    std::array<std::uint8_t, 12> version{};
    if (!read_all(version.data(), version.size()) || !write_all("RFB 003.008\n", 12)) return false;
    std::uint8_t count = 0;
    if (!read_all(&count, 1) || count == 0) return false;
    std::vector<std::uint8_t> types(count);
    if (!read_all(types.data(), types.size()) || std::ranges::find(types, 1) == types.end()) return false;
    const std::uint8_t none = 1, shared = 1;
    std::array<std::uint8_t, 4> result{};
    if (!write_all(&none, 1) || !read_all(result.data(), 4) || result != std::array<std::uint8_t, 4>{}) return false;
    std::array<std::uint8_t, 24> init{};
    if (!write_all(&shared, 1) || !read_all(init.data(), init.size())) return false;
    std::vector<std::uint8_t> name((init[20] << 24) | (init[21] << 16) | (init[22] << 8) | init[23]);
    return read_all(name.data(), name.size());
  }
  ~RemotePointer() {
    if (socket_ >= 0) ::close(socket_);
  }

  // The pointer at (x, y) of the screen, the left button held or not; a pause lets the frames follow.
  bool at(int x, int y, bool held) {
    const std::array<std::uint8_t, 6> event{5, static_cast<std::uint8_t>(held ? 1 : 0), static_cast<std::uint8_t>(x >> 8),
                                            static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y >> 8),
                                            static_cast<std::uint8_t>(y)};
    const bool sent = write_all(event.data(), event.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return sent;
  }

  // Presses at `from`, moves to `to` in steps of a few pixels and lets go there. The compositor measures
  // a resize from where the pointer is when the program's request reaches it, which may be after the
  // first move: that one is a pixel's nudge, the way a hand starts a drag.
  bool drag(std::pair<int, int> from, std::pair<int, int> to) {
    bool sent = at(from.first, from.second, false) && at(from.first, from.second, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int nudge_x = to.first > from.first ? 1 : to.first < from.first ? -1 : 0;
    const int nudge_y = to.second > from.second ? 1 : to.second < from.second ? -1 : 0;
    sent = sent && at(from.first + nudge_x, from.second + nudge_y, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Paced as a hand moves, and held at the end before the release: a busy compositor otherwise lets a
    // step go by while the program's resize request is on its way, and the window ends a step short.
    for (int i = 1; i <= kSteps && sent; ++i) {
      sent = at(from.first + (to.first - from.first) * i / kSteps, from.second + (to.second - from.second) * i / kSteps, true);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sent = sent && at(to.first, to.second, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return sent && at(to.first, to.second, false);
  }

 private:
  bool read_all(void* into, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(into);
    while (size > 0) {
      const ssize_t got = ::recv(socket_, bytes, size, 0);
      if (got <= 0) return false;
      bytes += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }
  bool write_all(const void* from, std::size_t size) {
    return ::send(socket_, from, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
  }

  int socket_ = -1;
};

// A port nothing listens on now.
std::uint16_t free_port() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  return ntohs(address.sin_port);
}

// A window that draws its own frame is resized by a drag from its frame's edge or corner, by the
// compositor, as the program asks it to on the press; a drag inside the page is no resize.
TEST_F(WaylandProgram, AnOwnFrameIsResizedByItsEdgesAndCorners) {
  if (!installed("grim") || !installed("wayvnc")) GTEST_SKIP() << "grim or wayvnc is missing (scripts/install-deps installs them)";
  const std::uint16_t port = free_port();
  const Running vnc = start_command({"wayvnc", "127.0.0.1", std::to_string(port)}, on_wayland());
  RemotePointer pointer;
  bool connected = false;
  for (int i = 0; i < 100 && !connected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    connected = pointer.connect(port);
  }
  const std::string section = path("resized.one");
  fs::copy_file(kSection, section);
  const Running program = start({"--page", section, kFirstPage}, as_on_gnome());
  int shots = 0;
  // The window's bounds on the screen as the compositor shows it.
  const auto window_shot = [&] {
    const std::string shot = path("screen-" + std::to_string(shots++) + ".png");
    if (finish(start_command({"grim", shot}, on_wayland()), std::chrono::seconds(20)).status != 0) return Box{};
    const draw::testing::Image screen = png(shot);
    return bounds_apart_from(screen, draw::testing::pixel(screen, 0, 0));
  };
  // ... once the window has settled: each step of a resize is a new frame the program draws, which the
  // window follows a while after the pointer has let go.
  const auto window_on_screen = [&] {
    Box last = window_shot();
    for (int i = 0; i < 30; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      const Box now = window_shot();
      if (now.left == last.left && now.top == last.top && now.right == last.right && now.bottom == last.bottom) break;
      last = now;
    }
    return last;
  };
  struct Case {
    const char* what;
    // Where the press lands, from the window's right and bottom edges (the middle where 0).
    int from_right, from_bottom;
    int dx, dy;
    // How the window's size changes.
    int grows_x, grows_y;
  };
  const Case cases[] = {
      {"a drag inside the page selects text", 0, 0, -100, 0, 0, 0},
      {"the right edge", 3, 0, -120, 0, -120, 0},
      {"the bottom edge", 0, 2, 0, -70, 0, -70},
      {"the bottom-right corner", 3, 3, 50, 40, 50, 40},
  };
  Box before;
  // The compositor's pointer is on the screen before the window is.
  for (int i = 0; i < 60 && before.right < before.left + 200; ++i) before = window_on_screen();
  const bool shown = before.right >= before.left + 200;
  for (const Case& c : cases) {
    if (!connected || !shown) break;
    SCOPED_TRACE(c.what);
    const int x = c.from_right > 0 ? static_cast<int>(before.right) - c.from_right : static_cast<int>(before.left + before.right) / 2;
    const int y = c.from_bottom > 0 ? static_cast<int>(before.bottom) - c.from_bottom : static_cast<int>(before.top + before.bottom) / 2;
    ASSERT_TRUE(pointer.drag({x, y}, {x + c.dx, y + c.dy}));
    // The compositor draws the pointer into its picture: inside the window it hides no edge.
    ASSERT_TRUE(pointer.at(static_cast<int>(before.left) + 300, static_cast<int>(before.top) + 300, false));
    const Box after = window_on_screen();
    // The window follows the pointer to within one of the drag's steps (on this compositor a step can go
    // by between the press and the program's request) and a pixel of scaling.
    EXPECT_EQ(after.left, before.left) << "the left edge stays";
    EXPECT_EQ(after.top, before.top) << "the top edge stays";
    const auto follows = [](int grown, int asked) {
      return asked == 0 ? grown == 0 : std::abs(grown - asked) <= std::abs(asked) / RemotePointer::kSteps + 2;
    };
    const int grown_x = static_cast<int>(after.right - after.left) - static_cast<int>(before.right - before.left);
    const int grown_y = static_cast<int>(after.bottom - after.top) - static_cast<int>(before.bottom - before.top);
    EXPECT_TRUE(follows(grown_x, c.grows_x)) << "wider by " << grown_x << ", asked " << c.grows_x;
    EXPECT_TRUE(follows(grown_y, c.grows_y)) << "taller by " << grown_y << ", asked " << c.grows_y;
    before = after;
  }
  ::kill(program.pid, SIGTERM);
  const Outcome outcome = finish(program);
  ::kill(vnc.pid, SIGTERM);
  (void)finish(vnc, std::chrono::seconds(10));
  ASSERT_TRUE(connected) << "wayvnc did not take connections: " << slurp(vnc.err_path);
  ASSERT_TRUE(shown) << "no window on the screen";
  ASSERT_EQ(outcome.status, 0) << outcome.err;
}

}  // namespace window_test
}  // namespace
