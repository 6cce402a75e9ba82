// The outline layout over 2,000 paragraphs (numbered and bulleted lists at three levels, a 20 × 20 table
// of one paragraph per cell), against the text layout of the same paragraphs alone.
//
// TextAlone is the baseline: lay_out_text of every text paragraph (the table's cells included) at the
// width its paragraph layout gets. LayOutOutline is lay_out_outline of the whole outline: indents,
// numbering, markers (each shaped too), spacing, the table's cells walked and moved, tag columns. The
// toolkit's cache of shaped segments is emptied before each pass (outside the timing), so every pass
// shapes everything. The ratio of the two is printed after the runs.
//
// RelayoutAfterTyping is the editing case: one character typed into a paragraph in the middle of the
// outline, then the resumed walk lays out that paragraph alone and moves the rest.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/time_reporter.hpp"
#include "canvas/canvas.hpp"

namespace {

constexpr std::size_t kParagraphs = 2000;
constexpr float kWidth = 500;
constexpr std::size_t kTableSide = 20;

canvas::CanvasFonts& fonts() {
  static canvas::CanvasFonts fonts = canvas::register_font_substitutes();
  return fonts;
}

onestore::ExGuid next_id() {
  static std::uint32_t n = 0;
  onestore::ExGuid id;
  id.guid.bytes[0] = 0xB0;
  id.n = ++n;
  return id;
}

onestore::PageParagraph text(std::string content, std::uint32_t level) {
  onestore::PageParagraph p;
  p.id = next_id();
  p.level = level;
  onestore::Format f;
  f.font = "Calibri";
  f.font_size = 11;
  f.space_after = 2;
  p.content = onestore::TextObject{next_id(), std::nullopt, onestore::rich_text_with_format(std::move(content), f), {}};
  return p;
}

struct Page {
  onestore::Outline outline;
  canvas::Definitions definitions;
};

Page page() {
  Page out;
  out.outline.indents = {0, 18, 27, 27};
  const onestore::ExGuid numbers = next_id();
  onestore::kind::List numbered;
  numbered.format = std::string("\xEF\xBF\xBD") + std::string(1, '\0') + ".";
  out.definitions[numbers] = {numbered, {}};
  const onestore::ExGuid bullets = next_id();
  onestore::kind::List bulleted;
  bulleted.format = "\xE2\x80\xA2";
  out.definitions[bullets] = {bulleted, {}};
  for (std::size_t i = 0; i < kParagraphs; ++i) {
    const std::uint32_t level = 1 + static_cast<std::uint32_t>(i % 3);
    onestore::PageParagraph p = text("Paragraph " + std::to_string(i) +
                                         " of the notes, where the quick brown fox jumps over the lazy dog and runs on "
                                         "until the line wraps.",
                                     level);
    if (i % 4 == 1) p.lists = {numbers};
    if (i % 4 == 2) p.lists = {bullets};
    out.outline.paragraphs.push_back(std::move(p));
    if (i == kParagraphs / 4) {
      onestore::PageParagraph table;
      table.id = next_id();
      table.level = 1;
      onestore::Table t;
      t.id = next_id();
      t.columns.assign(kTableSide, onestore::TableColumn{40, false});
      for (std::size_t r = 0; r < kTableSide; ++r) {
        onestore::TableRow row;
        row.id = next_id();
        for (std::size_t c = 0; c < kTableSide; ++c) {
          onestore::TableCell cell;
          cell.id = next_id();
          cell.indents = {0, 0};
          cell.paragraphs.push_back(text(std::to_string(r * kTableSide + c), 1));
          row.cells.push_back(std::move(cell));
        }
        t.rows.push_back(std::move(row));
      }
      table.content = std::move(t);
      out.outline.paragraphs.push_back(std::move(table));
    }
  }
  return out;
}

const Page& shared_page() {
  static const Page p = page();
  return p;
}

void TextAlone(benchmark::State& state) {
  const Page& p = shared_page();
  canvas::CanvasFonts& f = fonts();
  // Each text paragraph at the width its paragraph layout gets: the walk's width less its indent.
  std::vector<std::pair<const canvas::FormattedText*, float>> texts;
  for (const auto& paragraph : p.outline.paragraphs) {
    if (const auto* t = std::get_if<onestore::TextObject>(&paragraph.content)) {
      texts.emplace_back(&t->text, kWidth - *canvas::level_indent(p.outline.indents, paragraph.level));
    } else {
      for (const auto& row : std::get<onestore::Table>(paragraph.content).rows) {
        for (const auto& cell : row.cells) {
          texts.emplace_back(&std::get<onestore::TextObject>(cell.paragraphs[0].content).text, 40.0f);
        }
      }
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    ui::evict_stale_text(f.text, f.generation + 2);
    state.ResumeTiming();
    for (const auto& [text, width] : texts) {
      auto laid = canvas::lay_out_text(f, *text, {}, width);
      if (!laid) {
        state.SkipWithError("a paragraph failed to lay out");
        return;
      }
      benchmark::DoNotOptimize(laid);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(TextAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void LayOutOutline(benchmark::State& state) {
  const Page& p = shared_page();
  canvas::CanvasFonts& f = fonts();
  const canvas::LayoutContext context{f, nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    ui::evict_stale_text(f.text, f.generation + 2);
    state.ResumeTiming();
    auto layout = canvas::lay_out_outline(p.outline, context, p.definitions, kWidth);
    if (!layout) {
      state.SkipWithError("the outline failed to lay out");
      return;
    }
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(LayOutOutline)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void RelayoutAfterTyping(benchmark::State& state) {
  Page p = page();
  canvas::CanvasFonts& f = fonts();
  const canvas::LayoutContext context{f, nullptr};
  auto layout = canvas::lay_out_outline(p.outline, context, p.definitions, kWidth);
  if (!layout) {
    state.SkipWithError("the outline failed to lay out");
    return;
  }
  const std::size_t at = kParagraphs / 2 + 3;  // a plain paragraph
  const onestore::PageParagraph original = p.outline.paragraphs[at];
  std::size_t typed = 0;
  for (auto _ : state) {
    onestore::PageParagraph changed = original;
    auto& object = std::get<onestore::TextObject>(changed.content);
    // One character typed into the paragraph as first laid out; the five letters after it encode the
    // iteration, so the shaped-segment cache has not seen the text.
    std::size_t n = typed++;
    object.text.text.insert(20, 1, 'x');
    for (std::size_t i = 0; i < 5; ++i, n /= 26) object.text.text[21 + i] = static_cast<char>('a' + n % 26);
    object.text.spans.back().end = object.text.text.size();
    const canvas::DocumentSplice splice{{changed}, canvas::container::Top{}, at, at + 1, {}};
    const canvas::Relayout change{p.outline.paragraphs, &splice, {}, at, at + 1, p.outline.indents, false, kWidth};
    auto relaid = canvas::relayout_outline(std::move(*layout), change, context, p.definitions,
                                           canvas::ParagraphStrategy::Reuse);
    if (!relaid) {
      state.SkipWithError("the relayout failed");
      return;
    }
    *layout = std::move(*relaid);
    p.outline.paragraphs[at] = std::move(changed);
  }
}
BENCHMARK(RelayoutAfterTyping)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return onestore::bench::run_with_ratio(argc, argv, "LayOutOutline", "TextAlone"); }
