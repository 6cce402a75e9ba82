// The rows of the side panel's page list: one row per page, indented by its level, and below a page
// whose versions or conflict pages are shown, one sub-row each. The panel places the rows, drags them
// and opens their menu; the rows report what happened to them in `PageListEvents`.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"
#include "quillmere/app/state/rename_state.hpp"
#include "quillmere/app/state/ids.hpp"
#include "ui/ui.hpp"

namespace quillmere {

inline constexpr float kPageRowHeight = 29;
inline constexpr float kPageRowWidth = 240;

// A version or a conflict page of a page, as its sub-row shows it.
struct PageSubEntry {
  onestore::ExGuid page;             // the version's or the conflict page's space
  std::string title;                 // possibly empty
  std::optional<std::uint64_t> time;  // FILETIME
};

// The local date ("%x") of the entry's time, one space and the title (the version's author); the date
// alone without a title; the title alone without a time.
std::string version_entry_label(const PageSubEntry& entry);

// What the panel's list shows around the rows.
struct PageListView {
  std::optional<onestore::ExGuid> current;  // the page shown
  std::set<onestore::ExGuid> with_history;  // pages that have versions or conflict pages
  std::optional<onestore::ExGuid> conflict_owner;  // the page whose conflict pages are listed
  bool show_conflicts = false;
  std::vector<PageSubEntry> conflicts;
  std::optional<onestore::ExGuid> versions_of;  // the page whose versions are listed
  std::vector<PageSubEntry> versions;
};

// The colours of the rows.
struct PageRowColours {
  ui::Rgba row{0, 0, 0, 0};
  ui::Rgba second{0, 0, 0, 0};  // the row's second colour (its border)
  ui::Rgba hover{0, 0, 0, 0};
  ui::Rgba selection{0, 0, 0, 0};
  ui::Rgba text{0, 0, 0, 1};
};

enum class PanelSide : std::uint8_t { Left, Right };

struct PageRowModel {
  std::string title;  // "Untitled page" for an empty title
  bool placeholder = false;
  std::uint32_t indent = 0;
  RenameTarget* rename = nullptr;  // set while this page is renamed
  float width = kPageRowWidth;
  bool has_history = false;
  bool first_set = false;   // shown highlighted
  bool second_set = false;  // title emphasised
  bool dragged = false;     // the copy that follows the pointer
  float slide = 0;          // points the row is drawn below its place (a drag's gap)
};

// The row model of a page entry of the list.
PageRowModel page_row_model(const onestore::PageListEntry& entry);

struct PageListEvents {
  std::optional<onestore::ExGuid> hovered;  // only for a row that is not selected
  std::optional<onestore::ExGuid> clicked;  // only for a row that is not selected
  std::optional<std::pair<onestore::ExGuid, ui::Point>> pressed;
  std::optional<onestore::ExGuid> held;
  std::optional<onestore::ExGuid> context;
  std::optional<std::pair<onestore::ExGuid, PageSubEntry>> sub_row;
  std::optional<onestore::ExGuid> reveal;
  std::optional<bool> rename;  // whether the rename was committed; the first result of the frame stays
  std::optional<onestore::ExGuid> rename_request;  // a row asks to rename its page (a double click)
};

// 0 cancelled, 1 committed, 2 still editing.
inline constexpr std::uint8_t kRenameCancelled = 0;
inline constexpr std::uint8_t kRenameCommitted = 1;
inline constexpr std::uint8_t kRenameEditing = 2;

// The rename field, declared under the current parent with the `Id` of the key "rename" at the root (one
// field is open at a time, wherever it is shown), labelled "Name". The first Enter or Escape it received
// this frame ends it: Enter commits, Escape cancels.
std::uint8_t rename_field(ui::UiContext& ui, const FramePalette& palette, RenameTarget& target, float width);

ui::Id page_row_id(ui::Id list, const onestore::ExGuid& page);

struct PageRowResult {
  ui::UiResponse response;
  std::uint8_t rename = kRenameEditing;
};
PageRowResult page_row(ui::UiContext& ui, const FramePalette& palette, const PageRowColours& colours, ui::Id row,
                       const PageRowModel& model, bool selected, PanelSide side, float width);

// Declares the page's row and, unless it is the dragged copy, its shown sub-rows, all drawn `slide`
// points below their places; the height used.
float page_list_entry(ui::UiContext& ui, const FramePalette& palette, const PageRowColours& colours,
                      const PageListView& list, const std::set<onestore::ExGuid>& first_set,
                      const std::set<onestore::ExGuid>& second_set, PanelSide side, RenameTarget* rename, float width,
                      const onestore::PageListEntry& entry, bool dragged, PageListEvents& events, float slide = 0);

}  // namespace quillmere
