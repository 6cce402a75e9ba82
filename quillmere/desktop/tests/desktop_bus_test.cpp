// The desktop's answers over a session bus of the tests' own, with a small portal, KWin and file
// manager on it; and the defaults when there is no bus, no portal, or no answer.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <condition_variable>
#include <fstream>

#include "quillmere/desktop/appearance.hpp"
#include "quillmere/desktop/desktop_services.hpp"
#include "quillmere/desktop/desktop_start.hpp"
#include "quillmere/desktop/desktop_watch.hpp"
#include "quillmere/desktop/tests/private_bus.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace desktop_bus_test {

using namespace std::chrono_literals;
using quillmere::DesktopKind;
using quillmere::SessionBus;
using quillmere::desktop_testing::environment;
using quillmere::desktop_testing::FakePortal;
using quillmere::desktop_testing::PortalSetting;
using quillmere::desktop_testing::PrivateBus;
using quillmere::desktop_testing::ReadOne;

// A connection to the tests' bus; a failure to connect fails the test with the bus's message.
SessionBus connect(const quillmere::EnvLookup& env) {
  auto bus = SessionBus::open(env, quillmere::kDesktopBusTimeout);
  if (!bus) throw std::runtime_error(bus.error());
  return std::move(*bus);
}

const std::vector<std::string> kThreeButtons = {"minimize", "maximize", "close"};
const std::vector<std::string> kGnomeButtons = {"close"};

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
  EXPECT_FALSE(quillmere::desktop_prefers_dark(nullptr, environment({{"GTK_THEME", "Adwaita-dark"}})));
  EXPECT_EQ(quillmere::read_button_layout(nullptr, DesktopKind::Kde), kThreeButtons);
  EXPECT_EQ(quillmere::read_button_layout(nullptr, DesktopKind::Other), kThreeButtons);
  EXPECT_EQ(quillmere::read_button_layout(nullptr, DesktopKind::Gnome), kGnomeButtons);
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
    ReadOne read_one;
    bool dark;
  };
  const std::vector<Case> cases = {
      {"prefers dark", {{"org.freedesktop.appearance", "color-scheme", 1u}}, {}, ReadOne::Answers, true},
      {"prefers light over a dark GTK_THEME",
       {{"org.freedesktop.appearance", "color-scheme", 2u}},
       {{"GTK_THEME", "Adwaita:dark"}},
       ReadOne::Answers,
       false},
      {"no preference: GTK_THEME",
       {{"org.freedesktop.appearance", "color-scheme", 0u}},
       {{"GTK_THEME", "Adwaita:dark"}},
       ReadOne::Answers,
       true},
      {"a theme name without the colon is not the dark variant",
       {{"org.freedesktop.appearance", "color-scheme", 0u}},
       {{"GTK_THEME", "Adwaita-dark"}},
       ReadOne::Answers,
       false},
      {"the portal's theme name is not asked",
       {{"org.gnome.desktop.interface", "gtk-theme", std::string("Adwaita:dark")}},
       {},
       ReadOne::Answers,
       false},
      {"an unknown scheme value is no preference",
       {{"org.freedesktop.appearance", "color-scheme", 7u}},
       {},
       ReadOne::Answers,
       false},
      {"a scheme of the wrong type is ignored",
       {{"org.freedesktop.appearance", "color-scheme", std::string("dark")}},
       {{"GTK_THEME", "Adwaita:dark"}},
       ReadOne::Answers,
       true},
      {"nothing set", {}, {}, ReadOne::Answers, false},
      {"an older portal's Read", {{"org.freedesktop.appearance", "color-scheme", 1u}}, {}, ReadOne::Missing, true},
      {"Read after a failing ReadOne", {{"org.freedesktop.appearance", "color-scheme", 1u}}, {}, ReadOne::Fails, true},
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
  EXPECT_EQ(quillmere::read_button_layout(&bus, DesktopKind::Kde), kThreeButtons);
  EXPECT_EQ(quillmere::read_button_layout(&bus, DesktopKind::Gnome), kGnomeButtons);
  EXPECT_EQ(quillmere::kwin_corner_radius(bus, env), 0.0f);
  const auto failed = quillmere::read_portal_setting(bus, "org.freedesktop.appearance", "color-scheme");
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().starts_with("org.freedesktop.appearance color-scheme: ")) << failed.error();
}

TEST(Portal, TitleButtonsFromTheLayoutEvenWhereItShowsNone) {
  struct Case {
    std::string layout;
    DesktopKind kind;
    std::vector<std::string> buttons;
  };
  const std::vector<Case> cases = {
      {"appmenu:minimize,maximize,close", DesktopKind::Gnome, {"minimize", "maximize", "close"}},
      {"close:", DesktopKind::Kde, {"close"}},
      {"appmenu:", DesktopKind::Gnome, {}},
  };
  for (const Case& c : cases) {
    const PrivateBus daemon;
    const FakePortal portal(daemon.address(), {{"org.gnome.desktop.wm.preferences", "button-layout", c.layout}});
    SessionBus bus = connect(daemon.env());
    EXPECT_EQ(quillmere::read_button_layout(&bus, c.kind), c.buttons) << c.layout;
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
  bool post(const std::string& what) {
    const std::lock_guard lock(mutex_);
    posts_.push_back(what);
    changed_.notify_all();
    return keep_going_;
  }
  // The posts once there are `count` of them, or what came within two seconds.
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 2s, [&] { return posts_.size() >= count; });
    return posts_;
  }
  // The posts so far, not waiting.
  std::vector<std::string> so_far() {
    const std::lock_guard lock(mutex_);
    return posts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> posts_;
  bool keep_going_ = true;
};

// The appearance listener on the connection, posting "appearance" into `received`.
quillmere::DesktopWatch listen(SessionBus bus, Received& received) {
  auto watch = quillmere::watch_portal_settings(std::move(bus), [&received] { return received.post("appearance"); });
  if (!watch) throw std::runtime_error(watch.error());
  return std::move(*watch);
}

TEST(AppearanceWatch, PostsOnceForEachChangeOfTheAppearanceNamespaces) {
  const PrivateBus daemon;
  FakePortal portal(daemon.address(), {});
  Received received;
  quillmere::DesktopWatch watch = listen(connect(daemon.env()), received);
  // Any key of the appearance namespaces posts; the others' do not.
  portal.emit_setting_changed("org.freedesktop.appearance", "color-scheme", 1u);
  portal.emit_setting_changed("org.gnome.desktop.interface", "clock-format", std::string("24h"));
  portal.emit_setting_changed("org.gnome.desktop.interface", "font-name", std::string("Cantarell 11"));
  portal.emit_setting_changed("org.gnome.desktop.wm.preferences", "button-layout", std::string(":close"));
  portal.emit_setting_changed("org.freedesktop.appearance", "accent-color", std::string("blue"));
  portal.emit_setting_changed("org.kde.kdeglobals.General", "ColorScheme", std::string("BreezeDark"));
  portal.emit_setting_changed("org.kde.kdeglobal", "ColorScheme", std::string("BreezeDark"));
  EXPECT_EQ(received.wait_for(3).size(), 3u);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(received.so_far().size(), 3u) << "a change of another namespace posted";
  EXPECT_FALSE(watch.finished());
  const auto started = std::chrono::steady_clock::now();
  watch.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  // Nothing reaches the poster once the listener has stopped.
  portal.emit_setting_changed("org.freedesktop.appearance", "color-scheme", 2u);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(received.so_far().size(), 3u);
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
  EXPECT_EQ(received.so_far().size(), 1u);
}

TEST(AppearanceWatch, EndsWhenTheBusGoes) {
  std::optional<PrivateBus> daemon(std::in_place);
  Received received;
  quillmere::DesktopWatch watch = listen(connect(daemon->env()), received);
  daemon.reset();
  for (int i = 0; i < 300 && !watch.finished(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(watch.finished());
}

// KWin's support information as KWin 6 writes it, of a version and those of its fields the radius
// depends on.
std::string support_information(const std::string& version, const std::string& plugin = "org.kde.breeze",
                                const std::string& border = "0", const std::string& spacing = "2") {
  return "KWin Support Information:\n==========================\n\nVersion\n=======\nKWin version: " + version +
         "\nQt Version: 6.8.0\n\nDecoration\n==========\nPlugin: " + plugin +
         "\nTheme: \nBlur: 1\nonAllDesktopsAvailable: true\nborderSize: " + border +
         "\ngridUnit: 10\nfont: Noto Sans,10,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\nsmallSpacing: " + spacing +
         "\nlargeSpacing: 8\n";
}

TEST(KWin, CornerRadiusFromItsSupportInformationAndBreezerc) {
  const PrivateBus daemon;
  struct Case {
    std::string name;
    std::string support;
    std::optional<std::string> breezerc;  // none: no file
    float radius;
  };
  const std::vector<Case> cases = {
      {"KWin 6.4", support_information("6.4.5"), std::nullopt, 0},
      {"KWin 6.5", support_information("6.5.0"), std::nullopt, 5},
      {"KWin 6.5 without rounded corners", support_information("6.5.0"), "[Common]\nRoundedCorners=false\n", 0},
      {"rounded corners turned on", support_information("6.5.0"), "[Common]\nRoundedCorners=true\n", 5},
      {"KWin 7.0", support_information("7.0"), std::nullopt, 5},
      {"another decoration", support_information("6.5.0", "org.kde.oxygen"), std::nullopt, 0},
      {"a border", support_information("6.5.0", "org.kde.breeze", "2"), std::nullopt, 0},
      {"wider spacing", support_information("6.6.1", "org.kde.breeze", "0", "3"), std::nullopt, 7.5f},
      {"no version", "Plugin: org.kde.breeze\nborderSize: 0\nsmallSpacing: 2\n", std::nullopt, 0},
  };
  FakePortal kwin(daemon.address(), {}, ReadOne::Answers, {"org.kde.KWin"});
  for (const Case& c : cases) {
    const auto config = daemon.folder() / "config";
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(config);
    if (c.breezerc) std::ofstream(config / "breezerc") << *c.breezerc;
    const auto env = daemon.env({{"XDG_CONFIG_HOME", config.string()}, {"XDG_CONFIG_DIRS", config.string() + "/none"}});
    kwin.set_kwin_support(c.support);
    SessionBus bus = connect(env);
    EXPECT_FLOAT_EQ(quillmere::kwin_corner_radius(bus, env), c.radius) << c.name;
  }
}

TEST(KWin, EachReloadReadsTheRadiusAgainThenPosts) {
  const PrivateBus daemon;
  FakePortal kwin(daemon.address(), {}, ReadOne::Answers, {"org.kde.KWin"});
  kwin.set_kwin_support(support_information("6.5.0"));
  const auto env = daemon.env({{"XDG_CONFIG_HOME", (daemon.folder() / "none").string()}});
  SessionBus bus = connect(env);
  Received received;
  quillmere::set_kwin_radius(0);
  auto watch = quillmere::watch_kwin_config(std::move(bus), env, [&] {
    return received.post("radius " + std::to_string(quillmere::kwin_radius()));
  });
  ASSERT_TRUE(watch.has_value()) << watch.error();
  kwin.emit_kwin_reload();
  EXPECT_EQ(received.wait_for(1), std::vector<std::string>{"radius 5.000000"});
  kwin.set_kwin_support(support_information("6.4.0"));
  kwin.emit_kwin_reload();
  EXPECT_EQ(received.wait_for(2), (std::vector<std::string>{"radius 5.000000", "radius 0.000000"}));
  // A poster whose loop has gone does not end the listener.
  received.answer(false);
  kwin.emit_kwin_reload();
  kwin.emit_kwin_reload();
  EXPECT_EQ(received.wait_for(4).size(), 4u);
  EXPECT_FALSE(watch->finished());
}

TEST(DesktopListeners, WhatStartsOnWhichDesktop) {
  const PrivateBus daemon;
  FakePortal desktop(daemon.address(), {}, ReadOne::Answers, {"org.freedesktop.portal.Desktop", "org.kde.KWin"});
  desktop.set_kwin_support(support_information("6.5.2"));
  struct Case {
    std::string name;
    bool wayland;
    DesktopKind kind;
    bool bus;
    bool adwaita_frame;
    float radius;
  };
  const std::vector<Case> cases = {
      {"Wayland on GNOME", true, DesktopKind::Gnome, true, true, 0},
      {"Wayland elsewhere", true, DesktopKind::Other, true, false, 0},
      {"Wayland on KDE", true, DesktopKind::Kde, true, false, 5},
      {"X11 on KDE", false, DesktopKind::Kde, true, false, 5},
      {"X11 on GNOME", false, DesktopKind::Gnome, true, false, 0},
      {"KDE without a bus", true, DesktopKind::Kde, false, false, 0},
      {"GNOME's Wayland without a bus", true, DesktopKind::Gnome, false, true, 0},
  };
  for (const Case& c : cases) {
    const auto config = daemon.folder() / "empty-config";
    std::filesystem::create_directories(config);
    const auto env = c.bus ? daemon.env({{"XDG_CONFIG_HOME", config.string()}})
                           : environment({{"XDG_CONFIG_HOME", config.string()}});
    quillmere::set_kwin_radius(0);
    Received received;
    auto listeners = quillmere::start_desktop_listeners(
        c.wayland, c.kind, env, [&] { return received.post("appearance"); }, [&] { return received.post("frame"); });
    EXPECT_EQ(listeners.adwaita_frame, c.adwaita_frame) << c.name;
    EXPECT_EQ(quillmere::kwin_radius(), c.radius) << c.name;
    EXPECT_EQ(listeners.appearance.has_value(), c.bus) << c.name;
    const bool kde = c.kind == DesktopKind::Kde;
    EXPECT_EQ(listeners.kwin_reload.has_value(), c.bus && kde) << c.name;
    if (!c.bus) continue;
    desktop.emit_setting_changed("org.freedesktop.appearance", "color-scheme", 1u);
    std::vector<std::string> expected = {"appearance"};
    if (kde) {
      EXPECT_EQ(received.wait_for(1), expected) << c.name;  // the order of the two signals stays
      desktop.emit_kwin_reload();
      expected.push_back("frame");
    }
    EXPECT_EQ(received.wait_for(expected.size()), expected) << c.name;
    quillmere::shutdown_desktop_helpers(listeners);
    desktop.emit_setting_changed("org.freedesktop.appearance", "color-scheme", 2u);
    desktop.emit_kwin_reload();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(received.so_far(), expected) << c.name << ": posted after the shut-down";
  }
  quillmere::set_kwin_radius(0);
}

TEST(WindowCornerRadius, NoneWhereTheWindowHasNoCornersElseTheFramesInWholePixels) {
  struct Case {
    const char* name;
    bool decorated, maximized, full_screen, adwaita_frame;
    float kwin, scale, radius;
  };
  const std::vector<Case> cases = {
      {"the program's own frame", true, false, false, true, 0, 1, 15},
      {"its own frame at scale 2", true, false, false, true, 5, 2, 15},
      {"maximized", true, true, false, true, 5, 1, 0},
      {"full screen", true, false, true, true, 5, 1, 0},
      {"undecorated", false, false, false, true, 5, 1, 0},
      {"KWin at scale 1", true, false, false, false, 5, 1, 5},
      {"KWin at scale 1.5: 7.5 rounds up to 8", true, false, false, false, 5, 1.5f, 8 / 1.5f},
      {"KWin at scale 1.25", true, false, false, false, 5, 1.25f, 6 / 1.25f},
      {"square corners", true, false, false, false, 0, 1.25f, 0},
      {"a scale not told", true, false, false, false, 5, 0, 5},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(quillmere::window_corner_radius(c.decorated, c.maximized, c.full_screen, c.adwaita_frame, c.kwin,
                                                    c.scale),
                    c.radius)
        << c.name;
}

// The edges of a window that draws its own frame, in a window 800 × 600: a band along each edge resizes
// it, the corners reach along both of their edges; the inside, the window system's frame, and a
// maximized or full-screen window have none.
TEST(WindowFrame, EdgesAndCornersOfTheOwnFrame) {
  using enum quillmere::FrameEdge;
  struct Case {
    const char* name;
    float x, y;
    std::optional<quillmere::FrameEdge> edge;
    bool own_frame = true, maximized = false, full_screen = false;
  };
  const std::vector<Case> cases = {
      {"the inside", 400, 300, std::nullopt},
      {"just inside the band's reach", 6, 300, std::nullopt},
      {"the left edge", 0, 300, West},
      {"the left band's end", 5.9f, 300, West},
      {"the right edge", 799, 300, East},
      {"the top edge", 400, 0, North},
      {"the bottom edge", 400, 595, South},
      {"the top left corner", 2, 2, NorthWest},
      {"along the top from the left corner", 14, 1, NorthWest},
      {"along the left from the top corner", 1, 14, NorthWest},
      {"past the corner's reach", 15, 1, North},
      {"the top right corner", 790, 3, NorthEast},
      {"the bottom left corner", 3, 590, SouthWest},
      {"the bottom right corner", 797, 597, SouthEast},
      {"outside the window", -1, 300, std::nullopt},
      {"the window system's frame", 0, 300, std::nullopt, false},
      {"maximized", 0, 300, std::nullopt, true, true},
      {"full screen", 0, 300, std::nullopt, true, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quillmere::frame_edge_at(c.own_frame, c.maximized, c.full_screen, 800, 600, c.x, c.y), c.edge) << c.name;
}

using FileManager = quillmere::desktop_testing::StandInTest;

TEST_F(FileManager, ShowsTheFileThroughTheBusElseOpensItsFolder) {
  on_path("xdg-open");
  const std::string file = "/home/ann/My Notes/Plans.one";
  {
    const PrivateBus daemon;
    FakePortal manager(daemon.address(), {}, ReadOne::Answers, {"org.freedesktop.FileManager1"});
    quillmere::show_in_file_manager(file, daemon.env());
    using Shown = std::vector<std::pair<std::vector<std::string>, std::string>>;
    EXPECT_EQ(manager.shown_items(), (Shown{{{"file:///home/ann/My%20Notes/Plans.one"}, ""}}));
  }
  {
    // A bus without a file manager, then no bus at all: the folder goes to the opener. (One opener at
    // a time: two stand-ins would write their logs into each other.)
    const PrivateBus bare;
    quillmere::show_in_file_manager(file, bare.env());
    EXPECT_EQ(calls_when(1).size(), 1u);
    quillmere::show_in_file_manager("/srv/a.one", environment({}));
  }
  // Nothing has a parent folder to open.
  quillmere::show_in_file_manager("/", environment({}));
  quillmere::show_in_file_manager("Plans.one", environment({}));
  const quillmere::desktop_testing::StandInCalls expected = {{"/home/ann/My Notes"}, {"/srv"}};
  EXPECT_EQ(calls_when(2), expected);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(calls(), expected);
}

using CharacterMap = quillmere::desktop_testing::StandInTest;

TEST_F(CharacterMap, StartedWithoutArgumentsElseOneLineSaysWhy) {
  ::setenv("PATH", (folder / "bin").c_str(), 1);
  ::testing::internal::CaptureStderr();
  quillmere::open_character_map();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot open the character map: No such file or directory\n");
  on_path("gnome-characters");
  ::testing::internal::CaptureStderr();
  quillmere::open_character_map();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(calls_when(1), quillmere::desktop_testing::StandInCalls{{}});
}

}  // namespace desktop_bus_test
}  // namespace
