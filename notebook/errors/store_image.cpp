// The check of a revision store read whole.
#include "notebook/errors/store_image.hpp"

#include "onestore/read/store.hpp"

namespace notebook {

IoResult<void> check_store_image(std::span<const std::uint8_t> bytes) {
  auto store = onestore::parse_store(bytes);
  if (!store) return io_fail(IoErrorKind::InvalidData, onestore::to_string(store.error()));
  if (!store->crc_mismatches.empty()) return io_fail(IoErrorKind::InvalidData, kChecksumMismatch);
  return {};
}

}  // namespace notebook
