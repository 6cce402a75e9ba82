// The renderer benchmarks' baseline: untextured quads drawn by a bare GLES loop on the current context,
// one VBO uploaded per frame, one draw call of a trivial shader blending over an sRGB texture of the
// frame's size, finished with glFinish. What a frame of primitives would cost with nothing but the GPU
// work of covering their rectangles.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "draw/render/render_frame.hpp"

namespace onestore::bench {

struct BareQuad {
  draw::Rectangle rect;
  draw::LinearRgba colour;
};

class BareQuadLoop {
 public:
  BareQuadLoop(draw::TargetSize size, const std::vector<BareQuad>& quads) : size_(size) {
    const GLuint vertex = compiled(GL_VERTEX_SHADER,
                                   "#version 300 es\n"
                                   "layout(location = 0) in vec2 position;\n"
                                   "layout(location = 1) in vec4 colour;\n"
                                   "out vec4 v_colour;\n"
                                   "void main() { v_colour = colour; gl_Position = vec4(position, 0.0, 1.0); }\n");
    const GLuint fragment = compiled(GL_FRAGMENT_SHADER,
                                     "#version 300 es\nprecision mediump float;\n"
                                     "in vec4 v_colour;\nout vec4 out_colour;\n"
                                     "void main() { out_colour = v_colour; }\n");
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_SRGB8_ALPHA8, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGenVertexArrays(1, &vertex_array_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vertex_array_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 12, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12, reinterpret_cast<const void*>(8));
    glBindVertexArray(0);
    const auto clip_x = [&](float px) { return 2 * px / static_cast<float>(size.width) - 1; };
    const auto clip_y = [&](float py) { return 1 - 2 * py / static_cast<float>(size.height); };
    const auto byte = [](float c) { return static_cast<std::uint8_t>(c * 255); };
    for (const BareQuad& q : quads) {
      const std::uint8_t c[4] = {byte(q.colour.r), byte(q.colour.g), byte(q.colour.b), byte(q.colour.a)};
      const Vertex corner[4] = {{clip_x(q.rect.x0), clip_y(q.rect.y0), {c[0], c[1], c[2], c[3]}},
                                {clip_x(q.rect.x0), clip_y(q.rect.y1), {c[0], c[1], c[2], c[3]}},
                                {clip_x(q.rect.x1), clip_y(q.rect.y1), {c[0], c[1], c[2], c[3]}},
                                {clip_x(q.rect.x1), clip_y(q.rect.y0), {c[0], c[1], c[2], c[3]}}};
      vertices_.insert(vertices_.end(), {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]});
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  BareQuadLoop(const BareQuadLoop&) = delete;
  BareQuadLoop& operator=(const BareQuadLoop&) = delete;
  // Unbinds and deletes its objects, so the renderer's next pass finds the context as it left it.
  ~BareQuadLoop() {
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vertex_array_);
    glDeleteProgram(program_);
  }

  // One frame: upload, clear, draw, finish.
  void draw(draw::ClearColor clear) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, static_cast<GLsizei>(size_.width), static_cast<GLsizei>(size_.height));
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glBindVertexArray(vertex_array_);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    glFinish();
  }

 private:
  struct Vertex {
    float x, y;
    std::uint8_t colour[4];
  };

  static GLuint compiled(GLenum stage, const char* text) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
      std::fprintf(stderr, "the baseline's shader does not compile\n");
      std::exit(1);
    }
    return shader;
  }

  draw::TargetSize size_;
  GLuint program_ = 0, vertex_array_ = 0, buffer_ = 0, texture_ = 0, framebuffer_ = 0;
  std::vector<Vertex> vertices_;
};

}  // namespace onestore::bench
