// The event loop and its window on a real X server (the GPU tests' Xvfb): sizes and identity as the
// server sees them, typing and clicking with xdotool, the clipboard with xclip, waking and redraws.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <tuple>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "draw/render/gpu/tests/test_window.hpp"
#include "quillmere/window/clipboard.hpp"
#include "quillmere/window/tests/clipboard_reads.hpp"
#include "quillmere/window/event_loop.hpp"
#include "quillmere/window/tests/drawn_frame.hpp"
#include "quillmere/window/tests/programs.hpp"
#include "quillmere/window/window.hpp"

namespace {
namespace window_x11_test {

using namespace quillmere;
using namespace quillmere::window_event;
using namespace std::chrono_literals;
using window_testing::collect;
using window_testing::run;

struct Session {
  std::string failure;          // why there is no loop
  std::string wayland_failure;  // what a Wayland start said with no compositor there
  std::string display;
  std::optional<EventLoop> loop;
  // Kept open while the tests run: the server forgets its root's properties when its last client leaves.
  Display* resources = nullptr;
  std::string runtime;  // the loop's XDG_RUNTIME_DIR

  ~Session() {
    loop.reset();
    if (resources != nullptr) XCloseDisplay(resources);
    std::error_code ignored;
    if (!runtime.empty()) std::filesystem::remove_all(runtime, ignored);
  }
};

// The desktop's scale on the virtual screen: 144 dpi, so that logical and physical sizes differ.
constexpr float kScale = 1.5f;

Display* set_desktop_dpi(const std::string& display) {
  Display* server = XOpenDisplay(display.c_str());
  if (server == nullptr) return nullptr;
  const std::string resources = "Xft.dpi:\t144\n";
  XChangeProperty(server, DefaultRootWindow(server), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(server, False);
  return server;
}

// The process's one loop, on the virtual screen at 144 dpi; a Wayland start with no compositor is
// tried first.
void open_session(Session& s) {
  auto display = draw::testing::virtual_screen();
  if (!display) {
    s.failure = display.error();
    return;
  }
  s.display = *display;
  s.resources = set_desktop_dpi(s.display);
  if (s.resources == nullptr) {
    s.failure = "no connection to the virtual screen";
    return;
  }
  std::string runtime = (std::filesystem::temp_directory_path() / "quillmere-loop-XXXXXX").string();
  if (::mkdtemp(runtime.data()) == nullptr) {
    s.failure = "no runtime folder";
    return;
  }
  s.runtime = runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("DISPLAY", s.display.c_str(), 1);
  ::unsetenv("WAYLAND_SOCKET");
  ::setenv("WAYLAND_DISPLAY", "quillmere-no-compositor", 1);
  auto wayland = EventLoop::start(Backend::Wayland);
  s.wayland_failure = wayland ? "a Wayland loop started" : wayland.error();
  ::unsetenv("WAYLAND_DISPLAY");
  auto started = EventLoop::start(Backend::X11);
  if (!started)
    s.failure = started.error();
  else
    s.loop.emplace(std::move(*started));
}

Session& session() {
  // The screen first, so that it outlives the session's connections to it.
  (void)draw::testing::virtual_screen();
  static Session made;
  static const bool opened = (open_session(made), true);
  (void)opened;
  return made;
}

#define X11_LOOP_OR_FAIL()                      \
  Session& s = session();                       \
  ASSERT_TRUE(s.loop.has_value()) << s.failure; \
  EventLoop& loop = *s.loop

std::uint64_t xid(const quillmere::Window& window) { return std::get<draw::gpu::X11Window>(window.native()).window; }

template <class E>
std::vector<E> only(const std::vector<WindowEvent>& events) {
  std::vector<E> kept;
  for (const WindowEvent& e : events)
    if (const auto* one = std::get_if<E>(&e)) kept.push_back(*one);
  return kept;
}

bool focused(const std::vector<WindowEvent>& events) {
  for (const auto& f : only<FocusChanged>(events))
    if (f.focused) return true;
  return false;
}

// The text of the presses that type, in order.
std::string typed(const std::vector<WindowEvent>& events) {
  std::string text;
  for (const KeyInput& k : only<KeyInput>(events))
    if (k.pressed && !k.synthetic && k.key.text && *k.key.text != "\r") text += *k.key.text;
  return text;
}

// At its least size: 600 × 400 points, 900 × 600 pixels.
// Gives each key symbol a key of its own among those with none, as a keyboard layout holding them
// would. xdotool then types them on those keys; otherwise it maps a spare key for each character for a
// moment, and a client that reads the key after the mapping is undone gets no text.
bool map_spare_keys(Display* server, const std::vector<KeySym>& symbols) {
  int low = 0, high = 0, per_key = 0;
  XDisplayKeycodes(server, &low, &high);
  KeySym* map = XGetKeyboardMapping(server, static_cast<KeyCode>(low), high - low + 1, &per_key);
  if (map == nullptr) return false;
  std::size_t next = 0;
  for (int code = high; code >= low && next < symbols.size(); --code) {
    const KeySym* row = map + static_cast<std::ptrdiff_t>(code - low) * per_key;
    if (std::any_of(row, row + per_key, [](KeySym k) { return k != NoSymbol; })) continue;
    KeySym one = symbols[next++];
    XChangeKeyboardMapping(server, code, 1, &one, 1);
  }
  XFree(map);
  XSync(server, False);
  return next == symbols.size();
}

std::expected<quillmere::Window, std::string> shown_window(EventLoop& loop, const std::string& title) {
  WindowAttributes attributes;
  attributes.title = title;
  attributes.width = 320;
  attributes.height = 200;
  attributes.visible = true;
  return quillmere::Window::create(loop, attributes);
}

TEST(WindowX11, WaylandWithoutItsCompositorFailsRatherThanFallingBack) {
  X11_LOOP_OR_FAIL();
  EXPECT_EQ(loop.backend(), Backend::X11);
  EXPECT_TRUE(s.wayland_failure.starts_with("Cannot start the Wayland display connection: ")) << s.wayland_failure;
}

TEST(WindowX11, ASecondLoopEndsTheProgram) {
  X11_LOOP_OR_FAIL();
  (void)loop;
  EXPECT_DEATH((void)EventLoop::start(Backend::X11), "Only one application event loop is created");
}

TEST(WindowX11, OpensWithTheLogicalSizesAskedAtTheDesktopsScale) {
  X11_LOOP_OR_FAIL();
  auto window = quillmere::Window::create(
      loop,
      {.title = "Plan · Notes", .width = 640, .height = 480, .min_width = 300, .min_height = 200, .visible = false});
  ASSERT_TRUE(window.has_value()) << window.error();
  EXPECT_EQ(window->inner_size(), (quillmere::Window::PhysicalSize{960, 720}));
  EXPECT_EQ(window->scale_factor(), kScale);
  EXPECT_EQ(window->title(), "Plan · Notes");

  Display* server = XOpenDisplay(s.display.c_str());
  ASSERT_NE(server, nullptr);
  const auto id = static_cast<::Window>(xid(*window));
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(server, id, &hint), 0);
  EXPECT_STREQ(hint.res_class, "quillmere");
  XFree(hint.res_name);
  XFree(hint.res_class);
  XSizeHints sizes{};
  long supplied = 0;
  ASSERT_NE(XGetWMNormalHints(server, id, &sizes, &supplied), 0);
  EXPECT_EQ(sizes.min_width, 450);
  EXPECT_EQ(sizes.min_height, 300);
  XWindowAttributes attributes{};
  XGetWindowAttributes(server, id, &attributes);
  EXPECT_EQ(attributes.map_state, IsUnmapped) << "made invisible";

  window->show();
  // The server maps it once it has read the loop's request, which a loaded machine delays.
  const auto viewable = [&](const auto&) {
    XGetWindowAttributes(server, id, &attributes);
    return attributes.map_state == IsViewable;
  };
  (void)collect(loop, 5s, viewable);
  EXPECT_EQ(attributes.map_state, IsViewable);

  window->set_inner_size(800, 500);
  const auto events = collect(loop, 3s, [](const auto& got) { return !only<Resized>(got).empty(); });
  ASSERT_FALSE(only<Resized>(events).empty());
  EXPECT_EQ(only<Resized>(events).back(), (Resized{window->id(), 1200, 750}));
  EXPECT_EQ(window->inner_size(), (quillmere::Window::PhysicalSize{1200, 750}));
  XCloseDisplay(server);
}

// The GPU layer takes the window by its native handles: a cleared and presented frame is what the
// server shows, over the window's whole pixel size.
TEST(WindowX11, TheWindowCarriesItsIconAndTakesItAtEverySizeOffered) {
  X11_LOOP_OR_FAIL();
  // A 2 × 2 icon: one opaque red pixel, one half-transparent green, two clear.
  quillmere::IconImage icon{2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 0, 0, 9, 9, 9, 0}};
  WindowAttributes attributes;
  attributes.title = "Icon";
  attributes.icon = icon;
  auto window = quillmere::Window::create(loop, attributes);
  ASSERT_TRUE(window.has_value()) << window.error();
  Display* server = XOpenDisplay(s.display.c_str());
  ASSERT_NE(server, nullptr);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(server, static_cast<::Window>(xid(*window)), XInternAtom(server, "_NET_WM_ICON", False),
                               0, 64, False, AnyPropertyType, &type, &format, &count, &after, &data),
            Success);
  ASSERT_NE(data, nullptr) << "the window has an icon property";
  // Xlib hands 32-bit items as longs: width, height, then ARGB words.
  const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
  ASSERT_EQ(count, 6u);
  EXPECT_EQ(items[0], 2u);
  EXPECT_EQ(items[1], 2u);
  EXPECT_EQ(items[2] & 0xFFFFFFFFu, 0xFFFF0000u);
  EXPECT_EQ((items[3] >> 24) & 0xFFu, 128u);
  XFree(data);

  // Offered at two sizes, the property holds both, each with its size first.
  const quillmere::IconImage large{3, 3, std::vector<std::uint8_t>(3 * 3 * 4, 255)};
  const std::vector<quillmere::IconImage> icons{icon, large};
  ASSERT_TRUE(window->offer_icon_images(icons));
  data = nullptr;
  ASSERT_EQ(XGetWindowProperty(server, static_cast<::Window>(xid(*window)), XInternAtom(server, "_NET_WM_ICON", False),
                               0, 64, False, AnyPropertyType, &type, &format, &count, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  items = reinterpret_cast<const unsigned long*>(data);
  ASSERT_EQ(count, 6u + 2u + 9u);
  EXPECT_EQ(items[0], 2u);
  EXPECT_EQ(items[2] & 0xFFFFFFFFu, 0xFFFF0000u);
  EXPECT_EQ(items[6], 3u);
  EXPECT_EQ(items[7], 3u);
  EXPECT_EQ(items[8] & 0xFFFFFFFFu, 0xFFFFFFFFu);
  XFree(data);
  XCloseDisplay(server);
  EXPECT_FALSE(window->offer_icon_images({})) << "nothing to offer";
}

TEST(WindowX11, TheGpuLayerDrawsIntoTheWindow) {
  X11_LOOP_OR_FAIL();
  auto window = shown_window(loop, "Drawn");
  ASSERT_TRUE(window.has_value()) << window.error();
  const quillmere::Window::PhysicalSize size = window->inner_size();
  EXPECT_EQ(size, (quillmere::Window::PhysicalSize{900, 600})) << "made at its minimum size";
  const auto drawn = window_testing::clear_and_present(*window, {0, 0, 1, 1});
  ASSERT_TRUE(drawn.has_value()) << drawn.error();

  Display* server = XOpenDisplay(s.display.c_str());
  ASSERT_NE(server, nullptr);
  const auto id = static_cast<::Window>(xid(*window));
  unsigned long corner = 0, middle = 0;
  // Until the server shows the frame, however long the software rasterizer takes on a loaded machine.
  for (const auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    XImage* shot = XGetImage(server, id, 0, 0, size.width, size.height, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    corner = XGetPixel(shot, static_cast<int>(size.width) - 1, static_cast<int>(size.height) - 1) & 0xffffff;
    middle = XGetPixel(shot, static_cast<int>(size.width / 2), static_cast<int>(size.height / 2)) & 0xffffff;
    XDestroyImage(shot);
    if (corner == 0x0000ff && middle == 0x0000ff) break;
    (void)loop.wait(std::chrono::steady_clock::now() + 20ms);
  }
  EXPECT_EQ(corner, 0x0000ffu);
  EXPECT_EQ(middle, 0x0000ffu);
  XCloseDisplay(server);
}

TEST(WindowX11, AWindowCannotTakeAnotherApplicationIdThanItsLoop) {
  X11_LOOP_OR_FAIL();
  auto window = quillmere::Window::create(loop, {.title = "Other", .app_id = "other"});
  ASSERT_FALSE(window.has_value());
  EXPECT_EQ(window.error(), "The window's application id other is not the event loop's, quillmere");
}

TEST(WindowX11, TypedTextArrivesOnceAsKeysWithTextAndShortcutsWithout) {
  X11_LOOP_OR_FAIL();
  auto window = shown_window(loop, "Typing");
  ASSERT_TRUE(window.has_value()) << window.error();
  const std::string id = std::to_string(xid(*window));
  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", id}), 0);
  ASSERT_TRUE(focused(collect(loop, 3s, focused))) << "the window never had the focus";

  ASSERT_TRUE(map_spare_keys(s.resources, {XK_eacute, 0x1000000 | 0x65e5, 0x1000000 | 0x672c}));
  (void)collect(loop, 200ms, [](const auto&) { return false; });  // SDL reads the new key map
  const std::string text = "Héllo 日本";
  std::vector<WindowEvent> typing;
  ASSERT_EQ(run({"xdotool", "type", "--delay", "30", text}, &loop, &typing), 0);
  const auto rest =
      collect(loop, 5s, [&](const auto& got) { return typed(typing).size() + typed(got).size() >= text.size(); });
  typing.insert(typing.end(), rest.begin(), rest.end());
  EXPECT_EQ(typed(typing), text);
  for (const KeyInput& k : only<KeyInput>(typing)) {
    if (!k.pressed || !k.key.text) continue;
    EXPECT_EQ(k.window, window->id());
    if (*k.key.text == " ")
      EXPECT_EQ(k.key.key, ui::UiKey(draw::NamedKey::Space));
    else
      EXPECT_EQ(k.key.key, ui::UiKey(*k.key.text));
  }

  std::vector<WindowEvent> keys;
  ASSERT_EQ(run({"xdotool", "key", "ctrl+a", "Return"}, &loop, &keys), 0);
  const auto entered = [](const std::vector<WindowEvent>& got) {
    for (const KeyInput& k : only<KeyInput>(got))
      if (k.key.key == ui::UiKey(draw::NamedKey::Enter)) return true;
    return false;
  };
  if (!entered(keys)) {
    const auto later = collect(loop, 5s, entered);
    keys.insert(keys.end(), later.begin(), later.end());
  }
  EXPECT_EQ(typed(keys), "") << "a shortcut types nothing";
  bool control_held = false, shortcut = false, enter = false;
  for (const WindowEvent& e : keys) {
    if (const auto* m = std::get_if<ModifiersChanged>(&e)) control_held = (m->bits & ui::kModifierControl) != 0;
    const auto* k = std::get_if<KeyInput>(&e);
    if (k == nullptr || !k->pressed) continue;
    if (k->key.key == ui::UiKey(std::string("a"))) {
      shortcut = true;
      EXPECT_TRUE(control_held);
      EXPECT_FALSE(k->key.text.has_value());
    }
    if (k->key.key == ui::UiKey(draw::NamedKey::Enter)) {
      enter = true;
      EXPECT_EQ(k->key.text, std::optional<std::string>("\r"));
    }
  }
  EXPECT_TRUE(shortcut);
  EXPECT_TRUE(enter);
}

TEST(WindowX11, PressesAndMovesArriveInPixelsInOrder) {
  X11_LOOP_OR_FAIL();
  auto window = shown_window(loop, "Pointer");
  ASSERT_TRUE(window.has_value()) << window.error();
  const std::string id = std::to_string(xid(*window));
  (void)collect(loop, 200ms, [](const auto&) { return false; });
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", id, "30", "40", "mousedown", "1", "mousemove", "--window", id,
                 "50", "60", "mouseup", "1", "click", "3"}),
            0);
  const std::uint32_t w = window->id();
  const std::vector<WindowEvent> wanted = {PointerMoved{w, 30, 40},
                                           PointerButton{w, ui::event::kPrimaryButton, true},
                                           PointerMoved{w, 50, 60},
                                           PointerButton{w, ui::event::kPrimaryButton, false},
                                           PointerButton{w, ui::event::kSecondaryButton, true},
                                           PointerButton{w, ui::event::kSecondaryButton, false}};
  // The wanted events, in order, among whatever else came.
  const auto matched = [&](const std::vector<WindowEvent>& got) {
    std::size_t next = 0;
    for (const WindowEvent& e : got)
      if (next < wanted.size() && e == wanted[next]) ++next;
    return next;
  };
  const auto events = collect(loop, 5s, [&](const auto& got) { return matched(got) == wanted.size(); });
  EXPECT_EQ(matched(events), wanted.size());
}

// Presses the hit test calls draggable go to the window manager as a move (we stand in for it, taking
// what is sent to the root window), and never reach the application; the others do.
TEST(WindowX11, PressesOnADraggableAreaMoveTheWindowInsteadOfArriving) {
  X11_LOOP_OR_FAIL();
  auto window = shown_window(loop, "Dragging");
  ASSERT_TRUE(window.has_value()) << window.error();
  // Only now: a window manager is asked to map new windows, which a shown window waits for.
  Display* manager = XOpenDisplay(s.display.c_str());
  ASSERT_NE(manager, nullptr);
  const Atom move_resize = XInternAtom(manager, "_NET_WM_MOVERESIZE", False);
  XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
  XSync(manager, False);
  std::vector<std::pair<float, float>> asked;
  ASSERT_TRUE(window
                  ->set_hit_test([&](float x, float y) {
                    asked.emplace_back(x, y);
                    return y < 40 ? quillmere::HitArea::Draggable : quillmere::HitArea::Normal;
                  })
                  .has_value());
  const std::string id = std::to_string(xid(*window));
  std::vector<WindowEvent> events;
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", id, "30", "15", "click", "1", "mousemove", "--window", id, "30",
                 "300", "click", "1"},
                &loop, &events),
            0);
  const auto rest = collect(loop, 3s, [&](const auto& got) { return only<PointerButton>(got).size() >= 2; });
  events.insert(events.end(), rest.begin(), rest.end());
  EXPECT_EQ(only<PointerButton>(events), (std::vector<PointerButton>{{window->id(), ui::event::kPrimaryButton, true},
                                                                     {window->id(), ui::event::kPrimaryButton, false}}))
      << "only the press below the draggable strip arrives (with its release)";
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0], (std::pair<float, float>{30 / kScale, 15 / kScale})) << "asked in logical units";

  // What the window manager was sent: a move of our window.
  bool moved = false;
  while (XPending(manager) > 0) {
    XEvent e;
    XNextEvent(manager, &e);
    if (e.type == ClientMessage && e.xclient.message_type == move_resize) {
      moved = true;
      EXPECT_EQ(e.xclient.window, static_cast<::Window>(xid(*window)));
      EXPECT_EQ(e.xclient.data.l[2], 8) << "_NET_WM_MOVERESIZE_MOVE";
    }
  }
  EXPECT_TRUE(moved);
  XCloseDisplay(manager);
  ASSERT_TRUE(window->set_hit_test({}).has_value());
}

TEST(WindowX11, ClipboardTextGoesBothWaysWithAnotherClient) {
  X11_LOOP_OR_FAIL();
  auto window = shown_window(loop, "Clipboard");
  ASSERT_TRUE(window.has_value()) << window.error();

  // Another client owns the clipboard: we read its text.
  const std::string theirs = "from xclip ✓\nsecond line";
  auto xclip = window_testing::spawn({"xclip", "-quiet", "-selection", "clipboard", "-in"}, true, false);
  ASSERT_TRUE(xclip.has_value());
  ASSERT_EQ(::write(xclip->input, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
  ::close(std::exchange(xclip->input, -1));
  std::expected<std::string, std::string> read = std::unexpected(std::string("not read"));
  for (int attempt = 0; attempt < 100 && read.value_or("") != theirs; ++attempt) {
    read = clipboard_text(loop);
    (void)loop.wait(std::chrono::steady_clock::now() + 30ms);
  }
  EXPECT_EQ(read.value_or(read.error()), theirs);

  // We own it: another client reads ours while the loop runs. xclip ends on losing the clipboard.
  const std::string ours = "from us ✓ 日本";
  ASSERT_TRUE(set_clipboard_text(loop, ours).has_value());
  EXPECT_NE(window_testing::finish(*xclip, 5s, &loop), -1) << "xclip kept the clipboard";
  auto reader = window_testing::spawn({"xclip", "-out", "-selection", "clipboard"}, false, true);
  ASSERT_TRUE(reader.has_value());
  std::string out;
  EXPECT_EQ(window_testing::finish(*reader, 10s, &loop, &out), 0);
  EXPECT_EQ(out, ours);

  ASSERT_TRUE(set_clipboard_text(loop, "").has_value());
  const auto empty = clipboard_text(loop);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error(), "The clipboard holds no text");
}

TEST(WindowX11, AnotherThreadWakesTheWaitOnceAndRedrawsAreCoalesced) {
  X11_LOOP_OR_FAIL();
  auto window = shown_window(loop, "Waking");
  ASSERT_TRUE(window.has_value()) << window.error();
  (void)collect(loop, 200ms, [](const auto&) { return false; });

  const Waker waker = loop.waker();
  const auto began = std::chrono::steady_clock::now();
  std::thread other([waker] {
    std::this_thread::sleep_for(80ms);
    EXPECT_TRUE(waker.wake());
  });
  const auto events = collect(loop, 5s, [](const auto& got) { return !only<Woken>(got).empty(); });
  other.join();
  EXPECT_GE(std::chrono::steady_clock::now() - began, 70ms) << "the wait returned before the wake";
  EXPECT_EQ(only<Woken>(events).size(), 1u);

  // Wakes before the loop took the first are one. They are all made before the next wait: a loop that
  // took the first between them would rightly be woken again.
  std::thread again([waker] {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(waker.wake());
  });
  again.join();
  const auto rest = collect(loop, 100ms, [](const auto&) { return false; });
  EXPECT_EQ(only<Woken>(rest).size(), 1u);

  // A deadline ends a wait with nothing to report.
  const auto waited_from = std::chrono::steady_clock::now();
  (void)loop.wait(waited_from + 50ms);
  EXPECT_GE(std::chrono::steady_clock::now() - waited_from, 45ms);

  window->request_redraw();
  window->request_redraw();
  const auto redrawn = loop.wait(std::nullopt);  // returns at once: a redraw is due
  EXPECT_EQ(only<RedrawRequested>(redrawn), (std::vector<RedrawRequested>{{window->id()}}));
}

TEST(WindowX11, InputMethodPermissionIsReportedWhenItChanges) {
  X11_LOOP_OR_FAIL();
  auto window = shown_window(loop, "Input method");
  ASSERT_TRUE(window.has_value()) << window.error();
  window->set_ime_allowed(false);
  window->set_ime_allowed(false);
  window->set_ime_area(10, 20, 2, 18);
  window->set_ime_allowed(true);
  using enum ui::event::InputMethodKind;
  const auto events = loop.wait(std::chrono::steady_clock::now());
  EXPECT_EQ(only<InputMethod>(events), (std::vector<InputMethod>{{window->id(), {Disabled, {}, std::nullopt}},
                                                                 {window->id(), {Enabled, {}, std::nullopt}}}));
}

// A composition and a commit made up for a scripted run arrive as an input method's: the composition
// with its cursor after it (cut whole characters short of what one event holds), an empty one
// withdrawn, and a commit ending the composition; a commit longer than one event holds comes in pieces
// at character boundaries, the first the commit and the rest as typed text.
TEST(WindowX11, MadeUpCompositionsAndCommitsArriveAsTheInputMethodsEvents) {
  X11_LOOP_OR_FAIL();
  auto window = shown_window(loop, "Composition");
  ASSERT_TRUE(window.has_value()) << window.error();
  using enum ui::event::InputMethodKind;
  using Cursor = std::optional<std::pair<std::size_t, std::size_t>>;
  const std::string ten = "\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u304f\u3051\u3053";  // 30 bytes
  struct Case {
    const char* name;
    std::vector<std::pair<bool, std::string>> posted;  // (a commit, the text)
    std::vector<ui::event::InputMethod> composed;
    std::string typed;
  };
  const std::vector<Case> cases = {
      {"composed", {{false, "\u306b\u307b"}}, {{Preedit, "\u306b\u307b", Cursor{{6, 6}}}}, ""},
      {"withdrawn", {{false, "n"}, {false, ""}}, {{Preedit, "n", Cursor{{1, 1}}}, {Preedit, "", std::nullopt}}, ""},
      {"cut at a character", {{false, ten + "\u3055"}, {false, ""}},
       {{Preedit, ten, Cursor{{30, 30}}}, {Preedit, "", std::nullopt}}, ""},
      {"committed", {{false, "\u306b\u307b"}, {true, "\u65e5\u672c"}},
       {{Preedit, "\u306b\u307b", Cursor{{6, 6}}}, {Preedit, "", std::nullopt}, {Commit, "\u65e5\u672c", std::nullopt}},
       ""},
      {"a long commit", {{false, "n"}, {true, ten + "xy"}},
       {{Preedit, "n", Cursor{{1, 1}}}, {Preedit, "", std::nullopt}, {Commit, ten + "x", std::nullopt}}, "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [commit, text] : c.posted) {
      if (commit) window->post_committed_text(text);
      else window->post_composition(text);
    }
    const auto events = loop.wait(std::chrono::steady_clock::now());
    std::vector<ui::event::InputMethod> composed;
    for (const InputMethod& e : only<InputMethod>(events)) {
      EXPECT_EQ(e.window, window->id());
      composed.push_back(e.event);
    }
    EXPECT_EQ(composed, c.composed);
    EXPECT_EQ(typed(events), c.typed);
  }
}

// ---- The clipboard's files, HTML and pictures, put there by xclip

// xclip owning the clipboard with `bytes` as `target` alone; it ends when another client takes it.
std::optional<window_testing::Child> xclip_owns(const std::string& target, std::span<const std::uint8_t> bytes) {
  return window_testing::fed({"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-in"}, bytes);
}

using window_testing::eventually;
using window_testing::stop;

// A killed owner keeps the selection until the X server has read its closed connection; a read
// sent in between goes to a client that will never answer.
void stop_owner(window_testing::Child& owner) {
  stop(owner);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  for (int attempt = 0; attempt < 250 && XGetSelectionOwner(display, clipboard) != None; ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  XCloseDisplay(display);
}

std::vector<std::uint8_t> as_bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> solid_rgba(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {200, 40, 90, 255});
  return rgba;
}

TEST(WindowX11, ClipboardFilesHtmlAndPicturesOfAnotherClientAreRead) {
  X11_LOOP_OR_FAIL();
  auto window = shown_window(loop, "Clipboard reads");
  ASSERT_TRUE(window.has_value()) << window.error();
  auto access = open_clipboard_reader(*window);
  ASSERT_TRUE(access.has_value()) << access.error();
  EXPECT_EQ(access->kind(), ClipboardReader::Kind::System);

  const auto png = draw::encode_rgba_png(3, 2, solid_rgba(3, 2)).value();
  const std::vector<std::uint8_t> rgb(5 * 4 * 3, 128);
  const auto jpeg = draw::encode_rgb_jpeg(5, 4, rgb, 90).value();
  using window_testing::ClipboardRead;
  const ClipboardRead files = window_testing::file_lines(*access);
  const ClipboardRead html = window_testing::html_text(*access);
  struct Case {
    const char* target;
    std::vector<std::uint8_t> put;
    ClipboardRead read;
    std::string got;
  };
  const std::vector<Case> cases = {
      {"text/uri-list", as_bytes("file:///tmp/one%20two.png\r\nfile:///tmp/three\r\n"), files,
       "/tmp/one two.png\n/tmp/three\n"},
      {"x-special/gnome-copied-files", as_bytes("copy\nfile:///tmp/four"), files, "/tmp/four\n"},
      {"text/html", as_bytes("<p>Grüße</p>"), html, "<p>Grüße</p>"},
      {"text/html", {0xFF, 0xFE, '<', 0, 'b', 0, '>', 0, 0xE5, 0x65}, html, "<b>日"},
      {"image/png", png, window_testing::picture_summary(*access, png), "the same bytes"},
      {"image/jpeg", jpeg, window_testing::picture_summary(*access, jpeg), "PNG 5x4"},
  };
  for (const Case& c : cases) {
    auto xclip = xclip_owns(c.target, c.put);
    ASSERT_TRUE(xclip.has_value());
    const auto got = eventually(loop, c.read);
    EXPECT_EQ(got.value_or("failed: " + got.error()), c.got) << c.target;
    stop_owner(*xclip);
  }
}

TEST(WindowX11, AClipboardOfTextAloneHoldsNoFilesHtmlOrPicture) {
  X11_LOOP_OR_FAIL();
  auto window = shown_window(loop, "Clipboard of text");
  ASSERT_TRUE(window.has_value()) << window.error();
  auto access = open_clipboard_reader(*window);
  ASSERT_TRUE(access.has_value()) << access.error();
  const auto expect_none = [&](const std::string& when) {
    const auto files = read_clipboard_files(*access);
    const auto html = read_clipboard_html(*access);
    const auto picture = read_clipboard_image(*access);
    EXPECT_EQ(files ? "files" : files.error(), "The clipboard holds no files") << when;
    EXPECT_EQ(html ? "html" : html.error(), "The clipboard holds no HTML") << when;
    EXPECT_EQ(picture ? "picture" : picture.error(), "The clipboard holds no picture") << when;
  };

  auto xclip = xclip_owns("UTF8_STRING", as_bytes("just text"));
  ASSERT_TRUE(xclip.has_value());
  const auto text = eventually(loop, [&] { return read_clipboard_text(*access, loop); });
  EXPECT_EQ(text.value_or(text.error()), "just text");
  expect_none("another client's text");
  stop_owner(*xclip);
  expect_none("no owner");

  // Our own window owns it: the window library answers while the read waits, at once.
  ASSERT_TRUE(set_clipboard_text(loop, "ours").has_value());
  const auto started = std::chrono::steady_clock::now();
  expect_none("our own text");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms) << "a read waited for our own answer";

  const auto unopened = ClipboardReader::unavailable();
  const auto none = read_clipboard_text(unopened, loop);
  EXPECT_EQ(none ? "text" : none.error(), "The clipboard is not open");
}

TEST(WindowX11, ALargePictureComesInChunks) {
  X11_LOOP_OR_FAIL();
  auto window = shown_window(loop, "Clipboard picture");
  ASSERT_TRUE(window.has_value()) << window.error();
  auto access = open_clipboard_reader(*window);
  ASSERT_TRUE(access.has_value()) << access.error();
  // Noise does not compress: a PNG larger than xclip's largest single property, which it sends in chunks.
  constexpr std::uint32_t kSide = 800;
  std::vector<std::uint8_t> rgba(std::size_t{4} * kSide * kSide);
  std::uint32_t state = 12345;
  for (auto& b : rgba) b = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  const auto png = draw::encode_rgba_png(kSide, kSide, rgba).value();
  long units = XExtendedMaxRequestSize(s.resources);
  if (units == 0) units = XMaxRequestSize(s.resources);
  ASSERT_GT(png.size(), static_cast<std::size_t>(units / 4));

  auto xclip = xclip_owns("image/png", png);
  ASSERT_TRUE(xclip.has_value());
  const auto got = eventually(loop, [&] { return read_clipboard_image(*access); });
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_TRUE(*got == png) << got->size() << " bytes of " << png.size();
  stop(*xclip);
}

TEST(ClipboardPicture, PixelsBecomeAPngOrAFailure) {
  const auto png = clipboard_image_png(2, 1, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(png.has_value()) << png.error();
  auto decoder = draw::open_image_decoder(*png);
  ASSERT_TRUE(decoder.has_value());
  EXPECT_EQ(std::move(*decoder).decode_rgba8().value(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // No pixels, one byte short, more bytes than its rows hold.
  using Bad = std::tuple<std::uint32_t, std::uint32_t, std::size_t>;
  for (const auto& [w, h, n] : std::vector<Bad>{{0, 1, 0}, {2, 1, 7}, {1, 2, 12}}) {
    const auto bad = clipboard_image_png(w, h, std::vector<std::uint8_t>(n, 0));
    EXPECT_EQ(bad ? "png" : bad.error(), "Cannot encode the clipboard's picture as PNG") << w << "x" << h << " " << n;
  }
}

#undef X11_LOOP_OR_FAIL

}  // namespace window_x11_test
}  // namespace
