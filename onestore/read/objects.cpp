// Revision loading: replays a revision's dependency chain into the objects and root objects it declares.
//
// Content nodes read here; bodies start after the node's reference, offsets are from the body's start,
// integers are little-endian, bytes between and after the listed fields are not read:
//
//   0x021, 0x022  table start            none
//   0x024         table entry            0 index u32, 4 GUID (16)
//   0x025         import one entry       0 iIndexMapFrom u32, 4 iIndexMapTo u32
//   0x026         import a run           0 iIndexCopyFromStart u32, 4 cEntriesToCopy u32, 8 iIndexCopyToStart u32
//   0x028         table end              none
//   0x02D, 0x02E  TOC declaration        Data ref; 0 oid, 4 u16 whose low 14 bits (jci, odcs) are 0x0001,
//                                        10 cRef (u8 / u32); the JCID is 0x00020001
//   0x041, 0x042  object revision        Data ref; 0 oid, then 4 a byte with cRef in bits 2-7 / 8 cRef u32;
//                                        the JCID is the one already declared
//   0x072, 0x073  file-data declaration  0 oid, 4 jcid, 8 cRef (u8 / u32), then FileDataReference and
//                                        Extension, each cch u32 and cch UTF-16 code units
//   0x0A4, 0x0A5  declaration            Data ref; 0 oid, 4 jcid, 8 flags, 9 cRef (u8 / u32)
//   0x0C4, 0x0C5  read-only declaration  as 0x0A4 / 0x0A5, then md5Hash (16) of the data at 10 / 13
//   0x059         root                   0 oidRoot CompactID, 4 RootRole u32
//   0x05A         root                   0 oidRoot ExtendedGUID, 20 RootRole u32
//   0x07C         encryption key         skipped (read with the revision manifests)
//   0x084         count overrides        Data ref, absent meaning the data is the body: c8 u32, c32 u32,
//                                        crc u32, c8 records (oid, cRef u8), c32 records (oid, cRef u32)
//   0x08C         data signature group   0 ExtendedGUID
//   0x0B0         object group           List ref; 0 ObjectGroupID; the list is 0x0B4 (the same id), then
//                                        only 0x022 0x024 0x028 0x072 0x073 0x08C 0x0A4 0x0A5 0x0C4 0x0C5,
//                                        then 0x0B8
//   0x0B8         object group end       none
//
// A CompactID is n in bits 0-7 and a table index in bits 8-31. Every revision starts with an empty
// table; imports copy from the table that was current when the previous revision of the chain ended.
// Entries are collected while a table is open and checked and sorted once at its end: indices at most
// 0xFFFFFE and unique, GUIDs nonzero and unique.
//
// The override crc guards the reference counts: a running store checksum, restarted at the start of each
// revision, of each object group and after each override, is fed every declaration's cRef as 4 bytes
// (in a .one store only inside object groups, in a .onetoc2 store everywhere) and then the override
// records. A .one crc is the running value XOR 0xFFFFFFFF (start 0xFFFFFFFF), a .onetoc2 crc the running
// value itself (start 0).
//
// An object keeps the table it was last declared under; file-data and read-only objects may be
// redeclared only with the same data, and any object only with the same data under one data signature.
// "Truncated structure" names the first field that does not fit, a bad CompactID its own field.
#include "onestore/support/checksum.hpp"
#include "onestore/read/objects.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "onestore/read/properties.hpp"
#include "onestore/read/references.hpp"

namespace onestore {

const Guid* GlobalIdTable::find(std::uint32_t index) const {
  // Tables are nearly always dense, so position `index` is tried before the search.
  if (index < entries_.size() && entries_[index].first == index) return &entries_[index].second;
  auto it = std::lower_bound(entries_.begin(), entries_.end(), index,
                             [](const Entry& e, std::uint32_t i) { return e.first < i; });
  if (it == entries_.end() || it->first != index) return nullptr;
  return &it->second;
}

Result<ExGuid> resolve_compact_id(std::uint32_t compact_id, const GlobalIdTable& table, std::uint64_t offset) {
  const Guid* guid = table.find(compact_id >> 8);
  if (!guid) return fail("Compact ID refers to a missing global ID", offset);
  return ExGuid{*guid, compact_id & 0xFF};
}

namespace {

// Reads fields of a body or override data at their own offsets: a field that does not fit is
// "Truncated structure" at that field, whatever unread bytes lie before it.
class Fields {
 public:
  Fields(ByteView bytes, std::uint64_t offset) : bytes_(bytes), offset_(offset) {}

  std::uint64_t offset(std::uint64_t at) const { return offset_ + at; }

  Result<std::uint8_t> u8(std::uint64_t at) const {
    if (!fits(at, 1)) return truncated(at);
    return bytes_[at];
  }
  Result<std::uint16_t> u16(std::uint64_t at) const {
    if (!fits(at, 2)) return truncated(at);
    return load_u16(bytes_.data() + at);
  }
  Result<std::uint32_t> u32(std::uint64_t at) const {
    if (!fits(at, 4)) return truncated(at);
    return load_u32(bytes_.data() + at);
  }
  // A cRef stored as one byte (`wide` false) or as a u32.
  Result<std::uint32_t> count(std::uint64_t at, bool wide) const {
    if (wide) return u32(at);
    auto narrow = u8(at);
    if (!narrow) return std::unexpected(narrow.error());
    return std::uint32_t{*narrow};
  }
  Result<ByteView> take(std::uint64_t at, std::uint64_t n) const {
    if (!fits(at, n)) return truncated(at);
    return bytes_.subspan(at, n);
  }
  // The GUID and its n are two fields, as read_ex_guid reports them.
  Result<ExGuid> ex_guid(std::uint64_t at) const {
    if (at > bytes_.size()) return truncated(at);
    StoreCursor cursor(bytes_.subspan(at), offset_ + at);
    return read_ex_guid(cursor);
  }
  // A StringInStorageBuffer at `at`: cch u32, then cch UTF-16 code units. Advances `at` past it.
  Result<ByteView> utf16_string(std::uint64_t& at) const {
    auto cch = u32(at);
    if (!cch) return std::unexpected(cch.error());
    auto units = take(at + 4, 2 * static_cast<std::uint64_t>(*cch));
    if (!units) return std::unexpected(units.error());
    at += 4 + units->size();
    return *units;
  }

 private:
  bool fits(std::uint64_t at, std::uint64_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
  std::unexpected<Error> truncated(std::uint64_t at) const { return fail("Truncated structure", offset_ + at); }

  ByteView bytes_;
  std::uint64_t offset_;
};

bool md5_matches(ByteView data, ByteView expected) {
  const auto digest = md5_digest(data);
  return std::equal(expected.begin(), expected.end(), digest.begin());
}

bool allowed_in_object_group(std::uint16_t id) {
  switch (id) {
    case kGlobalIdTableStart2: case kGlobalIdTableEntry: case kGlobalIdTableEnd: case kFileDataDeclarationSmall: case kFileDataDeclaration:
    case kDataSignatureGroup: case kDeclarationSmall: case kDeclaration: case kReadOnlyDeclarationSmall: case kReadOnlyDeclaration:
      return true;
    default:
      return false;
  }
}

// The table a revision starts with, one for all: tables are never changed while shared.
const SharedGlobalIdTable& empty_table() {
  static const SharedGlobalIdTable table = std::make_shared<const GlobalIdTable>();
  return table;
}

// What a load works in, kept per thread so that the loads of a whole document, one per revision, reuse
// its room; a load never starts another.
struct LoadScratch {
  std::vector<GlobalIdTable::Entry> pending;
  std::vector<Guid> guids;  // for the GUID uniqueness check
  std::vector<std::span<const FileNode>> stack;
};

// The objects of a load in declaration order, found by identity through their positions; their order by
// identity is worked out once at the end. A chain declares its objects in whatever order, and a map node
// per declaration was the most costly part of loading.
class ObjectTable {
 private:
  auto id_at() const {
    return [this](std::uint32_t at) -> const ExGuid& { return objects_[at].first; };
  }

 public:
  ObjectTable(LoadedObjects& out, IdPositions& positions)
      : objects_(out.objects), order_(out.order), positions_(positions) {
    objects_.clear();
    order_.clear();
    positions_.reset(0);
  }

  StoredObject* find(const ExGuid& id) {
    const std::uint32_t at = positions_.find(id, id_at());
    return at == IdPositions::kMissing ? nullptr : &objects_[at].second;
  }

  // `id` must not be held yet.
  void add(const ExGuid& id, StoredObject object) {
    objects_.emplace_back(id, std::move(object));
    positions_.add(id, static_cast<std::uint32_t>(objects_.size() - 1), id_at());
  }

  // The positions in ascending identity, the order load_revision's map gives. The objects stay where
  // they are: moving them into that order cost more in memory traffic than it saved.
  void sort() {
    const std::uint32_t count = static_cast<std::uint32_t>(objects_.size());
    order_.reserve(count);
    auto by_id = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (std::ranges::is_sorted(objects_, by_id)) {
      for (std::uint32_t at = 0; at < count; ++at) order_.push_back(at);
      return;
    }
    // A page's objects usually share their space's GUID and differ in n alone, over a short range of
    // it: then each is placed at its n in a table of the range. Anything else sorts its identities.
    const Guid& shared = objects_.front().first.guid;
    std::uint32_t low = objects_.front().first.n;
    std::uint32_t high = low;
    const bool one_guid = std::ranges::all_of(objects_, [&](const auto& object) {
      low = std::min(low, object.first.n);
      high = std::max(high, object.first.n);
      return object.first.guid == shared;
    });
    if (one_guid && std::uint64_t{high} - low < 4 * std::uint64_t{count}) {
      thread_local std::vector<std::uint32_t> places;  // position + 1 by n - low; 0 for no object
      places.assign(high - low + 1, 0);
      for (std::uint32_t at = 0; at < count; ++at) places[objects_[at].first.n - low] = at + 1;
      for (const std::uint32_t place : places) {
        if (place != 0) order_.push_back(place - 1);
      }
      return;
    }
    thread_local std::vector<std::pair<ExGuid, std::uint32_t>> ids;
    ids.clear();
    ids.reserve(count);
    for (std::uint32_t at = 0; at < count; ++at) ids.emplace_back(objects_[at].first, at);
    std::ranges::sort(ids, by_id);
    for (const auto& [id, at] : ids) order_.push_back(at);
  }

 private:
  std::vector<std::pair<ExGuid, StoredObject>>& objects_;
  std::vector<std::uint32_t>& order_;
  IdPositions& positions_;
};

constexpr std::uint32_t kTypeMask = 0x1BFFFF;  // everything but IsGraphNode and the reserved bits
constexpr std::uint32_t kImmutableMask = kJcidIsFileData | kJcidIsReadOnly;

// load_revision's map as the loader fills it: each declaration's search leaves its place for the
// declaration to be inserted at.
class MapTable {
 public:
  explicit MapTable(std::map<ExGuid, StoredObject>& objects) : objects_(objects), hint_(objects.end()) {}

  StoredObject* find(const ExGuid& id) {
    hint_ = objects_.lower_bound(id);
    return hint_ != objects_.end() && hint_->first == id ? &hint_->second : nullptr;
  }

  // Right after a find of `id` that found nothing.
  void add(const ExGuid& id, StoredObject object) { objects_.emplace_hint(hint_, id, std::move(object)); }

  void sort() {}

 private:
  std::map<ExGuid, StoredObject>& objects_;
  std::map<ExGuid, StoredObject>::iterator hint_;
};

// The state of one load. Objects, roots and data signatures carry over from revision to revision of the
// chain; everything else restarts with each revision.
template <class Table>
class ChainLoader {
 public:
  // The objects and roots go into `out`; the working lists come from `scratch` and go back to it.
  ChainLoader(const RevisionStore& store, LoadScratch& scratch, std::map<std::uint32_t, ExGuid>& roots,
              Table& objects)
      : store_(store),
        image_(store.image),
        toc_(store.header.is_toc),
        crc_start_(toc_ ? 0u : 0xFFFFFFFFu),
        roots_(roots),
        objects_(objects),
        previous_(empty_table()) {
    roots_.clear();
    pending_ = std::move(scratch.pending);
    guids_ = std::move(scratch.guids);
    stack_ = std::move(scratch.stack);
    scratch_ = &scratch;
  }
  ~ChainLoader() {
    pending_.clear();
    guids_.clear();
    stack_.clear();
    scratch_->pending = std::move(pending_);
    scratch_->guids = std::move(guids_);
    scratch_->stack = std::move(stack_);
  }
  ChainLoader(const ChainLoader&) = delete;
  ChainLoader& operator=(const ChainLoader&) = delete;

  Result<void> load(const RevisionManifest& revision) {
    current_ = empty_table();
    table_open_ = false;
    pending_.clear();
    groups_.clear();
    signature_group_ = ExGuid{};
    in_group_ = false;
    crc_ = crc_start_;
    encrypted_ = revision.encrypted;

    // Object groups are walked in place: their nodes go on top of the stack and run before the
    // revision's following nodes.
    stack_.clear();
    stack_.push_back(revision.nodes);
    while (!stack_.empty()) {
      std::span<const FileNode>& top = stack_.back();
      if (top.empty()) {
        stack_.pop_back();
        continue;
      }
      const FileNode& node = top.front();
      top = top.subspan(1);
      if (auto done = dispatch(node); !done) return done;
    }
    if (table_open_) return fail("Unterminated global identification table", 0);
    previous_ = current_;
    return {};
  }

  // Puts the objects in ascending identity once the chain is loaded.
  void finish() { objects_.sort(); }

 private:
  std::uint64_t offset_of(ByteView part) const { return static_cast<std::uint64_t>(part.data() - image_.data()); }
  Fields body(const FileNode& node) const { return Fields(node.body, offset_of(node.body)); }

  Result<void> dispatch(const FileNode& node) {
    switch (node.id) {
      case kGlobalIdTableStart: case kGlobalIdTableStart2:
        return table_start(node);
      case kGlobalIdTableEntry: case kGlobalIdTableEntry2: case kGlobalIdTableEntry3:
        return table_entry(node);
      case kGlobalIdTableEnd:
        return table_end(node);
      case kTocDeclarationSmall: case kTocDeclaration: case kTocRevisionSmall: case kTocRevision: case kFileDataDeclarationSmall: case kFileDataDeclaration:
      case kDeclarationSmall: case kDeclaration: case kReadOnlyDeclarationSmall: case kReadOnlyDeclaration:
        return declaration(node);
      case kRootReferenceToc: case kRootReference:
        return root(node);
      case kEncryptionKey:
        return {};
      case kDependencyOverrides:
        return overrides(node);
      case kDataSignatureGroup: {
        auto group = body(node).ex_guid(0);
        if (!group) return std::unexpected(group.error());
        signature_group_ = *group;
        return {};
      }
      case kObjectGroupListRef:
        return object_group(node);
      case kObjectGroupEnd:
        signature_group_ = ExGuid{};
        in_group_ = false;
        return {};
      default:
        // 0x0B4 included: a group's start node is consumed when the group is entered.
        return fail("Unsupported node in a revision manifest", node.position);
    }
  }

  Result<void> table_start(const FileNode& node) {
    if (table_open_) return fail("Unterminated global identification table", node.position);
    current_ = empty_table();
    table_open_ = true;
    pending_.clear();
    return {};
  }

  Result<void> table_entry(const FileNode& node) {
    if (!table_open_) return fail("Global ID entry outside a table", node.position);
    const Fields fields = body(node);
    const std::size_t before = pending_.size();
    if (node.id == kGlobalIdTableEntry) {
      auto index = fields.u32(0);
      if (!index) return std::unexpected(index.error());
      auto guid = fields.take(4, 16);
      if (!guid) return std::unexpected(guid.error());
      pending_.emplace_back(*index, guid_from_bytes(*guid));
    } else if (node.id == kGlobalIdTableEntry2) {
      auto from = fields.u32(0);
      if (!from) return std::unexpected(from.error());
      auto to = fields.u32(4);
      if (!to) return std::unexpected(to.error());
      if (auto imported = import(*from, 1, *to, node.position); !imported) return imported;
    } else {
      auto from = fields.u32(0);
      if (!from) return std::unexpected(from.error());
      auto count = fields.u32(4);
      if (!count) return std::unexpected(count.error());
      auto to = fields.u32(8);
      if (!to) return std::unexpected(to.error());
      if (auto imported = import(*from, *count, *to, node.position); !imported) return imported;
    }
    if (pending_.size() > kMaxGlobalIdEntries) return fail("Invalid or repeated global ID entry", node.position);
    for (std::size_t i = before; i < pending_.size(); ++i) {
      if (pending_[i].first > kMaxGlobalIdIndex || pending_[i].second.is_zero()) {
        return fail("Invalid or repeated global ID entry", node.position);
      }
    }
    return {};
  }

  Result<void> import(std::uint32_t from, std::uint32_t count, std::uint32_t to, std::uint64_t position) {
    const std::uint64_t from_end = std::uint64_t{from} + count;
    if (from_end > 0xFFFFFFFFu) return fail("Global ID import range overflows", position);
    if (count > previous_->size() || std::uint64_t{to} + count > kMaxGlobalIdEntries) {
      return fail("Global ID import range exceeds its table", position);
    }
    const auto entries = previous_->entries();
    auto it = std::lower_bound(entries.begin(), entries.end(), from,
                               [](const GlobalIdTable::Entry& e, std::uint32_t i) { return e.first < i; });
    std::uint64_t copied = 0;
    for (; it != entries.end() && it->first < from_end; ++it, ++copied) {
      pending_.emplace_back(to + (it->first - from), it->second);
    }
    if (copied != count) return fail("Global ID import refers to a missing entry", position);
    return {};
  }

  Result<void> table_end(const FileNode& node) {
    if (!table_open_) return fail("Global ID table end without a start", node.position);
    auto by_index = [](const GlobalIdTable::Entry& a, const GlobalIdTable::Entry& b) { return a.first < b.first; };
    if (!std::is_sorted(pending_.begin(), pending_.end(), by_index)) {
      std::sort(pending_.begin(), pending_.end(), by_index);
    }
    auto same_index = [](const GlobalIdTable::Entry& a, const GlobalIdTable::Entry& b) { return a.first == b.first; };
    if (std::adjacent_find(pending_.begin(), pending_.end(), same_index) != pending_.end()) {
      return fail("Invalid or repeated global ID entry", node.position);
    }
    guids_.clear();
    guids_.reserve(pending_.size());
    for (const auto& entry : pending_) guids_.push_back(entry.second);
    std::sort(guids_.begin(), guids_.end());
    if (std::adjacent_find(guids_.begin(), guids_.end()) != guids_.end()) {
      return fail("Global ID table repeats a GUID", node.position);
    }
    // Copied at its size, so that the pending list keeps its room for the next table.
    current_ = std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>(pending_.begin(), pending_.end()));
    pending_.clear();
    table_open_ = false;
    return {};
  }

  Result<void> declaration(const FileNode& node) {
    if (table_open_) return fail("Object declared inside a global ID table", node.position);
    const Fields fields = body(node);
    auto oid = fields.u32(0);
    if (!oid) return std::unexpected(oid.error());
    auto id = resolve_compact_id(*oid, *current_, fields.offset(0));
    if (!id) return std::unexpected(id.error());
    StoredObject* const existing = objects_.find(*id);
    const bool known = existing != nullptr;

    std::uint32_t jcid = 0;
    std::uint32_t ref_count = 0;
    switch (node.id) {
      case kTocDeclarationSmall: case kTocDeclaration: {
        auto kind = fields.u16(4);
        if (!kind) return std::unexpected(kind.error());
        auto count = fields.count(10, node.id == kTocDeclaration);
        if (!count) return std::unexpected(count.error());
        if ((*kind & 0x3FFF) != 0x0001) return fail("Invalid table-of-contents object type", node.position);
        jcid = kTocEntryJcid;
        ref_count = *count;
        break;
      }
      case kTocRevisionSmall: case kTocRevision: {
        auto count = node.id == kTocRevisionSmall ? fields.count(4, false) : fields.count(8, true);
        if (!count) return std::unexpected(count.error());
        if (!known) return fail("Object revision has no previous declaration", node.position);
        jcid = existing->jcid;
        ref_count = node.id == kTocRevisionSmall ? *count >> 2 : *count;
        break;
      }
      default: {
        auto type = fields.u32(4);
        if (!type) return std::unexpected(type.error());
        const std::uint64_t at = node.id == kFileDataDeclarationSmall || node.id == kFileDataDeclaration ? 8 : 9;
        const bool large = node.id == kFileDataDeclaration || node.id == kDeclaration || node.id == kReadOnlyDeclaration;
        auto count = fields.count(at, large);
        if (!count) return std::unexpected(count.error());
        jcid = *type;
        ref_count = *count;
        break;
      }
    }

    if (toc_ || in_group_) {
      const std::uint8_t le[4] = {static_cast<std::uint8_t>(ref_count), static_cast<std::uint8_t>(ref_count >> 8),
                                  static_cast<std::uint8_t>(ref_count >> 16),
                                  static_cast<std::uint8_t>(ref_count >> 24)};
      crc_ = store_crc_update(crc_, le, toc_);
    }

    ObjectData data;
    if (node.id == kFileDataDeclarationSmall || node.id == kFileDataDeclaration) {
      if ((jcid & 0x1FFFFF) != ((jcid & 0xFFFF) | kJcidIsFileData)) {
        return fail("Invalid file-data object flags", node.position);
      }
      std::uint64_t at = node.id == kFileDataDeclarationSmall ? 9 : 12;
      auto reference = fields.utf16_string(at);
      if (!reference) return std::unexpected(reference.error());
      auto extension = fields.utf16_string(at);
      if (!extension) return std::unexpected(extension.error());
      data = object_data::FileData{*reference, *extension};
    } else {
      if (node.reference.kind != RefKind::Data) return fail("Object lacks a data reference", node.position);
      if (auto inside = check_chunk(node.reference.stp, node.reference.cb, image_.size()); !inside) {
        return std::unexpected(inside.error());
      }
      const bool read_only = node.id == kReadOnlyDeclarationSmall || node.id == kReadOnlyDeclaration;
      if (!(jcid & kJcidIsPropertySet) || ((jcid & kJcidIsReadOnly) != 0) != read_only) {
        return fail("Object declaration does not match its property-set flags", node.position);
      }
      const ByteView chunk = image_.subspan(node.reference.stp, node.reference.cb);
      if (read_only) {
        auto md5 = fields.take(node.id == kReadOnlyDeclarationSmall ? 10 : 13, 16);
        if (!md5) return std::unexpected(md5.error());
        if (!encrypted_ && !md5_matches(chunk, *md5)) return fail("Read-only object checksum mismatch", node.position);
      }
      if (encrypted_) {
        data = object_data::Encrypted{chunk};
      } else {
        data = object_data::Plain{chunk};
      }
    }

    if (known) {
      const StoredObject& old = *existing;
      if ((old.jcid & kTypeMask) != (jcid & kTypeMask)) return fail("Object revision changes its type", node.position);
      if ((jcid & kImmutableMask) && !(old.data == data)) return fail("Immutable object data changed", node.position);
    }

    if (!signature_group_.is_zero()) {
      auto [signed_data, added] = signatures_.try_emplace({*id, signature_group_}, data);
      if (!added && !(signed_data->second == data)) {
        return fail("Object data changed under the same data signature", node.position);
      }
    }

    // Built in place: declarations are the hot path of loading.
    if (known) {
      existing->data = std::move(data);
      existing->global_ids = current_;
      existing->jcid = jcid;
      existing->ref_count = ref_count;
    } else {
      objects_.add(*id, StoredObject{std::move(data), current_, jcid, ref_count});
    }
    return {};
  }

  Result<void> root(const FileNode& node) {
    const Fields fields = body(node);
    ExGuid id;
    std::uint64_t role_at = 0;
    if (node.id == kRootReferenceToc) {
      auto oid = fields.u32(0);
      if (!oid) return std::unexpected(oid.error());
      auto resolved = resolve_compact_id(*oid, *current_, fields.offset(0));
      if (!resolved) return std::unexpected(resolved.error());
      id = *resolved;
      role_at = 4;
    } else {
      auto stated = fields.ex_guid(0);
      if (!stated) return std::unexpected(stated.error());
      id = *stated;
      role_at = 20;
    }
    auto role = fields.u32(role_at);
    if (!role) return std::unexpected(role.error());
    roots_[*role] = id;
    return {};
  }

  Result<void> overrides(const FileNode& node) {
    if (node.reference.kind != RefKind::Data) {
      return fail("Reference-count override lacks its data reference", node.position);
    }
    ByteView data = node.body;
    std::uint64_t data_offset = offset_of(node.body);
    if (!node.reference.is_absent()) {
      if (auto inside = check_chunk(node.reference.stp, node.reference.cb, image_.size()); !inside) {
        return std::unexpected(inside.error());
      }
      data = image_.subspan(node.reference.stp, node.reference.cb);
      data_offset = node.reference.stp;
    }
    const Fields fields(data, data_offset);
    auto small = fields.u32(0);
    if (!small) return std::unexpected(small.error());
    auto large = fields.u32(4);
    if (!large) return std::unexpected(large.error());
    auto crc = fields.u32(8);
    if (!crc) return std::unexpected(crc.error());

    std::uint64_t at = 12;
    auto apply = [&](std::uint32_t records, bool wide) -> Result<void> {
      for (std::uint32_t i = 0; i < records; ++i) {
        auto oid = fields.u32(at);
        if (!oid) return std::unexpected(oid.error());
        auto id = resolve_compact_id(*oid, *current_, fields.offset(at));
        if (!id) return std::unexpected(id.error());
        StoredObject* const object = objects_.find(*id);
        if (!object) return fail("Reference-count override targets an undeclared object", node.position);
        auto count = fields.count(at + 4, wide);
        if (!count) return std::unexpected(count.error());
        object->ref_count = *count;
        at += wide ? 8 : 5;
      }
      return {};
    };
    if (auto applied = apply(*small, false); !applied) return applied;
    if (auto applied = apply(*large, true); !applied) return applied;

    crc_ = store_crc_update(crc_, data.subspan(12, at - 12), toc_);
    const std::uint32_t expected = toc_ ? crc_ : crc_ ^ 0xFFFFFFFFu;
    if (*crc != expected) return fail("Reference-count override checksum mismatch", node.position);
    crc_ = crc_start_;
    return {};
  }

  Result<void> object_group(const FileNode& node) {
    auto group = body(node).ex_guid(0);
    if (!group) return std::unexpected(group.error());
    if (!groups_.insert(*group).second) return fail("Repeated object group", node.position);
    auto nodes = resolve_list_reference(node, store_);
    if (!nodes) return std::unexpected(nodes.error());
    if (nodes->empty()) return fail("Empty object group", node.position);
    const FileNode& start = nodes->front();
    if (start.id != kObjectGroupStart) return fail("Object-group identity or boundaries do not match", node.position);
    auto start_id = body(start).ex_guid(0);
    if (!start_id) return std::unexpected(start_id.error());
    if (*start_id != *group || nodes->back().id != kObjectGroupEnd) {
      return fail("Object-group identity or boundaries do not match", node.position);
    }
    for (const FileNode& inner : nodes->subspan(1, nodes->size() - 2)) {
      if (!allowed_in_object_group(inner.id)) return fail("Unexpected node in an object group", node.position);
    }
    stack_.push_back(nodes->subspan(1));
    crc_ = crc_start_;
    in_group_ = true;
    return {};
  }

  const RevisionStore& store_;
  const ByteView image_;
  const bool toc_;
  const std::uint32_t crc_start_;

  std::map<std::uint32_t, ExGuid>& roots_;
  Table& objects_;
  std::map<std::pair<ExGuid, ExGuid>, ObjectData> signatures_;  // (object, data signature group)

  SharedGlobalIdTable previous_;
  SharedGlobalIdTable current_;
  bool table_open_ = false;
  std::vector<GlobalIdTable::Entry> pending_;
  std::vector<Guid> guids_;  // scratch for the GUID uniqueness check
  std::set<ExGuid> groups_;
  ExGuid signature_group_;
  bool in_group_ = false;
  std::uint32_t crc_ = 0;
  bool encrypted_ = false;
  std::vector<std::span<const FileNode>> stack_;
  LoadScratch* scratch_ = nullptr;
};

}  // namespace

namespace {

// The chain of manifests from the one that depends on nothing to `revision`, into `chain`.
Result<void> dependency_chain(const Revisions& revisions, const ExGuid& space, const ExGuid& revision,
                              std::vector<const RevisionManifest*>& chain) {
  chain.clear();
  auto found = revisions.object_spaces.find(space);
  if (found == revisions.object_spaces.end()) return fail("Unknown object space", 0);
  const ObjectSpace& object_space = found->second;

  std::set<const RevisionManifest*> long_chain;  // the revisions met, once the chain is long
  constexpr std::size_t kShortChain = 16;
  ExGuid next = revision;
  for (;;) {
    auto manifest = object_space.revisions.find(next);
    if (manifest == object_space.revisions.end()) return fail("Unknown revision dependency", 0);
    const RevisionManifest* const met = &manifest->second;
    // Most chains are short, and a short one is searched in the list itself.
    if (chain.size() < kShortChain) {
      if (std::ranges::find(chain, met) != chain.end()) return fail("Revision dependency cycle", 0);
      if (chain.size() + 1 == kShortChain) long_chain.insert(chain.begin(), chain.end());
    }
    if (chain.size() + 1 >= kShortChain && !long_chain.insert(met).second) {
      return fail("Revision dependency cycle", 0);
    }
    chain.push_back(met);
    if (!manifest->second.dependency) break;
    next = *manifest->second.dependency;
  }
  std::ranges::reverse(chain);
  return {};
}

template <class Table>
Result<void> load_chain(const Revisions& revisions, const ExGuid& space, const ExGuid& revision,
                        std::map<std::uint32_t, ExGuid>& roots, Table& objects) {
  thread_local std::vector<const RevisionManifest*> chain;
  if (auto found = dependency_chain(revisions, space, revision, chain); !found) return found;
  thread_local LoadScratch scratch;
  ChainLoader<Table> loader(*revisions.store, scratch, roots, objects);
  for (const RevisionManifest* manifest : chain) {
    if (auto loaded = loader.load(*manifest); !loaded) return std::unexpected(loaded.error());
  }
  loader.finish();
  return {};
}

}  // namespace

Result<void> load_revision_objects(const Revisions& revisions, const ExGuid& space, const ExGuid& revision,
                                   LoadedObjects& out) {
  thread_local IdPositions positions;
  ObjectTable table(out, positions);
  return load_chain(revisions, space, revision, out.roots, table);
}

Result<LoadedRevision> load_revision(const Revisions& revisions, const ExGuid& space, const ExGuid& revision) {
  LoadedRevision out;
  MapTable table(out.objects);
  if (auto loaded = load_chain(revisions, space, revision, out.roots, table); !loaded) {
    return std::unexpected(loaded.error());
  }
  return out;
}

Result<ExGuid> active_default_revision(const Revisions& revisions, const ExGuid& space) {
  auto found = revisions.object_spaces.find(space);
  if (found == revisions.object_spaces.end()) return fail("Object space has no active default revision", 0);
  auto role = found->second.roles.find({ExGuid{}, 1});
  if (role == found->second.roles.end()) return fail("Object space has no active default revision", 0);
  return role->second;
}

Result<LoadedRevision> load_active_default_revision(const Revisions& revisions, const ExGuid& space) {
  auto revision = active_default_revision(revisions, space);
  if (!revision) return std::unexpected(revision.error());
  return load_revision(revisions, space, *revision);
}

}  // namespace onestore
