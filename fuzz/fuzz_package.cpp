// Feeds arbitrary bytes to the package reader: the cabinet's directory pass, the names, the data blocks'
// checksums and the decompression of every file (stored, MSZIP, LZX). Every outcome must be the files or
// a NotebookError; a crash, a sanitizer report, a hang or memory past the limit is a fault of the reader.
#include <cstddef>
#include <cstdint>
#include <span>

#include "notebook/package/package.hpp"

namespace {

// Small enough that a tiny input declaring huge files stays fast; the reader must refuse past it.
constexpr std::uint64_t kLimit = 16u << 20;

volatile std::size_t sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto entries = notebook::read_package(std::span(data, size), kLimit);
  if (entries) {
    for (const auto& entry : *entries) sink = sink + entry.name.size() + entry.data.size();
  }
  return 0;
}
