#include "onestore/protected/cache.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <variant>

#include "onestore/protected/crypto/payloads.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/schema.hpp"

namespace onestore {

// Marks the maps as in use for its lifetime.
class PayloadCache::Use {
 public:
  explicit Use(const PayloadCache& cache) : cache_(cache) {
    if (cache_.in_use_.exchange(true)) {
      end_on_broken("payload cache exclusive use", "a use of the cache began while another was under way");
    }
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  ~Use() { cache_.in_use_.store(false); }

 private:
  const PayloadCache& cache_;
};

// Fibonacci hashing of the address: the top bits of its product with 2^64 / golden ratio pick the slot.
std::size_t PayloadCache::AddressTable::slot_of(const std::uint8_t* at) const {
  const auto bits = static_cast<unsigned>(std::countr_zero(slots_.size()));
  const std::uint64_t mixed = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(at)) * 0x9E3779B97F4A7C15ull;
  return bits == 0 ? 0 : static_cast<std::size_t>(mixed >> (64 - bits));
}

PayloadCache::AddressTable::AddressTable(std::size_t expected) {
  if (expected) slots_.resize(std::bit_ceil(2 * expected));
}

const PayloadCache::Counterpart* PayloadCache::AddressTable::find(const std::uint8_t* at) const {
  if (!at || slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = slot_of(at);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.at == at) return &slot.value;
    if (!slot.at) return nullptr;
  }
}

void PayloadCache::AddressTable::insert_or_assign(const std::uint8_t* at, const Counterpart& value) {
  if (!at) return;  // empty bytes have no place: nothing can be found for them either
  if (2 * (size_ + 1) > slots_.size()) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, 2 * slots_.size())));
    size_ = 0;
    for (const Slot& slot : old) {
      if (slot.at) insert_or_assign(slot.at, slot.value);
    }
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = slot_of(at);; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.at == at || !slot.at) {
      if (!slot.at) ++size_;
      slot.at = at;
      slot.value = value;
      return;
    }
  }
}

PayloadCache::PayloadCache(SectionProtection protection, ChunkRef container, ReadOnlyHashes hashes,
                           std::size_t payloads)
    : protection_(std::move(protection)),
      decryptor_(protection_.key->key),
      container_(container),
      read_only_hashes_(std::move(hashes)),
      clear_by_cipher_(payloads),
      cipher_by_clear_(payloads) {}

std::optional<ByteView> PayloadCache::clear_of(ByteView payload) const {
  const Use use(*this);
  const Counterpart* found = clear_by_cipher_.find(payload.data());
  if (!found || found->length != payload.size()) return std::nullopt;
  return found->bytes;
}

std::optional<ByteView> PayloadCache::stored_of(ByteView clear) const {
  const Use use(*this);
  const Counterpart* found = cipher_by_clear_.find(clear.data());
  if (!found || found->length != clear.size()) return std::nullopt;
  return found->bytes;
}

void PayloadCache::record(ByteView clear, ByteView payload) {
  const Use use(*this);
  clear_by_cipher_.insert_or_assign(payload.data(), Counterpart{clear, payload.size()});
  cipher_by_clear_.insert_or_assign(clear.data(), Counterpart{payload, clear.size()});
}

Result<void> PayloadCache::test_parse(ByteView clear) {
  const Use use(*this);
  return parse_property_set_into(clear, parsed_, spare_);
}

ProtectionResult<SharedPayloadCache> open_payload_cache(const RevisionStore& store, const SectionProtection& protection) {
  auto container = find_key_container(store);
  if (!container) return std::unexpected(container.error());
  if (!*container) return protection_failure(ProtectionError::unsupported_format());
  if (!std::ranges::equal((*container)->descriptor, *protection.descriptor)) {
    return protection_failure(ProtectionError::wrong_password());
  }
  auto revisions = read_revisions(store);
  if (!revisions) return store_failure(revisions.error());
  for (const auto& [space_id, space] : revisions->object_spaces) {
    for (const auto& [rid, manifest] : space.revisions) {
      if (!manifest.encrypted) return store_failure("A protected section stores a revision in the clear", 0);
    }
  }
  auto hashes = read_only_hashes(store);
  if (!hashes) return store_failure(hashes.error());
  // Every property-set declaration may name a payload of its own.
  std::size_t declarations = 0;
  for (const auto& [list_id, list] : store.lists) {
    for (const FileNode& node : list.nodes) {
      declarations += node.id == kDeclarationSmall || node.id == kDeclaration || node.id == kReadOnlyDeclarationSmall ||
                      node.id == kReadOnlyDeclaration;
    }
  }
  return std::make_shared<PayloadCache>(protection, (*container)->chunk, std::move(*hashes), declarations);
}

Result<ByteView> decrypted_property_payload(PayloadCache& cache, ClearArena& arena, ByteView payload) {
  if (auto known = cache.clear_of(payload); known) return *known;
  auto layout = property_payload_layout(payload);
  if (!layout) return std::unexpected(to_store_error(layout.error()));
  const std::span<std::uint8_t> room = arena.allocate(layout->room());
  auto length = decrypt_property_payload_into(cache.decryptor(), payload, *layout, room);
  if (!length) {
    arena.shrink_last(room, 0);
    return std::unexpected(to_store_error(length.error()));
  }
  arena.shrink_last(room, *length);
  const ByteView clear = room.first(*length);
  const auto refuse = [&](Error error) -> Result<ByteView> {
    arena.shrink_last(room.first(*length), 0);
    return std::unexpected(std::move(error));
  };
  if (auto parsed = cache.test_parse(clear); !parsed) return refuse(parsed.error());
  if (auto hash = cache.read_only_hashes().find(payload.data()); hash != cache.read_only_hashes().end()) {
    if (read_only_hash(clear) != hash->second) return refuse(Error{0, "Decrypted read-only object hash mismatch"});
  }
  cache.record(clear, payload);
  return clear;
}

Result<ByteView> decrypted_file_payload(const PayloadCache& cache, ClearArena& arena, ByteView payload) {
  auto data = decrypt_file_payload(cache.key(), payload);
  if (!data) return std::unexpected(to_store_error(data.error()));
  return arena.copy(data->view());
}

void remember_payload(PayloadCache& cache, ByteView clear, ByteView payload) { cache.record(clear, payload); }

Result<LoadedRevision> decrypt_loaded_revision(PayloadCache& cache, ClearArena& arena, LoadedRevision revision) {
  for (auto& [id, object] : revision.objects) {
    const auto* encrypted = std::get_if<object_data::Encrypted>(&object.data);
    if (!encrypted) continue;
    auto clear = decrypted_property_payload(cache, arena, encrypted->bytes);
    if (!clear) return std::unexpected(clear.error());
    object.data = object_data::Plain{*clear};
  }
  return revision;
}

RevisionTransform decrypting_transform(PayloadCache& cache, ClearArena& arena) {
  return [&cache, &arena](LoadedRevision revision) { return decrypt_loaded_revision(cache, arena, std::move(revision)); };
}

}  // namespace onestore
