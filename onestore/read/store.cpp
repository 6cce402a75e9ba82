// Reads the transaction log and every reachable file node list of a store image in one pass, and
// computes where a writer appends to them. The layouts are laid out in store.hpp.
//
// Reading order, which fixes which failure a broken image reports:
//   1. the header;
//   2. the log, fragment by fragment, until cTransactionsInLog sentinels have been read: each fragment
//      passes the chunk rule and the overlap rule, then its entries are examined one by one (srcID,
//      count, sentinel CRC) and fed to the running CRC; the nextFragment reference is followed only
//      while transactions remain;
//   3. the lists, depth first from a stack: the root list is pushed, then the hashed chunk list (so it is
//      read first). A popped list is read fragment by fragment up to its committed node count; once
//      complete, its list references are pushed in node order (so they are read in reverse node order),
//      and of the revision manifest list references (0x010) only the list's last one is followed.
// Every log and list fragment is recorded in an ordered map (start -> end); a fragment overlapping one
// already recorded is refused, which is also how a list reached twice, or a cycle, is caught.
#include "onestore/support/checksum.hpp"
#include "onestore/read/store.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace onestore {
namespace {

// With fewer bytes than this left after an entry, the next thing in a log fragment is its link.
inline constexpr std::uint64_t kEntryRoom = kEntrySize + kLogLinkSize;

std::uint32_t crc_start(bool toc) { return toc ? 0u : 0xFFFFFFFFu; }
std::uint32_t crc_final_xor(bool toc) { return toc ? 0u : 0xFFFFFFFFu; }

[[noreturn]] void broken_store(const char* what) { end_on_broken("store reader invariant", what); }

// The structural chunks met so far, for the overlap rule.
class ChunkMap {
 public:
  Result<void> record(std::uint64_t start, std::uint64_t end) {
    const auto after = chunks_.lower_bound(end);
    if (after != chunks_.begin() && std::prev(after)->second > start) {
      // The recorded chunk with the largest start below `end` reaches past `start`.
      return fail("Overlapping structural chunks or a reference cycle", start);
    }
    chunks_.emplace_hint(after, start, end);
    return {};
  }

 private:
  std::map<std::uint64_t, std::uint64_t> chunks_;
};

struct LogResult {
  std::vector<LogFragment> fragments;
  std::vector<std::uint64_t> crc_mismatches;
  std::map<std::uint32_t, std::uint32_t> counts;
};

Result<LogResult> read_log(ByteView image, const StoreHeader& header, ChunkMap& chunks) {
  LogResult log;
  const bool toc = header.is_toc;
  const std::uint32_t wanted = header.cTransactionsInLog;
  std::uint32_t committed = 0;
  std::uint32_t crc = crc_start(toc);
  ChunkRef fragment = header.fcrTransactionLog;
  while (committed < wanted) {
    if (auto ok = check_chunk(fragment, image.size()); !ok) return std::unexpected(ok.error());
    const std::uint64_t stp = fragment.stp;
    const std::uint64_t end = stp + fragment.cb;
    if (auto ok = chunks.record(stp, end); !ok) return std::unexpected(ok.error());

    std::uint64_t pos = stp;
    ChunkRef next;
    while (committed < wanted) {
      const std::uint64_t left = end - pos;
      if (left >= kLogLinkSize && left < kEntryRoom) {
        next = ChunkRef{load_u64(image.data() + pos), load_u32(image.data() + pos + 8)};
        break;
      }
      if (left < kEntrySize) return fail("Truncated structure", pos);
      const std::uint8_t* entry = image.data() + pos;
      const std::uint32_t src = load_u32(entry);
      const std::uint32_t value = load_u32(entry + 4);
      if (src == kLogSentinelSrc) {
        if (value != (crc ^ crc_final_xor(toc))) log.crc_mismatches.push_back(pos);
        ++committed;
      } else if (src >= kFirstFileNodeListId) {
        auto [it, fresh] = log.counts.try_emplace(src, value);
        if (!fresh) {
          if (value < it->second) return fail("Incorrect file-node count in transaction log", pos);
          it->second = value;
        }
      } else {
        return fail("Incorrect file-node count in transaction log", pos);
      }
      // A table of contents leaves the entry just before the link out of its CRC.
      if (!(toc && end - (pos + kEntrySize) < kEntryRoom)) {
        crc = store_crc_update(crc, ByteView(entry, kEntrySize), toc);
      }
      pos += kEntrySize;
    }
    log.fragments.push_back(LogFragment{image.subspan(stp, pos - stp), stp, fragment.cb});
    fragment = next;  // a nil link fails the chunk rule above if transactions remain
  }
  return log;
}

constexpr std::array<std::uint8_t, 4> kStpWidth{8, 4, 2, 4};
constexpr std::array<std::uint8_t, 4> kCbWidth{4, 8, 1, 2};

std::uint64_t load_width(const std::uint8_t* p, std::uint8_t width) {
  switch (width) {
    case 1:
      return p[0];
    case 2:
      return load_u16(p);
    case 4:
      return load_u32(p);
    default:
      return load_u64(p);
  }
}

std::uint64_t all_ones(std::uint8_t width) { return width == 8 ? kNilStp : (std::uint64_t{1} << (8 * width)) - 1; }

// The one node decoder. With `data_area` set, non-absent Data references must lie in an image of that
// length; without it they are recorded as they stand. On failure `nodes` may hold part of the nodes;
// callers drop or roll them back.
Result<void> decode_nodes(StoreCursor& cursor, std::uint64_t count, std::vector<FileNode>& nodes,
                          std::optional<std::uint64_t> data_area) {
  while (nodes.size() < count && cursor.remaining() >= 4) {
    const std::uint8_t* p = cursor.bytes().data();
    const std::uint64_t at = cursor.offset();
    const std::uint32_t head = load_u32(p);
    const std::uint32_t size = (head >> 10) & 0x1FFF;
    if (size < 4) return fail("File node is shorter than its header", at);
    if (size > cursor.remaining()) return fail("Truncated structure", at + 4);
    const auto id = static_cast<std::uint16_t>(head & 0x3FF);
    if (id == kChunkTerminatorFnd) break;
    const std::uint32_t base_type = (head >> 27) & 0xF;
    if (base_type > 2) return fail("Unsupported file-node base type", at);

    FileNode node;
    node.id = id;
    node.position = at;
    std::uint32_t used = 4;
    if (base_type != 0) {
      const std::uint8_t stp_format = (head >> 23) & 3;
      const std::uint8_t cb_format = (head >> 25) & 3;
      const std::uint8_t stp_width = kStpWidth[stp_format];
      const std::uint8_t cb_width = kCbWidth[cb_format];
      if (size < used + stp_width) return fail("Truncated structure", at + used);
      if (size < used + stp_width + cb_width) return fail("Truncated structure", at + used + stp_width);
      const std::uint64_t stored_stp = load_width(p + used, stp_width);
      const std::uint64_t stored_cb = load_width(p + used + stp_width, cb_width);
      used += stp_width + cb_width;
      FileNodeRef& ref = node.reference;
      ref.kind = base_type == 1 ? RefKind::Data : RefKind::List;
      if (stored_cb == 0 && stored_stp == all_ones(stp_width)) {
        ref.stp = kNilStp;
        ref.cb = 0;
      } else {
        ref.stp = stp_format >= 2 ? stored_stp * 8 : stored_stp;
        ref.cb = cb_format >= 2 ? stored_cb * 8 : stored_cb;
      }
      if (data_area && ref.kind == RefKind::Data && !ref.is_absent()) {
        if (auto ok = check_chunk(ref.stp, ref.cb, *data_area); !ok) return std::unexpected(ok.error());
      }
    }
    node.body = cursor.bytes().subspan(used, size - used);
    nodes.push_back(node);
    (void)cursor.skip(size);
  }
  return {};
}

// Reads one list whose first fragment is `first` (already past the chunk rule) and stores it.
// Returns the list so that its references can be pushed.
Result<const FileNodeList*> read_list(ByteView image, ChunkRef first,
                                      const std::map<std::uint32_t, std::uint32_t>& counts, ChunkMap& chunks,
                                      std::map<std::uint32_t, FileNodeList>& lists) {
  FileNodeList list;
  std::uint32_t list_id = 0;
  std::uint64_t count = 0;
  ChunkRef fragment = first;
  for (;;) {
    const std::uint64_t stp = fragment.stp;
    const std::uint64_t cb = fragment.cb;
    if (auto ok = chunks.record(stp, stp + cb); !ok) return std::unexpected(ok.error());
    if (cb < kFragmentMin) return fail("Truncated file-node fragment", stp);
    const std::uint8_t* base = image.data() + stp;
    if (load_u64(base) != kFragmentHeaderMagic) return fail("Incorrect file-node fragment signature", stp);
    if (load_u64(base + cb - 8) != kFragmentFooterMagic)
      return fail("Incorrect file-node fragment footer", stp + cb - 8);
    const std::uint32_t id = load_u32(base + 8);
    const std::uint32_t sequence = load_u32(base + 12);
    if (sequence != list.fragments.size() || (!list.fragments.empty() && id != list_id)) {
      return fail("Incorrect file-node fragment sequence", stp + 8);
    }
    if (list.fragments.empty()) {
      if (lists.contains(id)) return fail("Duplicate file-node list identity", stp + 8);
      auto known = counts.find(id);
      if (known == counts.end()) return fail("File-node list is absent from the transaction log", stp + 8);
      list_id = id;
      count = known->second;
    }
    list.fragments.push_back(fragment);

    const std::uint64_t area = cb - kFragmentMin;
    // The log count is untrusted: only what the fragment can hold is reserved. Growth is geometric, since
    // every commit adds a fragment to a space's revision list and an exact reserve per fragment would make
    // reading such a list quadratic.
    const std::uint64_t want = list.nodes.size() + std::min<std::uint64_t>(count - list.nodes.size(), area / 4);
    if (want > list.nodes.capacity()) {
      list.nodes.reserve(std::max<std::uint64_t>(want, std::min<std::uint64_t>(count, 2 * list.nodes.capacity())));
    }
    StoreCursor cursor(image.subspan(stp + kFragmentNodesAt, area), stp + kFragmentNodesAt);
    if (auto ok = decode_nodes(cursor, count, list.nodes, image.size()); !ok) return std::unexpected(ok.error());
    if (list.nodes.size() == count) break;

    fragment = ChunkRef{load_u64(base + cb - 20), load_u32(base + cb - 12)};
    if (auto ok = check_chunk(fragment, image.size()); !ok) return std::unexpected(ok.error());
  }
  list.nodes.shrink_to_fit();
  list.fragments.shrink_to_fit();
  auto stored = lists.emplace(list_id, std::move(list)).first;
  return &stored->second;
}

// Steps shared by resolve_list_reference and list_tail: the committed list whose first fragment is
// exactly (stp, cb).
Result<const FileNodeList*> committed_list(const RevisionStore& store, std::uint64_t stp, std::uint64_t cb) {
  if (auto ok = check_chunk(stp, cb, store.image.size()); !ok) return std::unexpected(ok.error());
  if (cb < 8) return fail("Truncated structure", stp);
  if (cb < 12) return fail("Truncated structure", stp + 8);
  const std::uint32_t id = load_u32(store.image.data() + stp + 8);
  auto it = store.lists.find(id);
  if (it == store.lists.end() || it->second.fragments.empty() || it->second.fragments.front() != ChunkRef{stp, cb}) {
    return fail("Reference does not identify a committed file-node list", stp + 8);
  }
  return &it->second;
}

Result<ListTail> tail_of(const RevisionStore& store, const FileNodeList& list) {
  const ChunkRef last = list.fragments.back();
  if (list.nodes.empty()) return fail("Cannot append to an empty file-node list", last.stp);
  if (list.fragments.size() > 0xFFFFFFFFu) return fail("File-node fragment sequences are exhausted", last.stp);
  const FileNode& node = list.nodes.back();
  const std::uint32_t size = (load_u32(store.image.data() + node.position) >> 10) & 0x1FFF;
  ListTail tail;
  tail.stp = last.stp;
  tail.cb = last.cb;
  tail.list_id = load_u32(store.image.data() + last.stp + 8);
  tail.next_sequence = static_cast<std::uint32_t>(list.fragments.size());
  tail.count = list.nodes.size();
  tail.end = node.position + size;
  return tail;
}

}  // namespace

Result<RevisionStore> parse_store(ByteView image) {
  auto header = parse_store_header(image);
  if (!header) return std::unexpected(header.error());

  ChunkMap chunks;
  auto log = read_log(image, *header, chunks);
  if (!log) return std::unexpected(log.error());

  RevisionStore store;
  store.header = *header;
  store.image = image;
  store.log = std::move(log->fragments);
  store.crc_mismatches = std::move(log->crc_mismatches);

  std::vector<ChunkRef> stack;
  stack.push_back(header->fcrFileNodeListRoot);
  if (!header->fcrHashedChunkList.is_absent()) stack.push_back(header->fcrHashedChunkList);
  while (!stack.empty()) {
    const ChunkRef ref = stack.back();
    stack.pop_back();
    if (auto ok = check_chunk(ref, image.size()); !ok) return std::unexpected(ok.error());
    auto list = read_list(image, ref, log->counts, chunks, store.lists);
    if (!list) return std::unexpected(list.error());

    const std::vector<FileNode>& nodes = (*list)->nodes;
    std::size_t last_manifest = nodes.size();
    for (std::size_t i = nodes.size(); i-- > 0;) {
      if (nodes[i].id == kRevisionManifestListRef) {
        last_manifest = i;
        break;
      }
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const FileNode& node = nodes[i];
      if (node.reference.kind != RefKind::List || node.reference.is_absent()) continue;
      if (node.id == kRevisionManifestListRef && i != last_manifest) continue;
      stack.push_back(ChunkRef{node.reference.stp, node.reference.cb});
    }
  }
  return store;
}

Result<std::span<const FileNode>> resolve_list_reference(const FileNode& node, const RevisionStore& store) {
  if (node.reference.kind != RefKind::List) return fail("Node requires a file-node list reference", node.position);
  auto list = committed_list(store, node.reference.stp, node.reference.cb);
  if (!list) return std::unexpected(list.error());
  return std::span<const FileNode>((*list)->nodes);
}

Result<ListTail> list_tail(const RevisionStore& store, std::uint64_t stp, std::uint64_t cb) {
  auto list = committed_list(store, stp, cb);
  if (!list) return std::unexpected(list.error());
  return tail_of(store, **list);
}

const ListTail* SpaceTails::find(const ExGuid& space) const {
  if (auto changed = changed_.find(space); changed != changed_.end()) return &changed->second;
  if (!base_) return nullptr;
  auto stored = base_->find(space);
  return stored == base_->end() ? nullptr : &stored->second;
}

const ListTail& SpaceTails::at(const ExGuid& space) const {
  const ListTail* tail = find(space);
  if (!tail) end_on_broken("write state invariant", "a space asked for by identity has a list tail");
  return *tail;
}

void SpaceTails::insert_or_assign(const ExGuid& space, const ListTail& tail) {
  const bool known = contains(space);
  changed_.insert_or_assign(space, tail);
  if (!known) ++added_;
  // A copy costs the changes it carries, a fold the whole map: folding at about the square root of the
  // map's size keeps both near that root per commit.
  const std::size_t shared = base_ ? base_->size() : 0;
  const auto root = static_cast<std::size_t>(std::sqrt(static_cast<double>(shared)));
  if (changed_.size() > std::max<std::size_t>(16, root)) fold();
}

std::map<ExGuid, ListTail> SpaceTails::entries() const {
  std::map<ExGuid, ListTail> all = base_ ? *base_ : std::map<ExGuid, ListTail>{};
  for (const auto& [space, tail] : changed_) all.insert_or_assign(space, tail);
  return all;
}

void SpaceTails::fold() {
  base_ = std::make_shared<const std::map<ExGuid, ListTail>>(entries());
  changed_.clear();
  added_ = 0;
}

Result<WriteState> prepare_append(const RevisionStore& store) {
  const bool toc = store.header.is_toc;
  WriteState state;
  state.toc = toc;

  std::uint32_t crc = crc_start(toc);
  std::uint32_t last_list_id = 0;
  for (const LogFragment& fragment : store.log) {
    ByteView fed = fragment.entries;
    if (toc && !fed.empty() && fed.size() + kEntryRoom > fragment.cb) fed = fed.first(fed.size() - kEntrySize);
    crc = store_crc_update(crc, fed, toc);
    for (std::size_t at = 0; at + kEntrySize <= fragment.entries.size(); at += kEntrySize) {
      last_list_id = std::max(last_list_id, load_u32(fragment.entries.data() + at));
    }
  }

  const ChunkRef root_ref = store.header.fcrFileNodeListRoot;
  auto root = committed_list(store, root_ref.stp, root_ref.cb);
  if (!root) return std::unexpected(root.error());
  const std::vector<FileNode>& root_nodes = (*root)->nodes;

  for (const FileNode& node : root_nodes) {
    if (node.id != kFileDataStoreListRef) continue;
    if (node.reference.kind != RefKind::List) return fail("File-data store reference lacks a list", node.position);
    auto tail = list_tail(store, node.reference.stp, node.reference.cb);
    if (!tail) return std::unexpected(tail.error());
    state.file_data_list = *tail;
    break;
  }

  std::map<ExGuid, ListTail> tails;
  for (const FileNode& node : root_nodes) {
    if (node.id != kObjectSpaceManifestListRef) continue;
    if (node.reference.kind != RefKind::None && node.reference.is_absent()) continue;
    auto manifests = resolve_list_reference(node, store);
    if (!manifests) return std::unexpected(manifests.error());
    auto last = std::find_if(manifests->rbegin(), manifests->rend(),
                             [](const FileNode& n) { return n.id == kRevisionManifestListRef; });
    if (last == manifests->rend()) continue;
    // An absent reference names no list, as when the store was read.
    if (last->reference.kind != RefKind::List || last->reference.is_absent()) continue;
    StoreCursor body(node.body, static_cast<std::uint64_t>(node.body.data() - store.image.data()));
    auto space = read_ex_guid(body);
    if (!space) return std::unexpected(space.error());
    auto tail = list_tail(store, last->reference.stp, last->reference.cb);
    if (!tail) return std::unexpected(tail.error());
    tails.insert_or_assign(*space, *tail);
  }

  state.spaces = SpaceTails(std::move(tails));
  state.last_list_id = last_list_id;
  auto root_tail = tail_of(store, **root);
  if (!root_tail) return std::unexpected(root_tail.error());
  state.root_list = *root_tail;
  const LogFragment& last_log = store.log.back();
  state.log_stp = last_log.stp;
  state.log_cb = last_log.cb;
  state.log_used = last_log.entries.size();
  state.log_crc = crc;
  state.length = store.image.size();
  std::copy_n(store.image.begin(), kHeaderSize, state.header.begin());
  return state;
}

Result<FragmentEnvelope> parse_fragment_envelope(ByteView fragment, std::uint64_t cb, std::uint64_t stp) {
  if (cb < kFragmentMin) return fail("Truncated file-node fragment", stp);
  if (fragment.size() < cb) broken_store("a fragment handed to parse_fragment_envelope is shorter than its cb");
  const std::uint8_t* base = fragment.data();
  if (load_u64(base) != kFragmentHeaderMagic) return fail("Incorrect file-node fragment signature", stp);
  if (load_u64(base + cb - 8) != kFragmentFooterMagic) return fail("Incorrect file-node fragment footer", stp + cb - 8);
  FragmentEnvelope envelope;
  envelope.nodes = fragment.subspan(kFragmentNodesAt, cb - kFragmentMin);
  envelope.nodes_offset = stp + kFragmentNodesAt;
  envelope.next = ChunkRef{load_u64(base + cb - 20), load_u32(base + cb - 12)};
  envelope.list_id = load_u32(base + 8);
  envelope.sequence = load_u32(base + 12);
  return envelope;
}

Result<void> decode_file_nodes(StoreCursor& cursor, std::uint64_t count, std::vector<FileNode>& nodes) {
  const std::size_t before = nodes.size();
  const StoreCursor start = cursor;
  auto decoded = decode_nodes(cursor, count, nodes, std::nullopt);
  if (!decoded) {
    nodes.resize(before);
    cursor = start;
  }
  return decoded;
}

}  // namespace onestore
