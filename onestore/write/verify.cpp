// Verification of a section transaction against what its commit meant to write (what is read and
// checked is in verify.hpp).
//
// Reads copy nothing unless a patch overlays the range read: the log entries of an existing fragment and
// the links of extended lists are the only patched bytes, so object data and payloads are compared where
// they lie. Every position taken from the write states is checked before it is walked, since a state
// read back from elsewhere may not describe the image.
#include "onestore/write/verify.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "onestore/read/files.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/checksum.hpp"
#include "onestore/write/encode.hpp"

namespace onestore {
namespace {

constexpr const char* kTruncatedManifest = "A revision manifest is truncated";
constexpr const char* kNotLinked = "An appended fragment is not linked to its list";
constexpr const char* kWrongFragment = "An appended fragment has the wrong list, sequence or successor";
constexpr const char* kLacksNodes = "An appended fragment lacks logged nodes";
constexpr const char* kStoredBytesDiffer = "An object's stored bytes differ from its revision";
constexpr const char* kPayloadDiffers = "An embedded payload differs from its declaration";

[[noreturn]] void broken_verifier(const char* what) { end_on_broken("transaction verifier invariant", what); }


bool same_bytes(ByteView a, ByteView b) { return std::ranges::equal(a, b); }

// Bytes of the image after the transaction: a view where nothing overlays them, else a patched copy.
// Moving keeps the view valid, since a moved vector keeps its buffer.
class RangeBytes {
 public:
  explicit RangeBytes(ByteView view = {}) : view_(view) {}
  RangeBytes(RangeBytes&&) = default;
  RangeBytes& operator=(RangeBytes&&) = default;
  RangeBytes(const RangeBytes&) = delete;
  RangeBytes& operator=(const RangeBytes&) = delete;
  ByteView bytes() const { return view_; }

  // Makes the bytes a copy of themselves the first time a patch is laid over them.
  std::uint8_t* writable() {
    if (!copied_) {
      owned_.assign(view_.begin(), view_.end());
      view_ = owned_;
      copied_ = true;
    }
    return owned_.data();
  }

 private:
  ByteView view_;
  std::vector<std::uint8_t> owned_;
  bool copied_ = false;
};

// The image as the transaction leaves it, read range by range.
class TransactionView {
 public:
  TransactionView(const Transaction& transaction, std::span<const ImageRegion> regions)
      : transaction_(transaction), regions_(regions) {}

  Result<RangeBytes> read_range(std::uint64_t stp, std::uint64_t cb) const {
    const std::uint64_t length = transaction_.length;
    ByteView view;
    if (stp < length) {
      const ImageRegion* holder = nullptr;
      for (const ImageRegion& region : regions_) {
        if (stp >= region.offset && stp - region.offset <= region.bytes.size() &&
            cb <= region.bytes.size() - (stp - region.offset) && cb <= kNilStp - stp) {
          holder = &region;
          break;
        }
      }
      if (!holder) return fail("A chunk lies outside the store", 0);
      view = holder->bytes.subspan(stp - holder->offset, cb);
    } else {
      const ByteView append = transaction_.append;
      const std::uint64_t at = stp - length;
      if (at > append.size() || cb > append.size() - at || cb > kNilStp - stp) {
        return fail("An appended chunk lies outside the transaction", 0);
      }
      view = append.subspan(at, cb);
    }

    // Both branches have made sure that stp + cb does not overflow.
    RangeBytes range(view);
    const std::uint64_t end = stp + cb;
    for (const Patch& patch : transaction_.patches) {
      if (patch.bytes.empty() || patch.offset >= end) continue;
      const std::uint64_t patch_end = patch.offset + std::min<std::uint64_t>(patch.bytes.size(), end - patch.offset);
      if (patch_end <= stp) continue;
      const std::uint64_t from = std::max(stp, patch.offset);
      std::copy(patch.bytes.begin() + static_cast<std::ptrdiff_t>(from - patch.offset),
                patch.bytes.begin() + static_cast<std::ptrdiff_t>(patch_end - patch.offset),
                range.writable() + (from - stp));
    }
    return range;
  }

 private:
  const Transaction& transaction_;
  std::span<const ImageRegion> regions_;
};

// The decoded nodes of one new fragment; they view `bytes`, which this record keeps alive.
struct NewFragment {
  RangeBytes bytes;
  FragmentEnvelope envelope;  // views `bytes`
  std::uint64_t stp = 0;
  std::vector<FileNode> nodes;

  // A cursor over a node's body at the body's file offset.
  StoreCursor body(const FileNode& node) const {
    const auto at = static_cast<std::uint64_t>(node.body.data() - envelope.nodes.data());
    return StoreCursor(node.body, envelope.nodes_offset + at);
  }
};

// Walks one list of nodes; running out is a truncated manifest.
class NodeWalk {
 public:
  explicit NodeWalk(const std::vector<FileNode>& nodes) : nodes_(nodes) {}
  Result<const FileNode*> next() {
    if (at_ == nodes_.size()) return fail(kTruncatedManifest, 0);
    return &nodes_[at_++];
  }
  bool done() const { return at_ == nodes_.size(); }

 private:
  const std::vector<FileNode>& nodes_;
  std::size_t at_ = 0;
};

// The group's global ID table as its 0x024 entries build it, made into a table when a declaration needs it.
class GroupTable {
 public:
  void set(std::uint32_t index, const Guid& guid) {
    entries_[index] = guid;
    table_.reset();
  }
  const SharedGlobalIdTable& table() {
    if (!table_) {
      std::vector<GlobalIdTable::Entry> entries(entries_.begin(), entries_.end());
      table_ = std::make_shared<const GlobalIdTable>(std::move(entries));
    }
    return table_;
  }

 private:
  std::map<std::uint32_t, Guid> entries_;
  SharedGlobalIdTable table_;
};

class Verifier {
 public:
  Verifier(const WriteState& before, const WriteState& after, const Transaction& transaction,
           std::span<const ImageRegion> regions, std::span<const WrittenRevision> revisions,
           std::span<const WrittenLabel> labels, std::span<const FilePayload> payloads,
           const VerificationProtection* protection)
      : before_(before),
        after_(after),
        transaction_(transaction),
        view_(transaction, regions),
        revisions_(revisions),
        labels_(labels),
        payloads_(payloads),
        protection_(protection) {}

  Result<void> verify() {
    if (auto header = check_header(); !header) return header;
    if (auto log = walk_log(); !log) return log;
    if (auto spaces = check_spaces(); !spaces) return spaces;
    if (auto root = check_root_list(); !root) return root;
    return check_payloads();
  }

 private:
  using Decrypt = Result<SecretBytes> (VerificationProtection::*)(ByteView) const;

  // Stored bytes in the clear: decrypted into `clear` when the section is protected, else as they are.
  Result<ByteView> clear_bytes(ByteView stored, Decrypt decrypt, SecretBytes& clear) const {
    if (!protection_) return stored;
    auto decrypted = (protection_->*decrypt)(stored);
    if (!decrypted) return std::unexpected(decrypted.error());
    clear = std::move(*decrypted);
    return clear.view();
  }

  // --- Header ---

  Result<void> check_header() const {
    const std::vector<std::uint8_t>& header = transaction_.header;
    const bool commits = header.size() == kHeaderSize && std::ranges::equal(header, after_.header) &&
                         std::uint64_t{load_u32(header.data() + header_offset::cTransactionsInLog)} ==
                             std::uint64_t{load_u32(before_.header.data() + header_offset::cTransactionsInLog)} + 1 &&
                         load_u64(header.data() + header_offset::cbExpectedFileLength) == after_.length &&
                         after_.length == transaction_.length + transaction_.append.size();
    if (!commits) return fail("The transaction header does not commit its bytes", 0);
    return {};
  }

  // --- Log ---

  static std::uint64_t entry_capacity(std::uint64_t cb) { return (cb - kLogLinkSize) / kEntrySize * kEntrySize; }

  Result<void> walk_log() {
    std::uint64_t stp = before_.log_stp;
    std::uint64_t cb = before_.log_cb;
    std::uint64_t used = before_.log_used;
    if (cb < kLogLinkSize || used > entry_capacity(cb) || used % kEntrySize != 0) {
      return fail("The write state's log position lies outside its fragment", stp);
    }
    std::uint64_t capacity = entry_capacity(cb);
    std::uint32_t crc = before_.log_crc;
    std::set<std::uint64_t> visited{stp};

    auto fragment = view_.read_range(stp, cb);
    if (!fragment) return std::unexpected(fragment.error());
    while (true) {
      const ByteView bytes = fragment->bytes();
      if (used == capacity) {
        const std::uint64_t next_stp = load_u64(bytes.data() + capacity);
        const std::uint64_t next_cb = load_u32(bytes.data() + capacity + 8);
        if (next_cb < kLogLinkSize) return fail("A transaction log fragment is too short for its link", next_stp);
        if (!visited.insert(next_stp).second) return fail("The transaction log links back into itself", next_stp);
        stp = next_stp;
        cb = next_cb;
        used = 0;
        capacity = entry_capacity(cb);
        fragment = view_.read_range(stp, cb);
        if (!fragment) return std::unexpected(fragment.error());
        continue;
      }
      const ByteView entry = bytes.subspan(used, kEntrySize);
      used += kEntrySize;
      const std::uint32_t src = load_u32(entry.data());
      const std::uint32_t value = load_u32(entry.data() + 4);
      if (src != kLogSentinelSrc) {
        crc = store_crc_update(crc, entry, false);
        log_counts_[src] = value;
        continue;
      }
      if ((value ^ crc) != 0xFFFFFFFFu) return fail("The transaction log checksum does not match", 0);
      crc = store_crc_update(crc, entry, false);
      if (stp != after_.log_stp || cb != after_.log_cb || used != after_.log_used || crc != after_.log_crc) {
        return fail("The transaction log ends elsewhere than its state", 0);
      }
      return {};
    }
  }

  // --- Lists that grew ---

  // The nodes of the one fragment by which a list grew from `before` (none: a new list) to `after`.
  Result<NewFragment> grown_fragment(const ListTail* before, const ListTail& after) const {
    auto logged = log_counts_.find(after.list_id);
    if (logged == log_counts_.end() || logged->second != after.count) {
      return fail("A list's nodes disagree with the transaction log", 0);
    }
    const std::uint64_t before_count = before ? before->count : 0;
    if (after.count < before_count) return fail("A list has fewer nodes after the transaction than before", 0);
    if (before) {
      if (before->cb < kFragmentMin) {
        return fail("The write state's list tail is too short for a fragment", before->stp);
      }
      auto last = view_.read_range(before->stp, before->cb);
      if (!last) return std::unexpected(last.error());
      const std::uint8_t* bytes = last->bytes().data() + (before->cb - kFragmentTrailer);
      if (load_u64(bytes) != after.stp || load_u32(bytes + 8) != after.cb ||
          std::uint64_t{after.next_sequence} != std::uint64_t{before->next_sequence} + 1 ||
          after.list_id != before->list_id) {
        return fail(kNotLinked, 0);
      }
    }
    auto fragment = open_fragment(after.stp, after.cb);
    if (!fragment) return fragment;
    auto taken = take_nodes(*fragment, after.list_id, before ? before->next_sequence : 0, after.count - before_count);
    if (!taken) return std::unexpected(taken.error());
    return fragment;
  }

  // Reads a fragment and checks its envelope.
  Result<NewFragment> open_fragment(std::uint64_t stp, std::uint64_t cb) const {
    auto bytes = view_.read_range(stp, cb);
    if (!bytes) return std::unexpected(bytes.error());
    NewFragment fragment;
    fragment.bytes = std::move(*bytes);
    fragment.stp = stp;
    auto envelope = parse_fragment_envelope(fragment.bytes.bytes(), cb, stp);
    if (!envelope) return std::unexpected(envelope.error());
    fragment.envelope = *envelope;
    return fragment;
  }

  // The checks of a new fragment, after its nodes are decoded: its list, its sequence, no successor, and
  // exactly `count` nodes.
  Result<void> take_nodes(NewFragment& fragment, std::uint32_t list_id, std::uint32_t sequence,
                          std::uint64_t count) const {
    const FragmentEnvelope& envelope = fragment.envelope;
    StoreCursor cursor(envelope.nodes, envelope.nodes_offset);
    // Every node takes at least 4 bytes, which bounds what a damaged count can reserve.
    fragment.nodes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, envelope.nodes.size() / 4)));
    if (auto decoded = decode_file_nodes(cursor, count, fragment.nodes); !decoded) return decoded;
    if (envelope.list_id != list_id || envelope.sequence != sequence || !envelope.next.is_absent()) {
      return fail(kWrongFragment, fragment.stp);
    }
    if (fragment.nodes.size() != count) return fail(kLacksNodes, fragment.stp);
    return {};
  }

  // --- Spaces ---

  Result<void> check_spaces() {
    std::vector<ExGuid> order;
    std::set<ExGuid> seen;
    std::map<ExGuid, std::vector<const WrittenRevision*>> revisions_of;
    std::map<ExGuid, std::vector<const WrittenLabel*>> labels_of;
    for (const WrittenRevision& revision : revisions_) {
      if (!revision.graph || !revision.changes) broken_verifier("a written revision names its graph and changes");
      if (seen.insert(revision.space).second) order.push_back(revision.space);
      revisions_of[revision.space].push_back(&revision);
    }
    for (const WrittenLabel& label : labels_) {
      if (seen.insert(label.space).second) order.push_back(label.space);
      labels_of[label.space].push_back(&label);
    }
    for (const ExGuid& space : order) {
      auto checked = check_space(space, revisions_of[space], labels_of[space]);
      if (!checked) return checked;
    }
    return {};
  }

  Result<void> check_space(const ExGuid& space, std::span<const WrittenRevision* const> revisions,
                           std::span<const WrittenLabel* const> labels) {
    const ListTail* after = after_.spaces.find(space);
    if (!after) return fail("A sealed space has no list", 0);
    const ListTail* before_tail = before_.spaces.find(space);

    auto fragment = grown_fragment(before_tail, *after);
    if (!fragment) return std::unexpected(fragment.error());
    NodeWalk walk(fragment->nodes);

    if (!before_tail) {
      auto start = walk.next();
      if (!start) return std::unexpected(start.error());
      if ((*start)->id != kRevisionManifestListStart) return fail("A new space's revision list names another space", 0);
      StoreCursor body = fragment->body(**start);
      auto gosid = read_ex_guid(body);
      if (!gosid) return std::unexpected(gosid.error());
      if (*gosid != space) return fail("A new space's revision list names another space", 0);
    }
    for (const WrittenRevision* revision : revisions) {
      if (auto checked = check_revision(*revision, *fragment, walk); !checked) return checked;
    }
    for (const WrittenLabel* label : labels) {
      auto node = walk.next();
      if (!node) return std::unexpected(node.error());
      const auto payload = role_and_context_payload(label->rid, label->context);
      if ((*node)->id != kRevisionRoleAndContextDeclaration || !same_bytes((*node)->body, payload)) {
        return fail("A revision label names another revision or context", 0);
      }
    }
    if (!walk.done()) return fail("A revision list gains nodes no revision or label declares", 0);
    return {};
  }

  // --- Revisions ---

  struct RevisionCheck {
    const WrittenRevision& revision;
    std::set<ExGuid> declared;
  };

  Result<void> check_revision(const WrittenRevision& revision, const NewFragment& fragment, NodeWalk& walk) {
    const bool compact_all = revision.changes->compact_all;
    if (!compact_all && !revision.dependency) return fail("A dependent revision follows none", 0);

    auto start = walk.next();
    if (!start) return std::unexpected(start.error());
    if (auto started = check_start(revision, fragment, **start); !started) return started;

    if (protection_) {
      auto key = walk.next();
      if (!key) return std::unexpected(key.error());
      const ChunkRef expected = protection_->key_data_reference();
      const FileNodeRef& reference = (*key)->reference;
      if ((*key)->id != kEncryptionKey || reference.kind != RefKind::Data || reference.stp != expected.stp ||
          reference.cb != expected.cb) {
        return fail("A protected revision does not name its key", 0);
      }
    }

    RevisionCheck check{revision, {}};
    std::map<std::uint32_t, ExGuid> roots;
    while (true) {
      auto node = walk.next();
      if (!node) return std::unexpected(node.error());
      const FileNode& current = **node;
      if (current.id == kRevisionManifestEnd) break;
      if (current.id == kRootReference) {
        StoreCursor body = fragment.body(current);
        auto root = read_ex_guid(body);
        if (!root) return std::unexpected(root.error());
        auto role = body.read_u32();
        if (!role) return std::unexpected(role.error());
        roots[*role] = *root;
      } else if (current.id == kObjectGroupListRef) {
        if (auto group = check_group(check, current, fragment, walk); !group) return group;
      } else {
        return fail("Unexpected node in a revision manifest", 0);
      }
    }

    const LoadedRevision& objects = revision.graph->revision;
    bool declares_planned = false;
    if (compact_all) {
      declares_planned = check.declared.size() == objects.objects.size() &&
                         std::ranges::equal(check.declared, objects.objects,
                                            [](const ExGuid& a, const auto& b) { return a == b.first; }) &&
                         roots == objects.roots;
    } else {
      declares_planned = check.declared == revision.changes->changed && roots.empty();
    }
    if (!declares_planned) return fail("A revision declares other objects or roots than it changed", 0);
    return {};
  }

  Result<void> check_start(const WrittenRevision& revision, const NewFragment& fragment, const FileNode& start) const {
    constexpr const char* kWrongStart = "A revision starts with the wrong identity, dependency or label";
    const bool has_context = !revision.context.is_zero();
    if (start.id != (has_context ? kRevisionManifestStart7 : kRevisionManifestStart6)) return fail(kWrongStart, 0);
    StoreCursor body = fragment.body(start);
    auto rid = read_ex_guid(body);
    if (!rid) return std::unexpected(rid.error());
    auto dependency = read_ex_guid(body);
    if (!dependency) return std::unexpected(dependency.error());
    auto role = body.read_u32();
    if (!role) return std::unexpected(role.error());
    auto encoding = body.read_u16();
    if (!encoding) return std::unexpected(encoding.error());
    ExGuid context;
    if (has_context) {
      auto read = read_ex_guid(body);
      if (!read) return std::unexpected(read.error());
      context = *read;
    }
    const ExGuid planned_dependency = revision.changes->compact_all ? ExGuid{} : *revision.dependency;
    const std::uint16_t planned_encoding = protection_ ? kOdcsEncrypted : kOdcsPlain;
    if (*rid != revision.rid || *dependency != planned_dependency || *role != revision.role ||
        *encoding != planned_encoding || context != revision.context) {
      return fail(kWrongStart, 0);
    }
    return {};
  }

  // --- Object groups ---

  Result<void> check_group(RevisionCheck& check, const FileNode& reference, const NewFragment& manifest,
                           NodeWalk& walk) const {
    if (reference.reference.kind != RefKind::List) return fail("An object group lacks its list", 0);
    auto group = open_fragment(reference.reference.stp, reference.reference.cb);
    if (!group) return std::unexpected(group.error());
    const std::uint32_t list_id = group->envelope.list_id;
    auto logged = log_counts_.find(list_id);
    if (logged == log_counts_.end()) return fail("An object group is not logged", 0);
    if (auto taken = take_nodes(*group, list_id, 0, logged->second); !taken) return taken;

    GroupTable table;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const FileNode& node : group->nodes) {
      switch (node.id) {
        case kGlobalIdTableEntry: {
          StoreCursor body = group->body(node);
          auto index = body.read_u32();
          if (!index) return std::unexpected(index.error());
          auto guid = read_guid(body);
          if (!guid) return std::unexpected(guid.error());
          table.set(*index, *guid);
          break;
        }
        case kGlobalIdTableStart2:
        case kGlobalIdTableEnd:
        case kObjectGroupStart:
        case kObjectGroupEnd:
          break;
        case kFileDataDeclaration:
        case kDeclaration:
        case kReadOnlyDeclaration: {
          auto declared = check_declaration(check, node, *group, table, crc);
          if (!declared) return declared;
          break;
        }
        default:
          return fail("Unexpected node in an object group", 0);
      }
    }

    constexpr const char* kOverrides = "An object group's count overrides do not match";
    auto overrides = walk.next();
    if (!overrides) return std::unexpected(overrides.error());
    if ((*overrides)->id != kDependencyOverrides) return fail(kOverrides, 0);
    StoreCursor body = manifest.body(**overrides);
    auto small = body.read_u32();
    if (!small) return std::unexpected(small.error());
    auto large = body.read_u32();
    if (!large) return std::unexpected(large.error());
    if (*small != 0 || *large != 0) return fail(kOverrides, 0);
    auto stored_crc = body.read_u32();
    if (!stored_crc) return std::unexpected(stored_crc.error());
    if ((*stored_crc ^ crc) != 0xFFFFFFFFu) return fail(kOverrides, 0);
    return {};
  }

  // --- Declarations ---

  Result<void> check_declaration(RevisionCheck& check, const FileNode& node, const NewFragment& group,
                                 GroupTable& table, std::uint32_t& crc) const {
    StoreCursor body = group.body(node);
    const std::uint64_t compact_id_at = body.offset();
    auto compact_id = body.read_u32();
    if (!compact_id) return std::unexpected(compact_id.error());
    const SharedGlobalIdTable& ids = table.table();
    auto id = resolve_compact_id(*compact_id, *ids, compact_id_at);
    if (!id) return std::unexpected(id.error());
    const auto& objects = check.revision.graph->revision.objects;
    auto found = objects.find(*id);
    if (found == objects.end()) return fail("A revision declares an unknown object", 0);
    const StoredObject& object = found->second;

    auto jcid = body.read_u32();
    if (!jcid) return std::unexpected(jcid.error());
    std::uint8_t flags = 0;
    if (node.id != kFileDataDeclaration) {
      auto read = body.read_u8();
      if (!read) return std::unexpected(read.error());
      flags = *read;
    }
    auto ref_count = body.read_u32();
    if (!ref_count) return std::unexpected(ref_count.error());
    if (!check.declared.insert(*id).second || *jcid != object.jcid || *ref_count != object.ref_count) {
      return fail("A declaration disagrees with its object or its count", 0);
    }
    crc = crc32_update_u32(crc, *ref_count);
    if (node.id == kFileDataDeclaration) return {};

    if (node.reference.kind != RefKind::Data) return fail("An object declaration lacks its data", 0);
    auto stored = view_.read_range(node.reference.stp, node.reference.cb);
    if (!stored) return std::unexpected(stored.error());
    SecretBytes clear;
    auto in_clear = clear_bytes(stored->bytes(), &VerificationProtection::decrypt_object_data, clear);
    if (!in_clear) return std::unexpected(in_clear.error());
    const ByteView data = *in_clear;
    const StoredObject read_back{object_data::Plain{data}, ids, *jcid, *ref_count};
    auto references = resolve_property_references(read_back);
    if (!references) return std::unexpected(references.error());

    const auto* plain = std::get_if<object_data::Plain>(&object.data);
    const std::uint8_t planned_flags = declaration_flags(
        !references->objects.empty(), !references->object_spaces.empty() || !references->contexts.empty());
    const bool read_only = (*jcid & kJcidIsReadOnly) != 0;
    if (!plain || !same_bytes(data, plain->bytes) || flags != planned_flags ||
        (node.id == kReadOnlyDeclaration) != read_only) {
      return fail(kStoredBytesDiffer, 0);
    }
    if (node.id == kReadOnlyDeclaration) {
      auto md5 = body.take(16);
      if (!md5) return std::unexpected(md5.error());
      const std::size_t padding = protection_ ? (8 - data.size() % 8) % 8 : 0;
      if (!same_bytes(*md5, md5_digest(data, padding))) return fail(kStoredBytesDiffer, 0);
    }

    const auto& counts = check.revision.graph->counts;
    if (counts.contains(*id)) {
      for (const ExGuid& target : references->objects) {
        if (!counts.contains(target)) return fail("An object references one its revision cannot reach", 0);
      }
    }
    return {};
  }

  // --- Root list ---

  Result<void> check_root_list() const {
    constexpr const char* kOtherRootNodes = "The root list gains other nodes than new spaces declare";
    std::set<ExGuid> new_spaces;
    for (const WrittenRevision& revision : revisions_) {
      if (!before_.spaces.contains(revision.space)) new_spaces.insert(revision.space);
    }
    const ListTail& before = before_.root_list;
    const ListTail& after = after_.root_list;
    if (after.count < before.count) return fail("A list has fewer nodes after the transaction than before", 0);
    if (after.count == before.count) {
      if (!new_spaces.empty()) return fail(kOtherRootNodes, 0);
      return {};
    }
    auto fragment = grown_fragment(&before, after);
    if (!fragment) return std::unexpected(fragment.error());
    std::set<ExGuid> declared;
    for (const FileNode& node : fragment->nodes) {
      if (node.id == kFileDataStoreListRef) continue;
      if (node.id != kObjectSpaceManifestListRef) return fail(kOtherRootNodes, 0);
      StoreCursor body = fragment->body(node);
      auto gosid = read_ex_guid(body);
      if (!gosid) return std::unexpected(gosid.error());
      if (!new_spaces.contains(*gosid) || !declared.insert(*gosid).second) return fail(kOtherRootNodes, 0);
    }
    if (declared.size() != new_spaces.size()) return fail(kOtherRootNodes, 0);
    return {};
  }

  // --- Payloads ---

  Result<void> check_payloads() const {
    if (payloads_.empty()) return {};
    if (!after_.file_data_list) return fail("Embedded payloads have no store", 0);
    const ListTail* before = before_.file_data_list ? &*before_.file_data_list : nullptr;
    auto fragment = grown_fragment(before, *after_.file_data_list);
    if (!fragment) return std::unexpected(fragment.error());
    if (fragment->nodes.size() != payloads_.size()) return fail(kPayloadDiffers, 0);

    for (std::size_t i = 0; i < payloads_.size(); ++i) {
      const FileNode& node = fragment->nodes[i];
      const FilePayload& payload = payloads_[i];
      if (node.reference.kind != RefKind::Data) return fail("A payload declaration lacks its data", 0);
      auto chunk = view_.read_range(node.reference.stp, node.reference.cb);
      if (!chunk) return std::unexpected(chunk.error());
      auto stored = read_file_data_object(chunk->bytes(), node.reference.stp);
      if (!stored) return std::unexpected(stored.error());
      SecretBytes clear;
      auto data = clear_bytes(*stored, &VerificationProtection::decrypt_payload_data, clear);
      if (!data) return std::unexpected(data.error());
      if (node.id != kFileDataStoreObjectRef || !same_bytes(node.body, payload.guid.bytes) ||
          !same_bytes(*data, payload.bytes)) {
        return fail(kPayloadDiffers, 0);
      }
    }
    return {};
  }

  const WriteState& before_;
  const WriteState& after_;
  const Transaction& transaction_;
  TransactionView view_;
  std::span<const WrittenRevision> revisions_;
  std::span<const WrittenLabel> labels_;
  std::span<const FilePayload> payloads_;
  const VerificationProtection* protection_;

  std::map<std::uint32_t, std::uint32_t> log_counts_;  // list id -> count of its last entry
};

}  // namespace

Result<void> verify_transaction(const WriteState& before, const WriteState& after, const Transaction& transaction,
                                std::span<const ImageRegion> regions, std::span<const WrittenRevision> revisions,
                                std::span<const WrittenLabel> labels, std::span<const FilePayload> payloads,
                                const VerificationProtection* protection) {
  return Verifier(before, after, transaction, regions, revisions, labels, payloads, protection).verify();
}

}  // namespace onestore
