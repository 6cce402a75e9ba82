// Frames dumped as PNG files on threads of their own: the whole picture reaches its file, and a write
// that fails leaves only its text on standard error.
#include "quillmere/app/services/jobs/snapshot_job.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "draw/picture/decoder.hpp"
#include "quillmere/library/tests/library_fixture.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using library_testing::eventually;
using Scratch = library_testing::TempFolder;

RgbaImage pattern(std::uint32_t width, std::uint32_t height) {
  RgbaImage image{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (std::uint8_t value : {std::uint8_t(x * 9), std::uint8_t(y * 5), std::uint8_t(x + y), std::uint8_t(255 - x)})
        image.pixels.push_back(value);
  return image;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SnapshotJob, TheWholePictureReachesItsFile) {
  Scratch scratch;
  const RgbaImage image = pattern(8, 8);
  const fs::path path = scratch / "001234.50.png";
  write_snapshot(path, image);
  ASSERT_TRUE(eventually([&] { return fs::exists(path); }));
  const std::string bytes = read_text(path);
  auto decoder = draw::open_image_decoder(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(decoder.has_value());
  auto pixels = std::move(*decoder).decode_rgba8();
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ(*pixels, image.pixels);
  EXPECT_FALSE(fs::exists(scratch / "001234.50.partial"));
}

// Standard error is sent to a file of the test's own while the job runs, since the job's line comes
// from its thread at a time of its own.
TEST(SnapshotJob, AWriteThatFailsLeavesItsTextAloneOnStandardError) {
  Scratch scratch;
  const fs::path missing = scratch / "missing";
  const fs::path errors = scratch / "stderr";
  const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  std::fflush(stderr);
  const int saved = ::dup(2);
  ::dup2(file, 2);
  write_snapshot(missing / "shot.png", pattern(2, 2));
  const bool ended = eventually([&] {
    const std::string text = read_text(errors);
    return !text.empty() && text.back() == '\n';
  });
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  ASSERT_TRUE(ended);
  EXPECT_EQ(read_text(errors), "Writing " + (missing / "shot.partial").string() + " failed: No such file or directory\n");
  EXPECT_FALSE(fs::exists(missing)) << "no folder is made";
}

}  // namespace
}  // namespace quillmere
