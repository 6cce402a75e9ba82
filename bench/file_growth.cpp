// What published keystrokes do to a section file: N single-character edits, each applied through
// apply_ops and committed (commit_section) on its own, as the owner seals and the worker publishes them
// when each keystroke is a publication of its own (the worst case: typing slower than the settle time),
// on a small page (two short paragraphs) and on a page of 500 paragraphs. Two kinds of keystroke:
// "typing" inserts a character at the start of a paragraph (the paragraphs in turn), "overtyping"
// replaces the first character, so that the paragraphs keep their length. After each publication the
// background rewrite's rule is applied as the synchronization worker applies it (rewrite_due, then
// rewrite_section_in_place, and the section goes on from the new image when it is still due).
//
// Counters, per run: "first" and "last", the bytes a transaction adds (appended and patched), the mean
// of the first and of the last 20 edits that are not full revisions; "ratio" = last / first (aim for
// overtyping: at most 1.1, the edits' objects do not grow; typing adds the paragraph's own growth, two
// bytes a character); "file", the image after the N edits; "rewrite", the same content written whole
// (rewrite_section_in_place, the baseline); "file_ratio" = file / rewrite (aim: at most 4 once the file
// is past the rewrite's floor of 1 MiB, which "floor" = 1 marks it is not); "rewrites", how many the
// run made; "peak", the largest the file was, and "peak_bound" = peak / the larger of 4 rewrites and the
// floor (at most a transaction over 1: the file never stays past what the rewrite's rule allows).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notebook/sync/rewrite.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/read/tests/text_pages.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/reprotect.hpp"
#include "onestore/support/error.hpp"

namespace {

using namespace onestore;

constexpr std::uint64_t kEditTime = 132670944000000000ull;
constexpr std::size_t kMeasured = 20;

[[noreturn]] void give_up(const char* what, const std::string& error) {
  std::fprintf(stderr, "file_growth: %s: %s\n", what, error.c_str());
  std::exit(1);
}

const testing::SectionStore& page_of(std::size_t paragraphs) {
  static const testing::SectionStore small = testing::text_pages_section(11, {"Notes"}, {"Short one.", "Short two."});
  static const testing::SectionStore large = [] {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 500; ++i) texts.push_back("Paragraph " + std::to_string(i) + " of the notes.");
    return testing::text_pages_section(12, {"Notes"}, texts);
  }();
  return paragraphs == 2 ? small : large;
}

double mean(const std::vector<std::uint64_t>& sizes) {
  double total = 0;
  for (const std::uint64_t size : sizes) total += static_cast<double>(size);
  return sizes.empty() ? 0.0 : total / static_cast<double>(sizes.size());
}

void FileGrowth(benchmark::State& state, std::size_t paragraphs, bool overtype) {
  const std::size_t edits = static_cast<std::size_t>(state.range(0));
  const testing::SectionStore& built = page_of(paragraphs);
  const testing::PageIds& page = built.pages[0];
  std::vector<ExGuid> texts;
  for (const testing::ElementIds& element : page.elements[0]) texts.push_back(*element.text);
  for (auto _ : state) {
    auto opened = open_section_image(std::make_shared<ClearArena>(), built.image);
    if (!opened) give_up("open", to_string(opened.error()));
    OpenSection section = std::move(*opened);
    std::vector<std::uint64_t> first, last;
    notebook::RewriteWatch watch;
    std::uint64_t rewrites = 0, peak = 0;
    for (std::size_t i = 0; i < edits; ++i) {
      const Utf16Range range = overtype ? Utf16Range{0, 1} : Utf16Range{0, 0};
      const char* letter = (i / texts.size()) % 2 ? "x" : "y";
      const Edit edit{kEditTime + i * 15000000ull,
                      {op::Page{page.space, page_op::Text{texts[i % texts.size()], range, letter}}}};
      if (auto applied = apply_ops(section, "Ann", edit); !applied) give_up("apply", "refused");
      auto committed = commit_section_recorded(section);
      if (!committed) give_up("commit", to_string(committed.error()));
      if (!committed->transaction) give_up("commit", "nothing written");
      const std::uint64_t length = committed->transaction->length + committed->transaction->append.size();
      peak = std::max(peak, length);
      if (notebook::rewrite_due(length, watch)) {
        auto whole = rewrite_section_in_place(current_image(section), std::nullopt);
        if (!whole) give_up("rewrite", to_string(whole.error()));
        watch.whole = whole->size();
        if (notebook::rewrite_due(length, watch)) {
          auto reopened = open_section_image(std::make_shared<ClearArena>(), std::move(*whole));
          if (!reopened) give_up("reopen", to_string(reopened.error()));
          section = std::move(*reopened);
          ++rewrites;
        }
      }
      const bool full = std::ranges::any_of(committed->spaces, [](const SpaceCommit& s) { return s.full; });
      if (i == 0 || full) continue;  // the first stamps the page; full revisions declare all of it
      std::uint64_t size = committed->transaction->append.size();
      for (const Patch& patch : committed->transaction->patches) size += patch.bytes.size();
      if (first.size() < kMeasured) first.push_back(size);
      last.push_back(size);
      if (last.size() > kMeasured) last.erase(last.begin());
    }
    const std::vector<std::uint8_t> image = current_image(section);
    auto rewritten = rewrite_section_in_place(image, std::nullopt);
    if (!rewritten) give_up("rewrite", "failed");
    state.counters["first"] = mean(first);
    state.counters["last"] = mean(last);
    state.counters["ratio"] = mean(last) / mean(first);
    state.counters["file"] = static_cast<double>(image.size());
    state.counters["rewrite"] = static_cast<double>(rewritten->size());
    state.counters["file_ratio"] = static_cast<double>(image.size()) / static_cast<double>(rewritten->size());
    state.counters["floor"] = image.size() <= notebook::kRewriteFloor ? 1 : 0;
    state.counters["rewrites"] = static_cast<double>(rewrites);
    state.counters["peak"] = static_cast<double>(peak);
    const double bound = std::max(static_cast<double>(notebook::kRewriteGrowth * rewritten->size()),
                                  static_cast<double>(notebook::kRewriteFloor));
    state.counters["peak_bound"] = static_cast<double>(peak) / bound;
  }
}

void Arguments(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(FileGrowth, small_typing, 2, false)->Apply(Arguments);
BENCHMARK_CAPTURE(FileGrowth, small_overtyping, 2, true)->Apply(Arguments);
BENCHMARK_CAPTURE(FileGrowth, long_typing, 500, false)->Apply(Arguments);
BENCHMARK_CAPTURE(FileGrowth, long_overtyping, 500, true)->Apply(Arguments);

}  // namespace

BENCHMARK_MAIN();
