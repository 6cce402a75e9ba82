// Committing: what a StoreWriter collected becomes one transaction of the store, a self-contained
// description of the change that is applied to an image in memory; and the embedded payloads a commit
// adds.
//
// The transaction log is laid out in read/store.hpp, the header in read/header.hpp, FileDataStoreObjects
// and their 0x094 nodes in read/files.hpp, the root list's 0x090 in read/revisions.hpp. What the builder
// chooses:
//
//   Log        one entry per list written, with that list's node count after the transaction (the root
//              list last; a list written twice gets two), then the sentinel; the CRC runs on over the
//              whole log, never restarted, in the store's variant. Fragments made here are 1024 bytes (126
//              entry slots, the link at 1008, 4 spare zero bytes). When the new transaction count is a
//              multiple of 256, 255 (65,535 at 2^16, 16,777,215 at 2^24) further sentinels follow the
//              real one; they lie past the recorded log position and the next transaction writes over
//              them. Entries go into the free slots of the last fragment, then into new fragments appended
//              and linked from the one before.
//   Header     the new header differs from the old in cTransactionsInLog (+ 1), cbExpectedFileLength,
//              guidFileVersion (new random), nFileVersionGeneration (+ 1) and guidDenyReadFileVersion (new
//              random) only.
//   Payloads   each FileDataStoreObject with 12 zero bytes after cbLength and zero padding; each announced
//              by a 0x094 in the file data store list, which a store without one gets, named from the root
//              list by a 0x090.
//
// A Transaction is applied by appending its bytes at `length`, writing its patches in order (a later
// one wins where two overlap) and writing its header over bytes 0..1024 last. Transactions also come
// back from the cache, so applying one checks everything it would write before writing any byte.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/store.hpp"
#include "onestore/write/encode.hpp"

namespace onestore {

struct Transaction {
  std::vector<std::uint8_t> base;    // the 1024-byte header of the image it applies to
  std::uint64_t length = 0;          // that image's length; the appended bytes start here
  std::vector<std::uint8_t> append;  // bytes added at the end
  std::vector<Patch> patches;        // writes into the image after the append, in order
  std::vector<std::uint8_t> header;  // the new 1024-byte header, written last
  friend bool operator==(const Transaction&, const Transaction&) = default;
};

struct BuiltTransaction {
  Transaction transaction;
  WriteState state;  // the store's state once the transaction is applied
};

// Closes the writer: chains its root additions onto the root list, writes the transaction into the log
// and makes the new header. Nothing to commit (no list written) gives no transaction. Failures at 0:
// "Transaction counter is exhausted", "File-node count exceeds the format limit", "Transaction fragment
// has no room for continuation" (at the last log fragment's stp), "System random source failed", "File
// generation counter is exhausted", and those of extend_file_node_list.
Result<std::optional<BuiltTransaction>> build_transaction(StoreWriter writer);
// The same with the source of the two new header GUIDs given.
Result<std::optional<BuiltTransaction>> build_transaction(StoreWriter writer, const RandomSource& random);

// Performs the transaction on `image`. Failures at 0, each leaving the image untouched: "Truncated
// revision-store header" (an image under 1024 bytes), "The image is not this transaction's base" (its
// length or first 1024 bytes differ), "Transaction header is not 1024 bytes long", "Transaction patch
// lies outside the image" (a patch reaching past the end of the image after the append).
Result<void> apply_transaction(const Transaction& transaction, std::vector<std::uint8_t>& image);

// A copy of `image`, with `transaction` applied when one is given (it may be null).
Result<std::vector<std::uint8_t>> image_after(ByteView image, const Transaction* transaction);

struct TransactionWrite {
  std::uint64_t offset = 0;
  ByteView bytes;  // a view into the transaction
};

// (0, header), (length, append), then every patch in order: the writes that make up the transaction.
std::vector<TransactionWrite> transaction_writes(const Transaction& transaction);

// --- Embedded payloads ---

// A payload of a new file data object.
struct FilePayload {
  Guid guid;
  ByteView bytes;                               // borrowed: they must outlive the call unless `owner` holds them
  std::shared_ptr<const void> owner = nullptr;  // when given, keeps `bytes` alive and unchanged for its life
};

// Where a payload's stored bytes went among the appended ones, and the same bytes outside the append
// buffer: the payload's own when it is stored in the clear, else its ciphertext. Whoever keeps the image
// may share them (with `owner`) instead of copying them out of the buffer again.
struct StoredPayload {
  ChunkRef data;  // file offsets
  ByteView bytes;
  std::shared_ptr<const void> owner;  // null: `bytes` are the caller's borrowed ones
};

// Appends one FileDataStoreObject and its 0x094 node per payload (data encrypted first when
// `protection` is given) and extends the file data store list, or starts one and adds its 0x090 to the
// root additions; gives where each payload's data went, in order. No payloads write nothing. Failures at
// 0: "Embedded payloads require a section file" (a .onetoc2 store), "Chunk exceeds the encoded length
// limit", those of the list operations and of the protection.
Result<std::vector<StoredPayload>> write_file_data_objects(StoreWriter& writer, std::span<const FilePayload> payloads,
                                                           const RevisionProtection* protection);

}  // namespace onestore
