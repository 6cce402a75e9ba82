// The GL objects behind the handles of gpu.hpp and the recorded commands; seen only by the GPU layer's
// own sources.
#pragma once

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <map>

#include "draw/render/gpu/gpu.hpp"

namespace draw::gpu {

// The EGL display and context of one device. `use` makes the context current when another device's
// was; every operation calls it first.
class DeviceState {
 public:
  DeviceState(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  DeviceState(const DeviceState&) = delete;
  DeviceState& operator=(const DeviceState&) = delete;
  ~DeviceState();

  void use() const;
  // Marks the end of the submitted work; `wait` blocks on the latest mark.
  void mark_submitted();
  WaitStatus wait(std::chrono::milliseconds timeout);

  Limits limits;
  std::string renderer;

 private:
  EGLDisplay display_;
  EGLContext context_;
  GLsync fence_ = nullptr;
};

struct TextureObject {
  std::shared_ptr<DeviceState> device;
  TextureDescriptor descriptor;
  GLuint texture = 0;
  GLuint framebuffer = 0;  // made when the texture is first rendered into or copied from
  ~TextureObject();
  GLuint attach();  // the framebuffer with this texture as its colour attachment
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

struct PipelineObject {
  std::shared_ptr<DeviceState> device;
  RenderPipelineDescriptor descriptor;
  std::vector<std::shared_ptr<BindGroupLayoutObject>> group_layouts;
  GLuint program = 0;
  GLuint vertex_array = 0;
  ~PipelineObject();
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
};

// Runs recorded commands on the device's context.
void execute(DeviceState& device, std::span<const Command> commands);

}  // namespace draw::gpu
