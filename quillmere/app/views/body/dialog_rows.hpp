// The rows the main window's dialogs are assembled from, and the pattern every dialog follows.
//
// Rows: each declares one or two nodes under the current parent and reports nothing; the fields inside
// report through the toolkit's field state. Sizes derive from a unit `u` the caller takes from the
// theme's base text size.
//
// The pattern: a dialog is a popup rebuilt every frame from an optional record in the application
// state. Absent record: nothing. Popup no longer open (dismissed through the toolkit): the record is
// dropped and nothing runs. Enter in one of the dialog's fields confirms it. The dismissing button
// closes the popup and drops the record; the confirming one either shows a problem and stays, or
// closes, drops the record and acts. Focus goes back to the page when a dialog closes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.hpp"

namespace quillmere {

void dialog_label(ui::UiContext& ui, std::string_view text, float u);
void dialog_hint(ui::UiContext& ui, std::string_view key, std::string_view text, ui::Rgba colour, float u);
void dialog_title(ui::UiContext& ui, std::string_view key, std::string_view text, bool emphasis, float u);
void dialog_text(ui::UiContext& ui, std::string_view key, std::string_view text, bool emphasis, float u);
// The built-in warning icon, a gap of 6, then the text; keyed "problem".
void problem_line(ui::UiContext& ui, std::string_view text, float u);

// The look of a dialog's text fields.
struct FieldStyle {
  ui::Rgba fill;
  ui::Rgba border;
  std::optional<ui::Rgba> text;
  float height = 28;
};
// Label "label <n>", then a masked field identified by ("field", n) under the root "password".
void password_row(ui::UiContext& ui, const FieldStyle& style, std::string& text, std::size_t n,
                  std::string_view label, float u);
ui::Id password_field_id(std::size_t n);
// The fields `first` to `end` - 1; none when `end` is not past `first`.
std::vector<ui::Id> password_field_ids(std::size_t first, std::size_t end);

// A one-line text under `key`, `width` wide (0: the rest of the row), cut with an ellipsis.
void caption_node(ui::UiContext& ui, std::string_view key, std::string_view text, float width = 0,
                  std::optional<ui::Rgba> colour = std::nullopt);
// The same under the key "label".
void label_node(ui::UiContext& ui, std::string_view text, float width = 0);
// A label, then a field with the given identity (showing the hint while it is empty).
void text_field_row(ui::UiContext& ui, const FieldStyle& style, ui::Id id, std::string& text,
                    std::string_view label, float u, std::string_view hint = {});
// The shape of a row with its label on the left: the label column's width, the row's height and the gap
// between its children.
struct LabelledRowShape {
  float label_width = 110;
  float height = 26;
  float gap = 8;
};
// Opens the row `id` under the current parent with its "label" leaf (the label column's width, as tall
// as the row, cut with an ellipsis); the caller declares the control beside it and pops the row. Every
// form row of the dialogs starts here, so their label columns line up.
void open_labelled_row(ui::UiContext& ui, ui::Id id, std::string_view label, const LabelledRowShape& shape);
// The accessible name of a field: its label with every trailing ":" removed.
std::string field_access_label(std::string_view label);

// Opens the "buttons" row with its "space" filler; the caller declares its buttons and pops the row.
void dialog_button_row(ui::UiContext& ui);
// A text button of the button row; true when it was clicked.
bool dialog_button(ui::UiContext& ui, std::string_view key, std::string_view label, bool primary);
// The same, faded, never clicked and announced as disabled while `enabled` is false.
bool dialog_button(ui::UiContext& ui, std::string_view key, std::string_view label, bool primary, bool enabled);

// --- The dialog pattern ---

struct DialogFrame {
  ui::Id popup = 0;
  std::string_view title;
  float width = 360;
  std::span<const ui::Id> fields;  // the text fields whose Enter confirms
  bool title_line = true;
};

// What a dialog's rows report for this frame.
enum class DialogClick : std::uint8_t { None, Dismiss, Confirm };
// What the confirming action decides: keep the dialog open (a problem is shown), or close it.
enum class DialogStep : std::uint8_t { Stay, Close };

// The size unit of the dialogs: the theme's base text size.
float dialog_unit(const ui::UiContext& ui);
// Takes the Enter presses queued for the focused field when it is one of `fields`.
bool take_dialog_enter(ui::UiContext& ui, std::span<const ui::Id> fields);
// The panel of an open dialog, pushed: padding 16, gap 12, its title as accessible name and, unless
// left out, the title line.
void open_dialog_panel(ui::UiContext& ui, const DialogFrame& frame);
// Closes the dialog's popup and those above it and sends the keyboard back to the page.
void close_dialog(ui::UiContext& ui, ui::Id popup);

// One frame of a dialog over its record. `rows(record, u)` declares the rows and buttons and reports
// the click; `confirm(record)` validates and acts, and runs only for a present record on the
// confirming button or Enter. Returns whether the dialog is still open after this frame.
template <class Record, class Rows, class Confirm>
bool run_dialog(ui::UiContext& ui, std::optional<Record>& record, const DialogFrame& frame, Rows&& rows,
                Confirm&& confirm) {
  if (!record) return false;
  if (!ui::ui_popup_is_open(ui, frame.popup)) {
    record.reset();
    return false;
  }
  const bool enter = take_dialog_enter(ui, frame.fields);
  open_dialog_panel(ui, frame);
  DialogClick click = rows(*record, dialog_unit(ui));
  ui::ui_pop(ui);
  if (enter && click == DialogClick::None) click = DialogClick::Confirm;
  if (click == DialogClick::None) return true;
  if (click == DialogClick::Confirm && confirm(*record) == DialogStep::Stay) return true;
  close_dialog(ui, frame.popup);
  record.reset();
  return false;
}

}  // namespace quillmere
