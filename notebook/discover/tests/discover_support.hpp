// Notebook files made by our own writer, and a notebook folder held in memory that counts its reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/discover/discover.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/create.hpp"

namespace notebook::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes section_file(std::optional<std::uint32_t> color = std::nullopt, std::string_view name = "Plans.one") {
  auto image = onestore::create_section_image(name, color);
  if (!image) ADD_FAILURE() << image.error();
  return image ? std::move(*image) : Bytes{};
}

inline onestore::Guid file_identity(const Bytes& image) {
  auto header = onestore::parse_store_header(image);
  if (!header) ADD_FAILURE() << header.error();
  return header ? header->guidFile : onestore::Guid{};
}

// One reference of a hand-made table of contents; a missing part is left out of the stored entry.
struct Ref {
  std::optional<std::string> name;
  onestore::Guid identity;
  std::optional<std::uint32_t> order;
};

// A table of contents whose root lists `refs` in this order.
inline Bytes toc_file(const std::vector<Ref>& refs, std::optional<std::uint32_t> color = std::nullopt) {
  onestore::NewObjectSpace space;
  space.identity = 0x00000001;
  std::vector<std::uint8_t> children;
  std::uint32_t i = 0;
  for (const Ref& ref : refs) {
    ++i;
    const onestore::CompactId id = (i << 8) | 0x0A;
    onestore::NewObject entry{{{onestore::kTocIdentityPid, {ref.identity.bytes.begin(), ref.identity.bytes.end()}}},
                              id,
                              onestore::kTocEntryJcid};
    if (ref.order) {
      std::vector<std::uint8_t> order;
      onestore::append_u32(order, *ref.order);
      entry.properties.push_back({onestore::kTocOrderPid, order});
    }
    if (ref.name) entry.properties.push_back({onestore::kTocFilenamePid, onestore::utf16le_bytes(*ref.name)});
    space.objects.push_back(std::move(entry));
    onestore::append_u32(children, id);
  }
  onestore::NewObject root{{{onestore::kTocEntriesPid, std::move(children)}}, 0x0000000A, onestore::kTocEntryJcid};
  if (color) {
    std::vector<std::uint8_t> value;
    onestore::append_u32(value, *color);
    root.properties.push_back({onestore::kSectionColorPid, value});
  }
  space.objects.push_back(std::move(root));
  space.roots = {{1, 0x0000000A}};
  auto image = onestore::build_store_image("Open Notebook.onetoc2", true, std::span(&space, 1));
  if (!image) ADD_FAILURE() << image.error();
  return image ? std::move(*image) : Bytes{};
}

// A notebook folder in memory. Folders are the paths of `folders`; a file lies in the folder of its
// path's parent. Every list and read is counted; failures are given per path.
class MemorySource final : public DiscoverySource {
 public:
  struct File {
    Bytes bytes;
    std::uint64_t modified = 1;
    EntryKind kind = EntryKind::File;
  };
  std::map<std::string, File> files;
  std::map<std::string, int> folders{{"", 0}};  // path -> its modification stamp
  std::map<std::string, IoError> list_failures;
  std::map<std::string, IoError> read_failures;
  std::map<std::string, int> busy_reads;     // path -> reads that still fail with ResourceBusy
  std::function<void(MemorySource&)> after_first_list;  // runs once, after the first listing
  std::map<std::string, Bytes> cache;        // path -> bytes the section cache holds
  std::vector<onestore::Guid> cache_asked;   // the identities the cache was asked for, in order
  int reads = 0;
  int lists = 0;
  int pauses = 0;

  void add(const std::string& path, Bytes bytes, std::uint64_t modified = 1) {
    files[path] = File{std::move(bytes), modified};
  }

  IoResult<std::vector<FolderEntry>> list(std::string_view path, std::size_t maximum) override {
    ++lists;
    const std::string folder(path);
    if (auto failure = list_failures.find(folder); failure != list_failures.end()) return io_fail(failure->second);
    std::vector<FolderEntry> entries;
    const auto child_of = [&](const std::string& p) -> std::optional<std::string> {
      const std::string prefix = folder.empty() ? "" : folder + "/";
      if (p.empty() || !p.starts_with(prefix)) return std::nullopt;
      std::string rest = p.substr(prefix.size());
      if (rest.empty() || rest.find('/') != std::string::npos) return std::nullopt;
      return rest;
    };
    for (const auto& [p, stamp] : folders) {
      if (auto name = child_of(p)) entries.push_back(FolderEntry{*name, 0, std::uint64_t(stamp), EntryKind::Folder});
    }
    for (const auto& [p, file] : files) {
      if (auto name = child_of(p)) entries.push_back(FolderEntry{*name, file.bytes.size(), file.modified, file.kind});
    }
    if (entries.size() > maximum) return io_fail(IoErrorKind::FileTooLarge);
    if (after_first_list) {
      auto hook = std::move(after_first_list);
      after_first_list = nullptr;
      hook(*this);
    }
    return entries;
  }

  IoResult<Bytes> read(std::string_view path, std::uint64_t limit) override {
    ++reads;
    const std::string p(path);
    if (auto busy = busy_reads.find(p); busy != busy_reads.end() && busy->second > 0) {
      --busy->second;
      return io_fail(IoErrorKind::ResourceBusy);
    }
    if (auto failure = read_failures.find(p); failure != read_failures.end()) return io_fail(failure->second);
    auto file = files.find(p);
    if (file == files.end()) return io_fail(IoErrorKind::NotFound);
    if (file->second.bytes.size() > limit) return io_fail(IoErrorKind::FileTooLarge);
    return file->second.bytes;
  }

  std::optional<Bytes> cached_section(std::string_view path, const onestore::Guid& document) override {
    cache_asked.push_back(document);
    auto found = cache.find(std::string(path));
    if (found == cache.end()) return std::nullopt;
    return found->second;
  }

  void pause_before_retry() override { ++pauses; }
};

inline std::string outcome(const DiscoveryError& error) { return to_string(error); }

}  // namespace notebook::testing
