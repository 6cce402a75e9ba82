// Opening a page for the view: a stored page of 500 paragraphs (five outlines of 100, as the section
// fixture writes them) of which 460 are two-run texts and 40, spread over the outlines, each hold a
// 1,024 × 768 PNG picture, written once per process.
//
// PageModel is the baseline: open_page_model of that page from the open section, the model every
// opening starts from. PageView is open_page_view of the same page model (a fresh copy each iteration,
// made outside the timing): the editor with its outlines laid out, and the picture set, each picture
// measured from its header (the pictures carry a header only: nothing is decoded). PageEditor is
// open_page alone and PictureSet load_page_pictures alone, so that the picture set's share shows. The ratio of PageView's time to PageModel's
// is printed after the runs (aim: at most 1.5).
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/stored_page.hpp"
#include "bench/time_reporter.hpp"
#include "canvas/canvas.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"

namespace {

constexpr std::size_t kParagraphs = 500;
constexpr std::size_t kPictures = 40;

canvas::CanvasFonts& fonts() {
  static canvas::CanvasFonts fonts = canvas::register_font_substitutes();
  return fonts;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}
// A PNG of its signature, header, a token of image data and its end: its size reads, its pixels do not.
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", {0x78, 0x9C});  // a token: the header reader stops at the first image data
  chunk(out, "IEND", {});
  return out;
}

struct Fixture {
  std::unique_ptr<onestore::OpenSection> section;
  onestore::ExGuid page;
  onestore::Page model;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    onestore::testing::SectionSpec spec = onestore::bench::long_page_spec(kParagraphs);
    const std::vector<std::uint8_t> png = png_header(1024, 768);
    std::size_t placed = 0;
    for (std::size_t i = 0; i < kParagraphs && placed < kPictures; i += kParagraphs / kPictures, ++placed) {
      auto& outline = spec.pages[0].outlines[i / onestore::bench::kStoredPerOutline];
      onestore::testing::PictureSpec picture;
      picture.filename = "picture" + std::to_string(placed);
      picture.extension = ".png";
      picture.bytes = png;
      picture.width = 6.0f;
      picture.height = 4.5f;
      // A paragraph holds one content object: the picture takes the place of the text.
      auto& paragraph = outline.paragraphs[i % onestore::bench::kStoredPerOutline];
      paragraph.runs.clear();
      paragraph.picture = picture;
    }
    onestore::testing::SectionStore built = onestore::testing::build_section(spec);
    auto opened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(built.image));
    if (!opened) onestore::bench::give_up("open_section_image", opened.error());
    Fixture out;
    out.section = std::make_unique<onestore::OpenSection>(std::move(*opened));
    auto pages = onestore::list_pages(*out.section);
    if (!pages || pages->empty()) {
      std::fprintf(stderr, "the section lists no page\n");
      std::exit(1);
    }
    out.page = pages->front().page;
    auto model = onestore::open_page_model(*out.section, out.page);
    if (!model) onestore::bench::give_up("open_page_model", model.error());
    out.model = std::move(*model);
    const canvas::LayoutContext context{fonts(), nullptr};
    auto view = canvas::open_page_view(out.model, context);
    if (!view) {
      std::fprintf(stderr, "open_page_view: %s\n", canvas::display_text(view.error()).c_str());
      std::exit(1);
    }
    std::printf("page of %zu paragraphs: %zu pictures in its set, %zu editable outlines\n", kParagraphs,
                view->pictures.pictures.size(), view->editor.outlines.size());
    if (view->pictures.pictures.size() != kPictures) {
      std::fprintf(stderr, "expected %zu pictures in the set\n", kPictures);
      std::exit(1);
    }
    return out;
  }();
  return f;
}

void PageModel(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    auto model = onestore::open_page_model(*f.section, f.page);
    if (!model) onestore::bench::give_up("open_page_model", model.error());
    benchmark::DoNotOptimize(model->objects.data());
  }
}
BENCHMARK(PageModel)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", onestore::bench::least);

template <class Open>
void opening(benchmark::State& state, Open&& open) {
  const Fixture& f = fixture();
  const canvas::LayoutContext context{fonts(), nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    onestore::Page copy = f.model;
    state.ResumeTiming();
    auto opened = open(std::move(copy), context);
    if (!opened) {
      state.SkipWithError("the page does not open");
      return;
    }
    benchmark::DoNotOptimize(&*opened);
  }
}

void PageView(benchmark::State& state) { opening(state, canvas::open_page_view); }
BENCHMARK(PageView)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", onestore::bench::least);

// The picture set alone, over the opened editor's objects: 40 headers read, nothing copied.
void PictureSet(benchmark::State& state) {
  const Fixture& f = fixture();
  const canvas::LayoutContext context{fonts(), nullptr};
  const auto opened = canvas::open_page_view(f.model, context);
  for (auto _ : state) {
    auto set = canvas::load_page_pictures(opened->editor.objects, &opened->editor);
    benchmark::DoNotOptimize(&*set);
  }
}
BENCHMARK(PictureSet)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", onestore::bench::least);

void PageEditor(benchmark::State& state) { opening(state, canvas::open_page); }
BENCHMARK(PageEditor)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", onestore::bench::least);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratios(argc, argv, {{"PageView", "PageModel"}, {"PageView", "PageEditor"}, {"PictureSet", "PageModel"}});
}
