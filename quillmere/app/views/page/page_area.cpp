// Index
//   the read-only page and the blank-page anchor
//   input routing
//   the template offer
//   build_page_area
#include "quillmere/app/views/page/page_area.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "onestore/onestore.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/services/conflicts/conflicts.hpp"
#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/views/links/text_menu.hpp"
#include "quillmere/app/views/page/transport.hpp"
#include "quillmere/app/views/templates/templates.hpp"
#include "quillmere/app/services/window_title.hpp"

namespace quillmere {

namespace page_area_detail {

// The active outline and its selection, to tell whether a press and its release made a selection.
using SelectionMark = std::pair<onestore::ExGuid, canvas::OutlineSelection>;
SelectionMark selection_mark(const canvas::PageCanvas& canvas) {
  const canvas::EditableOutline& active = canvas::active_outline(canvas);
  return {active.identity, active.selection};
}

}  // namespace page_area_detail

// --- The read-only page and the blank-page anchor ---

bool page_is_read_only(const AppState& state) {
  if (!state.section_view) return false;
  if (is_recycle_bin_path(state.section_view->path) || stored_version_shown(state)) return true;
  const std::optional<onestore::ExGuid>& page = state.section_view->current_page;
  const std::vector<onestore::ExGuid>& earlier = state.page_area.earlier_pages;
  return page && std::find(earlier.begin(), earlier.end(), *page) != earlier.end();
}

bool moves_about(const draw::UiKey& key) {
  const auto* named = std::get_if<draw::NamedKey>(&key);
  if (!named) return false;
  switch (*named) {
    case draw::NamedKey::ArrowLeft:
    case draw::NamedKey::ArrowRight:
    case draw::NamedKey::ArrowUp:
    case draw::NamedKey::ArrowDown:
    case draw::NamedKey::Home:
    case draw::NamedKey::End:
    case draw::NamedKey::PageUp:
    case draw::NamedKey::PageDown:
      return true;
    default:
      return false;
  }
}

std::optional<draw::Point> blank_page_anchor(const canvas::PageCanvas& canvas) {
  const canvas::EditableOutline* blank = nullptr;
  for (const canvas::EditableOutline* outline : canvas::editor_outlines(canvas.editor)) {
    if (!canvas::is_blank_outline(*outline)) return std::nullopt;
    // The body's outline is the offer's place; the title's when the page has no other.
    if (!blank || (blank->title && !outline->title)) blank = outline;
  }
  if (!blank) return std::nullopt;
  return draw::Point{blank->x.value_or(36.0f), blank->y.value_or(86.4f) + blank->layout.height};
}

// --- Input routing ---

std::expected<void, std::string> route_page_input(AppState& state, const ui::UiResponse& response, ui::Point origin,
                                                  bool read_only) {
  using namespace page_area_detail;
  canvas::PageCanvas& canvas = *state.canvas;
  PageAreaState& area = state.page_area;
  const float scale = area.input_scale;
  const auto at = [&](ui::Point p) { return draw::Point{(p.x - origin.x) * scale, (p.y - origin.y) * scale}; };
  std::expected<void, std::string> result;
  for (const ui::UiEvent& event : response.events) {
    std::visit(onestore::overloaded{
                   [&](const ui::event::PointerMoved& move) {
                     area.pointer_inside = true;
                     record_outcome(state, canvas::pointer_moved(canvas, at(move.position)));
                   },
                   [&](const ui::event::Pressure& pressure) {
                     const bool valid = pressure.pressure > 0 && area.pen_pressure;
                     canvas.pressure = valid ? std::optional<float>(pressure.pressure) : std::nullopt;
                   },
                   [&](const ui::event::Wheel& turn) {
                     record_outcome(state, canvas::scroll_by(canvas, {turn.dx * scale, turn.dy * scale}));
                   },
                   [&](const ui::event::PointerButton& button) {
                     if (!button.pressed) {
                       const SelectionMark before = area.selection_at_press.value_or(selection_mark(canvas));
                       area.selection_at_press.reset();
                       record_outcome(state, canvas::pointer_released(canvas));
                       if (!area.painter.copied || selection_mark(canvas) == before) return;
                       // The painter is used once: the copied format goes onto the new selection.
                       const onestore::Format copied = *std::exchange(area.painter.copied, std::nullopt);
                       const canvas::CanvasOutcome painted =
                           canvas::format_selection(canvas, canvas::format_command::PasteFormat{copied});
                       if (const canvas::CanvasFailure* failure = painted.failure()) {
                         result = std::unexpected("Couldn't paint the format: " + failure_text(*failure));
                         return;
                       }
                       record_outcome(state, painted);
                       return;
                     }
                     if (button.button == ui::event::kPrimaryButton) {
                       area.selection_at_press = selection_mark(canvas);
                       record_outcome(state, canvas::pointer_pressed(canvas, button.time));
                       return;
                     }
                     if (button.button != ui::event::kSecondaryButton || read_only) return;
                     canvas::ContextClick click = canvas::context_click(canvas);
                     record_outcome(state, click.outcome);
                     open_text_menu(state, std::move(click.target), state.ui.pointer_position);
                   },
                   [&](const ui::event::Key& press) {
                     // Escape puts an armed painter down and does nothing else.
                     if (area.painter.copied && press.key == draw::UiKey(draw::NamedKey::Escape)) {
                       area.painter.copied.reset();
                       request_redraw(state);
                       return;
                     }
                     if (read_only && !moves_about(press.key)) return;
                     record_outcome(state, canvas::key_pressed(canvas, press.key, press.text));
                   },
                   [&](const ui::event::InputMethod& input) {
                     switch (input.kind) {
                       case ui::event::InputMethodKind::Preedit: {
                         if (read_only) break;
                         std::optional<canvas::PreeditCursor> cursor;
                         if (input.cursor) cursor = canvas::PreeditCursor{input.cursor->first, input.cursor->second};
                         record_outcome(state, canvas::ime_preedit(canvas, input.text, cursor));
                         break;
                       }
                       case ui::event::InputMethodKind::Commit:
                         if (!read_only) record_outcome(state, canvas::ime_commit(canvas, input.text));
                         break;
                       case ui::event::InputMethodKind::Disabled:
                         record_outcome(state, canvas::ime_disabled(canvas));
                         break;
                       case ui::event::InputMethodKind::Enabled:
                         break;
                     }
                   },
                   [&](const ui::event::PointerLeft&) { area.pointer_inside = false; },
                   [&](const ui::event::Modifiers& bits) {
                     record_outcome(state, canvas::set_modifiers(canvas, held_modifiers(bits.bits)));
                   },
                   [](const ui::event::Access&) {},
               },
               event);
    if (!result) return result;
  }
  return result;
}

// --- The template offer ---

TemplateOfferStep template_offer_step(TemplateMode mode, const TemplateChoice& choice) {
  if (is_template(choice)) return {TemplateMode::Band, false, true};
  if (mode == TemplateMode::GalleryAlone)
    return {std::holds_alternative<template_choice::Dismiss>(choice) ? TemplateMode::Band : mode, false, false};
  if (std::holds_alternative<template_choice::SolidColor>(choice))
    return {mode == TemplateMode::BandWithColours ? TemplateMode::Band : TemplateMode::BandWithColours, false, false};
  if (std::holds_alternative<template_choice::More>(choice)) return {TemplateMode::Gallery, false, false};
  // Dismissing the gallery goes back to the band; dismissing the band hides the offer for the page.
  if (mode == TemplateMode::Gallery) return {TemplateMode::Band, false, false};
  return {mode, true, false};
}

namespace page_area_detail {

TemplateLook template_look(const AppState& state) {
  const canvas::PageColors colours = page_colors(state);
  return {colours.background, colours.text, colours.text.r > colours.background.r};
}

// The blank-page offer applies to the shown page: a page of a section, blank, not an earlier version
// or conflict page, not in the recycle bin, not dismissed.
std::optional<onestore::ExGuid> offered_page(const AppState& state, bool read_only) {
  if (!state.section_view || !state.section_view->current_page || read_only) return std::nullopt;
  const onestore::ExGuid page = *state.section_view->current_page;
  if (state.page_area.dismissed_templates.contains(page)) return std::nullopt;
  for (const canvas::EditableOutline* outline : canvas::editor_outlines(state.canvas->editor))
    if (!canvas::is_blank_outline(*outline)) return std::nullopt;
  // A picture, file, drawing or other content makes the page no blank page either; a template's own
  // background art does not.
  for (const canvas::CanvasObject& object : state.canvas->editor.objects) {
    const auto* picture = std::get_if<canvas::canvas_object::Picture>(&object);
    const bool content = picture ? !picture->image.background
                                 : !std::holds_alternative<canvas::canvas_object::Date>(object) &&
                                       !std::holds_alternative<canvas::canvas_object::OutlineRef>(object);
    if (content) return std::nullopt;
  }
  return page;
}

void take_offer_step(AppState& state, const TemplateOfferStep& step, const TemplateChoice& choice,
                     std::optional<onestore::ExGuid> page) {
  state.page_area.template_mode = step.mode;
  if (step.dismiss && page) state.page_area.dismissed_templates.insert(*page);
  if (step.apply) {
    state.outcomes.emplace_back(action::Template{choice});
    request_redraw(state);
  }
}

void template_offer(AppState& state, const ui::Rect& rect, bool read_only) {
  PageAreaState& area = state.page_area;
  const TemplateLook look = template_look(state);
  const ui::Point size{rect.x1 - rect.x0, rect.y1 - rect.y0};
  if (area.template_mode == TemplateMode::GalleryAlone) {
    if (!state.section_view) return;
    const std::optional<TemplateChoice> choice =
        templates_gallery(state.ui, area.template_thumbnails, look, size, true);
    if (!choice) return;
    // The backgrounds gallery puts the design behind the page as it is, as the ribbon's choice does.
    if (const auto* design = std::get_if<template_choice::Design>(&*choice)) {
      area.template_mode = TemplateMode::Band;
      state.outcomes.emplace_back(action::Run{command_item::TemplateChoice{design->name}});
      request_redraw(state);
      return;
    }
    take_offer_step(state, template_offer_step(area.template_mode, *choice), *choice, std::nullopt);
    return;
  }

  const std::optional<onestore::ExGuid> page = offered_page(state, read_only);
  if (!page) {
    area.template_mode = TemplateMode::Band;
    return;
  }
  const std::optional<draw::Point> anchor = blank_page_anchor(*state.canvas);
  if (!anchor) return;

  std::optional<TemplateChoice> choice;
  if (area.template_mode == TemplateMode::Gallery) {
    choice = templates_gallery(state.ui, area.template_thumbnails, look, size, false);
  } else {
    const canvas::PageCanvas& canvas = *state.canvas;
    const float s = area.input_scale > 0 ? area.input_scale : 1.0f;
    const ui::Point at{(canvas.scroll.x + anchor->x * canvas.zoom) / s, ((anchor->y + 36) * canvas.zoom + canvas.scroll.y) / s};
    choice = templates_strip(state.ui, area.template_thumbnails, look, at, size.x - at.x - 24,
                             area.template_mode == TemplateMode::BandWithColours);
  }
  if (choice) take_offer_step(state, template_offer_step(area.template_mode, *choice), *choice, page);
}

// The page's scroll bars, in pixels as the canvas keeps its offsets.
void scroll_bars(AppState& state) {
  canvas::PageCanvas& canvas = *state.canvas;
  const canvas::ScrollRange range = canvas::page_extent(canvas);
  const ui::ScrollBarAnswer across = ui::ui_scroll_bar(state.ui, "horizontal", false, range.min_x, range.max_x, -canvas.scroll.x,
                                                       static_cast<float>(canvas.viewport.width), kPageScrollBarColour);
  if (across.moved) record_outcome(state, canvas::scroll_to(canvas, 0, across.position));
  const ui::ScrollBarAnswer down = ui::ui_scroll_bar(state.ui, "vertical", true, range.min_y, range.max_y, -canvas.scroll.y,
                                                     static_cast<float>(canvas.viewport.height), kPageScrollBarColour);
  if (down.moved) record_outcome(state, canvas::scroll_to(canvas, 1, down.position));
}

}  // namespace page_area_detail

// --- build_page_area ---

std::expected<void, std::string> build_page_area(AppState& state, const FramePalette& palette) {
  using namespace page_area_detail;
  ui::UiContext& ui = state.ui;
  const ui::Id page = page_node_id();
  if (auto finished = finish_recording(state, false); !finished) return finished;

  const std::optional<ui::Rect> last = ui::ui_last_rect(ui, page);
  const bool read_only = page_is_read_only(state);
  const ui::UiResponse response = ui::ui_response(ui, page);

  ui::NodeStyle style;
  style.width = ui::SizeSpec::fill(1);
  style.height = ui::SizeSpec::fill(1);
  style.background = page_colors(state).background;
  style.flags = ui::node_flag::surface | ui::node_flag::focusable;
  style.role = ui::access_role::GenericContainer;
  ui::ui_add_node(ui, page, style);
  // The page's own nodes hang here, from the canvas.
  ui::ui_node_access(ui, page)->grafted_tree = std::array<std::uint64_t, 2>{kPageAccessTree, canvas::kAccessPageRoot};
  if (last) {
    template_offer(state, *last, read_only);
    scroll_bars(state);
  }
  build_transport_card(state, palette);
  ui::ui_pop(ui);

  if (last) {
    if (const std::optional<draw::Rectangle> task = canvas::mail_task_rect(*state.canvas)) {
      const float s = state.page_area.input_scale > 0 ? state.page_area.input_scale : 1.0f;
      const ui::Rect anchor{last->x0 + task->x0 / s, last->y0 + task->y0 / s, last->x0 + task->x1 / s, last->y0 + task->y1 / s};
      ui::ui_note(ui, anchor, "Mail task", "Edit it in another notebook app with a mail app");
    }
  }

  // The shown page takes the keyboard focus when nothing else holds it.
  if (!ui.focused && ui.popups.empty()) ui::ui_focus(ui, page);
  const bool focused = state.focused && ui.focused == page;
  if (state.page_area.canvas_focused != focused) {
    state.page_area.canvas_focused = focused;
    record_outcome(state, canvas::set_window_focused(*state.canvas, focused));
  }

  // A page shown for the first time gets its offer and scroll bars in the next frame: ask for it.
  if (!last) {
    request_redraw(state);
    return {};
  }
  if (auto routed = route_page_input(state, response, {last->x0, last->y0}, read_only); !routed) return routed;
  return run_transport_frame(state);
}

}  // namespace quillmere
