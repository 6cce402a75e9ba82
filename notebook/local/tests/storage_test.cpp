// Local section files: the commit's write order seen through a recording file layer, the outcome of a
// failure at every step, the snapshot checks, locks, the consistent read and the version renewal.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>

#include "notebook/local/storage.hpp"
#include "notebook/local/tests/local_support.hpp"
#include "onestore/read/header.hpp"
#include "onestore/write/commit.hpp"

// The advisory lock as this test binary takes it: the system's own, after a step a test may put in
// front of the next lock taken (run once, then gone; unlocks pass by it), to change the file between
// its open and its lock.
namespace {
std::function<void()> before_next_flock;
}

extern "C" int flock(int fd, int operation) {
  static const auto real = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "flock"));
  if ((operation & LOCK_UN) == 0 && before_next_flock) std::exchange(before_next_flock, nullptr)();
  return real(fd, operation);
}

namespace notebook {
namespace {
namespace storage_test {

using testing::Bytes;

// Passes every call to the local file and records it as "w<offset>+<length>", "s" or "r<offset>";
// fails the call numbered `fail_at` (counting writes and syncs only) with an I/O error.
class RecordingFile final : public SectionFileIo {
 public:
  explicit RecordingFile(int fd, int fail_at = -1) : file_(fd), fail_at_(fail_at) {}

  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    return file_.read_at(offset, buffer);
  }
  IoResult<std::size_t> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (calls_++ == fail_at_) return io_fail(IoErrorKind::StorageFull, "disk full");
    log_.push_back("w" + std::to_string(offset) + "+" + std::to_string(bytes.size()));
    return file_.write_at(offset, bytes);
  }
  IoResult<void> sync() override {
    if (calls_++ == fail_at_) return io_fail(IoErrorKind::Other, "sync failed");
    log_.push_back("s");
    return file_.sync();
  }
  std::string log() const {
    std::string out;
    for (const auto& entry : log_) out += (out.empty() ? "" : " ") + entry;
    return out;
  }
  int calls() const { return calls_; }

 private:
  LocalFileIo file_;
  int fail_at_;
  int calls_ = 0;
  std::vector<std::string> log_;
};

// A section file on disk and a transaction against it that appends, patches and changes the header
// the way a commit does (count, expected length, version stamp, one body byte).
class SectionFile : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = testing::small_section();
    testing::write_file(path_, image_);
  }

  onestore::Transaction transaction(std::uint32_t count_from, std::uint32_t count_to) {
    store_count(image_, count_from);
    testing::write_file(path_, image_);
    onestore::Transaction t;
    t.base.assign(image_.begin(), image_.begin() + 1024);
    t.length = image_.size();
    t.append = Bytes(3000, 0xAB);
    t.patches = {{2048, {1, 2, 3, 4}}, {t.length + 10, {5, 6}}};
    t.header = t.base;
    store_count(t.header, count_to);
    t.header[150] ^= 0x11;  // a body byte (100..212)
    t.header[300] ^= 0x22;  // the tail (252..1024)
    t.header[220] ^= 0x33;  // the version stamp (212..252)
    return t;
  }

  static void store_count(Bytes& header, std::uint32_t count) {
    for (int i = 0; i < 4; ++i) header[96 + i] = static_cast<std::uint8_t>(count >> (8 * i));
  }

  int open_rw() {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
  }

  testing::TempFolder folder_;
  std::string path_ = folder_.file("Section.one");
  Bytes image_;
};

TEST_F(SectionFile, CommitWritesInTheCrashSafeOrder) {
  const auto t = transaction(255, 256);
  const int fd = open_rw();
  RecordingFile file(fd);
  ASSERT_TRUE(commit_transaction(file, t));
  ::close(fd);
  const auto n = std::to_string(t.length);
  // Append, patches, sync; header body and tail, sync; the whole count in one write, sync; the stamp, sync.
  EXPECT_EQ(file.log(), "w" + n + "+3000 w2048+4 w" + std::to_string(t.length + 10) +
                            "+2 s w100+112 w252+772 s w96+4 s w212+40 s");
  Bytes expected = image_;
  ASSERT_TRUE(onestore::apply_transaction(t, expected));
  EXPECT_EQ(testing::read_file(path_), expected);
}

TEST_F(SectionFile, UnchangedCountIsNotWritten) {
  const auto t = transaction(5, 5);
  const int fd = open_rw();
  RecordingFile file(fd);
  ASSERT_TRUE(commit_transaction(file, t));
  ::close(fd);
  EXPECT_EQ(file.log().find("w96+"), std::string::npos);
}

TEST_F(SectionFile, NothingToWriteOnlySynchronizes) {
  onestore::Transaction t;
  t.base.assign(image_.begin(), image_.begin() + 1024);
  t.header = t.base;
  t.length = image_.size();
  const int fd = open_rw();
  RecordingFile file(fd);
  ASSERT_TRUE(commit_transaction(file, t));
  ::close(fd);
  EXPECT_EQ(file.log(), "s");
  EXPECT_EQ(testing::read_file(path_), image_);
}

TEST_F(SectionFile, EachFailedStepReportsHowFarTheCommitGot) {
  // Calls: 0 append, 1 patch, 2 patch, 3 sync, 4 body, 5 tail, 6 sync, 7 count, 8 sync, 9 stamp, 10 sync.
  const CommitState expected[] = {CommitState::NotCommitted, CommitState::NotCommitted, CommitState::NotCommitted,
                                  CommitState::NotCommitted, CommitState::NotCommitted, CommitState::NotCommitted,
                                  CommitState::NotCommitted, CommitState::Unknown,      CommitState::Unknown,
                                  CommitState::Unknown,      CommitState::Unknown};
  for (int step = 0; step < 11; ++step) {
    SetUp();
    const auto t = transaction(255, 256);
    const int fd = open_rw();
    RecordingFile file(fd, step);
    auto result = commit_transaction(file, t);
    ::close(fd);
    ASSERT_FALSE(result) << step;
    EXPECT_EQ(result.error().state, expected[step]) << step;
    // Before the count is written, a reader still finds the old count.
    const Bytes now = testing::read_file(path_);
    if (expected[step] == CommitState::NotCommitted) {
      EXPECT_TRUE(std::equal(now.begin() + 96, now.begin() + 100, image_.begin() + 96)) << step;
    }
  }
}

TEST_F(SectionFile, ChangedFilesAreRefusedBeforeAnyWrite) {
  struct Case {
    const char* name;
    void (*change)(Bytes&);
    const char* failure;
  };
  const Case cases[] = {
      {"grown by one byte", [](Bytes& b) { b.push_back(0); }, "resource busy|The file length changed after the edit snapshot"},
      {"shrunk", [](Bytes& b) { b.pop_back(); }, "resource busy|The file length changed after the edit snapshot"},
      {"header changed", [](Bytes& b) { b[500] ^= 1; }, "resource busy|The file header changed after the edit snapshot"},
  };
  for (const auto& c : cases) {
    SetUp();
    const auto t = transaction(3, 4);
    Bytes changed = image_;
    c.change(changed);
    testing::write_file(path_, changed);
    auto result = commit_local_file(path_, t);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().state, CommitState::NotCommitted) << c.name;
    EXPECT_EQ(std::string(io_error_kind_text(result.error().error.kind)) + "|" + to_string(result.error().error), c.failure)
        << c.name;
    EXPECT_EQ(testing::read_file(path_), changed) << c.name;
  }
}

TEST_F(SectionFile, SecondCommitOnTheSameSnapshotIsRefused) {
  const auto t = transaction(3, 4);
  ASSERT_TRUE(commit_local_file(path_, t));
  const Bytes after = testing::read_file(path_);
  auto second = commit_local_file(path_, t);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().state, CommitState::NotCommitted);
  EXPECT_EQ(to_string(second.error().error), "The file header changed after the edit snapshot");
  EXPECT_EQ(testing::read_file(path_), after);
}

TEST_F(SectionFile, LockedFileIsWaitedForThenRefused) {
  const int holder = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  auto read = read_local_file(path_);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, IoErrorKind::WouldBlock);
  const Bytes before = testing::read_file(path_);
  auto commit = commit_local_file(path_, transaction(1, 2));
  ASSERT_FALSE(commit);
  EXPECT_EQ(commit.error().error.kind, IoErrorKind::WouldBlock);
  EXPECT_EQ(commit.error().state, CommitState::NotCommitted);
  EXPECT_EQ(testing::read_file(path_), before);
  ::close(holder);
  EXPECT_TRUE(read_local_file(path_));
}

// Another program reading the file holds its lock for the read's length: a read or a commit meeting it
// waits and goes on once the reader lets go, instead of failing the user's command.
TEST_F(SectionFile, AReadAndAWriteWaitForABriefHolderToLetGo) {
  const auto held_briefly = [this] {
    const int holder = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    return std::thread([holder] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::close(holder);
    });
  };
  std::thread reader = held_briefly();
  auto read = read_local_file(path_);
  reader.join();
  ASSERT_TRUE(read) << to_string(read.error());
  EXPECT_EQ(*read, image_);
  reader = held_briefly();
  auto commit = commit_local_file(path_, transaction(1, 2));
  reader.join();
  EXPECT_TRUE(commit) << (commit ? std::string() : to_string(commit.error().error));
  EXPECT_NE(testing::read_file(path_), image_);
}

TEST_F(SectionFile, FileReplacedBeforeItsLockIsNotTheOneUsed) {
  // Another writer renames its new file over the path after the open and before the lock, as many times
  // as the case says: the lock would hold the old file, which no one reads or writes any more. A read
  // follows the path to the new file; a commit was prepared against the old one and is refused.
  int left = 0;
  int done = 0;
  std::function<void()> replace = [&] {
    const std::string next = folder_.file("next.one");
    testing::write_file(next, Bytes(image_.size(), static_cast<std::uint8_t>(0x50 + done++)));
    ASSERT_EQ(::rename(next.c_str(), path_.c_str()), 0);
    if (--left > 0) before_next_flock = replace;
  };
  const auto replace_at_the_next_locks = [&](int times) {
    left = times;
    done = 0;
    before_next_flock = replace;
  };
  struct Case {
    const char* name;
    int times;
    bool read_follows;  // else ResourceBusy
  };
  const std::string refused = "Another writer replaced " + path_ + " while it was being opened";
  for (const Case& c : {Case{"replaced once", 1, true}, Case{"replaced on every try", 3, false}}) {
    SCOPED_TRACE(c.name);
    const Bytes last(image_.size(), static_cast<std::uint8_t>(0x50 + c.times - 1));

    const auto prepared = transaction(1, 2);
    replace_at_the_next_locks(c.times);
    auto commit = commit_local_file(path_, prepared);
    ASSERT_FALSE(commit);
    EXPECT_EQ(commit.error().error.kind, IoErrorKind::ResourceBusy);
    EXPECT_EQ(to_string(commit.error().error), refused);
    EXPECT_EQ(commit.error().state, CommitState::NotCommitted);
    EXPECT_EQ(testing::read_file(path_), Bytes(image_.size(), 0x50));
    before_next_flock = nullptr;

    testing::write_file(path_, image_);
    replace_at_the_next_locks(c.times);
    auto read = read_local_file(path_);
    EXPECT_FALSE(before_next_flock) << "fewer tries than replacements";
    before_next_flock = nullptr;
    if (c.read_follows) {
      EXPECT_EQ(read, last);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().kind, IoErrorKind::ResourceBusy);
      EXPECT_EQ(to_string(read.error()), refused);
    }
    // Nothing stays locked: the file now under the path reads as it is.
    EXPECT_EQ(read_local_file(path_), last);
  }
}

TEST_F(SectionFile, ConsistentReadHonoursItsLimit) {
  auto whole = read_local_file(path_);
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, image_);
  auto exact = read_file_consistently(path_, image_.size());
  ASSERT_TRUE(exact);
  EXPECT_EQ(*exact, image_);
  auto over = read_file_consistently(path_, image_.size() - 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, IoErrorKind::FileTooLarge);

  const auto empty = folder_.file("empty.one");
  testing::write_file(empty, {});
  auto nothing = read_local_file(empty);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());
}

TEST_F(SectionFile, TruncatedFileIsReadAgainThenRefused) {
  // The header promises more bytes than the file holds: every attempt is refused.
  Bytes cut(image_.begin(), image_.end() - 100);
  testing::write_file(path_, cut);
  auto read = read_local_file(path_);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, IoErrorKind::WouldBlock);
}

// A positioned read of an image in memory.
std::size_t read_from(const Bytes& image, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (offset >= image.size()) return 0;
  const auto n = std::min<std::size_t>(buffer.size(), image.size() - offset);
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer.begin());
  return n;
}

// An image in memory whose first byte changes each time a read starts at offset 0, for the first
// `changing_reads` such reads: a writer that rewrites the header while the file is read.
class RewrittenHeader final : public SectionFileIo {
 public:
  RewrittenHeader(Bytes image, int changing_reads) : image_(std::move(image)), changing_(changing_reads) {}
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset == 0 && changing_-- > 0) image_[0] ^= 0xFF;
    return read_from(image_, offset, buffer);
  }
  IoResult<std::size_t> write_at(std::uint64_t, std::span<const std::uint8_t>) override {
    return io_fail(IoErrorKind::Unsupported);
  }
  IoResult<void> sync() override { return {}; }
  const Bytes& image() const { return image_; }

 private:
  Bytes image_;
  int changing_;
};

TEST_F(SectionFile, HeaderRewrittenDuringTheReadIsReadAgain) {
  // Each attempt reads offset 0 twice: the pass and the re-read of the start.
  struct Case {
    int changing_reads;
    bool read;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{4, true}, Case{5, true}, Case{6, false}, Case{9, false}}) {
    RewrittenHeader file(image_, c.changing_reads);
    auto read = read_consistently(file, kNoSizeLimit);
    EXPECT_EQ(read.has_value(), c.read) << c.changing_reads;
    if (read) {
      EXPECT_EQ(*read, file.image()) << c.changing_reads;
    } else {
      EXPECT_EQ(read.error().kind, IoErrorKind::WouldBlock) << c.changing_reads;
    }
  }
}

TEST_F(SectionFile, FilesWithoutAStoreHeaderReadAsTheyAre) {
  // Nothing announces a length: the second read of the start alone decides.
  for (const Bytes& bytes : {Bytes{'n', 'o', 't', 'e'}, Bytes(3000, 0x5A)}) {
    testing::write_file(path_, bytes);
    auto read = read_local_file(path_);
    ASSERT_TRUE(read) << bytes.size();
    EXPECT_EQ(*read, bytes);
  }
}

// An image in memory whose every other read is interrupted before it reads anything.
class InterruptedReads final : public SectionFileIo {
 public:
  explicit InterruptedReads(Bytes image) : image_(std::move(image)) {}
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (++calls_ % 2 == 1) return io_fail(IoErrorKind::Interrupted);
    return read_from(image_, offset, buffer);
  }
  IoResult<std::size_t> write_at(std::uint64_t, std::span<const std::uint8_t>) override {
    return io_fail(IoErrorKind::Unsupported);
  }
  IoResult<void> sync() override { return {}; }

 private:
  Bytes image_;
  int calls_ = 0;
};

TEST_F(SectionFile, InterruptedReadsAreRepeatedNotReported) {
  for (const std::uint64_t limit : {kNoSizeLimit, std::uint64_t{image_.size()}}) {
    InterruptedReads file(image_);
    auto read = read_consistently(file, limit);
    ASSERT_TRUE(read) << to_string(read.error());
    EXPECT_EQ(*read, image_);
  }
}

TEST_F(SectionFile, PatchOutsideTheImageIsRefusedBeforeAnyWrite) {
  auto t = transaction(1, 2);
  t.patches.push_back({t.length + t.append.size() - 1, {1, 2}});
  const int fd = open_rw();
  RecordingFile file(fd);
  auto result = commit_transaction(file, t);
  ::close(fd);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().state, CommitState::NotCommitted);
  EXPECT_EQ(to_string(result.error().error), "Transaction patch lies outside the image");
  EXPECT_EQ(file.log(), "");
  EXPECT_EQ(testing::read_file(path_), image_);
}

TEST_F(SectionFile, SnapshotReadsTheHeaderAndLength) {
  auto snapshot = open_local_snapshot(path_);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->length, image_.size());
  EXPECT_EQ(snapshot->header, Bytes(image_.begin(), image_.begin() + 1024));
  const auto small = folder_.file("small.one");
  testing::write_file(small, Bytes(1000, 1));
  auto short_file = open_local_snapshot(small);
  ASSERT_FALSE(short_file);
  EXPECT_EQ(short_file.error().kind, IoErrorKind::UnexpectedEof);
}

TEST_F(SectionFile, RenewalStampsANewVersion) {
  auto snapshot = open_local_snapshot(path_);
  ASSERT_TRUE(snapshot);
  auto renewed = renew_local_version(path_, *snapshot);
  ASSERT_TRUE(renewed) << to_string(renewed.error().error);
  const Bytes after = testing::read_file(path_);
  auto before_header = onestore::parse_store_header(image_);
  auto after_header = onestore::parse_store_header(after);
  ASSERT_TRUE(before_header && after_header);
  EXPECT_EQ(after_header->nFileVersionGeneration, before_header->nFileVersionGeneration + 1);
  EXPECT_NE(after_header->guidFileVersion, before_header->guidFileVersion);
  // Only the 40 stamp bytes changed.
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i < 212 || i >= 252) {
      ASSERT_EQ(after[i], image_[i]) << i;
    }
  }
  // The old snapshot no longer matches.
  auto stale = renew_local_version(path_, *snapshot);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().state, CommitState::NotCommitted);
}

TEST_F(SectionFile, RenewalAtTheLastGenerationChangesNothing) {
  for (int i = 0; i < 8; ++i) image_[228 + i] = 0xFF;
  testing::write_file(path_, image_);
  auto snapshot = open_local_snapshot(path_);
  ASSERT_TRUE(snapshot);
  auto renewed = renew_local_version(path_, *snapshot);
  ASSERT_FALSE(renewed);
  EXPECT_EQ(renewed.error().error.kind, IoErrorKind::InvalidData);
  EXPECT_EQ(renewed.error().state, CommitState::NotCommitted);
  EXPECT_EQ(testing::read_file(path_), image_);
}

TEST_F(SectionFile, AncestorAndReplacement) {
  onestore::Guid ancestor;
  ancestor.bytes.fill(0x42);
  ASSERT_TRUE(write_file_ancestor(path_, ancestor, "abc"));
  const Bytes after = testing::read_file(path_);
  EXPECT_TRUE(std::all_of(after.begin() + 128, after.begin() + 144, [](std::uint8_t b) { return b == 0x42; }));
  EXPECT_EQ(onestore::load_u32(after.data() + 144), 0x15CC89F0u);

  auto snapshot = open_local_snapshot(path_);
  ASSERT_TRUE(snapshot);
  const auto replacement = folder_.file("replacement.one");
  testing::write_file(replacement, image_);
  ASSERT_TRUE(replace_section_file(path_, *snapshot, replacement));
  EXPECT_EQ(testing::read_file(path_), image_);
  EXPECT_FALSE(std::filesystem::exists(replacement));

  // Against a stale snapshot the replacement stays where it is.
  testing::write_file(replacement, Bytes(2048, 7));
  auto stale = replace_section_file(path_, *snapshot, replacement);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().state, CommitState::NotCommitted);
  EXPECT_TRUE(std::filesystem::exists(replacement));
}

TEST(ParentFolder, NamesTheFolderThatHoldsAPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"a", "."}, {"dir/a", "dir"}, {"/a", "/"}, {"/x/y/z", "/x/y"}, {"dir//a", "dir"}, {"dir/a/", "dir"}, {"", "."},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(parent_folder(path), folder) << path;
}

TEST_F(SectionFile, LocalStorageServesTheWorker) {
  LocalSectionStorage storage(path_);
  SectionStorage& seam = storage;
  auto snapshot = seam.take_snapshot();
  ASSERT_TRUE(snapshot);
  const auto t = transaction(7, 8);
  ASSERT_TRUE(seam.commit(t));
  auto read = seam.read_whole_file();
  ASSERT_TRUE(read);
  Bytes expected = image_;
  ASSERT_TRUE(onestore::apply_transaction(t, expected));
  EXPECT_EQ(*read, expected);
}

}  // namespace storage_test
}  // namespace
}  // namespace notebook
