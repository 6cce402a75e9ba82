// Typing in the running program and what the section file gets of it: replay scripts type on a page of a
// notebook folder written by the notebook library, one letter every 50 ms, and the file is read back with
// the store library. A burst of typing is published as a few transactions, not one a keystroke, so the
// file grows by a few copies of the paragraph instead of two hundred; and a program killed in the middle
// of the burst loses no keystroke that was queued: started again, it publishes the queue, and the page
// holds every letter typed before the kill exactly once, in order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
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

class TypingReplay : public WindowProgram {
 protected:
  void SetUp() override {
    WindowProgram::SetUp();
    folder_ = two_section_notebook(path("Household"), path("listing"), "Archive", "Old notes");
    file_ = folder_ + "/Plans.one";
  }

  std::map<std::string, std::optional<std::string>> environment(const std::string& script) {
    return on_screen({{"QUILLMERE_REPLAY", make_file(script, script_text_)}, {"XDG_CACHE_HOME", path("cache")}});
  }
  // The page's body clicked where the caret goes into a new outline, then `steps`.
  Running start_typing(const std::string& name, const std::string& steps) {
    script_text_ = "resize 1180 760\nwait 500\nmove 500 400\npress\nrelease\nwait 200\n" + steps + "quit\n";
    return start({folder_}, environment(name));
  }

  std::string folder_, file_, script_text_;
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
  // The tree written once the first half is typed: each of those keystrokes is queued by then (an edit
  // reaches the queue within a frame of its key). The kill comes as the second half begins.
  const std::string mark = path("half.txt");
  Running typing = start_typing("killed.txt", keystrokes(half) + "accessibility " + mark + "\n" +
                                                  keystrokes(text.substr(kKeystrokes / 2)));
  const auto began = std::chrono::steady_clock::now();
  while (!fs::exists(mark) && std::chrono::steady_clock::now() - began < std::chrono::minutes(3)) {
    int status = 0;
    if (::waitpid(typing.pid, &status, WNOHANG) == typing.pid) {
      typing.pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(typing.pid, -1) << "the program ended before the first half was typed: " << slurp(typing.err_path);
  ::kill(typing.pid, SIGKILL);
  ::waitpid(typing.pid, nullptr, 0);
  ASSERT_TRUE(fs::exists(mark)) << "the first half was never typed";
  auto killed = stored(file_);
  ASSERT_TRUE(killed) << killed.error();

  // Started again on the same cache: the queue is published, nothing typed.
  script_text_ = "resize 1180 760\nwait 3000\nquit\n";
  const Outcome again = run({folder_}, environment("again.txt"), std::chrono::seconds(120));
  ASSERT_EQ(again.status, 0) << again.err;
  auto after = stored(file_);
  ASSERT_TRUE(after) << after.error();
  ASSERT_EQ(after->typed.size(), 1u) << ::testing::PrintToString(after->typed);
  const std::string& kept = after->typed.front();
  EXPECT_GE(kept.size(), half.size()) << kept;
  EXPECT_EQ(kept, text.substr(0, kept.size())) << "not the letters typed, each once, in order";
  std::cout << "[ figures  ] killed with " << kept.size() << " letters queued, "
            << (killed->typed.empty() ? 0 : killed->typed.front().size()) << " of them in the file\n";
}

}  // namespace typing_replay_test
}  // namespace
