// The clipboard hand-off without a clipboard, and attached files copied for opening, opened, saved and
// removed, against the stand-in dialog program and opener in a private runtime folder of the test's own.
#include "quillmere/app/services/handoff.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace handoff_test {

namespace fs = std::filesystem;
using namespace quillmere;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

onestore::Attachment attachment(std::string name, std::optional<std::string> bytes) {
  onestore::Attachment file;
  file.id = onestore::ExGuid{{}, 7};
  file.filename = std::move(name);
  if (bytes) file.bytes = onestore::SharedBytes(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  return file;
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(Handoff, WithoutAClipboardOnlyTheLatestTextWaitsAndIsNotDelivered) {
  AppState state;
  auto first = send_clipboard_text(state, "first");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, HandoffResult::Pending);
  auto second = send_clipboard_text(state, "second");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, HandoffResult::Pending);
  EXPECT_EQ(state.handoff.pending, "second");
  // A clipboard that still is not there leaves it waiting.
  ASSERT_TRUE(connect_clipboard_handoff(state).has_value());
  EXPECT_EQ(state.handoff.pending, "second");
}

TEST(Attachments, ACopyTakesOnlyTheNamesLastComponent) {
  struct Case {
    std::string name;
    std::optional<std::string> copy;  // none: refused
  };
  const std::vector<Case> cases = {
      {"report.pdf", "report.pdf"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"a/b/", "b"},
      {"..\\..\\start.bat", "start.bat"},
      {"name with spaces.txt", "name with spaces.txt"},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"", std::nullopt},
      {"///", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto name = attachment_copy_name(c.name);
    EXPECT_EQ(name.has_value(), c.copy.has_value()) << c.name;
    if (name && c.copy) {
      EXPECT_EQ(*name, *c.copy);
    }
  }
}

using Copies = desktop_testing::StandInTest;

TEST_F(Copies, EachOpeningWritesAFreshPrivateFolderUnderTheSameName) {
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  const auto base = attachment_copies_folder();
  ASSERT_TRUE(base.has_value()) << base.error();
  EXPECT_EQ(*base, folder / "Quillmere Attachments");
  EXPECT_EQ(mode_of(*base), 0700u);
  const auto file = attachment("../notes.txt", "the notes");
  const auto one = open_attachment_file(file, *base);
  const auto two = open_attachment_file(file, *base);
  ASSERT_TRUE(one.has_value() && *one) << (one ? "" : one.error());
  ASSERT_TRUE(two.has_value() && *two) << (two ? "" : two.error());
  EXPECT_EQ(**one, *base / "0" / "notes.txt");
  EXPECT_EQ(**two, *base / "1" / "notes.txt");
  EXPECT_EQ(read_file(**one), "the notes");
  EXPECT_EQ(mode_of(*base / "1"), 0700u);
  EXPECT_EQ(mode_of(**two), 0600u);
}

TEST_F(Copies, PlantedFoldersAndLinksAreNotFollowed) {
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  const fs::path base = folder / "Quillmere Attachments";
  fs::create_directories(folder / "elsewhere");
  // Someone's link in place of the private folder is refused.
  fs::create_directory_symlink(folder / "elsewhere", base);
  const auto linked = attachment_copies_folder();
  ASSERT_FALSE(linked.has_value());
  fs::remove(base);
  // A folder left open to others is closed again.
  fs::create_directory(base);
  fs::permissions(base, fs::perms::all);
  ASSERT_TRUE(attachment_copies_folder().has_value());
  EXPECT_EQ(mode_of(base), 0700u);
  // A numbered place taken by a link is skipped; nothing is written through it.
  fs::create_directory_symlink(folder / "elsewhere", base / "0");
  const auto copy = open_attachment_file(attachment("a.txt", "x"), base);
  ASSERT_TRUE(copy.has_value() && *copy);
  EXPECT_EQ(**copy, base / "1" / "a.txt");
  EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
}

TEST_F(Copies, WithEveryNumberTakenNoFolderIsFree) {
  const fs::path base = folder / "base";
  for (int i = 0; i < 1000; ++i) fs::create_directories(base / std::to_string(i));
  const auto copy = open_attachment_file(attachment("a.txt", "x"), base);
  ASSERT_FALSE(copy.has_value());
  EXPECT_EQ(copy.error(), "No folder is free for a copy of the file");
}

TEST_F(Copies, MissingBytesShowTheWarningAndWriteNothing) {
  const fs::path base = folder / "base";
  fs::create_directories(base);
  const auto copy = open_attachment_file(attachment("a.txt", std::nullopt), base);
  ASSERT_TRUE(copy.has_value());
  EXPECT_FALSE(copy->has_value());
  EXPECT_TRUE(save_attachment_as(attachment("a.txt", std::nullopt)).has_value());
  EXPECT_TRUE(fs::is_empty(base));
  const std::vector<std::string> warning = {"--warning", "--title=Couldn't open the file",
                                            "--text=Open this page in another notebook app to open or save the file.",
                                            "--no-markup", "--width=338"};
  EXPECT_EQ(calls_when(2), (desktop_testing::StandInCalls{warning, warning}));  // no save dialog was asked
}

TEST_F(Copies, SaveAsWritesWhereTheUserChoseAndACancelWritesNothing) {
  const fs::path chosen = folder / "saved.bin";
  ::setenv("QUILLMERE_STANDIN_ANSWER", chosen.c_str(), 1);
  ASSERT_TRUE(save_attachment_as(attachment("report.pdf", std::string("a\0b", 3))).has_value());
  EXPECT_EQ(read_file(chosen), std::string("a\0b", 3));
  fs::remove(chosen);
  ::setenv("QUILLMERE_STANDIN_STATUS", "1", 1);
  ASSERT_TRUE(save_attachment_as(attachment("report.pdf", "x")).has_value());
  EXPECT_FALSE(fs::exists(chosen));
  ::setenv("QUILLMERE_STANDIN_STATUS", "0", 1);
  ::setenv("QUILLMERE_STANDIN_ANSWER", (folder / "no such folder" / "a").c_str(), 1);
  EXPECT_FALSE(save_attachment_as(attachment("report.pdf", "x")).has_value());
  const auto seen = calls();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"--file-selection", "--save", "--title=Save As",
                                               "--filename=report.pdf", "--confirm-overwrite"}));
}

TEST_F(Copies, ActivatingOpensTheCopyAndLockingRemovesAProtectedSectionsCopies) {
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  on_path("xdg-open");
  AppState state;
  state.section_view.emplace();
  state.section_view->path = "Secret.one";
  note_protected_section(state.handoff, "Secret.one");
  ASSERT_TRUE(activate_attachment(state, attachment("plan.txt", "secret plan")).has_value());
  const fs::path secret = folder / "Quillmere Attachments" / "0";
  state.section_view->path = "Open.one";
  ASSERT_TRUE(activate_attachment(state, attachment("list.txt", "open list")).has_value());
  const fs::path open = folder / "Quillmere Attachments" / "1";
  // Each opener runs from a thread of its own, so the two may be logged in either order.
  auto seen = calls_when(2);
  ASSERT_EQ(seen.size(), 2u);
  std::ranges::sort(seen);
  EXPECT_EQ(seen[0], std::vector<std::string>{(secret / "plan.txt").string()});
  EXPECT_EQ(seen[1], std::vector<std::string>{(open / "list.txt").string()});

  // The program's end removes only the protected section's copy.
  remove_protected_attachment_copies(state.handoff, std::nullopt);
  EXPECT_FALSE(fs::exists(secret));
  EXPECT_TRUE(fs::exists(open / "list.txt"));
  // Locking a section removes that section's copies.
  remove_protected_attachment_copies(state.handoff, "Open.one");
  EXPECT_FALSE(fs::exists(open));
  EXPECT_TRUE(state.handoff.copies.empty());
}

TEST_F(Copies, ARecordingTheMediaLibraryCannotPlayGoesToTheDesktopsPlayer) {
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  ::setenv("GST_REGISTRY", (folder / "registry.bin").c_str(), 0);
  on_path("xdg-open");
  AppState state;
  auto recording = attachment("voice.wav", "RIFF");
  recording.recording = onestore::Recording{};
  ASSERT_TRUE(activate_attachment(state, recording).has_value());
  EXPECT_TRUE(std::holds_alternative<recorder::Idle>(state.transport.recorder));
  // The copy offered to the pipeline first, then the one handed on.
  const auto seen = calls_when(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::vector<std::string>{(folder / "Quillmere Attachments" / "1" / "voice.wav").string()});
}

}  // namespace handoff_test
}  // namespace
