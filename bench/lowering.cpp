// Lowering page changes on a long page, beside building that page's model.
//
// The page is the section fixture's 2,000-paragraph page (bench/stored_page.hpp), parsed and decoded once
// per process before any benchmark runs. PageModel, the baseline, builds its page model from the decoded
// revision. LowerOneCharacter lowers the change that types one character into the middle of one
// paragraph near the middle of the page; LowerPaste lowers a paste of 500 new text paragraphs after that
// paragraph. Both lower the whole page, the page before and after built once beforehand. The ratios of
// each to PageModel are printed after the runs (aim: at most 1 for the one-character change).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/stored_page.hpp"
#include "bench/time_reporter.hpp"
#include "onestore/op/lower/lower.hpp"

namespace {

using namespace onestore;

constexpr std::size_t kParagraphs = 2000;
constexpr std::size_t kPasted = 500;

struct Change {
  Page before;
  Page after;
};

const bench::StoredPage& stored() {
  static const auto s = bench::stored_long_page(kParagraphs);
  return *s;
}

// The paragraph list and index the edits go into: the middle outline's middle paragraph.
std::pair<Outline*, std::size_t> middle_of(Page& page) {
  std::vector<Outline*> outlines;
  for (PageObject& object : page.objects) {
    if (auto* outline = std::get_if<Outline>(&object)) outlines.push_back(outline);
  }
  if (outlines.empty()) bench::give_up("lowering", Error{0, "the page has no outline"});
  Outline* outline = outlines[outlines.size() / 2];
  return {outline, outline->paragraphs.size() / 2};
}

Change one_character() {
  Change change{stored().model, stored().model};
  auto [outline, at] = middle_of(change.after);
  for (; at < outline->paragraphs.size(); ++at) {
    if (auto* text = std::get_if<TextObject>(&outline->paragraphs[at].content)) {
      // Inside the first run: its format holds for the new character.
      text->text.text.insert(4, "x");
      for (Span& span : text->text.spans) span.end += 1;
      return change;
    }
  }
  bench::give_up("lowering", Error{0, "the page has no text paragraph"});
}

Change paste() {
  Change change{stored().model, stored().model};
  auto [outline, at] = middle_of(change.after);
  const PageParagraph& anchor = outline->paragraphs[at];
  const Guid pasted = guid_constant("{3C1D7E20-8A41-4B52-9C63-5D7E8F901A2B}");
  std::vector<PageParagraph> added;
  for (std::uint32_t i = 0; i < kPasted; ++i) {
    PageParagraph p;
    p.id = ExGuid{pasted, 2 * i + 1};
    p.level = anchor.level;
    p.parent = anchor.parent;
    const std::string words = "Pasted paragraph " + std::to_string(i) + " with a few words.";
    p.content = TextObject{ExGuid{pasted, 2 * i + 2}, std::nullopt, Paragraph{words, {Span{words.size(), Format{}}}}, {}};
    added.push_back(std::move(p));
  }
  outline->paragraphs.insert(outline->paragraphs.begin() + static_cast<std::ptrdiff_t>(at) + 1, added.begin(),
                             added.end());
  return change;
}

void PageModel(benchmark::State& state) {
  const bench::StoredPage& s = stored();
  for (auto _ : state) {
    auto model = page_model(s.decoded, s.ids.page, &s.loaded.objects);
    if (!model) bench::give_up("page_model", model.error());
    benchmark::DoNotOptimize(model->objects.size());
  }
}
BENCHMARK(PageModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void lower(benchmark::State& state, const Change& change) {
  std::size_t recorded = 0;
  for (auto _ : state) {
    auto ops = lower_page_change(change.before, change.after);
    if (!ops) bench::give_up("lower_page_change", ops.error());
    recorded = ops->size();
    benchmark::DoNotOptimize(recorded);
  }
  state.counters["ops"] = static_cast<double>(recorded);
}

void LowerOneCharacter(benchmark::State& state) {
  static const Change change = one_character();
  lower(state, change);
}
BENCHMARK(LowerOneCharacter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void LowerPaste(benchmark::State& state) {
  static const Change change = paste();
  lower(state, change);
}
BENCHMARK(LowerPaste)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  stored();
  return onestore::bench::run_with_ratios(argc, argv,
                                          {{"LowerOneCharacter", "PageModel"}, {"LowerPaste", "PageModel"}});
}
