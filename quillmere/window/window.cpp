// The main window over SDL: creation with the application's identity, native handles for the GPU
// layer, and the window operations the frame cycle asks for.
#include "quillmere/window/window.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "quillmere/window/loop_state.hpp"
#include "quillmere/window/x11_icon.hpp"

namespace quillmere {

namespace window_detail {

// SDL's window units of a logical length (at least one).
int units(float logical, float unit_scale) {
  return static_cast<int>(std::lround(std::max(logical * unit_scale, 1.0f)));
}

SDL_SystemCursor system_cursor(CursorKind kind) {
  switch (kind) {
    case CursorKind::Default: return SDL_SYSTEM_CURSOR_ARROW;
    case CursorKind::Text: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorKind::Hand: return SDL_SYSTEM_CURSOR_HAND;
    case CursorKind::Move: return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorKind::EastWest:
    case CursorKind::ColumnResize:
    case CursorKind::EastEdge:
    case CursorKind::WestEdge: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorKind::NorthSouth:
    case CursorKind::RowResize:
    case CursorKind::NorthEdge:
    case CursorKind::SouthEdge: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorKind::NwSe:
    case CursorKind::NorthWestCorner:
    case CursorKind::SouthEastCorner: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorKind::NeSw:
    case CursorKind::NorthEastCorner:
    case CursorKind::SouthWestCorner: return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorKind::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorKind::NotAllowed: return SDL_SYSTEM_CURSOR_NO;
    case CursorKind::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case CursorKind::Progress: return SDL_SYSTEM_CURSOR_WAITARROW;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

SDL_HitTestResult hit_result(HitArea area) {
  switch (area) {
    case HitArea::Normal: return SDL_HITTEST_NORMAL;
    case HitArea::Draggable: return SDL_HITTEST_DRAGGABLE;
    case HitArea::ResizeTopLeft: return SDL_HITTEST_RESIZE_TOPLEFT;
    case HitArea::ResizeTop: return SDL_HITTEST_RESIZE_TOP;
    case HitArea::ResizeTopRight: return SDL_HITTEST_RESIZE_TOPRIGHT;
    case HitArea::ResizeRight: return SDL_HITTEST_RESIZE_RIGHT;
    case HitArea::ResizeBottomRight: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    case HitArea::ResizeBottom: return SDL_HITTEST_RESIZE_BOTTOM;
    case HitArea::ResizeBottomLeft: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case HitArea::ResizeLeft: return SDL_HITTEST_RESIZE_LEFT;
  }
  return SDL_HITTEST_NORMAL;
}

}  // namespace window_detail

// Made no smaller than its minimum, so that the window system never has to grow it at once.
std::expected<Window, std::string> Window::create(EventLoop& loop, const WindowAttributes& a) {
  if (a.app_id != loop.app_id())
    return std::unexpected("The window's application id " + a.app_id + " is not the event loop's, " + loop.app_id());
  const std::uint32_t flags =
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (a.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN) |
      (a.maximized ? SDL_WINDOW_MAXIMIZED : 0);
  SDL_Window* window =
      SDL_CreateWindow(a.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       window_detail::units(std::max(a.width, a.min_width), loop.state_->unit_scale),
                       window_detail::units(std::max(a.height, a.min_height), loop.state_->unit_scale), flags);
  if (window == nullptr) return std::unexpected(std::string("Cannot create the window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window, window_detail::units(a.min_width, loop.state_->unit_scale),
                           window_detail::units(a.min_height, loop.state_->unit_scale));
  if (a.icon && a.icon->pixels.size() == std::size_t{4} * a.icon->width * a.icon->height) {
    const int width = static_cast<int>(a.icon->width);
    // SDL copies the pixels; a refusal leaves the window without an icon of its own.
    if (SDL_Surface* picture =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(a.icon->pixels.data()), width,
                                               static_cast<int>(a.icon->height), 32, 4 * width, SDL_PIXELFORMAT_RGBA32)) {
      SDL_SetWindowIcon(window, picture);
      SDL_FreeSurface(picture);
    }
  }
  const std::uint32_t id = SDL_GetWindowID(window);
  loop.state_->translator.add_window(id, event_loop_detail::metrics_of(id).pixel_ratio);
  return Window(window, loop.state_.get(), a.title);
}

Window::Window(Window&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)),
      loop_(other.loop_),
      title_(std::move(other.title_)),
      theme_(other.theme_),
      hit_testing_(std::move(other.hit_testing_)) {}

Window::~Window() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

std::uint32_t Window::id() const { return SDL_GetWindowID(window_); }

draw::gpu::NativeWindow Window::native() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE) {
    std::fputs("The window library gives no native handles of its window\n", stderr);
    std::abort();
  }
  if (info.subsystem == SDL_SYSWM_WAYLAND)
    return draw::gpu::WaylandWindow{.display = info.info.wl.display, .surface = info.info.wl.surface};
  return draw::gpu::X11Window{.display = info.info.x11.display, .window = info.info.x11.window};
}

Window::PhysicalSize Window::inner_size() const {
  const WindowMetrics m = event_loop_detail::metrics_of(id());
  return {m.pixel_width, m.pixel_height};
}

float Window::scale_factor() const { return event_loop_detail::metrics_of(id()).pixel_ratio * loop_->unit_scale; }

void Window::show() { SDL_ShowWindow(window_); }

bool Window::offer_icon_images(std::span<const IconImage> images) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE) return false;
  if (info.subsystem == SDL_SYSWM_X11) return set_x11_window_icon(info.info.x11.display, info.info.x11.window, images);
  if (info.subsystem != SDL_SYSWM_WAYLAND) return false;
  return set_wayland_toplevel_icon(info.info.wl.display, info.info.wl.xdg_toplevel, images);
}

void Window::set_title(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title_.c_str());
}

void Window::set_inner_size(float width, float height) {
  SDL_SetWindowSize(window_, window_detail::units(width, loop_->unit_scale),
                    window_detail::units(height, loop_->unit_scale));
}

void Window::set_min_size(float width, float height) {
  SDL_SetWindowMinimumSize(window_, window_detail::units(width, loop_->unit_scale),
                           window_detail::units(height, loop_->unit_scale));
}

void Window::post_wheel(float precise_x, float precise_y) {
  SDL_Event event{};
  event.wheel.type = SDL_MOUSEWHEEL;
  event.wheel.timestamp = SDL_GetTicks();
  event.wheel.windowID = SDL_GetWindowID(window_);
  event.wheel.x = static_cast<Sint32>(precise_x);
  event.wheel.y = static_cast<Sint32>(precise_y);
  event.wheel.preciseX = precise_x;
  event.wheel.preciseY = precise_y;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  (void)SDL_PushEvent(&event);  // a full queue drops it, as it would a device's
}

void Window::post_touch(TouchStep step, std::int64_t finger, float x, float y) {
  SDL_Event event{};
  event.tfinger.type = step == TouchStep::Down ? SDL_FINGERDOWN : step == TouchStep::Move ? SDL_FINGERMOTION : SDL_FINGERUP;
  event.tfinger.timestamp = SDL_GetTicks();
  event.tfinger.touchId = 1;  // one made-up touch device
  event.tfinger.fingerId = finger;
  event.tfinger.x = x;
  event.tfinger.y = y;
  event.tfinger.pressure = step == TouchStep::Up ? 0 : 1;
  event.tfinger.windowID = SDL_GetWindowID(window_);
  (void)SDL_PushEvent(&event);
}

namespace window_detail {

// The bytes of `text` that fit in `room` without splitting a character (a run of continuation bytes
// too long to hold whole is no text an input method gives, and is cut anywhere).
std::size_t whole_characters(std::string_view text, std::size_t room) {
  std::size_t take = std::min(text.size(), room);
  while (take > 1 && take < text.size() && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80) --take;
  return take;
}

}  // namespace window_detail

void Window::post_composition(std::string_view text) {
  SDL_Event event{};
  event.edit.type = SDL_TEXTEDITING;
  event.edit.timestamp = SDL_GetTicks();
  event.edit.windowID = SDL_GetWindowID(window_);
  text = text.substr(0, window_detail::whole_characters(text, sizeof event.edit.text - 1));
  std::memcpy(event.edit.text, text.data(), text.size());
  // The cursor, in characters, stands after the text.
  event.edit.start = static_cast<Sint32>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  event.edit.length = 0;
  (void)SDL_PushEvent(&event);
}

void Window::post_committed_text(std::string_view text) {
  while (!text.empty()) {
    SDL_Event event{};
    event.text.type = SDL_TEXTINPUT;
    event.text.timestamp = SDL_GetTicks();
    event.text.windowID = SDL_GetWindowID(window_);
    const std::size_t take = window_detail::whole_characters(text, sizeof event.text.text - 1);
    std::memcpy(event.text.text, text.data(), take);
    (void)SDL_PushEvent(&event);
    text.remove_prefix(take);
  }
}

std::string_view cursor_kind_name(CursorKind kind) {
  static constexpr std::array<std::string_view, kCursorKinds> kNames = {
      "Default",         "Text",            "Hand",           "Move",           "EastWest",        "NorthSouth",
      "NwSe",            "NeSw",            "RowResize",      "ColumnResize",   "Crosshair",       "NotAllowed",
      "Wait",            "Progress",        "NorthEdge",      "SouthEdge",      "EastEdge",        "WestEdge",
      "NorthEastCorner", "NorthWestCorner", "SouthEastCorner", "SouthWestCorner"};
  const auto at = static_cast<std::size_t>(kind);
  return at < kNames.size() ? kNames[at] : "Default";
}

bool Window::set_cursor(CursorKind kind) {
  SDL_Cursor*& cursor = loop_->cursors[static_cast<std::size_t>(kind)];
  if (cursor == nullptr) cursor = SDL_CreateSystemCursor(window_detail::system_cursor(kind));
  if (cursor != nullptr && SDL_GetCursor() != cursor) SDL_SetCursor(cursor);
  return std::exchange(cursor_, kind) != kind;
}

void Window::set_ime_allowed(bool allowed) {
  if (loop_->ime_allowed == allowed) return;
  loop_->ime_allowed = allowed;
  loop_->translator.set_ime_allowed(allowed);
  using ui::event::InputMethodKind;
  loop_->queued.push_back(window_event::InputMethod{
      id(), {allowed ? InputMethodKind::Enabled : InputMethodKind::Disabled, {}, std::nullopt}});
}

void Window::set_ime_area(float x, float y, float width, float height) {
  const float k = loop_->unit_scale;
  SDL_Rect area{static_cast<int>(std::lround(x * k)), static_cast<int>(std::lround(y * k)),
                window_detail::units(width, k), window_detail::units(height, k)};
  SDL_SetTextInputRect(&area);
}

void Window::request_redraw() {
  const std::uint32_t window = id();
  if (std::ranges::find(loop_->redraws, window) == loop_->redraws.end()) loop_->redraws.push_back(window);
}

bool Window::has_focus() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }
void Window::focus() { SDL_RaiseWindow(window_); }
void Window::restore() { SDL_RestoreWindow(window_); }
bool Window::minimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
bool Window::maximized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }

bool Window::full_screen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

void Window::toggle_maximized() {
  if (maximized())
    SDL_RestoreWindow(window_);
  else
    SDL_MaximizeWindow(window_);
}

void Window::minimize() { SDL_MinimizeWindow(window_); }

bool Window::decorated() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_BORDERLESS) == 0; }

std::expected<void, std::string> Window::set_hit_test(HitTest test) {
  if (!test) {
    (void)SDL_SetWindowHitTest(window_, nullptr, nullptr);  // taking none away cannot fail
    hit_testing_.reset();
    return {};
  }
  hit_testing_ = std::make_unique<HitTesting>(HitTesting{std::move(test), loop_->unit_scale});
  const SDL_HitTest callback = [](SDL_Window*, const SDL_Point* at, void* data) {
    const auto& testing = *static_cast<const HitTesting*>(data);
    return window_detail::hit_result(
        testing.test(static_cast<float>(at->x) / testing.unit_scale, static_cast<float>(at->y) / testing.unit_scale));
  };
  if (SDL_SetWindowHitTest(window_, callback, hit_testing_.get()) != 0) {
    hit_testing_.reset();
    return std::unexpected(std::string("The window system cannot move or resize this window from its presses: ") +
                           SDL_GetError());
  }
  return {};
}

}  // namespace quillmere
