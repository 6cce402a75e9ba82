#include "onestore/protected/crypto/key.hpp"

#include "onestore/support/secret.hpp"

namespace onestore {

SectionKey::SectionKey(SectionKey&& other) noexcept : key(other.key), file_iv(other.file_iv) { other.wipe(); }

SectionKey& SectionKey::operator=(SectionKey&& other) noexcept {
  if (this != &other) {
    key = other.key;
    file_iv = other.file_iv;
    other.wipe();
  }
  return *this;
}

SectionKey::~SectionKey() { wipe(); }

void SectionKey::wipe() {
  onestore::wipe(key);
  onestore::wipe(file_iv);
}

Error to_store_error(const ProtectionError& error) {
  switch (error.kind) {
    case ProtectionError::Kind::WrongPassword: return Error{0, kWrongPasswordText};
    case ProtectionError::Kind::UnsupportedFormat: return Error{0, kUnsupportedFormatText};
    case ProtectionError::Kind::WorkLimit: return Error{0, kWorkLimitText};
    case ProtectionError::Kind::Store: break;
  }
  return error.store;
}

std::string to_string(const ProtectionError& error) {
  if (error.kind == ProtectionError::Kind::Store) return onestore::to_string(error.store);
  return to_store_error(error).message;
}

std::ostream& operator<<(std::ostream& out, const ProtectionError& error) { return out << to_string(error); }

}  // namespace onestore
