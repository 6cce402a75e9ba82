// Files of a cabinet read out one at a time, decompressed by libmspack from the image in memory. The
// library reads and writes only through a system interface of ours: the image is its one input file
// and the caller's sink its one output, so nothing touches the disk and a file is never held whole here.
//
// Only an image that read_directory and check_data accepted is handed over: the directory pass words
// every fault of the format itself; what remains for the library is the compressed data, whose faults
// come back as "The package's compressed data is damaged".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "notebook/errors/error.hpp"
#include "notebook/package/cab/directory.hpp"

namespace notebook::cab {

// Takes the next piece of a file's bytes; false stops the extraction.
using Sink = std::function<bool(std::span<const std::uint8_t>)>;

enum class Extracted : std::uint8_t { Whole, Stopped };

class Extractor {
 public:
  // `image` and `directory` must outlive the extractor; the directory must be check_data's.
  static IoResult<Extractor> open(std::span<const std::uint8_t> image, const Directory& directory);
  ~Extractor();
  Extractor(Extractor&&) noexcept;
  Extractor& operator=(Extractor&&) noexcept;

  // Streams file `index` of the directory into `sink`, in pieces of at most one block. Reading the files
  // of a folder in directory order decompresses the folder once; going back starts it over.
  IoResult<Extracted> extract(std::size_t index, const Sink& sink);

  struct State;

 private:
  explicit Extractor(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace notebook::cab
