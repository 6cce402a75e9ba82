// File operations and compounds against both server kinds.
#include "notebook/smb/files.hpp"

#include <gtest/gtest.h>

#include <asio/post.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "notebook/smb/compound.hpp"
#include "notebook/smb/failures.hpp"
#include "notebook/smb/tests/fixture.hpp"

namespace notebook::smb {
namespace {
namespace files_test {

using namespace std::chrono_literals;
using testing::ServerKind;

class Files : public testing::ShareTest {};

std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return s;
}
ByteSpan bytes_of(const std::string& s) { return ByteSpan(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }
std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST_P(Files, ReadsAtOffsetsAndFromPreReadSegments) {
  write_local("a.bin", pattern(200000));
  auto file = smb_open_file(conn(), path("a.bin"), access::GenericRead, share_access::All, disposition::Open,
                            create_option::NonDirectoryFile);
  ASSERT_TRUE(file) << to_string(file.error());
  std::vector<std::uint8_t> buffer(70000);
  EXPECT_EQ(*smb_read_at(*file, 0, std::span(buffer).first(0)), 0u);
  auto n = smb_read_at(*file, 1000, buffer);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 70000u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), pattern(200000).substr(1000, 70000));
  EXPECT_EQ(*smb_read_at(*file, 199990, buffer), 10u);
  EXPECT_EQ(*smb_read_at(*file, 200000, buffer), 0u);
  EXPECT_EQ(*smb_read_at(*file, 300000, buffer), 0u);

  // A segment answers exactly its offset and length, once; another length goes to the server.
  file->pre_read.push_back(ReadSegment{0, 4, Bytes{'s', 'e', 'g', '!'}});
  std::vector<std::uint8_t> three(3);
  EXPECT_EQ(*smb_read_at(*file, 0, three), 3u);
  EXPECT_EQ(std::string(three.begin(), three.end()), pattern(3));
  EXPECT_EQ(file->pre_read.size(), 1u);
  std::vector<std::uint8_t> four(4);
  EXPECT_EQ(*smb_read_at(*file, 0, four), 4u);
  EXPECT_EQ(std::string(four.begin(), four.end()), "seg!");
  EXPECT_TRUE(file->pre_read.empty());
  EXPECT_TRUE(close_share_file(std::move(*file)));
}

TEST_P(Files, WholeFileReadsKeepToTheirLimit) {
  write_local("limit.bin", pattern(150000));
  auto exact = smb_read_file_limited(conn(), path("limit.bin"), 150000);
  ASSERT_TRUE(exact) << to_string(exact.error());
  EXPECT_EQ(text_of(*exact), pattern(150000));
  EXPECT_EQ(smb_read_file_limited(conn(), path("limit.bin"), 149999).error().kind, IoErrorKind::FileTooLarge);
  EXPECT_EQ(smb_read_file_limited(conn(), path("absent.bin"), 10).error().kind, IoErrorKind::NotFound);

  write_local("header.bin", pattern(5000));
  auto fetched = smb_fetch_header(conn(), path("header.bin"));
  ASSERT_TRUE(fetched) << to_string(fetched.error());
  EXPECT_EQ(text_of(fetched->header), pattern(1024));
  EXPECT_EQ(fetched->size, 5000u);
  write_local("short.bin", pattern(1000));
  EXPECT_EQ(smb_fetch_header(conn(), path("short.bin")).error().kind, IoErrorKind::UnexpectedEof);
  auto missing = smb_fetch_header(conn(), path("absent.bin"));
  EXPECT_EQ(missing.error().kind, IoErrorKind::NotFound);
  // None of these failures broke the connection.
  EXPECT_TRUE(smb_fetch_header(conn(), path("header.bin")));
}

// A whole-file read asks in READs as large as the session allows (1 MiB here, where 64 KiB pieces would
// take 97 READs for 6 MiB), several of them on their way at once, and sees the end with one READ more.
TEST_P(Files, AWholeFileReadKeepsLargeReadsInFlight) {
  constexpr std::size_t kSize = std::size_t{6} << 20;
  write_local("large.bin", pattern(kSize));
  testing::Relay relay(server_->port);
  auto c = connect_share(relay.address(), "notes", testing::kSignIn, testing::kTestTimeout);
  ASSERT_TRUE(c) << to_string(c.error());
  const int before = relay.client_frames;
  relay.most_in_flight = 0;
  auto whole = smb_read_file_limited(**c, path("large.bin"), kSize);
  ASSERT_TRUE(whole) << to_string(whole.error());
  EXPECT_TRUE(text_of(*whole) == pattern(kSize));
  // The CREATE, six READs, the one that finds the end, the CLOSE.
  EXPECT_LE(relay.client_frames - before, 12);
  EXPECT_GE(relay.most_in_flight, 2);
  // A file that says at its open that it is too long is refused before anything is read.
  const int refused_before = relay.client_frames;
  EXPECT_EQ(smb_read_file_limited(**c, path("large.bin"), kSize - 1).error().kind, IoErrorKind::FileTooLarge);
  EXPECT_LE(relay.client_frames - refused_before, 2);  // the CREATE and the CLOSE
}

// The connection cut while a READ's answer is on its way: the read fails as a lost connection, in those
// words, and the connection is torn down.
TEST_P(Files, ACutInTheMiddleOfAReadSaysTheConnectionWasLost) {
  write_local("cut.bin", pattern(std::size_t{4} << 20));
  testing::Relay relay(server_->port);
  auto c = connect_share(relay.address(), "notes", testing::kSignIn, testing::kTestTimeout);
  ASSERT_TRUE(c) << to_string(c.error());
  relay.cut_after = (std::int64_t{3} << 20) / 2;  // the CREATE's answer, one READ and half of the next
  auto read = smb_read_file_limited(**c, path("cut.bin"), std::uint64_t{4} << 20);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, IoErrorKind::ConnectionReset) << to_string(read.error());
  EXPECT_EQ(smb_failure_message(smb_error_kind(read.error())), "The connection to the server was lost");
  EXPECT_EQ((*c)->session.client, nullptr);
}

TEST_P(Files, CreatesFilesOnceWithTheirContents) {
  std::string contents = pattern(200000);
  ASSERT_TRUE(smb_create_file(conn(), path("new.bin"), bytes_of(contents)));
  EXPECT_EQ(read_local("new.bin"), contents);
  auto again = smb_create_file(conn(), path("new.bin"), bytes_of("other"));
  EXPECT_EQ(again.error().kind, IoErrorKind::AlreadyExists);
  EXPECT_EQ(read_local("new.bin"), contents);
  ASSERT_TRUE(smb_create_file(conn(), path("empty.bin"), {}));
  EXPECT_TRUE(std::filesystem::exists(local("empty.bin")));
  EXPECT_EQ(std::filesystem::file_size(local("empty.bin")), 0u);
}

TEST_P(Files, FortyWritesTravelAsThreeCompounds) {
  testing::Relay relay(server_->port);
  auto c = connect_share(relay.address(), "notes", testing::kSignIn, testing::kTestTimeout);
  ASSERT_TRUE(c) << to_string(c.error());
  write_local("forty.bin", "");
  auto file = smb_open_file(**c, path("forty.bin"), access::GenericRead | access::GenericWrite, share_access::Read,
                            disposition::Open, create_option::NonDirectoryFile);
  ASSERT_TRUE(file) << to_string(file.error());
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    std::string piece(1000, static_cast<char>('A' + i % 26));
    file->pending_writes.push_back(PendingWrite{static_cast<std::uint64_t>(i) * 1000, Bytes(piece.begin(), piece.end())});
    expected += piece;
  }
  int before = relay.client_frames;
  ASSERT_TRUE(smb_flush_writes(*file));
  EXPECT_EQ(relay.client_frames - before, 3);
  EXPECT_TRUE(file->pending_writes.empty());
  EXPECT_TRUE(close_share_file(std::move(*file)));
  EXPECT_EQ(read_local("forty.bin"), expected);
}

TEST(QueuedWrites, ArePiecesOfAtMost64KiB) {
  ShareFile file;  // never opened: queueing sends nothing
  const std::string bytes = pattern(150000);
  queue_share_write(file, 100, bytes_of(bytes));
  queue_share_write(file, 7, {});
  queue_share_write(file, 0, bytes_of(bytes.substr(0, 65536)));
  std::vector<std::pair<std::uint64_t, std::size_t>> pieces;
  std::string joined;
  for (const auto& write : file.pending_writes) {
    pieces.emplace_back(write.offset, write.bytes.size());
    if (write.offset >= 100) joined += text_of(write.bytes);
  }
  EXPECT_EQ(pieces, (std::vector<std::pair<std::uint64_t, std::size_t>>{
                        {100, 65536}, {65636, 65536}, {131172, 18928}, {0, 65536}}));
  EXPECT_EQ(joined, bytes);
}

TEST_P(Files, HidesAndRenames) {
  write_local("a.one", "a");
  write_local("b.one", "b");
  ASSERT_TRUE(smb_set_hidden(conn(), path("a.one")));
  auto query = smb_open_file(conn(), path("a.one"), access::ReadAttributes, share_access::All, disposition::Open, 0);
  ASSERT_TRUE(query);
  auto entries = smb_compound(conn(), {CompoundRequest{command::QueryInfo, encode_query_info(query->file_id, 1, 4, 40)}});
  ASSERT_TRUE(entries && (*entries)[0]);
  auto info = decode_output_buffer(*(*entries)[0], "QUERY_INFO");
  ASSERT_TRUE(info && info->size() >= 36);
  EXPECT_TRUE(get32(info->data() + 32) & attribute::Hidden);
  EXPECT_TRUE(close_share_file(std::move(*query)));

  EXPECT_EQ(smb_rename(conn(), path("a.one"), path("b.one"), false).error().kind, IoErrorKind::AlreadyExists);
  EXPECT_EQ(read_local("b.one"), "b");
  EXPECT_EQ(smb_rename(conn(), path("a.one"), std::string("c\0d", 3), false).error().kind, IoErrorKind::InvalidInput);
  EXPECT_EQ(smb_rename(conn(), path("a.one"), "", false).error().kind, IoErrorKind::InvalidInput);
  ASSERT_TRUE(smb_rename(conn(), path("a.one"), path("b.one"), true));
  EXPECT_EQ(read_local("b.one"), "a");
  EXPECT_FALSE(std::filesystem::exists(local("a.one")));
  ASSERT_TRUE(smb_rename(conn(), path("b.one"), path("c.one"), false));
  EXPECT_EQ(read_local("c.one"), "a");
}

TEST_P(Files, PathsAreCheckedBeforeAnythingIsSent) {
  for (std::string bad : {std::string(), std::string("a\0b", 3), std::string(32768, 'x'), std::string("\xFF")}) {
    EXPECT_EQ(smb_open_file(conn(), bad, access::GenericRead, 7, 1, 0).error().kind, IoErrorKind::InvalidInput);
  }
  EXPECT_EQ(build_create_request(std::string(32767, 'x'), 0, 0, 0, 0)->path.size(), 32767u);
  EXPECT_EQ(build_create_request("a\\b/c", 0, 0, 0, 0)->path, "a/b/c");
  EXPECT_EQ(share_relative_name("//a/b\\c"), (Bytes{'a', 0, '\\', 0, 'b', 0, '\\', 0, 'c', 0}));

  // Nor is anything sent from a runtime's own thread.
  auto runtime = Runtime::threaded();
  ASSERT_TRUE(runtime);
  std::promise<IoErrorKind> kind;
  asio::post((*runtime)->io(), [&] { kind.set_value(smb_fetch_header(conn(), path("x.one")).error().kind); });
  EXPECT_EQ(kind.get_future().get(), IoErrorKind::InvalidInput);
  EXPECT_NE(conn().session.client, nullptr);
}

TEST_P(Files, StatusFailuresKeepTheConnectionAndATimeOutEndsIt) {
  testing::Relay relay(server_->port);
  auto c = connect_share(relay.address(), "notes", testing::kSignIn, Timeout::of(1s));
  ASSERT_TRUE(c) << to_string(c.error());
  ShareConnection& relayed = **c;
  EXPECT_EQ(smb_open_file(relayed, path("absent"), access::GenericRead, 7, 1, 0).error().kind, IoErrorKind::NotFound);
  EXPECT_EQ(smb_open_file(relayed, "absent-folder/x", access::GenericRead, 7, 1, 0).error().kind,
            IoErrorKind::NotFound);
  EXPECT_NE(relayed.session.client, nullptr);
  EXPECT_NE(relayed.runtime.runtime, nullptr);

  write_local("x.bin", "xyz");
  auto file = smb_open_file(relayed, path("x.bin"), access::GenericRead, 7, 1, 0);
  ASSERT_TRUE(file);
  relay.hold = true;
  std::vector<std::uint8_t> buffer(3);
  EXPECT_EQ(smb_read_at(*file, 0, buffer).error().kind, IoErrorKind::TimedOut);
  EXPECT_EQ(relayed.session.client, nullptr);
  EXPECT_EQ(relayed.runtime.runtime, nullptr);
  relay.hold = false;
  EXPECT_EQ(smb_fetch_header(relayed, path("x.bin")).error().kind, IoErrorKind::NotConnected);
  // The file was open when the connection went: closing it now sends nothing, and again neither.
  EXPECT_EQ(smb_close(*file).error().kind, IoErrorKind::NotConnected);
  EXPECT_TRUE(smb_close(*file));
  // An empty compound is a failure of the exchange: the connection is torn down.
  EXPECT_EQ(smb_compound(conn(), {}).error().kind, IoErrorKind::Other);
  EXPECT_EQ(smb_fetch_header(conn(), path("x.bin")).error().kind, IoErrorKind::NotConnected);
}

TEST_P(Files, CompoundsAnswerEachRequestInOrder) {
  write_local("c.bin", pattern(100));
  auto params = build_create_request(path("c.bin"), access::GenericRead, 7, 1, create_option::NonDirectoryFile);
  CreateRequest create;
  create.name = share_relative_name(params->path);
  create.desired_access = params->desired_access;
  create.share_access = 7;
  create.disposition = 1;
  create.options = create_option::NonDirectoryFile;
  ReadRequest past;
  past.length = 10;
  past.offset = 1000;
  past.file = kRelatedFileId;
  auto entries = smb_compound(conn(), {CompoundRequest{command::Create, encode_create(create)},
                                       CompoundRequest{command::Read, encode_read(past)},
                                       CompoundRequest{command::Close, encode_close(kRelatedFileId)}});
  ASSERT_TRUE(entries) << to_string(entries.error());
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_TRUE((*entries)[0]);
  ASSERT_FALSE((*entries)[1]);
  EXPECT_EQ((*entries)[1].error().kind, IoErrorKind::UnexpectedEof);
  EXPECT_TRUE((*entries)[2]);
  EXPECT_TRUE(smb_fetch_header(conn(), path("c.bin")).error().kind == IoErrorKind::UnexpectedEof);
}

// A loopback relay that passes the server's bytes on in small pieces, each sent alone after a pause, so
// that the client sees lengths, headers and bodies cut anywhere; the client's bytes pass unchanged.
class PieceRelay {
 public:
  explicit PieceRelay(int server_port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, server_port] { run(server_port); });
  }
  ~PieceRelay() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  void run(int server_port) {
    pollfd waiting{listener_, POLLIN, 0};
    while (!stop_ && ::poll(&waiting, 1, 20) <= 0) {
    }
    if (stop_) return;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(server_port));
    ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Piece sizes in turn: cuts inside the length, the header and the body, and larger runs.
    static constexpr std::size_t kPieces[] = {1, 2, 3, 5, 64, 7, 1500, 3, 20000, 11, 70000};
    std::size_t next = 0;
    std::vector<std::uint8_t> buffer(1 << 20);
    bool open = true;
    while (!stop_ && open) {
      pollfd fds[] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(fds, 2, 20) <= 0) continue;
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = ::read(client, buffer.data(), buffer.size());
        open = n > 0 && ::send(server, buffer.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
      }
      if (open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t n = ::read(server, buffer.data(), buffer.size());
        open = n > 0;
        for (std::size_t at = 0; open && at < static_cast<std::size_t>(n);) {
          std::size_t piece = std::min(kPieces[next++ % std::size(kPieces)], static_cast<std::size_t>(n) - at);
          open = ::send(client, buffer.data() + at, piece, MSG_NOSIGNAL) == static_cast<ssize_t>(piece);
          at += piece;
          std::this_thread::sleep_for(200us);
        }
      }
    }
    ::close(client);
    ::close(server);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_P(Files, AnswersArrivingInPiecesReadTheSame) {
  write_local("pieces.bin", pattern(300000));
  PieceRelay relay(server_->port);
  auto c = connect_share(relay.address(), "notes", testing::kSignIn, testing::kTestTimeout);
  ASSERT_TRUE(c) << to_string(c.error());
  for (int i = 0; i < 3; ++i) {
    auto header = smb_fetch_header(**c, path("pieces.bin"));
    ASSERT_TRUE(header) << to_string(header.error());
    EXPECT_EQ(text_of(header->header), pattern(1024));
    EXPECT_EQ(header->size, 300000u);
  }
  // Answers larger than what the client reads at once, each arriving in many pieces.
  auto whole = smb_read_file_limited(**c, path("pieces.bin"), 300000);
  ASSERT_TRUE(whole) << to_string(whole.error());
  EXPECT_EQ(text_of(*whole), pattern(300000));
  EXPECT_EQ(smb_open_file(**c, path("absent"), access::GenericRead, 7, 1, 0).error().kind, IoErrorKind::NotFound);
  EXPECT_TRUE(smb_fetch_header(**c, path("pieces.bin")));
}

INSTANTIATE_TEST_SUITE_P(Servers, Files, ::testing::Values(ServerKind::Signed, ServerKind::Encrypted),
                         testing::kind_name);

}  // namespace files_test
}  // namespace
}  // namespace notebook::smb
