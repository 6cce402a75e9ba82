// The application state around a page canvas, without a window: pages made from lines of text, frames
// built by the frame's own interface step, input queued as the window would queue it, and the frame
// drawn headless.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "draw/render/tests/test_renderer.hpp"
#include "quillmere/app/commands/appearance.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/main_window.hpp"
#include "quillmere/app/views/page/page_area.hpp"

namespace quillmere::testing {

// A page of one outline holding the lines; no lines makes one empty paragraph. A tag given goes on the
// first line.
inline onestore::Page page_of_lines(std::vector<std::string> lines, float width = 400,
                                    std::optional<onestore::Tag> first_tag = std::nullopt) {
  if (lines.empty()) lines.emplace_back();
  std::vector<onestore::PageParagraph> paragraphs;
  for (const std::string& line : lines) {
    auto paragraph = canvas::with_new_identity(onestore::rich_text_with_format(line, onestore::Format{}), onestore::Format{});
    EXPECT_TRUE(paragraph.has_value());
    if (paragraph) paragraphs.push_back(std::move(*paragraph));
  }
  if (first_tag && !paragraphs.empty()) paragraphs.front().tags.push_back(*first_tag);
  auto page = temporary_page(std::move(paragraphs), width, 0);
  EXPECT_TRUE(page.has_value());
  return page ? std::move(*page) : onestore::Page{};
}

inline std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Line " + std::to_string(i) + " of the page");
  return lines;
}

struct PageWindow {
  AppState state;
  ui::WindowSize size{480, 320};
  float scale = 1;

  explicit PageWindow(onestore::Page page, float at_scale = 1) : scale(at_scale) {
    // Fonts of its own, as the window has: what an earlier window laid out or registered in this process
    // does not reach this one's pictures.
    state.fonts = std::make_shared<canvas::CanvasFonts>(canvas::register_font_substitutes());
    const canvas::LayoutContext layout{*state.fonts, &canvas::equation_content()};
    auto opened = canvas::open_page_view(std::move(page), layout);
    EXPECT_TRUE(opened.has_value());
    const canvas::ViewportSize viewport{static_cast<std::uint32_t>(size.width * scale),
                                        static_cast<std::uint32_t>(size.height * scale)};
    state.canvas.emplace(canvas::new_canvas(std::move(opened->editor), layout, std::move(opened->pictures), {0, 0},
                                            viewport, std::chrono::milliseconds(400), scale));
    state.frame_scale = scale;
    // A temporary page of its own, so the window body shows the page rather than the welcome view.
    state.single_page = true;
    apply_theme(state, false);
  }

  // A section shown with this page as its current page, so that the section's rules apply.
  void in_section(std::string path = "Notes.one") {
    SectionView view;
    view.path = std::move(path);
    view.current_page = onestore::ExGuid{onestore::Guid{}, 7};
    state.section_view = std::move(view);
    state.single_page = false;
  }

  void frame() {
    auto built = build_frame_ui(state, scale, size);
    EXPECT_TRUE(built.has_value()) << (built ? "" : built.error());
  }
  ui::Rect page_rect() const { return ui::ui_last_rect(state.ui, page_node_id()).value_or(ui::Rect{}); }

  void push(ui::UiEvent event) { ui::ui_push_event(state.ui, std::move(event)); }
  void move(ui::Point p) { push(ui::event::PointerMoved{p}); }
  void button(bool pressed, std::uint16_t which = ui::event::kPrimaryButton) {
    push(ui::event::PointerButton{std::chrono::steady_clock::now(), which, pressed});
  }
  // A click on the page that gives it the keyboard focus.
  void focus_page() {
    move({page_rect().x0 + 200, page_rect().y0 + 40});
    button(true);
    button(false);
    frame();
  }

  // A click into the first line of the page's first outline: the page takes the keyboard focus and the
  // caret goes into that line.
  void focus_text() {
    const canvas::EditableOutline* first = canvas::editor_outlines(state.canvas->editor).front();
    const canvas::PageCanvas& canvas = *state.canvas;
    const float x = (first->x.value_or(0) + 8) * canvas.zoom + canvas.scroll.x;
    const float y = (first->y.value_or(0) + 6) * canvas.zoom + canvas.scroll.y;
    move({page_rect().x0 + x / scale, page_rect().y0 + y / scale});
    button(true);
    button(false);
    frame();
  }

  // The frame drawn at the window's scale.
  draw::testing::Image drawn() {
    auto layers = frame_layers(state, scale);
    EXPECT_TRUE(layers.has_value());
    const draw::TargetSize target{static_cast<std::uint32_t>(size.width * scale),
                                  static_cast<std::uint32_t>(size.height * scale)};
    const ui::Rgba clear = state.ui.theme.background;
    return draw::testing::draw_frame(layers ? *layers : std::vector<draw::RenderLayer>{}, target,
                                     {clear.r, clear.g, clear.b, 1})
        .image;
  }
};

// Nodes of the last frame.
inline const ui::UiNode* node_of(const ui::UiContext& ui, ui::Id id) {
  for (const ui::UiNode& node : ui.nodes)
    if (node.id == id) return &node;
  return nullptr;
}

}  // namespace quillmere::testing
