// The failure kind of the page model's editing operations: one byte without data, shown through a fixed
// message per kind.
#pragma once

#include <cstdint>

namespace onestore {

enum class PageModelError : std::uint8_t { InvalidRange, TextTooLong, InvalidStructure, UnsupportedContent, Identity };

const char* message(PageModelError error);

}  // namespace onestore
