// The "notebook-properties" dialog: an open notebook's display name and colour, and where it lives.
// It changes nothing itself: a confirmed change is queued and applied after the frame, the name kept
// in the cache folder's display names and the colour written into the notebook's table of contents.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/commands/dialog_actions.hpp"
#include "quillmere/app/state/dialogs_state.hpp"
#include "quillmere/app/services/library/notebook_changes.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

// The title of the warning when the desktop cannot show a notebook's folder, from the dialog or the
// notebook's menu.
inline constexpr std::string_view kCouldntOpenNotebookFolder = "Couldn't open the notebook's folder";

ui::Id notebook_properties_popup_id();
ui::Id notebook_properties_name_id();

// The colour's name among the sixteen; none for a colour that is none of them.
std::optional<std::string_view> notebook_colour_name(std::optional<std::uint32_t> colour);

// What the dialog shows of the notebook at `path`: its display name, its colour and its location.
[[nodiscard]] std::expected<NotebookSummary, std::string> read_notebook_summary(const std::string& path,
                                                                              const std::filesystem::path& cache_dir);

// Replaces the dialog's record with the notebook's name and no colour chosen, opens the popup and
// focuses the name field.
void open_notebook_properties(AppState& state, NotebookSummary notebook);

// What OK does with the record: none when the trimmed name is empty (the dialog stays), else whether
// anything changed (the change to queue) and the dialog closes.
struct PropertiesConfirmation {
  bool stays = false;
  std::optional<NotebookPropertiesChange> change;
};
PropertiesConfirmation confirm_notebook_properties(const NotebookPropertiesState& record);

// The "Color:" label and the combo box "colors" naming `shown`, whose menu is `menu`; answers the box.
// The properties and unpack dialogs share both.
ui::Id notebook_colour_row(ui::UiContext& ui, std::string_view shown, ui::Id menu, float u);
// The sixteen colours' menu below the box while it is open; the colour chosen in this frame, if any.
std::optional<std::uint32_t> notebook_colour_menu(ui::UiContext& ui, std::string_view shown, ui::Id combo, ui::Id menu);

// One frame of the dialog.
void notebook_properties_dialog(AppState& state);

}  // namespace quillmere
