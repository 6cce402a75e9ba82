// Building, applying and listing transactions, and writing embedded payloads (what they write is in
// commit.hpp).
//
// The log entries of a transaction are laid out twice over: once to carry the CRC across them slot by
// slot (a .onetoc2 store leaves the last slot of each fragment out, so the CRC must know where each
// entry lands), and once to place their bytes, first into the free slots of the last fragment and then
// into new 1024-byte fragments. Both follow the same slot rule, so they agree on where the end entry
// lies, which becomes the log position of the next transaction.
#include "onestore/write/commit.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "onestore/read/files.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/checksum.hpp"

namespace onestore {
namespace {

constexpr std::uint64_t kLogFragmentSize = 1024;
constexpr std::uint64_t kLogFragmentSlots = (kLogFragmentSize - kLogLinkSize) / kEntrySize * kEntrySize;  // 126 entries

// The running log CRC carried over entries in the slots they will occupy.
class LogSlots {
 public:
  LogSlots(std::uint64_t used, std::uint64_t capacity, std::uint32_t crc, bool toc)
      : offset_(used), capacity_(capacity), crc_(crc), toc_(toc) {}

  void add(std::vector<std::uint8_t>& entries, std::uint32_t src, std::uint32_t value) {
    push_le(entries, src, 4);
    push_le(entries, value, 4);
    if (offset_ == capacity_) {
      ++fragment_;
      capacity_ = kLogFragmentSlots;
      offset_ = kEntrySize;
    } else {
      offset_ += kEntrySize;
    }
    if (!(toc_ && offset_ == capacity_)) {
      crc_ = store_crc_update(crc_, ByteView(entries).last(kEntrySize), toc_);
    }
  }
  void add_end(std::vector<std::uint8_t>& entries) { add(entries, kLogSentinelSrc, toc_ ? crc_ : crc_ ^ 0xFFFFFFFFu); }

  std::uint32_t crc() const { return crc_; }
  std::size_t fragment() const { return fragment_; }  // 0: the last existing fragment, k: the k-th new one
  std::uint64_t offset() const { return offset_; }

 private:
  std::uint64_t offset_;
  std::uint64_t capacity_;
  std::uint32_t crc_;
  bool toc_;
  std::size_t fragment_ = 0;
};

// 2^(8k) - 1 for a count whose k lowest bytes are all zero, 0 for one that is no multiple of 256.
std::uint32_t filler_end_entries(std::uint32_t transactions) {
  if (transactions % 0x100 != 0) return 0;
  if (transactions % 0x10000 != 0) return 0xFF;
  if (transactions % 0x1000000 != 0) return 0xFFFF;
  return 0xFFFFFF;
}

}  // namespace

Result<std::optional<BuiltTransaction>> build_transaction(StoreWriter writer) {
  return build_transaction(std::move(writer), random_guid);
}

Result<std::optional<BuiltTransaction>> build_transaction(StoreWriter writer, const RandomSource& random) {
  WriteState& state = writer.state;
  if (!writer.root_additions.empty()) {
    auto root = extend_file_node_list(writer, state.root_list, writer.root_additions);
    if (!root) return std::unexpected(root.error());
    state.root_list = *root;
    writer.root_additions.clear();
  }
  if (writer.list_counts.empty()) return std::optional<BuiltTransaction>{};

  const std::uint32_t transactions = load_u32(writer.header.data() + header_offset::cTransactionsInLog);
  if (transactions == 0xFFFFFFFFu) return fail("Transaction counter is exhausted", 0);
  const std::uint32_t committed = transactions + 1;

  for (const ListCount& list : writer.list_counts) {
    if (list.count > 0xFFFFFFFFu) return fail("File-node count exceeds the format limit", 0);
  }
  const std::uint64_t log_stp = state.log_stp;
  const std::uint64_t log_cb = state.log_cb;
  if (log_cb < kLogLinkSize) return fail("Transaction fragment has no room for continuation", log_stp);
  const std::uint64_t capacity = (log_cb - kLogLinkSize) / kEntrySize * kEntrySize;
  if (capacity < state.log_used) return fail("Transaction fragment has no room for continuation", log_stp);

  const std::uint32_t fillers = filler_end_entries(committed);
  std::vector<std::uint8_t> entries;
  entries.reserve((writer.list_counts.size() + 1 + fillers) * kEntrySize);
  LogSlots slots(state.log_used, capacity, state.log_crc, state.toc);
  for (const ListCount& list : writer.list_counts) {
    slots.add(entries, list.list_id, static_cast<std::uint32_t>(list.count));
  }
  slots.add_end(entries);
  const std::uint32_t log_crc = slots.crc();
  const std::size_t end_fragment = slots.fragment();
  const std::uint64_t end_offset = slots.offset();
  for (std::uint32_t i = 0; i < fillers; ++i) slots.add_end(entries);

  // Placement: the free slots of the last fragment, then new fragments, each linked from the one before.
  std::uint64_t placed = std::min<std::uint64_t>(capacity - state.log_used, entries.size());
  if (placed > 0) store_bytes_at(writer, log_stp + state.log_used, ByteView(entries).first(placed));
  std::uint64_t link_at = log_stp + capacity;
  std::vector<ChunkRef> new_fragments;
  while (placed < entries.size()) {
    const std::uint64_t n = std::min<std::uint64_t>(kLogFragmentSlots, entries.size() - placed);
    std::vector<std::uint8_t> block(kLogFragmentSize, 0);
    std::copy_n(entries.begin() + static_cast<std::ptrdiff_t>(placed), n, block.begin());
    put_le(block.data() + kLogFragmentSlots, kNilStp, 8);
    auto fragment = append_chunk(writer, block);
    if (!fragment) return std::unexpected(fragment.error());
    std::array<std::uint8_t, 12> link{};
    put_le(link.data(), fragment->stp, 8);
    put_le(link.data() + 8, kLogFragmentSize, 4);
    store_bytes_at(writer, link_at, link);
    link_at = fragment->stp + kLogFragmentSlots;
    placed += n;
    new_fragments.push_back(*fragment);
  }

  auto file_version = random();
  if (!file_version) return std::unexpected(file_version.error());
  auto deny_read_version = random();
  if (!deny_read_version) return std::unexpected(deny_read_version.error());
  const std::uint64_t generation = load_u64(writer.header.data() + header_offset::nFileVersionGeneration);
  if (generation == 0xFFFFFFFFFFFFFFFFull) return fail("File generation counter is exhausted", 0);

  const std::uint64_t new_length = writer.base + writer.append.size();
  std::array<std::uint8_t, kHeaderSize> header = writer.header;
  put_le(header.data() + header_offset::cTransactionsInLog, committed, 4);
  put_le(header.data() + header_offset::cbExpectedFileLength, new_length, 8);
  std::copy_n(file_version->bytes.begin(), 16, header.begin() + header_offset::guidFileVersion);
  put_le(header.data() + header_offset::nFileVersionGeneration, generation + 1, 8);
  std::copy_n(deny_read_version->bytes.begin(), 16, header.begin() + header_offset::guidDenyReadFileVersion);

  BuiltTransaction built;
  built.transaction.base.assign(writer.header.begin(), writer.header.end());
  built.transaction.length = writer.base;
  built.transaction.header.assign(header.begin(), header.end());
  built.transaction.patches = std::move(writer.patches);
  built.transaction.append = std::move(writer.append);

  built.state = std::move(state);
  built.state.header = header;
  built.state.length = new_length;
  if (end_fragment == 0) {
    built.state.log_stp = log_stp;
    built.state.log_cb = log_cb;
  } else {
    built.state.log_stp = new_fragments[end_fragment - 1].stp;
    built.state.log_cb = kLogFragmentSize;
  }
  built.state.log_used = end_offset;
  built.state.log_crc = log_crc;
  return std::optional<BuiltTransaction>(std::move(built));
}

Result<void> apply_transaction(const Transaction& transaction, std::vector<std::uint8_t>& image) {
  if (image.size() < kHeaderSize) return fail("Truncated revision-store header", 0);
  if (image.size() != transaction.length || transaction.base.size() != kHeaderSize ||
      !std::equal(transaction.base.begin(), transaction.base.end(), image.begin())) {
    return fail("The image is not this transaction's base", 0);
  }
  if (transaction.header.size() != kHeaderSize) return fail("Transaction header is not 1024 bytes long", 0);
  // A transaction read back from the cache is outside input: every write must land inside the image
  // after the append before any byte is written.
  const std::uint64_t after = transaction.length + transaction.append.size();
  for (const Patch& patch : transaction.patches) {
    if (patch.offset > after || patch.bytes.size() > after - patch.offset) {
      return fail("Transaction patch lies outside the image", 0);
    }
  }

  image.insert(image.end(), transaction.append.begin(), transaction.append.end());
  for (const Patch& patch : transaction.patches) {
    std::copy(patch.bytes.begin(), patch.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(patch.offset));
  }
  std::copy(transaction.header.begin(), transaction.header.end(), image.begin());
  return {};
}

Result<std::vector<std::uint8_t>> image_after(ByteView image, const Transaction* transaction) {
  std::vector<std::uint8_t> copy;
  copy.reserve(image.size() + (transaction ? transaction->append.size() : 0));
  copy.assign(image.begin(), image.end());
  if (transaction) {
    if (auto applied = apply_transaction(*transaction, copy); !applied) return std::unexpected(applied.error());
  }
  return copy;
}

std::vector<TransactionWrite> transaction_writes(const Transaction& transaction) {
  std::vector<TransactionWrite> writes;
  writes.reserve(2 + transaction.patches.size());
  writes.push_back(TransactionWrite{0, transaction.header});
  writes.push_back(TransactionWrite{transaction.length, transaction.append});
  for (const Patch& patch : transaction.patches) writes.push_back(TransactionWrite{patch.offset, patch.bytes});
  return writes;
}

Result<std::vector<StoredPayload>> write_file_data_objects(StoreWriter& writer, std::span<const FilePayload> payloads,
                                                           const RevisionProtection* protection) {
  std::vector<StoredPayload> stored;
  if (payloads.empty()) return stored;
  if (writer.state.toc) return fail("Embedded payloads require a section file", 0);

  std::vector<EncodedNode> nodes;
  nodes.reserve(payloads.size());
  stored.reserve(payloads.size());
  // Room for every payload at once (and the list and log fragments that follow them), so that the
  // append buffer never moves the payloads already in it.
  std::uint64_t room = 64 * 1024;
  for (const FilePayload& payload : payloads) room += kFileDataObjectDataAt + payload.bytes.size() + 8 + 16 + 8;
  writer.append.reserve(writer.append.size() + static_cast<std::size_t>(room));
  for (const FilePayload& payload : payloads) {
    StoredPayload& placed = stored.emplace_back();
    placed.bytes = payload.bytes;
    placed.owner = payload.owner;
    if (protection) {
      auto encrypted = protection->encrypt_payload_data(payload.bytes);
      if (!encrypted) return std::unexpected(encrypted.error());
      auto ciphertext = std::make_shared<const std::vector<std::uint8_t>>(std::move(*encrypted));
      placed.bytes = *ciphertext;
      placed.owner = std::move(ciphertext);
    }
    const ByteView data = placed.bytes;
    const std::uint64_t padding = (4 - data.size()) & 7;
    const std::uint64_t total = kFileDataObjectDataAt + data.size() + padding + 16;
    if (data.size() >= kChunkLimit || total >= kChunkLimit) return fail("Chunk exceeds the encoded length limit", 0);

    // The header and the footer around the data, which goes into the append buffer directly.
    std::vector<std::uint8_t> header;
    header.insert(header.end(), file_data_header_guid().bytes.begin(), file_data_header_guid().bytes.end());
    push_le(header, data.size(), 8);
    header.insert(header.end(), 12, 0);
    std::vector<std::uint8_t> footer(padding, 0);
    footer.insert(footer.end(), file_data_footer_guid().bytes.begin(), file_data_footer_guid().bytes.end());
    const ByteView parts[] = {header, data, footer};
    auto chunk = append_chunk(writer, parts);
    if (!chunk) return std::unexpected(chunk.error());
    placed.data = ChunkRef{chunk->stp + kFileDataObjectDataAt, data.size()};
    if (auto node = append_file_node(nodes, kFileDataStoreObjectRef, data_reference(*chunk), payload.guid.bytes);
        !node) {
      return std::unexpected(node.error());
    }
  }

  if (writer.state.file_data_list) {
    auto extended = extend_file_node_list(writer, *writer.state.file_data_list, nodes);
    if (!extended) return std::unexpected(extended.error());
    writer.state.file_data_list = *extended;
    return stored;
  }
  auto started = start_file_node_list(writer, nodes);
  if (!started) return std::unexpected(started.error());
  auto reference = encode_file_node(kFileDataStoreListRef, list_reference(started->fragment), {});
  if (!reference) return std::unexpected(reference.error());
  writer.root_additions.push_back(std::move(*reference));
  writer.state.file_data_list = started->tail;
  return stored;
}

}  // namespace onestore
