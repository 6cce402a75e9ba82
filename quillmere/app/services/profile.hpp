// Profile lines: with QUILLMERE_PROFILE set, the steps of a frame, a switch, a search or a paste write
// how long they took to standard error, one tab-separated line each.
#pragma once

#include <string_view>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

// Whether QUILLMERE_PROFILE was set when the program started.
bool profiling();

// Writes "profile", the label and the microseconds since `start` to standard error when profiling.
void profile_log(std::string_view label, Instant start);

}  // namespace quillmere
