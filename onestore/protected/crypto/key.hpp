// What every protection operation shares: the key an unlocked section is read and written with, the
// bound on the work of one unlock or decryption, and the failure of password protection.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

#include "onestore/protected/crypto/schema.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/result.hpp"

namespace onestore {

// The key of an unlocked section: the AES-128 key of its payloads and the IV of its file payloads.
// Key material is never copied: a SectionKey cannot be copied, a move wipes the source, and both bytes
// fields are overwritten with zeros when it is destroyed. Whoever shares one holds it behind one
// shared holder (SectionProtection).
struct SectionKey {
  std::array<std::uint8_t, 16> key{};
  std::array<std::uint8_t, 16> file_iv{};

  SectionKey() = default;
  SectionKey(const std::array<std::uint8_t, 16>& key_bytes, const std::array<std::uint8_t, 16>& iv)
      : key(key_bytes), file_iv(iv) {}
  SectionKey(SectionKey&& other) noexcept;
  SectionKey& operator=(SectionKey&& other) noexcept;
  SectionKey(const SectionKey&) = delete;
  SectionKey& operator=(const SectionKey&) = delete;
  ~SectionKey();

  void wipe();
};

// The work one unlock (spins) or one decryption of a whole section (bytes, objects) may still do.
struct WorkBudget {
  std::uint64_t spins = protection::kBudgetSpins;
  std::uint64_t bytes = protection::kBudgetBytes;
  std::uint64_t objects = protection::kBudgetObjects;
};

// Takes `amount` from `counter`; false, taking nothing, when the counter holds less.
[[nodiscard]] inline bool draw_budget(std::uint64_t& counter, std::uint64_t amount) {
  if (counter < amount) return false;
  counter -= amount;
  return true;
}

struct ProtectionError {
  enum class Kind : std::uint8_t { WrongPassword, UnsupportedFormat, WorkLimit, Store };

  Kind kind = Kind::Store;
  Error store;  // Store only

  static ProtectionError wrong_password() { return {Kind::WrongPassword, {}}; }
  static ProtectionError unsupported_format() { return {Kind::UnsupportedFormat, {}}; }
  static ProtectionError work_limit() { return {Kind::WorkLimit, {}}; }
  static ProtectionError from_store(const Error& error) { return {Kind::Store, error}; }

  friend bool operator==(const ProtectionError& a, const ProtectionError& b) {
    return a.kind == b.kind && (a.kind != Kind::Store || a.store == b.store);
  }
};

template <class T>
using ProtectionResult = Expected<T, ProtectionError>;

inline std::unexpected<ProtectionError> protection_failure(ProtectionError error) {
  return std::unexpected(error);
}
inline std::unexpected<ProtectionError> store_failure(const char* message, std::uint64_t offset) {
  return std::unexpected(ProtectionError::from_store(Error{offset, message}));
}
inline std::unexpected<ProtectionError> store_failure(const Error& error) {
  return std::unexpected(ProtectionError::from_store(error));
}

inline constexpr const char* kWrongPasswordText = "The password did not match the section verifier";
inline constexpr const char* kUnsupportedFormatText = "This protection format is not supported";
inline constexpr const char* kWorkLimitText = "Opening the protected section exceeded its work limit";

// The first three kinds become their display text at offset 0; Store passes through unchanged.
Error to_store_error(const ProtectionError& error);
// The display text: the kind's text, or for Store the message, " at byte " and the offset.
std::string to_string(const ProtectionError& error);
std::ostream& operator<<(std::ostream& out, const ProtectionError& error);

// A protection result as a store result, by to_store_error.
template <class T>
Result<T> as_store_result(ProtectionResult<T> result) {
  if (!result) return std::unexpected(to_store_error(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace onestore
