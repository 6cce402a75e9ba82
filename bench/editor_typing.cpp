// Typing into a long page: 1,000 characters typed one by one into a paragraph in the middle of a page of
// 2,000 paragraphs, each keystroke the whole editing path (the splice built and checked, the paragraph
// laid out anew and the rest of the outline moved, the inverse journaled and regrouped into the typing
// run's step, the page operations recorded for the store), against the same characters inserted into a
// std::string at a UTF-16 offset converted to its byte position, in the same run.
//
// Each iteration opens the page afresh (outside the timing) and types the 1,000 characters; the
// per-keystroke figure is the counter "keystroke". The ratio of the two is printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/time_reporter.hpp"
#include "canvas/canvas.hpp"

namespace {

constexpr std::size_t kParagraphs = 2000;
constexpr std::size_t kKeystrokes = 1000;
constexpr std::size_t kTypedInto = kParagraphs / 2;
constexpr std::uint32_t kTypedAt = 10;
constexpr std::string_view kLetters = "the quick brown fox jumps over the lazy dog ";

canvas::CanvasFonts& fonts() {
  static canvas::CanvasFonts fonts = canvas::register_font_substitutes();
  return fonts;
}

onestore::ExGuid next_id() {
  static std::uint32_t n = 0;
  onestore::ExGuid id;
  id.guid.bytes[0] = 0xB7;
  id.n = ++n;
  return id;
}

std::string paragraph_text(std::size_t i) {
  return "Paragraph " + std::to_string(i) +
         " of the notes, where the quick brown fox jumps over the lazy dog and runs on until the line wraps.";
}

// One body outline of 2,000 plain paragraphs in Calibri 11.
const onestore::Page& long_page() {
  static const onestore::Page page = [] {
    onestore::Outline outline;
    outline.id = next_id();
    outline.layout.x = 36.0f;
    outline.layout.y = 86.4f;
    outline.layout.max_width = 500.0f;
    outline.indents = {0.0f, 18.0f};
    onestore::Format format;
    format.font = "Calibri";
    format.font_size = 11.0f;
    for (std::size_t i = 0; i < kParagraphs; ++i) {
      onestore::PageParagraph paragraph;
      paragraph.id = next_id();
      paragraph.level = 1;
      paragraph.content =
          onestore::TextObject{next_id(), std::nullopt, onestore::rich_text_with_format(paragraph_text(i), format), {}};
      outline.paragraphs.push_back(std::move(paragraph));
    }
    onestore::Page out;
    out.title = "Long page";
    out.objects.push_back(std::move(outline));
    return out;
  }();
  return page;
}

void keystroke_counters(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kKeystrokes));
  state.counters["keystroke"] = benchmark::Counter(static_cast<double>(state.iterations() * kKeystrokes),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void TypeIntoEditor(benchmark::State& state) {
  const canvas::LayoutContext context{fonts(), nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    auto opened = canvas::open_page(long_page(), context);
    if (!opened) {
      state.SkipWithError("the page did not open");
      return;
    }
    std::optional<canvas::PageEditor> editor(std::move(*opened));
    if (!canvas::set_selection(*editor, {kTypedInto, kTypedAt, kTypedInto, kTypedAt, 0, 0})) {
      state.SkipWithError("the caret was refused");
      return;
    }
    state.ResumeTiming();
    for (std::size_t k = 0; k < kKeystrokes; ++k) {
      const char letter[] = {kLetters[k % kLetters.size()], '\0'};
      if (auto typed = canvas::insert_text_at_selection(*editor, context, letter); !typed) {
        state.SkipWithError("a keystroke failed");
        return;
      }
    }
    state.PauseTiming();
    if (editor->undo.size() != 1) state.SkipWithError("the typing was not one undo step");
    editor.reset();  // the editor's teardown is not the typing's cost
    state.ResumeTiming();
  }
  keystroke_counters(state);
}
BENCHMARK(TypeIntoEditor)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void TypeIntoString(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = paragraph_text(kTypedInto);
    std::uint32_t caret = kTypedAt;
    for (std::size_t k = 0; k < kKeystrokes; ++k) {
      const auto at = onestore::byte_offset(text, caret);
      if (!at) {
        state.SkipWithError("the offset did not convert");
        return;
      }
      text.insert(static_cast<std::size_t>(*at), 1, kLetters[k % kLetters.size()]);
      ++caret;
    }
    benchmark::DoNotOptimize(text);
  }
  keystroke_counters(state);
}
BENCHMARK(TypeIntoString)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratio(argc, argv, "TypeIntoEditor", "TypeIntoString");
}
