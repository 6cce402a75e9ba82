// The main window's accessibility; see the header.
//
// Index
//   the bridge and its updates
//   requests
//   the dump
#include "quillmere/app/accessibility.hpp"

#include <cstdio>
#include <fstream>

#include "quillmere/app/state/failure_text.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/surface/input_trace.hpp"

namespace quillmere {

namespace accessibility_detail {

constexpr std::string_view kPageRootLabel = "Page";

double access_scale(const AppState& state) { return state.frame_scale > 0 ? state.frame_scale : 1.0; }

// The page area of the last frame, in points; none when it was not laid out or there is no canvas.
std::optional<ui::Rect> page_area(const AppState& state) {
  if (!state.canvas) return std::nullopt;
  return ui::ui_last_rect(state.ui, page_node_id());
}

// The canvas widget in window pixels: a page point p lands at p × zoom + scroll inside the area.
canvas::AccessView page_view(const AppState& state, const ui::Rect& area) {
  const auto scale = static_cast<float>(access_scale(state));
  const canvas::PageCanvas& canvas = *state.canvas;
  return {canvas.viewport, {area.x0 * scale + canvas.scroll.x, area.y0 * scale + canvas.scroll.y}, canvas.zoom};
}

std::string title_of(const AppState& state) { return window_title(state).value_or(""); }

}  // namespace accessibility_detail

// --- The bridge and its updates ---

void start_accessibility(AppState& state, const EnvLookup& env) {
  EventProxy proxy = state.proxy;
  auto bridge = AccessBridge::connect(env, "Quillmere", [proxy](AccessRequest request) {
    (void)proxy.post(user_event::Accessibility{std::move(request)});
  });
  if (bridge) state.accessibility.bridge = std::move(*bridge);
}

std::expected<void, std::string> update_accessibility(AppState& state, bool force) {
  using namespace accessibility_detail;
  AccessibilityState& access = state.accessibility;
  const std::optional<ui::Rect> area = page_area(state);
  if (!area && access.page_nodes) {
    canvas::reset_accessibility_nodes(access.page);
    access.page_nodes = false;
    if (access.bridge) access.bridge->drop(kPageAccessTree);
  }
  if (!access.bridge) return {};
  access.bridge->update(0, ui::ui_access_update(state.ui, title_of(state), access_scale(state)));
  if (!area || (!force && access.page_nodes)) return {};
  auto built = build_page_access(state);
  if (!built) {
    access.bridge->update(kPageAccessTree, canvas::lone_access_root(kPageRootLabel));
    access.page_nodes = false;
    return std::unexpected(built.error());
  }
  access.bridge->update(kPageAccessTree, **built);
  access.page_nodes = true;
  return {};
}

std::expected<std::optional<ui::AccessUpdate>, std::string> build_page_access(AppState& state) {
  using namespace accessibility_detail;
  const std::optional<ui::Rect> area = page_area(state);
  if (!area) return std::nullopt;
  AccessibilityState& access = state.accessibility;
  auto built = canvas::build_accessibility_tree(access.page, *state.canvas, page_view(state, *area), kPageRootLabel);
  if (!built) {
    canvas::reset_accessibility_nodes(access.page);
    return std::unexpected(failure_text(canvas::CanvasFailure{built.error()}));
  }
  return std::move(*built);
}

// --- Requests ---

namespace accessibility_detail {

canvas::OutlineSelection outline_selection(const canvas::TextSelectionTarget& target) {
  return {target.anchor_element,
          target.anchor_offset,
          target.focus_element,
          target.focus_offset,
          static_cast<std::uint8_t>(target.anchor_upstream ? 1 : 0),
          static_cast<std::uint8_t>(target.focus_upstream ? 1 : 0)};
}

// The outcome recorded; a refusal of the canvas is the error.
std::expected<void, std::string> recorded(AppState& state, const canvas::CanvasOutcome& outcome) {
  if (const canvas::CanvasFailure* failure = outcome.failure()) return std::unexpected(failure_text(*failure));
  record_outcome(state, outcome);
  request_redraw(state);
  return {};
}

// The window and the page take the keyboard focus, and the page's text the canvas's.
void focus_page_text(AppState& state) {
  if (state.window) state.window->focus();
  ui::ui_focus(state.ui, page_node_id());
  record_outcome(state, canvas::focus_text(*state.canvas));
}

std::expected<void, std::string> select(AppState& state, const std::optional<canvas::TextSelectionTarget>& target) {
  if (!target || !canvas::set_selection(state.canvas->editor, outline_selection(*target)))
    return std::unexpected(failure_text(canvas::CanvasFailure{canvas::EditError::InvalidRange}));
  return recorded(state, canvas::CanvasOutcome::unchanged(canvas::kEdited));
}

std::expected<void, std::string> outline_request(AppState& state, const onestore::ExGuid& outline,
                                                 const AccessRequest& request) {
  canvas::PageCanvas& canvas = *state.canvas;
  const canvas::PageAccessibility& map = state.accessibility.page;
  const std::uint64_t id = request.target.node;
  switch (request.kind) {
    case AccessRequestKind::Focus: {
      focus_page_text(state);
      if (!canvas::focus_outline(canvas.editor, outline))
        return std::unexpected(failure_text(canvas::CanvasFailure{canvas::EditError::InvalidRange}));
      // On a text run the caret goes to its start; on the outline it stays where the outline had it.
      if (const auto at = canvas::selection_from_access(map, outline, id, 0, id, 0)) return select(state, at);
      return recorded(state, canvas::CanvasOutcome::unchanged(canvas::kEdited));
    }
    case AccessRequestKind::ReplaceSelectedText:
      if (!request.text) return {};
      focus_page_text(state);
      if (!canvas::focus_outline(canvas.editor, outline)) return {};
      return recorded(state, canvas::type_text(canvas, *request.text));
    case AccessRequestKind::SetTextSelection: {
      if (!request.selection) return {};
      const auto& [anchor, focus] = *request.selection;
      focus_page_text(state);
      if (!canvas::focus_outline(canvas.editor, outline)) return {};
      return select(state, canvas::selection_from_access(map, outline, anchor.run.node, anchor.index, focus.run.node,
                                                         focus.index));
    }
    case AccessRequestKind::SetValue:
      if (!request.text) return {};
      focus_page_text(state);
      if (!canvas::select_outline(canvas.editor, outline)) return {};
      return recorded(state, canvas::type_text(canvas, *request.text));
    case AccessRequestKind::Click:
      return {};
  }
  return {};
}

}  // namespace accessibility_detail

std::expected<void, std::string> handle_accessibility_action(AppState& state, const AccessRequest& request) {
  using namespace accessibility_detail;
  trace_input(access_request_text(request));
  if (request.target.tree == 0) {
    ui::event::AccessAction action = ui::event::AccessAction::Click;
    switch (request.kind) {
      case AccessRequestKind::Click:
        action = ui::event::AccessAction::Click;
        break;
      case AccessRequestKind::Focus:
        action = ui::event::AccessAction::Focus;
        break;
      case AccessRequestKind::SetValue:
        if (!request.text) return {};
        action = ui::event::AccessAction::SetValue;
        break;
      default:
        return {};  // the toolkit's own nodes take no text selections
    }
    ui::ui_push_event(state.ui, ui::event::Access{action, request.target.node, request.text});
    request_redraw(state);
    return {};
  }
  if (request.target.tree != kPageAccessTree || !state.canvas) return {};
  const canvas::PageAccessibility& map = state.accessibility.page;
  const std::uint64_t id = request.target.node;
  if (const std::optional<onestore::DateField> field = canvas::access_date_field(map, id)) {
    if (request.kind != AccessRequestKind::Click) return {};
    return recorded(state, canvas::CanvasOutcome::request(canvas::canvas_request::ChangePageDateTime{*field}));
  }
  if (const std::optional<std::uint64_t> index = canvas::access_object_index(map, id)) {
    if (request.kind != AccessRequestKind::Focus) return {};
    if (state.window) state.window->focus();
    ui::ui_focus(state.ui, page_node_id());
    return recorded(state, canvas::focus_object(*state.canvas, *index));
  }
  if (const std::optional<onestore::ExGuid> outline = canvas::access_outline_identity(map, id))
    return outline_request(state, *outline, request);
  return {};  // a node the last build did not make
}

// --- The dump ---

namespace accessibility_detail {

void append_one_line(std::string& out, std::string_view text) {
  for (char c : text) out += c == '\n' || c == '\r' ? ' ' : c;
}

}  // namespace accessibility_detail

std::string accessibility_dump_text(const AccessForest& forest) {
  using accessibility_detail::append_one_line;
  const std::optional<AccessTarget> focus = forest.focus();
  std::string out;
  for (const auto& [at, depth] : forest.walk()) {
    const ui::AccessNode& node = *forest.find(at);
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += access_role_name(node.role);
    if (node.label) {
      out += ' ';
      append_one_line(out, *node.label);
    }
    if (node.value) {
      out += " = ";
      append_one_line(out, *node.value);
    }
    if (node.keyboard_shortcut) {
      out += " keys ";
      append_one_line(out, *node.keyboard_shortcut);
    }
    if (node.description) {
      out += " -- ";
      append_one_line(out, *node.description);
    }
    if (node.toggled) {
      out += " [toggled]";
      if (*node.toggled) out += " [on]";
    }
    if (node.expanded.value_or(false)) out += " [expanded]";
    if (node.selected.value_or(false)) out += " [selected]";
    if (node.level) out += " [level " + std::to_string(*node.level) + "]";
    if (node.disabled) out += " [disabled]";
    if (focus == at) out += " [focused]";
    out += '\n';
  }
  return out;
}

AccessForest accessibility_forest(AppState& state) {
  using namespace accessibility_detail;
  AccessForest forest;
  forest.merge(0, ui::ui_access_tree(state.ui, title_of(state), access_scale(state)));
  if (const std::optional<ui::Rect> area = page_area(state)) {
    // A map of its own: the live one stays what the bridge was last handed.
    canvas::PageAccessibility scratch;
    auto built = canvas::build_accessibility_tree(scratch, *state.canvas, page_view(state, *area), kPageRootLabel);
    forest.merge(kPageAccessTree, built ? *built : canvas::lone_access_root(kPageRootLabel));
  }
  return forest;
}

std::expected<void, std::string> dump_accessibility(AppState& state, const std::filesystem::path& path) {
  const std::string text = accessibility_dump_text(accessibility_forest(state));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) return std::unexpected("Couldn't write the accessibility tree to " + path.string());
  return {};
}

}  // namespace quillmere
