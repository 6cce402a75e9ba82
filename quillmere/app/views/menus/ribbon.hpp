// The ribbon: the single row of command groups at the top of the main window, declared every frame
// from what `build_ribbon` gathers of the application state, which it never changes. Whatever the user
// chose this frame comes out as at most one `CommandItem`, queued for the frame's action step.
//
// Every group is a node keyed by its name with two children, "full" (its controls in a row) and
// "folded" (one drop-down "menu"); the toolkit's fold rule shows the first that fits, folding the
// groups of least priority first. The "font" group has its controls directly in the group node and
// never folds; "files", "recording" and "draw" fold to nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"
#include "quillmere/app/views/menus/command_controls.hpp"
#include "quillmere/app/views/shell/menu_rows.hpp"
#include "quillmere/app/views/menus/page_colour.hpp"
#include "quillmere/app/views/menus/panels.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "quillmere/app/services/themes/themes.hpp"

namespace quillmere {

// What the ribbon reads in a frame, gathered before anything is declared.
struct RibbonInputs {
  // The formatting at the selection; none of each without a selection.
  std::optional<std::string> font;
  std::optional<float> size;
  std::optional<std::string> style;
  notebook::Theme theme;  // the Styles gallery's, while it is open
  canvas::ListChoice list;  // the bullet or number format in force, marked in its gallery
  CommandStateOf states = [](const Command&) { return CommandState{true, Tick::None}; };
  std::string zoom = "100%";
  std::array<PenCell, 15> pens{};
  std::vector<canvas::NoteTag> tags;
  ToolbarChoices toolbar;
  // The standard fonts as the font menu names them (`font_menu_labels`); empty: their plain names.
  std::vector<FontLabel> standard_fonts;
  std::vector<std::string> recent_fonts;
  // The installed families the state holds, those of the built-in rows left out; while the list is open.
  std::vector<std::string> further_fonts;
  // The bullet library's rows as they are drawn (`canvas::displayed_font_text`), while its gallery is
  // open; empty: the rows' stored texts.
  std::vector<std::string> bullet_glyphs;
  bool section_open = false;
  std::optional<std::uint32_t> page_colour;  // the shown page's, marked in the page colour gallery
  std::optional<onestore::RuleLines> rule_lines;
  SyncButtonLook sync;
};

// The twenty colours of the font colour menu, in its order.
std::span<const NamedColour> font_colours();

// The zoom as the ribbon shows it: pixels per point over (scale × 96 / 72), as a whole percentage.
std::string zoom_text(float pixels_per_point, float scale);

// The sizes the font size list offers: the fixed sizes and, when `typed` is a number v, the half point
// round(2v) / 2 in its place when it lies in 6 .. 130 and is not listed already.
std::vector<float> offered_sizes(std::string_view typed);
// The typed text as a number, when it is one (spaces around it allowed).
std::optional<double> typed_size(std::string_view typed);

// Where a page dragged in the page list lands: below the page `position` of `levels` (BelowPage) or
// anywhere else. It goes at most one level deeper than the page above it and never deeper than it was.
enum class DropPosition : std::uint8_t { BelowPage, Elsewhere };
struct DropContext {
  std::uint32_t dragged_level = 1;
  std::span<const std::uint32_t> levels;  // the list's pages, in order
};
std::uint32_t drop_level(DropPosition kind, std::size_t position, const DropContext& context);

// The divider that opens each group's row when groups are not drawn as panels.
void group_divider(ui::UiContext& ctx, const FramePalette& palette);

// Declares the ribbon under the current parent; the choice of this frame, the latest one made.
std::optional<CommandItem> declare_ribbon(ui::UiContext& ctx, const RibbonInputs& inputs,
                                           const FramePalette& palette);

// Gathers the inputs from the application state, declares the ribbon and queues its choice with a
// redraw request.
void build_ribbon(AppState& app, const FramePalette& palette);

}  // namespace quillmere
