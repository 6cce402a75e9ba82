// Adding large files to a stored page: AddContent/picture_and_attachment opens a one-page section (the
// section fixture's), inserts a paragraph holding a 10 MB picture and one holding a 10 MB attached file
// into the page's outline in one edit (apply_ops), and commits the section; opening the section and
// closing it (its arena wiped) are left out of the time.
//
// The baselines in the same run: Copy/checksum copies the same 20 MB once into a buffer allocated for
// the run and gives them the store's checksum, as any writer of new bytes must at least do (new bytes
// land in memory not touched before, as the image a commit appends to); Copy/checksum_warm copies into
// one buffer kept across runs, which leaves out the cost of touching new memory.
//
// Counters: "appended" is the bytes the commit added to the image, "payload" the bytes of the two files;
// the printed "bytes" ratio is appended / payload, which stays near 1 when each file is written once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/time_reporter.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/support/checksum.hpp"
#include "onestore/support/error.hpp"

namespace {

using namespace onestore;

constexpr std::size_t kFileSize = 10u << 20;
constexpr std::uint64_t kEditTime = 132670944000000000ull;

[[noreturn]] void give_up(const char* what, const std::string& error) {
  std::fprintf(stderr, "add_content: %s: %s\n", what, error.c_str());
  std::exit(1);
}

// Bytes no compressor or deduplication would shrink, behind the leading bytes of their format.
std::vector<std::uint8_t> file_bytes(std::string_view signature, std::uint64_t seed) {
  std::vector<std::uint8_t> out(kFileSize);
  std::uint64_t state = seed;
  for (std::size_t i = 0; i < out.size(); i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(out.data() + i, &state, std::min<std::size_t>(8, out.size() - i));
  }
  std::memcpy(out.data(), signature.data(), signature.size());
  return out;
}

struct Content {
  testing::SectionStore built;
  SharedBytes picture{file_bytes("\x89PNG\r\n\x1A\n", 1)};
  SharedBytes attachment{file_bytes("%PDF-1.7", 2)};
};

const Content& content() {
  static const Content* made = [] {
    testing::SectionSpec spec;
    spec.authors = {"Ann"};
    testing::PageSpec& page = spec.pages.emplace_back();
    page.title = "Files";
    page.outlines.emplace_back().paragraphs.emplace_back().runs.push_back({"Below: a picture and a file", {}, {}});
    return new Content{testing::build_section(spec)};
  }();
  return *made;
}

Edit add_files(const Content& c) {
  const testing::PageIds& page = c.built.pages.front();
  // Identities the page does not hold (its own run from n = 10 up).
  const auto id = [&](std::uint32_t n) { return ExGuid{page.space.guid, 200 + n}; };
  Image image;
  image.id = id(0);
  image.bytes = c.picture;
  image.size = Point{640, 480};
  PageParagraph with_picture;
  with_picture.id = id(1);
  with_picture.level = 1;  // a top paragraph of the outline
  with_picture.content = image;
  Attachment file;
  file.id = id(2);
  file.filename = "report.pdf";
  file.bytes = c.attachment;
  PageParagraph with_file;
  with_file.id = id(3);
  with_file.level = 1;
  with_file.content = file;
  return Edit{kEditTime, {op::Page{page.space, page_op::Insert{page.outlines.front(), std::nullopt,
                                                                {with_picture, with_file}}}}};
}

std::uint64_t image_size(const OpenSection& section) {
  std::uint64_t size = 0;
  for (const ImageSegment& segment : section.segments) size += segment.bytes.size();
  return size;
}

void AddContent(benchmark::State& state, int) {
  const Content& c = content();
  std::uint64_t appended = 0, payload = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto opened = open_section_image(std::make_shared<ClearArena>(), c.built.image);
    if (!opened) give_up("open", to_string(opened.error()));
    OpenSection section = std::move(*opened);
    const std::uint64_t before = image_size(section);
    const Edit edit = add_files(c);
    state.ResumeTiming();

    if (auto applied = apply_ops(section, "Ann", edit); !applied) give_up("apply", to_string(applied.error()));
    auto committed = commit_section(section);
    if (!committed || !*committed) give_up("commit", committed ? "nothing written" : to_string(committed.error()));

    state.PauseTiming();
    appended += image_size(section) - before;
    payload += c.picture.size() + c.attachment.size();
    { const OpenSection closed = std::move(section); }  // its arena is wiped outside the time
    state.ResumeTiming();
  }
  state.counters["appended"] = benchmark::Counter(static_cast<double>(appended), benchmark::Counter::kAvgIterations);
  state.counters["payload"] = benchmark::Counter(static_cast<double>(payload), benchmark::Counter::kAvgIterations);
  if (payload > 0) {
    std::printf("bytes (appended / payload): %.4f\n", static_cast<double>(appended) / static_cast<double>(payload));
  }
}

// `fresh`: into a buffer allocated for the run, as every write of new bytes lands in memory not touched
// before (the image the commit appends to); otherwise into one buffer kept warm across runs.
void Copy(benchmark::State& state, bool fresh) {
  const Content& c = content();
  const std::size_t size = c.picture.size() + c.attachment.size();
  std::unique_ptr<std::uint8_t[]> kept(new std::uint8_t[size]);
  std::memset(kept.get(), 0, size);
  for (auto _ : state) {
    std::unique_ptr<std::uint8_t[]> made(fresh ? new std::uint8_t[size] : nullptr);
    std::uint8_t* copy = fresh ? made.get() : kept.get();
    std::memcpy(copy, c.picture.view().data(), c.picture.size());
    std::memcpy(copy + c.picture.size(), c.attachment.view().data(), c.attachment.size());
    const std::uint32_t crc = store_crc_update(0xFFFFFFFFu, ByteView(copy, size), false) ^ 0xFFFFFFFFu;
    benchmark::DoNotOptimize(crc);
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(AddContent, picture_and_attachment, 0)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Copy, checksum, true)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Copy, checksum_warm, false)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratios(argc, argv,
                                          {{"AddContent/picture_and_attachment", "Copy/checksum"},
                                           {"AddContent/picture_and_attachment", "Copy/checksum_warm"}});
}
