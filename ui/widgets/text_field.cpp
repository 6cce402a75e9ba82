// The text field's declaration, in order: the shown text and its layout, the pointer's selection, a
// pending selection or the stored one looked up again, the frame's keys and input-method text, the
// node, its accessibility and, while focused, the selection, the input method's composition and the
// blinking caret.
#include "ui/widgets/text_field.hpp"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "draw/edit/caret.hpp"
#include "draw/edit/motion.hpp"
#include "draw/edit/typed_text.hpp"
#include "ui/access/access.hpp"
#include "ui/lib/declare.hpp"
#include "ui/lib/input.hpp"
#include "ui/text/selection.hpp"

namespace ui {

namespace text_field_detail {

constexpr std::string_view kBullet = "\u2022";
constexpr std::uint8_t kTextCursor = 8;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t count_characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !continuation(c); }));
}

// The byte offset just past the first `characters` characters (the length when there are fewer).
std::size_t offset_of_character(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continuation(text[i])) continue;
    if (seen == characters) return i;
    ++seen;
  }
  return text.size();
}

TextMotion motion_of(draw::Motion motion) {
  switch (motion) {
    case draw::Motion::Left: return TextMotion::VisualLeft;
    case draw::Motion::Right: return TextMotion::VisualRight;
    case draw::Motion::WordLeft: return TextMotion::PreviousWord;
    case draw::Motion::WordRight: return TextMotion::NextWord;
    case draw::Motion::LineStart: return TextMotion::LineStart;
    case draw::Motion::LineEnd: return TextMotion::LineEnd;
    case draw::Motion::Up:
    case draw::Motion::ParagraphUp:
    case draw::Motion::DocumentStart: return TextMotion::TextStart;
    case draw::Motion::Down:
    case draw::Motion::ParagraphDown:
    case draw::Motion::DocumentEnd: return TextMotion::TextEnd;
  }
  return TextMotion::TextEnd;
}

// One declaration's working state: the caller's text, what is shown and its layout.
struct Field {
  UiContext& ctx;
  std::string& text;
  bool masked;
  std::string shown;
  ShapedTextHandle layout;
  TextSelection selection;

  void reshape() {
    if (masked) {
      shown.clear();
      const std::size_t n = count_characters(text);
      shown.reserve(n * kBullet.size());
      for (std::size_t i = 0; i < n; ++i) shown += kBullet;
    } else {
      shown = text;
    }
    layout = ui_shape_text(ctx.text, shown, false, false, std::nullopt, ctx.frame, ctx.theme.text_size);
  }

  std::size_t caller_offset(std::size_t shown_offset) const {
    return masked ? offset_of_character(text, shown_offset / kBullet.size()) : std::min(shown_offset, text.size());
  }

  // Replaces shown bytes [from, to) with `with`; the caret collapses after the inserted text.
  void replace(std::size_t from, std::size_t to, std::string_view with) {
    const std::size_t start = caller_offset(from);
    const std::size_t end = caller_offset(to);
    if (masked) replace_secret(text, start, end - start, with);
    else text.replace(start, end - start, with);
    reshape();
    std::size_t caret = start + with.size();
    if (masked) caret = kBullet.size() * count_characters(std::string_view(text).substr(0, caret));
    selection = collapsed_at(position_at_offset(*layout, caret, Affinity::Upstream));
  }

  void replace_selection(std::string_view with) { replace(selection.start(), selection.end(), with); }

  void apply_key(const event::Key& press) {
    const draw::EditModifiers chord = edit_chord(ctx.modifiers);
    const std::optional<draw::EditAction> action = draw::key_to_motion(press.key, chord);
    if (!action) {
      if (const auto* typed = std::get_if<std::string>(&press.key); typed && chord.control()) {
        if (*typed == "a" || *typed == "A")
          selection = {position_at_offset(*layout, 0, Affinity::Upstream),
                       position_at_offset(*layout, shown.size(), Affinity::Downstream), std::nullopt};
        return;
      }
      if (chord.control() || !press.text || press.text->empty() || draw::has_control_character(*press.text)) return;
      replace_selection(*press.text);
      return;
    }
    std::visit(
        [&](const auto& act) {
          using A = std::decay_t<decltype(act)>;
          if constexpr (std::is_same_v<A, draw::edit_action::Move>) {
            selection = move_selection(*layout, selection, motion_of(act.motion), chord.shift());
          } else if constexpr (std::is_same_v<A, draw::edit_action::DeleteCharacter>) {
            if (!selection.collapsed()) return replace_selection({});
            const std::uint32_t caret = selection.focus.offset;
            const std::optional<ByteRange> cluster = act.direction == draw::DeleteDirection::Backward
                                                         ? cluster_range_before(*layout, caret)
                                                         : cluster_range_at(*layout, caret);
            if (cluster) replace(cluster->start, cluster->end, {});
          } else if constexpr (std::is_same_v<A, draw::edit_action::DeleteTo>) {
            if (!selection.collapsed()) return replace_selection({});
            const std::uint32_t caret = selection.focus.offset;
            const std::uint32_t boundary = move_selection(*layout, selection, motion_of(act.motion), false).focus.offset;
            if (boundary != caret) replace(std::min(boundary, caret), std::max(boundary, caret), {});
          }
          // Page motions and moving paragraphs mean nothing on one line.
        },
        *action);
  }
};

// What the field draws: its shown text, or while composing that text with the composition in place
// of the selection, laid out, with the selection or the composition's cursor, and the composition's
// range.
struct Composition {
  std::string shown;
  ShapedTextHandle layout;
  TextSelection selection;
  std::optional<TextSelection> underlined;
};

Composition compose(const Field& field, const TextEditState& edit) {
  if (edit.preedit.empty()) return {field.shown, field.layout, field.selection, std::nullopt};
  const std::string_view text = field.shown;
  const std::size_t at = field.selection.start();
  const std::string_view preedit = edit.preedit;
  Composition made;
  made.shown.reserve(text.size() + preedit.size());
  made.shown.append(text.substr(0, at)).append(preedit).append(text.substr(field.selection.end()));
  made.layout = ui_shape_text(field.ctx.text, made.shown, false, false, std::nullopt, field.ctx.frame,
                              field.ctx.theme.text_size);
  const auto place = [&](std::size_t offset, Affinity affinity) {
    return position_at_offset(*made.layout, at + std::min(offset, preedit.size()), affinity);
  };
  // Without a cursor the caret stands after the composition.
  const auto [from, to] = edit.preedit_cursor.value_or(std::pair{preedit.size(), preedit.size()});
  made.selection = {place(from, Affinity::Upstream), place(std::max(from, to), Affinity::Downstream), std::nullopt};
  made.underlined = TextSelection{place(0, Affinity::Downstream), place(preedit.size(), Affinity::Upstream), std::nullopt};
  return made;
}

}  // namespace text_field_detail

void ui_wipe_secret(std::string& secret) {
  secret.resize(secret.capacity());
  explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

void replace_secret(std::string& secret, std::size_t at, std::size_t count, std::string_view with) {
  const std::size_t old_size = secret.size();
  at = std::min(at, old_size);
  count = std::min(count, old_size - at);
  const std::size_t new_size = old_size - count + with.size();
  if (new_size <= secret.capacity()) {
    // In place: the tail moves, and bytes the text no longer covers are zeroed before the size drops.
    if (new_size > old_size) secret.resize(new_size);
    char* data = secret.data();
    std::memmove(data + at + with.size(), data + at + count, old_size - at - count);
    if (!with.empty()) std::memcpy(data + at, with.data(), with.size());
    if (new_size < old_size) explicit_bzero(data + new_size, old_size - new_size);
    secret.resize(new_size);
    return;
  }
  std::string fresh;
  fresh.reserve(std::max(new_size, 2 * secret.capacity()));
  fresh.append(secret, 0, at);
  fresh.append(with);
  fresh.append(secret, at + count, std::string::npos);
  ui_wipe_secret(secret);
  secret.swap(fresh);
}

float ui_caret_phase(UiContext& ctx, Id id, bool restart) {
  CaretBlink& blink = ctx.caret_blink;
  const bool continues = !restart && blink.epoch && blink.id == id && blink.frame + 1 == ctx.frame;
  if (!continues) blink.epoch = ctx.now;
  blink.id = id;
  blink.frame = ctx.frame;
  const draw::CaretPhase phase = draw::text_caret_phase(ctx.now - *blink.epoch);
  if (phase.next_change) ui_request_repaint_at(ctx, ctx.now + *phase.next_change);
  return phase.opacity;
}

UiResponse ui_text_field(UiContext& ctx, Id id, std::string& text, std::string_view placeholder,
                         const NodeStyle& style, bool masked) {
  using namespace text_field_detail;
  // 1-4. The shown text, the response, the stored state and the editing layout.
  Field field{ctx, text, masked, {}, {}, {}};
  field.reshape();
  UiResponse response = ui_response(ctx, id);
  const bool had_state = ui_find_state(ctx, id) != nullptr;
  TextEditState edit = ui_node_state(ctx, id).edit;
  const std::optional<std::pair<std::uint64_t, std::uint64_t>> pending = std::exchange(edit.pending_selection, {});
  const TextSelection before = edit.selection;
  field.selection = edit.selection;
  const bool shift = (ctx.modifiers & kModifierShift) != 0;

  // 5. The pointer's selection.
  if (ctx.pointer_present && had_state && (response.press_began || response.pressed)) {
    const NodeState& state = ui_node_state(ctx, id);
    const float x = ctx.pointer_position.x - state.rect.x0 - style.padding.x;
    const float y = field.layout->height() / 2;
    const std::uint8_t clicks = response.press_began ? response.click_count : edit.drag_clicks;
    TextSelection made = selection_at_point(*field.layout, x, y, clicks);
    if (response.press_began) {
      if (shift) made.anchor = edit.selection.anchor;
      edit.drag_anchor = made.anchor;
      edit.drag_focus = made.focus;
      edit.drag_clicks = clicks;
      field.selection = made;
    } else if (clicks == 0) {
      field.selection = {edit.drag_anchor, made.focus, std::nullopt};
    } else {
      const auto& [early, late] = edit.drag_anchor.offset <= edit.drag_focus.offset
                                      ? std::pair{edit.drag_anchor, edit.drag_focus}
                                      : std::pair{edit.drag_focus, edit.drag_anchor};
      const TextPosition made_start = made.anchor.offset <= made.focus.offset ? made.anchor : made.focus;
      const TextPosition made_end = made.anchor.offset <= made.focus.offset ? made.focus : made.anchor;
      if (made_start.offset < early.offset) field.selection = {late, made_start, std::nullopt};
      else field.selection = {early, made_end, std::nullopt};
    }
  }

  // 6. A pending selection, or the stored one in the new layout.
  if (pending) {
    field.selection = {position_at_offset(*field.layout, pending->first, Affinity::Upstream),
                       position_at_offset(*field.layout, pending->second, Affinity::Downstream), std::nullopt};
  } else {
    field.selection.anchor =
        position_at_offset(*field.layout, field.selection.anchor.offset, field.selection.anchor.affinity);
    field.selection.focus =
        position_at_offset(*field.layout, field.selection.focus.offset, field.selection.focus.affinity);
  }

  // 7. The frame's keys and input-method text. A composition is only shown: the text changes when the
  // input method commits, and a withdrawn one (empty, or the input method switched off) leaves nothing.
  // A masked field shows none, so that a secret is never drawn in the clear.
  const std::string preedit_before = edit.preedit;
  for (const UiEvent& event : response.events) {
    if (const auto* press = std::get_if<event::Key>(&event)) {
      field.apply_key(*press);
    } else if (const auto* input = std::get_if<event::InputMethod>(&event)) {
      using enum event::InputMethodKind;
      if (input->kind == Commit) field.replace_selection(input->text);
      if (input->kind == Preedit && !masked && !input->text.empty()) {
        edit.preedit = input->text;
        edit.preedit_cursor = input->cursor;
      } else if (input->kind != Enabled) {
        edit.preedit.clear();
        edit.preedit_cursor.reset();
      }
    }
  }
  // The composition belongs to the focused field alone.
  if (!response.focused) {
    edit.preedit.clear();
    edit.preedit_cursor.reset();
  }

  // 8. Stored back.
  edit.selection = field.selection;
  const bool changed = response.press_began || field.selection.anchor != before.anchor ||
                       field.selection.focus != before.focus || edit.preedit != preedit_before;
  ui_node_state(ctx, id).edit = edit;

  // 9. The node: a composition stands in place of the selection, underlined, with its own caret.
  const Composition composition = compose(field, edit);
  const bool placeholder_shown = text.empty() && edit.preedit.empty();
  NodeStyle node = style;
  node.text = placeholder_shown ? placeholder : std::string_view(composition.shown);
  node.text_color = placeholder_shown ? ctx.theme.muted_text : ctx.theme.text;
  node.flags |= node_flag::clickable | node_flag::focusable;
  node.cursor = kTextCursor;
  if (node.role == kNoRole) node.role = masked ? access_role::PasswordInput : access_role::TextInput;
  ui_add_node(ctx, id, node);

  // 10. Accessibility: the shown text as the value (bullets when masked), and the placeholder.
  if (AccessNode* access = ui_node_access(ctx, id)) {
    access->value = field.shown;
    if (!placeholder.empty()) access->placeholder = std::string(placeholder);
  }

  // 11. While focused: the selection (the composition's cursor range while composing), the
  // composition's underline of one device pixel, and the caret, which the input method's candidate
  // window follows.
  if (response.focused) {
    const ShapedText& layout = *composition.layout;
    const float height = layout.height();
    const float y0 = style.height.size_kind() == SizeKind::Fixed ? (style.height.value - height) / 2 : 0;
    const float y1 = y0 + height;
    const float dx = style.padding.x;
    const Rgba wash = ctx.window_active ? ctx.theme.selection : ctx.theme.overlay;
    for (const draw::Rectangle& r : selection_rectangles(layout, composition.selection))
      ui_add_shape(ctx, {r.x0 + dx, y0, r.x1 + dx, y1}, wash, 0);
    if (composition.underlined) {
      const float pixel = 1 / (ctx.scale > 0 ? ctx.scale : 1);
      for (const draw::Rectangle& r : selection_rectangles(layout, *composition.underlined))
        ui_add_shape(ctx, {r.x0 + dx, y1 - pixel, r.x1 + dx, y1}, ctx.theme.text, 0);
    }
    const draw::Rectangle caret = caret_rectangle(layout, composition.selection.focus, 1);
    ctx.field_caret = FieldCaret{id, {caret.x0 + dx, y0, caret.x1 + dx, y1}};
    if (ctx.window_active && composition.selection.collapsed()) {
      const Rgba behind = style.background.value_or(ctx.theme.background);
      const Rgba colour = draw::blend_keeping_luminance(ctx.theme.foreground, behind, ui_caret_phase(ctx, id, changed));
      ui_add_shape(ctx, {caret.x0 + dx, y0, caret.x1 + dx, y1}, colour, 0.5f);
    }
  }

  // 12. Done.
  ui_pop(ctx);
  return response;
}

}  // namespace ui
