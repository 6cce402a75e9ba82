// What the start-up tests share: a fresh folder under /tmp removed afterwards, files made in it, sections
// written by the store's own writer, and an environment given as a map.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/start/environment.hpp"

namespace quillmere::testing {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/quillmere_start_test.XXXXXX";
    if (::mkdtemp(name) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    path_ = name;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& name) const { return path_ / name; }

  fs::path file(const fs::path& name, std::string_view bytes) const {
    const fs::path p = path_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path folder(const fs::path& name) const {
    const fs::path p = path_ / name;
    fs::create_directories(p);
    return p;
  }

 private:
  fs::path path_;
};

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A section written by the store with one new page per title, in order.
inline std::string section_with_pages(const std::vector<std::string>& titles) {
  auto image = onestore::create_section_image("Notes.one", std::nullopt);
  if (!image) {
    ADD_FAILURE() << onestore::to_string(image.error());
    return {};
  }
  auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(*image));
  if (!section) {
    ADD_FAILURE() << onestore::to_string(section.error());
    return {};
  }
  onestore::Edit edit{133'000'000'000'000'000, {}};
  std::uint8_t serial = 0;
  for (const std::string& title : titles) {
    onestore::PageCreation made;
    made.guid.bytes = {0x57, 0xA7, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ++serial};
    made.series_guid.bytes = {0x57, 0xA7, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, serial};
    made.title = title;
    made.author = "Ann";
    made.created = 1'400'000'000;
    edit.ops.emplace_back(onestore::op::Section{onestore::section_op::Create{made}});
  }
  if (auto applied = onestore::apply_ops(*section, "Ann", edit); !applied) {
    ADD_FAILURE() << onestore::to_string(applied.error());
    return {};
  }
  if (auto commit = onestore::commit_section(*section); !commit) {
    ADD_FAILURE() << onestore::to_string(commit.error());
    return {};
  }
  const std::vector<std::uint8_t> bytes = onestore::current_image(*section);
  return {bytes.begin(), bytes.end()};
}

// An environment of exactly these variables.
inline EnvLookup env_of(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// A socket file at the path that nobody listens on, as a process that ended leaves it.
inline void leave_stale_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ::close(fd);
}

}  // namespace quillmere::testing
