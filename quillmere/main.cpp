// Quillmere's entry point. Until the application exists it reads each store named on the command line
// through the whole reading path (parse, revisions, object-space checks, every revision loaded) and
// reports the first failure as "Error: " and the store error's display form.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "onestore/support/error.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"

namespace {

onestore::Result<void> read_whole_store(onestore::ByteView image) {
  auto store = onestore::parse_store(image);
  if (!store) return std::unexpected(store.error());
  auto revisions = onestore::read_revisions(*store);
  if (!revisions) return std::unexpected(revisions.error());
  if (auto checked = onestore::resolve_object_spaces(*revisions); !checked) return checked;
  for (const auto& [space_id, space] : revisions->object_spaces) {
    for (const auto& [revision_id, manifest] : space.revisions) {
      auto loaded = onestore::load_revision(*revisions, space_id, revision_id);
      if (!loaded) return std::unexpected(loaded.error());
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "Usage: quillmere FILE...\n";
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "Error: Couldn't read " << argv[i] << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto read = read_whole_store(image); !read) {
      std::cerr << "Error: " << read.error() << "\n";
      return 1;
    }
  }
  return 0;
}
