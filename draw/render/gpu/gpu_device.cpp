// Bringing the device up over EGL, and making its resources: textures (immutable GL storage of one
// level), samplers (GL sampler objects), buffers, bind groups and pipelines (a linked GL program per
// pipeline, its fixed-function state kept to be set when the pipeline is bound).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "draw/render/gpu/gpu_objects.hpp"
#include "draw/render/gpu/program_cache.hpp"

#include <EGL/eglext.h>

namespace draw::gpu {

void validation_error(const std::string& what) {
  std::fprintf(stderr, "gpu: %s\n", what.c_str());
  std::abort();
}

std::string to_string(const DeviceError& error) {
  std::string text;
  switch (error.kind) {
    case DeviceErrorKind::NoDisplay: text = "NoDisplay"; break;
    case DeviceErrorKind::Initialize: text = "Initialize"; break;
    case DeviceErrorKind::NoConfig: text = "NoConfig"; break;
    case DeviceErrorKind::NoContext: text = "NoContext"; break;
    case DeviceErrorKind::NotCurrent: text = "NotCurrent"; break;
  }
  return with_egl_error(std::move(text), error.egl_error);
}

std::string with_egl_error(std::string text, std::uint32_t egl_error) {
  if (egl_error != 0 && egl_error != EGL_SUCCESS) {
    char code[32];
    std::snprintf(code, sizeof code, " (EGL error 0x%04X)", egl_error);
    text += code;
  }
  return text;
}

std::string_view to_string(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8Unorm: return "rgba8unorm";
    case TextureFormat::Rgba8UnormSrgb: return "rgba8unorm-srgb";
  }
  return "?";
}

TextureFormat remove_srgb(TextureFormat format) {
  return format == TextureFormat::Rgba8UnormSrgb ? TextureFormat::Rgba8Unorm : format;
}

std::uint32_t component_count(VertexFormat format) {
  switch (format) {
    case VertexFormat::Float32: return 1;
    case VertexFormat::Float32x2: return 2;
    case VertexFormat::Float32x3: return 3;
    case VertexFormat::Float32x4: return 4;
  }
  return 0;
}

std::uint64_t byte_size(VertexFormat format) { return 4u * component_count(format); }

// ---------------------------------------------------------------------------------------------------
// Device state

DeviceState::~DeviceState() {
  use();
  if (fence_ != nullptr) glDeleteSync(fence_);
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
  // The display is left initialised: EGL hands every caller of the platform the same display, and
  // terminating it would end the contexts of other devices.
}

void DeviceState::use() const {
  if (eglGetCurrentContext() != context_ &&
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) != EGL_TRUE) {
    validation_error("the device's context cannot be made current");
  }
}

void DeviceState::mark_submitted() {
  if (fence_ != nullptr) glDeleteSync(fence_);
  fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
}

WaitStatus DeviceState::wait(std::chrono::milliseconds timeout) {
  use();
  if (fence_ == nullptr) return WaitStatus::Done;
  const auto nanoseconds = static_cast<GLuint64>(std::chrono::nanoseconds(timeout).count());
  switch (glClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, nanoseconds)) {
    case GL_ALREADY_SIGNALED:
    case GL_CONDITION_SATISFIED:
      glDeleteSync(fence_);
      fence_ = nullptr;
      return WaitStatus::Done;
    case GL_TIMEOUT_EXPIRED: return WaitStatus::TimedOut;
    default: validation_error("waiting for the submitted work failed");
  }
}

TextureObject::~TextureObject() {
  device->use();
  if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}

GLuint TextureObject::attach() {
  if (surface) {
    if (frame != surface->frame || !surface->acquired) {
      validation_error("a surface's texture used after it was presented");
    }
    // A lost surface leaves no framebuffer to draw into; its draws go nowhere.
    (void)surface->use();
    return 0;
  }
  if (framebuffer != 0) return framebuffer;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    validation_error("texture \"" + descriptor.label + "\" cannot be a colour attachment");
  }
  return framebuffer;
}

SamplerObject::~SamplerObject() {
  device->use();
  glDeleteSamplers(1, &sampler);
}

BufferObject::~BufferObject() {
  device->use();
  glDeleteBuffers(1, &buffer);
}

ProgramObject::~ProgramObject() {
  device->use();
  glDeleteVertexArrays(1, &vertex_array);
  glDeleteProgram(program);
}

// ---------------------------------------------------------------------------------------------------
// Device

std::expected<std::shared_ptr<DeviceState>, DeviceError> start_device(EGLDisplay display, EGLConfig config) {
  const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT) {
    return std::unexpected(DeviceError{DeviceErrorKind::NoContext, static_cast<std::uint32_t>(eglGetError())});
  }
  if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
    const DeviceError error{DeviceErrorKind::NotCurrent, static_cast<std::uint32_t>(eglGetError())};
    eglDestroyContext(display, context);
    return std::unexpected(error);
  }
  auto state = std::make_shared<DeviceState>(display, context);
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  state->limits.max_texture_dimension_2d = static_cast<std::uint32_t>(max_size);
  if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) state->renderer = name;
  return state;
}

std::expected<Device, DeviceError> Device::create_headless() {
  auto fail = [](DeviceErrorKind kind) {
    return std::unexpected(DeviceError{kind, static_cast<std::uint32_t>(eglGetError())});
  };
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_platform_display == nullptr) return fail(DeviceErrorKind::NoDisplay);
  EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return fail(DeviceErrorKind::NoDisplay);
  EGLint major = 0, minor = 0;
  if (eglInitialize(display, &major, &minor) != EGL_TRUE) return fail(DeviceErrorKind::Initialize);
  if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) return fail(DeviceErrorKind::NoContext);
  const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                      EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (eglChooseConfig(display, config_attributes, &config, 1, &configs) != EGL_TRUE || configs < 1) {
    return fail(DeviceErrorKind::NoConfig);
  }
  auto state = start_device(display, config);
  if (!state) return std::unexpected(state.error());
  return Device(std::move(*state));
}

const Limits& Device::limits() const { return state_->limits; }

void Device::keep_programs_in(std::filesystem::path folder) const {
  state_->use();
  state_->driver_identity = program_cache::driver_identity();
  state_->program_folder = std::move(folder);
}

std::size_t Device::programs_from_folder() const { return state_->programs_from_folder; }
const std::string& Device::adapter_name() const { return state_->renderer; }

WaitStatus Device::wait(std::chrono::milliseconds timeout) const { return state_->wait(timeout); }

namespace {

GLenum internal_format(TextureFormat format) {
  return format == TextureFormat::Rgba8UnormSrgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
}

GLint wrap(AddressMode mode) {
  switch (mode) {
    case AddressMode::ClampToEdge: return GL_CLAMP_TO_EDGE;
    case AddressMode::Repeat: return GL_REPEAT;
    case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
  }
  return GL_CLAMP_TO_EDGE;
}

GLint min_filter(FilterMode min, FilterMode mip) {
  if (min == FilterMode::Nearest) {
    return mip == FilterMode::Nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
  }
  return mip == FilterMode::Nearest ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

GLuint compile(GLenum stage, const std::string& label, const std::string& text) {
  GLuint shader = glCreateShader(stage);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[4096] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    validation_error("shader module \"" + label + "\" (" + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                     ") does not compile: " + log);
  }
  return shader;
}

// A program linked from the two stages' texts; a failure to compile or link is a broken invariant.
GLuint link_program(const std::string& label, const ShaderModuleObject& vertex_module, const std::string& vertex_text,
                    const ShaderModuleObject& fragment_module, const std::string& fragment_text) {
  const GLuint vertex = compile(GL_VERTEX_SHADER, vertex_module.label, vertex_text);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_module.label, fragment_text);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[4096] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    validation_error("pipeline \"" + label + "\" does not link: " + log);
  }
  return program;
}

// The stage's text: the module's source under the stage's define, and a main that runs the entry point.
// The vertex stage's position is mirrored in y for a texture target (not for a window's, whose rows GL
// numbers from the bottom too) so that row 0 of every target is its top row; `gpu_frag_coord()` is the
// fragment's position counted the same way, for texel loads.
std::string stage_text(const ShaderModuleObject& module, GLenum stage, const std::string& entry_point) {
  const bool vertex = stage == GL_VERTEX_SHADER;
  std::string text = "#version 300 es\n";
  text += vertex ? "#define VERTEX_STAGE 1\n" : "#define FRAGMENT_STAGE 1\n";
  text += "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
  text += "uniform highp vec3 gpu_target_;\n";
  if (!vertex) text += "vec2 gpu_frag_coord() { return vec2(gl_FragCoord.x, gpu_target_.y + gpu_target_.z * gl_FragCoord.y); }\n";
  text += "#line 1\n";
  text += module.source;
  text += "\nvoid main() {\n  " + entry_point + "();\n";
  if (vertex) text += "  gl_Position.y *= gpu_target_.x;\n";
  text += "}\n";
  return text;
}

}  // namespace

Texture Device::create_texture(const TextureDescriptor& descriptor) const {
  state_->use();
  const auto& size = descriptor.size;
  if (size.width == 0 || size.height == 0 || size.depth_or_array_layers != 1 ||
      descriptor.mip_level_count != 1 || descriptor.sample_count != 1) {
    validation_error("texture \"" + descriptor.label + "\": only single-level 2-D textures are supported");
  }
  if (size.width > state_->limits.max_texture_dimension_2d ||
      size.height > state_->limits.max_texture_dimension_2d) {
    validation_error("texture \"" + descriptor.label + "\" is larger than the device's limit");
  }
  auto object = std::make_shared<TextureObject>();
  object->device = state_;
  object->descriptor = descriptor;
  glGenTextures(1, &object->texture);
  glBindTexture(GL_TEXTURE_2D, object->texture);
  glTexStorage2D(GL_TEXTURE_2D, 1, internal_format(descriptor.format), static_cast<GLsizei>(size.width),
                 static_cast<GLsizei>(size.height));
  glBindTexture(GL_TEXTURE_2D, 0);
  return Texture(std::move(object));
}

std::uint32_t Texture::width() const { return object_->descriptor.size.width; }
std::uint32_t Texture::height() const { return object_->descriptor.size.height; }
std::uint32_t Texture::depth_or_array_layers() const { return object_->descriptor.size.depth_or_array_layers; }
TextureFormat Texture::format() const { return object_->descriptor.format; }
std::uint32_t Texture::usage() const { return object_->descriptor.usage; }
const std::string& Texture::label() const { return object_->descriptor.label; }
TextureView Texture::create_view() const { return TextureView(object_); }

Sampler Device::create_sampler(const SamplerDescriptor& descriptor) const {
  state_->use();
  if (descriptor.anisotropy_clamp != 1) validation_error("samplers with anisotropy are not supported");
  auto object = std::make_shared<SamplerObject>();
  object->device = state_;
  object->descriptor = descriptor;
  glGenSamplers(1, &object->sampler);
  const GLuint s = object->sampler;
  glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap(descriptor.address_mode_u));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap(descriptor.address_mode_v));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_R, wrap(descriptor.address_mode_w));
  glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, descriptor.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min_filter(descriptor.min_filter, descriptor.mipmap_filter));
  glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, descriptor.lod_min_clamp);
  glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, descriptor.lod_max_clamp);
  return Sampler(std::move(object));
}

const SamplerDescriptor& Sampler::descriptor() const { return object_->descriptor; }

Buffer Device::create_buffer(const BufferDescriptor& descriptor) const {
  state_->use();
  if (descriptor.mapped_at_creation) validation_error("buffers mapped at creation are not supported");
  auto object = std::make_shared<BufferObject>();
  object->device = state_;
  object->descriptor = descriptor;
  glGenBuffers(1, &object->buffer);
  glBindBuffer(GL_COPY_WRITE_BUFFER, object->buffer);
  const GLenum hint = (descriptor.usage & buffer_usage::kMapRead) != 0 ? GL_STREAM_READ : GL_DYNAMIC_DRAW;
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(descriptor.size), nullptr, hint);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  return Buffer(std::move(object));
}

std::uint64_t Buffer::size() const { return object_->descriptor.size; }
std::uint32_t Buffer::usage() const { return object_->descriptor.usage; }
const std::string& Buffer::label() const { return object_->descriptor.label; }

std::optional<std::vector<std::uint8_t>> Buffer::read(std::uint64_t offset, std::uint64_t size,
                                                      std::chrono::milliseconds timeout) const {
  auto& object = *object_;
  if ((object.descriptor.usage & buffer_usage::kMapRead) == 0) {
    validation_error("buffer \"" + object.descriptor.label + "\" is not readable");
  }
  if (offset > object.descriptor.size || size > object.descriptor.size - offset) {
    validation_error("read outside buffer \"" + object.descriptor.label + "\"");
  }
  if (object.device->wait(timeout) == WaitStatus::TimedOut) return std::nullopt;
  std::vector<std::uint8_t> bytes(size);
  if (size == 0) return bytes;
  glBindBuffer(GL_COPY_READ_BUFFER, object.buffer);
  const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, static_cast<GLintptr>(offset),
                                        static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
  if (mapped == nullptr) validation_error("buffer \"" + object.descriptor.label + "\" cannot be mapped");
  std::memcpy(bytes.data(), mapped, size);
  glUnmapBuffer(GL_COPY_READ_BUFFER);
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
  return bytes;
}

ShaderModule Device::create_shader_module(std::string label, std::string source) const {
  auto object = std::make_shared<ShaderModuleObject>();
  object->label = std::move(label);
  object->source = std::move(source);
  return ShaderModule(std::move(object));
}

const std::string& ShaderModule::label() const { return object_->label; }

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const {
  for (const auto& entry : descriptor.entries) {
    if (entry.binding >= kUnitsPerGroup) validation_error("bind group layout \"" + descriptor.label + "\": binding too high");
  }
  auto object = std::make_shared<BindGroupLayoutObject>();
  object->descriptor = descriptor;
  return BindGroupLayout(std::move(object));
}

const BindGroupLayoutDescriptor& BindGroupLayout::descriptor() const { return object_->descriptor; }

BindGroup Device::create_bind_group(const BindGroupDescriptor& descriptor) const {
  const auto& layout = Access::of(descriptor.layout);
  if (!layout) validation_error("bind group \"" + descriptor.label + "\" has no layout");
  auto find = [&](std::uint32_t binding) -> const BindGroupEntry* {
    for (const auto& entry : descriptor.entries) {
      if (entry.binding == binding) return &entry;
    }
    return nullptr;
  };
  auto object = std::make_shared<BindGroupObject>();
  object->label = descriptor.label;
  object->layout = layout;
  const auto& entries = layout->descriptor.entries;
  if (descriptor.entries.size() != entries.size()) {
    validation_error("bind group \"" + descriptor.label + "\" does not match its layout");
  }
  for (const auto& slot : entries) {
    const auto* entry = find(slot.binding);
    if (slot.kind != BindingKind::Texture) continue;
    const auto* view = entry != nullptr ? std::get_if<TextureView>(&entry->resource) : nullptr;
    if (view == nullptr || !*view) validation_error("bind group \"" + descriptor.label + "\" lacks a texture");
    if ((Access::of(*view)->descriptor.usage & texture_usage::kTextureBinding) == 0) {
      validation_error("bind group \"" + descriptor.label + "\": texture without texture-binding usage");
    }
    object->units.push_back({slot.binding, Access::of(*view), nullptr});
  }
  for (const auto& slot : entries) {
    if (slot.kind != BindingKind::Sampler) continue;
    const auto* entry = find(slot.binding);
    const auto* sampler = entry != nullptr ? std::get_if<Sampler>(&entry->resource) : nullptr;
    if (sampler == nullptr || !*sampler) validation_error("bind group \"" + descriptor.label + "\" lacks a sampler");
    for (auto& unit : object->units) {
      if (unit.binding == slot.texture_binding) unit.sampler = Access::of(*sampler);
    }
  }
  return BindGroup(std::move(object));
}

const std::string& BindGroup::label() const { return object_->label; }

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) const {
  state_->use();
  const auto& label = descriptor.label;
  if (descriptor.fragment.targets.size() != 1) validation_error("pipeline \"" + label + "\": one colour target only");
  if (descriptor.vertex.buffers.size() > 1) validation_error("pipeline \"" + label + "\": one vertex buffer at most");
  if (descriptor.multisample.count != 1 || descriptor.multisample.alpha_to_coverage_enabled) {
    validation_error("pipeline \"" + label + "\": multisampling is not supported");
  }
  const auto& vertex_module = Access::of(descriptor.vertex.module);
  const auto& fragment_module = Access::of(descriptor.fragment.module);
  if (!vertex_module || !fragment_module) validation_error("pipeline \"" + label + "\" lacks a shader module");

  auto object = std::make_shared<PipelineObject>();
  object->device = state_;
  object->descriptor = descriptor;
  if (descriptor.layout) {
    for (const auto& layout : descriptor.layout->bind_group_layouts) object->group_layouts.push_back(Access::of(layout));
  } else if (descriptor.layout_for_derived) {
    object->group_layouts.push_back(Access::of(*descriptor.layout_for_derived));
  }

  // Everything the program and its vertex array depend on; the fixed-function state is left out. The
  // addresses are safe to key by: a live program's pipelines hold its modules and layouts.
  std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(vertex_module.get())) + "/" +
                    descriptor.vertex.entry_point + "/" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(fragment_module.get())) + "/" +
                    descriptor.fragment.entry_point;
  for (const auto& layout : object->group_layouts) key += "/" + std::to_string(reinterpret_cast<std::uintptr_t>(layout.get()));
  for (const auto& buffer : descriptor.vertex.buffers) {
    key += "/" + std::to_string(buffer.array_stride) + (buffer.step_mode == VertexStepMode::Instance ? "i" : "v");
    for (const auto& a : buffer.attributes) {
      key += "," + std::to_string(static_cast<int>(a.format)) + ":" + std::to_string(a.offset) + ":" +
             std::to_string(a.shader_location);
    }
  }
  if (auto shared = state_->programs[key].lock()) {
    object->program = std::move(shared);
    return RenderPipeline(std::move(object));
  }

  const std::string vertex_text = stage_text(*vertex_module, GL_VERTEX_SHADER, descriptor.vertex.entry_point);
  const std::string fragment_text = stage_text(*fragment_module, GL_FRAGMENT_SHADER, descriptor.fragment.entry_point);
  auto program = std::make_shared<ProgramObject>();
  program->device = state_;
  const std::optional<std::filesystem::path>& folder = state_->program_folder;
  const std::uint64_t texts = folder ? program_cache::texts_checksum(vertex_text, fragment_text) : 0;
  program->program = folder ? program_cache::load(*folder, state_->driver_identity, texts) : 0;
  if (program->program != 0) {
    ++state_->programs_from_folder;
  } else {
    program->program = link_program(label, *vertex_module, vertex_text, *fragment_module, fragment_text);
    if (folder) program_cache::store(*folder, state_->driver_identity, texts, program->program);
  }
  const GLuint gl_program = program->program;
  glUseProgram(gl_program);
  program->target_location = glGetUniformLocation(gl_program, "gpu_target_");
  glUniform3f(program->target_location, program->target[0], program->target[1], program->target[2]);
  for (std::uint32_t group = 0; group < object->group_layouts.size(); ++group) {
    for (const auto& entry : object->group_layouts[group]->descriptor.entries) {
      if (entry.kind != BindingKind::Texture) continue;
      // As in WebGPU, a layout may hold a binding the shader never reads; GL then reports no uniform.
      const GLint location = glGetUniformLocation(gl_program, entry.uniform_name.c_str());
      if (location >= 0) glUniform1i(location, static_cast<GLint>(group * kUnitsPerGroup + entry.binding));
    }
  }
  glUseProgram(0);
  glGenVertexArrays(1, &program->vertex_array);
  state_->programs[key] = program;
  object->program = std::move(program);
  return RenderPipeline(std::move(object));
}

const std::string& RenderPipeline::label() const { return object_->descriptor.label; }
const ColorTargetState& RenderPipeline::color_target() const { return object_->descriptor.fragment.targets[0]; }

const VertexBufferLayout* RenderPipeline::vertex_buffer(std::size_t slot) const {
  const auto& buffers = object_->descriptor.vertex.buffers;
  return slot < buffers.size() ? &buffers[slot] : nullptr;
}

BindGroupLayout RenderPipeline::get_bind_group_layout(std::uint32_t index) const {
  if (index >= object_->group_layouts.size()) validation_error("pipeline \"" + label() + "\" has no such group");
  return Access::make(object_->group_layouts[index]);
}

}  // namespace draw::gpu
