// Snapshots: pixels read back with their rows' padding dropped (headless, and from a target drawn like
// the window's frame), PNGs that decode to the same pixels, files that are replaced whole or not at all,
// and the names and threads of frame dumps.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "draw/picture/decoder.hpp"
#include "draw/render/gpu/tests/gpu_fixture.hpp"
#include "draw/render/gpu/tests/test_window.hpp"
#include "quillmere/surface/snapshot.hpp"

namespace quillmere {
namespace {
namespace snapshot_test {

namespace gpu = draw::gpu;
namespace fs = std::filesystem;

// A folder of the test's own, removed with everything in it.
struct Scratch {
  fs::path folder;
  Scratch() {
    std::string name = (fs::temp_directory_path() / "quillmere-snapshot-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    folder = name;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// Every byte differs from its neighbours in the row and in the rows above and below, so a wrong row
// length or a kept padding shows.
RgbaImage pattern(std::uint32_t width, std::uint32_t height, std::uint8_t seed = 0) {
  RgbaImage image{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      image.pixels.push_back(static_cast<std::uint8_t>(x + seed));
      image.pixels.push_back(static_cast<std::uint8_t>(y * 7 + seed));
      image.pixels.push_back(static_cast<std::uint8_t>(x * 3 + y * 11));
      image.pixels.push_back(static_cast<std::uint8_t>(255 - x - y));
    }
  }
  return image;
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> decoded(std::span<const std::uint8_t> png) {
  auto decoder = draw::open_image_decoder(png);
  if (!decoder) return {};
  auto pixels = std::move(*decoder).decode_rgba8();
  return pixels ? std::move(*pixels) : std::vector<std::uint8_t>{};
}

// A surface of the shared headless device: readback needs only its device, queue, size and format.
CanvasSurface headless_surface(SurfaceSize size, gpu::TextureFormat format) {
  const gpu::Device& device = draw::testing::test_device();
  CanvasSurface surface;
  surface.device = device;
  surface.queue = device.queue();
  surface.size = size;
  surface.config.format = format;
  surface.config.width = size.width;
  surface.config.height = size.height;
  return surface;
}

TEST(SnapshotReadback, DropsThePaddingOfEachRow) {
  struct Case {
    std::uint32_t width, height, padded;
  };
  // 64 pixels fill 256 bytes exactly; 100 make 400-byte rows padded to 512.
  for (const Case& c : {Case{64, 3, 256}, Case{100, 4, 512}, Case{3, 5, 256}, Case{65, 2, 512}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(padded_row_bytes(c.width), c.padded);
    const CanvasSurface surface = headless_surface({c.width, c.height}, gpu::TextureFormat::Rgba8Unorm);
    const RgbaImage written = pattern(c.width, c.height);
    gpu::Texture texture = surface.device.create_texture(
        {.label = "pattern", .size = {c.width, c.height, 1}, .mip_level_count = 1, .sample_count = 1,
         .format = gpu::TextureFormat::Rgba8Unorm,
         .usage = gpu::texture_usage::kCopyDst | gpu::texture_usage::kCopySrc | gpu::texture_usage::kRenderAttachment});
    surface.queue.write_texture({.texture = texture, .mip_level = 0, .origin = {}}, written.pixels,
                                {.offset = 0, .bytes_per_row = 4 * c.width, .rows_per_image = c.height},
                                {c.width, c.height, 1});
    gpu::TextureView view = texture.create_view();
    const auto read = snapshot_readback(surface, {std::move(texture), std::move(view)});
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->width, c.width);
    EXPECT_EQ(read->height, c.height);
    ASSERT_EQ(read->pixels.size(), std::size_t{4} * c.width * c.height);
    EXPECT_EQ(read->pixels, written.pixels);
  }
}

// The target stands in for the window's frame: the surface's format (a linear grey of 0.5 is stored
// sRGB-encoded as 188) and size, drawable and copyable.
TEST(SnapshotTarget, TakesTheWindowsFormatAndSize) {
  auto window = draw::testing::TestWindow::open(100, 30);
  ASSERT_TRUE(window) << window.error();
  ::testing::internal::CaptureStderr();
  auto canvas = create_canvas_surface(window->native(), 100, 30, false);
  (void)::testing::internal::GetCapturedStderr();  // the adapter line
  ASSERT_TRUE(canvas) << canvas.error();
  ASSERT_EQ(canvas->config.format, gpu::TextureFormat::Rgba8UnormSrgb);
  SnapshotTarget target = create_snapshot_target(*canvas);
  EXPECT_EQ(target.texture.label(), "Snapshot");
  EXPECT_EQ(target.texture.format(), canvas->config.format);
  gpu::CommandEncoder encoder = canvas->device.create_command_encoder();
  gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = "clear",
       .color_attachments = {{.view = target.view, .resolve_target = {}, .clear = gpu::Color{0.5, 0.5, 0.5, 1}, .store = gpu::StoreOp::Store}}});
  pass.end();
  canvas->queue.submit(encoder.finish());
  const auto read = snapshot_readback(*canvas, std::move(target));
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->width, 100u);
  ASSERT_EQ(read->height, 30u);
  for (std::size_t at = 0; at < read->pixels.size(); at += 4) {
    ASSERT_NEAR(read->pixels[at], 188, 1) << at / 4;
    ASSERT_NEAR(read->pixels[at + 1], 188, 1) << at / 4;
    ASSERT_NEAR(read->pixels[at + 2], 188, 1) << at / 4;
    ASSERT_EQ(read->pixels[at + 3], 255) << at / 4;
  }
}

TEST(EncodePng, DecodesToTheSamePixels) {
  for (const RgbaImage& image : {pattern(1, 1), pattern(5, 3), pattern(100, 2)}) {
    const auto png = encode_png(image);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(decoded(*png), image.pixels) << image.width << " x " << image.height;
  }
}

TEST(EncodePng, RefusesPixelsOfAnotherSize) {
  RgbaImage image = pattern(4, 4);
  image.pixels.pop_back();
  const auto png = encode_png(image);
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error(), "A snapshot of 4 x 4 pixels holds 63 bytes");
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNoPartialBehind) {
  Scratch scratch;
  const fs::path path = scratch.folder / "shot.png";
  for (std::uint8_t seed : {0, 1}) {
    const RgbaImage image = pattern(6, 4, seed);
    ASSERT_TRUE(write_file_atomically(path, image));
    EXPECT_EQ(decoded(read_file(path)), image.pixels);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.folder), fs::directory_iterator()), 1);
}

// The partial file's place is taken by a folder, so writing it fails: the error names it, and the
// target keeps what it held.
TEST(WriteFileAtomically, WritesBesideTheTargetUnderTheExtensionPartial) {
  struct Case {
    const char* target;
    const char* partial;
  };
  for (const Case& c : {Case{"shot.png", "shot.partial"}, Case{"shot", "shot.partial"},
                        Case{"001234.50.png", "001234.50.partial"}}) {
    SCOPED_TRACE(c.target);
    Scratch scratch;
    const fs::path target = scratch.folder / c.target;
    { std::ofstream(target) << "old"; }
    fs::create_directory(scratch.folder / c.partial);
    const auto written = write_file_atomically(target, pattern(2, 2));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Writing " + (scratch.folder / c.partial).string() + " failed: Is a directory");
    EXPECT_EQ(read_file(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  }
}

TEST(WriteFileAtomically, FailsInAMissingFolderWithoutMakingIt) {
  Scratch scratch;
  const fs::path missing = scratch.folder / "missing";
  const auto written = write_file_atomically(missing / "shot.png", pattern(2, 2));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Writing " + (missing / "shot.partial").string() + " failed: No such file or directory");
  EXPECT_FALSE(fs::exists(missing));
}

// A reader opening the file while it is rewritten over and over finds one whole picture or the other.
TEST(WriteFileAtomically, AReaderSeesTheOldFileOrTheNewOne) {
  Scratch scratch;
  const fs::path path = scratch.folder / "shot.png";
  const RgbaImage images[] = {pattern(64, 64, 0), pattern(64, 64, 9)};
  const std::vector<std::uint8_t> files[] = {*encode_png(images[0]), *encode_png(images[1])};
  ASSERT_TRUE(write_file_atomically(path, images[0]));
  std::atomic<bool> writing = true;
  std::atomic<int> reads = 0, torn = 0;
  std::thread reader([&] {
    while (writing) {
      const auto bytes = read_file(path);
      ++reads;
      if (bytes != files[0] && bytes != files[1]) ++torn;
    }
  });
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(write_file_atomically(path, images[round % 2 == 0 ? 1 : 0]));
  }
  writing = false;
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0);
}

TEST(FrameDump, FileNameHasNineCharactersAndTwoDecimals) {
  struct Case {
    double milliseconds;
    const char* name;
  };
  for (const Case& c : {Case{1234.5, "001234.50.png"}, Case{0, "000000.00.png"}, Case{16.667, "000016.67.png"},
                        Case{999999.99, "999999.99.png"}, Case{1234567.25, "1234567.25.png"}}) {
    EXPECT_EQ(dump_file_name(c.milliseconds), c.name) << c.milliseconds;
  }
}


}  // namespace snapshot_test
}  // namespace
}  // namespace quillmere
