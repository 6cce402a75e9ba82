// Owned bytes that may hold clear text of protected data (decrypted payloads, key material): a buffer
// of fixed capacity that never moves its bytes and overwrites all of them with zeros before it frees
// them. It has no operation that grows it, so no reallocation can leave an unwiped copy behind; a move
// hands the buffer over without copying it, and a copy has to be asked for by name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace onestore {

class SecretBytes {
 public:
  SecretBytes() = default;
  // `size` zero bytes.
  explicit SecretBytes(std::size_t size);
  // A copy of `bytes`.
  explicit SecretBytes(std::span<const std::uint8_t> bytes);
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes();

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<std::uint8_t> span() { return {bytes_.get(), size_}; }
  std::span<const std::uint8_t> view() const { return {bytes_.get(), size_}; }
  operator std::span<const std::uint8_t>() const { return view(); }

  // Keeps the first `size` bytes (at most the current size) and wipes the rest in place.
  void shrink(std::size_t size);

 private:
  void release();

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Overwrites the bytes with zeros in a way the compiler may not drop.
void wipe(std::span<std::uint8_t> bytes);

// A small secret of fixed size (a hash, a derived key): wiped when destroyed, never copied; a move
// copies the bytes and wipes the source.
template <std::size_t N>
struct SecretArray {
  std::array<std::uint8_t, N> bytes{};

  SecretArray() = default;
  SecretArray(const SecretArray&) = delete;
  SecretArray& operator=(const SecretArray&) = delete;
  SecretArray(SecretArray&& other) noexcept : bytes(other.bytes) { other.clear(); }
  SecretArray& operator=(SecretArray&& other) noexcept {
    if (this != &other) {
      bytes = other.bytes;
      other.clear();
    }
    return *this;
  }
  ~SecretArray() { clear(); }

  void clear() { wipe(bytes); }
  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
  static constexpr std::size_t size() { return N; }
  std::span<const std::uint8_t, N> view() const { return bytes; }
};

}  // namespace onestore
