// The server form's state from an address to a notebook folder: what Connect, opening an entry and
// Back ask of the listing thread, the hints shown instead, how answers and failures change the form,
// and answers the user has moved past dropped, both applied directly and through listing threads
// answered by a stand-in server.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/app/services/server/server_state.hpp"

namespace {
namespace server_state_test {

using namespace quillmere;
using Names = std::vector<std::string>;

ServerListing listed(const ServerRequest& request, ServerFolder folder) {
  return ServerListing{request.login.location, request.number, std::move(folder)};
}
ServerListing failed(const ServerRequest& request, notebook::SmbFailure failure) {
  return ServerListing{request.login.location, request.number,
                       std::unexpected(notebook::IoError(notebook::IoErrorKind::Other, failure))};
}
ServerFolder shares(Names names) { return ServerFolder{{}, {}, false, std::move(names)}; }
ServerFolder folders(Names names, Names sections = {}, bool notebook = false) {
  return ServerFolder{std::move(names), std::move(sections), notebook, {}};
}

// Connect at the address, answered by a host that takes connections: the sign-in.
void at_sign_in(ServerDialogState& state) {
  const std::optional<ServerRequest> reach = pending_server_entry(state);
  ASSERT_TRUE(reach.has_value());
  EXPECT_TRUE(reach->reach);
  EXPECT_FALSE(apply_server_result(state, listed(*reach, {})));
  EXPECT_EQ(state.stage, ServerStage::SignInPage);
}

// A form signed in at smb://nas, browsing its shares.
ServerDialogState browsing_shares(Names names = {"notes", "public"}) {
  ServerDialogState state = new_server_dialog_state("smb://nas", false);
  at_sign_in(state);
  state.name = "ann";
  state.password = "pw";
  const std::optional<ServerRequest> connect = pending_server_entry(state);
  EXPECT_TRUE(connect.has_value());
  if (connect) {
    EXPECT_TRUE(apply_server_result(state, listed(*connect, shares(std::move(names)))));
  }
  return state;
}

TEST(ServerForm, ConnectAtTheAddress) {
  struct Case {
    const char* address;
    bool accepted;
    std::string_view name = "";  // the form's name and domain afterwards
    std::string_view domain = "";
    std::string_view host = "";
    std::string_view share = "";
  };
  const Case cases[] = {
      {"smb://nas/notes", true, "", "", "nas", "notes"},
      {"  SMB://office;ann@nas:4450/notes/Work  ", true, "ann", "office", "nas:4450", "notes"},
      {"smb://guest@nas/notes", true, "", "", "nas", "notes"},
      {"\\\\nas\\notes", true, "", "", "nas", "notes"},
      {"//nas", true, "", "", "nas", ""},
      {"nas/notes", false},  // neither a scheme nor leading slashes
      {"/nas/notes", false},
      {"smb://", false},
      {"smb://my nas/notes", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ServerDialogState state = new_server_dialog_state(c.address, true);
    const std::uint64_t number = state.request;
    const std::optional<ServerRequest> reach = pending_server_entry(state);
    if (!c.accepted) {
      EXPECT_FALSE(reach.has_value());
      EXPECT_EQ(state.request, number);
      EXPECT_EQ(state.stage, ServerStage::AddressPage);
      EXPECT_EQ(state.status, std::string(kServerAddressHint));
      EXPECT_FALSE(state.location.has_value());
      continue;
    }
    // Only whether the host takes connections is asked, with no sign-in; the sign-in follows the answer.
    ASSERT_TRUE(reach.has_value());
    EXPECT_TRUE(reach->reach);
    EXPECT_EQ(reach->number, number + 1);
    EXPECT_EQ(reach->login.password, "");
    EXPECT_EQ(reach->login.location.host, c.host);
    EXPECT_EQ(state.stage, ServerStage::AddressPage);
    EXPECT_EQ(state.status, std::string(kServerConnecting));
    EXPECT_TRUE(state.busy);
    EXPECT_FALSE(apply_server_result(state, listed(*reach, {})));
    EXPECT_EQ(state.stage, ServerStage::SignInPage);
    EXPECT_FALSE(state.status.has_value());
    EXPECT_EQ(state.name, c.name);
    EXPECT_EQ(state.domain, c.domain);
    ASSERT_TRUE(state.location.has_value());
    EXPECT_EQ(state.location->host, c.host);
    EXPECT_EQ(state.location->share, c.share);
  }
}

TEST(ServerForm, ConnectAtTheSignIn) {
  struct Case {
    const char* name;
    const char* domain;
    bool guest;
    std::optional<ServerCredentials> sent;  // none: the name hint instead
  };
  const Case cases[] = {
      {"  ann ", " office ", false, ServerCredentials{"ann", " pw ", "office"}},
      {"   ", "", false, std::nullopt},
      {"", "", false, std::nullopt},
      {"   ", "office", true, ServerCredentials{}},
      {"ann", "office", true, ServerCredentials{}},  // a guest sends nothing of the form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerDialogState state = new_server_dialog_state("smb://nas/notes", false);
    at_sign_in(state);
    state.name = c.name;
    state.domain = c.domain;
    state.password = " pw ";
    state.guest = c.guest;
    const std::uint64_t number = state.request;
    const std::optional<ServerRequest> request = pending_server_entry(state);
    ASSERT_EQ(request.has_value(), c.sent.has_value());
    if (!request) {
      EXPECT_EQ(state.status, std::string(kServerNameHint));
      EXPECT_EQ(state.request, number);
      EXPECT_EQ(state.stage, ServerStage::SignInPage);
      continue;
    }
    EXPECT_EQ(state.status, std::string(kServerConnecting));
    EXPECT_EQ(request->number, number + 1);
    EXPECT_EQ(state.request, request->number);
    EXPECT_EQ(request->login.user, c.sent->user);
    EXPECT_EQ(request->login.password, c.sent->password);
    EXPECT_EQ(request->login.domain, c.sent->domain);
    // The location sent names the user who signs in, so the answer says who it was.
    SmbLocation sent = *state.location;
    sent.user = c.sent->user.empty() ? std::nullopt : std::optional<std::string>(c.sent->user);
    EXPECT_EQ(request->login.location, sent);
  }
}

TEST(ServerForm, BrowsingOpensSharesAndFoldersAndGoesBackUp) {
  ServerDialogState state = browsing_shares();
  EXPECT_EQ(state.stage, ServerStage::BrowsePage);
  EXPECT_FALSE(pending_server_entry(state).has_value()) << "Connect does nothing while browsing";
  EXPECT_FALSE(server_dialog_open_folder(state, 2).has_value()) << "past the listing";

  // Into a share, then a folder at its top, then one below it.
  struct Step {
    std::size_t entry;
    ServerFolder answer;
    std::string_view share;
    std::string_view path;
  };
  const Step steps[] = {
      {1, folders({"Team", "Work"}), "public", ""},
      {1, folders({"2024"}), "public", "Work"},
      {0, folders({}, {"Plans.one"}), "public", "Work/2024"},
  };
  for (const Step& step : steps) {
    const std::optional<ServerRequest> request = server_dialog_open_folder(state, step.entry);
    ASSERT_TRUE(request.has_value()) << step.path;
    EXPECT_EQ(state.status, std::string(kServerLoading));
    EXPECT_EQ(request->login.location.share, step.share);
    EXPECT_EQ(request->login.location.path, step.path);
    EXPECT_EQ(request->login.user, "ann");
    EXPECT_FALSE(apply_server_result(state, listed(*request, step.answer))) << "no second sign-in";
    EXPECT_FALSE(state.status.has_value());
  }

  // Back: the folder above, the share's top, the server's shares, then the sign-in.
  for (const auto& [share, path] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"public", "Work"}, {"public", ""}, {"", ""}}) {
    const std::optional<ServerRequest> request = server_dialog_back(state);
    ASSERT_TRUE(request.has_value()) << path;
    EXPECT_EQ(request->login.location.share, share);
    EXPECT_EQ(request->login.location.path, path);
    EXPECT_EQ(state.status, std::string(kServerLoading));
    (void)apply_server_result(state, listed(*request, share.empty() ? shares({"notes"}) : folders({"x"})));
  }
  const std::uint64_t number = state.request;
  EXPECT_FALSE(server_dialog_back(state).has_value());
  EXPECT_EQ(state.stage, ServerStage::SignInPage);
  EXPECT_GT(state.request, number);
  EXPECT_FALSE(server_dialog_back(state).has_value());
  EXPECT_EQ(state.stage, ServerStage::AddressPage);
}

TEST(ServerForm, ANotebookFolderIsOpenedWithTheSignIn) {
  struct Case {
    const char* name;
    ServerFolder folder;
    bool opens;
  };
  const Case cases[] = {
      {"sections", folders({}, {"A.one"}), true},
      {"only the table of contents", folders({"Sub"}, {}, true), true},
      {"folders alone", folders({"Sub"}), false},
      {"nothing", folders({}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerDialogState state = browsing_shares();
    EXPECT_FALSE(server_dialog_target(state).has_value()) << "the server's shares are no notebook";
    const std::optional<ServerRequest> request = server_dialog_open_folder(state, 0);
    ASSERT_TRUE(request.has_value());
    (void)apply_server_result(state, listed(*request, c.folder));
    const std::optional<ServerLogin> opened = server_dialog_target(state);
    ASSERT_EQ(opened.has_value(), c.opens);
    if (!opened) continue;
    EXPECT_EQ(opened->location.share, "notes");
    EXPECT_EQ(opened->user, "ann");
    EXPECT_EQ(opened->password, "pw");
  }
}

TEST(ServerForm, AnAnswerTheUserMovedPastIsDropped) {
  ServerDialogState state = browsing_shares();
  const std::optional<ServerRequest> share = server_dialog_open_folder(state, 0);
  ASSERT_TRUE(share);
  (void)apply_server_result(state, listed(*share, folders({"Work"})));
  const std::optional<ServerRequest> into = server_dialog_open_folder(state, 0);  // notes/Work
  ASSERT_TRUE(into);
  const std::optional<ServerRequest> back = server_dialog_back(state);  // before Work's answer
  ASSERT_TRUE(back);
  EXPECT_FALSE(apply_server_result(state, listed(*into, folders({"Late"}))));
  EXPECT_EQ(state.listing.folders, Names{"Work"}) << "the earlier listing stays";
  EXPECT_EQ(state.status, std::string(kServerLoading));
  EXPECT_FALSE(apply_server_result(state, failed(*into, notebook::SmbFailure::SignIn)));
  EXPECT_EQ(state.password, "pw") << "a stale failure changes nothing either";
  (void)apply_server_result(state, listed(*back, folders({"Work", "Other"})));
  EXPECT_EQ(state.listing.folders, (Names{"Work", "Other"}));
  EXPECT_FALSE(state.status.has_value());

  // Back to the address while connecting: the sign-in's answer finds nothing to do.
  ServerDialogState connecting = new_server_dialog_state("smb://nas", false);
  at_sign_in(connecting);
  connecting.guest = true;
  const std::optional<ServerRequest> connect = pending_server_entry(connecting);
  ASSERT_TRUE(connect);
  EXPECT_FALSE(server_dialog_back(connecting).has_value());
  EXPECT_EQ(connecting.stage, ServerStage::AddressPage);
  EXPECT_FALSE(connecting.status.has_value());
  EXPECT_FALSE(apply_server_result(connecting, listed(*connect, shares({"notes"}))));
  EXPECT_EQ(connecting.stage, ServerStage::AddressPage);
}

TEST(ServerForm, FailuresAtSignInAndWhileBrowsing) {
  using notebook::SmbFailure;
  struct Case {
    const char* name;
    bool browsing;  // failed on opening a folder rather than at the sign-in
    SmbFailure failure;
    ServerStage stage;
    bool password_kept;  // a failure keeps what the user typed for the next attempt
    std::string_view status;
  };
  const Case cases[] = {
      {"wrong password", false, SmbFailure::SignIn, ServerStage::SignInPage, true, "The name or password is incorrect."},
      {"unreachable before connecting", false, SmbFailure::Unreachable, ServerStage::SignInPage, true,
       "Can\u2019t reach \u201Cnas\u201D. Check the address and that the server is on this network."},
      {"refused while browsing", true, SmbFailure::SignIn, ServerStage::SignInPage, true,
       "The name or password is incorrect."},
      {"folder denied while browsing", true, SmbFailure::Denied, ServerStage::SignInPage, true,
       "This account can\u2019t open \u201Cnotes\u201D. Sign in with another account."},
      {"missing folder while browsing", true, SmbFailure::NoShare, ServerStage::BrowsePage, true,
       "\u201Cnas\u201D has no shared folder named \u201Cnotes\u201D. Check the address."},
      {"connection lost while browsing", true, SmbFailure::ConnectionLost, ServerStage::BrowsePage, true,
       "Couldn\u2019t connect to \u201Cnas\u201D. Try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerDialogState state = new_server_dialog_state("smb://nas", false);
    at_sign_in(state);
    state.name = "ann";
    state.password = "pw";
    std::optional<ServerRequest> request = pending_server_entry(state);
    ASSERT_TRUE(request);
    if (c.browsing) {
      ASSERT_TRUE(apply_server_result(state, listed(*request, shares({"notes", "public"}))));
      request = server_dialog_open_folder(state, 0);
      ASSERT_TRUE(request);
    }
    EXPECT_FALSE(apply_server_result(state, failed(*request, c.failure)));
    EXPECT_EQ(state.stage, c.stage);
    EXPECT_EQ(state.password, c.password_kept ? "pw" : "");
    EXPECT_EQ(state.status, std::string(c.status));
    if (c.stage != ServerStage::BrowsePage) continue;
    EXPECT_EQ(state.listing.shares, (Names{"notes", "public"})) << "the listing stays";
    // The location is the listed one again, so the next entry opened is the one shown.
    const std::optional<ServerRequest> next = server_dialog_open_folder(state, 1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->login.location.share, "public");
  }

  // A guest the server refuses is told so by the server's name.
  ServerDialogState guest = new_server_dialog_state("smb://nas:139", false);
  at_sign_in(guest);
  guest.guest = true;
  const std::optional<ServerRequest> request = pending_server_entry(guest);
  ASSERT_TRUE(request);
  (void)apply_server_result(guest, failed(*request, SmbFailure::SignIn));
  EXPECT_EQ(guest.status, "\u201Cnas:139\u201D doesn\u2019t allow guests. Sign in with a name and password.");
}

// A host that takes no connection on its port is named, port and all, on the address page: nobody is
// asked for a password, and the address stays as typed.
TEST(ServerForm, AHostThatTakesNoConnectionIsToldAtTheAddress) {
  ServerDialogState state = new_server_dialog_state("smb://ann@nas:4455/notes", false);
  const std::optional<ServerRequest> reach = pending_server_entry(state);
  ASSERT_TRUE(reach.has_value());
  EXPECT_FALSE(apply_server_result(state, failed(*reach, notebook::SmbFailure::Unreachable)));
  EXPECT_EQ(state.stage, ServerStage::AddressPage);
  EXPECT_EQ(state.status, "Can\u2019t reach \u201Cnas:4455\u201D. Check the address and that the server is on this network.");
  EXPECT_FALSE(state.busy);
  EXPECT_EQ(state.address, "smb://ann@nas:4455/notes");
  // Connect again asks again.
  const std::optional<ServerRequest> again = pending_server_entry(state);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->reach);
  EXPECT_EQ(state.status, std::string(kServerConnecting));
}

// --- Through listing threads ---

// A stand-in server: each request waits until the test answers its number, so the order in which
// answers arrive is the test's.
struct StandInServer {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::uint64_t, ServerFolder> released;
  std::vector<std::uint64_t> asked;

  ServerLister lister() {
    return [this](const ServerRequest& request) {
      std::unique_lock lock(mutex);
      asked.push_back(request.number);
      changed.notify_all();
      changed.wait(lock, [&] { return released.contains(request.number); });
      return listed(request, released.at(request.number));
    };
  }
  void answer(std::uint64_t number, ServerFolder folder) {
    std::lock_guard lock(mutex);
    released.emplace(number, std::move(folder));
    changed.notify_all();
  }
  void wait_asked(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return asked.size() >= count; });
  }
};

struct Wakes {
  std::mutex mutex;
  std::condition_variable woken;
  int count = 0;
  std::function<void()> wake() {
    return [this] {
      std::lock_guard lock(mutex);
      ++count;
      woken.notify_all();
    };
  }
  void wait(int until) {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(10), [&] { return count >= until; }));
  }
};

TEST(ServerForm, ListingThreadsAnswerAndLateAnswersAreDropped) {
  StandInServer server;
  Wakes wakes;
  ServerDialog browser{new_server_dialog_state("smb://nas/notes", false), server.lister(), wakes.wake()};
  // The address read: the host is asked whether it takes connections, and its yes leads to the sign-in.
  start_server_request(browser, pending_server_entry(browser.state));
  server.wait_asked(1);
  server.answer(1, folders({}));
  wakes.wait(1);
  EXPECT_FALSE(take_server_answers(browser));
  EXPECT_EQ(browser.state.stage, ServerStage::SignInPage);
  browser.state.name = "ann";
  start_server_request(browser, pending_server_entry(browser.state));
  server.wait_asked(2);
  server.answer(2, folders({"Work", "Team"}));
  wakes.wait(2);
  EXPECT_TRUE(take_server_answers(browser)) << "the sign-in completed";
  EXPECT_EQ(browser.state.listing.folders, (Names{"Work", "Team"}));

  // Work is opened, then Back before its answer: Back leaves the folder shown (the share's top) for the
  // server's shares, and Work's answer, coming last, is stale.
  start_server_request(browser, server_dialog_open_folder(browser.state, 0));
  start_server_request(browser, server_dialog_back(browser.state));
  server.wait_asked(4);
  server.answer(4, shares({"notes", "public"}));
  wakes.wait(3);
  server.answer(3, folders({"Inside Work"}));
  wakes.wait(4);
  EXPECT_FALSE(take_server_answers(browser));
  EXPECT_EQ(browser.state.listing.shares, (Names{"notes", "public"}));
  EXPECT_EQ(browser.state.location->share, "");
  EXPECT_FALSE(browser.state.status.has_value());
  EXPECT_FALSE(take_server_answers(browser)) << "nothing more came";

  // A form closed while a thread works: its answer finds no one and the thread still ends.
  {
    ServerDialog closing{browser.state, server.lister(), wakes.wake()};
    start_server_request(closing, server_dialog_open_folder(closing.state, 1));
    server.wait_asked(5);
  }
  server.answer(5, folders({}));
  wakes.wait(5);
}

}  // namespace server_state_test
}  // namespace
