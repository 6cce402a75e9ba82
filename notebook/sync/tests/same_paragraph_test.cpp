// Two writers typing into one paragraph of one section file in a local folder: each with a cache of its
// own (and so its own owner thread), each keystroke queued as an edit of its own at the caret as the
// writer sees the page at that moment, and synchronization passes of either writer falling between the
// keystrokes in a seeded random order. Afterwards each writer's text stands whole in the file, where its
// writer put it: at the paragraph's start and end, or side by side when both typed at its end, and no
// conflict copy is made for it. When both type over one word, the one whose keystrokes conflict keeps
// typing into its one conflict copy: every word either typed stands whole in the page or in that copy.
// Writers typing in windows type at a caret of their own over the page they show, taken up now and then,
// as the program's windows do; their words begin with the same space.
//
// QUILLMERE_SAME_PARAGRAPH_ROUNDS sets how many random orders each case runs (a few by default),
// QUILLMERE_SAME_PARAGRAPH_SEED the first seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/owner/shown.hpp"
#include "notebook/sync/pass.hpp"
#include "onestore/op/lower/text.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"

namespace notebook::testing {
namespace {
namespace same_paragraph_test {

using onestore::ExGuid;

constexpr std::uint64_t kTypedAt = 132670944000000000ull;
const std::string kBody = "One body";

enum class Caret { Home, End };

// A writer: its cache, its storage of the shared file and what it types.
struct Typist {
  std::string author;
  std::string words;
  Caret caret = Caret::End;
  std::unique_ptr<ClosingCache> cache;
  std::unique_ptr<StepStorage> storage;
  std::size_t typed = 0;
  std::string lost;  // why the writer could not find its own text any more
  std::string seen;  // the paragraph as the writer last saw it, and its caret there
  std::size_t carried = 0;
  std::optional<onestore::Page> shown;  // the page a writer's window shows, its caret at `carried`
};

// The first paragraph's text of the first page and its identity, as `cache` serves it.
struct Served {
  ExGuid text;
  std::string value;
};
std::optional<Served> first_paragraph(const onestore::Page& page) {
  for (const onestore::PageObject& object : page.objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (!outline || outline->paragraphs.empty()) continue;
    if (const auto* text = std::get_if<onestore::TextObject>(&outline->paragraphs.front().content)) {
      return Served{text->id, text->text.text};
    }
  }
  ADD_FAILURE() << "the page has no paragraph";
  return std::nullopt;
}
std::optional<Served> served_paragraph(const SectionCache& cache) {
  auto page = query_section_object(cache, two_pages().pages.at(0).space);
  if (!page) {
    ADD_FAILURE() << "query_section_object: " << to_string(page.error());
    return std::nullopt;
  }
  return first_paragraph(*page);
}

// One keystroke: the next character of the writer's words, at its caret, which stands right behind what
// it typed so far (at the paragraph's start or end before its first keystroke).
bool type_one(Typist& typist, std::uint64_t at) {
  const auto served = served_paragraph(typist.cache->get());
  if (!served) return false;
  std::size_t caret = 0;
  if (typist.typed == 0) {
    caret = typist.caret == Caret::Home ? 0 : served->value.size();
  } else {
    const std::string so_far = typist.words.substr(0, typist.typed);
    const std::size_t found =
        typist.caret == Caret::Home ? served->value.find(so_far) : served->value.rfind(so_far);
    if (found == std::string::npos) {
      typist.lost = typist.author + " no longer sees \"" + so_far + "\" in \"" + served->value + "\"";
      return false;
    }
    caret = found + so_far.size();
  }
  const auto position = static_cast<std::uint32_t>(caret);
  const onestore::Op op = onestore::op::Page{
      two_pages().pages.at(0).space,
      onestore::page_op::Text{served->text, {position, position}, typist.words.substr(typist.typed, 1)}};
  auto id = submit_section_edit(typist.cache->get(), typist.author, onestore::Edit{at, {op}});
  if (!id) {
    ADD_FAILURE() << "submit_section_edit: " << to_string(id.error());
    return false;
  }
  ++typist.typed;
  return true;
}

bool pass_of(Typist& typist) {
  auto outcome = run_sync_batches(typist.cache->get(), *typist.storage);
  if (!outcome) ADD_FAILURE() << typist.author << "'s pass: " << to_string(outcome.error());
  return outcome.has_value();
}

bool idle(Typist& typist) {
  auto queued = with_cache_connection(typist.cache->get(), [](Connection& db) { return count_queued_edits(db); });
  auto quiet = sync_is_idle(typist.cache->get(), *typist.storage);
  return queued && *queued == 0 && quiet && *quiet;
}

struct Case {
  const char* name;
  std::string first;  // typed by Ann
  Caret first_caret;
  std::string second;  // typed by Bob
  Caret second_caret;
};

std::string ten_words(const char* stem, bool leading_space) {
  std::string out;
  for (int i = 0; i < 10; ++i) {
    if (i > 0 || leading_space) out += ' ';
    out += stem + std::to_string(i);
  }
  return out;
}

// The caret stands behind the writer's own text as found in the page, so each writer's words begin with
// letters the page and the other writer's words lack: the test cannot tell identical characters apart.
const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {"one word at the start and one at the end", "lemon ", Caret::Home, " violet", Caret::End},
      {"ten words at the start and ten at the end", ten_words("aa", false) + " ", Caret::Home,
       ten_words("bb", true), Caret::End},
      {"one word each at the end", "mango", Caret::End, "tulip", Caret::End},
      {"ten words each at the end", ten_words("ma", false), Caret::End, ten_words("tu", false), Caret::End},
  };
  return all;
}

// Whether the paragraph holds both writers' texts whole where they put them.
bool as_typed(const Case& c, const std::string& text) {
  const auto around = [&](const std::string& home, const std::string& end) { return home + kBody + end; };
  if (c.first_caret == Caret::Home) return text == around(c.first, c.second);
  if (c.second_caret == Caret::Home) return text == around(c.second, c.first);
  return text == around("", c.first + c.second) || text == around("", c.second + c.first);
}

int rounds() {
  const char* given = std::getenv("QUILLMERE_SAME_PARAGRAPH_ROUNDS");
  return given ? std::max(1, std::atoi(given)) : 1;
}

std::uint32_t first_seed() {
  const char* given = std::getenv("QUILLMERE_SAME_PARAGRAPH_SEED");
  return given ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10)) : 1;
}

// Both writers' caches on the file, in `folder`, each to type its words.
std::string open_writers(const TempFolder& folder, const std::string& file, std::vector<Typist>& typists) {
  write_file(file, two_pages().image);
  for (Typist& typist : typists) {
    const std::string path = folder.file(typist.author + ".sqlite");
    create_or_fail(path, two_pages().image);
    auto cache = open_cache(path, std::nullopt);
    if (!cache) return "open_cache: " + to_string(cache.error());
    typist.cache = std::make_unique<ClosingCache>(std::move(*cache));
    typist.storage = std::make_unique<StepStorage>(file);
  }
  return {};
}

// Both writers type their words keystroke by keystroke, each keystroke by `type` at a time of its own,
// passes of either falling between in the order the seed gives; then passes until both are idle. Gives
// what went wrong, empty when all held.
// With `look`, a writer's window also takes up the page as its cache holds it at moments of their own, as
// likely as a pass.
template <class Type, class Look = std::nullptr_t>
std::string type_interleaved(std::vector<Typist>& typists, std::uint32_t seed, Type type, Look look = nullptr) {
  std::mt19937 order(seed);
  std::uint64_t at = kTypedAt;
  for (;;) {
    std::vector<int> choices;
    for (int i = 0; i < 2; ++i) {
      // Typing is three times as likely as a pass, so that several keystrokes often go out in one batch.
      if (typists[i].typed < typists[i].words.size()) choices.insert(choices.end(), 3, i);
      choices.push_back(2 + i);
      if constexpr (!std::is_null_pointer_v<Look>) choices.push_back(4 + i);
    }
    if (typists[0].typed == typists[0].words.size() && typists[1].typed == typists[1].words.size()) break;
    const int choice = choices[order() % choices.size()];
    if (choice < 2) {
      Typist& typist = typists[choice];
      if (!type(typist, at += 10'000)) return typist.lost.empty() ? typist.author + "'s keystroke failed" : typist.lost;
    } else if (choice < 4) {
      if (!pass_of(typists[choice - 2])) return "a pass failed";
    } else if constexpr (!std::is_null_pointer_v<Look>) {
      if (!look(typists[choice - 4])) return typists[choice - 4].author + "'s window could not take up the page";
    }
  }
  for (int pass = 0; !(idle(typists[0]) && idle(typists[1])); ++pass) {
    if (pass == 20) return "the writers never settled";
    if (!pass_of(typists[pass % 2])) return "a pass failed";
  }
  return {};
}

// Writers typing in windows (below).
bool take_up(Typist& typist);
bool type_in_window(Typist& typist, std::uint64_t at);

// One round of a case: what went wrong, empty when all held. In windows, both windows show the page and
// place their carets first, then type.
std::string run_round(const Case& c, std::uint32_t seed, bool in_windows = false) {
  TempFolder folder;
  const std::string file = folder.file("Section.one");
  std::vector<Typist> typists(2);
  typists[0].author = "Ann";
  typists[0].words = c.first;
  typists[0].caret = c.first_caret;
  typists[1].author = "Bob";
  typists[1].words = c.second;
  typists[1].caret = c.second_caret;
  if (std::string failed = open_writers(folder, file, typists); !failed.empty()) return failed;
  if (in_windows) {
    for (Typist& typist : typists) {
      if (!take_up(typist)) return typist.author + "'s window could not show the page";
    }
  }
  const std::string failed = in_windows ? type_interleaved(typists, seed, type_in_window, take_up)
                                        : type_interleaved(typists, seed, type_one);
  if (!failed.empty()) return failed;

  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), read_file(file));
  if (!section) return "open_section_image: " + onestore::to_string(section.error());
  auto model = onestore::open_page_model(*section, two_pages().pages.at(0).space);
  if (!model) return "open_page_model: " + onestore::to_string(model.error());
  const std::vector<std::string> texts = paragraph_texts(*model);
  const std::string text = texts.empty() ? std::string() : texts.front();
  std::string wrong;
  if (!as_typed(c, text)) wrong += "the paragraph is \"" + text + "\"; ";
  auto conflicts = onestore::list_pages_with_metadata(*section);
  if (!conflicts) return "list_pages_with_metadata: " + onestore::to_string(conflicts.error());
  for (const onestore::PageConflicts& page : *conflicts) {
    for (const onestore::ConflictPage& copy : page.conflicts) {
      auto kept = onestore::open_page_model(*section, copy.space);
      const std::vector<std::string> in_copy = kept ? paragraph_texts(*kept) : std::vector<std::string>{};
      wrong += "a conflict copy by " + copy.author + " holds \"" + (in_copy.empty() ? "" : in_copy.front()) + "\"; ";
    }
  }
  return wrong;
}

class SameParagraph : public ::testing::TestWithParam<std::size_t> {};

// Every round runs, so that many rounds give the share of orders that fail; the first failing seed is
// reported.
void run_rounds(const Case& c, bool in_windows) {
  const std::uint32_t first = first_seed();
  int failed = 0;
  std::string first_wrong;
  for (int round = 0; round < rounds(); ++round) {
    const std::uint32_t seed = first + static_cast<std::uint32_t>(round);
    const std::string wrong = run_round(c, seed, in_windows);
    if (wrong.empty()) continue;
    ++failed;
    if (first_wrong.empty()) first_wrong = "QUILLMERE_SAME_PARAGRAPH_SEED=" + std::to_string(seed) + ": " + wrong;
  }
  std::printf("%s%s: %d rounds, %d failed\n", c.name, in_windows ? ", in windows" : "", rounds(), failed);
  EXPECT_TRUE(first_wrong.empty()) << c.name << ", " << first_wrong;
}

TEST_P(SameParagraph, EachWritersTextStandsWholeWhereItWasTyped) { run_rounds(cases().at(GetParam()), false); }

INSTANTIATE_TEST_SUITE_P(Cases, SameParagraph, ::testing::Range<std::size_t>(0, 4));

// Orders in which one writer started typing at the paragraph's end while the other's word there was
// unfinished, and a keystroke of the unfinished word and the other's first met at one place.
TEST(SameParagraphTie, AWriterStartingBehindAnUnfinishedWordLeavesItWhole) {
  struct Order {
    std::size_t c;
    std::uint32_t seed;
  };
  for (const Order& order : {Order{2, 66}, Order{3, 24}}) {
    EXPECT_EQ(run_round(cases().at(order.c), order.seed), "") << cases().at(order.c).name << ", seed " << order.seed;
  }
}

// Conflicting runs: each writer selects the paragraph's last word and types over it, keystroke by
// keystroke, the caret carried over every change the page shows as the window carries it (kept before
// the change, behind it when inside it, shifted when after it). Both first keystrokes replace the word
// before either writer's pass, so they conflict; what follows is the writer's run.
std::size_t carried_caret(const std::string& before, const std::string& after, std::size_t caret) {
  auto change = onestore::text_difference(ExGuid{}, before, after);
  if (!change || !*change || caret <= (*change)->range.start) return caret;
  const onestore::Utf16Range changed = (*change)->range;
  const std::size_t written = (*change)->with.size();
  return caret < changed.end ? changed.start + written : caret - changed.end + changed.start + written;
}

bool overwrite_one(Typist& typist, std::uint64_t at) {
  const auto served = served_paragraph(typist.cache->get());
  if (!served) return false;
  onestore::Utf16Range range{};
  if (typist.typed == 0) {
    const std::size_t word = served->value.rfind(' ') + 1;
    range = {static_cast<std::uint32_t>(word), static_cast<std::uint32_t>(served->value.size())};
  } else {
    const auto caret = static_cast<std::uint32_t>(carried_caret(typist.seen, served->value, typist.carried));
    range = {caret, caret};
  }
  const onestore::Op op = onestore::op::Page{
      two_pages().pages.at(0).space, onestore::page_op::Text{served->text, range, typist.words.substr(typist.typed, 1)}};
  auto id = submit_section_edit(typist.cache->get(), typist.author, onestore::Edit{at, {op}});
  if (!id) {
    ADD_FAILURE() << "submit_section_edit: " << to_string(id.error());
    return false;
  }
  typist.seen = served->value.substr(0, range.start) + typist.words.substr(typist.typed, 1) + served->value.substr(range.end);
  typist.carried = range.start + 1;
  ++typist.typed;
  return true;
}

struct RunCase {
  const char* name;
  std::string first;
  std::string second;
};

const std::vector<RunCase>& run_cases() {
  static const std::vector<RunCase> all{
      {"one word each over one word", "mango", "tulip"},
      {"four words each over one word", "mango melon mint maple", "tulip tansy thyme teasel"},
  };
  return all;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t space = text.find(' ', from);
    const std::size_t end = space == std::string::npos ? text.size() : space;
    if (end > from) out.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

struct RunFigures {
  std::string wrong;
  int copies = 0;
  int spaces_left = 0;  // object spaces in the file that no page or copy holds
  std::int64_t bytes = 0;  // what the file grew by
  int words = 0;
  int intact = 0;
};

RunFigures run_overwrites(const RunCase& c, std::uint32_t seed) {
  RunFigures figures;
  TempFolder folder;
  const std::string file = folder.file("Section.one");
  std::vector<Typist> typists(2);
  typists[0].author = "Ann";
  typists[0].words = c.first;
  typists[1].author = "Bob";
  typists[1].words = c.second;
  figures.wrong = open_writers(folder, file, typists);
  if (!figures.wrong.empty()) return figures;
  // Both type over the word at the same moment: each one's first keystroke is queued before any pass.
  std::uint64_t at = kTypedAt;
  for (Typist& typist : typists) {
    if (!overwrite_one(typist, at -= 10'000)) {
      figures.wrong = typist.author + "'s first keystroke failed";
      return figures;
    }
  }
  figures.wrong = type_interleaved(typists, seed, overwrite_one);
  if (!figures.wrong.empty()) return figures;
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), read_file(file));
  if (!section) {
    figures.wrong = "open_section_image: " + onestore::to_string(section.error());
    return figures;
  }
  std::vector<std::string> kept;
  auto model = onestore::open_page_model(*section, two_pages().pages.at(0).space);
  if (model && !paragraph_texts(*model).empty()) kept.push_back(paragraph_texts(*model).front());
  auto conflicts = onestore::list_pages_with_metadata(*section);
  std::map<std::string, int> copies_by;
  if (conflicts) {
    for (const onestore::PageConflicts& page : *conflicts) {
      for (const onestore::ConflictPage& copy : page.conflicts) {
        ++copies_by[copy.author];
        ++figures.copies;
        auto held = onestore::open_page_model(*section, copy.space);
        if (held && !paragraph_texts(*held).empty()) kept.push_back(paragraph_texts(*held).front());
      }
    }
  }
  for (const auto& [author, count] : copies_by) {
    if (count > 1) figures.wrong += author + " has " + std::to_string(count) + " conflict copies; ";
  }
  // What the runs leave in the file beyond the section's own spaces and the copies listed: a copy
  // replaced at a keystroke leaves its space behind until the file is rewritten.
  const auto started = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), two_pages().image);
  if (started) figures.spaces_left = static_cast<int>(section->spaces.size() - started->spaces.size()) - figures.copies;
  if (figures.spaces_left != 0) figures.wrong += std::to_string(figures.spaces_left) + " object spaces left behind; ";
  figures.bytes = static_cast<std::int64_t>(read_file(file).size() - two_pages().image.size());
  for (const std::string& typed : {c.first, c.second}) {
    for (const std::string& word : words_of(typed)) {
      ++figures.words;
      const bool whole = std::ranges::any_of(kept, [&](const std::string& text) {
        const std::vector<std::string> held = words_of(text);
        return std::ranges::find(held, word) != held.end();
      });
      if (whole) {
        ++figures.intact;
      } else {
        figures.wrong += "\"" + word + "\" is whole nowhere; ";
      }
    }
  }
  if (!figures.wrong.empty()) {
    figures.wrong += "kept:";
    for (const std::string& text : kept) figures.wrong += " \"" + text + "\"";
  }
  return figures;
}

class ConflictingRun : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ConflictingRun, OneCopyPerWriterAndEveryWordWhole) {
  const RunCase& c = run_cases().at(GetParam());
  const std::uint32_t first = first_seed();
  int copies = 0, words = 0, intact = 0, failed = 0, spaces_left = 0;
  std::int64_t bytes = 0;
  std::string first_wrong;
  for (int round = 0; round < rounds(); ++round) {
    const std::uint32_t seed = first + static_cast<std::uint32_t>(round);
    const RunFigures figures = run_overwrites(c, seed);
    copies += figures.copies;
    spaces_left += figures.spaces_left;
    bytes += figures.bytes;
    words += figures.words;
    intact += figures.intact;
    if (!figures.wrong.empty()) {
      ++failed;
      if (first_wrong.empty()) first_wrong = "QUILLMERE_SAME_PARAGRAPH_SEED=" + std::to_string(seed) + ": " + figures.wrong;
    }
  }
  std::printf("%s: %d rounds, %d failed, %d of %d words whole, %d conflict copies, %d spaces left behind, "
              "%lld bytes a round\n",
              c.name, rounds(), failed, intact, words, copies, spaces_left,
              static_cast<long long>(bytes / rounds()));
  EXPECT_TRUE(first_wrong.empty()) << c.name << ", " << first_wrong;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConflictingRun, ::testing::Range<std::size_t>(0, 2));

// Writers typing in windows: each window shows a page of its own, takes up the page its cache holds now
// and then, carrying its caret over the change as the window does (`carried_caret` above), and types at
// that caret, each keystroke naming the page it was typed against. Both words begin with the same
// character, so that nothing but the edits themselves tells whose space is whose.
bool take_up(Typist& typist) {
  auto page = query_section_object(typist.cache->get(), two_pages().pages.at(0).space);
  if (!page) {
    ADD_FAILURE() << "query_section_object: " << to_string(page.error());
    return false;
  }
  const auto now = first_paragraph(*page);
  if (!now) return false;
  if (typist.shown) {
    const auto was = first_paragraph(*typist.shown);
    if (!was) return false;
    typist.carried = carried_caret(was->value, now->value, typist.carried);
  } else {
    typist.carried = typist.caret == Caret::Home ? 0 : now->value.size();
  }
  typist.shown = std::move(*page);
  return true;
}

bool type_in_window(Typist& typist, std::uint64_t at) {
  const auto shown = first_paragraph(*typist.shown);
  if (!shown) return false;
  const auto caret = static_cast<std::uint32_t>(typist.carried);
  const onestore::PageOp op = onestore::page_op::Text{shown->text, {caret, caret}, typist.words.substr(typist.typed, 1)};
  auto id = submit_section_edit(typist.cache->get(), typist.author,
                                onestore::Edit{at, {onestore::op::Page{two_pages().pages.at(0).space, op}}},
                                ShownPage{two_pages().pages.at(0).space, *typist.shown});
  if (!id) {
    ADD_FAILURE() << "submit_section_edit: " << to_string(id.error());
    return false;
  }
  if (auto typed = onestore::resolve_page_op(*typist.shown, op); !typed) {
    ADD_FAILURE() << "resolve_page_op: " << onestore::to_string(typed.error());
    return false;
  }
  ++typist.carried;
  ++typist.typed;
  return true;
}

const std::vector<Case>& window_cases() {
  static const std::vector<Case> all{
      {"one word each at the end", " mango", Caret::End, " tulip", Caret::End},
      {"one at the start, one at the end", "lemon ", Caret::Home, " violet", Caret::End},
      {"three words each at the end", " mango melon mint", Caret::End, " tulip tansy thyme", Caret::End},
  };
  return all;
}

class SameParagraphWindows : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SameParagraphWindows, EachWritersTextStandsWholeWhereItWasTyped) {
  run_rounds(window_cases().at(GetParam()), true);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameParagraphWindows, ::testing::Range<std::size_t>(0, 3));

// Orders in which one writer's leading space went behind its own word ("One body mangotulip "): a
// keystroke typed behind the writer's space against the page before the rebase put the other's word in
// front of that space (21), and a window that took up the rebased page and carried its caret in front of
// its own space, which equals the other's (48).
TEST(SameParagraphWindowsTie, ALeadingSpaceStaysInFrontOfItsWriter) {
  for (const std::uint32_t seed : {21u, 48u}) {
    EXPECT_EQ(run_round(window_cases().at(0), seed, true), "") << window_cases().at(0).name << ", seed " << seed;
  }
}

}  // namespace same_paragraph_test
}  // namespace
}  // namespace notebook::testing
