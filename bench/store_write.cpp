// Commit rate of one-object changes: a section of 1,000 object spaces (the section space and 999 page
// spaces made by the section fixture, every kind of page content) is opened once per process by the
// commit driver, and every page space gets one commit before any benchmark runs, so that making each
// space's working revision (and its active view) is out of the way. Each iteration then edits the
// LastModifiedTime of one page object and commits it as a section commits: apply the property edit as
// one edit to the working revision (settled, counted, tables narrowed, view updated), then commit the
// section (prepare the space, encode the revision, place it, build the transaction, verify it, rebase
// the working revision) and apply the transaction to the image in memory.
//
// StoreCommit/spread edits the pages in turn; StoreCommit/one_space edits the same page every time, so
// every 512th commit of it is a full revision. Each reports commits per second ("commits"), the bytes
// appended per commit ("appended") and the bytes written into the existing image per commit, header
// included ("patched"). The image grows by every commit and keeps growing from one run to the next.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/section/tests/commit_driver.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace {

using namespace onestore;
using testing::CommitDriver;
using testing::SpaceChange;

constexpr std::size_t kPages = 999;              // with the section's own space, 1,000 object spaces
constexpr std::uint32_t kModified = 0x14001D7A;  // LastModifiedTime, a Time32 on every page object

[[noreturn]] void give_up(const char* what, const Error& error) {
  std::fprintf(stderr, "store_write: %s: %s\n", what, to_string(error).c_str());
  std::exit(1);
}

struct Section {
  std::unique_ptr<CommitDriver> driver;
  std::vector<testing::PageIds> pages;
  std::uint32_t next_value = 0x60000000;  // every edit stores a value not stored before
};

Result<testing::CommitOutcome> edit_page(Section& s, std::size_t page) {
  std::uint8_t value[4];
  const std::uint32_t v = s.next_value++;
  for (int i = 0; i < 4; ++i) value[i] = static_cast<std::uint8_t>(v >> (8 * i));
  SpaceChange change;
  change.space = s.pages[page].space;
  change.edits.push_back(ObjectEdit{{PropertyUpdateView(kModified, ByteView(value, 4))}, {}, s.pages[page].page});
  return s.driver->commit(std::span<const SpaceChange>(&change, 1));
}

Section& section() {
  static Section* slot = nullptr;
  if (slot) return *slot;
  testing::SectionStore built = testing::build_section(testing::varied_section_spec(kPages));
  auto* s = new Section;
  s->pages = std::move(built.pages);
  const std::size_t bytes = built.image.size();
  auto driver = CommitDriver::open(std::move(built.image));
  if (!driver) give_up("open", driver.error());
  s->driver = std::move(*driver);
  for (std::size_t page = 0; page < s->pages.size(); ++page) {
    auto outcome = edit_page(*s, page);
    if (!outcome) give_up("first commit of a page", outcome.error());
  }
  std::printf("section: %zu object spaces, %zu bytes built, %zu bytes after a first commit to every page\n",
              s->driver->spaces().size(), bytes, s->driver->image().size());
  slot = s;
  return *s;
}

void StoreCommit(benchmark::State& state, bool spread) {
  Section& s = section();
  std::size_t page = 0;
  std::uint64_t appended = 0;
  std::uint64_t patched = 0;
  std::uint64_t full = 0;
  for (auto _ : state) {
    auto outcome = edit_page(s, page);
    if (!outcome || !outcome->committed) {
      state.SkipWithError(outcome ? "an edit was dropped as unchanged" : to_string(outcome.error()).c_str());
      break;
    }
    appended += outcome->appended;
    patched += outcome->patched;
    full += outcome->full_revisions;
    if (spread && ++page == s.pages.size()) page = 0;
  }
  state.counters["commits"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["appended"] = benchmark::Counter(static_cast<double>(appended), benchmark::Counter::kAvgIterations);
  state.counters["patched"] = benchmark::Counter(static_cast<double>(patched), benchmark::Counter::kAvgIterations);
  state.counters["full"] = benchmark::Counter(static_cast<double>(full), benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(StoreCommit, spread, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StoreCommit, one_space, false)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
