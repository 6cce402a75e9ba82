// Revision loading: the objects and root objects a revision declares (their reachability, reference
// counts and the check of references between object spaces are graph.hpp's).
//
// A revision's content nodes build global identification tables (0x021/0x022 start, 0x024 entry,
// 0x025/0x026 imports from the previous revision's table, 0x028 end), declare objects (0x02D, 0x02E,
// 0x041, 0x042, 0x072, 0x073, 0x0A4, 0x0A5, 0x0C4, 0x0C5) whose CompactIDs resolve through the current
// table, override reference counts (0x084, guarded by a running CRC), group declarations (0x0B0 naming a
// list that runs 0x0B4 ... 0x0B8), set data signature groups (0x08C) and name root objects (0x059,
// 0x05A). Loading a revision replays its dependency chain from the revision that depends on nothing to the
// requested one, so later declarations override earlier ones; every revision starts with an empty table.
//
// Object data is never copied: a LoadedRevision views the store image and lives no longer than it.
// Tables are shared between the objects declared under them and never changed while shared.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/schema.hpp"

namespace onestore {

// Ordered map index -> GUID, kept as a vector sorted by index (indices unique, GUIDs unique).
class GlobalIdTable {
 public:
  using Entry = std::pair<std::uint32_t, Guid>;

  GlobalIdTable() = default;
  // `entries` must be sorted by index without repeats.
  explicit GlobalIdTable(std::vector<Entry> entries) : entries_(std::move(entries)) {}

  const Guid* find(std::uint32_t index) const;
  std::span<const Entry> entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Indices are exactly 0 .. size - 1, so position i holds index i.
  bool is_dense() const { return entries_.empty() || entries_.back().first == entries_.size() - 1; }

  friend bool operator==(const GlobalIdTable&, const GlobalIdTable&) = default;

 private:
  std::vector<Entry> entries_;
};

using SharedGlobalIdTable = std::shared_ptr<const GlobalIdTable>;

// The ExGuid a CompactID names: bits 0-7 are n, bits 8-31 an index into the table. "Compact ID refers
// to a missing global ID" at `offset` when the index is absent.
Result<ExGuid> resolve_compact_id(std::uint32_t compact_id, const GlobalIdTable& table, std::uint64_t offset);

namespace object_data {
struct Plain {
  ByteView bytes;  // an ObjectSpaceObjectPropSet
  friend bool operator==(const Plain& a, const Plain& b) { return std::ranges::equal(a.bytes, b.bytes); }
};
struct Encrypted {
  ByteView bytes;
  friend bool operator==(const Encrypted& a, const Encrypted& b) {
    return std::ranges::equal(a.bytes, b.bytes);
  }
};
struct FileData {
  ByteView reference;  // UTF-16LE code-unit bytes, no terminator
  ByteView extension;
  friend bool operator==(const FileData& a, const FileData& b) {
    return std::ranges::equal(a.reference, b.reference) && std::ranges::equal(a.extension, b.extension);
  }
};
}  // namespace object_data

using ObjectData = std::variant<object_data::Plain, object_data::Encrypted, object_data::FileData>;

struct StoredObject {
  ObjectData data;
  SharedGlobalIdTable global_ids;  // the table current when the object was (last) declared
  std::uint32_t jcid = 0;
  std::uint32_t ref_count = 0;
};

struct LoadedRevision {
  std::map<std::uint32_t, ExGuid> roots;  // role -> root object
  std::map<ExGuid, StoredObject> objects;
};

Result<LoadedRevision> load_revision(const Revisions& revisions, const ExGuid& space, const ExGuid& revision);

// The positions of identities in a list, found through an open-addressing hash table; `id_at(position)`
// gives the identity at a position of the list, which the table does not hold. For lists that are looked
// up far more often than a map would be worth building.
class IdPositions {
 public:
  static constexpr std::uint32_t kMissing = 0xFFFFFFFF;

  // Empties the table, with room for `expected` positions before it grows.
  void reset(std::size_t expected) {
    std::size_t size = kMinimumSlots;
    while (size < 2 * expected) size *= 2;
    slots_.assign(size, 0);
    held_ = 0;
  }

  template <class IdAt>
  std::uint32_t find(const ExGuid& id, const IdAt& id_at) const {
    for (std::size_t at = slot_of(id);; at = (at + 1) & (slots_.size() - 1)) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) return kMissing;
      if (id_at(slot - 1) == id) return slot - 1;
    }
  }

  // Adds the position of `id`, which the table must not hold yet; `id_at` must know every position
  // added so far, for a table that grows.
  template <class IdAt>
  void add(const ExGuid& id, std::uint32_t position, const IdAt& id_at) {
    if (slots_.empty()) reset(0);
    if (2 * (held_ + 1) > slots_.size()) {
      std::vector<std::uint32_t> old(2 * slots_.size(), 0);
      old.swap(slots_);
      for (const std::uint32_t slot : old) {
        if (slot != 0) place(id_at(slot - 1), slot);
      }
    }
    place(id, position + 1);
    ++held_;
  }

 private:
  static constexpr std::size_t kMinimumSlots = 16;

  std::size_t slot_of(const ExGuid& id) const {
    const std::uint64_t mixed =
        (id.guid.half(0) ^ (id.guid.half(1) * 0x9E3779B97F4A7C15u) ^ id.n) * 0xD6E8FEB86659FD93u;
    return static_cast<std::size_t>(mixed >> 32) & (slots_.size() - 1);
  }
  void place(const ExGuid& id, std::uint32_t slot) {
    std::size_t at = slot_of(id);
    while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = slot;
  }

  std::vector<std::uint32_t> slots_;  // position + 1; 0 is empty
  std::size_t held_ = 0;
};

// What load_revision gives, with the objects in a list and their order by identity beside it, for a
// caller that walks them by position and loads revision after revision into the same room.
struct LoadedObjects {
  std::map<std::uint32_t, ExGuid> roots;
  std::vector<std::pair<ExGuid, StoredObject>> objects;  // in the order first declared, no repeats
  std::vector<std::uint32_t> order;                      // positions in `objects`, in ascending identity
};
// load_revision into `out`; on failure `out` holds nothing useful.
Result<void> load_revision_objects(const Revisions& revisions, const ExGuid& space, const ExGuid& revision,
                                   LoadedObjects& out);
// The revision that the space's roles assign to (zero context, role 1).
Result<ExGuid> active_default_revision(const Revisions& revisions, const ExGuid& space);
Result<LoadedRevision> load_active_default_revision(const Revisions& revisions, const ExGuid& space);

}  // namespace onestore
