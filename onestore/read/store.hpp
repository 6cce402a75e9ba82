// Reads the transaction log and every reachable file node list of a store image, and computes where a
// writer appends to them.
//
// Transaction log: a chain of fragments named by the header's fcrTransactionLog. A fragment is a run of
// 8-byte entries (srcID u32, TransactionEntrySwitch u32) followed directly by a 12-byte nextFragment
// reference (stp u64, cb u32). With r bytes left in the fragment: 12 <= r <= 19 means the reference starts
// here; r < 8 is a truncated fragment; otherwise an entry starts here. srcID 1 is the sentinel closing a
// transaction (its switch holds the log CRC so far), srcID >= 0x10 a file node list id whose switch is the
// list's node count after the transaction; other srcIDs are invalid. Only the first cTransactionsInLog
// transactions are read. One CRC runs over every entry read, never reset; it starts at 0xFFFFFFFF (.one)
// or 0 (.onetoc2) and is fed each entry after it has been examined, except that in a .onetoc2 store an
// entry after which fewer than 20 bytes remain in its fragment is not fed. A sentinel is sound when its
// switch equals the CRC before it XOR 0xFFFFFFFF (.one) or XOR 0 (.onetoc2); unsound sentinels are listed,
// not refused.
//
// File node list fragment (cb bytes at stp): magic u64 0xA4567AB1F5F7F4C4, FileNodeListID u32,
// nFragmentSequence u32 (0, 1, 2, ...), file nodes ended by a ChunkTerminatorFND (0x0FF) or fewer than 4
// bytes, padding, nextFragment (stp u64, cb u32) at cb - 20, footer magic u64 0x8BC215C38233BA4B at cb - 8.
// A file node header is a u32: FileNodeID bits 0-9, Size bits 10-22 (whole node), StpFormat 23-24,
// CbFormat 25-26, BaseType 27-30 (0 none, 1 data, 2 list). References follow the header for base types 1
// and 2: stp as u64, u32, u16*8 or u32*8 (formats 0-3), cb as u32, u64, u8*8 or u16*8 (formats 0-3); a
// reference whose stored stp is all ones and cb 0 is nil. A list is read up to the node count its last
// committed log entry gives; nodes beyond it were never committed and are never read.
//
// Every structural chunk (log and list fragments) is recorded; a new one that overlaps a recorded one is
// "Overlapping structural chunks or a reference cycle", which also catches lists referenced twice.
//
// Nothing is copied: a RevisionStore holds views into the caller's image, which must outlive it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

enum class RefKind : std::uint8_t { None, Data, List };

struct FileNodeRef {
  RefKind kind = RefKind::None;
  std::uint64_t stp = 0;  // meaningful for Data and List only
  std::uint64_t cb = 0;

  // cb 0 and stp 0 or all ones, after conversion.
  bool is_absent() const { return cb == 0 && (stp == 0 || stp == kNilStp); }
};

struct FileNode {
  std::uint16_t id = 0;
  FileNodeRef reference;
  ByteView body;               // the bytes after the header and reference, up to Size
  std::uint64_t position = 0;  // absolute offset of the node's header
};

struct FileNodeList {
  std::vector<ChunkRef> fragments;  // in sequence order
  std::vector<FileNode> nodes;      // in order, across fragments
};

struct LogFragment {
  ByteView entries;  // 8 bytes per committed entry read from this fragment
  std::uint64_t stp = 0;
  std::uint64_t cb = 0;
};

struct RevisionStore {
  std::vector<LogFragment> log;              // chain order, at least one
  std::vector<std::uint64_t> crc_mismatches;  // offsets of unsound committed sentinels, log order
  StoreHeader header;
  ByteView image;
  std::map<std::uint32_t, FileNodeList> lists;  // every list reached, by FileNodeListID
};

Result<RevisionStore> parse_store(ByteView image);

// The nodes of the committed list that a node's list reference names.
Result<std::span<const FileNode>> resolve_list_reference(const FileNode& node, const RevisionStore& store);

// Where a committed list ends.
struct ListTail {
  std::uint64_t stp = 0;  // the last fragment
  std::uint64_t cb = 0;
  std::uint32_t list_id = 0;
  std::uint32_t next_sequence = 0;
  std::uint64_t count = 0;
  std::uint64_t end = 0;  // absolute offset just past the last node
};

// Object space -> the tail of its revision manifest list. A write state is copied for every commit
// (the writer works on its own copy, the caller keeps the old one until the commit succeeds), so the
// tails of a section with many spaces are shared: a copy shares one frozen map and carries only the
// tails changed since, which are folded into a new frozen map once they are many.
class SpaceTails {
 public:
  SpaceTails() = default;
  explicit SpaceTails(std::map<ExGuid, ListTail> all)
      : base_(std::make_shared<const std::map<ExGuid, ListTail>>(std::move(all))) {}

  const ListTail* find(const ExGuid& space) const;
  bool contains(const ExGuid& space) const { return find(space) != nullptr; }
  // The tail of a space the caller knows to be present (a missing one ends the program).
  const ListTail& at(const ExGuid& space) const;
  std::size_t size() const { return (base_ ? base_->size() : 0) + added_; }
  void insert_or_assign(const ExGuid& space, const ListTail& tail);
  // Every space and its tail, in space order.
  std::map<ExGuid, ListTail> entries() const;

 private:
  void fold();

  std::shared_ptr<const std::map<ExGuid, ListTail>> base_;
  std::map<ExGuid, ListTail> changed_;
  std::size_t added_ = 0;  // spaces of `changed_` that `base_` lacks
};

// What a writer needs to append a transaction. Plain data: it outlives the store it came from.
struct WriteState {
  std::optional<ListTail> file_data_list;
  std::array<std::uint8_t, kHeaderSize> header{};
  std::uint64_t length = 0;
  std::uint64_t log_stp = 0;
  std::uint64_t log_cb = 0;
  std::uint64_t log_used = 0;
  ListTail root_list;
  SpaceTails spaces;  // object space -> its revision manifest list
  std::uint32_t log_crc = 0;          // before the final XOR
  std::uint32_t last_list_id = 0;
  bool toc = false;
};

Result<ListTail> list_tail(const RevisionStore& store, std::uint64_t stp, std::uint64_t cb);
Result<WriteState> prepare_append(const RevisionStore& store);

struct FragmentEnvelope {
  ByteView nodes;               // cb - 36 bytes
  std::uint64_t nodes_offset = 0;  // stp + 16
  ChunkRef next;
  std::uint32_t list_id = 0;
  std::uint32_t sequence = 0;
};

// Checks the size and magics of a fragment the caller has just produced; sequence and list id are returned,
// not tested. `fragment` must hold at least `cb` bytes (a shorter one is a caller's bug and ends the
// program); offsets in failures are computed from `stp`.
Result<FragmentEnvelope> parse_fragment_envelope(ByteView fragment, std::uint64_t cb, std::uint64_t stp);

// Appends decoded nodes to `nodes` until it holds `count`, a terminator is met or fewer than 4 bytes
// remain, with the checks and offsets of parse_store, except that Data references are recorded without the
// chunk rule. Afterwards the cursor stands just past the last node decoded (a terminator is not consumed);
// on failure neither `nodes` nor the cursor has changed.
Result<void> decode_file_nodes(StoreCursor& cursor, std::uint64_t count, std::vector<FileNode>& nodes);

}  // namespace onestore
