// The page the typing benchmarks type into: one body outline of 2,000 plain paragraphs in Calibri 11,
// each long enough to wrap, and the font substitutes its layout is shaped with (registered once).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "canvas/canvas.hpp"

namespace bench_support {

inline constexpr std::size_t kTypingParagraphs = 2000;
// The paragraph in the middle of the page and the offset in it where the typing starts.
inline constexpr std::size_t kTypedInto = kTypingParagraphs / 2;
inline constexpr std::uint32_t kTypedAt = 10;
inline constexpr std::string_view kTypedLetters = "the quick brown fox jumps over the lazy dog ";

inline canvas::CanvasFonts& typing_fonts() {
  static canvas::CanvasFonts fonts = canvas::register_font_substitutes();
  return fonts;
}

inline std::string typing_paragraph_text(std::size_t i) {
  return "Paragraph " + std::to_string(i) +
         " of the notes, where the quick brown fox jumps over the lazy dog and runs on until the line wraps.";
}

inline const onestore::Page& typing_page() {
  static const onestore::Page page = [] {
    std::uint32_t n = 0;
    const auto next_id = [&n] {
      onestore::ExGuid id;
      id.guid.bytes[0] = 0xB7;
      id.n = ++n;
      return id;
    };
    onestore::Outline outline;
    outline.id = next_id();
    outline.layout.x = 36.0f;
    outline.layout.y = 86.4f;
    outline.layout.max_width = 500.0f;
    outline.indents = {0.0f, 18.0f};
    onestore::Format format;
    format.font = "Calibri";
    format.font_size = 11.0f;
    for (std::size_t i = 0; i < kTypingParagraphs; ++i) {
      onestore::PageParagraph paragraph;
      paragraph.id = next_id();
      paragraph.level = 1;
      paragraph.content = onestore::TextObject{
          next_id(), std::nullopt, onestore::rich_text_with_format(typing_paragraph_text(i), format), {}};
      outline.paragraphs.push_back(std::move(paragraph));
    }
    onestore::Page out;
    out.title = "Long page";
    out.objects.push_back(std::move(outline));
    return out;
  }();
  return page;
}

// The items and the per-keystroke counter "keystroke" of a benchmark typing `keystrokes` a iteration.
inline void keystroke_counters(benchmark::State& state, std::size_t keystrokes) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keystrokes));
  state.counters["keystroke"] = benchmark::Counter(static_cast<double>(state.iterations() * keystrokes),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The editor's edit alone: each iteration opens the page afresh (outside the timing) and types
// `keystrokes` characters one by one at the typing place through insert_text_at_selection.
inline void type_into_editor(benchmark::State& state, std::size_t keystrokes) {
  const canvas::LayoutContext context{typing_fonts(), nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    auto opened = canvas::open_page(typing_page(), context);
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
    for (std::size_t k = 0; k < keystrokes; ++k) {
      const char letter[] = {kTypedLetters[k % kTypedLetters.size()], '\0'};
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
  keystroke_counters(state, keystrokes);
}

}  // namespace bench_support
