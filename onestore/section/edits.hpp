// Applying one edit to an open section under the failed-edit rule, and the measurement arrays the
// operation appliers store.
//
// While an edit's operations run, the calling thread's edit-time override holds the edit's recorded time,
// so every stamp written meanwhile is that time, and the section keeps a rollback snapshot: each object
// space as it was before the edit first changed it. When an operation fails, every recorded space is put
// back (a space the edit created is removed), the pending file data is cut back, the failed-edit flag is
// cleared and the failure reported, so the section stands as if the edit had never been tried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

// The operations of one edit, applied to the section in order; the first failure ends them.
using EditOperations = std::function<Result<void>(OpenSection&)>;

// Runs `operations` with the edit-time override set to `at` (a FILETIME) and the rollback snapshot
// started; restores the previous override on every path. A section whose failed-edit flag is already set
// (a commit that failed part way) refuses at once with "A failed edit left the section to be reopened",
// since its state cannot be trusted to roll back to.
Result<void> apply_edit(OpenSection& section, std::uint64_t at, const EditOperations& operations);

// `header_length` zero bytes (at least 1) whose first holds the number of lengths, then each length in
// points divided by 36 as a little-endian 32-bit float. Failures at 0: "A measurement array exceeds the
// document range" (256 lengths or more), "A measurement must be finite".
Result<std::vector<std::uint8_t>> encode_measurements(std::span<const float> lengths, std::size_t header_length);

}  // namespace onestore
