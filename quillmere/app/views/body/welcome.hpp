// The welcome view: a centred column with a title and large action rows, shown while no notebook is
// open; the same column tells an empty notebook's notice.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"

namespace quillmere {

struct WelcomeRow {
  std::string_view key;
  std::string_view icon;
  std::string_view label;
  std::optional<ActionRecord> action;  // a list ends at the first row without one
};

// The welcome view's rows; "Install Quillmere" only while the desktop entry is not installed.
std::vector<WelcomeRow> welcome_rows(bool desktop_entry_installed);

// Where the column stands in an area of that size: (x, y) of its top-left corner.
draw::Point empty_view_origin(float width, float height);
inline constexpr float kEmptyViewWidth = 240;

// Declares the centred column under `id`; queues the action of the row clicked last, if any. The recent
// notebooks' rows follow the action rows, then the saved servers'.
void empty_view(AppState& state, const FramePalette& palette, ui::Id id, ui::Rgba background,
                std::string_view title, std::span<const WelcomeRow> rows, std::span<const std::string> servers = {},
                std::span<const std::string> notebooks = {});

// The notebooks of the recent places, most recent first, each once.
[[nodiscard]] std::vector<std::string> recent_notebooks(std::span<const Place> recent);
// A recent notebook's row used: which one, and the point of a secondary click that asks for its menu.
struct RecentNotebookChoice {
  std::size_t index = 0;
  std::optional<ui::Point> menu_at;
  friend bool operator==(const RecentNotebookChoice&, const RecentNotebookChoice&) = default;
};
// The recent notebooks under the heading "Recent Notebooks" (nothing for none): each row ("notebook", i)
// a button that opens the notebook; the last row used in the frame wins.
std::optional<RecentNotebookChoice> recent_notebook_rows(ui::UiContext& ui, std::span<const std::string> notebooks);

// A saved server's row used: which server, and whether its remove button was; a secondary click asks
// for the row's menu at that point instead.
struct SavedServerChoice {
  std::size_t index = 0;
  bool forget = false;
  std::optional<ui::Point> menu_at;
  friend bool operator==(const SavedServerChoice&, const SavedServerChoice&) = default;
};
// The saved servers under the heading "Recent Servers" (nothing for none): each row ("saved", i) holds
// "connect" and "remove"; the last row clicked in the frame wins. The welcome view and the server dialog
// show them.
std::optional<SavedServerChoice> server_list_rows(ui::UiContext& ui, const FramePalette& palette,
                                                  std::span<const std::string> servers);
// A saved server as a location row: its location without a leading "smb://" (in these letters), the
// kind "Server", and the whole location as the row's value. The texts are borrowed from `locations`.
struct ServerRow {
  std::string_view label;
  std::string_view kind;
  std::string_view value;
  friend bool operator==(const ServerRow&, const ServerRow&) = default;
};
[[nodiscard]] std::vector<ServerRow> server_rows(std::span<const std::string> locations);

}  // namespace quillmere
