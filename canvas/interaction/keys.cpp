// Key presses, typed and committed text, and Copy and Cut over the page canvas.
#include "canvas/interaction/keys.hpp"

#include <utility>
#include <variant>
#include <vector>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/ink/ink.hpp"
#include "canvas/editor/links.hpp"
#include "canvas/editor/object_identities.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/table/table.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/interaction/pointer.hpp"
#include "canvas/interaction/spelling.hpp"
#include "canvas/interaction/view.hpp"
#include "draw/edit/motion.hpp"

namespace canvas {

namespace key_input_detail {

using draw::NamedKey;

// The key as a named key; none for a character key.
std::optional<NamedKey> named(const draw::UiKey& key) {
  const NamedKey* n = std::get_if<NamedKey>(&key);
  return n ? std::optional(*n) : std::nullopt;
}
bool is(const draw::UiKey& key, NamedKey which) { return named(key) == which; }
bool is_deletion(const draw::UiKey& key) { return is(key, NamedKey::Backspace) || is(key, NamedKey::Delete); }
bool is_arrow(NamedKey key) {
  return key == NamedKey::ArrowLeft || key == NamedKey::ArrowRight || key == NamedKey::ArrowUp ||
         key == NamedKey::ArrowDown;
}
bool no_modifier(const Modifiers& m) { return !m.shift && !m.control && !m.alt && !m.command; }

bool every_outline_selected(const PageCanvas& canvas) {
  return whole_selection_mode(canvas.editor) == WholeSelectionMode::Page;
}

// The answer of a step whose work is done: the caret, or the focused object, brought into view.
template <class Status>
CanvasOutcome revealed(PageCanvas& canvas, const Status& status) {
  if (!status) return CanvasOutcome::failed(status.error());
  return reveal_selection(canvas);
}

// The two enumerations share their order; the document's ends are the outline's.
static_assert(static_cast<int>(CaretMotion::WordLeft) == static_cast<int>(draw::Motion::WordLeft));
static_assert(static_cast<int>(CaretMotion::OutlineEnd) == static_cast<int>(draw::Motion::DocumentEnd));
CaretMotion caret_motion(draw::Motion motion) {
  return static_cast<CaretMotion>(static_cast<std::uint8_t>(motion));
}

// Step 6: a focused picture or file answers Backspace, Delete, and Left and Right without modifiers;
// none for any other key.
std::optional<CanvasOutcome> object_key(PageCanvas& canvas, const draw::UiKey& key, const ExGuid& object) {
  if (is_deletion(key)) {
    auto deleted = delete_focused_object(canvas.editor, canvas.layout, object);
    if (!deleted) return CanvasOutcome::failed(deleted.error());
    set_focus(canvas, object_focus::Text{});
    return clamp_scroll(canvas);
  }
  const bool left = is(key, NamedKey::ArrowLeft);
  if ((left || is(key, NamedKey::ArrowRight)) && no_modifier(canvas.modifiers)) {
    auto moved = caret_beside_object(canvas.editor, canvas.layout, object, !left);
    if (!moved) return CanvasOutcome::failed(moved.error());
    if (*moved) {
      set_focus(canvas, object_focus::Text{});
      return reveal_selection(canvas);
    }
  }
  return std::nullopt;
}

// Step 10: Ctrl+Tab over the editable outlines, then the placeholders of the page's object list.
CanvasOutcome cycle_focus(PageCanvas& canvas) {
  const std::uint64_t outlines = canvas.editor.outlines.size();
  const std::uint64_t total = outlines + placeholder_count(canvas_objects(canvas));
  if (total == 0) return clamp_scroll(canvas);
  std::optional<std::uint64_t> current;
  if (std::holds_alternative<object_focus::Text>(canvas.focus)) {
    current = focus_cycle_index(canvas.editor, std::nullopt);
  } else if (const auto* placeholder = std::get_if<object_focus::Placeholder>(&canvas.focus)) {
    current = focus_cycle_index(canvas.editor, placeholder->index);
  }
  const std::uint64_t next = *next_focus_position(current, total, !canvas.modifiers.shift);
  if (next < outlines) {
    if (!focus_outline(canvas.editor, canvas.editor.outlines[next].identity)) {
      return CanvasOutcome::failed(EditError::InvalidRange);
    }
    set_focus(canvas, object_focus::Text{});
  } else {
    set_focus(canvas, object_focus::Placeholder{next - outlines});
  }
  return reveal_selection(canvas);
}

// Ctrl+Alt with an arrow: the active outline, or every outline of a whole-page selection, one point
// (ten with Shift) in the arrow's direction.
CanvasOutcome nudge_outlines(PageCanvas& canvas, NamedKey arrow) {
  const float step = canvas.modifiers.shift ? 10.0f : 1.0f;
  const float dx = arrow == NamedKey::ArrowLeft ? -step : arrow == NamedKey::ArrowRight ? step : 0.0f;
  const float dy = arrow == NamedKey::ArrowUp ? -step : arrow == NamedKey::ArrowDown ? step : 0.0f;
  if (every_outline_selected(canvas)) return revealed(canvas, move_all_outlines(canvas.editor, dx, dy));
  const EditableOutline& outline = active_outline(canvas.editor);
  const ExGuid identity = outline.identity;
  const float x = outline.x.value_or(0.0f) + dx;
  const float y = outline.y.value_or(0.0f) + dy;
  return revealed(canvas, move_outline(canvas.editor, identity, x, y));
}

// Enter on a collapsed caret strictly inside a link's label follows the link.
std::optional<std::string> followed_link(const PageCanvas& canvas) {
  if (!active_outline(canvas.editor).selection.collapsed() || canvas.modifiers.shift) return std::nullopt;
  std::optional<FollowLinkRequest> link = follow_link_under_caret(canvas.editor);
  if (!link) return std::nullopt;
  return std::move(link->address);
}

// Step 11: the editing keys and typed text.
CanvasOutcome editing_key(PageCanvas& canvas, const draw::UiKey& key, const std::optional<std::string>& text) {
  using namespace draw::edit_action;
  const Modifiers m = canvas.modifiers;
  const std::optional<NamedKey> name = named(key);
  if (!name && (m.control || m.command)) return CanvasOutcome::unchanged();
  const bool open = canvas.editor.provisional.has_value();
  const std::optional<draw::EditAction> action = draw::key_to_motion(key, draw::edit_modifiers(m.shift, m.control, m.alt));
  if (action) {
    if (const auto* move = std::get_if<MoveParagraphs>(&*action)) {
      if (open) return reveal_selection(canvas);
      return revealed(canvas, move_paragraphs(canvas.editor, canvas.layout, move->direction == draw::VerticalDirection::Up));
    }
  }
  if (name && is_arrow(*name) && m.control && m.alt) return nudge_outlines(canvas, *name);
  if (action) {
    return std::visit(
        onestore::overloaded{
            [&](const Move& move) {
              return revealed(canvas, move_caret(canvas.editor, canvas.layout, caret_motion(move.motion), m.shift));
            },
            [&](const DeleteCharacter& del) {
              if (open) return reveal_selection(canvas);
              return revealed(canvas, delete_character(canvas.editor, canvas.layout,
                                                       del.direction == draw::DeleteDirection::Backward));
            },
            [&](const DeleteTo& del) {
              if (open) return reveal_selection(canvas);
              return revealed(canvas, delete_by_motion(canvas.editor, canvas.layout, caret_motion(del.motion)));
            },
            [&](const MovePage& page) {
              return revealed(canvas, page_move(canvas, page.direction == draw::VerticalDirection::Up, m.shift));
            },
            [&](const MoveParagraphs&) { return reveal_selection(canvas); },
        },
        *action);
  }
  if (open) {
    if (is(key, NamedKey::Escape)) {
      if (auto reverted = revert_provisional_edit(canvas.editor, canvas.layout); !reverted) {
        return CanvasOutcome::failed(reverted.error());
      }
    }
    return reveal_selection(canvas);
  }
  if (name == NamedKey::Home || name == NamedKey::End) {
    // Only with Alt does Home or End come this far: the view goes to the top or the bottom of the range.
    const ScrollRange range = page_extent(canvas);
    canvas.scroll.y = name == NamedKey::Home ? -range.min_y : -range.max_y;
    return clamp_view(canvas);
  }
  if (name == NamedKey::Enter) {
    if (std::optional<std::string> address = followed_link(canvas)) {
      return CanvasOutcome::request(canvas_request::FollowLink{std::move(*address)});
    }
    // Enter itself settles a caret at a link's label edge in front of the whole link.
    return revealed(canvas, enter_key(canvas.editor, canvas.layout, m.shift));
  }
  if (name == NamedKey::Tab) return revealed(canvas, tab_key(canvas.editor, canvas.layout, m.shift));
  if (m.command) return reveal_selection(canvas);
  if (text && printable_text(*text)) {
    // Text typed at a link's label start goes in front of the whole link, never between its hidden
    // field and its label.
    settle_caret_at_link(canvas.editor);
    if (auto typed = insert_typed_text(canvas.editor, canvas.layout, *text); !typed) {
      return CanvasOutcome::failed(typed.error());
    }
  }
  return reveal_selection(canvas);
}

bool ends_gesture(const PageCanvas& canvas) {
  return canvas.space_armed || !(std::holds_alternative<pointer_mode::Idle>(canvas.pointer_mode) ||
                                 std::holds_alternative<pointer_mode::Selecting>(canvas.pointer_mode));
}

}  // namespace key_input_detail

CanvasOutcome key_pressed(PageCanvas& canvas, const draw::UiKey& key, const std::optional<std::string>& text) {
  using namespace key_input_detail;
  const Modifiers m = canvas.modifiers;
  const bool escape = is(key, NamedKey::Escape);
  if (is(key, NamedKey::Modifier)) return CanvasOutcome::unchanged();
  if (!canvas.selected_drawings.empty()) {
    if (escape) {
      canvas.selected_drawings.clear();
      return CanvasOutcome::unchanged(kRedraw);
    }
    if (is_deletion(key)) {
      const std::vector<ExGuid> drawings = std::exchange(canvas.selected_drawings, {});
      (void)delete_drawings(canvas.editor, drawings);
      return clamp_scroll(canvas);
    }
  }
  if (escape && !std::holds_alternative<canvas_tool::SelectType>(canvas.tool)) {
    return set_tool(canvas, canvas_tool::SelectType{});
  }
  canvas.selected_drawings.clear();

  std::optional<ExGuid> object;
  if (const auto* picture = std::get_if<object_focus::Picture>(&canvas.focus)) object = picture->identity;
  if (const auto* file = std::get_if<object_focus::File>(&canvas.focus)) object = file->identity;
  if (object) {
    if (std::optional<CanvasOutcome> answered = object_key(canvas, key, *object)) return std::move(*answered);
  }
  const bool ctrl_tab = is(key, NamedKey::Tab) && m.control;
  if (!std::holds_alternative<object_focus::Text>(canvas.focus) && !ctrl_tab) {
    if (!escape) return CanvasOutcome::unchanged();
    set_focus(canvas, object_focus::Text{});
    return reveal_selection(canvas);
  }

  if (ends_gesture(canvas)) {
    abandon_gesture(canvas.pointer_mode);
    canvas.space_armed = false;
    if (escape) return clamp_scroll(canvas);
  }
  if (every_outline_selected(canvas)) {
    const std::optional<NamedKey> name = named(key);
    const bool vertical = name == NamedKey::ArrowUp || name == NamedKey::ArrowDown;
    if (name == NamedKey::PageUp || name == NamedKey::PageDown || (vertical && !(m.control && m.alt)) ||
        (name == NamedKey::Tab && !m.control)) {
      return CanvasOutcome::unchanged();
    }
    if (name == NamedKey::Enter) {
      return revealed(canvas, move_caret(canvas.editor, canvas.layout, CaretMotion::Right, false));
    }
  }
  if (ctrl_tab) return cycle_focus(canvas);
  return editing_key(canvas, key, text);
}

CanvasOutcome type_text(PageCanvas& canvas, std::string_view text) {
  if (!printable_text(text)) return CanvasOutcome::unchanged();
  return ime_commit(canvas, std::string(text));
}

CanvasOutcome ime_commit(PageCanvas& canvas, std::string text) {
  if (!std::holds_alternative<object_focus::Text>(canvas.focus)) return CanvasOutcome::unchanged();
  // A composition already open stands where it began; new text keeps off a link's hidden field.
  if (!canvas.editor.provisional) settle_caret_at_link(canvas.editor);
  return key_input_detail::revealed(canvas, commit_input_text(canvas.editor, canvas.layout, std::move(text)));
}

CanvasOutcome ime_disabled(PageCanvas& canvas) {
  if (!std::holds_alternative<object_focus::Text>(canvas.focus)) return CanvasOutcome::unchanged();
  return key_input_detail::revealed(canvas, revert_provisional_edit(canvas.editor, canvas.layout));
}

CanvasOutcome copy_selection(PageCanvas& canvas, bool cut) {
  using namespace key_input_detail;
  const bool every = every_outline_selected(canvas);
  std::string text;
  if (every) {
    // The title is not part of a whole-page selection.
    std::vector<const EditableOutline*> outlines;
    for (const EditableOutline* outline : outlines_in_reading_order(canvas.editor)) {
      if (!outline->title) outlines.push_back(outline);
    }
    auto parts = selected_text_per_outline(outlines, whole_outline_selection);
    if (!parts) return CanvasOutcome::failed(parts.error());
    for (std::size_t i = 0; i < parts->size(); ++i) {
      if (i > 0) text += "\n\n";
      text += (*parts)[i];
    }
  } else {
    const EditableOutline& outline = active_outline(canvas.editor);
    auto part = selected_outline_text(outline.document, ordered_selection(outline.selection));
    if (!part) return CanvasOutcome::failed(part.error());
    if (*part) text = std::move(**part);
  }
  if (text.empty()) return CanvasOutcome::unchanged();
  if (cut) {
    EditorStatus removed = every ? delete_character(canvas.editor, canvas.layout, false)
                                 : insert_text_at_selection(canvas.editor, canvas.layout, "");
    if (!removed) return CanvasOutcome::failed(removed.error());
  }
  const CanvasOutcome revealed_outcome = reveal_selection(canvas);
  if (revealed_outcome.is_failed()) return revealed_outcome;
  return CanvasOutcome::request(canvas_request::CopyText{std::move(text)}, revealed_outcome.flags());
}

}  // namespace canvas
