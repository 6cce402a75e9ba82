// The section file storage on a share, against both server kinds: the section storage's one commit,
// renewal, ancestor and replacement sequences run on a share file, with one flush per synchronization
// point and the snapshot check answered from the reads made at the open; the three reads of a whole
// section file; the snapshot of a file.
#include "notebook/share/storage.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/local/tests/storage_operations.hpp"
#include "notebook/smb/tests/fixture.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/write/header_identity.hpp"

namespace notebook {
namespace {

using smb::testing::ServerKind;
using testing::Bytes;

EditSnapshot snapshot_of(const Bytes& image) { return {Bytes(image.begin(), image.begin() + 1024), image.size()}; }

// "ok", or the failure's kind text, "|" and its text, with " <state>" for a write.
std::string outcome(const WriteResult& result) {
  if (result) return "ok";
  return std::string(io_error_kind_text(result.error().error.kind)) + "|" + to_string(result.error().error) + " " +
         commit_state_name(result.error().state);
}
template <class T>
std::string outcome(const IoResult<T>& result) {
  if (result) return "ok";
  return std::string(io_error_kind_text(result.error().kind)) + "|" + to_string(result.error());
}

class ShareStorage : public smb::testing::ShareTest {
 protected:
  void put(const std::string& name, const Bytes& bytes) const {
    write_local(name, std::string(bytes.begin(), bytes.end()));
  }
  Bytes got(const std::string& name) const {
    const std::string text = read_local(name);
    return Bytes(text.begin(), text.end());
  }
  ShareSectionStorage storage_of(const std::string& name, std::uint64_t limit = kNoSizeLimit) const {
    return ShareSectionStorage(connection_, path(name), limit);
  }
};

TEST_P(ShareStorage, CommitsInTheOneOrderWithAFlushAtEachSynchronization) {
  const Bytes image = testing::two_pages().image;
  put("c.one", image);
  const testing::Prepared change =
      testing::prepared(image, {testing::edit_of({testing::paragraph_op(0, 10, "on the share")})});
  testing::StepStorage storage(std::make_unique<ShareSectionStorage>(storage_of("c.one")));
  auto committed = storage.commit(change.transaction);
  ASSERT_TRUE(committed) << outcome(committed);
  EXPECT_EQ(got("c.one"), change.after);
  // The steps and synchronizations of the local commit, in the same order.
  const std::string log = storage.log_text();
  EXPECT_EQ(log.rfind("w" + std::to_string(image.size()) + "+", 0), 0u) << log;
  const std::string tail = " s w100+112 w252+772 s w96+4 s w212+40 s";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
}

TEST_P(ShareStorage, ACommitCostsOneExchangePerSynchronizationPoint) {
  smb::testing::Relay relay(server_->port);
  auto counted = smb::connect_share(relay.address(), "notes", smb::testing::kSignIn, smb::testing::kTestTimeout);
  ASSERT_TRUE(counted) << to_string(counted.error());
  const Bytes image = testing::small_section();
  put("f.one", image);
  // 150,000 appended bytes go as three writes of at most 64 KiB, in the compound of their flush.
  onestore::Transaction t = testing::appended_change(image);
  t.append = Bytes(150000, 0xCD);
  t.header[96] ^= 0x01;  // a count to write
  const int before = relay.client_frames;
  auto committed = commit_share_file(**counted, path("f.one"), t);
  ASSERT_TRUE(committed) << outcome(committed);
  // CREATE, the snapshot with its reads, the identity check; four flushes (body, header, count,
  // version); CLOSE. Comparing the file with its snapshot costs no exchange of its own.
  EXPECT_EQ(relay.client_frames - before, 8);
  Bytes expected = image;
  ASSERT_TRUE(onestore::apply_transaction(t, expected));
  EXPECT_EQ(got("f.one"), expected);
}

TEST_P(ShareStorage, AFileThatNoLongerMatchesItsSnapshotIsNotWritten) {
  const Bytes image = testing::small_section();
  const onestore::Transaction t = testing::appended_change(image);
  Bytes after = image;
  ASSERT_TRUE(onestore::apply_transaction(t, after));
  Bytes grown = image;
  grown.push_back(0);
  struct Case {
    const char* name;
    Bytes file;
    std::string expected;
  };
  const Case cases[] = {
      {"committed before", after,
       "resource busy|The file header changed after the edit snapshot NotCommitted"},
      {"grown by one byte", grown,
       "resource busy|The file length changed after the edit snapshot NotCommitted"},
  };
  for (const Case& c : cases) {
    put("s.one", c.file);
    EXPECT_EQ(outcome(commit_share_file(conn(), path("s.one"), t)), c.expected) << c.name;
    EXPECT_EQ(outcome(renew_share_version(conn(), path("s.one"), snapshot_of(image))), c.expected) << c.name;
    EXPECT_EQ(got("s.one"), c.file) << c.name;
  }
  EXPECT_EQ(outcome(commit_share_file(conn(), path("missing.one"), t)).substr(0, 16), "entity not found");
}

TEST_P(ShareStorage, NothingToWriteOnlySynchronizes) {
  const Bytes image = testing::small_section();
  put("n.one", image);
  onestore::Transaction t;
  t.base.assign(image.begin(), image.begin() + 1024);
  t.header = t.base;
  t.length = image.size();
  testing::StepStorage storage(std::make_unique<ShareSectionStorage>(storage_of("n.one")));
  EXPECT_EQ(outcome(storage.commit(t)), "ok");
  EXPECT_EQ(storage.log_text(), "s");
  EXPECT_EQ(got("n.one"), image);
}

TEST_P(ShareStorage, RenewalStampsANewVersion) {
  Bytes image = testing::small_section();
  put("r.one", image);
  testing::StepStorage storage(std::make_unique<ShareSectionStorage>(storage_of("r.one")));
  ASSERT_EQ(outcome(storage.renew_version(snapshot_of(image))), "ok");
  EXPECT_EQ(storage.log_text(), "s w212+40 s");
  const Bytes renewed = got("r.one");
  auto before = onestore::parse_store_header(image);
  auto after = onestore::parse_store_header(renewed);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(after->nFileVersionGeneration, before->nFileVersionGeneration + 1);
  EXPECT_NE(after->guidFileVersion, before->guidFileVersion);
  EXPECT_NE(after->guidDenyReadFileVersion, before->guidDenyReadFileVersion);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 212, renewed.begin()));
  EXPECT_TRUE(std::equal(image.begin() + 252, image.end(), renewed.begin() + 252));

  // The last generation: nothing is written.
  std::fill(image.begin() + 228, image.begin() + 236, 0xFF);
  put("r.one", image);
  EXPECT_EQ(outcome(renew_share_version(conn(), path("r.one"), snapshot_of(image))), "invalid data|invalid data NotCommitted");
  EXPECT_EQ(got("r.one"), image);
}

TEST_P(ShareStorage, TheAncestorIsWrittenInTheHeader) {
  const Bytes image = testing::small_section();
  put("a.one", image);
  onestore::Guid ancestor;
  for (std::uint8_t i = 0; i < 16; ++i) ancestor.bytes[i] = static_cast<std::uint8_t>(i + 1);
  ASSERT_EQ(outcome(write_share_file_ancestor(conn(), path("a.one"), ancestor, "a.one")), "ok");
  const Bytes after = got("a.one");
  const auto stored = onestore::name_crc32(ancestor, "a.one").stored();
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), after.begin() + 128));
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 128, after.begin()));
  EXPECT_TRUE(std::equal(image.begin() + 148, image.end(), after.begin() + 148));

  put("short.one", Bytes(12, 1));
  EXPECT_EQ(outcome(write_share_file_ancestor(conn(), path("short.one"), ancestor, "x")),
            "unexpected end of file|unexpected end of file NotCommitted");
  put("junk.one", Bytes(2048, 'x'));
  const auto junk = write_share_file_ancestor(conn(), path("junk.one"), ancestor, "x");
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().error.kind, IoErrorKind::InvalidData);
  EXPECT_EQ(junk.error().state, CommitState::NotCommitted);
  EXPECT_EQ(got("junk.one"), Bytes(2048, 'x'));
}

TEST_P(ShareStorage, ReplacesASectionFileByAPreparedOne) {
  const Bytes image = testing::small_section();
  const Bytes prepared(3000, 'p');
  put("t.one", image);
  put("t.one.new", prepared);
  ASSERT_EQ(outcome(replace_share_file(conn(), path("t.one"), snapshot_of(image), path("t.one.new"))), "ok");
  EXPECT_EQ(got("t.one"), prepared);
  EXPECT_FALSE(std::filesystem::exists(local("t.one.new")));
  EXPECT_FALSE(std::filesystem::exists(local("t.one.new.old")));

  // Against a file that changed since its snapshot both stay as they were.
  Bytes changed = image;
  changed.push_back('!');
  put("u.one", changed);
  put("u.one.new", prepared);
  EXPECT_EQ(outcome(replace_share_file(conn(), path("u.one"), snapshot_of(image), path("u.one.new"))),
            "resource busy|The file length changed after the edit snapshot NotCommitted");
  EXPECT_EQ(got("u.one"), changed);
  EXPECT_EQ(got("u.one.new"), prepared);
  // A missing replacement: the target is renamed back.
  put("v.one", image);
  const auto missing = replace_share_file(conn(), path("v.one"), snapshot_of(image), path("v.one.new"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().error.kind, IoErrorKind::NotFound);
  EXPECT_EQ(missing.error().state, CommitState::NotCommitted);
  EXPECT_EQ(got("v.one"), image);
  EXPECT_FALSE(std::filesystem::exists(local("v.one.new.old")));
}

// The last sentinel of the image's log with a checksum that no longer matches.
Bytes with_checksum_damage(Bytes image) {
  auto store = onestore::parse_store(image);
  EXPECT_TRUE(store);
  if (!store) return image;
  const auto entries = store->log.back().entries;
  image[static_cast<std::size_t>(entries.data() - store->image.data()) + entries.size() - 1] ^= 0xFF;
  return image;
}

// The image with its root object space renamed in the root list: it parses, but its revisions do not
// read.
Bytes with_undeclared_root(Bytes image) {
  auto store = onestore::parse_store(image);
  EXPECT_TRUE(store);
  if (!store) return image;
  for (const auto& [id, list] : store->lists) {
    for (const auto& node : list.nodes) {
      if (node.id == onestore::kObjectSpaceManifestRoot) {
        image[static_cast<std::size_t>(node.body.data() - store->image.data())] ^= 0xFF;
        return image;
      }
    }
  }
  ADD_FAILURE() << "no root object space declaration";
  return image;
}

TEST_P(ShareStorage, ReadsWholeSectionFiles) {
  const Bytes image = testing::two_pages().image;
  Bytes tailed = image;
  tailed.insert(tailed.end(), {'t', 'a', 'i', 'l'});
  auto protection = onestore::testing::cheap_protection();
  auto protected_image = onestore::testing::rewritten_image(image, &protection);
  ASSERT_TRUE(protected_image);
  struct Case {
    const char* name;
    Bytes file;
    std::uint64_t limit;
    std::string expected;  // "ok" when the file's bytes come back
    std::optional<SectionKey> key = std::nullopt;
  };
  const Case cases[] = {
      {"a section", image, kNoSizeLimit, "ok"},
      {"a section at its limit", image, image.size(), "ok"},
      {"bytes past the expected length", tailed, kNoSizeLimit, "ok"},
      {"a protected section with its key", *protected_image, kNoSizeLimit, "ok", protection},
      {"a protected section without its key", *protected_image, kNoSizeLimit, "unsupported|Password protected"},
      {"longer than the limit", image, image.size() - 1,
       "invalid data|The section file's header gives a length over " + std::to_string(image.size() - 1) +
           "\u00A0bytes"},
      {"bytes past the limit", tailed, image.size() + 3,
       "invalid data|The section file holds more than " + std::to_string(image.size() + 3) + "\u00A0bytes"},
      {"shorter than its header says", Bytes(image.begin(), image.end() - 10), kNoSizeLimit,
       "operation would block|operation would block"},
      {"no header", Bytes(1000, 1), kNoSizeLimit, "unexpected end of file|unexpected end of file"},
      {"not a store, under a limit", Bytes(5000, 'x'), 1 << 20,
       "invalid data|The section file's header gives a length over 1\u00A0MiB"},
      // Its header states some 8.7 EB: the read takes what the file holds and finds it short.
      {"not a store", Bytes(5000, 'x'), kNoSizeLimit, "operation would block|operation would block"},
      {"checksum damage", with_checksum_damage(image), kNoSizeLimit, "invalid data|Checksum mismatch"},
      {"revisions that do not read", with_undeclared_root(image), kNoSizeLimit, "invalid data|Can't read this section"},
      {"a protected section that does not read", with_undeclared_root(*protected_image), kNoSizeLimit,
       "invalid data|Can't read this section", protection},
  };
  for (const Case& c : cases) {
    put("w.one", c.file);
    auto read = read_whole_share_file(conn(), path("w.one"), c.limit, c.key);
    EXPECT_EQ(outcome(read), c.expected) << c.name;
    if (read) {
      EXPECT_EQ(*read, c.file) << c.name;
    }
  }
  EXPECT_EQ(outcome(read_whole_share_file(conn(), path("missing.one"), kNoSizeLimit)).substr(0, 16), "entity not found");
}

TEST_P(ShareStorage, SnapshotsAreTheHeaderAndTheSize) {
  const Bytes image = testing::small_section();
  put("s.one", image);
  auto snapshot = open_share_snapshot(conn(), path("s.one"));
  ASSERT_TRUE(snapshot) << outcome(snapshot);
  EXPECT_EQ(*snapshot, snapshot_of(image));
  put("short.one", Bytes(1000, 1));
  EXPECT_EQ(outcome(open_share_snapshot(conn(), path("short.one"))), "unexpected end of file|unexpected end of file");
  EXPECT_EQ(outcome(open_share_snapshot(conn(), path("missing.one"))).substr(0, 16), "entity not found");
}

TEST_P(ShareStorage, TheShareStorageServesTheWorker) {
  const Bytes image = testing::two_pages().image;
  put("w.one", image);
  ShareSectionStorage storage = storage_of("w.one", 1 << 24);
  SectionStorage& seam = storage;
  auto snapshot = seam.take_snapshot();
  ASSERT_TRUE(snapshot) << outcome(snapshot);
  EXPECT_EQ(*snapshot, snapshot_of(image));
  EXPECT_EQ(seam.read_whole_file(), image);
  const testing::Prepared change = testing::prepared(image, {testing::edit_of({testing::paragraph_op(1, 10, "seam")})});
  ASSERT_EQ(outcome(seam.commit(change.transaction)), "ok");
  EXPECT_EQ(seam.read_whole_file(), change.after);
  ASSERT_EQ(outcome(seam.renew_version(snapshot_of(change.after))), "ok");
  EXPECT_EQ(outcome(ShareSectionStorage(connection_, path("w.one"), 1024).read_whole_file()),
            "invalid data|The section file's header gives a length over 1024\u00A0bytes");
}

INSTANTIATE_TEST_SUITE_P(Servers, ShareStorage, ::testing::Values(ServerKind::Signed, ServerKind::Encrypted),
                         smb::testing::kind_name);

}  // namespace
}  // namespace notebook
