#include "onestore/section/edits.hpp"

#include <cmath>
#include <cstring>
#include <utility>

#include "onestore/write/edit_time.hpp"

namespace onestore {

Result<void> apply_edit(OpenSection& section, std::uint64_t at, const EditOperations& operations) {
  if (section.failed) return fail(kFailedEditLeftSection, 0);
  const ScopedEditTimeOverride time(at);
  section.snapshot = SectionSnapshot{{}, section.pending_file_data.size()};
  auto applied = operations(section);
  SectionSnapshot snapshot = std::move(*section.snapshot);
  section.snapshot.reset();
  if (applied) return {};

  for (auto& [space, state] : snapshot.spaces) {
    if (state) {
      section.spaces.insert_or_assign(space, std::move(*state));
    } else {
      section.spaces.erase(space);
    }
  }
  section.pending_file_data.resize(std::min(section.pending_file_data.size(), snapshot.pending_file_data));
  section.failed = false;
  return std::unexpected(applied.error());
}

Result<std::vector<std::uint8_t>> encode_measurements(std::span<const float> lengths, std::size_t header_length) {
  if (header_length < 1) end_on_broken("measurement encoding precondition", "a measurement header has a byte");
  if (lengths.size() >= 256) return fail("A measurement array exceeds the document range", 0);
  std::vector<std::uint8_t> out(header_length, 0);
  out[0] = static_cast<std::uint8_t>(lengths.size());
  out.reserve(header_length + 4 * lengths.size());
  for (const float length : lengths) {
    if (!std::isfinite(length)) return fail("A measurement must be finite", 0);
    const float half_inches = length / 36.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &half_inches, 4);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
  }
  return out;
}

}  // namespace onestore
