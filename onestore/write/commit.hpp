// Committing: what a StoreWriter collected becomes one transaction of the store, a self-contained
// description of the change that is applied to an image in memory; and the embedded payloads a commit
// adds.
//
// Transaction log as the builder writes it (little-endian). A log fragment of cb bytes has
// floor((cb - 12) / 8) entry slots, then its nextFragment reference (stp u64, cb u32) right after the
// last slot; fragments made here are 1024 bytes (126 slots, the link at 1008, 4 spare zero bytes). An
// entry is srcID u32 and TransactionEntrySwitch u32: a FileNodeListID and that list's node count after
// the transaction, one per list written (the root list last; a list written twice gets two), then the
// end entry, srcID 1, whose switch is the running log CRC before it XOR 0xFFFFFFFF (.one) or unchanged
// (.onetoc2). The CRC runs over every entry of the log, never restarted, in the store's CRC variant; a
// .onetoc2 store leaves out an entry in the last slot of its fragment. When the new transaction count
// is a multiple of 256, 255 (65,535 at 2^16, 16,777,215 at 2^24) further end entries follow the real
// one; they lie past the recorded log position and the next transaction writes over them. Entries go
// into the free slots of the last fragment, then into new fragments appended and linked from the one
// before.
//
// The new header differs from the old in cTransactionsInLog (96, u32, + 1), cbExpectedFileLength (196,
// u64), guidFileVersion (212, new random), nFileVersionGeneration (228, u64, + 1) and
// guidDenyReadFileVersion (236, new random) only.
//
// A Transaction is applied by appending its bytes at `length`, writing its patches in order (a later
// one wins where two overlap) and writing its header over bytes 0..1024 last. Transactions also come
// back from the cache, so applying one checks everything it would write before writing any byte.
//
// FileDataStoreObject as written: guidHeader {BDE316E7-2665-4511-A4C4-8D4D0B7A9EAC}, cbLength u64, 12
// zero bytes, the data, zero padding to a multiple of 8, guidFooter {71FBA722-0F79-4A0B-BB13-899256426B24};
// each is announced by a FileDataStoreObjectReferenceFND (0x094: its reference, the payload's GUID) in
// the file data store list, which a store without one gets, named from the root list by a 0x090.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/store.hpp"
#include "onestore/write/write.hpp"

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

// Appends one FileDataStoreObject and its 0x094 node per payload (data encrypted first when
// `protection` is given) and extends the file data store list, or starts one and adds its 0x090 to the
// root additions. No payloads write nothing. Failures at 0: "Embedded payloads require a section file"
// (a .onetoc2 store), "Chunk exceeds the encoded length limit", those of the list operations and of the
// protection.
Result<void> write_file_data_objects(StoreWriter& writer, std::span<const FilePayload> payloads,
                                     const RevisionProtection* protection);

}  // namespace onestore
