// Reads a revision-store file (.one or .onetoc2) into memory for the store reader, and other files the
// start-up reads whole (a text file to lay out, a replay script) with the same refusals.
//
// Only a regular file is read: a directory, FIFO, device or socket is refused before any byte is read,
// so nothing blocks waiting for a writer and nothing endless is read. The 1024-byte header comes first
// and is checked, so a file that is not a store, such as a large sparse file of zeros, is refused after
// 1024 bytes instead of after reading the whole thing. Only then is the rest read, in one read of the known
// size into one allocation; reading it a little at a time was most of the time spent on a large store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "onestore/onestore.hpp"

namespace quillmere {

// The system refused the file, or it is not a regular file. `reason` is strerror's text or a short
// reason of the same kind ("Not a regular file").
struct FileUnreadable {
  std::string reason;
};

// Why a file could not be read as a store: the file itself, or its bytes (a store error).
using StoreFileError = std::variant<FileUnreadable, onestore::Error>;

// A whole store image, owned.
class StoreImage {
 public:
  StoreImage(std::unique_ptr<std::uint8_t[]> data, std::size_t size) : data_(std::move(data)), size_(size) {}
  onestore::ByteView bytes() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

[[nodiscard]] onestore::Expected<StoreImage, StoreFileError> read_store_file(const char* path);
// Any regular file read whole, refused like a store file before a byte is read when it is not one.
[[nodiscard]] onestore::Expected<std::string, FileUnreadable> read_regular_file(const char* path);

// The failure line's text after "Error: ": "Couldn't read <path>: <reason>" for the file itself,
// "<path>: <store error display form>" for its bytes.
std::string describe_failure(std::string_view path, const StoreFileError& error);

}  // namespace quillmere
