// What the server form is shown of a server: a folder's entries sorted into folders and sections with
// the notebook flag, over stand-in listings and over a folder of the test smbd's share; the server's
// shares; and the answer sent on the form's channel with its wake, also for a server that fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "notebook/notebook.hpp"
#include "notebook/smb/tests/test_server.hpp"
#include "quillmere/library/server_listing.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
namespace server_testing = notebook::smb::testing;
using Names = std::vector<std::string>;
using notebook::EntryKind;

notebook::FolderEntry file(std::string name) { return {std::move(name), 0, 0, EntryKind::File}; }
notebook::FolderEntry folder(std::string name) { return {std::move(name), 0, 0, EntryKind::Folder}; }

TEST(ServerListing, AFoldersEntriesBecomeFoldersSectionsAndTheNotebookFlag) {
  struct Case {
    const char* name;
    std::vector<notebook::FolderEntry> entries;
    ServerFolder listed;
  };
  const std::vector<Case> cases = {
      {"a notebook folder: hidden entries and the recycle bin skipped",
       {file("Notes.ONETOC2"), file("A.one"), file("b.ONE"), file(".hidden.one"), folder("OneNote_RecycleBin")},
       {{}, {"A.one", "b.ONE"}, true, {}}},
      {"folders and sections sorted by their lower-case names",
       {folder("zeta"), folder("Alpha"), folder("beta"), file("Work.one"), file("apple.one"), file("Mango.One")},
       {{"Alpha", "beta", "zeta"}, {"apple.one", "Mango.One", "Work.one"}, false, {}}},
      {"other files left out; an extension is what follows the last dot",
       {file("notes.txt"), file("one"), file("x.one.bak"), file("Book.onepkg"), file("a.b.one")},
       {{}, {"a.b.one"}, false, {}}},
      {"a hidden table of contents still marks the notebook",
       {file(".Notes.onetoc2"), folder(".git")},
       {{}, {}, true, {}}},
      {"neither a file nor a folder: left out, even with a section's name",
       {{"Linked.one", 0, 0, EntryKind::Other}, {"Gone", 0, 0, EntryKind::Other}},
       {{}, {}, false, {}}},
      {"the recycle bin only by its exact name",
       {folder("onenote_recyclebin"), folder("OneNote_RecycleBin2")},
       {{"onenote_recyclebin", "OneNote_RecycleBin2"}, {}, false, {}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(server_folder_listing(c.entries), c.listed) << c.name;
}

TEST(ServerListing, NamesSortByTheirLowerCaseFormsAndEqualFormsKeepTheirOrder) {
  struct Case {
    Names names;
    Names sorted;
  };
  const std::vector<Case> cases = {
      {{"b", "A", "a", "B"}, {"A", "a", "b", "B"}},
      {{"Zürich", "zebra", "ÄRGER", "apfel"}, {"apfel", "zebra", "Zürich", "ÄRGER"}},
      {{"Ärger", "äpfel"}, {"äpfel", "Ärger"}},
      // Code points, not UTF-16 units: a character beyond U+FFFF follows one just below it.
      {{"a\U0001F600", "a\uFF21"}, {"a\uFF21", "a\U0001F600"}},
      {{}, {}},
  };
  for (Case c : cases) {
    sort_by_lower_case(c.names);
    EXPECT_EQ(c.names, c.sorted);
  }
}

// The answers of the form's channel, and how often its wake was called.
struct Form {
  std::pair<notebook::FifoSender<ServerListing>, notebook::FifoReceiver<ServerListing>> channel =
      notebook::fifo_channel<ServerListing>();
  std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
  std::function<void()> wake() const {
    return [wakes = wakes] { ++*wakes; };
  }
};

ServerRequest request_to(const std::string& host, const std::string& share, const std::string& path,
                         std::uint64_t number) {
  ServerRequest request;
  request.login.location = SmbLocation{host, share, "", path, std::string(server_testing::kUser)};
  request.login.user = server_testing::kUser;
  request.login.password = server_testing::kPassword;
  request.number = number;
  return request;
}

TEST(ServerListing, AServerThatFailsIsAnsweredWithItsFailureOnTheFormsChannel) {
  const server_testing::StubServer closing(server_testing::StubServer::Mode::Close);
  for (const std::string share : {"notes", ""}) {
    Form form;
    start_browse_server(request_to(closing.address(), share, "", 7), form.channel.first, form.wake());
    std::optional<ServerListing> answer = form.channel.second.receive();
    ASSERT_TRUE(answer.has_value()) << share;
    EXPECT_EQ(answer->number, 7u);
    EXPECT_EQ(answer->location.host, closing.address());
    EXPECT_EQ(answer->location.share, share);
    EXPECT_FALSE(answer->listed.has_value()) << share;
    // The wake comes after the send.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (*form.wakes == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(*form.wakes, 1) << share;
  }
}

TEST(ServerListing, AFormThatClosedMeanwhileIsStillWoken) {
  Form form;
  { auto gone = std::move(form.channel.second); }
  browse_server(request_to("", "notes", "", 1), form.channel.first, form.wake());
  EXPECT_EQ(*form.wakes, 1);
}

TEST(ServerListing, AFolderAndTheSharesOfTheTestServer) {
  if (auto why = server_testing::servers_unavailable()) GTEST_SKIP() << *why;
  const server_testing::TestServer* server = server_testing::server(server_testing::ServerKind::Signed);
  ASSERT_NE(server, nullptr);
  const std::string name = "browse-" + std::to_string(::getpid());
  const fs::path root = fs::path(server->share_path()) / name;
  fs::remove_all(root);
  for (const char* made : {"OneNote_RecycleBin", "Zeta", "alpha", ".trash"}) fs::create_directories(root / made);
  for (const char* made : {"Notes.ONETOC2", "A.one", "b.ONE", ".hidden.one", "notes.txt"})
    std::ofstream(root / made) << "x";
  fs::permissions(root, fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(root)) fs::permissions(entry.path(), fs::perms::all);

  const ServerListing folder = list_server_folder(request_to(server->address(), "notes", name, 3));
  ASSERT_TRUE(folder.listed.has_value()) << notebook::to_string(folder.listed.error());
  EXPECT_EQ(folder.number, 3u);
  EXPECT_EQ(*folder.listed, (ServerFolder{{"alpha", "Zeta"}, {"A.one", "b.ONE"}, true, {}}));

  // A path that leaves the share's folders is refused, not listed.
  const ServerListing above = list_server_folder(request_to(server->address(), "notes", name + "/../..", 4));
  ASSERT_FALSE(above.listed.has_value());
  EXPECT_EQ(above.listed.error().kind, notebook::IoErrorKind::InvalidInput);

  const ServerListing shares = list_server_folder(request_to(server->address(), "", "", 5));
  ASSERT_TRUE(shares.listed.has_value()) << notebook::to_string(shares.listed.error());
  EXPECT_EQ(shares.listed->shares, Names{"notes"}) << "hidden shares ending in \"$\" are not offered";
  EXPECT_TRUE(shares.listed->folders.empty());
  fs::remove_all(root);
}

}  // namespace
}  // namespace quillmere
