#include "draw/render/gpu/program_cache.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "draw/render/gpu/frame_passes.hpp"
#include "draw/render/gpu/resources.hpp"
#include "draw/render/gpu/tests/gpu_fixture.hpp"

namespace draw {
namespace {
namespace program_cache_test {

namespace fs = std::filesystem;
namespace cache = gpu::program_cache;

constexpr std::uint32_t kSize = 32;

struct Drawn {
  testing::Image image;
  std::size_t from_folder = 0;
};

// A device of its own (so that no program is shared with an earlier draw) keeping its programs in
// `folder`, drawing a rounded box and a dashed one.
Drawn draw_with(const fs::path& folder) {
  auto device = gpu::Device::create_headless();
  EXPECT_TRUE(device.has_value());
  if (!device) return {};
  device->keep_programs_in(folder);
  GpuResources r = create_draw_pipeline(*device, device->queue(), gpu::TextureFormat::Rgba8Unorm);
  write_white_texel(r);
  const float uv = white_texel_uv(r.atlas.width());
  std::vector<DrawVertex> vertices =
      testing::shape_quad({2, 2, 30, 14}, kSize, kSize, {0.2f, 0.5f, 0.9f, 1}, {uv, uv, uv, uv}, {14, 6, 4, 4}, 0, 0);
  const std::vector<DrawVertex> dashed =
      testing::shape_quad({2, 18, 30, 30}, kSize, kSize, {0.8f, 0.3f, 0.1f, 1}, {uv, uv, uv, uv}, {14, 6, 3, 3}, -1.5f, 0);
  vertices.insert(vertices.end(), dashed.begin(), dashed.end());
  const DrawCall call{.kind = DrawKind::Atlas, .key = 0, .first_vertex = 0,
                      .end_vertex = static_cast<std::uint32_t>(vertices.size()), .scissor_x = 0, .scissor_y = 0,
                      .scissor_width = kSize, .scissor_height = kSize};
  const gpu::Texture target = device->create_texture(
      {.label = "test target",
       .size = {kSize, kSize, 1},
       .format = gpu::TextureFormat::Rgba8Unorm,
       .usage = gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kCopySrc | gpu::texture_usage::kTextureBinding});
  submit_frame(r, {.vertices = vertices, .layer_draw_lists = {}, .draw_list = std::span(&call, 1), .pictures = {}},
               target.create_view(), {kSize, kSize}, {1, 1, 1, 1});
  return {testing::read_back(*device, target), device->programs_from_folder()};
}

std::vector<fs::path> kept_files(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

std::vector<std::uint8_t> bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ProgramCache : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("program_cache_test." + std::to_string(::getpid()));
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(ProgramCache, ARunTakesTheProgramsTheRunBeforeKept) {
  const Drawn compiled = draw_with(folder_ / "programs");
  if (!fs::exists(folder_ / "programs")) GTEST_SKIP() << "the driver offers no program binaries";
  EXPECT_EQ(compiled.from_folder, 0u);
  const std::size_t kept = kept_files(folder_ / "programs").size();
  EXPECT_GE(kept, 1u);
  const Drawn loaded = draw_with(folder_ / "programs");
  EXPECT_EQ(loaded.from_folder, kept);
  EXPECT_EQ(loaded.image.rgba, compiled.image.rgba);
}

// Every kept file spoilt the same way: each program is compiled again, draws what the compiled one drew,
// and its file is written anew for the run after (but where a folder or FIFO stands in its place).
TEST_F(ProgramCache, ASpoiltFileIsCompiledOverAndDrawsTheSame) {
  const fs::path reference_folder = folder_ / "reference";
  const Drawn compiled = draw_with(reference_folder);
  if (!fs::exists(reference_folder)) GTEST_SKIP() << "the driver offers no program binaries";
  using Spoil = std::function<void(const fs::path&)>;
  const auto edit = [](std::function<void(cache::Entry&)> change) {
    return [change](const fs::path& file) {
      auto entry = cache::decode(bytes_of(file));
      ASSERT_TRUE(entry.has_value());
      change(*entry);
      write(file, cache::encode(*entry));
    };
  };
  struct Case {
    const char* name;
    Spoil spoil;
    bool healed;  // the next run takes the file again
  };
  const Case cases[] = {
      {"empty", [](const fs::path& f) { write(f, {}); }, true},
      {"cut in half", [](const fs::path& f) { auto b = bytes_of(f); b.resize(b.size() / 2); write(f, b); }, true},
      {"one byte of the binary flipped", [](const fs::path& f) { auto b = bytes_of(f); b.back() ^= 0x40; write(f, b); }, true},
      {"random bytes",
       [](const fs::path& f) {
         std::mt19937 random(7);
         std::vector<std::uint8_t> b(bytes_of(f).size());
         for (std::uint8_t& byte : b) byte = static_cast<std::uint8_t>(random());
         write(f, b);
       },
       true},
      {"garbage binary under a good checksum",
       edit([](cache::Entry& e) { for (std::size_t i = 0; i < e.binary.size(); i += 3) e.binary[i] ^= 0x5a; }), true},
      {"another driver's", edit([](cache::Entry& e) { e.driver = "Other vendor\nOther GPU\nOpenGL ES 3.2\n3.20"; }), true},
      {"another format", edit([](cache::Entry& e) { e.format ^= 0x1234; }), true},
      {"other texts", edit([](cache::Entry& e) { e.texts ^= 1; }), true},
      {"a folder", [](const fs::path& f) { fs::remove(f); fs::create_directory(f); }, false},
      {"a FIFO", [](const fs::path& f) { fs::remove(f); ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = folder_ / "spoilt";
    fs::remove_all(folder);
    fs::copy(reference_folder, folder);
    const std::vector<fs::path> files = kept_files(folder);
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) c.spoil(file);
    const Drawn spoilt = draw_with(folder);
    EXPECT_EQ(spoilt.from_folder, 0u);
    EXPECT_EQ(spoilt.image.rgba, compiled.image.rgba);
    EXPECT_EQ(draw_with(folder).from_folder, c.healed ? files.size() : 0u);
  }
}

// A folder that cannot be made costs only the compiling.
TEST_F(ProgramCache, AFolderThatCannotBeMadeKeepsNothing) {
  const Drawn compiled = draw_with(folder_ / "reference");
  fs::create_directories(folder_);
  write(folder_ / "file", {1, 2, 3});
  const Drawn drawn = draw_with(folder_ / "file" / "programs");
  EXPECT_EQ(drawn.from_folder, 0u);
  EXPECT_EQ(drawn.image.rgba, compiled.image.rgba);
  EXPECT_EQ(bytes_of(folder_ / "file"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ProgramCacheFile, ReadsBackWhatItWritesAndNothingElse) {
  const cache::Entry entry{.driver = "Vendor\nRenderer\nOpenGL ES 3.0\n3.00", .texts = 0x0123456789abcdefull,
                           .format = 0x8740, .binary = {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  const std::vector<std::uint8_t> bytes = cache::encode(entry);
  const auto read = cache::decode(bytes);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->driver, entry.driver);
  EXPECT_EQ(read->texts, entry.texts);
  EXPECT_EQ(read->format, entry.format);
  EXPECT_EQ(read->binary, entry.binary);
  // Every shorter file, and the file with a byte more, is refused.
  for (std::size_t length = 0; length < bytes.size(); ++length)
    EXPECT_FALSE(cache::decode(std::span(bytes).first(length)).has_value()) << length;
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(cache::decode(longer).has_value());
  // So is a driver string longer than any driver's, whatever follows it.
  std::vector<std::uint8_t> huge = bytes;
  huge[8] = huge[9] = huge[10] = huge[11] = 0xff;
  EXPECT_FALSE(cache::decode(huge).has_value());
}

TEST(ProgramCacheFile, TheTextsChecksumTellsTheStagesApart) {
  EXPECT_NE(cache::texts_checksum("ab", "c"), cache::texts_checksum("a", "bc"));
  EXPECT_NE(cache::texts_checksum("a", "b"), cache::texts_checksum("b", "a"));
  EXPECT_EQ(cache::texts_checksum("a", "b"), cache::texts_checksum("a", "b"));
}

}  // namespace program_cache_test
}  // namespace
}  // namespace draw
