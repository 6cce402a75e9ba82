// The update check and its installation against a site the test serves itself: HTTPS on loopback with
// an authority of the test's own, releases signed with a throw-away Ed25519 key made here. A newer
// release is found, verified, staged and installed by the hand-off over a copy of a stand-in program;
// every way the site can lie or misbehave is refused with nothing staged; a stage changed after it was
// made is caught before it is reused and before it is installed.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>
#include <thread>

#include "quillmere/app/services/update/check.hpp"
#include "quillmere/app/services/update/install.hpp"
#include "quillmere/app/services/update/release.hpp"
#include "quillmere/app/services/update/staging.hpp"
#include "quillmere/app/services/update/update_loop.hpp"
#include "quillmere/app/commands/update_reply.hpp"
#include "quillmere/app/services/update/update_state.hpp"
#include "quillmere/net/tests/loopback_server.hpp"

extern char** environ;

namespace {
namespace update_check_test {

using namespace quillmere;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return hex(digest);
}

// A signing key of the test's own, never a release key.
class TestKey {
 public:
  TestKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
    std::size_t length = public_.size();
    if (key_) EVP_PKEY_get_raw_public_key(key_.get(), public_.data(), &length);
  }
  std::span<const std::uint8_t> public_key() const { return public_; }
  std::string sign(std::span<const std::uint8_t> message) const {
    std::array<std::uint8_t, 64> signature{};
    std::size_t length = signature.size();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
    EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size());
    return hex(signature);
  }

 private:
  struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  std::unique_ptr<EVP_PKEY, Free> key_;
  std::array<std::uint8_t, 32> public_{};
};

void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A stand-in program: writes its name and arguments, one a line, to "started" beside itself.
std::string stand_in(std::string_view name) {
  return "#!/bin/sh\nprintf '%s\\n' " + std::string(name) + " \"$@\" > \"$(dirname \"$0\")/started.partial\"\n" +
         "mv \"$(dirname \"$0\")/started.partial\" \"$(dirname \"$0\")/started\"\n";
}

std::string wait_for_file(const fs::path& path) {
  for (int i = 0; i < 100 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return read(path);
}

// The id of a process that has ended (and been reaped).
std::string ended_process() {
  pid_t pid = 0;
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return "0";
  ::waitpid(pid, nullptr, 0);
  return std::to_string(pid);
}

const ReleaseVersion kCurrent{"2026-10-01", 3};
const ReleaseVersion kNewer{"2026-10-02", 1};
constexpr std::string_view kNewerText = "2026-10-02-r1";
constexpr std::string_view kPlatform = "linux-test";
constexpr std::string_view kArchiveName = "quillmere-linux-test";
constexpr std::chrono::milliseconds kQuitWait{60'000};

// What the site serves for the newer release, before it is written out; each case bends one thing.
struct Release {
  std::string latest;
  Build build;
  std::string archive = stand_in("new");
  std::optional<std::string> build_json;  // as written when set, else `build` written out
  std::optional<std::string> build_signature;
  std::optional<std::string> archive_served;  // served in place of `archive` (the description keeps `archive`)
};

class UpdateSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new fs::path(fs::temp_directory_path() / ("update-site-" + std::to_string(::getpid())));
    fs::create_directories(*root_ / "site");
    server_ = new quillmere::testing::LoopbackServer(*root_ / "site");
    ASSERT_TRUE(server_->started()) << "the test server did not start (openssl and python3: scripts/install-deps)";
    key_ = new TestKey;
  }
  static void TearDownTestSuite() {
    delete server_;
    delete key_;
    std::error_code ignored;
    fs::remove_all(*root_, ignored);
    delete root_;
  }
  void SetUp() override {
    std::error_code ignored;
    fs::remove_all(site(), ignored);
    fs::remove_all(home(), ignored);
    fs::create_directories(home());
    write(install(), stand_in("old"));
    fs::permissions(install(), fs::perms(0755));
  }

  static fs::path site() { return *root_ / "site" / "shr" / "quillmere"; }
  static fs::path home() { return *root_ / "home"; }
  static fs::path install() { return home() / "quillmere"; }
  static fs::path staging() { return home() / ".quillmere.update"; }
  static UpdateFetcher fetcher() {
    return https_update_fetcher(server_->secure("/shr/quillmere/"), server_->certificates());
  }

  static Release good_release() {
    Release r;
    r.latest = R"({"linux-other": "2027-01-01-r1", ")" + std::string(kPlatform) + R"(": ")" + std::string(kNewerText) +
               "\"}";
    r.build.version = std::string(kNewerText);
    const Bytes archive = bytes_of(r.archive);
    r.build.archives[std::string(kPlatform)] =
        Archive{std::string(kArchiveName), archive.size(), sha256_hex(archive), key_->sign(archive)};
    r.build.changes = {{"2026-10-02-r1", ChangeKind::Fix, "Pages keep their colour"},
                       {"2026-09-01-r2", ChangeKind::Feature, "Older: not shown"},
                       {"2026-10-02-r1", ChangeKind::Other, "Faster start"},
                       {"2026-10-02-r1", ChangeKind::Feature, "Tables sort"}};
    return r;
  }

  // The site holds this release alone (redirects of an earlier case gone).
  static void serve(const Release& r) {
    std::error_code ignored;
    fs::remove_all(site(), ignored);
    write(site() / "latest.json", r.latest);
    const fs::path folder = site() / "2026-10-02.r1";
    const std::string json = r.build_json.value_or(write_build(r.build));
    write(folder / "build.json", json);
    write(folder / "build.json.sig", r.build_signature.value_or(key_->sign(bytes_of(json)) + "\n"));
    write(folder / kArchiveName, r.archive_served.value_or(r.archive));
  }

  static UpdateStatus check(int* downloads = nullptr) {
    return check_for_update(
        fetcher(), key_->public_key(), kCurrent, install(),
        [downloads](const UpdateStatus& status) {
          EXPECT_EQ(status, UpdateStatus(update_status::Downloading{kNewer}));
          if (downloads) ++*downloads;
        },
        kPlatform);
  }

  static inline fs::path* root_ = nullptr;
  static inline quillmere::testing::LoopbackServer* server_ = nullptr;
  static inline TestKey* key_ = nullptr;
};

TEST_F(UpdateSite, ANewerReleaseIsStagedWithItsDescriptionAndReusedOnlyWhileItVerifies) {
  serve(good_release());
  int downloads = 0;
  const UpdateStatus status = check(&downloads);
  const std::vector<Change> notes = {{"2026-10-02-r1", ChangeKind::Feature, "Tables sort"},
                                     {"2026-10-02-r1", ChangeKind::Fix, "Pages keep their colour"},
                                     {"2026-10-02-r1", ChangeKind::Other, "Faster start"}};
  ASSERT_EQ(status, UpdateStatus(update_status::Staged{kNewer, notes, (staging() / "quillmere").string()}));
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(read(staging() / "quillmere"), stand_in("new"));
  EXPECT_EQ(fs::status(staging() / "quillmere").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(read(staging() / "version"), kNewerText);
  EXPECT_EQ(read(staging() / "build.json"), read(site() / "2026-10-02.r1" / "build.json"));
  EXPECT_EQ(read(staging() / "build.json.sig"), read(site() / "2026-10-02.r1" / "build.json.sig"));

  // Checked again: the stage verifies and is reused without a download.
  EXPECT_TRUE(std::holds_alternative<update_status::Staged>(check(&downloads)));
  EXPECT_EQ(downloads, 1);

  // A stage changed since: each change is caught, the stage discarded and the release fetched anew.
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"the program edited", [] { write(staging() / "quillmere", stand_in("evil")); }},
      {"the program cut short", [] { fs::resize_file(staging() / "quillmere", 10); }},
      {"the description edited",
       [] {
         std::string json = read(staging() / "build.json");
         json.replace(json.find("Tables"), 6, "Tablez");
         write(staging() / "build.json", json);
       }},
      {"the description re-signed by another key",
       [] { write(staging() / "build.json.sig", TestKey().sign(bytes_of(read(staging() / "build.json")))); }},
      {"the description missing", [] { fs::remove(staging() / "build.json"); }},
  };
  for (const auto& c : changes) {
    c.change();
    const int before = downloads;
    EXPECT_TRUE(std::holds_alternative<update_status::Staged>(check(&downloads))) << c.name;
    EXPECT_EQ(downloads, before + 1) << c.name;
    EXPECT_EQ(read(staging() / "quillmere"), stand_in("new")) << c.name;
  }

  // A stage of another release is replaced.
  write(staging() / "version", "2026-09-30-r1");
  const int before = downloads;
  EXPECT_TRUE(std::holds_alternative<update_status::Staged>(check(&downloads)));
  EXPECT_EQ(downloads, before + 1);
  EXPECT_EQ(read(staging() / "version"), kNewerText);
}

TEST_F(UpdateSite, NothingNewerIsUpToDate) {
  const struct {
    const char* name;
    std::string latest;
  } cases[] = {
      {"no member for this platform", R"({"linux-other": "2027-01-01-r1"})"},
      {"this build named", R"({"linux-test": "2026-10-01-r3"})"},
      {"an older build named", R"({"linux-test": "2026-09-30-r9"})"},
  };
  for (const auto& c : cases) {
    Release r = good_release();
    r.latest = c.latest;
    serve(r);
    EXPECT_EQ(check(), UpdateStatus(update_status::UpToDate{})) << c.name;
    EXPECT_FALSE(fs::exists(staging())) << c.name;
  }
}

TEST_F(UpdateSite, WithoutAnInstallPathTheReleaseIsOnlyAvailable) {
  serve(good_release());
  const UpdateStatus status = check_for_update(fetcher(), key_->public_key(), std::nullopt, std::nullopt, {}, kPlatform);
  ASSERT_TRUE(std::holds_alternative<update_status::Available>(status));
  // A development build counts every release as newer and shows every change.
  EXPECT_EQ(std::get<update_status::Available>(status).changes.size(), 4u);
  EXPECT_FALSE(fs::exists(staging()));
}

TEST_F(UpdateSite, WhatTheSiteCannotBeTrustedWithIsRefusedAndNothingIsStaged) {
  const std::string rejected(kUpdateRejected), unreachable(kUpdateUnreachable);
  auto resign = [](Release& r) { r.build_signature = key_->sign(bytes_of(write_build(r.build))); };
  const struct {
    const char* name;
    std::function<void(Release&)> bend;
    std::string message;
  } cases[] = {
      {"build.json changed after signing",
       [](Release& r) {
         std::string json = write_build(r.build);
         r.build_signature = key_->sign(bytes_of(json));
         json.replace(json.find("Tables"), 6, "Tablez");
         r.build_json = json;
       },
       rejected},
      {"build.json signed by another key",
       [](Release& r) { r.build_signature = TestKey().sign(bytes_of(write_build(r.build))); }, rejected},
      {"a signature that is not hex", [](Release& r) { r.build_signature = "abc"; }, rejected},
      {"the archive changed on the site", [](Release& r) { r.archive_served = stand_in("wen"); }, rejected},
      {"the archive's digest not its own",
       [&](Release& r) {
         r.build.archives.begin()->second.sha256 = sha256_hex(bytes_of("something else"));
         resign(r);
       },
       rejected},
      {"the archive's signature by another key",
       [&](Release& r) {
         r.build.archives.begin()->second.signature = TestKey().sign(bytes_of(r.archive));
         resign(r);
       },
       rejected},
      {"a size one byte more than the archive",
       [&](Release& r) {
         r.build.archives.begin()->second.size += 1;
         resign(r);
       },
       rejected},
      {"an archive longer than its size", [](Release& r) { r.archive_served = r.archive + "#"; }, unreachable},
      {"build.json describing another release",
       [&](Release& r) {
         r.build.version = "2026-10-02-r2";
         resign(r);
       },
       rejected},
      {"no archive for this platform",
       [&](Release& r) {
         r.build.archives = {{"linux-other", r.build.archives.begin()->second}};
         resign(r);
       },
       rejected},
      {"latest.json not JSON", [](Release& r) { r.latest = "{\"linux-test\": "; }, rejected},
      {"latest.json naming no version", [](Release& r) { r.latest = R"({"linux-test": "2026-10-02r1"})"; }, rejected},
      {"latest.json past 64 KiB",
       [](Release& r) { r.latest.insert(1, "\"padding\": \"" + std::string(70'000, 'x') + "\", "); }, unreachable},
      {"build.json past 1 MiB",
       [](Release& r) {
         r.build.changes.push_back({"2026-10-02-r1", ChangeKind::Other, std::string(1'100'000, 'x')});
       },
       unreachable},
  };
  for (const auto& c : cases) {
    Release r = good_release();
    c.bend(r);
    serve(r);
    EXPECT_EQ(check(), UpdateStatus(update_status::Failed{c.message})) << c.name;
    EXPECT_FALSE(fs::exists(staging())) << c.name;
  }
}

TEST_F(UpdateSite, OnlyHttpsIsFollowed) {
  const struct {
    const char* name;
    std::string file;  // below the site
  } cases[] = {{"latest.json", "latest.json"},
               {"build.json", "2026-10-02.r1/build.json"},
               {"the archive", "2026-10-02.r1/" + std::string(kArchiveName)}};
  for (const auto& c : cases) {
    serve(good_release());
    write(site() / (c.file + ".redirect"), server_->plain("/shr/quillmere/" + c.file));
    EXPECT_EQ(check(), UpdateStatus(update_status::Failed{std::string(kUpdateUnreachable)})) << c.name;
    EXPECT_FALSE(fs::exists(staging())) << c.name;
  }
  // The same redirect over HTTPS is followed.
  serve(good_release());
  write(site() / "latest.json.redirect", server_->secure("/shr/quillmere/moved.json"));
  write(site() / "moved.json", good_release().latest);
  EXPECT_TRUE(std::holds_alternative<update_status::Staged>(check()));
  // And the site itself must be HTTPS.
  const UpdateStatus plain =
      check_for_update(https_update_fetcher(server_->plain("/shr/quillmere/")), key_->public_key(), kCurrent,
                       install(), {}, kPlatform);
  EXPECT_EQ(plain, UpdateStatus(update_status::Failed{std::string(kUpdateUnreachable)}));
}

TEST_F(UpdateSite, TheHandOffInstallsAVerifiedStageAndRestarts) {
  serve(good_release());
  ASSERT_TRUE(std::holds_alternative<update_status::Staged>(check()));
  const FinishUpdateInputs inputs{.key = key_->public_key(), .installed = kCurrent, .platform = kPlatform,
                                  .quit_wait = kQuitWait};
  const std::vector<std::string> arguments = {ended_process(), (staging() / "quillmere").string(), install().string(),
                                              "--page", "a b"};
  auto finished = finish_update(arguments, inputs);
  ASSERT_TRUE(finished) << finished.error();
  EXPECT_EQ(wait_for_file(home() / "started"), "new\n--page\na b\n");
  EXPECT_EQ(read(install()), stand_in("new"));
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_FALSE(fs::exists(home() / ".quillmere.old"));
}

TEST_F(UpdateSite, TheHandOffRefusesAStageThatNoLongerVerifies) {
  const TestKey other;
  const struct {
    const char* name;
    std::function<void()> change;
    const TestKey& key;
    ReleaseVersion installed;
  } cases[] = {
      {"the program edited", [] { write(staging() / "quillmere", stand_in("evil")); }, *key_, kCurrent},
      {"the description gone", [] { fs::remove(staging() / "build.json.sig"); }, *key_, kCurrent},
      {"signed by a key that is not this program's", [] {}, other, kCurrent},
      {"not newer than the installed program", [] {}, *key_, kNewer},
  };
  for (const auto& c : cases) {
    SetUp();
    serve(good_release());
    ASSERT_TRUE(std::holds_alternative<update_status::Staged>(check())) << c.name;
    c.change();
    const FinishUpdateInputs inputs{.key = c.key.public_key(), .installed = c.installed, .platform = kPlatform,
                                    .quit_wait = kQuitWait};
    auto finished = finish_update(
        std::vector<std::string>{ended_process(), (staging() / "quillmere").string(), install().string(), "x"}, inputs);
    ASSERT_FALSE(finished) << c.name;
    EXPECT_EQ(finished.error(), kUpdateRejected) << c.name;
    // The old program stays and is started again; the stage is gone.
    EXPECT_EQ(wait_for_file(home() / "started"), "old\nx\n") << c.name;
    EXPECT_EQ(read(install()), stand_in("old")) << c.name;
    EXPECT_FALSE(fs::exists(staging())) << c.name;
  }
}

TEST(FinishUpdate, RefusesBadArgumentsAndAProgramThatDoesNotQuit) {
  const TestKey key;
  const FinishUpdateInputs inputs{.key = key.public_key(), .installed = kCurrent, .platform = kPlatform,
                                  .quit_wait = std::chrono::milliseconds(300)};
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {"nothing", {}, std::string(kFinishUsage)},
      {"no install path", {"12", "/a/.b.update/quillmere"}, std::string(kFinishUsage)},
      {"a process id that is not a number", {"twelve", "/a/.b.update/quillmere", "/a/b"}, std::string(kFinishUsage)},
      {"a signed process id", {"-12", "/a/.b.update/quillmere", "/a/b"}, std::string(kFinishUsage)},
      {"process id 0", {"0", "/a/.b.update/quillmere", "/a/b"}, std::string(kFinishUsage)},
      {"a process id past 32 bits", {"4294967296", "/a/.b.update/quillmere", "/a/b"}, std::string(kFinishUsage)},
      {"this very process, which does not quit",
       {std::to_string(::getpid()), "/a/.b.update/quillmere", "/a/b"},
       std::string(kDidNotQuit)},
  };
  for (const auto& c : cases) {
    auto finished = finish_update(c.arguments, inputs);
    ASSERT_FALSE(finished) << c.name;
    EXPECT_EQ(finished.error(), c.error) << c.name;
  }
}

TEST(UpdateTexts, HexSignaturesAndPaths) {
  const struct {
    std::string_view text;
    std::optional<Bytes> bytes;
  } hex_cases[] = {
      {"00ff7A", Bytes{0x00, 0xff, 0x7a}}, {"  0a\n", Bytes{0x0a}}, {"", Bytes{}},
      {"abc", std::nullopt},               {"0g", std::nullopt},    {"0 a1", std::nullopt},
  };
  for (const auto& c : hex_cases) EXPECT_EQ(decode_hex(c.text), c.bytes) << c.text;

  const TestKey key;
  const Bytes message = bytes_of("release");
  const std::string good = key.sign(message);
  const struct {
    std::string signature;
    std::optional<std::string> error;
  } signature_cases[] = {
      {good, std::nullopt},
      {good + "\r\n", std::nullopt},
      {good.substr(1), "The signature isn\u2019t hex"},
      {good.substr(2), "The signature doesn\u2019t match the release key"},
      {TestKey().sign(message), "The signature doesn\u2019t match the release key"},
  };
  for (const auto& c : signature_cases) {
    auto verified = verify_release_signature(key.public_key(), message, c.signature);
    EXPECT_EQ(verified ? std::nullopt : std::optional(verified.error()), c.error) << c.signature;
  }

  const Archive archive{"q.bin", message.size(), sha256_hex(message), good};
  const struct {
    Bytes bytes;
    Archive archive;
    std::optional<std::string> error;
  } archive_cases[] = {
      {message, archive, std::nullopt},
      {bytes_of("releas"), archive, "q.bin is 6 bytes, not 7"},
      {bytes_of("relea5e"), archive, "q.bin\u2019s SHA-256 doesn\u2019t match"},
      {message, Archive{"q.bin", 7, "xyz", good}, "q.bin\u2019s SHA-256 doesn\u2019t match"},
      {message, Archive{"q.bin", 7, sha256_hex(message), TestKey().sign(message)},
       "The signature doesn\u2019t match the release key"},
  };
  for (const auto& c : archive_cases) {
    auto verified = verify_archive(key.public_key(), c.archive, c.bytes);
    EXPECT_EQ(verified ? std::nullopt : std::optional(verified.error()), c.error);
  }

  const struct {
    fs::path install;
    std::optional<fs::path> staging, backup;
  } path_cases[] = {
      {"/opt/quillmere/quillmere", fs::path("/opt/quillmere/.quillmere.update"), fs::path("/opt/quillmere/.quillmere.old")},
      {"/", std::nullopt, std::nullopt},
      {"/opt/..", std::nullopt, std::nullopt},
  };
  for (const auto& c : path_cases) {
    EXPECT_EQ(staging_folder_for(c.install), c.staging) << c.install;
    EXPECT_EQ(update_backup_for(c.install), c.backup) << c.install;
  }
}

TEST(UpdateTexts, BuildDescriptionsAreReadByTheRecordRules) {
  const struct {
    const char* name;
    std::string json;
    std::optional<std::string> error;
  } cases[] = {
      {"objects", R"({"version":"2026-10-02-r1","archives":{"linux-test":{"file":"f","size":1,"sha256":"00","signature":"00"}},"changes":[{"version":"2026-10-02-r1","kind":"improvement","title":"t"}]})",
       std::nullopt},
      {"arrays", R"(["2026-10-02-r1",{"linux-test":["f",1,"00","00"]},[["2026-10-02-r1","feature","t"]]])",
       std::nullopt},
      {"a member missing", R"({"version":"2026-10-02-r1","archives":{}})", "missing field `changes` at line 1 column 42"},
      {"a member twice", R"({"version":"a","version":"b","archives":{},"changes":[]})",
       "duplicate field `version` at line 1 column 26"},
      {"a short archive", R"(["2026-10-02-r1",{"linux-test":["f",1]},[]])",
       "invalid length 2, expected struct Archive with 4 elements at line 1 column 39"},
  };
  for (const auto& c : cases) {
    auto build = read_build(bytes_of(c.json));
    EXPECT_EQ(build ? std::nullopt : std::optional(build.error()), c.error) << c.name;
    if (build) {
      EXPECT_EQ(build->archives.at("linux-test").size, 1u) << c.name;
      EXPECT_EQ(build->changes.at(0).kind, c.json.contains("feature") ? ChangeKind::Feature : ChangeKind::Other);
    }
  }
}

TEST(UpdateTexts, TheVersionLabelReadsTheBuildsVersionText) {
  const struct {
    const char* build_version;
    const char* label;
  } cases[] = {
      {"", "Quillmere development build"},
      {"2026-10-01-r3", "Quillmere build 2026-10-01 revision 3"},
      {"2026-12-31-r12", "Quillmere build 2026-12-31 revision 12"},
      {"2026-10-01", "Quillmere development build"},     // no revision
      {"2026-10-01-r0", "Quillmere development build"},  // revisions count from 1
      {"26-10-01-r3", "Quillmere development build"},
  };
  for (const auto& c : cases) EXPECT_EQ(version_label(c.build_version), c.label) << c.build_version;
}

// A message when `action` is None (no buttons of its own), else a question with "Later" and `label`.
ReplyDialog question(std::string title, std::string text, ReplyAction action, std::string label) {
  const bool asks = action != ReplyAction::None;
  return ReplyDialog{.title = std::move(title), .text = std::move(text), .action = action,
                     .later_label = asks ? "Later" : "", .continue_label = std::move(label)};
}

TEST(UpdateReply, EachAnswerHasItsDialog) {
  std::vector<Change> many;
  for (int i = 0; i < 14; ++i) many.push_back({"2026-10-02-r1", i < 2 ? ChangeKind::Feature : ChangeKind::Fix, "c" + std::to_string(i)});
  const std::vector<Change> two = {{"2026-10-02-r1", ChangeKind::Feature, "Tables sort"},
                                   {"2026-10-02-r1", ChangeKind::Other, "Faster start"}};
  const struct {
    const char* name;
    UpdateStatus reply;
    std::optional<ReplyDialog> dialog;
  } cases[] = {
      {"idle", update_status::Idle{}, std::nullopt},
      {"downloading", update_status::Downloading{kNewer}, std::nullopt},
      {"up to date", update_status::UpToDate{},
       question("Quillmere is up to date", "You have Quillmere build 2026-10-01 revision 3.", ReplyAction::None, "")},
      {"failed", update_status::Failed{std::string(kUpdateUnreachable)},
       question("Unable to check for updates", std::string(kUpdateUnreachable), ReplyAction::None, "")},
      {"staged without notes", update_status::Staged{kNewer, {}, "/s"},
       question("Update ready", "Quillmere build 2026-10-02 revision 1 is ready to install.",
                ReplyAction::RestartToUpdate, "Restart to Update")},
      {"available with two kinds", update_status::Available{kNewer, two},
       question("Update available",
                   "Download Quillmere build 2026-10-02 revision 1 from its build folder. It brings 1 feature and 1 "
                   "other change.\n\nFeatures\n\u2022 Tables sort\n\nOther changes\n\u2022 Faster start",
                   ReplyAction::OpenBuildFolder, "Open Build Folder")},
      {"staged with more than twelve", update_status::Staged{kNewer, many, "/s"},
       question("Update ready",
                   "Quillmere build 2026-10-02 revision 1 is ready to install. It brings 2 features and 12 bug "
                   "fixes.\n\nFeatures\n\u2022 c0\n\u2022 c1\n\nBug fixes\n\u2022 c2\n\u2022 c3\n\u2022 c4\n\u2022 "
                   "c5\n\u2022 c6\n\u2022 c7\n\u2022 c8\n\u2022 c9\n\u2022 c10\n\u2022 c11\nand 2 more",
                   ReplyAction::RestartToUpdate, "Restart to Update")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(update_reply_dialog(c.reply, "Quillmere build 2026-10-01 revision 3"), c.dialog) << c.name;
}

TEST(UpdateState, TheStagedPathIsGivenOnlyWhenTheUserChoseToRestart) {
  UpdateState state;
  state.status = update_status::Staged{kNewer, {}, "/opt/.quillmere.update/quillmere"};
  EXPECT_EQ(staged_update_path(state, true), "/opt/.quillmere.update/quillmere");
  EXPECT_EQ(staged_update_path(state, false), std::nullopt);
  state.status = update_status::Available{kNewer, {}};
  EXPECT_EQ(staged_update_path(state, true), std::nullopt);
}

}  // namespace update_check_test
}  // namespace
