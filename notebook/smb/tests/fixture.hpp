// What the SMB tests share: the servers' kinds as a test parameter, connecting, and the share's folder
// on the local side, through which a test sets up and checks files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "notebook/smb/connection.hpp"
#include "notebook/smb/tests/test_server.hpp"

namespace notebook::smb::testing {

inline const Timeout kTestTimeout = Timeout::of(std::chrono::seconds(10));
inline const SmbCredentials kSignIn{kUser, kPassword, ""};

#define REQUIRE_SERVER(kind, name)                                     \
  if (auto why = ::notebook::smb::testing::servers_unavailable()) GTEST_SKIP() << *why; \
  const ::notebook::smb::testing::TestServer* name = ::notebook::smb::testing::server(kind); \
  ASSERT_NE(name, nullptr) << "smbd did not start"

inline std::string kind_name(const ::testing::TestParamInfo<ServerKind>& info) {
  return info.param == ServerKind::Encrypted ? "Encrypted" : "Signed";
}

// A test of one of the two server kinds, with a connection and a fresh folder of its own on the share.
class ShareTest : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    REQUIRE_SERVER(GetParam(), s);
    server_ = s;
    folder_ = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (auto& c : folder_) {
      if (c == '/') c = '_';
    }
    std::filesystem::remove_all(local(""));
    std::filesystem::create_directory(local(""));
    std::filesystem::permissions(local(""), std::filesystem::perms::all);
    auto c = connect_share(s->address(), "notes", kSignIn, kTestTimeout);
    ASSERT_TRUE(c) << to_string(c.error());
    connection_ = *c;
  }
  void TearDown() override {
    connection_.reset();
    if (server_) std::filesystem::remove_all(local(""));
  }
  // The path on the share of a name in this test's folder.
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  // The same file seen locally.
  std::string local(const std::string& name) const { return server_->share_path() + "/" + folder_ + "/" + name; }
  void write_local(const std::string& name, const std::string& bytes) const {
    std::ofstream(local(name), std::ios::binary) << bytes;
    std::filesystem::permissions(local(name), std::filesystem::perms::all);
  }
  void write_local(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    write_local(name, std::string(bytes.begin(), bytes.end()));
  }
  std::string read_local(const std::string& name) const {
    std::ifstream in(local(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ShareConnection& conn() { return *connection_; }

  const TestServer* server_ = nullptr;
  std::string folder_;
  std::shared_ptr<ShareConnection> connection_;
};

}  // namespace notebook::smb::testing
