#include "quillmere/app/services/jobs/snapshot_job.hpp"

#include <cstdio>
#include <string>
#include <utility>

#include "quillmere/library/library.hpp"

namespace quillmere {

void write_snapshot(std::filesystem::path path, RgbaImage image) {
  spawn_detached([path = std::move(path), image = std::move(image)] {
    if (auto written = write_file_atomically(path, image); !written) {
      const std::string line = written.error() + "\n";
      std::fputs(line.c_str(), stderr);
    }
  });
}

}  // namespace quillmere
