// Downloads from a loopback web server the test starts (HTTPS with a throw-away certificate, and plain
// HTTP): what is fetched, and every cap and refused scheme, also reached through a redirect.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "quillmere/net/download.hpp"
#include "quillmere/net/tests/loopback_server.hpp"

namespace {
namespace download_test {

using namespace quillmere;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class Download : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new fs::path(fs::temp_directory_path() / ("download-test-" + std::to_string(::getpid())));
    fs::create_directories(*folder_);
    std::ofstream(*folder_ / "picture.png", std::ios::binary) << picture();
    server_ = new quillmere::testing::LoopbackServer(*folder_);
    ASSERT_TRUE(server_->started()) << "the test server did not start (openssl and python3: scripts/install-deps)";
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    std::error_code ignored;
    if (folder_) fs::remove_all(*folder_, ignored);
    delete folder_;
    folder_ = nullptr;
  }

  static std::string picture() { return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'p'); }
  static std::string secure(std::string_view path) { return server_->secure(path); }
  static std::string plain(std::string_view path) { return server_->plain(path); }
  static DownloadLimits limits() {
    DownloadLimits l;
    l.trusted_certificates = server_->certificates();
    return l;
  }

  static inline fs::path* folder_ = nullptr;
  static inline quillmere::testing::LoopbackServer* server_ = nullptr;
};

// Whether libcurl was in the process before any test ran, as the program starts: a run that makes no
// download never loads it (nor the score of libraries it brings).
bool curl_loaded() { return ::dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }
const bool curl_at_start = curl_loaded();

TEST_F(Download, OpensLibcurlAtTheFirstDownload) {
  EXPECT_FALSE(curl_at_start);
  auto got = download(plain("/picture.png"), limits());
  ASSERT_TRUE(got.has_value()) << got.error().text;
  EXPECT_TRUE(curl_loaded());
}

TEST_F(Download, FetchesOverHttpsAndHttp) {
  for (const std::string& address : {secure("/picture.png"), plain("/picture.png"), secure("/chain/3")}) {
    auto got = download(address, limits());
    ASSERT_TRUE(got.has_value()) << address << ": " << got.error().text;
    EXPECT_EQ(std::string(got->begin(), got->end()), picture()) << address;
  }
}

TEST_F(Download, RefusesPastEachLimitAndOtherSchemes) {
  DownloadLimits small = limits();
  small.max_bytes = 1 << 20;
  DownloadLimits quick = limits();
  quick.max_time = 1500ms;
  DownloadLimits https_only = limits();
  https_only.allow_http = false;
  DownloadLimits own_trust = limits();
  own_trust.trusted_certificates.reset();  // the system's roots do not know the test's certificate
  const struct {
    std::string address;
    DownloadLimits limits;
    DownloadErrorKind kind;
  } cases[] = {
      {secure("/stream/2000000"), small, DownloadErrorKind::TooLarge},  // no length: counted as it comes
      {secure("/sized/2000000"), small, DownloadErrorKind::TooLarge},   // a length past the cap
      {secure("/slow"), quick, DownloadErrorKind::TimedOut},
      {secure("/loop"), limits(), DownloadErrorKind::TooManyRedirects},
      {secure("/chain/11"), limits(), DownloadErrorKind::TooManyRedirects},  // eleven redirects
      {secure("/to-file"), limits(), DownloadErrorKind::Scheme},
      {secure("/to-ftp"), limits(), DownloadErrorKind::Scheme},
      {plain("/picture.png"), https_only, DownloadErrorKind::Scheme},
      {"file:///etc/passwd", limits(), DownloadErrorKind::Scheme},
      {"ftp://127.0.0.1/picture.png", limits(), DownloadErrorKind::Scheme},
      {"/etc/passwd", limits(), DownloadErrorKind::Scheme},
      {"javascript:alert(1)", limits(), DownloadErrorKind::Scheme},
      {secure("/missing.png"), limits(), DownloadErrorKind::Refused},
      {secure("/picture.png"), own_trust, DownloadErrorKind::Unreachable},
  };
  for (const auto& c : cases) {
    auto got = download(c.address, c.limits);
    ASSERT_FALSE(got.has_value()) << c.address;
    EXPECT_EQ(got.error().kind, c.kind) << c.address << ": " << got.error().text;
    EXPECT_FALSE(got.error().text.empty());
  }
}

TEST(AddressScheme, IsTheLowerCasePrefix) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTPS://a", "https"}, {"http://a", "http"}, {"data:image/png;base64,", "data"},
      {"/etc/passwd", ""},    {":x", ""},           {"a b:c", ""},
      {"C:\\x", "c"},
  };
  for (const auto& [address, scheme] : cases) EXPECT_EQ(address_scheme(address), scheme) << address;
}

}  // namespace download_test
}  // namespace
