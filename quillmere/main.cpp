// Quillmere's entry point. Until the application exists it reads each store named on the command line
// through the whole reading path (parse, revisions, object-space checks, every revision loaded) and
// reports the first failure on standard error as "Error: " and a text naming the file.
// Exit status: 0 when every file reads, 1 when one fails, 2 for a wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/store_file.hpp"

namespace {

constexpr const char* kUsageLine = "Usage: quillmere [-h] [--] FILE...\n";
constexpr const char* kUsageBody =
    "Reads each notebook section (.one) or table of contents (.onetoc2) through the whole store\n"
    "reading path, and stops at the first file that fails, naming it and what is wrong.\n"
    "\n"
    "  -h, --help  show this text and exit\n"
    "  --          take every later argument as a file name\n"
    "\n"
    "Exit status: 0 when every file reads, 1 when one fails, 2 for a wrong command line.\n";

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

int print_usage(std::FILE* to) {
  std::fputs(kUsageLine, to);
  std::fputs(kUsageBody, to);
  return std::fflush(to);
}

int fail(std::string_view path, const quillmere::StoreFileError& error) {
  std::fprintf(stderr, "Error: %s\n", quillmere::describe_failure(path, error).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> files;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "-" is a file name, as is everything after "--".
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      files.push_back(argv[i]);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      if (print_usage(stdout) != 0) {
        std::fprintf(stderr, "Error: Couldn't write the usage text: %s\n", std::strerror(errno));
        return 1;
      }
      return 0;
    } else {
      std::fprintf(stderr, "Error: Unknown option %s\n%s", argv[i], kUsageLine);
      return 2;
    }
  }
  if (files.empty()) {
    (void)print_usage(stderr);  // nowhere left to report a failure to write it
    return 2;
  }
  for (const char* path : files) {
    auto image = quillmere::read_store_file(path);
    if (!image) return fail(path, image.error());
    if (auto read = read_whole_store(image->bytes()); !read) return fail(path, read.error());
  }
  return 0;
}
