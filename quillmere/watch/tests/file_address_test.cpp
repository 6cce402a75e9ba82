// The path a file address names on this machine, as pastes and the clipboard's file lists read it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "quillmere/watch/file_address.hpp"

namespace quillmere {
namespace {

TEST(LocalFilePath, NamesOnlyPathsOfThisMachine) {
  struct Case {
    std::string address;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///tmp/a%20b.png", "/tmp/a b.png"},
      {"file://localhost/srv/x", "/srv/x"},
      {"FILE:/srv/y", "/srv/y"},
      {"file:///x%FF", "/x\xFF"},
      {"file:///a%2fb", "/a/b"},
      {"file://elsewhere/b", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file:relative/path", std::nullopt},
      {"http://example.org/a", std::nullopt},
      {"file", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///b%zz", std::nullopt},
      {"file:///c%00d", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(local_file_path(c.address), c.path) << c.address;
}

}  // namespace
}  // namespace quillmere
