// The protection state of one opened protected section: its key, where its key container lies, the
// read-only hashes of its image, and the payloads already decrypted, so that each property payload is
// decrypted (and hash-checked) once and clear bytes can be mapped back to the encrypted form they were
// stored in.
//
// Payloads and clear bytes are identified by where their first byte lies in memory: a payload by its
// place in the loaded image (or, after a commit, in a segment appended to it), clear bytes by their
// place in the section's ClearArena. Those places are keys of the maps below and of the writer's
// protected_stored_form lookups, so the image, every segment and every arena block must stay where they
// are, never moved or freed, for as long as the cache lives. The arena (support/arena.hpp) never moves
// what it hands out; whoever opens the section keeps the image and its segments in place.
//
// A cache is used by the thread that owns its section, through a shared handle. Its maps are used by
// one call at a time: a use that begins while another is under way (from a nested call or another
// thread) is a broken invariant and ends the program.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "onestore/protected/crypto/key.hpp"
#include "onestore/protected/crypto/primitives.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/arena.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

class PayloadCache {
 public:
  // `payloads`: about how many payloads the section declares, so that recording them rarely regrows.
  PayloadCache(SectionProtection protection, ChunkRef container, ReadOnlyHashes hashes, std::size_t payloads = 0);
  PayloadCache(const PayloadCache&) = delete;
  PayloadCache& operator=(const PayloadCache&) = delete;

  // The protection the cache was opened with (shares its descriptor and key).
  const SectionProtection& protection() const { return protection_; }
  const SectionKey& key() const { return *protection_.key; }
  // The key expanded once for the section's property payloads.
  const AesCbcDecryptor& decryptor() const { return decryptor_; }
  ChunkRef container() const { return container_; }
  const ReadOnlyHashes& read_only_hashes() const { return read_only_hashes_; }

  // The clear bytes recorded for the payload at that place and of that length.
  std::optional<ByteView> clear_of(ByteView payload) const;
  // The stored payload recorded for the clear bytes at that place and of that length.
  std::optional<ByteView> stored_of(ByteView clear) const;
  // Records that `clear` (in the arena) is the clear form of `payload`, replacing earlier entries of
  // either place.
  void record(ByteView clear, ByteView payload);
  // Whether a decrypted clear form parses as a property set (the parser's failure if not), through lists
  // the cache keeps from one parse to the next, since it makes this test of every payload it decrypts.
  Result<void> test_parse(ByteView clear);

 private:
  class Use;

  SectionProtection protection_;
  AesCbcDecryptor decryptor_;
  ChunkRef container_;
  ReadOnlyHashes read_only_hashes_;
  // One side of a recorded pair: the other side's bytes and this side's length, since only the first
  // byte's place is the key.
  struct Counterpart {
    ByteView bytes;
    std::size_t length = 0;
  };
  // A place in memory -> its counterpart. Only looked up, never walked: an open-addressing table of one
  // probe sequence per lookup and no allocation per entry, since an open looks every payload up at
  // least twice and records each once.
  class AddressTable {
   public:
    explicit AddressTable(std::size_t expected);
    const Counterpart* find(const std::uint8_t* at) const;
    void insert_or_assign(const std::uint8_t* at, const Counterpart& value);

   private:
    struct Slot {
      const std::uint8_t* at = nullptr;  // null: free
      Counterpart value;
    };
    std::size_t slot_of(const std::uint8_t* at) const;
    std::vector<Slot> slots_;  // a power of two, at most half full
    std::size_t size_ = 0;
  };
  // Keyed by memory address: see the top of this file for why nothing they name may move.
  AddressTable clear_by_cipher_;  // payload -> its clear bytes in the arena
  AddressTable cipher_by_clear_;  // clear bytes -> the payload they came from
  PropertySet parsed_;
  std::vector<std::vector<PropertyEntry>> spare_;
  mutable std::atomic<bool> in_use_{false};
};

using SharedPayloadCache = std::shared_ptr<PayloadCache>;

// The cache of a protected store opened with `protection`. Failures, the first one ending it:
// find_key_container's; UnsupportedFormat (no key container); WrongPassword (the container's
// descriptor is not the protection's: the file was protected again since it was unlocked); the
// revision reader's (Store); Store "A protected section stores a revision in the clear" at 0;
// read_only_hashes' (Store).
ProtectionResult<SharedPayloadCache> open_payload_cache(const RevisionStore& store, const SectionProtection& protection);

// The clear form of the property payload, in the arena: decrypted once, straight into the arena, checked
// as decrypt_property_payload checks it and against its read-only hash when it has one ("Decrypted
// read-only object hash mismatch" at 0), and recorded; later calls for the same payload give the same
// bytes without decrypting again. A failure records nothing and leaves nothing in the arena; protection
// failures become store errors (to_store_error).
Result<ByteView> decrypted_property_payload(PayloadCache& cache, ClearArena& arena, ByteView payload);
// The file's bytes, decrypted into the arena anew on every call (file payloads are not recorded).
Result<ByteView> decrypted_file_payload(const PayloadCache& cache, ClearArena& arena, ByteView payload);
// After a commit wrote `payload` for clear bytes the section already holds.
void remember_payload(PayloadCache& cache, ByteView clear, ByteView payload);

// The revision with every encrypted object turned into a clear property set whose bytes are its
// decrypted_property_payload; other objects unchanged.
Result<LoadedRevision> decrypt_loaded_revision(PayloadCache& cache, ClearArena& arena, LoadedRevision revision);
// decrypt_loaded_revision as the transform of resolve_object_spaces (read/objects.hpp). The cache and
// the arena are borrowed and must outlive the transform.
RevisionTransform decrypting_transform(PayloadCache& cache, ClearArena& arena);

}  // namespace onestore
