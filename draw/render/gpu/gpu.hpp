// The renderer's GPU layer: a small device, queue and resource model in WebGPU's terms (textures and
// views, samplers, bind groups, pipelines with their blend state, render passes with a scissor, buffer
// uploads, texture-to-buffer copies, a blocking wait with a time-out), carried out with OpenGL ES 3.0
// through EGL. Nothing above this header sees a GL or EGL type.
//
// How the WebGPU model maps onto GL, and what must stay true for it:
// - Objects are shared handles (copying one is cheap); the GL object goes when the last handle does, so
//   a command buffer keeps everything it names alive until it has been submitted.
// - The device owns the one EGL context and keeps it current on the creating thread; every handle keeps
//   the device alive, and all work runs on that thread.
// - Commands are recorded by the encoder and carried out when the queue submits them; queue writes run at
//   once, so they come before any later submission, as in WebGPU.
// - Render targets are addressed as in WebGPU: pixel row 0 is the top row and the first row of a texture.
//   GL's framebuffer rows grow upwards, so every vertex stage's position is mirrored in y after the
//   entry point; a texture rendered here and sampled at v = y / height reads the row drawn at y, and a
//   copy to a buffer yields rows top to bottom. A window's back buffer is GL's default framebuffer, shown
//   with its first row at the bottom: passes into it are not mirrored, and their scissors and copies
//   count rows from its top row by turning them over.
// - Shader modules are GLSL ES 3.00 text holding both stages: the vertex stage sees VERTEX_STAGE
//   defined, the fragment stage FRAGMENT_STAGE, and an entry point is a function `void name()` that the
//   stage's main calls. GLSL ES 3.00 has no binding numbers, so a bind-group layout names the uniform a
//   texture is read through; the sampler of a binding is applied to the texture it names. A fragment
//   stage reads its pixel position, with row 0 the target's top row, from `gpu_frag_coord()`, never
//   from gl_FragCoord, whose rows depend on the kind of target.
// - Misuse (a shader that does not compile, a draw without a pipeline, a copy outside a texture) is a
//   validation error and ends the program with a message, as WebGPU's uncaptured errors do here.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace draw::gpu {

// ---------------------------------------------------------------------------------------------------
// Errors

// Only bringing a device up can fail as a value; everything after that treats misuse as fatal.
enum class DeviceErrorKind : std::uint8_t {
  NoDisplay,         // no EGL display for the platform
  Initialize,        // eglInitialize refused the display
  NoConfig,          // no configuration for OpenGL ES 3 rendering
  NoContext,         // the ES 3.0 context could not be created
  NotCurrent,        // the context could not be made current without a surface
};

struct DeviceError {
  DeviceErrorKind kind = DeviceErrorKind::NoDisplay;
  std::uint32_t egl_error = 0;  // eglGetError() at the failure
};

// "<kind>" and, when EGL gave one, " (EGL error 0x3001)".
std::string to_string(const DeviceError& error);

// Making a window's surface can fail as a value too: the window system may refuse it.
enum class SurfaceErrorKind : std::uint8_t {
  OtherDisplay,  // the window is not on the display of the device's window system
  NoSurface,     // EGL made no window surface of the device's configuration for the window
};

struct SurfaceError {
  SurfaceErrorKind kind = SurfaceErrorKind::NoSurface;
  std::uint32_t egl_error = 0;
};

// "<kind>" and, when EGL gave one, " (EGL error 0x3003)".
std::string to_string(const SurfaceError& error);

// Ends the program over a GPU validation error: "gpu: <what>" on standard error, then abort.
[[noreturn]] void validation_error(const std::string& what);

// ---------------------------------------------------------------------------------------------------
// Formats, usages and descriptors

enum class TextureFormat : std::uint8_t {
  Rgba8Unorm,      // rgba8unorm
  Rgba8UnormSrgb,  // rgba8unorm-srgb: stores sRGB-encoded, samples and blends in linear light
};

std::string_view to_string(TextureFormat format);
// The format with its sRGB encoding removed (Rgba8UnormSrgb → Rgba8Unorm); others are unchanged.
TextureFormat remove_srgb(TextureFormat format);

namespace texture_usage {
inline constexpr std::uint32_t kCopySrc = 1u << 0;
inline constexpr std::uint32_t kCopyDst = 1u << 1;
inline constexpr std::uint32_t kTextureBinding = 1u << 2;
inline constexpr std::uint32_t kRenderAttachment = 1u << 4;
}  // namespace texture_usage

namespace buffer_usage {
inline constexpr std::uint32_t kMapRead = 1u << 0;
inline constexpr std::uint32_t kCopySrc = 1u << 2;
inline constexpr std::uint32_t kCopyDst = 1u << 3;
inline constexpr std::uint32_t kVertex = 1u << 5;
}  // namespace buffer_usage

namespace shader_stage {
inline constexpr std::uint32_t kVertex = 1u << 0;
inline constexpr std::uint32_t kFragment = 1u << 1;
}  // namespace shader_stage

namespace color_write {
inline constexpr std::uint32_t kRed = 1u << 0;
inline constexpr std::uint32_t kGreen = 1u << 1;
inline constexpr std::uint32_t kBlue = 1u << 2;
inline constexpr std::uint32_t kAlpha = 1u << 3;
inline constexpr std::uint32_t kAll = 0xF;
}  // namespace color_write

struct Extent3d {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t depth_or_array_layers = 1;
  friend bool operator==(const Extent3d&, const Extent3d&) = default;
};

struct Origin3d {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t z = 0;
};

struct TextureDescriptor {
  std::string label;
  Extent3d size;
  std::uint32_t mip_level_count = 1;  // only 1 is supported
  std::uint32_t sample_count = 1;     // only 1 is supported
  TextureFormat format = TextureFormat::Rgba8UnormSrgb;
  std::uint32_t usage = 0;  // texture_usage bits
};

enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : std::uint8_t { Nearest, Linear };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0f;
  float lod_max_clamp = 32.0f;
  std::uint16_t anisotropy_clamp = 1;  // only 1 is supported
};

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;  // buffer_usage bits
  bool mapped_at_creation = false;  // only false is supported
};

enum class BindingKind : std::uint8_t {
  Texture,  // a 2-D float texture view, filterable, single-sampled
  Sampler,  // a filtering sampler
};

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  std::uint32_t visibility = shader_stage::kFragment;
  BindingKind kind = BindingKind::Texture;
  // Texture: the sampler2D uniform of the shader text. Sampler: unused.
  std::string uniform_name;
  // Sampler: the binding of the texture it filters. Texture: unused.
  std::uint32_t texture_binding = 0;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

enum class VertexFormat : std::uint8_t { Float32, Float32x2, Float32x3, Float32x4 };
std::uint32_t component_count(VertexFormat format);
std::uint64_t byte_size(VertexFormat format);

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
  friend bool operator==(const VertexAttribute&, const VertexAttribute&) = default;
};

enum class VertexStepMode : std::uint8_t { Vertex, Instance };

struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
  std::vector<VertexAttribute> attributes;
};

enum class BlendFactor : std::uint8_t {
  Zero,
  One,
  Src,
  OneMinusSrc,
  SrcAlpha,
  OneMinusSrcAlpha,
  Dst,
  OneMinusDst,
  DstAlpha,
  OneMinusDstAlpha,
};
enum class BlendOperation : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };

struct BlendComponent {
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
  BlendOperation operation = BlendOperation::Add;
  friend bool operator==(const BlendComponent&, const BlendComponent&) = default;
};

struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
  friend bool operator==(const BlendState&, const BlendState&) = default;
};

struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8UnormSrgb;
  std::optional<BlendState> blend;  // absent: the result replaces the target
  std::uint32_t write_mask = color_write::kAll;
};

enum class PrimitiveTopology : std::uint8_t { TriangleList, TriangleStrip, LineList, PointList };
enum class FrontFace : std::uint8_t { Ccw, Cw };
enum class CullMode : std::uint8_t { None, Front, Back };
enum class PolygonMode : std::uint8_t { Fill };

struct PrimitiveState {
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
  PolygonMode polygon_mode = PolygonMode::Fill;
};

struct MultisampleState {
  std::uint32_t count = 1;  // only 1 is supported
  std::uint32_t mask = ~0u;
  bool alpha_to_coverage_enabled = false;
};

struct Color {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double a = 0.0;
};

enum class StoreOp : std::uint8_t { Store, Discard };

// ---------------------------------------------------------------------------------------------------
// Objects

class DeviceState;
struct TextureObject;
struct SamplerObject;
struct BufferObject;
struct ShaderModuleObject;
struct BindGroupLayoutObject;
struct BindGroupObject;
struct PipelineObject;

class TextureView;

class Texture {
 public:
  Texture() = default;
  std::uint32_t width() const;
  std::uint32_t height() const;
  std::uint32_t depth_or_array_layers() const;
  TextureFormat format() const;
  std::uint32_t usage() const;
  const std::string& label() const;
  // The view of the whole texture (its one mip level and layer).
  TextureView create_view() const;
  explicit operator bool() const { return object_ != nullptr; }
  // Two handles of the same texture.
  bool same(const Texture& other) const { return object_ == other.object_; }

 private:
  friend class Device;
  friend class TextureView;
  friend struct Access;
  explicit Texture(std::shared_ptr<TextureObject> object) : object_(std::move(object)) {}
  std::shared_ptr<TextureObject> object_;
};

class TextureView {
 public:
  TextureView() = default;
  Texture texture() const { return Texture(object_); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  friend class Texture;
  friend struct Access;
  explicit TextureView(std::shared_ptr<TextureObject> object) : object_(std::move(object)) {}
  std::shared_ptr<TextureObject> object_;
};

class Sampler {
 public:
  Sampler() = default;
  const SamplerDescriptor& descriptor() const;
  explicit operator bool() const { return object_ != nullptr; }

 private:
  friend class Device;
  friend struct Access;
  explicit Sampler(std::shared_ptr<SamplerObject> object) : object_(std::move(object)) {}
  std::shared_ptr<SamplerObject> object_;
};

class Buffer {
 public:
  Buffer() = default;
  std::uint64_t size() const;
  std::uint32_t usage() const;
  const std::string& label() const;
  // Reads `size` bytes from `offset` of a map-read buffer, waiting for the work that writes them (the
  // WebGPU map-then-read, done in one step). Empty when that work is not done within the time-out.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> read(std::uint64_t offset, std::uint64_t size,
                                                              std::chrono::milliseconds timeout) const;
  explicit operator bool() const { return object_ != nullptr; }

 private:
  friend class Device;
  friend struct Access;
  explicit Buffer(std::shared_ptr<BufferObject> object) : object_(std::move(object)) {}
  std::shared_ptr<BufferObject> object_;
};

class ShaderModule {
 public:
  ShaderModule() = default;
  const std::string& label() const;

 private:
  friend class Device;
  friend struct Access;
  explicit ShaderModule(std::shared_ptr<ShaderModuleObject> object) : object_(std::move(object)) {}
  std::shared_ptr<ShaderModuleObject> object_;
};

class BindGroupLayout {
 public:
  BindGroupLayout() = default;
  const BindGroupLayoutDescriptor& descriptor() const;

 private:
  friend class Device;
  friend struct Access;
  explicit BindGroupLayout(std::shared_ptr<BindGroupLayoutObject> object) : object_(std::move(object)) {}
  std::shared_ptr<BindGroupLayoutObject> object_;
};

struct BindGroupEntry {
  std::uint32_t binding = 0;
  std::variant<TextureView, Sampler> resource;
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

class BindGroup {
 public:
  BindGroup() = default;
  const std::string& label() const;
  explicit operator bool() const { return object_ != nullptr; }

 private:
  friend class Device;
  friend struct Access;
  explicit BindGroup(std::shared_ptr<BindGroupObject> object) : object_(std::move(object)) {}
  std::shared_ptr<BindGroupObject> object_;
};

struct PipelineLayout {
  std::string label;
  std::vector<BindGroupLayout> bind_group_layouts;
};

struct VertexState {
  ShaderModule module;
  std::string entry_point;
  std::vector<VertexBufferLayout> buffers;
};

struct FragmentState {
  ShaderModule module;
  std::string entry_point;
  std::vector<ColorTargetState> targets;  // exactly one is supported
};

struct RenderPipelineDescriptor {
  std::string label;
  // Absent: derived from the shader, one group of the given layout (see `layout_for_derived`).
  std::optional<PipelineLayout> layout;
  // The group-0 layout a derived layout stands for (GLSL text carries no binding table to derive it).
  std::optional<BindGroupLayout> layout_for_derived;
  VertexState vertex;
  PrimitiveState primitive;
  MultisampleState multisample;
  FragmentState fragment;
};

class RenderPipeline {
 public:
  RenderPipeline() = default;
  const std::string& label() const;
  // The blend state and format of its colour target, as created.
  const ColorTargetState& color_target() const;
  const VertexBufferLayout* vertex_buffer(std::size_t slot) const;
  // The layout of bind group `index` (also of a layout derived from the shader).
  BindGroupLayout get_bind_group_layout(std::uint32_t index) const;

 private:
  friend class Device;
  friend struct Access;
  explicit RenderPipeline(std::shared_ptr<PipelineObject> object) : object_(std::move(object)) {}
  std::shared_ptr<PipelineObject> object_;
};

// ---------------------------------------------------------------------------------------------------
// Commands

struct RenderPassColorAttachment {
  TextureView view;
  std::optional<TextureView> resolve_target;  // must be absent
  std::optional<Color> clear;  // load op: clear to this colour when present, else load
  StoreOp store = StoreOp::Store;
};

struct RenderPassDescriptor {
  std::string label;
  std::vector<RenderPassColorAttachment> color_attachments;  // exactly one is supported
};

struct ImageCopyTexture {
  Texture texture;
  std::uint32_t mip_level = 0;
  Origin3d origin;
};

struct TextureDataLayout {
  std::uint64_t offset = 0;
  std::uint32_t bytes_per_row = 0;
  std::uint32_t rows_per_image = 0;
};

struct ImageCopyBuffer {
  Buffer buffer;
  TextureDataLayout layout;
};

class CommandBuffer;
struct Command;

class CommandEncoder;

// Records one render pass into its encoder; `end` closes it. The pass must end before the encoder
// records anything else.
class RenderPass {
 public:
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group);
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset, std::uint64_t size);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
            std::uint32_t first_instance);
  void end();

 private:
  friend class CommandEncoder;
  explicit RenderPass(CommandEncoder* encoder) : encoder_(encoder) {}
  CommandEncoder* encoder_;
};

class CommandEncoder {
 public:
  CommandEncoder();
  CommandEncoder(CommandEncoder&&) noexcept;
  CommandEncoder& operator=(CommandEncoder&&) noexcept;
  ~CommandEncoder();

  RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
  void copy_texture_to_buffer(const ImageCopyTexture& source, const ImageCopyBuffer& destination,
                              const Extent3d& size);
  CommandBuffer finish();

 private:
  friend class RenderPass;
  std::vector<Command> commands_;
  bool in_pass_ = false;
};

class CommandBuffer {
 public:
  CommandBuffer();
  CommandBuffer(CommandBuffer&&) noexcept;
  CommandBuffer& operator=(CommandBuffer&&) noexcept;
  ~CommandBuffer();
  // How many render passes it holds.
  std::size_t render_pass_count() const;

 private:
  friend class CommandEncoder;
  friend class Queue;
  std::vector<Command> commands_;
};

// ---------------------------------------------------------------------------------------------------
// Device and queue

struct Limits {
  std::uint32_t max_texture_dimension_2d = 0;
};

class Queue {
 public:
  Queue() = default;
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) const;
  // Writes `size` texels of `data` (laid out as `layout` says, 4 bytes a texel) into the texture.
  void write_texture(const ImageCopyTexture& destination, std::span<const std::uint8_t> data,
                     const TextureDataLayout& layout, const Extent3d& size) const;
  void submit(std::span<CommandBuffer> buffers) const;
  void submit(CommandBuffer buffer) const;

 private:
  friend class Device;
  explicit Queue(std::shared_ptr<DeviceState> state) : state_(std::move(state)) {}
  std::shared_ptr<DeviceState> state_;
};

enum class WaitStatus : std::uint8_t { Done, TimedOut };

// ---------------------------------------------------------------------------------------------------
// Windows and their surfaces
//
// The application makes its window with the window system's library and hands over the native handles
// alone, as one of these records; nothing here knows that library. A window's device is made on the
// window's display, and its surface is that window's EGL window surface, in WebGPU's terms: configured
// with a format, a present mode and a size, asked for the texture of each frame, and presented.
//
// A frame's texture is the window's back buffer (GL's default framebuffer, whose rows grow upwards,
// unlike a texture's): passes into it are drawn unmirrored and their scissors and copies turned over, so
// row 0 is the top row of the window as for every other target. It is valid from `get_current_texture`
// until `present`; using it after that is a validation error.

struct X11Window {
  void* display = nullptr;    // the Xlib Display*
  std::uint64_t window = 0;   // the Window (XID)
};

struct WaylandWindow {
  void* display = nullptr;  // the wl_display*
  void* surface = nullptr;  // the wl_surface*
};

using NativeWindow = std::variant<X11Window, WaylandWindow>;

enum class PresentMode : std::uint8_t {
  Fifo,       // one frame per refresh, waiting for it (swap interval 1)
  Immediate,  // no wait (swap interval 0)
};

enum class CompositeAlphaMode : std::uint8_t {
  Auto,           // opaque here
  Opaque,
  PreMultiplied,  // the window's visual has alpha, which the compositor takes as premultiplied
};

// What a window's pixels are to the window system: opaque, or premultiplied colour with alpha that it
// composes over what lies behind (a window with rounded corners of its own).
enum class WindowVisual : std::uint8_t { Opaque, Translucent };

// What the surface supports, best first.
struct SurfaceCapabilities {
  // Rgba8UnormSrgb first when EGL can make sRGB window surfaces (EGL_KHR_gl_colorspace); without it
  // only Rgba8Unorm, and the application draws into an sRGB texture and copies that on with the
  // translucent composition step, which encodes (translucent.hpp).
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present_modes;  // Fifo always; Immediate when the configuration allows interval 0
  std::vector<CompositeAlphaMode> alpha_modes;
  std::uint32_t usages = 0;  // texture_usage bits a frame's texture may have
};

struct SurfaceConfiguration {
  std::uint32_t usage = texture_usage::kRenderAttachment;  // kRenderAttachment, and kCopySrc for read-backs
  TextureFormat format = TextureFormat::Rgba8UnormSrgb;
  std::uint32_t width = 0;   // pixels, the window's drawable size
  std::uint32_t height = 0;
  PresentMode present_mode = PresentMode::Fifo;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::Auto;
  // EGL has no control of it (the driver keeps at most one frame queued); kept for the caller's record.
  std::uint32_t desired_maximum_frame_latency = 2;
};

// Why a frame's texture was not handed out. EGL never times out here (presenting blocks instead) and has
// no notion of an occluded window, so those outcomes of the WebGPU model do not arise.
enum class SurfaceAcquireError : std::uint8_t {
  Outdated,  // the window's size no longer matches the configuration: configure again, then draw
  Lost,      // the window system refused the surface: make a new one for the window
};

std::string_view to_string(SurfaceAcquireError error);

struct SurfaceTexture {
  Texture texture;
  bool suboptimal = false;  // never set by EGL, which reports a size change as Outdated
};

struct SurfaceObject;
class Device;

class Surface {
 public:
  Surface() = default;
  // Checked against the window when called (the format list depends on the EGL display's extensions).
  SurfaceCapabilities get_capabilities() const;
  // A configuration's format, present mode and alpha mode must be among the capabilities, its size
  // non-zero. A new format makes the EGL surface again (its colour space is fixed when made).
  void configure(const Device& device, const SurfaceConfiguration& config);
  // The configuration last given; empty before the first.
  const std::optional<SurfaceConfiguration>& configuration() const;
  [[nodiscard]] std::expected<SurfaceTexture, SurfaceAcquireError> get_current_texture();
  // Shows the frame (eglSwapBuffers) and ends its texture. A refusal marks the surface lost, which the
  // next `get_current_texture` reports.
  void present();
  explicit operator bool() const { return object_ != nullptr; }

 private:
  friend class Device;
  explicit Surface(std::shared_ptr<SurfaceObject> object) : object_(std::move(object)) {}
  std::shared_ptr<SurfaceObject> object_;
};

class Device {
 public:
  // A device with no window system: an EGL display on Mesa's surfaceless platform and an OpenGL ES 3.0
  // context current on this thread, rendering only into textures.
  [[nodiscard]] static std::expected<Device, DeviceError> create_headless();
  // A device on the window's display (EGL's X11 or Wayland platform) whose configuration the window can
  // draw with; its context is current on this thread without a surface until a pass draws into the
  // window. NoConfig when no ES 3 configuration fits the window. A translucent window gets a
  // configuration with alpha where the window takes one (its surfaces then offer premultiplied alpha),
  // else the opaque one.
  [[nodiscard]] static std::expected<Device, DeviceError> create_for_window(
      const NativeWindow& window, WindowVisual visual = WindowVisual::Opaque);

  Device() = default;
  Queue queue() const { return Queue(state_); }
  const Limits& limits() const;
  // The GL renderer string ("llvmpipe (LLVM 15.0.6, 256 bits)"), for messages and test skips.
  const std::string& adapter_name() const;

  Texture create_texture(const TextureDescriptor& descriptor) const;
  Sampler create_sampler(const SamplerDescriptor& descriptor) const;
  Buffer create_buffer(const BufferDescriptor& descriptor) const;
  ShaderModule create_shader_module(std::string label, std::string source) const;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
  BindGroup create_bind_group(const BindGroupDescriptor& descriptor) const;
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
  CommandEncoder create_command_encoder() const { return CommandEncoder(); }
  // The window's surface, unconfigured. The window must be on this device's display (a device made by
  // `create_for_window`); OtherDisplay otherwise.
  [[nodiscard]] std::expected<Surface, SurfaceError> create_surface(const NativeWindow& window) const;

  // Two handles of the same device.
  bool same(const Device& other) const { return state_ == other.state_; }

  // Pipelines made from now on take their linked program from `folder` when a run before kept it there
  // for this driver, and keep the programs they compile in it. Nothing is kept when the driver offers no
  // program binaries; a folder that cannot be read or written only costs the compiling.
  void keep_programs_in(std::filesystem::path folder) const;
  // How many programs were taken from that folder rather than compiled.
  std::size_t programs_from_folder() const;

  // Blocks until every submitted command has run, or the time-out passes.
  [[nodiscard]] WaitStatus wait(std::chrono::milliseconds timeout) const;

 private:
  friend class Surface;
  explicit Device(std::shared_ptr<DeviceState> state) : state_(std::move(state)) {}
  std::shared_ptr<DeviceState> state_;
};

}  // namespace draw::gpu
