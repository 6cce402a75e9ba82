// How many note tags one element holds: the reader refuses more, and so does the writer.
#pragma once

#include <cstddef>

namespace onestore {

inline constexpr std::size_t kMaxNoteTags = 9;
inline constexpr const char* kTooManyNoteTags = "An element has more than nine note tags";

}  // namespace onestore
