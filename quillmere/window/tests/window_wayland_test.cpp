// A window on Wayland: a headless sway of the test's own (run as nobody when we are root, since sway
// refuses root; floating its windows, so that they keep the size they ask), and this test binary run
// again as its client, since a process has one event loop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "quillmere/window/event_loop.hpp"
#include "quillmere/window/tests/drawn_frame.hpp"
#include "quillmere/window/tests/programs.hpp"
#include "quillmere/window/window.hpp"

namespace {
namespace window_wayland_test {

using namespace quillmere;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kChildMark = "QUILLMERE_WAYLAND_CLIENT";

bool installed(const char* program) {
  return window_testing::run({"sh", "-c", std::string("command -v ") + program + " >/dev/null"}) == 0;
}

// The compositor's socket name once it listens.
std::optional<std::string> socket_in(const fs::path& folder) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    if (entry.is_socket(ignored) && entry.path().filename().string().starts_with("wayland-"))
      return entry.path().filename().string();
  return std::nullopt;
}

TEST(WindowWayland, OpensUnderAHeadlessCompositor) {
  if (!installed("sway")) GTEST_SKIP() << "sway is not installed (scripts/install-deps installs it)";
  const bool root = ::getuid() == 0;
  if (root && !installed("setpriv")) GTEST_SKIP() << "sway refuses root and setpriv is missing";
  std::string folder = (fs::temp_directory_path() / "quillmere-wayland-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  {
    std::ofstream(fs::path(folder) / "config")
        << "output HEADLESS-1 resolution 1280x800\nfor_window [title=\".*\"] floating enable\n";
  }
  if (root) {
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((folder + "/config").c_str(), 65534, 65534), 0);
  }
  std::vector<std::string> sway = {"sway", "-c", folder + "/config"};
  if (root) sway.insert(sway.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  auto compositor = window_testing::spawn(sway, false, false,
                                          {{"WLR_BACKENDS", "headless"},
                                           {"WLR_RENDERER", "pixman"},
                                           {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                           {"XDG_RUNTIME_DIR", folder},
                                           {"WAYLAND_DISPLAY", std::nullopt},
                                           {"DISPLAY", std::nullopt}});
  ASSERT_TRUE(compositor.has_value());
  std::optional<std::string> name;
  for (int i = 0; i < 300 && !name; ++i) {
    if (::waitpid(compositor->pid, nullptr, WNOHANG) == compositor->pid) break;
    std::this_thread::sleep_for(50ms);
    name = socket_in(folder);
  }
  if (!name) {
    ::kill(compositor->pid, SIGKILL);
    (void)window_testing::finish(*compositor, 5s);
    fs::remove_all(folder);
    GTEST_SKIP() << "sway did not start here";
  }
  // SDL's Wayland back end keeps a few buffers it never frees (none of ours): the client's leak check
  // is told so, with whole stacks so that the library shows in them.
  { std::ofstream(fs::path(folder) / "leaks") << "leak:libSDL2-2.0.so\nleak:libwayland-client.so\n"; }
  auto client = window_testing::spawn({"/proc/self/exe", "--gtest_filter=WaylandClient.*"}, false, true,
                                      {{kChildMark, "1"},
                                       {"LSAN_OPTIONS", "fast_unwind_on_malloc=0:suppressions=" + folder + "/leaks"},
                                       {"WAYLAND_DISPLAY", *name},
                                       {"XDG_RUNTIME_DIR", folder},
                                       {"DISPLAY", std::nullopt},
                                       {"GTEST_TOTAL_SHARDS", std::nullopt},
                                       {"GTEST_SHARD_INDEX", std::nullopt}});
  ASSERT_TRUE(client.has_value());
  std::string report;
  const int status = window_testing::finish(*client, 60s, nullptr, &report);
  ::kill(compositor->pid, SIGTERM);
  (void)window_testing::finish(*compositor, 10s);
  fs::remove_all(folder);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("[  PASSED  ] 1 test"), std::string::npos) << report;
}

// Run only as the client of the test above.
TEST(WaylandClient, WindowOpensAndReportsItsSize) {
  if (std::getenv(kChildMark) == nullptr) GTEST_SKIP() << "the Wayland window test runs this itself";
  const auto backend = choose_backend([](const char* n) -> std::optional<std::string> {
    const char* v = std::getenv(n);
    return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
  });
  ASSERT_EQ(backend, Backend::Wayland);
  std::optional<Waker> waker;
  {
    auto loop = EventLoop::start(Backend::Wayland);
    ASSERT_TRUE(loop.has_value()) << loop.error();
    EXPECT_EQ(loop->backend(), Backend::Wayland);
    auto window = Window::create(*loop, {.title = "Wayland", .width = 700, .height = 500, .visible = true});
    ASSERT_TRUE(window.has_value()) << window.error();
    const draw::gpu::NativeWindow handles = window->native();
    const auto* native = std::get_if<draw::gpu::WaylandWindow>(&handles);
    ASSERT_NE(native, nullptr);
    EXPECT_NE(native->display, nullptr);
    EXPECT_NE(native->surface, nullptr);
    (void)window_testing::collect(*loop, 500ms, [](const auto&) { return false; });
    const float scale = window->scale_factor();
    EXPECT_EQ(window->inner_size(),
              (Window::PhysicalSize{static_cast<std::uint32_t>(700 * scale), static_cast<std::uint32_t>(500 * scale)}));

    // The GPU layer takes the Wayland surface: a frame is acquired, cleared and presented.
    const auto drawn = window_testing::clear_and_present(*window, {0, 0, 1, 1});
    ASSERT_TRUE(drawn.has_value()) << drawn.error();

    // The output's scale doubled: the window keeps its logical size in twice the pixels.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    std::optional<std::string> ipc;
    for (const auto& entry : fs::directory_iterator(runtime))
      if (entry.path().filename().string().starts_with("sway-ipc.")) ipc = entry.path().string();
    ASSERT_TRUE(ipc.has_value()) << "no sway socket in " << runtime;
    ASSERT_EQ(window_testing::run({"swaymsg", "-s", *ipc, "output", "HEADLESS-1", "scale", "2"}), 0);
    const auto scaled = window_testing::collect(*loop, 5s, [](const std::vector<WindowEvent>& got) {
      return std::ranges::any_of(
          got, [](const WindowEvent& e) { return std::holds_alternative<window_event::ScaleChanged>(e); });
    });
    EXPECT_NE(std::ranges::find(scaled, WindowEvent(window_event::ScaleChanged{window->id(), 2})), scaled.end());
    EXPECT_EQ(window->scale_factor(), 2.0f);
    EXPECT_EQ(window->inner_size(), (Window::PhysicalSize{1400, 1000}));

    window->request_redraw();
    const auto events = loop->wait(std::nullopt);
    EXPECT_NE(std::ranges::find(events, WindowEvent(window_event::RedrawRequested{window->id()})), events.end());
    waker = loop->waker();
    EXPECT_TRUE(waker->wake());
    EXPECT_FALSE(loop->exit_requested());
    loop->request_exit();
    EXPECT_TRUE(loop->exit_requested());
  }
  EXPECT_FALSE(waker->wake()) << "a wake after the loop ended";
}

}  // namespace window_wayland_test
}  // namespace
