// Where the synchronization tests keep their section file: in a local folder, or on a share of the SMB
// tests' own server (both kinds), with the storage the worker would build for it. The tests run the
// same cases against each place; a test sets up and checks the file through its path on the local disk,
// which for a share is the server's own folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/share/storage.hpp"
#include "notebook/smb/tests/fixture.hpp"

namespace notebook::testing {

enum class Where { Local, SignedShare, EncryptedShare };

inline std::string where_name(const ::testing::TestParamInfo<Where>& info) {
  switch (info.param) {
    case Where::Local: return "Local";
    case Where::SignedShare: return "SignedShare";
    case Where::EncryptedShare: return "EncryptedShare";
  }
  return "";
}

inline auto every_place() { return ::testing::Values(Where::Local, Where::SignedShare, Where::EncryptedShare); }

// A section file and the storage over it. The storage is built anew by each process that uses it (a
// share connection does not outlive a fork); none when it cannot be built.
struct Place {
  std::string file;  // the section file on the local disk
  std::function<std::unique_ptr<SectionStorage>()> storage;
  // Waits until no writer that died with the file open holds it any more (a share's server closes a
  // dead client's files once it sees the connection go).
  std::function<void()> settle = [] {};
  std::string share_folder;  // the folder made on the share, removed by `remove`

  void remove() const {
    if (!share_folder.empty()) std::filesystem::remove_all(share_folder);
  }
};

// The place of `name` in `local` or in a fresh folder `folder` on the share, a protected section's
// storage with its key. Without servers here a share's place has no file: skip the test first
// (SKIP_WITHOUT_SERVERS).
inline Place place_of(Where where, const TempFolder& local, const std::string& folder, const std::string& name,
                      std::optional<SectionKey> key = std::nullopt) {
  Place place;
  if (where == Where::Local) {
    place.file = local.file(name);
    place.storage = [file = place.file]() -> std::unique_ptr<SectionStorage> {
      return std::make_unique<LocalSectionStorage>(file);
    };
    return place;
  }
  const auto kind = where == Where::SignedShare ? smb::testing::ServerKind::Signed : smb::testing::ServerKind::Encrypted;
  if (smb::testing::servers_unavailable()) return place;
  const smb::testing::TestServer* server = smb::testing::server(kind);
  if (!server) {
    ADD_FAILURE() << "smbd did not start";
    return place;
  }
  place.share_folder = server->share_path() + "/" + folder;
  std::filesystem::remove_all(place.share_folder);
  std::filesystem::create_directory(place.share_folder);
  std::filesystem::permissions(place.share_folder, std::filesystem::perms::all);
  place.file = place.share_folder + "/" + name;
  const std::string address = server->address();
  const std::string path = folder + "/" + name;
  place.storage = [address, path, key]() -> std::unique_ptr<SectionStorage> {
    auto connection = smb::connect_share(address, "notes", smb::testing::kSignIn, smb::testing::kTestTimeout);
    if (!connection) return nullptr;
    return std::make_unique<ShareSectionStorage>(std::move(*connection), path, kNoSizeLimit, key);
  };
  place.settle = [address, path] {
    auto connection = smb::connect_share(address, "notes", smb::testing::kSignIn, smb::testing::kTestTimeout);
    ASSERT_TRUE(connection) << to_string(connection.error());
    for (int attempt = 0; attempt < 500; ++attempt) {
      const WriteResult opened = write_share_file(**connection, path, smb::base_ranges(1024),
                                                  [](SectionFileIo&) { return WriteResult{}; });
      if (opened || opened.error().error.kind != IoErrorKind::WouldBlock) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the dead writer's open never went";
  };
  return place;
}

// Skips a share test where the servers cannot run.
#define SKIP_WITHOUT_SERVERS(where)                                                      \
  if ((where) != ::notebook::testing::Where::Local) {                                      \
    if (auto why = ::notebook::smb::testing::servers_unavailable()) GTEST_SKIP() << *why; \
  }

// Writes the file as a test sets it up: readable and writable by the server's user too.
inline void put_section(const std::string& file, const Bytes& bytes) {
  write_file(file, bytes);
  std::filesystem::permissions(file, std::filesystem::perms::all);
}

}  // namespace notebook::testing
