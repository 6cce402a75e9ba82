// The payload sources of embedded files: refusing, the store's file data objects, decrypted files, a
// shared function, and overrides in front of a function.
#include "onestore/document/payloads.hpp"

#include "onestore/read/files.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

PayloadSource PayloadSource::refusing(const char* message) { return PayloadSource(Refusing{message}); }

PayloadSource PayloadSource::store(const RevisionStore& store) {
  // Indexed once: a section holds many files.
  return PayloadSource(Store{std::make_shared<const FileDataIndex>(store)});
}

PayloadSource PayloadSource::decrypted_map(std::shared_ptr<const std::map<Guid, ByteView>> files) {
  return PayloadSource(DecryptedMap{std::move(files)});
}

PayloadSource PayloadSource::shared_function(std::shared_ptr<const Function> function) {
  return PayloadSource(Shared{std::move(function)});
}

PayloadSource PayloadSource::overrides_then(std::vector<std::pair<Guid, ByteView>> overrides,
                                            std::shared_ptr<const Function> function) {
  return PayloadSource(Overrides{std::move(overrides), std::move(function)});
}

Result<ByteView> PayloadSource::payload(const Guid& guid) const {
  const auto call = [&guid](const std::shared_ptr<const Function>& function) -> Result<ByteView> {
    if (!function || !*function) {
      end_on_broken("document decoding invariant", "a shared payload source needs a function");
    }
    return (*function)(guid);
  };
  return std::visit(
      overloaded{
          [](const Refusing& s) -> Result<ByteView> { return fail(s.message, 0); },
          [&guid](const Store& s) -> Result<ByteView> { return s.files->find(guid); },
          [&guid](const DecryptedMap& s) -> Result<ByteView> {
            if (s.files) {
              if (auto it = s.files->find(guid); it != s.files->end()) return it->second;
            }
            return fail("Protected file payload was not decoded", 0);
          },
          [&call](const Shared& s) { return call(s.function); },
          [&guid, &call](const Overrides& s) -> Result<ByteView> {
            for (const auto& [id, bytes] : s.overrides) {
              if (id == guid) return bytes;
            }
            return call(s.function);
          },
      },
      source_);
}

}  // namespace onestore
