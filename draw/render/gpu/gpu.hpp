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
//   copy to a buffer yields rows top to bottom.
// - Shader modules are GLSL ES 3.00 text holding both stages: the vertex stage sees VERTEX_STAGE
//   defined, the fragment stage FRAGMENT_STAGE, and an entry point is a function `void name()` that the
//   stage's main calls. GLSL ES 3.00 has no binding numbers, so a bind-group layout names the uniform a
//   texture is read through; the sampler of a binding is applied to the texture it names.
// - Misuse (a shader that does not compile, a draw without a pipeline, a copy outside a texture) is a
//   validation error and ends the program with a message, as WebGPU's uncaptured errors do here.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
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

class Device {
 public:
  // A device with no window system: an EGL display on Mesa's surfaceless platform and an OpenGL ES 3.0
  // context current on this thread, rendering only into textures.
  [[nodiscard]] static std::expected<Device, DeviceError> create_headless();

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

  // Blocks until every submitted command has run, or the time-out passes.
  [[nodiscard]] WaitStatus wait(std::chrono::milliseconds timeout) const;

 private:
  explicit Device(std::shared_ptr<DeviceState> state) : state_(std::move(state)) {}
  std::shared_ptr<DeviceState> state_;
};

}  // namespace draw::gpu
