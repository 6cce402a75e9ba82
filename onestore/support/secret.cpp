#include "onestore/support/secret.hpp"

#include <cstring>
#include <utility>

#include <openssl/crypto.h>

namespace onestore {

void wipe(std::span<std::uint8_t> bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

SecretBytes::SecretBytes(std::size_t size)
    : bytes_(size ? std::make_unique<std::uint8_t[]>(size) : nullptr), size_(size), capacity_(size) {}

SecretBytes::SecretBytes(std::span<const std::uint8_t> bytes) : SecretBytes(bytes.size()) {
  if (!bytes.empty()) std::memcpy(bytes_.get(), bytes.data(), bytes.size());
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    release();
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

SecretBytes::~SecretBytes() { release(); }

void SecretBytes::shrink(std::size_t size) {
  if (size >= size_) return;
  wipe({bytes_.get() + size, size_ - size});
  size_ = size;
}

void SecretBytes::release() {
  wipe({bytes_.get(), capacity_});
  bytes_.reset();
  size_ = 0;
  capacity_ = 0;
}

}  // namespace onestore
