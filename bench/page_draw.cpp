// The primitives of one viewport of a long page, against the text layout of the paragraphs that
// viewport shows.
//
// The page is one outline of 2,000 paragraphs (every third bulleted, every fifth with a note tag) with
// 50 pictures among them, opened in the editor and laid out once. PagePrimitives is draw_page_content
// for a viewport of 1,000 points in the middle of the page: every object and outline is walked, the
// outline's items outside the viewport are culled, the visible ones become text, marker, tag and picture
// primitives. VisibleText is the baseline: lay_out_text of the same visible paragraphs at their widths,
// with the toolkit's cache of shaped segments emptied before each pass (outside the timing) so that
// every pass shapes them. The ratio of the two is printed after the runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/time_reporter.hpp"
#include "canvas/canvas.hpp"
#include "canvas/gpu/page/page_drawing.hpp"

namespace {

constexpr std::size_t kParagraphs = 2000;
constexpr std::size_t kPictures = 50;
constexpr float kViewportHeight = 1000;

canvas::CanvasFonts& fonts() {
  static canvas::CanvasFonts fonts = canvas::register_font_substitutes();
  return fonts;
}

onestore::ExGuid next_id() {
  static std::uint32_t n = 0;
  onestore::ExGuid id;
  id.guid.bytes[0] = 0xD7;
  id.n = ++n;
  return id;
}

onestore::PageParagraph text(std::string content) {
  onestore::PageParagraph p;
  p.id = next_id();
  p.level = 1;
  onestore::Format f;
  f.font = "Calibri";
  f.font_size = 11;
  p.content = onestore::TextObject{next_id(), std::nullopt, onestore::rich_text_with_format(std::move(content), f), {}};
  return p;
}

struct Bench {
  canvas::PageEditor editor;
  canvas::PagePictures pictures;
  float top = 0;
  float bottom = 0;
  // The visible paragraphs' texts and widths.
  std::vector<std::pair<canvas::FormattedText, float>> visible;
};

Bench make_bench() {
  onestore::Page page;
  page.title = "Long page";
  page.created = 134247456000000000ull;
  const onestore::ExGuid bullets = next_id(), tag = next_id();
  onestore::kind::List bulleted;
  bulleted.format = "\xE2\x80\xA2";
  page.definitions[bullets] = {bulleted, {}};
  onestore::kind::TagDefinition star;
  star.shape = 13;
  star.label = "Important";
  page.definitions[tag] = {star, {}};
  onestore::Outline outline;
  outline.id = next_id();
  outline.layout.x = 36;
  outline.layout.y = 86;
  outline.layout.max_width = 500;
  outline.indents = {18, 0, 27, 27};
  std::vector<onestore::ExGuid> picture_ids;
  for (std::size_t i = 0; i < kParagraphs; ++i) {
    onestore::PageParagraph p = text("Paragraph " + std::to_string(i) +
                                     " of the notes, where the quick brown fox jumps over the lazy dog and runs on "
                                     "until the line wraps.");
    if (i % 3 == 1) p.lists = {bullets};
    if (i % 5 == 0) {
      onestore::Tag t;
      t.definition = tag;
      p.tags = {t};
    }
    outline.paragraphs.push_back(std::move(p));
    if (i % (kParagraphs / kPictures) == kParagraphs / kPictures / 2) {
      onestore::PageParagraph picture;
      picture.id = next_id();
      picture.level = 1;
      onestore::Image image;
      image.id = next_id();
      image.layout.max_width = 160;
      image.layout.max_height = 90;
      image.size = onestore::Point{160, 90};
      picture_ids.push_back(image.id);
      picture.content = std::move(image);
      outline.paragraphs.push_back(std::move(picture));
    }
  }
  page.objects.push_back(std::move(outline));
  const canvas::LayoutContext context{fonts(), nullptr};
  auto editor = canvas::open_page(std::move(page), context);
  if (!editor) {
    std::fprintf(stderr, "the page does not open: %s\n", canvas::display_text(editor.error()).c_str());
    std::exit(1);
  }
  Bench b{std::move(*editor), {}, 0, 0, {}};
  std::vector<std::uint8_t> pixels(64 * 36 * 4, 200);
  const draw::RgbaImage image = draw::rgba_image_buffer(64, 36, std::move(pixels)).value();
  for (const onestore::ExGuid& id : picture_ids) {
    b.pictures.pictures[id].decoded = canvas::PagePicture::Decoded{image, image.width(), image.height()};
  }
  const canvas::EditableOutline& laid = b.editor.outlines.front();
  b.top = laid.y.value_or(0) + laid.layout.height / 2;
  b.bottom = b.top + kViewportHeight;
  const float oy = laid.y.value_or(0);
  for (const canvas::ParagraphLayout& p : laid.layout.paragraphs) {
    const float top = oy + p.y, bottom = top + canvas::last_line_bottom(p.text_layout);
    if (bottom < b.top || top > b.bottom) continue;
    b.visible.emplace_back(p.text.text, p.laid_out_for);
  }
  return b;
}

Bench& shared_bench() {
  static Bench b = make_bench();
  return b;
}

const canvas::ThemeColors kTheme{{1, 1, 1, 1}, {0, 0, 0, 1}};

void PagePrimitives(benchmark::State& state) {
  Bench& b = shared_bench();
  canvas::PageView view;
  view.pictures = &b.pictures;
  const auto drawing = canvas::viewport_outline_drawing(view, kTheme, b.top, b.bottom);
  std::vector<draw::RenderPrimitive> out;
  std::size_t count = 0;
  for (auto _ : state) {
    out.clear();
    auto drawn = canvas::draw_page_content(view, out, {0, 0}, &b.editor, std::nullopt, kTheme, drawing);
    if (!drawn) {
      state.SkipWithError("the page failed to draw");
      return;
    }
    count = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["primitives"] = static_cast<double>(count);
}
BENCHMARK(PagePrimitives)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void VisibleText(benchmark::State& state) {
  Bench& b = shared_bench();
  canvas::CanvasFonts& f = fonts();
  for (auto _ : state) {
    state.PauseTiming();
    ui::evict_stale_text(f.text, f.generation + 2);
    state.ResumeTiming();
    for (const auto& [content, width] : b.visible) {
      auto laid = canvas::lay_out_text(f, content, {}, width);
      if (!laid) {
        state.SkipWithError("a paragraph failed to lay out");
        return;
      }
      benchmark::DoNotOptimize(laid);
    }
  }
  state.counters["paragraphs"] = static_cast<double>(b.visible.size());
}
BENCHMARK(VisibleText)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return onestore::bench::run_with_ratio(argc, argv, "PagePrimitives", "VisibleText"); }
