// Queueing edits through a section's cache, as the window's save step does. QueueEdit/submit sends one
// Edit of one Text operation (a character typed at the start of a page's first paragraph, the pages in
// turn) through submit_section_edit and waits for its id: the owner applies it to its working section,
// writes it into the open batch and commits, one transaction per edit since each request is a burst of
// its own. QueueEdit/paste does the same with a paste of 300 paragraphs as a new outline (bench_support::
// pasting), the wait the save step of such a paste makes the window's thread.
//
// QueueEdit/long_page types into the middle paragraph of a page of 500 paragraphs, each keystroke behind
// the one before; QueueEdit/shown_page does the same as the window's save step does it: the page the
// window shows is copied into the edit (the editor's stored base with what it sent since) and the
// keystroke is replayed onto that base, then the edit goes with its page shown, which the owner carries
// onto its working page before it applies it. CarryShownPage is that carry alone, per keystroke, on the
// owner's side: carrying the edit from the page shown, noting where its writer typed and settling the
// window's places after it, the keystroke's own application outside the timing.
//
// BareInsert/own_transaction is the baseline in the same run and the same folder: the same edit's JSON
// text inserted into a table of the same columns, each in its own BEGIN IMMEDIATE ... COMMIT, on a
// write-ahead-logged database with synchronous=FULL. Both pay one synchronized commit per edit; the
// ratio is what applying, encoding and the queue's own bookkeeping add to it. BareInsert/beside_long_page
// is the same baseline, run beside the long page's cases.
//
// The folder is made beside the benchmark binary, on the build's disk, so that synchronization is real
// (a tmpfs folder would make every commit nearly free).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/bare_insert.hpp"
#include "bench/long_section.hpp"
#include "bench/scratch_folder.hpp"
#include "bench/time_reporter.hpp"
#include "bench/typing.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/owner/shown.hpp"
#include "notebook/owner/typing.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/section/open.hpp"

namespace {

using bench_support::Folder;
using bench_support::pasting;
using bench_support::typing;
using bench_support::typing_section;
using bench_support::give_up;

// Named before anything can fail.
[[maybe_unused]] const bool named = (bench_support::benchmark_name = "queue_edit", true);

const Folder& folder() { return bench_support::scratch_folder(); }

void QueueEdit(benchmark::State& state, onestore::Edit (*make)(std::size_t)) {
  static int run = 0;
  const std::string path = folder().file(("queue-" + std::to_string(run++) + ".cache").c_str());
  if (auto created = notebook::create_cache(path, typing_section().image, std::nullopt); !created) {
    give_up("create_cache", to_string(created.error()));
  }
  auto cache = notebook::open_cache(path, std::nullopt);
  if (!cache) give_up("open_cache", to_string(cache.error()));
  std::size_t edit = 0;
  for (auto _ : state) {
    auto id = notebook::submit_section_edit(*cache, "Ann", make(edit++));
    if (!id) {
      state.SkipWithError(to_string(id.error()).c_str());
      break;
    }
  }
  notebook::stop_section_owner(*cache->shared);
}

// The long page's section and the keystroke typed into its middle paragraph, each behind the one before.
struct LongPage {
  onestore::testing::SectionStore store = onestore::testing::build_section(bench_support::long_section());
  onestore::ExGuid page = store.pages[0].space;
  onestore::ExGuid text = *store.pages[0].elements[2][50].text;

  onestore::PageOp keystroke(std::size_t edit) const {
    const auto at = static_cast<std::uint32_t>(edit);
    return onestore::page_op::Text{text, {at, at}, "x"};
  }
  onestore::Edit edit_of(std::size_t edit) const {
    return onestore::Edit{bench_support::kTypingTime + edit * 10000000ull, {onestore::op::Page{page, keystroke(edit)}}};
  }
};

const LongPage& long_page() {
  static const LongPage built;
  return built;
}

notebook::SectionCache long_page_cache() {
  static int run = 0;
  const std::string path = folder().file(("long-" + std::to_string(run++) + ".cache").c_str());
  if (auto created = notebook::create_cache(path, long_page().store.image, std::nullopt); !created) {
    give_up("create_cache", to_string(created.error()));
  }
  auto cache = notebook::open_cache(path, std::nullopt);
  if (!cache) give_up("open_cache", to_string(cache.error()));
  return std::move(*cache);
}

void LongPageEdit(benchmark::State& state, bool with_shown_page) {
  const LongPage& long_one = long_page();
  notebook::SectionCache cache = long_page_cache();
  auto shown = notebook::query_section_object(cache, long_one.page);
  if (!shown) give_up("query_section_object", to_string(shown.error()));
  std::size_t edit = 0;
  for (auto _ : state) {
    std::optional<notebook::ShownPage> against;
    if (with_shown_page) {
      // As the editor hands its changes over: its base copied, then the keystroke replayed onto it.
      against = notebook::ShownPage{long_one.page, *shown};
      if (!onestore::resolve_page_op(*shown, long_one.keystroke(edit))) give_up("resolve_page_op", "refused");
    }
    auto id = notebook::submit_section_edit(cache, "Ann", long_one.edit_of(edit++), std::move(against));
    if (!id) {
      state.SkipWithError(to_string(id.error()).c_str());
      break;
    }
  }
  notebook::stop_section_owner(*cache.shared);
}

void CarryShownPage(benchmark::State& state) {
  const LongPage& long_one = long_page();
  auto working = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), long_one.store.image);
  if (!working) give_up("open_section_image", onestore::to_string(working.error()));
  auto shown = onestore::open_page_model(*working, long_one.page);
  if (!shown) give_up("open_page_model", onestore::to_string(shown.error()));
  notebook::Typing typing;
  std::size_t edit = 0;
  for (auto _ : state) {
    std::optional<notebook::ShownPage> against = notebook::ShownPage{long_one.page, *shown};
    const onestore::Edit made = long_one.edit_of(edit++);
    notebook::WorkingPages read(*working);
    onestore::Edit carried = notebook::carry_from_shown_page(typing, read, "Ann", std::move(against), made);
    (void)notebook::note_typing(typing, read, "Ann", carried);
    state.PauseTiming();
    const bool applied = onestore::apply_ops(*working, "Ann", carried).has_value();
    if (!applied) give_up("apply_ops", "refused");
    for (const onestore::Op& op : made.ops) {
      if (!onestore::resolve_page_op(*shown, std::get<onestore::op::Page>(op).op)) give_up("resolve_page_op", "refused");
    }
    state.ResumeTiming();
    notebook::note_window_edit(typing, *working, "Ann", carried, applied);
  }
}

void BareInsert(benchmark::State& state, onestore::Edit (*make)(std::size_t)) {
  static int run = 0;
  bench_support::bare_wal_inserts(state, folder().file(("bare-" + std::to_string(run++) + ".db").c_str()), make);
}

BENCHMARK_CAPTURE(QueueEdit, submit, typing)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BareInsert, own_transaction, typing)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LongPageEdit, long_page, false)->Name("QueueEdit/long_page")->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LongPageEdit, shown_page, true)->Name("QueueEdit/shown_page")->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(CarryShownPage)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BareInsert, beside_long_page, typing)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(QueueEdit, paste, pasting)->Iterations(bench_support::kTypingPages)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BareInsert, paste, pasting)->Iterations(bench_support::kTypingPages)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratios(argc, argv,
                                          {{"QueueEdit/submit", "BareInsert/own_transaction"},
                                           {"QueueEdit/long_page", "BareInsert/beside_long_page"},
                                           {"QueueEdit/shown_page", "BareInsert/beside_long_page"},
                                           {"CarryShownPage", "BareInsert/beside_long_page"},
                                           {"QueueEdit/paste", "BareInsert/paste"}});
}
