// Frames written as PNG files while the window dumps its frames: each on a thread of its own, so the
// frame goes on at once, and counted with the program's other jobs, so one still writing at exit is
// waited for.
#pragma once

#include <filesystem>

#include "quillmere/surface/snapshot.hpp"

namespace quillmere {

// The image encoded and written to `path` through a file beside it that then replaces it; a failure is
// its text alone on standard error.
void write_snapshot(std::filesystem::path path, RgbaImage image);

}  // namespace quillmere
