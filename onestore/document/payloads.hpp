// Where the bytes of embedded files come from while objects are decoded: a PayloadSource turns the GUID
// of an Internal file-data reference into the payload's bytes, a view owned elsewhere (the store image
// or the protection services' decrypted files), which must outlive what is decoded with it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/read/files.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// The kinds differ only in where the bytes come from; protected sections add theirs with the protection
// services.
class PayloadSource {
 public:
  using Function = std::function<Result<ByteView>(const Guid&)>;

  // Always fails with `message` ("Page metadata holds no payload", "Version metadata holds no payload").
  static PayloadSource refusing(const char* message);
  // find_file_data_object over the store.
  static PayloadSource store(const RevisionStore& store);
  // The bytes in the map, or "Protected file payload was not decoded".
  static PayloadSource decrypted_map(std::shared_ptr<const std::map<Guid, ByteView>> files);
  static PayloadSource shared_function(std::shared_ptr<const Function> function);
  // The first pair with the GUID, else the function.
  static PayloadSource overrides_then(std::vector<std::pair<Guid, ByteView>> overrides,
                                      std::shared_ptr<const Function> function);

  Result<ByteView> payload(const Guid& guid) const;

 private:
  struct Refusing {
    const char* message;
  };
  struct Store {
    std::shared_ptr<const FileDataIndex> files;
  };
  struct DecryptedMap {
    std::shared_ptr<const std::map<Guid, ByteView>> files;
  };
  struct Shared {
    std::shared_ptr<const Function> function;
  };
  struct Overrides {
    std::vector<std::pair<Guid, ByteView>> overrides;
    std::shared_ptr<const Function> function;
  };
  using Source = std::variant<Refusing, Store, DecryptedMap, Shared, Overrides>;
  explicit PayloadSource(Source source) : source_(std::move(source)) {}
  Source source_;
};

}  // namespace onestore
