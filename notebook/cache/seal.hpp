// Sealed queue rows: how a password-protected section's queue keeps its edit texts and payloads in the
// cache without leaving their content readable.
//
// Keys: HMAC-SHA-256 with the section's 16-byte key as the HMAC key and a fixed label as the message
// gives a 32-byte key per use: the queue label (18 ASCII bytes) for the AES-256-GCM key of the rows, the
// payload-name label (26 ASCII bytes) for the key of payload names. The labels never change once
// caches exist: every sealed row and keyed name depends on them.
//
// A sealed row, no length fields:
//   0       12  nonce, fresh from the system random source for every row
//   12      n   AES-256-GCM ciphertext of the n plaintext bytes (initial counter block: nonce, then 1)
//   12 + n  16  the GCM tag over the row kind as associated data and the ciphertext
// so a row is always exactly 28 bytes longer than its plaintext. The row kind ("edit" or "payload") is
// bound into the tag: a row sealed as one kind does not open as the other. Under 12 bytes a row is
// truncated; 12 to 27 bytes, a wrong key, kind or any changed bit do not open, and no plaintext is
// released. Edit texts are stored as the base64 (standard alphabet, "=" padding) of their sealed row.
//
// Derived keys and key schedules are overwritten with zeros before they are released.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "onestore/protected/crypto/key.hpp"

namespace notebook {

enum class RowKind : std::uint8_t { Edit, Payload };

// "edit" or "payload": the associated data of a row of that kind.
std::string_view row_kind_data(RowKind kind);

inline constexpr std::string_view kQueueLabel = "quillmere-queue-v1";                // 18 bytes
inline constexpr std::string_view kPayloadNameLabel = "quillmere-payload-names-v1";  // 26 bytes
static_assert(kQueueLabel.size() == 18 && kPayloadNameLabel.size() == 26);

using QueueKey = std::array<std::uint8_t, 32>;

// HMAC-SHA-256 of the label under the section key.
QueueKey derive_queue_key(const onestore::SectionKey& section, std::string_view label);

NotebookResult<std::vector<std::uint8_t>> seal_queue_row(const onestore::SectionKey& section, RowKind kind,
                                                         std::span<const std::uint8_t> plaintext);
NotebookResult<std::vector<std::uint8_t>> open_queue_row(const onestore::SectionKey& section, RowKind kind,
                                                         std::span<const std::uint8_t> row);

// 64 lowercase hexadecimal digits of the SHA-256 of the bytes: the name of a payload of an unprotected
// section, and of a replica folder.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// The keyed name of a payload: 64 lowercase hexadecimal digits of HMAC-SHA-256 of the bytes under the
// payload-name key.
std::string payload_name(const onestore::SectionKey& section, std::span<const std::uint8_t> bytes);

// An edit text sealed as an "edit" row and written as base64, and back. A text that is not canonical
// base64 is InvalidData "A sealed queued edit is damaged".
NotebookResult<std::string> seal_edit_text(const onestore::SectionKey& section, std::string_view text);
NotebookResult<std::string> open_edit_text(const onestore::SectionKey& section, std::string_view sealed);

}  // namespace notebook
