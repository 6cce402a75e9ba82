// The application's window: made on the event loop, handed to the GPU layer by its native handles, and
// steered by the frame cycle (title, sizes, cursor, input method, focus and maximizing).
//
// Sizes given to it are logical units (points of the desktop's scale); sizes it reports are physical
// pixels. A window must not outlive its event loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "draw/draw.hpp"
#include "quillmere/window/event_loop.hpp"
#include "quillmere/window/toplevel_icon.hpp"

struct SDL_Window;

namespace quillmere {

struct WindowAttributes {
  std::string title;
  float width = 1180, height = 760;
  float min_width = 600, min_height = 400;
  bool visible = false;
  bool maximized = false;  // asked of the window system as it maps the window
  std::string app_id = "quillmere";  // the Wayland application id and X11 class: the event loop's
  // The window's icon on X11 from its creation (its _NET_WM_ICON); `offer_icon_images` gives every size.
  std::optional<IconImage> icon = std::nullopt;
};

enum class CursorKind : std::uint8_t {
  Default,
  Text,
  Hand,
  Move,
  EastWest,
  NorthSouth,
  NwSe,
  NeSw,
  RowResize,
  ColumnResize,
  Crosshair,
  NotAllowed,
  Wait,
  Progress,
  // The edges and corners of a window that draws its own frame.
  NorthEdge,
  SouthEdge,
  EastEdge,
  WestEdge,
  NorthEastCorner,
  NorthWestCorner,
  SouthEastCorner,
  SouthWestCorner,
};
inline constexpr std::size_t kCursorKinds = 22;
// The kind's name as the input trace writes it ("Default", "Text", "Hand", ...).
std::string_view cursor_kind_name(CursorKind kind);

// What a press of the primary button at a place of the window does before the application sees it:
// nothing (Normal: the press is reported), or the window system moves the window with the pointer, or
// resizes it from that edge or corner; those presses are not reported.
enum class HitArea : std::uint8_t {
  Normal,
  Draggable,
  ResizeTopLeft,
  ResizeTop,
  ResizeTopRight,
  ResizeRight,
  ResizeBottomRight,
  ResizeBottom,
  ResizeBottomLeft,
  ResizeLeft,
};
// Asked with the press's position in logical units, on the UI thread, while the loop waits.
using HitTest = std::function<HitArea(float x, float y)>;

class Window {
 public:
  struct PhysicalSize {
    std::uint32_t width = 0, height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
  };

  [[nodiscard]] static std::expected<Window, std::string> create(EventLoop& loop, const WindowAttributes& attributes);

  Window(Window&& other) noexcept;
  Window& operator=(Window&&) = delete;
  ~Window();

  std::uint32_t id() const;
  draw::gpu::NativeWindow native() const;
  PhysicalSize inner_size() const;
  // Physical pixels per logical unit.
  float scale_factor() const;

  void show();
  // Offers the icon at every size given to the window system: on X11 as the window's icon property, on
  // Wayland to a compositor that takes toplevel icons. False on compositors without that protocol and
  // when anything fails (nothing is reported: the icon given at creation or the desktop entry's stands
  // in).
  [[nodiscard]] bool offer_icon_images(std::span<const IconImage> images);
  void set_title(const std::string& title);
  const std::string& title() const { return title_; }
  void set_inner_size(float width, float height);
  void set_min_size(float width, float height);
  // Input of the window system's devices made up for scripted runs, queued as SDL's own events so that
  // they are taken exactly as a device's: a wheel with these precise amounts (SDL's units), and a
  // finger of a touch device going down, moving or lifted at (x, y), fractions of the window's size.
  void post_wheel(float precise_x, float precise_y);
  enum class TouchStep : std::uint8_t { Down, Move, Up };
  void post_touch(TouchStep step, std::int64_t finger, float x, float y);
  // The input method's composition with its cursor after it (empty: withdrawn), and its committed text,
  // as the window system reports them. One event holds 31 bytes of text: as with a real input method, a
  // longer composition is cut at a character boundary and a longer commit goes in several events.
  void post_composition(std::string_view text);
  void post_committed_text(std::string_view text);
  // True when the window's cursor changed (it was another kind, or none was set yet).
  bool set_cursor(CursorKind kind);
  // Whether the input method may compose; typed text arrives either way.
  void set_ime_allowed(bool allowed);
  // Where the caret is, for the input method's candidate window (logical units in the window).
  void set_ime_area(float x, float y, float width, float height);
  // The next wait() reports RedrawRequested for this window, once however often it was asked.
  void request_redraw();

  bool has_focus() const;
  void focus();
  void restore();
  bool minimized() const;
  bool maximized() const;
  bool full_screen() const;
  void toggle_maximized();
  void minimize();
  // The window system draws the window's frame and title bar.
  bool decorated() const;
  // The window's own light or dark look; none leaves it to the desktop. The present window library
  // cannot pass it on to the window system, so it is only kept for the frame to read.
  void set_theme(std::optional<bool> dark) { theme_ = dark; }
  std::optional<bool> theme() const { return theme_; }
  // Where presses move or resize the window (a window that draws its own frame); none: nowhere. This
  // is the one way the window library starts an interactive move or resize, on X11 and Wayland alike:
  // the window system needs the press itself. A double press that should maximize is told by the
  // hit test (it sees every press) rather than by the application's pointer events.
  [[nodiscard]] std::expected<void, std::string> set_hit_test(HitTest test);

 private:
  struct HitTesting {
    HitTest test;
    float unit_scale = 1;
  };

  Window(SDL_Window* window, event_loop_detail::LoopState* loop, std::string title)
      : window_(window), loop_(loop), title_(std::move(title)) {}
  SDL_Window* window_ = nullptr;
  event_loop_detail::LoopState* loop_ = nullptr;
  std::string title_;
  std::optional<bool> theme_;
  std::optional<CursorKind> cursor_;
  std::unique_ptr<HitTesting> hit_testing_;  // where SDL's callback finds it, however the window moves
};

}  // namespace quillmere
