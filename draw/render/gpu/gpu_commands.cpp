// Recording commands, queue writes and carrying out a submission on the GL context.
//
// A pass binds the target texture's framebuffer and draws with the scissor test always on (WebGPU's
// default scissor is the whole target). GL reads vertex attributes from the buffer bound when they are
// specified; a program's vertex array keeps them, so they are specified again at a draw only when the
// program is to read another buffer or offset.
#include <array>
#include <cstring>

#include "draw/model/overloaded.hpp"
#include "draw/render/gpu/gpu_objects.hpp"

namespace draw::gpu {

namespace commands_detail {

// Appends a command built in its place (a moved-in temporary variant is what GCC 12's optimiser
// mistakes for one read uninitialised).
template <class C>
void record(std::vector<Command>& commands, C&& c) {
  commands.emplace_back().what.template emplace<std::decay_t<C>>(std::forward<C>(c));
}

}  // namespace commands_detail

// ---------------------------------------------------------------------------------------------------
// Encoder and pass

CommandEncoder::CommandEncoder() = default;
CommandEncoder::CommandEncoder(CommandEncoder&&) noexcept = default;
CommandEncoder& CommandEncoder::operator=(CommandEncoder&&) noexcept = default;
CommandEncoder::~CommandEncoder() = default;
CommandBuffer::CommandBuffer() = default;
CommandBuffer::CommandBuffer(CommandBuffer&&) noexcept = default;
CommandBuffer& CommandBuffer::operator=(CommandBuffer&&) noexcept = default;
CommandBuffer::~CommandBuffer() = default;

std::size_t CommandBuffer::render_pass_count() const {
  std::size_t count = 0;
  for (const auto& c : commands_) count += std::holds_alternative<command::BeginPass>(c.what) ? 1 : 0;
  return count;
}

RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
  if (in_pass_) validation_error("a render pass began inside another");
  if (descriptor.color_attachments.size() != 1) validation_error("render passes have exactly one colour attachment");
  const auto& attachment = descriptor.color_attachments[0];
  if (attachment.resolve_target) validation_error("resolve targets are not supported");
  const auto& target = Access::of(attachment.view);
  if (!target || (target->descriptor.usage & texture_usage::kRenderAttachment) == 0) {
    validation_error("render pass \"" + descriptor.label + "\" needs a render-attachment view");
  }
  commands_detail::record(commands_, command::BeginPass{descriptor.label, target, attachment.clear, attachment.store});
  in_pass_ = true;
  return RenderPass(this);
}

void CommandEncoder::copy_texture_to_buffer(const ImageCopyTexture& source, const ImageCopyBuffer& destination,
                                            const Extent3d& size) {
  if (in_pass_) validation_error("a copy inside a render pass");
  const auto& texture = Access::of(source.texture);
  const auto& buffer = Access::of(destination.buffer);
  const auto& layout = destination.layout;
  if (!texture || !buffer || source.mip_level != 0 || size.depth_or_array_layers != 1 || source.origin.z != 0) {
    validation_error("copy from a texture: only level 0 of a 2-D texture");
  }
  if ((texture->descriptor.usage & texture_usage::kCopySrc) == 0 ||
      (buffer->descriptor.usage & buffer_usage::kCopyDst) == 0) {
    validation_error("copy from a texture: missing copy usage");
  }
  const auto& extent = texture->descriptor.size;
  if (source.origin.x + size.width > extent.width || source.origin.y + size.height > extent.height) {
    validation_error("copy outside texture \"" + texture->descriptor.label + "\"");
  }
  if (layout.bytes_per_row % 4 != 0 || layout.bytes_per_row < 4 * size.width) {
    validation_error("copy from a texture: bytes per row too small or unaligned");
  }
  const std::uint64_t end = layout.offset + std::uint64_t{layout.bytes_per_row} * (size.height == 0 ? 0 : size.height - 1) +
                            4ull * size.width;
  if (size.height > 0 && end > buffer->descriptor.size) validation_error("copy outside buffer \"" + buffer->descriptor.label + "\"");
  commands_detail::record(commands_, command::CopyTextureToBuffer{texture, source.origin, buffer, layout, size});
}

CommandBuffer CommandEncoder::finish() {
  if (in_pass_) validation_error("an encoder finished inside a render pass");
  CommandBuffer buffer;
  buffer.commands_ = std::move(commands_);
  commands_.clear();
  return buffer;
}

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  commands_detail::record(encoder_->commands_, command::SetPipeline{Access::of(pipeline)});
}

void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group) {
  commands_detail::record(encoder_->commands_, command::SetBindGroup{index, Access::of(group)});
}

void RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset, std::uint64_t size) {
  const auto& object = Access::of(buffer);
  if (slot != 0) validation_error("one vertex buffer slot only");
  if ((object->descriptor.usage & buffer_usage::kVertex) == 0) validation_error("buffer without vertex usage");
  if (offset > object->descriptor.size || size > object->descriptor.size - offset) {
    validation_error("vertex buffer range outside buffer \"" + object->descriptor.label + "\"");
  }
  commands_detail::record(encoder_->commands_, command::SetVertexBuffer{slot, object, offset, size});
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  commands_detail::record(encoder_->commands_, command::SetScissor{x, y, width, height});
}

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                      std::uint32_t first_instance) {
  if (first_instance != 0) validation_error("draws from a first instance are not supported");
  commands_detail::record(encoder_->commands_, command::Draw{vertex_count, instance_count, first_vertex});
}

void RenderPass::end() {
  commands_detail::record(encoder_->commands_, command::EndPass{});
  encoder_->in_pass_ = false;
}

// ---------------------------------------------------------------------------------------------------
// Queue

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) const {
  const auto& object = Access::of(buffer);
  if ((object->descriptor.usage & buffer_usage::kCopyDst) == 0) validation_error("write to a buffer without copy-destination usage");
  if (offset > object->descriptor.size || data.size() > object->descriptor.size - offset) {
    validation_error("write outside buffer \"" + object->descriptor.label + "\"");
  }
  state_->use();
  glBindBuffer(GL_COPY_WRITE_BUFFER, object->buffer);
  glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(data.size()), data.data());
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

void Queue::write_texture(const ImageCopyTexture& destination, std::span<const std::uint8_t> data,
                          const TextureDataLayout& layout, const Extent3d& size) const {
  const auto& texture = Access::of(destination.texture);
  const auto& extent = texture->descriptor.size;
  if ((texture->descriptor.usage & texture_usage::kCopyDst) == 0) validation_error("write to a texture without copy-destination usage");
  if (destination.mip_level != 0 || size.depth_or_array_layers != 1 || destination.origin.z != 0 ||
      destination.origin.x + size.width > extent.width || destination.origin.y + size.height > extent.height) {
    validation_error("write outside texture \"" + texture->descriptor.label + "\"");
  }
  if (size.width == 0 || size.height == 0) return;
  if (layout.bytes_per_row % 4 != 0 || layout.bytes_per_row < 4 * size.width ||
      layout.offset + std::uint64_t{layout.bytes_per_row} * (size.height - 1) + 4ull * size.width > data.size()) {
    validation_error("texture data too short for texture \"" + texture->descriptor.label + "\"");
  }
  state_->use();
  glBindTexture(GL_TEXTURE_2D, texture->texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(layout.bytes_per_row / 4));
  glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(destination.origin.x), static_cast<GLint>(destination.origin.y),
                  static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height), GL_RGBA, GL_UNSIGNED_BYTE,
                  data.data() + layout.offset);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void Queue::submit(std::span<CommandBuffer> buffers) const {
  state_->use();
  for (auto& buffer : buffers) {
    execute(*state_, buffer.commands_);
    buffer.commands_.clear();
  }
  state_->mark_submitted();
}

void Queue::submit(CommandBuffer buffer) const { submit(std::span<CommandBuffer>(&buffer, 1)); }

// ---------------------------------------------------------------------------------------------------
// Execution

namespace {

GLenum factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::Src: return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return GL_DST_COLOR;
    case BlendFactor::OneMinusDst: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}

GLenum operation(BlendOperation op) {
  switch (op) {
    case BlendOperation::Add: return GL_FUNC_ADD;
    case BlendOperation::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOperation::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOperation::Min: return GL_MIN;
    case BlendOperation::Max: return GL_MAX;
  }
  return GL_FUNC_ADD;
}

GLenum topology(PrimitiveTopology t) {
  switch (t) {
    case PrimitiveTopology::TriangleList: return GL_TRIANGLES;
    case PrimitiveTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveTopology::LineList: return GL_LINES;
    case PrimitiveTopology::PointList: return GL_POINTS;
  }
  return GL_TRIANGLES;
}

// Where the target's rows go: a texture's are drawn mirrored, a window's as GL numbers them.
void orient(ProgramObject& program, bool window, std::uint32_t height) {
  const std::array<float, 3> target =
      window ? std::array<float, 3>{1.0f, static_cast<float>(height), -1.0f} : std::array<float, 3>{-1.0f, 0.0f, 1.0f};
  if (target == program.target) return;
  program.target = target;
  glUniform3f(program.target_location, target[0], target[1], target[2]);
}

void apply_fixed_state(const PipelineObject& pipeline, bool window) {
  const auto& d = pipeline.descriptor;
  const auto& target = d.fragment.targets[0];
  if (target.blend) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(factor(target.blend->color.src_factor), factor(target.blend->color.dst_factor),
                        factor(target.blend->alpha.src_factor), factor(target.blend->alpha.dst_factor));
    glBlendEquationSeparate(operation(target.blend->color.operation), operation(target.blend->alpha.operation));
  } else {
    glDisable(GL_BLEND);
  }
  glColorMask((target.write_mask & color_write::kRed) != 0, (target.write_mask & color_write::kGreen) != 0,
              (target.write_mask & color_write::kBlue) != 0, (target.write_mask & color_write::kAlpha) != 0);
  // The mirrored y of a texture target turns every winding around.
  const bool ccw = (d.primitive.front_face == FrontFace::Ccw) == window;
  glFrontFace(ccw ? GL_CCW : GL_CW);
  if (d.primitive.cull_mode == CullMode::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(d.primitive.cull_mode == CullMode::Front ? GL_FRONT : GL_BACK);
  }
  if (d.multisample.mask != ~0u) validation_error("partial sample masks are not supported");
  glUseProgram(pipeline.program->program);
  glBindVertexArray(pipeline.program->vertex_array);
}

// A vertex array keeps its attributes, so they are specified again only for another buffer or offset.
void specify_attributes(const PipelineObject& pipeline, const command::SetVertexBuffer& vertex) {
  ProgramObject& program = *pipeline.program;
  if (program.attributes_buffer.lock() == vertex.buffer && program.attributes_offset == vertex.offset) return;
  program.attributes_buffer = vertex.buffer;
  program.attributes_offset = vertex.offset;
  glBindBuffer(GL_ARRAY_BUFFER, vertex.buffer->buffer);
  for (const auto& layout : pipeline.descriptor.vertex.buffers) {
    for (const auto& attribute : layout.attributes) {
      const GLuint location = attribute.shader_location;
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, static_cast<GLint>(component_count(attribute.format)), GL_FLOAT, GL_FALSE,
                            static_cast<GLsizei>(layout.array_stride),
                            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(vertex.offset + attribute.offset)));
      glVertexAttribDivisor(location, layout.step_mode == VertexStepMode::Instance ? 1 : 0);
    }
  }
}

}  // namespace

void execute(DeviceState& device, std::span<const Command> commands) {
  (void)device;
  struct PassState {
    std::shared_ptr<TextureObject> target;
    bool window = false;  // the target is a window's back buffer
    std::shared_ptr<PipelineObject> pipeline;
    std::optional<command::SetVertexBuffer> vertex;
    bool attributes_current = false;
    std::vector<std::shared_ptr<BindGroupObject>> groups;
  } pass;
  for (const auto& c : commands) {
    std::visit(overloaded{
                   [&](const command::BeginPass& begin) {
                     pass = PassState{};
                     pass.target = begin.target;
                     const auto& size = begin.target->descriptor.size;
                     glBindFramebuffer(GL_FRAMEBUFFER, begin.target->attach());
                     pass.window = begin.target->is_window();
                     glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
                     glDisable(GL_SCISSOR_TEST);
                     if (begin.clear) {
                       glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                       glClearColor(static_cast<float>(begin.clear->r), static_cast<float>(begin.clear->g),
                                    static_cast<float>(begin.clear->b), static_cast<float>(begin.clear->a));
                       glClear(GL_COLOR_BUFFER_BIT);
                     }
                     glEnable(GL_SCISSOR_TEST);
                     glScissor(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
                     // A discarded target keeps its contents: nothing may read them, so that is a
                     // valid result too.
                   },
                   [&](const command::SetPipeline& set) {
                     pass.pipeline = set.pipeline;
                     pass.attributes_current = false;
                     apply_fixed_state(*set.pipeline, pass.window);
                     orient(*set.pipeline->program, pass.window, pass.target->descriptor.size.height);
                   },
                   [&](const command::SetBindGroup& set) {
                     if (pass.groups.size() <= set.index) pass.groups.resize(set.index + 1);
                     pass.groups[set.index] = set.group;
                     for (const auto& unit : set.group->units) {
                       glActiveTexture(GL_TEXTURE0 + set.index * kUnitsPerGroup + unit.binding);
                       glBindTexture(GL_TEXTURE_2D, unit.texture->texture);
                       glBindSampler(set.index * kUnitsPerGroup + unit.binding, unit.sampler ? unit.sampler->sampler : 0);
                     }
                   },
                   [&](const command::SetVertexBuffer& set) {
                     pass.vertex = set;
                     pass.attributes_current = false;
                   },
                   [&](const command::SetScissor& s) {
                     const auto& size = pass.target->descriptor.size;
                     if (std::uint64_t{s.x} + s.width > size.width || std::uint64_t{s.y} + s.height > size.height) {
                       validation_error("scissor rectangle outside the target");
                     }
                     const std::uint32_t y = pass.window ? size.height - s.y - s.height : s.y;
                     glScissor(static_cast<GLint>(s.x), static_cast<GLint>(y), static_cast<GLsizei>(s.width),
                               static_cast<GLsizei>(s.height));
                   },
                   [&](const command::Draw& draw) {
                     if (!pass.pipeline) validation_error("a draw without a pipeline");
                     const auto& pipeline = *pass.pipeline;
                     if (pass.groups.size() < pipeline.group_layouts.size()) validation_error("a draw without its bind groups");
                     for (std::size_t g = 0; g < pipeline.group_layouts.size(); ++g) {
                       if (!pass.groups[g] || pass.groups[g]->layout != pipeline.group_layouts[g]) {
                         validation_error("bind group " + std::to_string(g) + " does not match pipeline \"" +
                                          pipeline.descriptor.label + "\"");
                       }
                     }
                     const auto& buffers = pipeline.descriptor.vertex.buffers;
                     if (!buffers.empty()) {
                       if (!pass.vertex) validation_error("a draw without its vertex buffer");
                       const std::uint64_t needed = std::uint64_t{draw.first_vertex + draw.vertex_count} * buffers[0].array_stride;
                       if (draw.vertex_count > 0 && needed > pass.vertex->size) validation_error("a draw beyond its vertex buffer");
                       if (!pass.attributes_current) specify_attributes(pipeline, *pass.vertex);
                       pass.attributes_current = true;
                     }
                     if (draw.vertex_count == 0 || draw.instance_count == 0) return;
                     glDrawArraysInstanced(topology(pipeline.descriptor.primitive.topology),
                                           static_cast<GLint>(draw.first_vertex), static_cast<GLsizei>(draw.vertex_count),
                                           static_cast<GLsizei>(draw.instance_count));
                   },
                   [&](const command::EndPass&) {
                     glBindFramebuffer(GL_FRAMEBUFFER, 0);
                     pass = PassState{};
                   },
                   [&](const command::CopyTextureToBuffer& copy) {
                     glBindFramebuffer(GL_READ_FRAMEBUFFER, copy.texture->attach());
                     glBindBuffer(GL_PIXEL_PACK_BUFFER, copy.buffer->buffer);
                     glPixelStorei(GL_PACK_ALIGNMENT, 1);
                     glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(copy.layout.bytes_per_row / 4));
                     auto read = [&](std::uint32_t y, std::uint32_t rows, std::uint64_t offset) {
                       glReadPixels(static_cast<GLint>(copy.origin.x), static_cast<GLint>(y),
                                    static_cast<GLsizei>(copy.size.width), static_cast<GLsizei>(rows), GL_RGBA,
                                    GL_UNSIGNED_BYTE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(offset)));
                     };
                     if (!copy.texture->is_window()) {
                       read(copy.origin.y, copy.size.height, copy.layout.offset);
                     } else {
                       // A window's rows grow upwards: each is read on its own into its place from the top.
                       const std::uint32_t height = copy.texture->descriptor.size.height;
                       for (std::uint32_t row = 0; row < copy.size.height; ++row) {
                         read(height - 1 - (copy.origin.y + row), 1,
                              copy.layout.offset + std::uint64_t{row} * copy.layout.bytes_per_row);
                       }
                     }
                     glPixelStorei(GL_PACK_ROW_LENGTH, 0);
                     glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
                     glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
                   },
               },
               c.what);
  }
}

}  // namespace draw::gpu
