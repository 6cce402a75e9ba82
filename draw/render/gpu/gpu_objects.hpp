// The GL objects behind the handles of gpu.hpp and the recorded commands; seen only by the GPU layer's
// own sources.
#pragma once

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <array>
#include <filesystem>
#include <map>

#include "draw/render/gpu/gpu.hpp"

namespace draw::gpu {

struct ProgramObject;

// The EGL display and context of one device. `use` makes the context current when another device's
// was; every operation calls it first.
class DeviceState {
 public:
  DeviceState(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  DeviceState(const DeviceState&) = delete;
  DeviceState& operator=(const DeviceState&) = delete;
  ~DeviceState();

  void use() const;
  // Makes the context current with the window surface as its draw and read surface; false when EGL
  // refuses (the surface is lost then).
  [[nodiscard]] bool use_surface(EGLSurface surface) const;
  EGLDisplay display() const { return display_; }
  EGLContext context() const { return context_; }
  // Marks the end of the submitted work; `wait` blocks on the latest mark.
  void mark_submitted();
  WaitStatus wait(std::chrono::milliseconds timeout);

  Limits limits;
  std::string renderer;
  // A device made for a window: the window system's display handle, the configuration its windows draw
  // with, and what EGL offers for their surfaces.
  struct Windowing {
    std::size_t platform = 0;          // the NativeWindow alternative
    void* native_display = nullptr;
    EGLConfig config = nullptr;
    bool srgb_surfaces = false;        // EGL_KHR_gl_colorspace
    bool immediate = false;            // the configuration's minimum swap interval is 0
    bool alpha = false;                // the configuration has alpha bits
  };
  std::optional<Windowing> windowing;
  // The programs of live pipelines by what makes them (modules, entry points, group layouts, vertex
  // layout), for sharing.
  std::map<std::string, std::weak_ptr<ProgramObject>> programs;
  // Where linked programs are kept between runs (`Device::keep_programs_in`), and the driver identity
  // their files must carry; none when the device keeps none.
  std::optional<std::filesystem::path> program_folder;
  std::string driver_identity;
  std::size_t programs_from_folder = 0;

 private:
  EGLDisplay display_;
  EGLContext context_;
  GLsync fence_ = nullptr;
};

struct SurfaceObject;

struct TextureObject {
  std::shared_ptr<DeviceState> device;
  TextureDescriptor descriptor;
  GLuint texture = 0;
  GLuint framebuffer = 0;  // made when the texture is first rendered into or copied from
  // A window's frame: no GL texture, the window's back buffer, valid while the surface is at `frame`.
  std::shared_ptr<SurfaceObject> surface;
  std::uint64_t frame = 0;
  ~TextureObject();
  // The framebuffer with this texture as its colour attachment (0, the window's, for a frame; its
  // surface made current first).
  GLuint attach();
  bool is_window() const { return surface != nullptr; }
};

// A window's EGL surface and its configuration. `frame` counts presentations: a frame's texture is
// valid only while it is current.
struct SurfaceObject {
  std::shared_ptr<DeviceState> device;
  NativeWindow window;
  std::optional<SurfaceConfiguration> config;
  EGLSurface surface = EGL_NO_SURFACE;  // made by the first configuration, again for a new format
  void* wayland_window = nullptr;       // the wl_egl_window of a Wayland surface
  std::uint64_t frame = 0;
  bool acquired = false;
  bool lost = false;
  ~SurfaceObject();
  // Makes the surface current, marking it lost when EGL refuses.
  bool use();
};

struct SamplerObject {
  std::shared_ptr<DeviceState> device;
  SamplerDescriptor descriptor;
  GLuint sampler = 0;
  ~SamplerObject();
};

struct BufferObject {
  std::shared_ptr<DeviceState> device;
  BufferDescriptor descriptor;
  GLuint buffer = 0;
  ~BufferObject();
};

struct ShaderModuleObject {
  std::string label;
  std::string source;
};

struct BindGroupLayoutObject {
  BindGroupLayoutDescriptor descriptor;
};

struct BindGroupObject {
  std::string label;
  std::shared_ptr<BindGroupLayoutObject> layout;
  // Per texture binding: the texture and the sampler that filters it (none for texel loads).
  struct Unit {
    std::uint32_t binding = 0;
    std::shared_ptr<TextureObject> texture;
    std::shared_ptr<SamplerObject> sampler;
  };
  std::vector<Unit> units;
};

// A linked GL program and the vertex array it reads through. Pipelines that differ only in their
// fixed-function state (blending, above all) share one: switching between them then changes that
// state alone, not the program, which a software rasterizer pays for at every draw.
struct ProgramObject {
  std::shared_ptr<DeviceState> device;
  GLuint program = 0;
  GLuint vertex_array = 0;
  // Where the program's `gpu_target_` uniform is and what it holds: (y sign of positions, offset and
  // scale of the fragment row), (-1, 0, 1) for textures, (1, height, -1) for a window.
  GLint target_location = -1;
  std::array<float, 3> target{-1.0f, 0.0f, 1.0f};
  // The buffer and offset the vertex array's attributes were last specified from (held weakly: a new
  // buffer may take a released one's GL name).
  std::weak_ptr<BufferObject> attributes_buffer;
  std::uint64_t attributes_offset = 0;
  ~ProgramObject();
};

struct PipelineObject {
  std::shared_ptr<DeviceState> device;
  RenderPipelineDescriptor descriptor;
  std::vector<std::shared_ptr<BindGroupLayoutObject>> group_layouts;
  std::shared_ptr<ProgramObject> program;
};

// Texture units: group g, binding b reads through unit g × kUnitsPerGroup + b.
inline constexpr std::uint32_t kUnitsPerGroup = 8;

namespace command {
struct BeginPass {
  std::string label;
  std::shared_ptr<TextureObject> target;
  std::optional<Color> clear;
  StoreOp store = StoreOp::Store;
};
struct SetPipeline {
  std::shared_ptr<PipelineObject> pipeline;
};
struct SetBindGroup {
  std::uint32_t index = 0;
  std::shared_ptr<BindGroupObject> group;
};
struct SetVertexBuffer {
  std::uint32_t slot = 0;
  std::shared_ptr<BufferObject> buffer;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};
struct SetScissor {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};
struct Draw {
  std::uint32_t vertex_count = 0, instance_count = 0, first_vertex = 0;
};
struct EndPass {};
struct CopyTextureToBuffer {
  std::shared_ptr<TextureObject> texture;
  Origin3d origin;
  std::shared_ptr<BufferObject> buffer;
  TextureDataLayout layout;
  Extent3d size;
};
}  // namespace command

struct Command {
  std::variant<command::BeginPass, command::SetPipeline, command::SetBindGroup, command::SetVertexBuffer,
               command::SetScissor, command::Draw, command::EndPass, command::CopyTextureToBuffer>
      what;
};

// Reaches the object behind a handle.
struct Access {
  static const std::shared_ptr<TextureObject>& of(const Texture& t) { return t.object_; }
  static const std::shared_ptr<TextureObject>& of(const TextureView& v) { return v.object_; }
  static const std::shared_ptr<SamplerObject>& of(const Sampler& s) { return s.object_; }
  static const std::shared_ptr<BufferObject>& of(const Buffer& b) { return b.object_; }
  static const std::shared_ptr<ShaderModuleObject>& of(const ShaderModule& m) { return m.object_; }
  static const std::shared_ptr<BindGroupLayoutObject>& of(const BindGroupLayout& l) { return l.object_; }
  static const std::shared_ptr<BindGroupObject>& of(const BindGroup& g) { return g.object_; }
  static const std::shared_ptr<PipelineObject>& of(const RenderPipeline& p) { return p.object_; }
  static BindGroupLayout make(std::shared_ptr<BindGroupLayoutObject> l) { return BindGroupLayout(std::move(l)); }
  static Texture make(std::shared_ptr<TextureObject> t) { return Texture(std::move(t)); }
};

// `text`, and " (EGL error 0x3001)" when EGL gave an error.
std::string with_egl_error(std::string text, std::uint32_t egl_error);

// The device's state over an initialised EGL display: an ES 3.0 context of `config` made current without
// a surface, and the context's limits and renderer name read.
[[nodiscard]] std::expected<std::shared_ptr<DeviceState>, DeviceError> start_device(EGLDisplay display, EGLConfig config);

// Runs recorded commands on the device's context.
void execute(DeviceState& device, std::span<const Command> commands);

}  // namespace draw::gpu
