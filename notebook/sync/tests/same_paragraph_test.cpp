// Two writers typing into one paragraph of one section file in a local folder: each with a cache of its
// own (and so its own owner thread), each keystroke queued as an edit of its own at the caret as the
// writer sees the page at that moment, and synchronization passes of either writer falling between the
// keystrokes in a seeded random order. Afterwards each writer's text stands whole in the file, where its
// writer put it: at the paragraph's start and end, or side by side when both typed at its end, and no
// conflict copy is made for it.
//
// QUILLMERE_SAME_PARAGRAPH_ROUNDS sets how many random orders each case runs (a few by default),
// QUILLMERE_SAME_PARAGRAPH_SEED the first seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/sync/pass.hpp"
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
};

// The first paragraph's text of the first page and its identity, as `cache` serves it.
struct Served {
  ExGuid text;
  std::string value;
};
std::optional<Served> served_paragraph(const SectionCache& cache) {
  auto page = query_section_object(cache, two_pages().pages.at(0).space);
  if (!page) {
    ADD_FAILURE() << "query_section_object: " << to_string(page.error());
    return std::nullopt;
  }
  for (const onestore::PageObject& object : page->objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (!outline || outline->paragraphs.empty()) continue;
    if (const auto* text = std::get_if<onestore::TextObject>(&outline->paragraphs.front().content)) {
      return Served{text->id, text->text.text};
    }
  }
  ADD_FAILURE() << "the page has no paragraph";
  return std::nullopt;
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

// One round: both writers type their words keystroke by keystroke, passes of either falling between in
// the order the seed gives; then passes until both are idle. Gives what went wrong, empty when all held.
std::string run_round(const Case& c, std::uint32_t seed) {
  TempFolder folder;
  const std::string file = folder.file("Section.one");
  write_file(file, two_pages().image);
  std::vector<Typist> typists(2);
  typists[0].author = "Ann";
  typists[0].words = c.first;
  typists[0].caret = c.first_caret;
  typists[1].author = "Bob";
  typists[1].words = c.second;
  typists[1].caret = c.second_caret;
  for (Typist& typist : typists) {
    const std::string path = folder.file(typist.author + ".sqlite");
    create_or_fail(path, two_pages().image);
    auto cache = open_cache(path, std::nullopt);
    if (!cache) return "open_cache: " + to_string(cache.error());
    typist.cache = std::make_unique<ClosingCache>(std::move(*cache));
    typist.storage = std::make_unique<StepStorage>(file);
  }

  std::mt19937 order(seed);
  std::uint64_t at = kTypedAt;
  for (;;) {
    std::vector<int> choices;
    for (int i = 0; i < 2; ++i) {
      // Typing is three times as likely as a pass, so that several keystrokes often go out in one batch.
      if (typists[i].typed < typists[i].words.size()) choices.insert(choices.end(), 3, i);
      choices.push_back(2 + i);
    }
    if (typists[0].typed == typists[0].words.size() && typists[1].typed == typists[1].words.size()) break;
    const int choice = choices[order() % choices.size()];
    if (choice < 2) {
      if (!type_one(typists[choice], at += 10'000)) return typists[choice].lost;
    } else if (!pass_of(typists[choice - 2])) {
      return "a pass failed";
    }
  }
  for (int pass = 0; !(idle(typists[0]) && idle(typists[1])); ++pass) {
    if (pass == 20) return "the writers never settled";
    if (!pass_of(typists[pass % 2])) return "a pass failed";
  }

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

TEST_P(SameParagraph, EachWritersTextStandsWholeWhereItWasTyped) {
  const Case& c = cases().at(GetParam());
  const std::uint32_t first = first_seed();
  for (int round = 0; round < rounds(); ++round) {
    const std::uint32_t seed = first + static_cast<std::uint32_t>(round);
    const std::string wrong = run_round(c, seed);
    ASSERT_TRUE(wrong.empty()) << c.name << ", QUILLMERE_SAME_PARAGRAPH_SEED=" << seed << ": " << wrong;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SameParagraph, ::testing::Range<std::size_t>(0, 4));

}  // namespace same_paragraph_test
}  // namespace
}  // namespace notebook::testing
