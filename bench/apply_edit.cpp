// Typing into stored pages: a section of 200 pages (the section fixture's, every kind of content) is
// opened once per benchmark, and every page gets one commit first, so that making each page's working
// revision is out of the way. ApplyEdit/typing then applies 10,000 typing edits, each an Edit of one
// Text operation that inserts one character at the end of a paragraph, through apply_ops, and commits
// the section after every 100th; each batch types into the next page's first paragraph. Its time per
// iteration is the time of one edit with a hundredth of a commit.
//
// StoreCommit/one_object is the baseline in the same run: the section layer's bare one-object commit on a
// second copy of the same section, one property of one page object edited (apply_object_changes) and
// committed (commit_section), the pages in turn.
//
// Counters: "appended" is the bytes each commit added to the image, per edit; "changed" is the size of
// the property sets of the objects each commit wrote (the objects the edits changed), per edit; the
// printed "bytes" ratio is appended / changed.
//
// LongPageTyping/2000 and LongPageTyping/20000 type on one long page (bench/stored_page.hpp's: outlines of
// 100 paragraphs), as the editor sends keystrokes: each edit one Text operation through apply_ops that
// types a character at the start of a paragraph, a word of eight such edits into each paragraph, the
// paragraphs drawn at random (the same sequence of fractions of the page for both pages). The section is
// committed after every 100th edit outside the timing, and once before it, so that making the page's
// working revision is out of the way. The ratio of the larger page's time per edit to the smaller's is
// printed (aim: at most 1.5; an edit costs its paragraph and the objects above it, not the page).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/stored_page.hpp"
#include "bench/time_reporter.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/working.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/text.hpp"

namespace {

using namespace onestore;

constexpr std::size_t kPages = 200;
constexpr std::size_t kBatch = 100;
constexpr std::size_t kEdits = 10000;
constexpr std::uint32_t kModified = 0x14001D7A;  // LastModifiedTime, a Time32 on every page object
constexpr std::uint64_t kEditTime = 132670944000000000ull;

[[noreturn]] void give_up(const char* what, const std::string& error) {
  std::fprintf(stderr, "apply_edit: %s: %s\n", what, error.c_str());
  std::exit(1);
}

struct Typed {
  ExGuid space;
  ExGuid text;
  std::uint32_t length = 0;  // UTF-16 units
};

struct Section {
  std::unique_ptr<OpenSection> open;
  std::vector<testing::PageIds> pages;
  std::vector<Typed> typed;  // per page: its first paragraph's text
};

std::uint64_t image_size(const OpenSection& section) {
  std::uint64_t size = 0;
  for (const ImageSegment& segment : section.segments) size += segment.bytes.size();
  return size;
}

// The property-set bytes of every object a commit is about to write.
std::uint64_t changed_bytes(OpenSection& section) {
  std::uint64_t size = 0;
  for (auto& [space, state] : section.spaces) {
    const auto* working = std::get_if<WorkingRevision>(&state.revision);
    if (!working) continue;
    for (const ExGuid& id : working->changed) {
      const auto found = working->objects.revision.objects.find(id);
      if (found == working->objects.revision.objects.end()) continue;
      if (const auto* plain = std::get_if<object_data::Plain>(&found->second.data)) size += plain->bytes.size();
    }
  }
  return size;
}

Result<void> touch_page(OpenSection& section, const testing::PageIds& page, std::uint32_t value) {
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  auto working = working_revision(section, page.space);
  if (!working) return std::unexpected(working.error());
  const ObjectEdit edit{{PropertyUpdateView(kModified, ByteView(bytes, 4))}, {}, page.page};
  auto change = apply_object_edits((*working)->objects.revision, std::span(&edit, 1));
  if (!change) return std::unexpected(change.error());
  auto applied = apply_object_changes(section, page.space, {}, std::move(*change));
  if (!applied) return std::unexpected(applied.error());
  return {};
}

Section open_section(const testing::SectionStore& built) {
  Section s;
  auto opened = open_section_image(std::make_shared<ClearArena>(), built.image);
  if (!opened) give_up("open", to_string(opened.error()));
  s.open = std::make_unique<OpenSection>(std::move(*opened));
  s.pages = built.pages;
  std::uint32_t value = 0x50000000;
  for (const testing::PageIds& page : s.pages) {
    if (auto touched = touch_page(*s.open, page, value++); !touched) give_up("first edit", to_string(touched.error()));
    for (const auto& outline : page.elements) {
      for (const testing::ElementIds& element : outline) {
        if (!element.text || (!s.typed.empty() && s.typed.back().space == page.space)) continue;
        auto working = working_revision(*s.open, page.space);
        if (!working) give_up("working revision", to_string(working.error()));
        const auto& decoded = (*working)->view.decoded.objects.at(*element.text);
        const auto* rich = kind_of<kind::RichText>(decoded);
        if (!rich) continue;
        s.typed.push_back({page.space, *element.text, static_cast<std::uint32_t>(utf16_length(rich->text))});
      }
    }
  }
  auto committed = commit_section(*s.open);
  if (!committed) give_up("first commit", to_string(committed.error()));
  return s;
}

const testing::SectionStore& built_section() {
  static const testing::SectionStore built = testing::build_section(testing::varied_section_spec(kPages));
  return built;
}

void ApplyEdit(benchmark::State& state, int) {
  Section s = open_section(built_section());
  std::size_t edit = 0, page = 0;
  std::uint64_t appended = 0, changed = 0;
  for (auto _ : state) {
    Typed& typed = s.typed[page];
    const Edit typing{kEditTime + edit * 10000000ull,
                      {op::Page{typed.space, page_op::Text{typed.text, {typed.length, typed.length}, "x"}}}};
    if (auto applied = apply_ops(*s.open, "Ann", typing); !applied) {
      state.SkipWithError(to_string(applied.error()).c_str());
      break;
    }
    ++typed.length;
    if (++edit % kBatch == 0) {
      changed += changed_bytes(*s.open);
      const std::uint64_t before = image_size(*s.open);
      auto committed = commit_section(*s.open);
      if (!committed || !*committed) {
        state.SkipWithError(committed ? "a batch wrote nothing" : to_string(committed.error()).c_str());
        break;
      }
      appended += image_size(*s.open) - before;
      page = (page + 1) % s.typed.size();
    }
  }
  state.counters["appended"] = benchmark::Counter(static_cast<double>(appended), benchmark::Counter::kAvgIterations);
  state.counters["changed"] = benchmark::Counter(static_cast<double>(changed), benchmark::Counter::kAvgIterations);
  if (changed > 0) {
    std::printf("bytes (appended / changed property sets per edit): %.3f\n",
                static_cast<double>(appended) / static_cast<double>(changed));
  }
}

void StoreCommit(benchmark::State& state, int) {
  Section s = open_section(built_section());
  std::size_t page = 0;
  std::uint32_t value = 0x60000000;
  std::uint64_t appended = 0;
  for (auto _ : state) {
    if (auto touched = touch_page(*s.open, s.pages[page], value++); !touched) {
      state.SkipWithError(to_string(touched.error()).c_str());
      break;
    }
    const std::uint64_t before = image_size(*s.open);
    auto committed = commit_section(*s.open);
    if (!committed || !*committed) {
      state.SkipWithError(committed ? "an edit wrote nothing" : to_string(committed.error()).c_str());
      break;
    }
    appended += image_size(*s.open) - before;
    page = (page + 1) % s.pages.size();
  }
  state.counters["appended"] = benchmark::Counter(static_cast<double>(appended), benchmark::Counter::kAvgIterations);
}

struct LongPage {
  std::unique_ptr<OpenSection> open;
  ExGuid space;
  std::vector<ExGuid> typed;  // the text each edit types into, a word's edits in a row
};

constexpr std::size_t kWord = 8;

LongPage open_long_page(std::size_t paragraphs) {
  const testing::SectionStore built = testing::build_section(bench::long_page_spec(paragraphs));
  auto opened = open_section_image(std::make_shared<ClearArena>(), built.image);
  if (!opened) give_up("open", to_string(opened.error()));
  LongPage s{std::make_unique<OpenSection>(std::move(*opened)), built.pages.front().space, {}};
  std::vector<ExGuid> texts;
  for (const auto& outline : built.pages.front().elements) {
    for (const testing::ElementIds& element : outline) {
      if (element.text) texts.push_back(*element.text);
    }
  }
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < kEdits / kWord; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const double at = static_cast<double>(x >> 11) / static_cast<double>(1ull << 53);
    s.typed.insert(s.typed.end(), kWord, texts[static_cast<std::size_t>(at * static_cast<double>(texts.size()))]);
  }
  if (auto touched = apply_ops(*s.open, "Ann", Edit{kEditTime, {op::Page{s.space, page_op::Text{texts.front(), {0, 0}, "x"}}}});
      !touched) {
    give_up("first edit", to_string(touched.error()));
  }
  if (auto committed = commit_section(*s.open); !committed) give_up("first commit", to_string(committed.error()));
  return s;
}

void LongPageTyping(benchmark::State& state, std::size_t paragraphs) {
  LongPage s = open_long_page(paragraphs);
  std::size_t edit = 0;
  for (auto _ : state) {
    const Edit typing{kEditTime + (edit + 1) * 10000000ull,
                      {op::Page{s.space, page_op::Text{s.typed[edit % s.typed.size()], {0, 0}, "x"}}}};
    if (auto applied = apply_ops(*s.open, "Ann", typing); !applied) {
      state.SkipWithError(to_string(applied.error()).c_str());
      break;
    }
    if (++edit % kBatch == 0) {
      state.PauseTiming();
      auto committed = commit_section(*s.open);
      if (!committed || !*committed) give_up("commit", committed ? "a batch wrote nothing" : to_string(committed.error()));
      state.ResumeTiming();
    }
  }
}

BENCHMARK_CAPTURE(ApplyEdit, typing, 0)->Iterations(kEdits)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StoreCommit, one_object, 0)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LongPageTyping, 2000, 2000)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LongPageTyping, 20000, 20000)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratios(argc, argv,
                                          {{"ApplyEdit/typing", "StoreCommit/one_object"},
                                           {"LongPageTyping/20000", "LongPageTyping/2000"}});
}
