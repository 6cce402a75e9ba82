// Writing a 20-sheet PDF document of mixed text, vector shapes and 10 pictures with the PDF writer,
// against compressing the same content streams with zlib alone (level 6) in the same run.
//
// WriteDocument is write_pdf_document over the sheets: content streams, subset fonts, images (opaque
// pictures as JPEG) and the cross-reference table. CompressContents, the baseline: the uncompressed
// content streams of that document (read back from one written copy before the runs), each
// compressed with compress2 at level 6. The ratio WriteDocument / CompressContents is printed after
// the runs (aim: at most 3).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "bench/time_reporter.hpp"
#include "draw/render/pdf/pdf.hpp"
#include "ui/text/text_context.hpp"

namespace {

using namespace draw;

constexpr int kSheets = 20;
constexpr int kPictures = 10;
constexpr int kLines = 40;

RgbaImage picture(std::uint32_t seed) {
  constexpr std::uint32_t kSide = 256;
  std::vector<std::uint8_t> bytes(kSide * kSide * 4);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      std::uint8_t* p = &bytes[(y * kSide + x) * 4];
      p[0] = static_cast<std::uint8_t>(x + seed * 17);
      p[1] = static_cast<std::uint8_t>(y * 2 + seed);
      p[2] = static_cast<std::uint8_t>((x ^ y) + seed * 5);
      p[3] = 255;
    }
  }
  return rgba_image_buffer(kSide, kSide, std::move(bytes)).value();
}

const std::vector<PdfPage>& sheets() {
  static const std::vector<PdfPage> made = [] {
    ui::TextContext text = ui::new_text_context();
    std::vector<RgbaImage> pictures;
    for (int i = 0; i < kPictures; ++i) pictures.push_back(picture(static_cast<std::uint32_t>(i)));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<PdfPage> pages;
    for (int sheet = 0; sheet < kSheets; ++sheet) {
      RenderLayer layer;
      for (int line = 0; line < kLines; ++line) {
        const std::string content = "Sheet " + std::to_string(sheet) + ", line " + std::to_string(line) +
                                    ": the office's fluffy waffles, measured and drawn again";
        layer.primitives.push_back(primitive::Text{ui::ui_shape_text(text, content, line % 7 == 0, line % 5 == 0,
                                                                     std::nullopt, 1, 11),
                                                   {50, 60 + 17.0f * static_cast<float>(line)},
                                                   {0.02f, 0.02f, 0.03f, 1},
                                                   {}});
      }
      for (int shape = 0; shape < 60; ++shape) {
        const float x = 40 + 500 * unit(random), y = 40 + 740 * unit(random);
        const LinearRgba colour{unit(random), unit(random), unit(random), shape % 4 == 0 ? 0.5f : 1};
        switch (shape % 5) {
          case 0: layer.primitives.push_back(primitive::Rect{{x, y, x + 30, y + 12}, colour}); break;
          case 1:
            layer.primitives.push_back(
                primitive::Box{primitive::BoxStyle::Outline, 1, {x, y, x + 40, y + 20}, 4, 4, colour});
            break;
          case 2: layer.primitives.push_back(primitive::Line{{x, y}, {x + 60, y + 5}, 1.5f, colour, true}); break;
          case 3:
            layer.primitives.push_back(primitive::Path{primitive::PathStyle::Fill, 0,
                                                       "M0 10 C0 0 20 0 20 10 Q10 20 0 10 Z", {x, y}, colour, colour});
            break;
          default: layer.primitives.push_back(primitive::Taper{{x, y}, {x + 50, y + 30}, 2, 6, colour, true});
        }
      }
      if (sheet % 2 == 0) {
        layer.primitives.push_back(primitive::Picture{pictures[static_cast<std::size_t>(sheet / 2 % kPictures)],
                                                      {300, 600, 500, 800}});
      }
      pages.push_back({{std::move(layer)}, 595, 842});
    }
    return pages;
  }();
  return made;
}

// The document's content streams, uncompressed.
const std::vector<std::string>& contents() {
  static const std::vector<std::string> read = [] {
    const auto file = write_pdf_document("Bench", sheets()).value();
    const std::string text(file.begin(), file.end());
    std::vector<std::string> out;
    const std::regex page("/Contents (\\d+) 0 R");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), page); it != std::sregex_iterator(); ++it) {
      const std::string head = "\n" + (*it)[1].str() + " 0 obj\n";
      const auto start = text.find("stream\n", text.find(head)) + 7;
      const auto end = text.find("\nendstream", start);
      std::string data(1 << 22, '\0');
      uLongf size = data.size();
      if (uncompress(reinterpret_cast<Bytef*>(data.data()), &size,
                     reinterpret_cast<const Bytef*>(text.data() + start), end - start) != Z_OK) {
        std::abort();  // the writer's own stream
      }
      data.resize(size);
      out.push_back(std::move(data));
    }
    return out;
  }();
  return read;
}

void WriteDocument(benchmark::State& state) {
  const auto& pages = sheets();
  for (auto _ : state) {
    auto file = write_pdf_document("Bench", pages);
    benchmark::DoNotOptimize(file);
  }
}
BENCHMARK(WriteDocument)->Unit(benchmark::kMillisecond);

void CompressContents(benchmark::State& state) {
  const auto& streams = contents();
  std::size_t bytes = 0;
  for (const std::string& s : streams) bytes += s.size();
  state.counters["content_bytes"] = static_cast<double>(bytes);
  for (auto _ : state) {
    for (const std::string& s : streams) {
      std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(s.size())));
      uLongf size = out.size();
      compress2(out.data(), &size, reinterpret_cast<const Bytef*>(s.data()), static_cast<uLong>(s.size()), 6);
      benchmark::DoNotOptimize(out);
    }
  }
}
BENCHMARK(CompressContents)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return onestore::bench::run_with_ratio(argc, argv, "WriteDocument", "CompressContents"); }
