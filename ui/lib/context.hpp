// The context: everything the toolkit keeps for one window, and the frame's life cycle as it sees it.
//
// Every frame: input queued with `ui_push_event`; `ui_begin_frame` drops the previous frame's nodes,
// pushes the root, dispatches the queued input against the previous frame's hit list and eases the
// animated values; the application declares its widgets; `ui_end_frame` lays out, paints and forgets
// what was not seen. Between the frame end and the next begin the context holds the laid-out tree, the
// display list, the hit list, the layers and the focus order the application reads. One thread (the
// UI thread) owns a context; nothing is global, so two windows or two tests have their own.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ui/lib/node.hpp"

namespace ui {

struct UiContext {
  std::optional<Id> hovered;
  std::optional<Id> pressed;
  std::optional<Id> focused;
  std::optional<Id> saved_focus;  // focus before keyboard navigation moved it
  TextContext text;
  std::vector<UiNode> nodes;               // this frame's; index 0 is the root
  std::vector<std::size_t> parent_stack;   // indexes into `nodes`; the top receives new nodes
  std::vector<UiEvent> input_queue;
  std::vector<HitRecord> hit_records;      // this frame's, in paint order
  std::vector<PopupEntry> popups;          // bottom first
  std::vector<DrawCommand> display_list;
  std::vector<DrawCommand> deferred_commands;
  std::vector<LayerRecord> layers;
  std::vector<ClosingLayer> closing_popups;
  std::vector<FocusEntry> focus_order;
  UiTheme theme;
  draw::IconPalette icon_colors;  // replaces the built-in icons' three colour classes; all absent at first
  Instant now;
  ClickTracker click_tracker;
  std::optional<Instant> tooltip_closed_at;
  CaretBlink caret_blink;
  std::optional<FieldCaret> field_caret;  // this frame's, absent when no focused field was declared
  std::optional<Instant> repaint_deadline;
  TooltipRequest tooltip_request;
  std::unordered_map<Id, NodeState> states;
  std::unordered_map<Id, ResponseRecord> responses;
  std::unordered_map<Id, ListScroll> list_scrolls;
  std::unordered_map<Id, AccessNode> sent_access_nodes;
  std::uint64_t frame = 0;
  std::size_t pointer_floor = 0;  // first hit record that takes pointer input
  std::size_t base_command_count = 0;
  bool pointer_present = false;
  Point pointer_position;
  float scale = 1;
  float frame_delta = 0;  // seconds since the previous frame, at most 0.1
  std::uint32_t modifiers = 0;
  bool window_active = true;
  bool pointer_moved = false;
  bool animating = false;
  bool had_input = false;
  bool focus_visible = false;

  UiContext(UiTheme theme, Duration double_click_interval);
};

// Named-key navigation and accessibility actions, which the layer above applies while input is
// dispatched: a key that `consume_key` takes goes no further.
class KeyNavigation {
 public:
  virtual ~KeyNavigation() = default;
  virtual bool consume_key(UiContext& ctx, const event::Key& key) = 0;
  virtual void apply_access(UiContext& ctx, const event::Access& request) = 0;
};

// `now` is the clock's current time.
UiContext ui_new(UiTheme theme, Duration double_click_interval);
// A font under a family name; texts shaped before are shaped again.
[[nodiscard]] std::expected<std::size_t, FontError> ui_register_font(UiContext& ctx, FontView data,
                                                                      std::string_view family);

struct WindowSize {
  float width = 0;
  float height = 0;
};

// Starts a frame: counts it, takes the time and scale, pushes the root (a fixed, fully rigid column of
// the window's size), dispatches the queued input and eases every state. Without `navigation` no key
// is consumed and accessibility actions are dropped.
void ui_begin_frame(UiContext& ctx, WindowSize window, Instant now, float scale,
                    KeyNavigation* navigation = nullptr);

// The `Id` of the node on top of the parent stack; a frame must be in progress.
Id ui_current_parent(const UiContext& ctx);
Id ui_id(const UiContext& ctx, std::string_view text);
Id ui_id_pair(const UiContext& ctx, std::string_view first, std::string_view second);

// Removes the top of the parent stack (nothing when it is empty).
void ui_pop(UiContext& ctx);
// A node without children: declared under the current parent and popped again; its response.
UiResponse ui_leaf(UiContext& ctx, const IdKey& key, const NodeStyle& style);
// A filled rounded rectangle over the node on top of the parent stack, relative to its top-left.
void ui_add_shape(UiContext& ctx, Rect rect, Rgba colour, float radius);
// The rectangle of the last layout pass; absent when the `Id` has no state.
std::optional<Rect> ui_last_rect(const UiContext& ctx, Id id);
// The caret of the text field declared focused this frame, in window points after the frame's layout;
// absent when the focus is on no text field.
std::optional<Rect> ui_field_caret_rect(const UiContext& ctx);

// The frame end's forgetting, before painting: states not seen this frame (except the root's), text
// not asked for in this frame or the one before, scrolled-list memories without a state, and the
// popup stack from the first entry whose `Id` has no state (focus returns to that entry's saved one).
void ui_forget_unseen(UiContext& ctx);
// The frame end's last clean-up: hovered, pressed, focused and saved focus that name an `Id` without
// a state become absent.
void ui_drop_vanished_targets(UiContext& ctx);

// The state of `id`, created (with `last_seen` 0) when missing; `last_seen` is left alone.
NodeState& ui_node_state(UiContext& ctx, Id id);
// Finds or creates the state and marks it seen this frame.
NodeState& ui_touch_state(UiContext& ctx, Id id);
const NodeState* ui_find_state(const UiContext& ctx, Id id);

}  // namespace ui
