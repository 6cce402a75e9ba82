// The publication turn of a section file, against both server kinds: a second writer waits for it on the
// server and gets it once the first lets go, or gives up after its patience with its connection intact;
// the turn keeps neither readers nor the writers' own snapshots out.
#include "notebook/smb/turn.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "notebook/smb/snapshot.hpp"
#include "notebook/smb/tests/fixture.hpp"
#include "onestore/write/create.hpp"

namespace notebook::smb {
namespace {
namespace turn_test {

using namespace std::chrono_literals;

class Turns : public testing::ShareTest {
 protected:
  void SetUp() override {
    ShareTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    auto image = onestore::create_section_image("Notes.one", std::nullopt);
    ASSERT_TRUE(image);
    image_ = *image;
    write_local("t.one", image_);
    auto other = connect_share(server_->address(), "notes", testing::kSignIn, testing::kTestTimeout);
    ASSERT_TRUE(other) << to_string(other.error());
    other_ = *other;
  }

  Bytes image_;
  std::shared_ptr<ShareConnection> other_;  // another writer's
};

TEST_P(Turns, ASecondWriterWaitsForTheTurnAndGetsItOnceTheFirstLetsGo) {
  auto first = smb_wait_turn(conn(), path("t.one"), 10s);
  ASSERT_TRUE(first) << to_string(first.error());
  auto second = std::async(std::launch::async, [&] { return smb_wait_turn(*other_, path("t.one"), 30s); });
  // It cannot have the turn while the first holds it.
  EXPECT_EQ(second.wait_for(300ms), std::future_status::timeout);
  ASSERT_TRUE(close_share_file(std::move(*first)));
  auto taken = second.get();
  ASSERT_TRUE(taken) << to_string(taken.error());
  EXPECT_TRUE(close_share_file(std::move(*taken)));
}

// A wait longer than one round is asked again round after round and still ends with the turn.
TEST_P(Turns, AWaitPastOneRoundStillGetsTheTurn) {
  auto first = smb_wait_turn(conn(), path("t.one"), 10s);
  ASSERT_TRUE(first) << to_string(first.error());
  auto second = std::async(std::launch::async, [&] { return smb_wait_turn(*other_, path("t.one"), 30s); });
  EXPECT_EQ(second.wait_for(2500ms), std::future_status::timeout);
  ASSERT_TRUE(close_share_file(std::move(*first)));
  auto taken = second.get();
  ASSERT_TRUE(taken) << to_string(taken.error());
  EXPECT_TRUE(close_share_file(std::move(*taken)));
}

TEST_P(Turns, AWriterGivesUpAfterItsPatienceAndItsConnectionGoesOn) {
  auto first = smb_wait_turn(conn(), path("t.one"), 10s);
  ASSERT_TRUE(first) << to_string(first.error());
  const auto asked = std::chrono::steady_clock::now();
  auto second = smb_wait_turn(*other_, path("t.one"), 200ms);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, IoErrorKind::WouldBlock);
  EXPECT_EQ(to_string(second.error()), "Another writer kept its turn at the file");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, testing::kTestTimeout.seconds * 1s);
  // The cancelled request left the connection usable.
  auto read = smb_read_file(*other_, path("t.one"), 1 << 20);
  ASSERT_TRUE(read) << to_string(read.error());
  EXPECT_EQ(*read, image_);
  ASSERT_TRUE(close_share_file(std::move(*first)));
}

TEST_P(Turns, TheTurnKeepsNeitherReadersNorWritersSnapshotsOut) {
  auto turn = smb_wait_turn(conn(), path("t.one"), 10s);
  ASSERT_TRUE(turn) << to_string(turn.error());
  for (ShareConnection* writer : {&conn(), other_.get()}) {
    bool stepped = false;
    auto written = smb_write_under_snapshot(*writer, path("t.one"), base_ranges(image_.size()), [&](ShareFile&) {
      stepped = true;
      return WriteResult{};
    });
    EXPECT_TRUE(written) << to_string(written.error().error);
    EXPECT_TRUE(stepped);
  }
  auto read = smb_read_file(*other_, path("t.one"), 1 << 20);
  ASSERT_TRUE(read) << to_string(read.error());
  ASSERT_TRUE(close_share_file(std::move(*turn)));
}

INSTANTIATE_TEST_SUITE_P(Servers, Turns, ::testing::Values(testing::ServerKind::Signed, testing::ServerKind::Encrypted),
                         testing::kind_name);

}  // namespace turn_test
}  // namespace
}  // namespace notebook::smb
