// What a reader that wants a section file or a table of contents asks of the bytes it read whole: that
// they are a revision store without damaged transactions. Local storage and share storage check with the
// same words, so a caller sees the same failure wherever the file lies.
#pragma once

#include <cstdint>
#include <span>

#include "notebook/errors/error.hpp"

namespace notebook {

inline constexpr const char* kChecksumMismatch = "Checksum mismatch";

// InvalidData with the store's own failure when the bytes do not parse as a revision store, InvalidData
// kChecksumMismatch when a committed transaction is damaged.
IoResult<void> check_store_image(std::span<const std::uint8_t> bytes);

}  // namespace notebook
