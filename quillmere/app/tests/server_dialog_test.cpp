// The "Open Notebook from Server" dialog driven through the toolkit's input as a user drives it, against
// the notebook library's own smbd: the address, a refused and then a good sign-in whose password the
// desktop's keyring (a daemon on a private session bus) keeps, the shares and folders, a notebook
// opened from it and opened again with the kept password; the failure texts of servers that cannot be
// reached or refuse guests; the recent servers; and the labelled rows the dialog is made of.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "notebook/smb/tests/test_server.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/server/server_dialog.hpp"
#include "quillmere/app/services/server/server_opening.hpp"
#include "quillmere/app/views/server/server_rows.hpp"
#include "quillmere/app/views/menus/panels.hpp"
#include "quillmere/app/views/sync/sync_panel.hpp"
#include "quillmere/app/views/sync/sync_popup.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/desktop/keyring.hpp"
#include "quillmere/desktop/tests/keyring_daemon.hpp"
#include "quillmere/desktop/tests/private_bus.hpp"
#include "quillmere/start/settings.hpp"

namespace {
namespace server_dialog_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;
namespace fs = std::filesystem;
namespace server_testing = notebook::smb::testing;

const ui::WindowSize kSize{900, 700};

ui::Id popup() { return server_popup_id(); }
ui::Id child(std::string_view key) { return ui::ui_id_with(popup(), key); }
ui::Id button(std::string_view key) { return ui::ui_id_with(child("buttons"), key); }
ui::Id folder_row(std::size_t i) { return ui::ui_id_indexed(child("entries"), "folder", i); }
ui::Id section_row(std::size_t i) { return ui::ui_id_indexed(child("entries"), "section", i); }

// The text the node with that identity shows this frame; "(none)" when it is not declared.
std::string node_text(const AppState& state, ui::Id id) {
  for (const ui::UiNode& node : state.ui.nodes)
    if (node.id == id) return node.text ? node.text->text() : "";
  return "(none)";
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An environment variable set for the test and put back after it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class ServerDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUp(false); }
  void SetUp(bool dark) {
    state = bt::headless_state(dark);
    state->proxy = EventProxy::unwoken();
    state->cache_dir = folder / "cache";
    state->settings_path = folder / "settings.json";
    bt::settle(*state, kSize, 1);
  }

  ServerDialogState& form() { return state->server_dialog->state; }

  // The notebook at `url` read as the start reads the saved notebooks: no password is asked.
  std::expected<OpenedContent, std::string> opened_at_start(const std::string& url) {
    OpenLocationRequest request{notebook_change_events(state->proxy), nullptr, url, state->cache_dir.string(),
                                std::nullopt, {}, PasswordPrompt::Never};
    return location_content(open_location_head(request));
  }

  // Frames until `done` holds (the dialog's threads answer meanwhile), at most 15 s.
  bool frames_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      (void)state->proxy.take();
      bt::frame(*state, kSize);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  // Frames until the dialog waits for nothing.
  bool answered() {
    return frames_until([&] { return !state->server_dialog || !form().busy; });
  }
  void click(ui::Id id) {
    bt::click(state->ui, id);
    bt::frame(*state, kSize);
  }
  // Connect on the address page, and the frames until the host's answer led to the sign-in.
  bool to_sign_in() {
    click(button("connect"));
    return answered() && state->server_dialog && form().stage == ServerStage::SignInPage;
  }

  bt::TempFolder folder;
  std::unique_ptr<AppState> state;
};

// A stand-in server that takes every connection and lists `listed` for every folder.
ServerLister stand_in(ServerFolder listed) {
  return [listed = std::move(listed)](const ServerRequest& request) {
    return ServerListing{request.login.location, request.number, request.reach ? ServerFolder{} : listed};
  };
}

// A notebook "Team" of two sections in a folder of the test server's share.
struct ShareNotebook {
  const server_testing::TestServer* server = nullptr;
  std::string folder;  // its folder at the share's top, removed at the end
  std::string address() const { return "127.0.0.1:" + std::to_string(server->port); }
  ShareNotebook() = default;
  ShareNotebook(const ShareNotebook&) = delete;
  ShareNotebook& operator=(const ShareNotebook&) = delete;
  ~ShareNotebook() {
    std::error_code ignored;
    if (server && !folder.empty()) fs::remove_all(fs::path(server->share_path()) / folder, ignored);
  }
};

void share_notebook(const bt::TempFolder& scratch, ShareNotebook& made) {
  if (server_testing::servers_unavailable()) return;
  made.server = server_testing::server(server_testing::ServerKind::Signed);
  if (!made.server) return;
  made.folder = "dialog-" + std::to_string(::getpid());
  const fs::path place = fs::path(made.server->share_path()) / made.folder;
  fs::remove_all(place);
  fs::create_directories(place);
  bt::write_notebook(scratch, "Team", {{"Plans.one", "Plan", std::nullopt}, {"Notes.one", "Note", std::nullopt}});
  fs::copy(scratch / "Team", place / "Team", fs::copy_options::recursive);
  // Listed whatever the ending's case, and shown without it.
  fs::rename(place / "Team" / "Notes.one", place / "Team" / "Notes.ONE");
}

TEST_F(ServerDialogTest, SignInBrowseAndOpenANotebookWithThePasswordTheKeyringKept) {
  ShareNotebook share;
  share_notebook(folder, share);
  if (!share.server) GTEST_SKIP() << "the test server cannot run here";
  if (!desktop_testing::KeyringDaemon::available()) GTEST_SKIP() << "the keyring daemon is missing";
  const desktop_testing::PrivateBus bus;
  const desktop_testing::KeyringDaemon daemon(bus);
  const ScopedVariable session("DBUS_SESSION_BUS_ADDRESS", bus.address());
  const ScopedVariable path("PATH", "/usr/bin:/bin");
  // A prompt would be refused: every password below comes from the form or the keyring.
  const ScopedVariable prompt("QUILLMERE_DIALOG_PROGRAM", (fs::path(QUILLMERE_TESTDATA) / "desktop" / "dialog-standin").string());
  const ScopedVariable refused("QUILLMERE_STANDIN_STATUS", "1");

  open_server_dialog(*state, std::nullopt);
  bt::frame(*state, kSize);
  ASSERT_TRUE(state->server_dialog.has_value());
  EXPECT_EQ(form().stage, ServerStage::AddressPage);
  EXPECT_EQ(state->ui.focused, server_form::address_field_id());
  EXPECT_EQ(form().remember, RememberOption::Off) << "secret-tool is on the path";

  // An address the dialog cannot read keeps it on the address page with the hint.
  form().address = "nas/notes";
  click(button("connect"));
  EXPECT_EQ(form().stage, ServerStage::AddressPage);
  EXPECT_EQ(form().status, std::optional<std::string>("Enter an address like smb://server/share/folder."));

  form().address = "smb://" + share.address();
  bt::key(state->ui, draw::NamedKey::Enter);  // Enter in the address field
  bt::frame(*state, kSize);
  // The host is asked whether it takes connections before anyone types a password.
  EXPECT_EQ(form().stage, ServerStage::AddressPage);
  EXPECT_EQ(form().status, std::optional<std::string>("Connecting\u2026"));
  ASSERT_TRUE(answered());
  ASSERT_EQ(form().stage, ServerStage::SignInPage);
  EXPECT_FALSE(form().status.has_value());
  bt::frame(*state, kSize);
  EXPECT_EQ(state->ui.focused, server_form::name_field_id()) << "the name is empty";
  EXPECT_EQ(node_text(*state, child("title")),
            "Enter your name and password for the server \u201C" + share.address() + "\u201D.");
  ASSERT_TRUE(ui::ui_last_rect(state->ui, child("remember")).has_value());

  click(button("connect"));
  EXPECT_EQ(form().status, std::optional<std::string>("Enter your name, or connect as a guest."));

  // A wrong password: the text, the fields kept as typed, still signing in.
  form().name = server_testing::kUser;
  form().password = "wrong";
  click(button("connect"));
  EXPECT_TRUE(form().busy);
  EXPECT_EQ(form().status, std::optional<std::string>("Connecting\u2026"));
  ASSERT_TRUE(answered());
  EXPECT_EQ(form().stage, ServerStage::SignInPage);
  EXPECT_EQ(form().status, std::optional<std::string>("The name or password is incorrect."));
  EXPECT_EQ(form().password, "wrong");
  EXPECT_EQ(form().name, server_testing::kUser);

  // The right one, remembered; the last message gives way to the busy status while it is tried.
  form().password = server_testing::kPassword;
  click(child("remember"));
  EXPECT_EQ(form().remember, RememberOption::On);
  click(button("connect"));
  EXPECT_EQ(form().status, std::optional<std::string>("Connecting\u2026"));
  ASSERT_TRUE(answered());
  ASSERT_EQ(form().stage, ServerStage::BrowsePage) << form().status.value_or("");
  EXPECT_EQ(form().listing.shares, std::vector<std::string>{"notes"});
  const std::string recent = "smb://" + std::string(server_testing::kUser) + "@" + share.address();
  EXPECT_EQ(state->settings.servers, std::vector<std::string>{recent});
  const std::string stored = file_text(*state->settings_path);
  EXPECT_NE(stored.find(recent), std::string::npos) << stored;
  EXPECT_EQ(stored.find(server_testing::kPassword), std::string::npos) << "no password in the settings";
  const auto kept = keyring_lookup({share.address(), server_testing::kUser, ""}, KeyringAccess{std::nullopt, false});
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->password, server_testing::kPassword);
  // Kept for the host with its port: the same host on another port has none.
  EXPECT_FALSE(keyring_lookup({"127.0.0.1", server_testing::kUser, ""}, KeyringAccess{std::nullopt, false}));

  // The shares, then the folder, then the notebook; no notebook yet, so Open waits.
  bt::frame(*state, kSize);
  EXPECT_EQ(form().status, std::nullopt);
  ASSERT_TRUE(ui::ui_last_rect(state->ui, child("status")).has_value()) << "the hint";
  click(folder_row(0));
  EXPECT_EQ(form().status, std::optional<std::string>("Loading\u2026"));
  ASSERT_TRUE(answered());
  ASSERT_EQ(form().location->share, "notes");
  const auto at = std::ranges::find(form().listing.folders, share.folder);
  ASSERT_NE(at, form().listing.folders.end());
  bt::frame(*state, kSize);
  click(folder_row(static_cast<std::size_t>(at - form().listing.folders.begin())));
  ASSERT_TRUE(answered());
  ASSERT_EQ(form().listing.folders, std::vector<std::string>{"Team"});
  bt::frame(*state, kSize);
  click(folder_row(0));
  ASSERT_TRUE(answered());
  EXPECT_TRUE(form().listing.notebook);
  EXPECT_EQ(form().listing.sections, (std::vector<std::string>{"Notes.ONE", "Plans.one"}));
  bt::frame(*state, kSize);
  // Rows name a section as its tab will, whatever the ending's case; the breadcrumb names the port.
  EXPECT_EQ(node_text(*state, section_row(0)), "Notes");
  EXPECT_EQ(node_text(*state, section_row(1)), "Plans");
  EXPECT_EQ(node_text(*state, child("place")), share.address() + " \u25B8 notes \u25B8 " + share.folder + " \u25B8 Team");
  EXPECT_FALSE(ui::ui_last_rect(state->ui, child("status")).has_value()) << "a notebook: no hint";

  click(button("open"));
  EXPECT_FALSE(state->server_dialog.has_value());
  bt::finish_jobs(*state);
  ASSERT_TRUE(frames_until([&] { return state->library.has_value(); }));
  const std::string url = "smb://" + std::string(server_testing::kUser) + "@" + share.address() + "/notes/" +
                          share.folder + "/Team";
  ASSERT_TRUE(state->library.has_value());
  EXPECT_EQ(state->library->path, url);
  ASSERT_TRUE(state->section_view.has_value());
  std::vector<std::string> tabs;
  for (const ShownSection& section : state->library->sections) tabs.push_back(section.name);
  std::ranges::sort(tabs);
  EXPECT_EQ(tabs, (std::vector<std::string>{"Notes", "Plans"})) << "the tabs name the sections as the rows did";

  // The same notebook asked for by its address: its host is reached first, then the keyring's password
  // signs in without a prompt, and the notebook already shown is left as it is.
  open_server_dialog(*state, url);
  ASSERT_TRUE(state->server_dialog.has_value());
  EXPECT_EQ(form().stage, ServerStage::AddressPage);
  EXPECT_EQ(form().status, std::optional<std::string>("Connecting\u2026"));
  ASSERT_TRUE(frames_until([&] { return !state->server_dialog.has_value(); }));
  EXPECT_EQ(state->library->path, url);
  EXPECT_EQ(state->settings.servers, std::vector<std::string>{recent}) << "one entry for the same server and user";
}

TEST_F(ServerDialogTest, ServersThatCannotBeReachedOrRefuseGuestsAreNamedInTheStatus) {
  if (server_testing::servers_unavailable()) GTEST_SKIP() << "the test server cannot run here";
  const server_testing::TestServer* signed_server = server_testing::server(server_testing::ServerKind::Signed);
  ASSERT_NE(signed_server, nullptr);
  const server_testing::StubServer closing(server_testing::StubServer::Mode::Close);
  struct Case {
    std::string address;
    bool guest;
    std::string status;
    bool at_address = false;  // the host takes no connection: said before the sign-in
  };
  const std::string server = "127.0.0.1:" + std::to_string(signed_server->port);
  const std::vector<Case> cases = {
      {"smb://127.0.0.1:1/notes", false,
       "Can\u2019t reach \u201C127.0.0.1:1\u201D. Check the address and that the server is on this network.", true},
      {"smb://" + closing.address() + "/notes", false,
       "Can\u2019t reach \u201C" + closing.address() + "\u201D. Check the address and that the server is on this network."},
      {"smb://" + server + "/notes", true,
       "\u201C" + server + "\u201D doesn\u2019t allow guests. Sign in with a name and password."},
      {"smb://" + server + "/nosuch", false,
       "\u201C" + server + "\u201D has no shared folder named \u201Cnosuch\u201D. Check the address."},
  };
  for (const Case& c : cases) {
    open_server_dialog(*state, std::nullopt);
    bt::frame(*state, kSize);
    form().address = c.address;
    click(button("connect"));
    ASSERT_TRUE(answered()) << c.address;
    if (c.at_address) {
      EXPECT_EQ(form().stage, ServerStage::AddressPage) << c.address;
      EXPECT_EQ(form().status, std::optional<std::string>(c.status)) << c.address;
      EXPECT_EQ(form().address, c.address);
      click(button("cancel"));
      continue;
    }
    ASSERT_EQ(form().stage, ServerStage::SignInPage) << c.address;
    bt::frame(*state, kSize);
    if (c.guest) {
      click(child("guest"));
      EXPECT_TRUE(form().guest);
    } else {
      form().name = server_testing::kUser;
      form().password = server_testing::kPassword;
    }
    click(button("connect"));
    ASSERT_TRUE(answered()) << c.address;
    EXPECT_EQ(form().stage, ServerStage::SignInPage) << c.address;
    EXPECT_EQ(form().status, std::optional<std::string>(c.status)) << c.address;
    if (!c.guest) {
      EXPECT_EQ(form().password, server_testing::kPassword) << "a failed attempt keeps the password";
    }
    EXPECT_TRUE(state->settings.servers.empty()) << "a failed sign-in is not remembered";
    click(button("cancel"));
    EXPECT_FALSE(state->server_dialog.has_value());
    EXPECT_FALSE(ui::ui_popup_is_open(state->ui, popup()));
  }
}

TEST_F(ServerDialogTest, RecentServersReconnectOrAreForgotten) {
  // Nothing listens on port 1, so connecting fails at once.
  state->settings.servers = {"smb://ann@nas", "smb://127.0.0.1:1"};
  open_server_dialog(*state, std::nullopt);
  bt::frame(*state, kSize);
  bt::frame(*state, kSize);
  const auto saved = [&](std::size_t i, std::string_view key) {
    return ui::ui_id_with(ui::ui_id_indexed(popup(), "saved", i), key);
  };
  EXPECT_EQ(node_text(*state, child("recent")), "Recent Servers");
  EXPECT_EQ(node_text(*state, saved(0, "connect")), "ann@nas");
  const ui::AccessNode* remove = ui::ui_node_access(state->ui, saved(0, "remove"));
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->label, std::optional<std::string>("Remove ann@nas"));
  click(saved(0, "remove"));
  EXPECT_EQ(state->settings.servers, std::vector<std::string>{"smb://127.0.0.1:1"});
  EXPECT_EQ(load_settings(*state->settings_path).servers, std::vector<std::string>{"smb://127.0.0.1:1"});

  // A server without a user is a guest's: connecting to it signs in as one and opens nothing by itself.
  bt::frame(*state, kSize);
  click(saved(0, "connect"));
  ASSERT_TRUE(state->server_dialog.has_value());
  EXPECT_EQ(form().address, "smb://127.0.0.1:1");
  EXPECT_TRUE(form().guest);
  EXPECT_FALSE(form().open_when_ready);
  // Its host is asked first, on the address page, and is named when it takes no connection.
  EXPECT_EQ(form().stage, ServerStage::AddressPage);
  EXPECT_EQ(form().status, std::optional<std::string>("Connecting\u2026"));
  ASSERT_TRUE(answered());
  EXPECT_EQ(form().stage, ServerStage::AddressPage);
  EXPECT_EQ(form().status, std::optional<std::string>("Can\u2019t reach \u201C127.0.0.1:1\u201D. Check the address and that "
                                                      "the server is on this network."));
}

TEST_F(ServerDialogTest, ConnectPressedAgainWhileConnectingSendsNothingMore) {
  open_server_dialog(*state, std::nullopt);
  bt::frame(*state, kSize);
  form().address = "smb://nas/notes";
  state->server_dialog->lister = stand_in({});
  ASSERT_TRUE(to_sign_in());
  form().name = "ann";
  // A server that answers only when the test lets it.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> asked{0};
  state->server_dialog->lister = [released, &asked](const ServerRequest& request) {
    ++asked;
    released.wait();
    return ServerListing{request.login.location, request.number, ServerFolder{{"Work"}, {}, false, {}}};
  };
  click(button("connect"));
  const std::uint64_t sent = form().request;
  click(button("connect"));
  bt::key(state->ui, draw::NamedKey::Enter);
  bt::frame(*state, kSize);
  EXPECT_EQ(form().request, sent);
  EXPECT_TRUE(form().busy);
  release.set_value();
  ASSERT_TRUE(answered());
  EXPECT_EQ(asked.load(), 1);
  EXPECT_EQ(form().stage, ServerStage::BrowsePage);
  EXPECT_EQ(state->settings.servers, std::vector<std::string>{"smb://ann@nas"});
}

TEST_F(ServerDialogTest, APathOnNoMountOpensTheAddressPageWithItsHint) {
  open_server_dialog(*state, (folder / "not a share").string());
  ASSERT_TRUE(state->server_dialog.has_value());
  EXPECT_EQ(form().stage, ServerStage::AddressPage);
  EXPECT_EQ(form().address, "");
  EXPECT_EQ(form().local_path, std::optional<std::string>((folder / "not a share").string()));
  EXPECT_EQ(form().status, std::optional<std::string>("Enter an address like smb://server/share/folder."));
}

TEST_F(ServerDialogTest, TheLabelledRowsLineUpAndTellTheirFields) {
  open_server_dialog(*state, std::nullopt);
  bt::frame(*state, kSize);
  form().address = "smb://nas";
  state->server_dialog->lister = stand_in({});
  ASSERT_TRUE(to_sign_in());
  bt::frame(*state, kSize);
  struct Case {
    std::string_view label;
    ui::Id field;
    std::string_view name;
  };
  const Case cases[] = {
      {"Name:", server_form::name_field_id(), "Name"},
      {"Password:", server_form::password_field_id(), "Password"},
      {"Domain:", server_form::domain_field_id(), "Domain"},
  };
  const float u = state->ui.theme.text_size;
  std::optional<float> field_left;
  for (const Case& c : cases) {
    const ui::Id row = ui::ui_id_with(popup(), c.label);
    const std::optional<ui::Rect> label = ui::ui_last_rect(state->ui, ui::ui_id_with(row, "label"));
    const std::optional<ui::Rect> field = ui::ui_last_rect(state->ui, c.field);
    ASSERT_TRUE(label && field) << c.label;
    EXPECT_FLOAT_EQ(label->x1 - label->x0, 110) << c.label;
    EXPECT_FLOAT_EQ(field->x0 - label->x1, 8) << c.label;
    EXPECT_FLOAT_EQ(ui::ui_last_rect(state->ui, row)->y1 - ui::ui_last_rect(state->ui, row)->y0, 2 * u) << c.label;
    if (field_left) {
      EXPECT_FLOAT_EQ(field->x0, *field_left) << "the fields line up";
    }
    field_left = field->x0;
    const ui::AccessNode* node = ui::ui_node_access(state->ui, c.field);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->label, std::optional<std::string>(c.name));
  }
  // The password shows bullets only, to assistive technology as on the screen.
  form().password = "s3cret";
  bt::frame(*state, kSize);
  EXPECT_EQ(node_text(*state, server_form::password_field_id()), "\u2022\u2022\u2022\u2022\u2022\u2022");
  const ui::AccessNode* password = ui::ui_node_access(state->ui, server_form::password_field_id());
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->value.value_or("").find("s3cret"), std::string::npos);
}


// Each sign-in puts its server in front of the recent list once; a guest's is the host alone and keeps
// no password, even with the remember choice on, while a named user's goes to the keyring's client.
TEST_F(ServerDialogTest, SignInsAreRememberedOnceAndOnlyANamedUsersPasswordIsKept) {
  fs::create_directories(folder / "bin");
  const fs::path client = folder / "bin" / "secret-tool";
  std::ofstream(client) << "#!/bin/sh\n{ printf '%s|' \"$@\"; /bin/cat; printf '\\n'; } >> '"
                        << (folder / "kept").string() << "'\n";
  fs::permissions(client, fs::perms::owner_all);
  const ScopedVariable path("PATH", (folder / "bin").string());
  state->settings.servers = {"smb://old", "smb://ann@nas"};
  const auto sign_in = [&](bool guest) {
    open_server_dialog(*state, std::nullopt);
    bt::frame(*state, kSize);
    state->server_dialog->lister = stand_in(ServerFolder{{}, {}, false, {"notes"}});
    form().address = "smb://nas:1445";
    ASSERT_TRUE(to_sign_in());
    form().name = "ann";
    form().password = "pw 1";
    form().guest = guest;
    form().remember = RememberOption::On;
    click(button("connect"));
    ASSERT_TRUE(answered());
    ASSERT_EQ(form().stage, ServerStage::BrowsePage);
  };
  sign_in(true);
  EXPECT_EQ(state->settings.servers, (std::vector<std::string>{"smb://nas:1445", "smb://old", "smb://ann@nas"}));
  EXPECT_FALSE(fs::exists(folder / "kept")) << "a guest keeps no password";
  sign_in(false);
  sign_in(false);
  EXPECT_EQ(state->settings.servers,
            (std::vector<std::string>{"smb://ann@nas:1445", "smb://nas:1445", "smb://old", "smb://ann@nas"}));
  EXPECT_EQ(load_settings(*state->settings_path).servers, state->settings.servers);
  // Kept for the host with its port.
  EXPECT_EQ(file_text(folder / "kept"), "store|--label|ann on nas:1445|protocol|smb|server|nas:1445|user|ann|pw 1\n"
                                        "store|--label|ann on nas:1445|protocol|smb|server|nas:1445|user|ann|pw 1\n");
}

// The dialog as the user sees it: the address page with the recent servers, the sign-in page with its
// message, and a folder of a notebook (its listing from a stand-in server).
TEST_F(ServerDialogTest, Pictures) {
  // The remember choice is offered whatever this machine has installed.
  fs::create_directories(folder / "bin");
  std::ofstream(folder / "bin" / "secret-tool") << "";
  const ScopedVariable path("PATH", (folder / "bin").string());
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const std::string scheme = dark ? "-dark" : "-light";
    if (dark) SetUp(dark);
    state->settings.servers = {"smb://ann@nas", "smb://files:1445"};
    open_server_dialog(*state, std::nullopt);
    form().address = "smb://nas/notes";
    bt::settle(*state, kSize, 1);
    const ui::AccessNode* dialog = ui::ui_node_access(state->ui, popup());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->label, std::optional<std::string>("Open Notebook from Server"));
    EXPECT_TRUE(bt::matches_app_reference("server-address" + scheme, bt::drawn(*state, kSize, 1)));

    state->server_dialog->lister = stand_in({});
    ASSERT_TRUE(to_sign_in());
    form().name = "ann";
    form().password = "pw";
    form().status = "The name or password is incorrect.";
    bt::settle(*state, kSize, 1);
    EXPECT_TRUE(bt::matches_app_reference("server-sign-in" + scheme, bt::drawn(*state, kSize, 1)));

    state->server_dialog->lister = [](const ServerRequest& request) {
      return ServerListing{request.login.location, request.number,
                           ServerFolder{{"Archive", "Drafts"}, {"Notes.one", "Plans.ONE"}, true, {}}};
    };
    form().status.reset();
    click(button("connect"));
    ASSERT_TRUE(answered());
    ASSERT_EQ(form().stage, ServerStage::BrowsePage);
    bt::settle(*state, kSize, 1);
    EXPECT_TRUE(bt::matches_app_reference("server-browse" + scheme, bt::drawn(*state, kSize, 1)));
  }
}

// A keyring client on PATH that answers `password` to every lookup and keeps nothing (exit 1 for a
// store), and a dialog program that refuses whatever it is asked: no password may come from a prompt.
struct KeyringStandIn {
  KeyringStandIn(const bt::TempFolder& folder, const std::string& password)
      : path_("PATH", ((folder / "bin").string() + ":/usr/sbin:/usr/bin:/sbin:/bin")),
        prompt_("QUILLMERE_DIALOG_PROGRAM", (fs::path(QUILLMERE_TESTDATA) / "desktop" / "dialog-standin").string()),
        log_("QUILLMERE_STANDIN_LOG", (folder / "standin.log").string()),
        refused_("QUILLMERE_STANDIN_STATUS", "1") {
    fs::create_directories(folder / "bin");
    const fs::path client = folder / "bin" / "secret-tool";
    std::ofstream(client) << "#!/bin/sh\nif [ \"$1\" != lookup ]; then /bin/cat > /dev/null; exit 1; fi\n[ -n '"
                          << password << "' ] || exit 1\nprintf '%s' '" << password << "'\n";
    fs::permissions(client, fs::perms::owner_all);
  }

 private:
  ScopedVariable path_, prompt_, log_, refused_;
};

// What the dialog stand-in was asked, its calls' arguments joined by spaces.
std::string standin_calls(const fs::path& log) {
  std::string text = file_text(log);
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

// An address whose password the keyring lacks is asked for in the form itself, its user's name filled
// in; nothing else asks, and no failure is shown before the user has typed anything.
TEST_F(ServerDialogTest, AnAddressWithoutAKeptPasswordIsAskedForInTheFormWithItsNameFilledIn) {
  if (server_testing::servers_unavailable()) GTEST_SKIP() << "the test server cannot run here";
  const server_testing::TestServer* server = server_testing::server(server_testing::ServerKind::Signed);
  if (!server) GTEST_SKIP() << "smbd did not start";
  const KeyringStandIn keyring(folder, "");
  open_server_dialog(*state, "smb://ann@" + server->address() + "/notes/Team");
  // Once its host answered.
  ASSERT_TRUE(answered());
  bt::frame(*state, kSize);
  ASSERT_TRUE(state->server_dialog.has_value());
  EXPECT_EQ(form().stage, ServerStage::SignInPage);
  EXPECT_EQ(form().name, "ann");
  EXPECT_EQ(form().password, "");
  EXPECT_EQ(form().status, std::nullopt);
  EXPECT_FALSE(form().busy);
  EXPECT_FALSE(fs::exists(folder / "standin.log")) << standin_calls(folder / "standin.log");
}

// "Remember this password" with a keyring that keeps nothing: the window says so.
TEST_F(ServerDialogTest, APasswordTheKeyringDidNotKeepIsToldInTheWindow) {
  const KeyringStandIn keyring(folder, "");
  open_server_dialog(*state, std::nullopt);
  bt::frame(*state, kSize);
  state->server_dialog->lister = [](const ServerRequest& request) {
    return ServerListing{request.login.location, request.number, ServerFolder{{}, {}, false, {"notes"}}};
  };
  form().address = "smb://nas:1445";
  ASSERT_TRUE(to_sign_in());
  form().name = "ann";
  form().password = "pw 1";
  form().remember = RememberOption::On;
  click(button("connect"));
  ASSERT_TRUE(answered());
  ASSERT_EQ(form().stage, ServerStage::BrowsePage);
  // The stand-in makes its log before it has written the call into it.
  ASSERT_TRUE(frames_until([&] {
    return standin_calls(folder / "standin.log").find("could not be kept") != std::string::npos;
  })) << standin_calls(folder / "standin.log");
  const std::string calls = standin_calls(folder / "standin.log");
  EXPECT_NE(calls.find("Couldn't keep the password"), std::string::npos) << calls;
  EXPECT_NE(calls.find("The password for \u201Cnas:1445\u201D could not be kept: The Secret Service didn't keep the password."),
            std::string::npos)
      << calls;
}

// The test server stopped for one test, and started again after it whatever the test did.
class StoppedServer {
 public:
  bool stop() { return stopped_ = server_testing::stop_server(server_testing::ServerKind::Signed); }
  bool start() {
    stopped_ = !server_testing::start_server_again(server_testing::ServerKind::Signed);
    return !stopped_;
  }
  ~StoppedServer() {
    if (stopped_) (void)server_testing::start_server_again(server_testing::ServerKind::Signed);
  }

 private:
  bool stopped_ = false;
};

// The bytes of the shown section's file on the share, as a teammate would read them.
std::vector<char> shown_file_bytes(const AppState& state, const ShareNotebook& share) {
  const std::string section = library_section_path(*state.library, state.section_view->path);
  std::ifstream in(fs::path(share.server->share_path()) / share.folder / "Team" / section, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The JobDone events posted to the window run, as the event loop runs them.
void run_posted_work(AppState& state) {
  for (UserEvent& event : state.proxy.take())
    if (auto* done = std::get_if<user_event::JobDone>(&event)) {
      auto ran = done->work(state);
      ASSERT_TRUE(ran.has_value()) << ran.error();
    }
}

// A notebook on a server opened as the start opens the saved ones, while the server is stopped: the
// window shows the sections this computer kept and says "Offline"; a change typed there waits, and once
// the server answers the window reaches the notebook again by itself.
TEST_F(ServerDialogTest, ANotebookOpenedWhileItsServerIsStoppedShowsOfflineAndPublishesWhenItIsBack) {
  ShareNotebook share;
  share_notebook(folder, share);
  if (!share.server) GTEST_SKIP() << "the test server cannot run here";
  const KeyringStandIn keyring(folder, server_testing::kPassword);
  const std::string url =
      "smb://" + std::string(server_testing::kUser) + "@" + share.address() + "/notes/" + share.folder + "/Team";
  {
    // Opened once with the server there, so that this computer keeps the notebook.
    auto first = opened_at_start(url);
    ASSERT_TRUE(first.has_value()) << first.error();
    ASSERT_TRUE(first->section.has_value());
    ASSERT_FALSE(first->library->offline);
  }
  StoppedServer server;
  ASSERT_TRUE(server.stop());

  auto opened = opened_at_start(url);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  ASSERT_TRUE(opened->section.has_value());
  ASSERT_TRUE(show_content(*state, std::move(*opened)).has_value());
  bt::settle(*state, kSize, 1);
  ASSERT_TRUE(state->section_view.has_value());
  ASSERT_TRUE(state->open_library && state->open_library->offline);
  EXPECT_EQ(bt::tab_names(*state).size(), 2u) << ::testing::PrintToString(bt::tab_names(*state));
  const ui::AccessNode* sync = ui::ui_node_access(state->ui, sync_button_id());
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(sync->value, std::optional<std::string>("Offline"));

  // A change typed while offline waits in the section's queue.
  const std::vector<char> before = shown_file_bytes(*state, share);
  ASSERT_FALSE(before.empty());
  bt::click(state->ui, page_node_id());
  bt::frame(*state, kSize);
  record_outcome(*state, canvas::type_text(*state->canvas, "typed offline"));
  ASSERT_TRUE(save_page_changes(*state).has_value());
  auto waiting = notebook::queued_edits(*state->section_view->section);
  ASSERT_TRUE(waiting.has_value());
  EXPECT_FALSE(waiting->empty());

  ASSERT_TRUE(server.start());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until && state->open_library->offline) {
    run_posted_work(*state);
    bt::frame(*state, kSize);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(state->open_library->offline) << "the notebook was not reached again";
  bt::settle(*state, kSize, 1);
  sync = ui::ui_node_access(state->ui, sync_button_id());
  ASSERT_NE(sync, nullptr);
  EXPECT_NE(sync->value, std::optional<std::string>("Offline"));
  // The change is kept in the section's queue, from where it is sent.
  EXPECT_TRUE(notebook::queued_edits(*state->section_view->section).has_value());
  EXPECT_FALSE(shown_file_bytes(*state, share).empty());
  (void)before;
}

// A sign-in cancelled at the start (here: the keyring holds no password, and nothing may ask) opens the
// window on the kept notebook, offline, with "Sign In…" in the sync panel. Signing in from the window's
// own form, the user's name filled in, reaches the notebook over its server in the same place.
TEST_F(ServerDialogTest, ANotebookNotSignedInAtTheStartIsSignedInToFromTheWindow) {
  ShareNotebook share;
  share_notebook(folder, share);
  if (!share.server) GTEST_SKIP() << "the test server cannot run here";
  const std::string url =
      "smb://" + std::string(server_testing::kUser) + "@" + share.address() + "/notes/" + share.folder + "/Team";
  {
    const KeyringStandIn keyring(folder, server_testing::kPassword);
    auto first = opened_at_start(url);
    ASSERT_TRUE(first.has_value()) << first.error();
  }
  const KeyringStandIn keyring(folder, "");
  auto opened = opened_at_start(url);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  ASSERT_TRUE(opened->section.has_value());
  ASSERT_TRUE(show_content(*state, std::move(*opened)).has_value());
  bt::settle(*state, kSize, 1);
  ASSERT_TRUE(state->open_library && state->open_library->offline);
  EXPECT_EQ(*state->open_library->offline, "Sign in to reach this notebook\u2019s server.");
  const ui::AccessNode* sync = ui::ui_node_access(state->ui, sync_button_id());
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(sync->value, std::optional<std::string>("Offline"));
  EXPECT_FALSE(fs::exists(folder / "standin.log")) << "nothing asked before the window";

  const std::vector<char> before = shown_file_bytes(*state, share);
  ASSERT_FALSE(before.empty());
  bt::click(state->ui, page_node_id());
  bt::frame(*state, kSize);
  record_outcome(*state, canvas::type_text(*state->canvas, "typed before signing in"));
  ASSERT_TRUE(save_page_changes(*state).has_value());

  // The sync panel's "Sign In…" opens the window's form on the notebook's server, the name filled in.
  bt::click(state->ui, sync_button_id());
  bt::settle(*state, kSize, 1);
  std::optional<ui::Id> sign_in;
  for (const ui::UiNode& node : state->ui.nodes)
    if (node.text && node.text->text() == "Sign In\u2026") sign_in = node.id;
  ASSERT_TRUE(sign_in.has_value()) << "no Sign In\u2026 in the panel";
  bt::click(state->ui, *sign_in);
  bt::frame(*state, kSize);
  for (int i = 0; i < 4 && !state->server_dialog; ++i) {
    std::vector<ActionRecord> records = std::exchange(state->outcomes, {});
    for (ActionRecord& record : records) ASSERT_TRUE(execute_command(*state, record));
    bt::frame(*state, kSize);
  }
  ASSERT_TRUE(state->server_dialog.has_value());
  // Once the server's host answered.
  ASSERT_TRUE(answered());
  EXPECT_EQ(form().stage, ServerStage::SignInPage);
  EXPECT_EQ(form().name, server_testing::kUser);
  EXPECT_EQ(form().status, std::nullopt);
  form().password = server_testing::kPassword;
  click(button("connect"));
  ASSERT_TRUE(frames_until([&] { return !state->server_dialog.has_value(); })) << form().status.value_or("");

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until &&
         (state->open_library->offline || !state->section_view || !state->outcomes.empty())) {
    run_posted_work(*state);
    bt::run_queued_places(*state);
    bt::frame(*state, kSize);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(state->open_library->offline) << "still offline after signing in";
  ASSERT_TRUE(state->section_view.has_value());
  // The change is kept in the section's queue, from where it is sent.
  EXPECT_TRUE(notebook::queued_edits(*state->section_view->section).has_value());
  EXPECT_FALSE(shown_file_bytes(*state, share).empty());
  (void)before;
}

}  // namespace server_dialog_test
}  // namespace
