// Typing in the running program and what the section file gets of it: replay scripts type on a page of a
// notebook folder written by the notebook library, one letter every 50 ms, and the file is read back with
// the store library. A burst of typing is published as a few transactions, not one a keystroke, so the
// file grows by a few copies of the paragraph instead of two hundred; and a program killed in the middle
// of the burst loses no keystroke that was queued: started again, it publishes the queue, and the page
// holds every letter typed before the kill exactly once, in order. On a disk slow to sync the cache,
// typing goes on frame after frame while the cache's COMMIT waits, and the quit waits for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace typing_replay_test {

using namespace quillmere::testing;

constexpr std::size_t kKeystrokes = 200;
// Transactions a burst of typing may take: the first keystroke's outline, the letters, and a publication
// or two more where a frame of the loaded machine outlasted the settle time.
constexpr std::uint32_t kMostTransactions = 10;
// Bytes the file may grow by over the burst: each transaction stores the typed paragraph whole (two bytes
// a letter, at most 400 here) with its page's objects above it, about 1.5 KB in all; one a keystroke
// grew it by some 200 KB.
constexpr std::uint64_t kMostGrowth = kMostTransactions * 2048;

// Letters only, so that no keystroke is a word break or a key of its own; each 26th repeats.
std::string typed_text() {
  std::string text;
  for (std::size_t i = 0; i < kKeystrokes; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// The script's lines typing `text` one letter at a time, 50 ms apart.
std::string keystrokes(std::string_view text) {
  std::string lines;
  for (const char c : text) lines += "type " + std::string(1, c) + "\nwait 50\n";
  return lines;
}

// What a look at the section file finds: its transactions (the header's count) and size, and the
// paragraphs of its page "Spring garden" that hold letters typed here.
struct Stored {
  std::uint32_t transactions = 0;
  std::uint64_t size = 0;
  std::vector<std::string> typed;
};

std::expected<Stored, std::string> stored(const std::string& file) {
  Stored found;
  found.size = fs::file_size(file);
  const std::string bytes = slurp(file);
  if (bytes.size() < 100) return std::unexpected("a file of " + std::to_string(bytes.size()) + " bytes");
  for (int i = 0; i < 4; ++i)  // cTransactionsInLog, little-endian at byte 96
    found.transactions |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[96 + i])) << (8 * i);
  auto section = read_stored_section(file);
  if (!section) return std::unexpected(std::move(section.error()));
  for (const onestore::PageListEntry& entry : section->pages) {
    if (entry.title != "Spring garden") continue;
    auto page = onestore::open_page_model(section->section, entry.page);
    if (!page) return std::unexpected(onestore::to_string(page.error()));
    for (const onestore::PageObject& object : page->objects) {
      const auto* outline = std::get_if<onestore::Outline>(&object);
      if (!outline) continue;
      for (const onestore::PageParagraph& paragraph : outline->paragraphs)
        if (const auto* text = std::get_if<onestore::TextObject>(&paragraph.content))
          if (text->text.text.find("abc") != std::string::npos) found.typed.push_back(text->text.text);
    }
  }
  return found;
}

// A cache disk slow to sync: each sync of the cache database is held this long (slow_sync.cpp), far
// beyond a frame even of the sanitized program on a loaded machine, as a busy disk holds the cache's
// COMMIT.
constexpr int kSlowSyncMs = 1000;

// The "profile" lines of one kind ("save", "frame") in a run's standard error, in microseconds, in
// order.
std::vector<long long> profile_times(const std::string& err, std::string_view label) {
  std::vector<long long> times;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("profile\t")) continue;
    const std::string_view rest = std::string_view(line).substr(8);
    const auto tab = rest.find('\t');
    if (tab == std::string_view::npos || rest.substr(0, tab) != label) continue;
    times.push_back(std::atoll(std::string(rest.substr(tab + 1)).c_str()));
  }
  return times;
}

class TypingReplay : public WindowProgram {
 protected:
  void SetUp() override {
    WindowProgram::SetUp();
    folder_ = two_section_notebook(path("Household"), path("listing"), "Archive", "Old notes");
    file_ = folder_ + "/Plans.one";
  }

  std::map<std::string, std::optional<std::string>> environment(const std::string& script) {
    auto env = on_screen({{"QUILLMERE_REPLAY", make_file(script, script_text_)}, {"XDG_CACHE_HOME", path("cache")}});
    if (slow_) {
      env["LD_PRELOAD"] = QUILLMERE_SLOW_SYNC;
      env["QUILLMERE_SLOW_SYNC_DIR"] = path("cache");
      env["QUILLMERE_SLOW_SYNC_MS"] = std::to_string(kSlowSyncMs);
      env["QUILLMERE_PROFILE"] = "1";
      // The preloaded library comes before the sanitizer's runtime, which it does not use.
      const char* asan = std::getenv("ASAN_OPTIONS");
      env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    }
    return env;
  }
  // The page's body clicked where the caret goes into a new outline, then `steps`.
  Running start_typing(const std::string& name, const std::string& steps) {
    script_text_ = "resize 1180 760\nwait 500\nmove 500 400\npress\nrelease\nwait 200\n" + steps + "quit\n";
    return start({folder_}, environment(name));
  }
  // The program killed once it wrote `mark`, then started again on the same cache, on a disk of the
  // usual speed, to publish the queue; what the file holds then.
  std::expected<Stored, std::string> killed_at(Running typing, const std::string& mark) {
    const auto began = std::chrono::steady_clock::now();
    while (!fs::exists(mark) && std::chrono::steady_clock::now() - began < std::chrono::minutes(3)) {
      int status = 0;
      if (::waitpid(typing.pid, &status, WNOHANG) == typing.pid)
        return std::unexpected("the program ended before the mark: " + slurp(typing.err_path));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(typing.pid, SIGKILL);
    ::waitpid(typing.pid, nullptr, 0);
    if (!fs::exists(mark)) return std::unexpected(std::string("the mark was never written"));
    slow_ = false;
    script_text_ = "resize 1180 760\nwait 3000\nquit\n";
    const Outcome again = run({folder_}, environment("again.txt"), std::chrono::seconds(120));
    if (again.status != 0) return std::unexpected("started again: " + again.err);
    return stored(file_);
  }

  std::string folder_, file_, script_text_;
  bool slow_ = false;
};

TEST_F(TypingReplay, ABurstOfTypingIsPublishedAsAFewTransactions) {
  auto before = stored(file_);
  ASSERT_TRUE(before) << before.error();
  const std::string text = typed_text();
  const Outcome typed = finish(start_typing("typing.txt", keystrokes(text)), std::chrono::seconds(180));
  ASSERT_EQ(typed.status, 0) << typed.err;

  auto after = stored(file_);
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(after->typed, std::vector<std::string>{text});
  EXPECT_LE(after->transactions - before->transactions, kMostTransactions)
      << "from " << before->transactions << " to " << after->transactions;
  EXPECT_LE(after->size - before->size, kMostGrowth) << "from " << before->size << " to " << after->size;
  std::cout << "[ figures  ] " << kKeystrokes << " keystrokes: " << after->transactions - before->transactions
            << " transactions, the file " << before->size << " -> " << after->size << " bytes\n";
}

TEST_F(TypingReplay, AProgramKilledMidTypingLosesNoQueuedKeystroke) {
  const std::string text = typed_text();
  const std::string half = text.substr(0, kKeystrokes / 2);
  // The tree written once the first half is typed and every edit of it answered (the settle waits for
  // the edit in flight). The kill comes as the second half begins.
  const std::string mark = path("half.txt");
  Running typing = start_typing("killed.txt", keystrokes(half) + "settle\naccessibility " + mark + "\n" +
                                                  keystrokes(text.substr(kKeystrokes / 2)));
  auto after = killed_at(typing, mark);
  ASSERT_TRUE(after) << after.error();
  ASSERT_EQ(after->typed.size(), 1u) << ::testing::PrintToString(after->typed);
  const std::string& kept = after->typed.front();
  EXPECT_GE(kept.size(), half.size()) << kept;
  EXPECT_EQ(kept, text.substr(0, kept.size())) << "not the letters typed, each once, in order";
  std::cout << "[ figures  ] killed with " << kept.size() << " letters queued\n";
}

// On a disk that holds each sync of the cache for a second, typing 40 letters 50 ms apart: the frames go
// on (no save step waits for the cache, no frame after the first takes as long as one sync), and every
// letter is in the file once, in order, when the program has quit.
TEST_F(TypingReplay, TypingGoesOnWhileTheCacheIsSlowToSync) {
  slow_ = true;
  const std::string text = typed_text().substr(0, 40);
  const Outcome typed = finish(start_typing("slow.txt", keystrokes(text) + "settle\n"), std::chrono::seconds(180));
  ASSERT_EQ(typed.status, 0) << typed.err;
  auto after = stored(file_);
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(after->typed, std::vector<std::string>{text});

  const std::vector<long long> saves = profile_times(typed.err, "save");
  std::vector<long long> frames = profile_times(typed.err, "frame");
  ASSERT_FALSE(saves.empty()) << typed.err;
  ASSERT_GT(frames.size(), 1u) << typed.err;
  frames.erase(frames.begin());  // the first frame's start-up work (compiling the shaders, the first layout)
  const long long longest_save = std::ranges::max(saves);
  const long long longest_frame = std::ranges::max(frames);
  EXPECT_LT(longest_save, kSlowSyncMs * 1000 / 4) << "a save step waited for the cache";
  EXPECT_LT(longest_frame, kSlowSyncMs * 1000) << "a frame waited for the cache";
  std::cout << "[ figures  ] " << saves.size() << " save steps, the longest " << longest_save / 1000.0 << " ms; "
            << frames.size() << " frames, the longest " << longest_frame / 1000.0 << " ms\n";
}

// Quit right after the last of 20 letters typed without a pause, on the slow disk: the quit waits for
// the edit in flight and the one behind it, so the cache holds every letter once, in order.
TEST_F(TypingReplay, QuitWaitsForTheEditInFlight) {
  slow_ = true;
  const std::string text = typed_text().substr(0, 20);
  std::string steps;
  for (const char c : text) steps += "type " + std::string(1, c) + "\n";
  const Outcome typed = finish(start_typing("quit.txt", steps), std::chrono::seconds(180));
  ASSERT_EQ(typed.status, 0) << typed.err;
  // Started again on a disk of the usual speed, the queue is published whether or not the quit's own
  // publication finished.
  slow_ = false;
  script_text_ = "resize 1180 760\nwait 3000\nquit\n";
  const Outcome again = run({folder_}, environment("again.txt"), std::chrono::seconds(120));
  ASSERT_EQ(again.status, 0) << again.err;
  auto after = stored(file_);
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(after->typed, std::vector<std::string>{text});
}

// On the slow disk, a kill after a settle loses nothing that was answered: the first 30 letters are in
// the file once, in order, after a start on the same cache.
TEST_F(TypingReplay, AKillOnASlowDiskLosesNothingAnswered) {
  slow_ = true;
  const std::string text = typed_text().substr(0, 60);
  const std::string mark = path("answered.txt");
  Running typing = start_typing("slow_killed.txt", keystrokes(text.substr(0, 30)) + "settle\naccessibility " + mark +
                                                       "\n" + keystrokes(text.substr(30)));
  auto after = killed_at(typing, mark);
  ASSERT_TRUE(after) << after.error();
  ASSERT_EQ(after->typed.size(), 1u) << ::testing::PrintToString(after->typed);
  const std::string& kept = after->typed.front();
  EXPECT_GE(kept.size(), 30u) << kept;
  EXPECT_EQ(kept, text.substr(0, kept.size())) << "not the letters typed, each once, in order";
}

}  // namespace typing_replay_test
}  // namespace
