// The spelling service over a fake backend: what a paragraph's hash covers, requests sent once and
// answered from the cache without a new check, batches of at most 64 with one wake-up each, immediate
// checks, ignored and added words, and the "spelling" thread itself.
#include "canvas/search/spelling_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "canvas/search/tests/search_fixture.hpp"
#include "canvas/search/tests/spelling_backend_fixture.hpp"

namespace {
namespace spelling_service_test {

using namespace canvas;
using namespace canvas::testing;

// A paragraph whose runs are split at `at`, the second run in `format`.
FormattedText split(std::string text, std::uint64_t at, onestore::Format format) {
  FormattedText out;
  out.spans.push_back({at, {}});
  out.spans.push_back({text.size(), std::move(format)});
  out.text = std::move(text);
  return out;
}

template <class F>
onestore::Format with(F set) {
  onestore::Format format;
  set(format);
  return format;
}

TEST(ParagraphHash, ExactlyWhatChangesTheFindings) {
  const FormattedText base = split("teh cat", 4, {});
  struct Case {
    const char* name;
    FormattedText other;
    bool same;
  };
  const Case cases[] = {
      {"the same text and runs", split("teh cat", 4, {}), true},
      {"bold", split("teh cat", 4, with([](auto& f) { f.bold = true; })), true},
      {"a font size", split("teh cat", 4, with([](auto& f) { f.font_size = 20.0f; })), true},
      {"another text", split("the cat", 4, {}), false},
      {"another run end", split("teh cat", 3, {}), false},
      {"one run fewer", plain_text("teh cat"), false},
      {"a language", split("teh cat", 4, with([](auto& f) { f.language = 1033; })), false},
      {"hidden", split("teh cat", 4, with([](auto& f) { f.hidden = true; })), false},
      {"hidden present and false", split("teh cat", 4, with([](auto& f) { f.hidden = false; })), false},
      {"math", split("teh cat", 4, with([](auto& f) { f.math = true; })), false},
      {"math present and false", split("teh cat", 4, with([](auto& f) { f.math = false; })), false},
  };
  for (const Case& c : cases) EXPECT_EQ(paragraph_hash(c.other) == paragraph_hash(base), c.same) << c.name;
  // Each flag's byte follows its own presence word: a hidden false and a math false differ.
  EXPECT_NE(paragraph_hash(split("teh cat", 4, with([](auto& f) { f.language = 0; }))),
            paragraph_hash(split("teh cat", 4, with([](auto& f) { f.language = 1; }))));
  EXPECT_NE(paragraph_hash(split("teh cat", 4, with([](auto& f) { f.hidden = false; }))),
            paragraph_hash(split("teh cat", 4, with([](auto& f) { f.math = false; }))));
}

// The service with its channel and a fake English dictionary; the thread's work done by `answer`.
struct Service {
  std::shared_ptr<SpellingCalls> calls = std::make_shared<SpellingCalls>();
  SpellingChannel channel = spelling_channel(english_checker({"teh", "wrod"}, calls));
  int wakes = 0;

  const SpellingHandle& handle() const { return channel.handle; }
  bool answer() {
    return answer_spelling_batch(channel.receiver, *channel.handle.state, [this] { ++wakes; });
  }
  std::size_t queued() {
    // Drains and counts what waits for the thread, putting it back.
    std::vector<SpellingRequest> taken;
    while (auto request = channel.receiver.try_receive()) taken.push_back(std::move(*request));
    for (SpellingRequest& request : taken) channel.handle.sender.send(std::move(request));
    return taken.size();
  }
};

TEST(RequestFindings, SentOnceAndThenAnsweredFromTheCache) {
  Service s;
  const FormattedText paragraph = plain_text("teh cat");
  EXPECT_TRUE(request_findings(s.handle(), paragraph).empty());
  EXPECT_TRUE(request_findings(s.handle(), paragraph).empty()) << "the next frame";
  EXPECT_EQ(s.queued(), 1u);
  EXPECT_TRUE(s.handle().state->pending.contains(paragraph_hash(paragraph)));
  ASSERT_TRUE(s.answer());
  EXPECT_EQ(s.wakes, 1);
  EXPECT_FALSE(s.handle().state->pending.contains(paragraph_hash(paragraph)));
  EXPECT_EQ(s.calls->checked, (std::vector<std::string>{"teh", "cat"}));
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(request_findings(s.handle(), paragraph), (std::vector<SpellingMark>{{0, 3, kMisspelledWord}}));
  }
  EXPECT_EQ(s.queued(), 0u);
  EXPECT_EQ(s.calls->checked.size(), 2u) << "no paragraph checked again";
}

TEST(RequestFindings, AChangeThatMattersIsCheckedAgain) {
  struct Case {
    const char* name;
    FormattedText changed;
    bool checked_again;
  };
  const FormattedText before = split("teh cat", 4, {});
  const Case cases[] = {
      {"the text", split("teh cot", 4, {}), true},
      {"a run's language", split("teh cat", 4, with([](auto& f) { f.language = 1031; })), true},
      {"a run hidden", split("teh cat", 4, with([](auto& f) { f.hidden = true; })), true},
      {"a run made math", split("teh cat", 4, with([](auto& f) { f.math = true; })), true},
      {"a word made bold", split("teh cat", 4, with([](auto& f) { f.bold = true; })), false},
  };
  for (const Case& c : cases) {
    Service s;
    (void)request_findings(s.handle(), before);
    ASSERT_TRUE(s.answer());
    const auto findings = request_findings(s.handle(), c.changed);
    EXPECT_EQ(s.queued(), c.checked_again ? 1u : 0u) << c.name;
    EXPECT_EQ(findings.empty(), c.checked_again) << c.name;
  }
}

TEST(RequestFindings, SeventyParagraphsInTwoBatches) {
  Service s;
  for (int i = 0; i < 70; ++i) (void)request_findings(s.handle(), plain_text("wrod " + std::to_string(i) + "x"));
  ASSERT_TRUE(s.answer());
  EXPECT_EQ(s.wakes, 1);
  EXPECT_EQ(s.queued(), 6u);
  EXPECT_EQ(s.calls->checked.size(), 64u) << "one word each; the numbered word is no word";
  ASSERT_TRUE(s.answer());
  EXPECT_EQ(s.wakes, 2);
  EXPECT_EQ(s.queued(), 0u);
  EXPECT_EQ(s.handle().state->results.size(), 70u);
  EXPECT_TRUE(s.handle().state->pending.empty());
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(request_findings(s.handle(), plain_text("wrod " + std::to_string(i) + "x")).size(), 1u) << i;
  }
}

TEST(RequestFindings, AnEndedThreadDropsTheRequestAndTheHashStaysPending) {
  SpellingHandle handle{SpellingSender(), std::make_shared<SpellingState>(english_checker({"teh"}))};
  const FormattedText paragraph = plain_text("teh");
  EXPECT_TRUE(request_findings(handle, paragraph).empty());
  EXPECT_TRUE(request_findings(handle, paragraph).empty());
  EXPECT_TRUE(handle.state->pending.contains(paragraph_hash(paragraph)));
  // The closed channel ends the thread's loop.
  SpellingChannel channel = spelling_channel(english_checker({}));
  SpellingReceiver receiver = std::move(channel.receiver);
  const std::shared_ptr<SpellingState> state = channel.handle.state;
  channel.handle = {};
  int wakes = 0;
  EXPECT_FALSE(answer_spelling_batch(receiver, *state, [&wakes] { ++wakes; }));
  EXPECT_EQ(wakes, 0);
}

TEST(FindingsNow, CheckedOnTheCallersThreadAndKept) {
  Service s;
  const FormattedText paragraph = plain_text("the the wrod");
  EXPECT_EQ(findings_now(s.handle(), paragraph),
            (std::vector<SpellingMark>{{4, 7, kRepeatedWord}, {8, 12, kMisspelledWord}}));
  EXPECT_EQ(s.queued(), 0u);
  EXPECT_TRUE(s.handle().state->pending.empty());
  EXPECT_EQ(s.calls->checked, (std::vector<std::string>{"the", "wrod"}));
  EXPECT_EQ(request_findings(s.handle(), paragraph).size(), 2u);
  EXPECT_EQ(findings_now(s.handle(), paragraph).size(), 2u);
  EXPECT_EQ(s.calls->checked.size(), 2u);
}

TEST(IgnoredWords, HiddenEverywhereWithoutANewCheck) {
  Service s;
  const FormattedText first = plain_text("teh wrod");
  const FormattedText second = plain_text("a teh teh");
  (void)findings_now(s.handle(), first);
  (void)findings_now(s.handle(), second);
  const std::size_t checked = s.calls->checked.size();
  ignore_word(s.handle(), "teh");
  EXPECT_EQ(request_findings(s.handle(), first), (std::vector<SpellingMark>{{4, 8, kMisspelledWord}}));
  EXPECT_TRUE(request_findings(s.handle(), second).empty()) << "the repeated word is ignored too";
  EXPECT_EQ(s.calls->checked.size(), checked);
  // Compared byte for byte.
  EXPECT_EQ(request_findings(s.handle(), plain_text("Teh")).size(), 0u);
  ASSERT_TRUE(s.answer());
  EXPECT_EQ(request_findings(s.handle(), plain_text("Teh")).size(), 0u) << "Teh is spelt right here";
}

TEST(AddToDictionary, HiddenAtOnceAndPassedToTheBackend) {
  Service s;
  const FormattedText paragraph = plain_text("wrod teh");
  (void)findings_now(s.handle(), paragraph);
  add_to_dictionary(s.handle(), "wrod");
  EXPECT_EQ(request_findings(s.handle(), paragraph), (std::vector<SpellingMark>{{5, 8, kMisspelledWord}}));
  EXPECT_EQ(s.calls->added, (std::vector<std::pair<std::string, std::string>>{{"en_US", "wrod"}}));
}

// The names of this process's threads.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

bool spelling_thread_runs() {
  const auto names = thread_names();
  return std::find(names.begin(), names.end(), "spelling") != names.end();
}

// Whether the thread runs, or does not, within a while: it names itself once it has started.
bool spelling_thread_becomes(bool running) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (spelling_thread_runs() != running && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return spelling_thread_runs() == running;
}

TEST(SpellingThread, AnswersInTheBackgroundAndEndsWithItsHandles) {
  ASSERT_FALSE(spelling_thread_runs());
  auto calls = std::make_shared<SpellingCalls>();
  std::mutex mutex;
  std::condition_variable woken;
  int wakes = 0;
  {
    const SpellingHandle handle = start_spelling_thread(english_checker({"teh"}, calls), [&] {
      const std::lock_guard lock(mutex);
      ++wakes;
      woken.notify_all();
    });
    EXPECT_TRUE(spelling_thread_becomes(true));
    const FormattedText paragraph = plain_text("teh cat");
    EXPECT_TRUE(request_findings(handle, paragraph).empty());
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(20), [&] { return wakes == 1; }));
    }
    EXPECT_EQ(request_findings(handle, paragraph), (std::vector<SpellingMark>{{0, 3, kMisspelledWord}}));
    const SpellingHandle lent = handle;  // the canvas's own
    EXPECT_EQ(request_findings(lent, paragraph).size(), 1u);
  }
  // With the last handle gone the thread ends.
  EXPECT_TRUE(spelling_thread_becomes(false));
  EXPECT_EQ(calls->checked, (std::vector<std::string>{"teh", "cat"}));
}

}  // namespace spelling_service_test
}  // namespace
