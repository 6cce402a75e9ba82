// The canvas's text layout over 2,000 paragraphs of mixed text, against HarfBuzz alone.
//
// HarfBuzzAlone is the baseline: each paragraph's text shaped by hb_shape in one face (Carlito) with
// the script and direction guessed, no fallback, no bidi, no lines. LayOut2000 lays out the same
// paragraphs with lay_out_text at 400 points: runs styled, the text cut by style and bidi level, each
// segment shaped by the toolkit (fallback per cluster, line breaks, words), broken into lines, aligned,
// and measured into line boxes. The toolkit's cache of shaped segments is emptied before each pass
// (outside the timing), so every pass shapes everything. The ratio of the two is printed after the runs.
//
// RelayOutOneParagraph is the editing case: in an outline of the same 2,000 laid-out paragraphs, one
// paragraph's text changes (six letters in its middle written anew) and it alone is laid out again, then the
// tops of all paragraphs are stacked anew.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/time_reporter.hpp"
#include "canvas/canvas.hpp"
#include "canvas/layout/builtin_fonts.hpp"

namespace {

constexpr std::size_t kParagraphs = 2000;
constexpr float kWidth = 400;

onestore::Format format(bool bold, bool italic) {
  onestore::Format f;
  f.font = "Calibri";
  f.font_size = 11.0f;
  if (bold) f.bold = true;
  if (italic) f.italic = true;
  return f;
}

// Mostly Latin prose with a bold and an italic run; every fifth paragraph has Hebrew with digits,
// every seventh Arabic.
std::vector<canvas::FormattedText> paragraphs() {
  std::vector<canvas::FormattedText> out;
  for (std::size_t i = 0; i < kParagraphs; ++i) {
    canvas::FormattedText p;
    const auto add = [&](const std::string& text, const onestore::Format& f) {
      p.text += text;
      p.spans.push_back({p.text.size(), f});
    };
    add("Paragraph " + std::to_string(i) + " of the notes, where the quick brown fox jumps over the lazy dog ",
        format(false, false));
    add("and a bold phrase ", format(true, false));
    add("then italic words ", format(false, true));
    std::string tail = "that run on until the line wraps at the width of the outline.";
    if (i % 5 == 0) tail += " שלום עולם 123 עברית.";
    if (i % 7 == 0) tail += " مرحبا بالعالم.";
    add(tail, format(false, false));
    out.push_back(std::move(p));
  }
  return out;
}

void HarfBuzzAlone(benchmark::State& state) {
  const std::vector<canvas::FormattedText> texts = paragraphs();
  const auto faces = canvas::built_in_faces();
  hb_blob_t* blob =
      hb_blob_create(reinterpret_cast<const char*>(faces[0].bytes.data()), static_cast<unsigned>(faces[0].bytes.size()),
                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_font_set_scale(font, 11 * 64, 11 * 64);
  hb_buffer_t* buffer = hb_buffer_create();
  for (auto _ : state) {
    for (const auto& text : texts) {
      hb_buffer_reset(buffer);
      hb_buffer_add_utf8(buffer, text.text.data(), static_cast<int>(text.text.size()), 0,
                         static_cast<int>(text.text.size()));
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(font, buffer, nullptr, 0);
      unsigned count = 0;
      benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer, &count));
    }
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kParagraphs));
}
BENCHMARK(HarfBuzzAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0);

canvas::CanvasFonts& fonts() {
  static canvas::CanvasFonts fonts = canvas::register_font_substitutes();
  return fonts;
}

void LayOut2000(benchmark::State& state) {
  const std::vector<canvas::FormattedText> texts = paragraphs();
  canvas::CanvasFonts& f = fonts();
  std::size_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ui::evict_stale_text(f.text, f.generation + 2);
    state.ResumeTiming();
    for (const auto& text : texts) {
      auto laid = canvas::lay_out_text(f, text, {}, kWidth);
      if (!laid) {
        state.SkipWithError("a paragraph failed to lay out");
        return;
      }
      lines += laid->lines.size();
      benchmark::DoNotOptimize(laid);
    }
  }
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kParagraphs));
}
BENCHMARK(LayOut2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void RelayOutOneParagraph(benchmark::State& state) {
  std::vector<canvas::FormattedText> texts = paragraphs();
  canvas::CanvasFonts& f = fonts();
  std::vector<canvas::TextLayout> layouts;
  for (const auto& text : texts) layouts.push_back(*canvas::lay_out_text(f, text, {}, kWidth));
  std::vector<float> tops(kParagraphs);
  std::size_t edit = 0;
  for (auto _ : state) {
    canvas::FormattedText& text = texts[kParagraphs / 2];
    // Six letters in the middle of the paragraph's first run written anew: a text of the same length
    // that the cache of shaped segments has not seen.
    std::size_t n = ++edit;
    for (std::size_t i = 0; i < 6; ++i, n /= 26) text.text[30 + i] = static_cast<char>('a' + n % 26);
    auto laid = canvas::lay_out_text(f, text, {}, kWidth);
    if (!laid) {
      state.SkipWithError("the edited paragraph failed to lay out");
      return;
    }
    layouts[kParagraphs / 2] = std::move(*laid);
    float y = 0;
    for (std::size_t i = 0; i < kParagraphs; ++i) {
      tops[i] = y;
      const auto& last = layouts[i].lines.back();
      y += last.top + last.height;
    }
    benchmark::DoNotOptimize(tops.data());
  }
}
BENCHMARK(RelayOutOneParagraph)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return onestore::bench::run_with_ratio(argc, argv, "LayOut2000", "HarfBuzzAlone"); }
