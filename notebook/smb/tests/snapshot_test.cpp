// Locked snapshots of section files and the section-file operations, against both server kinds.
#include "notebook/smb/snapshot.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "notebook/smb/tests/fixture.hpp"
#include "onestore/read/header.hpp"
#include "onestore/write/create.hpp"

namespace notebook::smb {
namespace {
namespace snapshot_test {

using testing::ServerKind;

std::string section_image() {
  auto image = onestore::create_section_image("Notes.one", std::nullopt);
  EXPECT_TRUE(image);
  return std::string(image->begin(), image->end());
}
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

class Snapshots : public testing::ShareTest {
 protected:
  IoResult<ShareFile> open_writer(const std::string& name) {
    return smb_open_file(conn(), path(name), access::GenericRead | access::GenericWrite,
                         share_access::Read | share_access::Delete, disposition::Open, create_option::NonDirectoryFile);
  }
  IoResult<ShareFile> open_reader(const std::string& name) {
    return smb_open_file(conn(), path(name), access::GenericRead, share_access::All, disposition::Open,
                         create_option::NonDirectoryFile);
  }
};

TEST_P(Snapshots, PreReadsTheAskedRangesUnderTheLocks) {
  write_local("s.one", std::string(3000, 'q'));
  auto file = open_reader("s.one");
  ASSERT_TRUE(file);
  const ByteRange ranges[] = {{0, 1024}, {2999, 2}, {5000, 10}};
  auto snapshot = open_share_snapshot(std::move(*file), path("s.one"), false, ranges);
  ASSERT_TRUE(snapshot) << to_string(snapshot.error());
  ASSERT_EQ(snapshot->pre_read.size(), 3u);
  EXPECT_EQ(snapshot->pre_read[0].bytes, Bytes(1024, 'q'));
  EXPECT_EQ(snapshot->pre_read[1].bytes, Bytes(1, 'q'));
  EXPECT_TRUE(snapshot->pre_read[2].bytes.empty());  // past the end: an empty segment, no failure
  EXPECT_EQ(snapshot->pre_read[2].length, 10u);
  EXPECT_EQ(base_ranges(0)[1].offset, 0u);
  EXPECT_EQ(base_ranges(0)[1].length, 2u);
  EXPECT_EQ(base_ranges(3000)[1].offset, 2999u);
}

TEST_P(Snapshots, ASecondWriterFailsAtOnceWhileReadersGoOn) {
  std::string image = section_image();
  write_local("w.one", image);
  auto first = open_writer("w.one");
  ASSERT_TRUE(first);
  auto held = open_share_snapshot(std::move(*first), path("w.one"), true, base_ranges(1024));
  ASSERT_TRUE(held) << to_string(held.error());

  // Another connection, as another program would have.
  auto other = connect_share(server_->address(), "notes", testing::kSignIn, testing::kTestTimeout);
  ASSERT_TRUE(other);
  auto second = smb_write_under_snapshot(**other, path("w.one"), base_ranges(image.size()), [](ShareFile&) -> WriteResult {
    ADD_FAILURE() << "the second writer got to its step";
    return {};
  });
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().error.kind, IoErrorKind::WouldBlock);
  EXPECT_EQ(second.error().state, CommitState::NotCommitted);
  // The exclusive marker alone stops a writer that got past the open.
  auto reader_handle = smb_open_file(**other, path("w.one"), access::GenericRead, share_access::All, disposition::Open,
                                     create_option::NonDirectoryFile);
  ASSERT_TRUE(reader_handle);
  auto locked = open_share_snapshot(std::move(*reader_handle), path("w.one"), true, base_ranges(1024));
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().kind, IoErrorKind::WouldBlock);

  auto read = smb_read_file(**other, path("w.one"), 1 << 20);
  ASSERT_TRUE(read) << to_string(read.error());
  EXPECT_EQ(*read, bytes_of(image));
}

TEST_P(Snapshots, AFileReplacedUnderItsPathIsRefused) {
  write_local("r.one", "old contents");
  write_local("other", "new contents");
  auto file = open_reader("r.one");
  ASSERT_TRUE(file);
  ASSERT_EQ(std::rename(local("other").c_str(), local("r.one").c_str()), 0);
  auto snapshot = open_share_snapshot(std::move(*file), path("r.one"), false, base_ranges(12));
  ASSERT_FALSE(snapshot);
  EXPECT_EQ(snapshot.error().kind, IoErrorKind::ResourceBusy);
  // The connection is fine, and a fresh open of the new file snapshots.
  auto again = open_reader("r.one");
  ASSERT_TRUE(again);
  EXPECT_TRUE(open_share_snapshot(std::move(*again), path("r.one"), false, base_ranges(12)));
}

TEST(FileIdentity, AnswersOfTheQueries) {
  auto answer = [](Bytes buffer) {
    Bytes body = {9, 0, 72, 0};
    put32(body, static_cast<std::uint32_t>(buffer.size()));
    body.insert(body.end(), buffer.begin(), buffer.end());
    return IoResult<Bytes>(body);
  };
  Bytes volume(18, 0);
  volume[8] = 0x78;
  volume[9] = 0x56;
  Bytes index = {1, 2, 3, 4, 5, 6, 7, 8};
  auto identity = parse_file_identity(answer(index), answer(volume));
  ASSERT_TRUE(identity);
  EXPECT_EQ(*identity, (FileIdentity{0x0807060504030201ull, 0x5678}));
  EXPECT_EQ(parse_file_identity(answer(Bytes(8, 0)), answer(volume)).error().kind, IoErrorKind::Unsupported);
  EXPECT_EQ(parse_file_identity(answer(Bytes(7, 1)), answer(volume)).error().kind, IoErrorKind::InvalidData);
  EXPECT_EQ(parse_file_identity(answer(index), answer(Bytes(11, 0))).error().kind, IoErrorKind::InvalidData);
  IoResult<Bytes> failed = std::unexpected(IoError(IoErrorKind::PermissionDenied));
  EXPECT_EQ(parse_file_identity(failed, answer(volume)).error().kind, IoErrorKind::PermissionDenied);
  EXPECT_EQ(parse_file_identity(IoResult<Bytes>(Bytes{9, 0}), answer(volume)).error().kind, IoErrorKind::InvalidData);
}

TEST_P(Snapshots, ReadsWholeSectionFiles) {
  std::string image = section_image();
  write_local("a.one", image);
  auto read = smb_read_file(conn(), path("a.one"), 1 << 20);
  ASSERT_TRUE(read) << to_string(read.error());
  EXPECT_EQ(*read, bytes_of(image));
  // Bytes past the expected length come along.
  write_local("b.one", image + "tail");
  EXPECT_EQ(smb_read_file(conn(), path("b.one"), 1 << 20)->size(), image.size() + 4);
  write_local("c.one", std::string(5000, 'x'));
  std::string short_length = image;
  short_length[onestore::header_offset::cbExpectedFileLength] = 100;
  for (int i = 1; i < 8; ++i) short_length[onestore::header_offset::cbExpectedFileLength + i] = 0;
  write_local("e.one", short_length);
  // What no section file is, told in words.
  const struct {
    const char* file;
    std::uint64_t limit;
    std::string says;
  } refused[] = {
      {"b.one", image.size() + 3, "The section file holds more than " + std::to_string(image.size() + 3) + "\u00A0bytes"},
      {"a.one", image.size() - 1, "The section file's header gives a length over " + std::to_string(image.size() - 1) + "\u00A0bytes"},
      {"c.one", 1 << 20, "The section file's header gives a length over 1\u00A0MiB"},
      {"e.one", 1 << 20, "The section file's header gives a length below 1024 bytes"},
  };
  for (const auto& r : refused) {
    auto failed = smb_read_file(conn(), path(r.file), r.limit);
    ASSERT_FALSE(failed) << r.file;
    EXPECT_EQ(failed.error().kind, IoErrorKind::InvalidData) << r.file;
    ASSERT_NE(failed.error().message(), nullptr) << r.file;
    EXPECT_EQ(*failed.error().message(), r.says) << r.file;
  }
  // Shorter than its header says: the file changed while it was read.
  write_local("d.one", image.substr(0, image.size() - 10));
  EXPECT_EQ(smb_read_file(conn(), path("d.one"), 1 << 20).error().kind, IoErrorKind::WouldBlock);
}

TEST_P(Snapshots, ReadsSectionsThroughTheCachesReaders) {
  std::string image = section_image();
  write_local("s.one", image);
  SectionReaders plain{[](ShareFile& f, std::uint64_t limit) -> IoResult<std::optional<Bytes>> {
                         auto r = read_share_image(f, limit);
                         if (!r) return std::unexpected(r.error());
                         return *r;
                       },
                       {}, {}};
  auto read = smb_read_section(conn(), path("s.one"), 1 << 20, plain);
  ASSERT_TRUE(read) << to_string(read.error());
  EXPECT_EQ(*read, bytes_of(image));

  SectionReaders neither{[](ShareFile&, std::uint64_t) -> IoResult<std::optional<Bytes>> { return std::nullopt; },
                         [](ShareFile& f, std::uint64_t) -> IoResult<std::optional<Bytes>> {
                           Bytes all(5000);
                           auto n = smb_read_at(f, 0, all);
                           if (!n) return std::unexpected(n.error());
                           all.resize(*n);
                           return std::optional<Bytes>(all);
                         },
                         [](const Bytes&, std::uint64_t) -> IoResult<std::optional<Bytes>> { return std::nullopt; }};
  write_local("junk.one", "not a section");
  auto junk = smb_read_section(conn(), path("junk.one"), 1 << 20, neither);
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().kind, IoErrorKind::InvalidData);
  EXPECT_EQ(*junk.error().message(), "Can't read this section");
}

TEST_P(Snapshots, WritesThroughTheGivenStepUnderAnExclusiveSnapshot) {
  std::string image = section_image();
  write_local("c.one", image);
  auto written = smb_write_under_snapshot(conn(), path("c.one"), base_ranges(image.size()), [&](ShareFile& file) -> WriteResult {
    // The snapshot check's reads are there already: the header and the file's last byte.
    EXPECT_EQ(file.pre_read.size(), 2u);
    if (file.pre_read.size() == 2) {
      EXPECT_EQ(file.pre_read[0].bytes, bytes_of(image.substr(0, 1024)));
      EXPECT_EQ(file.pre_read[1].bytes, bytes_of(image.substr(image.size() - 1)));
    }
    file.pending_writes.push_back(PendingWrite{image.size(), Bytes{'!', '!'}});
    if (auto f = smb_flush_writes(file); !f) return write_fail(f.error(), CommitState::Unknown);
    return {};
  });
  ASSERT_TRUE(written) << to_string(written.error().error);
  EXPECT_EQ(read_local("c.one"), image + "!!");

  // A step's failure is the result, with its state; the file is closed after it.
  auto failed = smb_write_under_snapshot(conn(), path("c.one"), base_ranges(image.size() + 2), [](ShareFile&) {
    return WriteResult(write_fail(IoError(IoErrorKind::StorageFull, "full"), CommitState::Unknown));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (WriteFailure{IoError(IoErrorKind::StorageFull, "full"), CommitState::Unknown}));
  // A missing file fails at the open, before any step.
  auto missing = smb_write_under_snapshot(conn(), path("none.one"), base_ranges(10), [](ShareFile&) -> WriteResult {
    ADD_FAILURE() << "a step ran without a file";
    return {};
  });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().error.kind, IoErrorKind::NotFound);
  EXPECT_EQ(missing.error().state, CommitState::NotCommitted);
  // Closed: another writer opens it at once.
  EXPECT_TRUE(smb_write_under_snapshot(conn(), path("c.one"), base_ranges(1), [](ShareFile&) { return WriteResult{}; }));
}

INSTANTIATE_TEST_SUITE_P(Servers, Snapshots, ::testing::Values(ServerKind::Signed, ServerKind::Encrypted),
                         testing::kind_name);

}  // namespace snapshot_test
}  // namespace
}  // namespace notebook::smb
