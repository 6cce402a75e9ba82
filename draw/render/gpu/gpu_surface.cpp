// Devices for windows and their surfaces over EGL's X11 and Wayland platforms.
//
// A window's device is made on the EGL display of the window's own display connection, with the first
// ES 3 configuration of 8-bit colour that EGL will make a window surface of for that window (on X11 a
// configuration must match the window's visual, which is known only by trying). Its surfaces use that
// configuration, so the one context draws into any of them.
//
// The frame's texture is the window's back buffer. On X11 the window's size is the server's, read at
// each acquisition: a size other than the configured one is Outdated, since drawing at the old size
// would leave the rest of the window undefined. On Wayland the size is ours (the wl_egl_window's), set
// at each configuration. Any refusal of eglMakeCurrent or eglSwapBuffers with the surface (a window
// destroyed, a context lost) marks the surface lost for good; the application makes a new one.
#include <algorithm>

#include "draw/render/gpu/gpu_objects.hpp"

#include <EGL/eglext.h>
#include <wayland-egl.h>

namespace draw::gpu {

namespace surface_detail {

constexpr std::size_t kX11 = 0;
constexpr std::size_t kWayland = 1;
static_assert(std::is_same_v<std::variant_alternative_t<kX11, NativeWindow>, X11Window>);
static_assert(std::is_same_v<std::variant_alternative_t<kWayland, NativeWindow>, WaylandWindow>);

void* native_display(const NativeWindow& window) {
  return std::visit([](const auto& w) { return w.display; }, window);
}

bool has_extension(EGLDisplay display, std::string_view name) {
  const char* list = eglQueryString(display, EGL_EXTENSIONS);
  if (list == nullptr) return false;
  const std::string_view all(list);
  for (std::size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
    const bool starts = at == 0 || all[at - 1] == ' ';
    const bool ends = at + name.size() == all.size() || all[at + name.size()] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// The window surface of `window` in `config`; EGL_NO_SURFACE when EGL refuses. A Wayland surface's
// wl_egl_window is made here at the given size and handed back through `wayland_window`.
EGLSurface make_window_surface(EGLDisplay display, EGLConfig config, const NativeWindow& window,
                               const EGLint* attributes, std::uint32_t width, std::uint32_t height,
                               void** wayland_window) {
  auto create = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
      eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
  if (create == nullptr) return EGL_NO_SURFACE;
  if (const auto* x11 = std::get_if<X11Window>(&window)) {
    // The X11 platform takes a pointer to the Window.
    unsigned long xid = static_cast<unsigned long>(x11->window);
    return create(display, config, &xid, attributes);
  }
  const auto& wayland = std::get<WaylandWindow>(window);
  wl_egl_window* native = wl_egl_window_create(static_cast<wl_surface*>(wayland.surface), static_cast<int>(width),
                                               static_cast<int>(height));
  if (native == nullptr) return EGL_NO_SURFACE;
  EGLSurface surface = create(display, config, native, attributes);
  if (surface == EGL_NO_SURFACE) {
    wl_egl_window_destroy(native);
    return EGL_NO_SURFACE;
  }
  *wayland_window = native;
  return surface;
}

void release_window_surface(const DeviceState& device, EGLSurface surface, void* wayland_window) {
  if (surface != EGL_NO_SURFACE) {
    if (eglGetCurrentSurface(EGL_DRAW) == surface) {
      eglMakeCurrent(device.display(), EGL_NO_SURFACE, EGL_NO_SURFACE, device.context());
    }
    eglDestroySurface(device.display(), surface);
  }
  if (wayland_window != nullptr) wl_egl_window_destroy(static_cast<wl_egl_window*>(wayland_window));
}

// The first configuration of exactly 8 bits a colour channel that the window accepts; for a translucent
// window the first such one with 8 bits of alpha, when the window takes one. EGL sorts configurations
// without alpha first when none is asked for, and a surface without alpha is opaque on the screen.
EGLConfig window_config(EGLDisplay display, const NativeWindow& window, WindowVisual visual) {
  const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
                               EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLint count = 0;
  if (eglChooseConfig(display, attributes, nullptr, 0, &count) != EGL_TRUE || count < 1) return nullptr;
  std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
  if (eglChooseConfig(display, attributes, configs.data(), count, &count) != EGL_TRUE) return nullptr;
  configs.resize(static_cast<std::size_t>(count));
  const auto first_accepted = [&](bool with_alpha) -> EGLConfig {
    for (EGLConfig config : configs) {
      EGLint red = 0, green = 0, blue = 0, alpha = 0;
      eglGetConfigAttrib(display, config, EGL_RED_SIZE, &red);
      eglGetConfigAttrib(display, config, EGL_GREEN_SIZE, &green);
      eglGetConfigAttrib(display, config, EGL_BLUE_SIZE, &blue);
      eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &alpha);
      if (red != 8 || green != 8 || blue != 8 || (with_alpha && alpha != 8)) continue;
      void* wayland_window = nullptr;
      EGLSurface probe = make_window_surface(display, config, window, nullptr, 1, 1, &wayland_window);
      if (probe == EGL_NO_SURFACE) continue;
      eglDestroySurface(display, probe);
      if (wayland_window != nullptr) wl_egl_window_destroy(static_cast<wl_egl_window*>(wayland_window));
      return config;
    }
    return nullptr;
  };
  if (visual == WindowVisual::Translucent)
    if (EGLConfig config = first_accepted(true)) return config;
  return first_accepted(false);
}

}  // namespace surface_detail

std::string to_string(const SurfaceError& error) {
  return with_egl_error(error.kind == SurfaceErrorKind::OtherDisplay ? "OtherDisplay" : "NoSurface", error.egl_error);
}

std::string_view to_string(SurfaceAcquireError error) {
  return error == SurfaceAcquireError::Outdated ? "Outdated" : "Lost";
}

bool DeviceState::use_surface(EGLSurface surface) const {
  if (eglGetCurrentContext() == context_ && eglGetCurrentSurface(EGL_DRAW) == surface) return true;
  return eglMakeCurrent(display_, surface, surface, context_) == EGL_TRUE;
}

SurfaceObject::~SurfaceObject() { surface_detail::release_window_surface(*device, surface, wayland_window); }

bool SurfaceObject::use() {
  if (lost || surface == EGL_NO_SURFACE || !device->use_surface(surface)) lost = true;
  return !lost;
}

std::expected<Device, DeviceError> Device::create_for_window(const NativeWindow& window, WindowVisual visual) {
  auto fail = [](DeviceErrorKind kind) {
    return std::unexpected(DeviceError{kind, static_cast<std::uint32_t>(eglGetError())});
  };
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  void* native = surface_detail::native_display(window);
  if (get_platform_display == nullptr || native == nullptr) return fail(DeviceErrorKind::NoDisplay);
  const EGLenum platform = window.index() == surface_detail::kX11 ? EGL_PLATFORM_X11_KHR : EGL_PLATFORM_WAYLAND_KHR;
  EGLDisplay display = get_platform_display(platform, native, nullptr);
  if (display == EGL_NO_DISPLAY) return fail(DeviceErrorKind::NoDisplay);
  EGLint major = 0, minor = 0;
  if (eglInitialize(display, &major, &minor) != EGL_TRUE) return fail(DeviceErrorKind::Initialize);
  if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) return fail(DeviceErrorKind::NoContext);
  EGLConfig config = surface_detail::window_config(display, window, visual);
  if (config == nullptr) return fail(DeviceErrorKind::NoConfig);
  auto state = start_device(display, config);
  if (!state) return std::unexpected(state.error());
  EGLint min_interval = 1, alpha = 0;
  eglGetConfigAttrib(display, config, EGL_MIN_SWAP_INTERVAL, &min_interval);
  eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &alpha);
  (*state)->windowing = DeviceState::Windowing{.platform = window.index(),
                                               .native_display = native,
                                               .config = config,
                                               .srgb_surfaces = surface_detail::has_extension(display, "EGL_KHR_gl_colorspace"),
                                               .immediate = min_interval == 0,
                                               .alpha = alpha > 0};
  return Device(std::move(*state));
}

std::expected<Surface, SurfaceError> Device::create_surface(const NativeWindow& window) const {
  const auto& windowing = state_->windowing;
  if (!windowing || windowing->platform != window.index() ||
      windowing->native_display != surface_detail::native_display(window)) {
    return std::unexpected(SurfaceError{SurfaceErrorKind::OtherDisplay, 0});
  }
  auto object = std::make_shared<SurfaceObject>();
  object->device = state_;
  object->window = window;
  return Surface(std::move(object));
}

SurfaceCapabilities Surface::get_capabilities() const {
  const auto& windowing = *object_->device->windowing;
  SurfaceCapabilities capabilities;
  if (windowing.srgb_surfaces) capabilities.formats.push_back(TextureFormat::Rgba8UnormSrgb);
  capabilities.formats.push_back(TextureFormat::Rgba8Unorm);
  capabilities.present_modes.push_back(PresentMode::Fifo);
  if (windowing.immediate) capabilities.present_modes.push_back(PresentMode::Immediate);
  capabilities.alpha_modes.push_back(CompositeAlphaMode::Opaque);
  if (windowing.alpha) capabilities.alpha_modes.push_back(CompositeAlphaMode::PreMultiplied);
  capabilities.usages = texture_usage::kRenderAttachment | texture_usage::kCopySrc;
  return capabilities;
}

const std::optional<SurfaceConfiguration>& Surface::configuration() const { return object_->config; }

void Surface::configure(const Device& device, const SurfaceConfiguration& config) {
  SurfaceObject& s = *object_;
  if (device.state_ != s.device) validation_error("a surface configured with another device");
  if (s.acquired) validation_error("a surface configured while its frame is out");
  const SurfaceCapabilities capabilities = get_capabilities();
  auto offered = [](const auto& list, auto value) { return std::find(list.begin(), list.end(), value) != list.end(); };
  if (!offered(capabilities.formats, config.format)) {
    validation_error("surface format " + std::string(to_string(config.format)) + " is not supported");
  }
  if (!offered(capabilities.present_modes, config.present_mode)) validation_error("present mode not supported");
  if (config.alpha_mode != CompositeAlphaMode::Auto && !offered(capabilities.alpha_modes, config.alpha_mode)) {
    validation_error("alpha mode not supported");
  }
  if ((config.usage & ~capabilities.usages) != 0 || (config.usage & texture_usage::kRenderAttachment) == 0) {
    validation_error("surface usage not supported");
  }
  const std::uint32_t limit = s.device->limits.max_texture_dimension_2d;
  if (config.width == 0 || config.height == 0 || config.width > limit || config.height > limit) {
    validation_error("surface size " + std::to_string(config.width) + " x " + std::to_string(config.height) +
                     " is outside the device's limits");
  }
  const auto& windowing = *s.device->windowing;
  const bool new_surface = s.surface == EGL_NO_SURFACE || !s.config || s.config->format != config.format;
  s.config = config;
  if (s.lost) return;
  if (new_surface) {
    s.device->use();
    surface_detail::release_window_surface(*s.device, s.surface, s.wayland_window);
    s.surface = EGL_NO_SURFACE;
    s.wayland_window = nullptr;
    // Without EGL_KHR_gl_colorspace only the linear form is offered, which is EGL's default.
    const EGLint srgb[] = {EGL_GL_COLORSPACE_KHR, EGL_GL_COLORSPACE_SRGB_KHR, EGL_NONE};
    const EGLint linear[] = {EGL_GL_COLORSPACE_KHR, EGL_GL_COLORSPACE_LINEAR_KHR, EGL_NONE};
    const EGLint* attributes = !windowing.srgb_surfaces                        ? nullptr
                               : config.format == TextureFormat::Rgba8UnormSrgb ? srgb
                                                                                : linear;
    s.surface = surface_detail::make_window_surface(s.device->display(), windowing.config, s.window, attributes,
                                                    config.width, config.height, &s.wayland_window);
  } else if (s.wayland_window != nullptr) {
    wl_egl_window_resize(static_cast<wl_egl_window*>(s.wayland_window), static_cast<int>(config.width),
                         static_cast<int>(config.height), 0, 0);
  }
  // The interval belongs to the surface current when it is set.
  if (s.use()) eglSwapInterval(s.device->display(), config.present_mode == PresentMode::Fifo ? 1 : 0);
}

std::expected<SurfaceTexture, SurfaceAcquireError> Surface::get_current_texture() {
  SurfaceObject& s = *object_;
  if (!s.config) validation_error("a surface's texture asked for before it was configured");
  if (s.acquired) validation_error("a surface's texture asked for twice before it was presented");
  if (!s.use()) return std::unexpected(SurfaceAcquireError::Lost);
  if (s.window.index() == surface_detail::kX11) {
    EGLint width = 0, height = 0;
    if (eglQuerySurface(s.device->display(), s.surface, EGL_WIDTH, &width) != EGL_TRUE ||
        eglQuerySurface(s.device->display(), s.surface, EGL_HEIGHT, &height) != EGL_TRUE) {
      s.lost = true;
      return std::unexpected(SurfaceAcquireError::Lost);
    }
    if (static_cast<std::uint32_t>(width) != s.config->width || static_cast<std::uint32_t>(height) != s.config->height) {
      return std::unexpected(SurfaceAcquireError::Outdated);
    }
  }
  auto texture = std::make_shared<TextureObject>();
  texture->device = s.device;
  texture->descriptor = {.label = "Surface",
                         .size = {s.config->width, s.config->height, 1},
                         .mip_level_count = 1,
                         .sample_count = 1,
                         .format = s.config->format,
                         .usage = s.config->usage};
  texture->surface = object_;
  texture->frame = s.frame;
  s.acquired = true;
  return SurfaceTexture{.texture = Access::make(std::move(texture)), .suboptimal = false};
}

void Surface::present() {
  SurfaceObject& s = *object_;
  if (!s.acquired) validation_error("a surface presented without a frame");
  if (s.use() && eglSwapBuffers(s.device->display(), s.surface) != EGL_TRUE) s.lost = true;
  s.acquired = false;
  ++s.frame;
}

}  // namespace draw::gpu
