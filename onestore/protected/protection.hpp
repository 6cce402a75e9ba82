// How a protected section is recognised and unlocked: its key containers, the protection unlocked from
// them with a password (or made for a new one), and the hashes of its read-only objects.
//
// Key container: the chunk an ObjectDataEncryptionKeyV2FNDX (0x07C) names, framed as read/keys.hpp lays
// it out, holding the section's encryption descriptor (crypto/descriptor.hpp). In a protected section
// every revision is encrypted (odcsDefault 2), an encrypted revision names its container by the first
// node of its manifest after the manifest start, and every container of the file holds the same
// descriptor, byte for byte.
//
// Read-only objects are declared by 0x0C4 or 0x0C5 nodes whose last 16 body bytes are the MD5 of the
// object's clear data followed by (-length mod 8) zero bytes. The table of them is keyed by where the
// object's stored data starts in memory: the image must not move while the table is used.
//
// A SectionProtection holds its descriptor and its key once each, behind shared holders: copies share
// them, and the key is wiped when the last holder (a protection or an opened section's cache) lets go.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "onestore/protected/crypto/key.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

using SharedDescriptor = std::shared_ptr<const std::vector<std::uint8_t>>;

struct SectionProtection {
  SharedDescriptor descriptor;             // never empty
  std::shared_ptr<const SectionKey> key;  // never empty
};

// The descriptor of a store's key containers and where the first one lies.
struct KeyContainer {
  ByteView descriptor;  // a view into the image
  ChunkRef chunk;       // the first container, in list and node order
};

// Every 0x07C node of every list (ascending list id, nodes in order). Failures: Store "Missing
// encryption key reference" at 0 (a node without a data reference), the container reader's (Store),
// UnsupportedFormat (two containers with different descriptors). Nothing when there is none.
ProtectionResult<std::optional<KeyContainer>> find_key_container(const RevisionStore& store);

// Parses the image, finds its key container and checks the password against its descriptor with a
// fresh work budget. No revision is read. Failures: the parser's (Store), find_key_container's,
// UnsupportedFormat (no key container), unwrap_section_key's.
ProtectionResult<SectionProtection> unlock_section(ByteView image, std::string_view password);

// A protection for a new password (write_encryption_descriptor).
ProtectionResult<SectionProtection> new_section_protection(std::string_view password);

// The shared holders of an unlocked key and its descriptor.
SectionProtection make_section_protection(std::vector<std::uint8_t> descriptor, SectionKey key);

// MD5 of the data followed by (-length mod 8) zero bytes.
std::array<std::uint8_t, 16> read_only_hash(ByteView data);

// Where a read-only object's stored data starts in memory -> its declared hash.
using ReadOnlyHashes = std::map<const std::uint8_t*, std::array<std::uint8_t, 16>>;

// Failures: "Read-only object has no data reference" at 0, "Chunk extends outside the data area" at
// the chunk's offset, "Missing read-only object hash" at 0 (a body under 16 bytes), "Inconsistent
// read-only hashes for one payload" at 0 (one location, two hashes).
Result<ReadOnlyHashes> read_only_hashes(const RevisionStore& store);

}  // namespace onestore
