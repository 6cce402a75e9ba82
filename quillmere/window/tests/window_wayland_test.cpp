// A window on Wayland: a headless sway of the test's own (run as nobody when we are root, since sway
// refuses root; floating its windows, so that they keep the size they ask), and this test binary run
// again as its client, since a process has one event loop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "quillmere/window/clipboard.hpp"
#include "quillmere/window/event_loop.hpp"
#include "quillmere/window/tests/clipboard_reads.hpp"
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

struct ClientRun {
  std::string skipped;  // why it could not run here
  int status = -1;
  std::string report;
};

ClientRun skipped(std::string why) { return {.skipped = std::move(why), .status = -1, .report = {}}; }

// Starts the compositor and runs the client tests `filter` names under it.
ClientRun run_under_sway(const std::string& filter) {
  if (!installed("sway")) return skipped("sway is not installed (scripts/install-deps installs it)");
  const bool root = ::getuid() == 0;
  if (root && !installed("setpriv")) return skipped("sway refuses root and setpriv is missing");
  std::string folder = (fs::temp_directory_path() / "quillmere-wayland-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return skipped("no temporary folder");
  {
    std::ofstream(fs::path(folder) / "config")
        << "output HEADLESS-1 resolution 1280x800\nfor_window [title=\".*\"] floating enable\n";
  }
  if (root && (::chown(folder.c_str(), 65534, 65534) != 0 || ::chown((folder + "/config").c_str(), 65534, 65534) != 0))
    return skipped("cannot hand the compositor's folder to nobody");
  std::vector<std::string> sway = {"sway", "-c", folder + "/config"};
  if (root) sway.insert(sway.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  auto compositor = window_testing::spawn(sway, false, false,
                                          {{"WLR_BACKENDS", "headless"},
                                           {"WLR_RENDERER", "pixman"},
                                           {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                           {"XDG_RUNTIME_DIR", folder},
                                           {"WAYLAND_DISPLAY", std::nullopt},
                                           {"DISPLAY", std::nullopt}});
  if (!compositor) return skipped("sway could not be started");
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
    return skipped("sway did not start here");
  }
  // SDL's Wayland back end keeps a few buffers it never frees (none of ours): the client's leak check
  // is told so, with whole stacks so that the library shows in them.
  { std::ofstream(fs::path(folder) / "leaks") << "leak:libSDL2-2.0.so\nleak:libwayland-client.so\n"; }
  auto client = window_testing::spawn({"/proc/self/exe", "--gtest_filter=" + filter}, false, true,
                                      {{kChildMark, "1"},
                                       {"LSAN_OPTIONS", "fast_unwind_on_malloc=0:suppressions=" + folder + "/leaks"},
                                       {"WAYLAND_DISPLAY", *name},
                                       {"XDG_RUNTIME_DIR", folder},
                                       {"DISPLAY", std::nullopt},
                                       {"GTEST_TOTAL_SHARDS", std::nullopt},
                                       {"GTEST_SHARD_INDEX", std::nullopt}});
  ClientRun run;
  if (client) run.status = window_testing::finish(*client, 60s, nullptr, &run.report);
  ::kill(compositor->pid, SIGTERM);
  (void)window_testing::finish(*compositor, 10s);
  fs::remove_all(folder);
  return run;
}

// Each client test runs in a process of its own: a process has one event loop.
TEST(WindowWayland, OpensUnderAHeadlessCompositor) {
  const ClientRun run = run_under_sway("WaylandClient.WindowOpensAndReportsItsSize");
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  EXPECT_EQ(run.status, 0) << run.report;
  EXPECT_NE(run.report.find("[  PASSED  ] 1 test"), std::string::npos) << run.report;
}

TEST(WindowWayland, ClipboardIsReadUnderAHeadlessCompositor) {
  if (!installed("wl-copy")) GTEST_SKIP() << "wl-copy is not installed (scripts/install-deps installs it)";
  const ClientRun run = run_under_sway("WaylandClient.ClipboardFilesHtmlAndPicturesAreRead");
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  EXPECT_EQ(run.status, 0) << run.report;
  EXPECT_NE(run.report.find("[  PASSED  ] 1 test"), std::string::npos) << run.report;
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
    // Debian 12's sway offers no toplevel icons: the window is left as it was, and goes on below.
    const std::vector<IconImage> icons{{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 200)}};
    EXPECT_FALSE(window->offer_icon_images(icons));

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

// Run only as the client of the clipboard test above: wl-copy owns the clipboard, our window has the
// keyboard focus, so the compositor tells it the selection.
TEST(WaylandClient, ClipboardFilesHtmlAndPicturesAreRead) {
  if (std::getenv(kChildMark) == nullptr) GTEST_SKIP() << "the Wayland clipboard test runs this itself";
  auto loop = EventLoop::start(Backend::Wayland);
  ASSERT_TRUE(loop.has_value()) << loop.error();
  auto window = Window::create(*loop, {.title = "Clipboard", .width = 400, .height = 300, .visible = true});
  ASSERT_TRUE(window.has_value()) << window.error();
  // A surface is shown, and can take the focus, once it has a frame.
  const auto drawn = window_testing::clear_and_present(*window, {1, 1, 1, 1});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  (void)window_testing::collect(*loop, 500ms, [](const auto&) { return false; });
  auto reader = open_clipboard_reader(*window);
  ASSERT_TRUE(reader.has_value()) << reader.error();
  EXPECT_EQ(reader->kind(), ClipboardReader::Kind::Wayland);

  const std::vector<std::uint8_t> png = draw::encode_rgba_png(1, 1, std::vector<std::uint8_t>{9, 8, 7, 255}).value();
  using window_testing::ClipboardRead;
  const auto text = [](std::string_view t) { return std::vector<std::uint8_t>(t.begin(), t.end()); };
  struct Case {
    const char* type;
    std::vector<std::uint8_t> put;
    ClipboardRead read;
    std::string got;
  };
  const std::vector<Case> cases = {
      {"text/uri-list", text("file:///tmp/a%20b\r\nfile:///tmp/c\r\n"), window_testing::file_lines(*reader),
       "/tmp/a b\n/tmp/c\n"},
      {"text/html", text("<p>Grüße</p>"), window_testing::html_text(*reader), "<p>Grüße</p>"},
      {"image/png", png, window_testing::picture_summary(*reader, png), "the same bytes"},
  };
  for (const Case& c : cases) {
    auto owner = window_testing::fed({"wl-copy", "--foreground", "--type", c.type}, c.put);
    ASSERT_TRUE(owner.has_value());
    const auto got = window_testing::eventually(*loop, c.read);
    EXPECT_EQ(got.value_or("failed: " + got.error()), c.got) << c.type;
    window_testing::stop(*owner);
  }

  // Our own text: the reads see only text offered.
  ASSERT_TRUE(set_clipboard_text(*loop, "ours").has_value());
  (void)window_testing::collect(*loop, 200ms, [](const auto&) { return false; });
  const auto none = read_clipboard_files(*reader);
  EXPECT_EQ(none ? "files" : none.error(), "The clipboard holds no files");
  const auto ours = read_clipboard_text(*reader, *loop);
  EXPECT_EQ(ours.value_or(ours.error()), "ours");
}

}  // namespace window_wayland_test
}  // namespace
