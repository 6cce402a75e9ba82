// Encryption key containers: the chunk an ObjectDataEncryptionKeyV2FNDX (0x07C) names.
//
// Layout: Header u64 0xFB6BA385DAD1A067, EncryptionData (any length, returned unexamined), Footer u64
// 0x2649294F8E198B3C, then 0 to 7 zero padding bytes, allowed only when the chunk size is a multiple of 8.
// The footer is looked for with k = 0, 1, ... 7 trailing padding bytes; the first k that fits wins.
#pragma once

#include "onestore/support/error.hpp"
#include "onestore/read/store.hpp"

namespace onestore {

// The EncryptionData, a view into the image; failures at the chunk's offset.
Result<ByteView> read_encryption_key_container(const RevisionStore& store, std::uint64_t stp, std::uint64_t cb);

}  // namespace onestore
