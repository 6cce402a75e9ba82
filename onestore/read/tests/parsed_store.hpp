// A test image parsed through the store and its revisions. The parsed records view the image, so the
// object keeps it in place and cannot be copied.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/error.hpp"

namespace onestore::testing {

class ParsedStore {
 public:
  explicit ParsedStore(std::vector<std::uint8_t> image) : image_(std::move(image)) {
    auto store = parse_store(image_);
    if (!store) {
      error_ = store.error();
      return;
    }
    store_.emplace(std::move(*store));
    auto revisions = read_revisions(*store_);
    if (!revisions) {
      error_ = revisions.error();
      return;
    }
    revisions_.emplace(std::move(*revisions));
  }
  ParsedStore(const ParsedStore&) = delete;
  ParsedStore& operator=(const ParsedStore&) = delete;

  // Set when the image fails before its revisions are read: a broken fixture.
  const std::optional<Error>& error() const { return error_; }
  const std::vector<std::uint8_t>& image() const { return image_; }
  const RevisionStore& store() const { return *store_; }
  const Revisions& revisions() const { return *revisions_; }

 private:
  std::vector<std::uint8_t> image_;
  std::optional<Error> error_;
  std::optional<RevisionStore> store_;
  std::optional<Revisions> revisions_;
};

}  // namespace onestore::testing
