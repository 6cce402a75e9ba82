#include "quillmere/app/views/dialogs/customize_tags.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/services/page/small_commands.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/app/views/dialogs/tag_editor.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/views/shell/tag_icons.hpp"

namespace quillmere {

namespace customize_tags_detail {

constexpr std::string_view kUpIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M4 10L8 6L12 10" fill="none" )"
    R"(stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/></svg>)";
constexpr std::string_view kDownIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M4 6L8 10L12 6" fill="none" )"
    R"(stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/></svg>)";
constexpr std::string_view kRemoveIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M4.5 4.5L11.5 11.5M11.5 4.5L4.5 11.5" )"
    R"(fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"/></svg>)";

constexpr float kBodyWidth = 268;
constexpr float kListHeight = 260;

// An icon button, or its greyed form while it may not be used; true when it was clicked. Its
// accessible name is its action.
bool order_button(ui::UiContext& ui, std::string_view key, std::string_view icon, std::string_view label, bool enabled) {
  const std::string_view layers[] = {icon};
  const ui::Id id = control_id(ui, key);
  bool clicked = false;
  if (enabled)
    clicked = icon_button(ui, id, layers, false).clicked;
  else
    (void)greyed_icon_button(ui, id, layers);
  ui::ui_tooltip(ui, label, "", std::nullopt);
  return clicked;
}

// The rows of the list, the selected one lit; a click selects its row.
// The rows of the list, the selected one lit; a click selects its row and a double click asks for the
// editor as well (answered true).
bool tag_list(ui::UiContext& ui, CustomizeTagsState& record, std::vector<IconLayers>& icons,
              std::vector<std::string>& labels) {
  ui::NodeStyle list;
  list.width = ui::SizeSpec::fill(1);
  list.height = ui::SizeSpec::fixed(kListHeight);
  list.direction = ui::kDirectionColumn;
  list.background = ui.theme.field_background;
  list.border_color = ui.theme.border;
  list.radius = 4;
  list.padding = {2, 2};
  list.flags = ui::node_flag::scrollable | ui::node_flag::clip_children;
  list.role = ui::access_role::ListBox;
  ui::ui_add_node(ui, ui::ui_id(ui, "list"), list);
  icons.reserve(record.working.size());
  labels.reserve(record.working.size());
  bool modify = false;
  for (std::size_t i = 0; i < record.working.size(); ++i) {
    const canvas::NoteTag& tag = record.working[i];
    icons.push_back(tag_picture_or_symbol(tag).value_or(IconLayers{kLetterIcon}));
    labels.push_back(tag_row_label(tag, i));
    const bool selected = record.selected == i;
    ui::NodeStyle row;
    row.width = ui::SizeSpec::fill(1);
    row.height = ui::SizeSpec::fixed(24);
    row.padding = {4, 0};
    row.gap = 6;
    row.radius = 3;
    if (selected) row.background = ui::color_mix(ui.theme.field_background, ui.theme.focus, 0.35f);
    row.hover_background = selected ? row.background : std::optional(ui.theme.background_tone1);
    row.flags = ui::node_flag::clickable;
    row.role = ui::access_role::ListBoxOption;
    const ui::Id id = ui::ui_id_indexed(ui::ui_current_parent(ui), "row", i);
    ui::ui_add_node(ui, id, row);
    icon_leaf(ui, ui::ui_id(ui, "icon"), icons.back(), ui.theme.text, 16);
    tag_label_sample(ui, "label", labels.back(), tag, true);
    ui::ui_pop(ui);
    if (ui::AccessNode* node = ui::ui_node_access(ui, id)) {
      node->label = labels.back();
      node->selected = selected;
    }
    const ui::UiResponse response = ui::ui_response(ui, id);
    if (response.clicked) {
      record.selected = i;
      modify = modify || response.click_count >= 2;
    }
  }
  ui::ui_pop(ui);
  return modify;
}

}  // namespace customize_tags_detail

TagButtons tag_buttons(const CustomizeTagsState& record) {
  TagButtons buttons;
  const std::size_t count = record.working.size();
  const bool selected = record.selected && *record.selected < count;
  buttons.up = selected && *record.selected > 0;
  buttons.down = selected && *record.selected + 1 < count;
  buttons.remove = selected;
  buttons.modify = selected;
  buttons.add = count < kTagLimit && record.editor.mode == TagEditorMode::None;
  return buttons;
}

std::string tag_row_label(const canvas::NoteTag& tag, std::size_t index) {
  std::string label = tag.label;
  if (const std::optional<Chord> chord = tag_shortcut(index)) label += " (" + chord_text(*chord) + ")";
  return label;
}

void move_selected_tag(CustomizeTagsState& record, bool up) {
  const TagButtons buttons = tag_buttons(record);
  if (up ? !buttons.up : !buttons.down) return;
  const std::size_t from = *record.selected;
  const std::size_t to = up ? from - 1 : from + 1;
  std::swap(record.working[from], record.working[to]);
  record.selected = to;
}

void remove_selected_tag(CustomizeTagsState& record) {
  if (!tag_buttons(record).remove) return;
  const std::size_t at = *record.selected;
  record.working.erase(record.working.begin() + static_cast<std::ptrdiff_t>(at));
  if (record.working.empty())
    record.selected.reset();
  else
    record.selected = std::min(at, record.working.size() - 1);
}

void start_new_tag(CustomizeTagsState& record) {
  if (!tag_buttons(record).add) return;
  canvas::NoteTag fresh;
  fresh.label = "Undefined";
  record.editor = TagEditorState{TagEditorMode::New, 0, std::move(fresh)};
}

void start_modifying_tag(CustomizeTagsState& record) {
  if (!tag_buttons(record).modify) return;
  record.editor = TagEditorState{TagEditorMode::Modify, *record.selected, record.working[*record.selected]};
}

void put_edited_tag(CustomizeTagsState& record, canvas::NoteTag tag) {
  if (record.editor.mode == TagEditorMode::Modify && record.editor.index < record.working.size()) {
    record.working[record.editor.index] = std::move(tag);
  } else if (record.editor.mode == TagEditorMode::New) {
    record.working.insert(record.working.begin(), std::move(tag));
    record.selected = 0;
  }
  record.editor = {};
}

bool tags_changed(const CustomizeTagsState& record, std::span<const canvas::NoteTag> saved) {
  return !std::equal(record.working.begin(), record.working.end(), saved.begin(), saved.end());
}

void customize_tags_dialog(AppState& state) {
  using namespace customize_tags_detail;
  if (!state.dialogs.customize_tags) return;
  ui::UiContext& ui = state.ui;
  const ui::Id popup = customize_tags_popup_id();
  const std::vector<canvas::NoteTag> saved = user_tags(state.settings);
  std::vector<IconLayers> icons;
  std::vector<std::string> labels;
  bool written = false;
  const DialogFrame frame{popup, "Customize Tags", kBodyWidth + 32, {}};
  (void)run_dialog(
      ui, state.dialogs.customize_tags, frame,
      [&](CustomizeTagsState& record, float u) {
        ui::NodeStyle body;
        body.width = ui::SizeSpec::fixed(kBodyWidth);
        body.height = ui::SizeSpec::fit_children();
        body.gap = 8;
        ui::ui_add_node(ui, ui::ui_id(ui, "all"), body);
        ui::NodeStyle column;
        column.width = ui::SizeSpec::fill(1);
        column.height = ui::SizeSpec::fit_children();
        column.direction = ui::kDirectionColumn;
        column.gap = 4;
        ui::ui_add_node(ui, ui::ui_id(ui, "tags"), column);
        dialog_label(ui, "All Tags:", u);
        const std::optional<std::size_t> before = record.selected;
        const bool double_clicked = tag_list(ui, record, icons, labels);
        ui::ui_pop(ui);
        const TagButtons buttons = tag_buttons(record);  // after a click on a row
        ui::NodeStyle order;
        order.width = ui::SizeSpec::fixed(kButtonSize);
        order.height = ui::SizeSpec::fit_children();
        order.direction = ui::kDirectionColumn;
        order.gap = 4;
        order.padding = {0, 0.8f * u + 8};
        ui::ui_add_node(ui, ui::ui_id(ui, "order"), order);
        const bool up = order_button(ui, "up", kUpIcon, "Move Tag Up", buttons.up);
        const bool down = order_button(ui, "down", kDownIcon, "Move Tag Down", buttons.down);
        const bool remove = order_button(ui, "remove", kRemoveIcon, "Remove", buttons.remove);
        ui::ui_pop(ui);
        ui::ui_pop(ui);

        ui::NodeStyle edit;
        edit.width = ui::SizeSpec::fill(1);
        edit.height = ui::SizeSpec::fit_children();
        edit.gap = 8;
        ui::ui_add_node(ui, ui::ui_id(ui, "edit"), edit);
        const bool add = dialog_button(ui, "new", "New Tag\u2026", false, buttons.add);
        const bool modify = dialog_button(ui, "modify", "Modify Tag\u2026", false, buttons.modify);
        ui::ui_pop(ui);

        dialog_button_row(ui);
        const bool ok = dialog_button(ui, "ok", "OK", true, tags_changed(record, saved));
        const bool cancel = dialog_button(ui, "cancel", "Cancel", false);
        ui::ui_pop(ui);

        // The frame's actions, in order; the next frame shows what they did.
        if (up || down || remove || add || modify || record.selected != before) request_redraw(state);
        if (up) move_selected_tag(record, true);
        if (down) move_selected_tag(record, false);
        if (remove) remove_selected_tag(record);
        const bool reopen = (modify || double_clicked) && tag_buttons(record).modify;
        if ((add && buttons.add) || reopen) {
          if (add && buttons.add) start_new_tag(record); else start_modifying_tag(record);
          open_tag_editor(ui, popup);
        }
        return cancel ? DialogClick::Dismiss : ok ? DialogClick::Confirm : DialogClick::None;
      },
      [&](CustomizeTagsState& record) {
        // The built-in list is kept as no list at all.
        if (record.working == canvas::default_note_tags())
          state.settings.tags.reset();
        else
          state.settings.tags = record.working;
        written = true;
        return DialogStep::Close;
      });
  // The editor floats at the root, above the dialog it was opened from.
  if (CustomizeTagsState* record = state.dialogs.customize_tags ? &*state.dialogs.customize_tags : nullptr) {
    const TagEditorAnswer answer = tag_editor(ui, popup, record->editor);
    if (answer.step == TagEditorStep::Confirmed) put_edited_tag(*record, answer.tag);
    if (answer.step == TagEditorStep::Cancelled) record->editor = {};
    if (answer.custom_image) queue_action(state, action::Dialog{ImportTagPicture{}});
    if (answer.repaint) request_redraw(state);
  }
  if (written)
    if (auto saved_file = save_settings(state); !saved_file)
      tell_failure_once(state, "Couldn't save the tags", saved_file.error());
}

}  // namespace quillmere
