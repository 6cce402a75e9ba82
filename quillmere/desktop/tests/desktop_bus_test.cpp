// The desktop's answers over a session bus of the tests' own, with a small portal on it; and the
// defaults when there is no bus, no portal, or no answer.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <condition_variable>
#include <fstream>

#include "quillmere/desktop/appearance.hpp"
#include "quillmere/desktop/desktop_start.hpp"
#include "quillmere/desktop/desktop_watch.hpp"
#include "quillmere/desktop/tests/private_bus.hpp"

namespace {
namespace desktop_bus_test {

using namespace std::chrono_literals;
using quillmere::AppearanceChange;
using quillmere::SessionBus;
using quillmere::desktop_testing::environment;
using quillmere::desktop_testing::FakePortal;
using quillmere::desktop_testing::PortalSetting;
using quillmere::desktop_testing::PrivateBus;

// A connection to the tests' bus; a failure to connect fails the test with the bus's message.
SessionBus connect(const quillmere::EnvLookup& env) {
  auto bus = SessionBus::open(env, quillmere::kDesktopBusTimeout);
  if (!bus) throw std::runtime_error(bus.error());
  return std::move(*bus);
}

const std::vector<std::string> kKdeButtons = {"minimize", "maximize", "close"};
const std::vector<std::string> kOtherButtons = {"close"};

TEST(NoSessionBus, EveryAnswerIsTheDefault) {
  const auto folder = quillmere::desktop_testing::make_temporary_folder();
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
  };
  const std::vector<Case> cases = {
      {"no address at all", {}},
      {"an address with nothing there", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "bus").string()}}},
      {"a runtime folder without a bus", {{"XDG_RUNTIME_DIR", folder.string()}}},
      {"a malformed address", {{"DBUS_SESSION_BUS_ADDRESS", "nonsense"}}},
  };
  for (const Case& c : cases) {
    const auto env = environment(c.env);
    const auto started = std::chrono::steady_clock::now();
    const auto bus = SessionBus::open(env, quillmere::kDesktopBusTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.name;
    ASSERT_FALSE(bus.has_value()) << c.name;
    EXPECT_TRUE(bus.error().starts_with("No session bus")) << c.name << ": " << bus.error();
  }
  EXPECT_FALSE(quillmere::desktop_prefers_dark(nullptr, environment({})));
  EXPECT_TRUE(quillmere::desktop_prefers_dark(nullptr, environment({{"GTK_THEME", "Adwaita:dark"}})));
  EXPECT_EQ(quillmere::read_title_button_list(nullptr, true), kKdeButtons);
  EXPECT_EQ(quillmere::read_title_button_list(nullptr, false), kOtherButtons);
  std::filesystem::remove_all(folder);
}

TEST(NoSessionBus, ASocketThatNeverAnswersCostsOnlyTheTimeOut) {
  const auto folder = quillmere::desktop_testing::make_temporary_folder();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / "bus").string();
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  const auto started = std::chrono::steady_clock::now();
  const auto bus = SessionBus::open(environment({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path}}), 300ms);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(bus.has_value());
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 3s);
  ::close(listener);
  std::filesystem::remove_all(folder);
}

TEST(Portal, DarkFromTheColourSchemeElseTheGtkThemeName) {
  struct Case {
    std::string name;
    std::vector<PortalSetting> settings;
    std::map<std::string, std::string> env;
    bool read_one;
    bool dark;
  };
  const std::vector<Case> cases = {
      {"prefers dark", {{"org.freedesktop.appearance", "color-scheme", 1u}}, {}, true, true},
      {"prefers light over a dark GTK_THEME",
       {{"org.freedesktop.appearance", "color-scheme", 2u}},
       {{"GTK_THEME", "Adwaita:dark"}},
       true,
       false},
      {"no preference: GTK_THEME",
       {{"org.freedesktop.appearance", "color-scheme", 0u}},
       {{"GTK_THEME", "Adwaita:dark"}},
       true,
       true},
      {"GTK_THEME before the portal's theme name",
       {{"org.gnome.desktop.interface", "gtk-theme", std::string("Adwaita-dark")}},
       {{"GTK_THEME", "Adwaita"}},
       true,
       false},
      {"the portal's theme name",
       {{"org.freedesktop.appearance", "color-scheme", 0u},
        {"org.gnome.desktop.interface", "gtk-theme", std::string("Adwaita-dark")}},
       {},
       true,
       true},
      {"an unknown scheme value is no preference",
       {{"org.freedesktop.appearance", "color-scheme", 7u}},
       {},
       true,
       false},
      {"a scheme of the wrong type is ignored",
       {{"org.freedesktop.appearance", "color-scheme", std::string("dark")}},
       {},
       true,
       false},
      {"nothing set", {}, {}, true, false},
      {"an older portal's Read", {{"org.freedesktop.appearance", "color-scheme", 1u}}, {}, false, true},
      {"an older portal's theme name",
       {{"org.gnome.desktop.interface", "gtk-theme", std::string("Yaru:dark")}},
       {},
       false,
       true},
  };
  for (const Case& c : cases) {
    const PrivateBus daemon;
    const FakePortal portal(daemon.address(), c.settings, c.read_one);
    const auto env = daemon.env(c.env);
    SessionBus bus = connect(env);
    EXPECT_EQ(quillmere::desktop_prefers_dark(&bus, env), c.dark) << c.name;
  }
}

TEST(Portal, SettingsReadBackWithTheirTypesAndFailuresNamed) {
  const PrivateBus daemon;
  const FakePortal portal(daemon.address(), {{"org.freedesktop.appearance", "color-scheme", 1u},
                                             {"org.gnome.desktop.interface", "gtk-theme", std::string("Adwaita")}});
  SessionBus bus = connect(daemon.env());
  EXPECT_EQ(quillmere::read_portal_setting(bus, "org.freedesktop.appearance", "color-scheme"),
            quillmere::PortalValue(1u));
  EXPECT_EQ(quillmere::read_portal_setting(bus, "org.gnome.desktop.interface", "gtk-theme"),
            quillmere::PortalValue(std::string("Adwaita")));
  const auto missing = quillmere::read_portal_setting(bus, "org.freedesktop.appearance", "contrast");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "org.freedesktop.appearance contrast: Requested setting not found");
}

TEST(Portal, ABusWithoutAPortalGivesTheDefaults) {
  const PrivateBus daemon;
  const auto env = daemon.env();
  SessionBus bus = connect(env);
  EXPECT_FALSE(quillmere::desktop_prefers_dark(&bus, env));
  EXPECT_EQ(quillmere::read_title_button_list(&bus, true), kKdeButtons);
  EXPECT_EQ(quillmere::read_title_button_list(&bus, false), kOtherButtons);
  EXPECT_FALSE(quillmere::kwin_border_width(bus, env).has_value());
  const auto failed = quillmere::read_portal_setting(bus, "org.freedesktop.appearance", "color-scheme");
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().starts_with("org.freedesktop.appearance color-scheme: ")) << failed.error();
}

TEST(Portal, TitleButtonsFromTheLayoutEvenWhereItShowsNone) {
  struct Case {
    std::string layout;
    bool kde;
    std::vector<std::string> buttons;
  };
  const std::vector<Case> cases = {
      {"appmenu:minimize,maximize,close", false, {"minimize", "maximize", "close"}},
      {"close:", true, {"close"}},
      {"appmenu:", false, {}},
  };
  for (const Case& c : cases) {
    const PrivateBus daemon;
    const FakePortal portal(daemon.address(), {{"org.gnome.desktop.wm.preferences", "button-layout", c.layout}});
    SessionBus bus = connect(daemon.env());
    EXPECT_EQ(quillmere::read_title_button_list(&bus, c.kde), c.buttons) << c.layout;
  }
}

// What a listener's poster was handed, waited for with a time limit.
class Received {
 public:
  // The poster's answer from the next call on: false ends the listener.
  void answer(bool keep_going) {
    const std::lock_guard lock(mutex_);
    keep_going_ = keep_going;
  }
  bool post(AppearanceChange change) {
    const std::lock_guard lock(mutex_);
    changes_.push_back(change);
    changed_.notify_all();
    return keep_going_;
  }
  // The changes once there are `count` of them, or what came within two seconds.
  std::vector<AppearanceChange> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 2s, [&] { return changes_.size() >= count; });
    return changes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<AppearanceChange> changes_;
  bool keep_going_ = true;
};

// The appearance listener on the connection, posting into `received`.
quillmere::DesktopWatch listen(SessionBus bus, Received& received) {
  auto watch = quillmere::watch_desktop_appearance(
      std::move(bus), [&received](AppearanceChange change) { return received.post(change); });
  if (!watch) throw std::runtime_error(watch.error());
  return std::move(*watch);
}

TEST(AppearanceWatch, PostsTheChangesThatAlterTheAppearanceInOrder) {
  const PrivateBus daemon;
  FakePortal portal(daemon.address(), {});
  Received received;
  quillmere::DesktopWatch watch = listen(connect(daemon.env()), received);
  portal.emit_setting_changed("org.freedesktop.appearance", "color-scheme", 1u);
  portal.emit_setting_changed("org.gnome.desktop.interface", "clock-format", std::string("24h"));
  portal.emit_setting_changed("org.gnome.desktop.wm.preferences", "button-layout", std::string(":close"));
  portal.emit_setting_changed("org.gnome.desktop.interface", "font-name", std::string("Cantarell 11"));
  const std::vector<AppearanceChange> expected = {AppearanceChange::ColorScheme, AppearanceChange::ButtonLayout,
                                                  AppearanceChange::Font};
  EXPECT_EQ(received.wait_for(3), expected);
  EXPECT_FALSE(watch.finished());
  const auto started = std::chrono::steady_clock::now();
  watch.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  // Nothing reaches the poster once the listener has stopped.
  portal.emit_setting_changed("org.freedesktop.appearance", "color-scheme", 2u);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(received.wait_for(3), expected);
}

TEST(AppearanceWatch, EndsWhenThePosterSaysTheLoopHasGone) {
  const PrivateBus daemon;
  FakePortal portal(daemon.address(), {});
  Received received;
  received.answer(false);
  quillmere::DesktopWatch watch = listen(connect(daemon.env()), received);
  portal.emit_setting_changed("org.freedesktop.appearance", "color-scheme", 1u);
  portal.emit_setting_changed("org.freedesktop.appearance", "color-scheme", 0u);
  EXPECT_EQ(received.wait_for(1).size(), 1u);
  for (int i = 0; i < 200 && !watch.finished(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(watch.finished());
  EXPECT_EQ(received.wait_for(2).size(), 1u);
}

TEST(AppearanceWatch, EndsWhenTheBusGoes) {
  std::optional<PrivateBus> daemon(std::in_place);
  Received received;
  quillmere::DesktopWatch watch = listen(connect(daemon->env()), received);
  daemon.reset();
  for (int i = 0; i < 300 && !watch.finished(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(watch.finished());
}

TEST(KWin, BorderWidthFromItsConfigurationWhileItRuns) {
  const PrivateBus daemon;
  struct Case {
    std::string name;
    std::optional<std::string> kwinrc;  // none: no file
    std::optional<float> width;
  };
  const std::vector<Case> cases = {
      {"no file: the normal size", std::nullopt, 4.0f},
      {"no decoration group", "[Windows]\nBorderlessMaximizedWindows=true\n", 4.0f},
      {"a large border", "[org.kde.kdecoration2]\nBorderSize=Large\nlibrary=org.kde.breeze\n", 6.0f},
      {"no border", "[org.kde.kdecoration2]\nBorderSize=None\n", 0.0f},
      {"an unknown size", "[org.kde.kdecoration2]\nBorderSize=Enormous\n", std::nullopt},
  };
  const FakePortal kwin(daemon.address(), {}, true, {"org.kde.KWin"});
  for (const Case& c : cases) {
    const auto config = daemon.folder() / "config";
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(config);
    if (c.kwinrc) std::ofstream(config / "kwinrc") << *c.kwinrc;
    const auto env = daemon.env({{"XDG_CONFIG_HOME", config.string()}});
    SessionBus bus = connect(env);
    EXPECT_EQ(quillmere::kwin_border_width(bus, env), c.width) << c.name;
  }
}

TEST(KWin, ReloadsArePosted) {
  const PrivateBus daemon;
  FakePortal kwin(daemon.address(), {}, true, {"org.kde.KWin"});
  SessionBus bus = connect(daemon.env());
  Received received;
  auto watch =
      quillmere::watch_kwin_reload(std::move(bus), [&] { return received.post(AppearanceChange::ColorScheme); });
  ASSERT_TRUE(watch.has_value()) << watch.error();
  kwin.emit_kwin_reload();
  kwin.emit_kwin_reload();
  EXPECT_EQ(received.wait_for(2).size(), 2u);
}

TEST(DesktopListeners, WhatStartsOnWhichDesktop) {
  const PrivateBus daemon;
  FakePortal desktop(daemon.address(), {}, true, {"org.freedesktop.portal.Desktop", "org.kde.KWin"});
  struct Case {
    std::string name;
    bool wayland;
    bool kde;
    bool bus;
    bool draws_own_frame;
    float border;
  };
  const std::vector<Case> cases = {
      {"Wayland elsewhere than KDE", true, false, true, true, 0},
      {"Wayland on KDE", true, true, true, false, 4},
      {"X11 on KDE", false, true, true, false, 4},
      {"X11 elsewhere", false, false, true, false, 0},
      {"KDE without a bus", true, true, false, false, 0},
      {"Wayland without a bus", true, false, false, true, 0},
  };
  for (const Case& c : cases) {
    const auto config = daemon.folder() / "empty-config";
    std::filesystem::create_directories(config);
    const auto env = c.bus ? daemon.env({{"XDG_CONFIG_HOME", config.string()}})
                           : environment({{"XDG_CONFIG_HOME", config.string()}});
    Received received;
    auto listeners = quillmere::start_desktop_listeners(
        c.wayland, c.kde, env, [&](AppearanceChange change) { return received.post(change); },
        [&] { return received.post(AppearanceChange::Font); });
    EXPECT_EQ(listeners.draws_own_frame, c.draws_own_frame) << c.name;
    EXPECT_EQ(listeners.kwin_border_size, c.border) << c.name;
    EXPECT_EQ(listeners.appearance.has_value(), c.bus) << c.name;
    EXPECT_EQ(listeners.kwin_reload.has_value(), c.bus && c.kde) << c.name;
    if (!c.bus) continue;
    desktop.emit_setting_changed("org.freedesktop.appearance", "color-scheme", 1u);
    std::vector<AppearanceChange> expected = {AppearanceChange::ColorScheme};
    if (c.kde) {
      EXPECT_EQ(received.wait_for(1), expected) << c.name;  // the order of the two signals stays
      desktop.emit_kwin_reload();
      expected.push_back(AppearanceChange::Font);
    }
    EXPECT_EQ(received.wait_for(expected.size()), expected) << c.name;
    quillmere::shutdown_desktop_helpers(listeners);
    desktop.emit_setting_changed("org.freedesktop.appearance", "color-scheme", 2u);
    desktop.emit_kwin_reload();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(received.wait_for(expected.size()), expected) << c.name << ": posted after the shut-down";
  }
}

TEST(WindowInset, OwnFrameOrKWinsBorderInWholePixels) {
  struct Case {
    bool draws_own_frame;
    float border;
    float scale;
    float inset;
  };
  const std::vector<Case> cases = {
      {true, 4, 1, 15},        {true, 0, 2, 15},     {false, 4, 1, 4}, {false, 4, 1.5f, 4},
      {false, 3, 1.25f, 3.2f}, {false, 0, 1.25f, 0}, {false, 4, 0, 4},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(quillmere::window_inset(c.draws_own_frame, c.border, c.scale), c.inset)
        << c.draws_own_frame << " " << c.border << " " << c.scale;
}

}  // namespace desktop_bus_test
}  // namespace
