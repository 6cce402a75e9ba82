// The sidebar.
//
// Index
//   keys and the unread markers
//   the drag's rules (pure): siblings, the drop target, the steps, the drop's change
//   one row
//   the row builder: the rows seen, the gaps, a group's tree, the notebook list
//   the sidebar declared and its action run
#include "quillmere/app/views/sidebar/sidebar.hpp"

#include <algorithm>
#include <cmath>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"
#include "quillmere/app/views/body/window_body.hpp"
#include "quillmere/app/views/dialogs/options.hpp"
#include "quillmere/app/services/library/lookups.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/views/shell/menu_rows.hpp"
#include "quillmere/app/state/section_colour.hpp"
#include "quillmere/app/views/page/page_rows.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

// ---------------------------------------------------------------------------------------------
// Keys and the unread markers
// ---------------------------------------------------------------------------------------------

namespace sidebar_detail {

constexpr float kHeaderHeight = 28;
constexpr float kIndent = 16;
constexpr float kRowPadding = 6;
constexpr float kIconWidth = 16;
constexpr float kFoldWidth = 16;
constexpr float kSwatchSize = 10;
constexpr std::string_view kRecycleBinName = "OneNote_RecycleBin";

// The group a path lies in: the path before its last '/', empty at the notebook's top level.
std::string parent_of(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string_view last_part(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace sidebar_detail

std::string sidebar_key(std::string_view notebook, std::string_view path) {
  std::string key(notebook);
  key.push_back('\n');
  key.append(path);
  return key;
}

UnreadMarkers unread_markers(const ReadState& reads, std::span<const LibraryHandle> notebooks) {
  UnreadMarkers markers;
  if (reads.notebooks.empty()) return markers;
  for (const LibraryHandle& notebook : notebooks) {
    if (!notebook) continue;
    const LibraryGroup* root = library_root(*notebook);
    if (root == nullptr) continue;
    for (const LibraryGroup* group : all_library_groups(*root))
      for (const LibrarySection& section : group->sections) {
        const ReadSection* read = notebook_read_state(reads, notebook->path, section.key);
        if (read == nullptr || read->unread.empty()) continue;
        markers.insert(sidebar_key(notebook->path, section.path));
        // Each enclosing group, from the innermost out; a leading '/' separates nothing.
        for (std::size_t slash = section.path.find_last_of('/'); slash != std::string::npos && slash > 0;
             slash = section.path.find_last_of('/', slash - 1))
          markers.insert(sidebar_key(notebook->path, std::string_view(section.path).substr(0, slash)));
        markers.insert(sidebar_key(notebook->path, ""));
      }
  }
  return markers;
}

UnreadMarkers unread_markers(const AppState& state) {
  return unread_markers(state.reads, state.open_libraries);
}

std::vector<RailSectionItem> rail_section_items(std::span<const ShownSection> sections, std::string_view notebook,
                                                std::optional<PendingSectionName> rename, const UnreadMarkers& markers) {
  std::vector<RailSectionItem> items;
  items.reserve(sections.size());
  for (const ShownSection& section : sections) {
    const bool renamed = rename && rename->notebook == notebook && rename->section == section.path;
    items.push_back({std::string(renamed ? rename->name : section.name), section_tab_colour(section.color),
                     markers.contains(sidebar_key(notebook, section.path))});
  }
  return items;
}

// ---------------------------------------------------------------------------------------------
// The drag's rules
// ---------------------------------------------------------------------------------------------

std::vector<std::string> sibling_paths(std::span<const SidebarRow> rows, std::string_view parent,
                                       std::string_view dragged, bool groups) {
  std::vector<std::string> paths;
  for (const SidebarRow& row : rows)
    if (row.group == groups && row.path != dragged && sidebar_detail::parent_of(row.path) == parent)
      paths.push_back(row.path);
  return paths;
}

std::optional<DropTarget> drop_target_at(std::span<const SidebarRow> rows, std::string_view dragged, float y) {
  using namespace sidebar_detail;
  std::vector<const SidebarRow*> kept;
  for (const SidebarRow& row : rows)
    if (dragged.empty() || !path_lies_within(row.path, dragged)) kept.push_back(&row);
  if (kept.empty()) return std::nullopt;
  std::size_t at = kept.size() - 1;  // below every row: the last
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (y < kept[i]->rect.y1) {
      at = i;
      break;
    }
  const SidebarRow& row = *kept[at];
  const float height = row.rect.y1 - row.rect.y0;
  if (row.group && y > row.rect.y0 + height / 4 && y < row.rect.y1 - height / 4) return DropTarget{row.path, std::nullopt, true};
  DropTarget target{parent_of(row.path), std::nullopt, false};
  if (y < row.rect.y0 + height / 2) {
    target.anchor = row.path;
    return target;
  }
  for (std::size_t i = at + 1; i < kept.size(); ++i)
    if (parent_of(kept[i]->path) == target.parent) {
      target.anchor = kept[i]->path;
      break;
    }
  return target;
}

bool step_section_drag(SectionDrag& drag, const SectionDragInput& input) {
  if (drag.phase == SectionDragPhase::None) return false;
  if (!input.button_down) {
    drag.drop = true;
    return false;
  }
  if (drag.phase == SectionDragPhase::Pressed &&
      std::hypot(input.pointer.x - drag.press.x, input.pointer.y - drag.press.y) > kSectionLiftDistance) {
    drag.moved = true;
    drag.phase = SectionDragPhase::Lifted;
    return true;
  }
  return false;
}

namespace sidebar_detail {

// A group lists its sections before its groups: a section put before a group goes to the sections' end,
// a group put before a section goes before the first group.
std::optional<std::string> anchor_of_kind(const std::optional<std::string>& anchor, std::span<const SidebarRow> rows,
                                          const SectionDrag& drag, std::string_view parent) {
  if (!anchor) return anchor;
  const auto row = std::ranges::find(rows, *anchor, &SidebarRow::path);
  if (row == rows.end() || row->group == drag.group) return anchor;
  if (!drag.group) return std::nullopt;
  const std::vector<std::string> groups = sibling_paths(rows, parent, drag.path, true);
  return groups.empty() ? std::nullopt : std::optional<std::string>(groups.front());
}

}  // namespace sidebar_detail

std::optional<LibraryAction> section_drop_action(const SectionDrag& drag, std::span<const SidebarRow> rows,
                                                 const std::string& notebook) {
  using namespace sidebar_detail;
  if (drag.phase != SectionDragPhase::Lifted || !drag.moved || !drag.target) return std::nullopt;
  const std::string& parent = drag.target->parent;
  if (path_lies_within(parent, drag.path)) return std::nullopt;  // a group never goes inside itself
  const std::optional<std::string> anchor = anchor_of_kind(drag.target->anchor, rows, drag, parent);
  if (parent == drag.source_parent && anchor == anchor_of_kind(drag.start_anchor, rows, drag, parent)) return std::nullopt;
  if (parent == drag.source_parent) {
    std::vector<std::string> order = sibling_paths(rows, parent, drag.path, drag.group);
    const auto before = anchor ? std::ranges::find(order, *anchor) : order.end();
    order.insert(before, drag.path);
    return library_action::ReorderSections{notebook, parent, std::move(order)};
  }
  // A group moved to another group goes to its end: the move places sections only.
  return library_action::MoveSection{notebook, drag.path, parent, drag.group ? std::nullopt : anchor};
}

// ---------------------------------------------------------------------------------------------
// One row
// ---------------------------------------------------------------------------------------------

TreeRowResponse tree_row(ui::UiContext& ui, ui::Id id, const TreeRowSpec& spec) {
  using namespace sidebar_detail;
  const ui::UiTheme& theme = ui.theme;
  TreeRowResponse result;
  result.response = ui::ui_response(ui, id);
  const float inset = kRowPadding + kIndent * static_cast<float>(spec.depth);
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fill(1);
  style.height = ui::SizeSpec::fixed(kSidebarRowHeight);
  style.padding = {inset, 0};
  style.gap = spec.rename != nullptr ? 3 : 6;
  style.radius = 4;
  if (spec.highlight) style.background = ui::color_mix(theme.background, ui::theme_palette(theme, *spec.highlight)[2], 0.35f);
  if (spec.tinted) style.background = ui::Rgba{theme.focus.r, theme.focus.g, theme.focus.b, 0.3f};
  style.hover_background = style.background ? *style.background : ui::Rgba{theme.text.r, theme.text.g, theme.text.b, 0.08f};
  // Clickable only: the keyboard navigation moves between rows with Up, Down, Home and End and clicks the
  // focused one with Enter and Space; Left and Right, which it leaves to the row, are read below.
  style.flags = ui::node_flag::clickable;
  style.role = ui::access_role::TreeItem;
  ui::ui_add_node(ui, id, style);
  if (ui::AccessNode* node = ui::ui_node_access(ui, id)) {
    node->label = std::string(spec.label);
    node->level = spec.depth + 1;
    node->selected = spec.highlight.has_value();
    if (spec.bold) node->description = "Unread changes";  // what the bold label shows
    if (spec.fold) node->expanded = *spec.fold == FoldState::Unfolded;
  }

  if (spec.rename == nullptr)
    for (const ui::UiEvent& event : result.response.events) {
      const auto* key = std::get_if<ui::event::Key>(&event);
      const auto* named = key != nullptr ? std::get_if<ui::NamedKey>(&key->key) : nullptr;
      if (named == nullptr) continue;
      if (*named == ui::NamedKey::ArrowRight) result.step = TreeStep::In;
      if (*named == ui::NamedKey::ArrowLeft) result.step = TreeStep::Out;
    }

  const float alpha = spec.dim ? 0.5f : 1.0f;
  ui::NodeStyle icon;
  icon.width = ui::SizeSpec::fixed(kIconWidth);
  icon.height = ui::SizeSpec::fixed(kSidebarRowHeight);
  if (const auto* swatch = std::get_if<ui::Rgba>(&spec.icon)) {
    ui::ui_add_node(ui, ui::ui_id_with(id, "icon"), icon);
    ui::Rgba shade = ui::theme_palette(theme, *swatch)[2];
    shade.a *= alpha;
    ui::NodeStyle chip;
    chip.width = ui::SizeSpec::fixed(kSwatchSize);
    chip.height = ui::SizeSpec::fixed(kSwatchSize);
    chip.radius = 2;
    chip.offset = {(kIconWidth - kSwatchSize) / 2, (kSidebarRowHeight - kSwatchSize) / 2};
    chip.background = shade;
    (void)ui::ui_leaf(ui, ui::IdKey::of("swatch"), chip);
    ui::ui_pop(ui);
  } else {
    icon.icon = std::get<std::string_view>(spec.icon);
    icon.text_color = ui::Rgba{theme.text.r, theme.text.g, theme.text.b, theme.text.a * alpha};
    (void)ui::ui_leaf(ui, ui::IdKey::of("icon"), icon);
  }

  if (spec.rename != nullptr) {
    // The row's width less its padding, icon, gaps and fold arrow.
    const float row_width = kSidebarRowsWidth - 8;
    const float width = row_width - 2 * inset - kIconWidth - 3 - (spec.fold ? 3 + kFoldWidth : 0);
    result.rename = rename_field(ui, FramePalette{}, *spec.rename, std::max(width, 40.0f));
  } else {
    ui::NodeStyle label;
    label.text = spec.label;
    label.text_color = spec.dim ? theme.muted_text : theme.text;
    label.bold = spec.bold ? 1 : 0;
    label.wrap = ui::WrapMode::Ellipsize;
    label.width = ui::SizeSpec::fill(1);
    label.height = ui::SizeSpec::fixed(kSidebarRowHeight);
    (void)ui::ui_leaf(ui, ui::IdKey::of("label"), label);
  }

  if (spec.fold) {
    const bool folded = *spec.fold == FoldState::Folded;
    const ui::Id fold = ui::ui_id_with(id, "fold");
    result.fold_clicked = ui::ui_response(ui, fold).clicked;
    ui::NodeStyle arrow;
    arrow.width = ui::SizeSpec::fixed(kFoldWidth);
    arrow.height = ui::SizeSpec::fixed(kSidebarRowHeight);
    arrow.icon = folded ? draw::icons::kSubmenuArrow : draw::icons::kDropdownArrow;
    arrow.text_color = theme.muted_text;
    arrow.flags = ui::node_flag::clickable;
    arrow.role = ui::access_role::Button;
    ui::ui_add_node(ui, fold, arrow);
    if (ui::AccessNode* node = ui::ui_node_access(ui, fold)) node->label = folded ? "Expand" : "Collapse";
    ui::ui_pop(ui);
  }
  ui::ui_pop(ui);
  return result;
}

// ---------------------------------------------------------------------------------------------
// The row builder
// ---------------------------------------------------------------------------------------------

namespace sidebar_detail {

// The row the pointer pressed this frame.
struct PressedRow {
  SidebarRow row;
  bool began = false;  // the press came down this frame
};

// The look of the held row, taken where it would have been declared.
struct DraggedLook {
  std::string label;
  std::uint32_t depth = 1;
  std::optional<ui::Rgba> swatch;
};

// A row of the tree as declared this frame, in order, for the steps of Right and Left.
struct TreeItemSeen {
  ui::Id id = 0;
  std::uint32_t depth = 0;
  std::optional<FoldState> fold;
  std::string fold_key;  // the fold set's key of a row that folds
};

// What the row builder works from and what it found.
struct RowBuild {
  AppState& state;
  std::span<const LibraryHandle> notebooks;
  std::optional<std::size_t> current_notebook;
  std::string current_section;
  std::vector<SidebarRow> rows;  // the section and group rows seen, for the drag
  std::optional<SidebarAction> action;
  std::optional<PressedRow> pressed;
  std::optional<DraggedLook> dragged;
  std::vector<TreeItemSeen> items;
  std::optional<std::pair<std::size_t, TreeStep>> step;  // a row of `items` and the step asked on it
  ui::Id list = 0;                                       // the scrolled list of the notebooks' trees
};

// Keeps a row of the tree in order, and the step asked on it.
void note_item(RowBuild& build, ui::Id id, const TreeRowSpec& spec, const TreeRowResponse& row,
               std::string fold_key = {}) {
  if (row.step != TreeStep::None) build.step = {build.items.size(), row.step};
  build.items.push_back({id, spec.depth, spec.fold, std::move(fold_key)});
}

// Right unfolds a folded row, else goes to its first row; Left folds an unfolded row, else goes to the
// row it lies in. A row that neither folds nor holds rows (a section's) is a step's end.
void take_tree_step(RowBuild& build) {
  if (!build.step) return;
  const auto [at, step] = *build.step;
  const std::vector<TreeItemSeen>& items = build.items;
  const TreeItemSeen& item = items[at];
  const FoldState opens = step == TreeStep::In ? FoldState::Folded : FoldState::Unfolded;
  if (item.fold == opens) {
    build.action = sidebar_action::ToggleFold{item.fold_key};
  } else if (step == TreeStep::In) {
    if (item.fold && at + 1 < items.size() && items[at + 1].depth > item.depth) ui::ui_move_focus(build.state.ui, items[at + 1].id);
  } else {
    for (std::size_t i = at; i-- > 0;)
      if (items[i].depth < item.depth) {
        ui::ui_move_focus(build.state.ui, items[i].id);
        break;
      }
  }
}

// A row the keys moved to is scrolled into the list's view, once: the wheel may take the list away from
// it after.
void show_focused_row(RowBuild& build) {
  ui::UiContext& ui = build.state.ui;
  std::optional<ui::Id>& shown = build.state.sidebar.shown_focus;
  const std::optional<ui::Id> focused = ui.focus_visible ? ui.focused : std::nullopt;
  const auto row = [&](ui::Id id) { return std::ranges::find(build.items, id, &TreeItemSeen::id) != build.items.end(); };
  if (focused && focused != shown && row(*focused))
    ui::ui_scroll_to_show(ui, build.list, *focused, 2);  // the ring's width to spare
  shown = focused;
}

bool is_dragged(const RowBuild& build, std::size_t notebook, std::string_view path) {
  const SectionDrag& drag = build.state.sidebar.drag;
  return drag.phase == SectionDragPhase::Lifted && drag.notebook == notebook && drag.path == path;
}

// The held row is not declared in place: its look goes to the image that follows the pointer.
void capture_dragged_row(RowBuild& build, std::string label, std::uint32_t depth, std::optional<ui::Rgba> swatch) {
  build.dragged = DraggedLook{std::move(label), depth, swatch};
}

// Keeps a row that was laid out last frame, and the row the pointer presses.
void record_row(RowBuild& build, std::string_view path, std::size_t notebook, ui::Id id, bool group,
                const ui::UiResponse& response) {
  const std::optional<ui::Rect> rect = ui::ui_last_rect(build.state.ui, id);
  if (!rect) return;
  SidebarRow row{std::string(path), notebook, *rect, id, group};
  if (response.pressed || response.press_began) build.pressed = PressedRow{row, response.press_began};
  build.rows.push_back(std::move(row));
}

// The gap a held row would drop into, before `anchor` (none: at the end of `parent`); it opens and closes
// smoothly and takes no room once closed.
void drop_gap(RowBuild& build, ui::Id list, std::size_t notebook, std::string_view parent,
              const std::optional<std::string_view>& anchor) {
  SidebarState& sidebar = build.state.sidebar;
  if (sidebar.drag.phase != SectionDragPhase::Lifted || sidebar.drag.notebook != notebook) return;
  ui::UiContext& ui = build.state.ui;
  const std::optional<DropTarget>& target = sidebar.drag.target;
  const bool open = target && !target->into && target->parent == parent &&
                    (target->anchor ? anchor && *target->anchor == *anchor : !anchor);
  const ui::Id id = anchor ? ui::ui_id_pair_with(list, "gap", *anchor) : ui::ui_id_with(list, "gap");
  const float height = ui::ui_animate_to(ui, id, open ? kDropGapHeight : 0.0f);
  if (open) sidebar.drop_indicator = ui::ui_last_rect(ui, id);
  if (height <= 0) return;
  ui::NodeStyle gap;
  gap.width = ui::SizeSpec::fill(1);
  gap.height = ui::SizeSpec::fixed(height);
  gap.radius = 4;
  gap.background = ui::Rgba{ui.theme.focus.r, ui.theme.focus.g, ui.theme.focus.b, 0.12f};
  ui::ui_add_node(ui, id, gap);
  ui::ui_pop(ui);
}

RenameTarget* row_rename(AppState& state, const std::string& notebook, const std::string& path) {
  if (!state.rename) return nullptr;
  const auto* section = std::get_if<rename_target::Section>(&state.rename->target);
  if (section == nullptr || section->in_tabs || section->notebook != notebook || section->path != path) return nullptr;
  return &state.rename->field;
}

NavigationTarget menu_target(TargetKind kind, const Library& notebook, std::string path, std::string name) {
  return NavigationTarget{kind, notebook.path, std::move(path), std::nullopt, std::move(name)};
}

void note_rename(RowBuild& build, const TreeRowResponse& row) {
  if (row.rename != kRenameEditing) build.action = sidebar_action::FinishRename{row.rename};
}

// A child list whose height follows its content's, closing to nothing while `closed`; false once it is
// closed and so not declared. Its content goes under the returned child "rows".
std::optional<ui::Id> open_folding_list(ui::UiContext& ui, ui::Id id, bool closed) {
  const ui::Id rows = ui::ui_id_with(id, "rows");
  const std::optional<ui::Rect> content = ui::ui_last_rect(ui, rows);
  const float height = ui::ui_animate_to(ui, id, closed || !content ? 0.0f : content->y1 - content->y0);
  if (closed && height <= 0) return std::nullopt;
  ui::NodeStyle outer;
  outer.width = ui::SizeSpec::fill(1);
  outer.height = ui::SizeSpec::fixed(height);
  // Clipped only while it opens or closes: a list at its full height leaves its rows' focus rings whole.
  const bool settled = !closed && content && height == content->y1 - content->y0;
  outer.flags = settled ? 0u : ui::node_flag::clip_children;
  ui::ui_add_node(ui, id, outer);
  ui::NodeStyle inner;
  inner.width = ui::SizeSpec::fill(1);
  inner.height = ui::SizeSpec::fit_children();
  inner.direction = ui::kDirectionColumn;
  ui::ui_add_node(ui, rows, inner);
  return rows;
}

void close_folding_list(ui::UiContext& ui) {
  ui::ui_pop(ui);  // rows
  ui::ui_pop(ui);
}

void unavailable_rows(RowBuild& build, ui::Id list, const LibraryGroup& group, std::uint32_t depth);

// The rows of one group under `list`: its sections, its groups with their own trees, a gap at its end,
// then the entries that could not be opened.
void section_tree(RowBuild& build, ui::Id list, std::size_t index, const Library& notebook, const LibraryGroup& group,
                  std::uint32_t depth) {
  AppState& state = build.state;
  const bool this_notebook = build.current_notebook == index;
  for (const LibrarySection& section : group.sections) {
    drop_gap(build, list, index, group.path, section.path);
    std::optional<std::string> stored;
    std::optional<std::uint32_t> colour;
    if (const auto* listed = std::get_if<section_state::Listed>(&section.state)) {
      stored = listed->name;
      colour = listed->color;
    } else if (std::holds_alternative<section_state::Locked>(section.state)) {
      if (const auto table = state.open_tables.find(notebook.path); table != state.open_tables.end())
        colour = shown_section_colour(*table->second, section.path, std::nullopt);
    }
    const bool selectable = !std::holds_alternative<section_state::Unresolved>(section.state);
    const std::string name = section_display_name(section.path, stored);
    const ui::Rgba swatch = rgb_to_rgba(section_tab_colour(colour));
    const ui::Id id = ui::ui_id_pair_with(list, "section", section.path);
    if (is_dragged(build, index, section.path)) {
      capture_dragged_row(build, name, depth, swatch);
      continue;
    }
    const bool current = this_notebook && section.path == build.current_section;
    TreeRowSpec spec;
    spec.icon = swatch;
    spec.label = name;
    if (current) spec.highlight = swatch;
    spec.depth = depth;
    spec.dim = !selectable;
    spec.rename = row_rename(state, notebook.path, section.path);
    spec.bold = state.sidebar.unread.contains(sidebar_key(notebook.path, section.path));
    const TreeRowResponse row = tree_row(state.ui, id, spec);
    note_item(build, id, spec, row);
    note_rename(build, row);
    if (spec.rename != nullptr) continue;
    if (row.response.clicked && selectable && !current)
      build.action = sidebar_action::SectionClick{section.path, index};
    record_row(build, section.path, index, id, false, row.response);
    if (row.response.context_click)
      build.action = sidebar_action::SectionMenu{menu_target(TargetKind::Section, notebook, section.path, name),
                                                 *row.response.context_click};
  }
  for (const LibraryGroup& child : group.groups) {
    const std::string_view name = sidebar_detail::last_part(child.path);
    if (name == kRecycleBinName) continue;  // reached through the Recycle Bin command
    drop_gap(build, list, index, group.path, child.path);
    const std::string key = sidebar_key(notebook.path, child.path);
    const bool folded = state.sidebar.folded.contains(key);
    const bool dragged = is_dragged(build, index, child.path);
    const ui::Id id = ui::ui_id_pair_with(list, "group", child.path);
    if (dragged) {
      capture_dragged_row(build, std::string(name), depth, std::nullopt);
    } else {
      const SectionDrag& drag = state.sidebar.drag;
      TreeRowSpec spec;
      spec.icon = draw::icons::kSectionGroup;
      spec.label = name;
      spec.depth = depth;
      spec.rename = row_rename(state, notebook.path, child.path);
      spec.bold = state.sidebar.unread.contains(key);
      spec.fold = folded ? FoldState::Folded : FoldState::Unfolded;
      spec.tinted = drag.phase == SectionDragPhase::Lifted && drag.notebook == index && drag.target &&
                    drag.target->into && drag.target->parent == child.path;
      const TreeRowResponse row = tree_row(state.ui, id, spec);
      note_item(build, id, spec, row, key);
      note_rename(build, row);
      if (spec.rename == nullptr) {
        if (row.response.clicked || row.fold_clicked) build.action = sidebar_action::ToggleFold{key};
        record_row(build, child.path, index, id, true, row.response);
        if (row.response.context_click)
          build.action = sidebar_action::GroupMenu{menu_target(TargetKind::Group, notebook, child.path, std::string(name)),
                                                   *row.response.context_click};
      }
    }
    if (const std::optional<ui::Id> rows =
            open_folding_list(state.ui, ui::ui_id_pair_with(list, "group rows", child.path), folded || dragged)) {
      section_tree(build, *rows, index, notebook, child, depth + 1);
      close_folding_list(state.ui);
    }
  }
  drop_gap(build, list, index, group.path, std::nullopt);
  unavailable_rows(build, list, group, depth);
}

}  // namespace sidebar_detail

sidebar_action::ShowNotice unavailable_notice(const GroupEntry& entry, std::string_view name) {
  const std::string quoted = std::string("“") + std::string(name) + "”";
  if (entry.not_downloaded) return {"Downloading " + quoted, "It opens once iCloud Drive brings it to this computer."};
  if (entry.unreadable) return {"Can't read " + quoted, entry.message + "\n\nIt appears here once you have access."};
  return {"Can't open " + quoted, entry.message + "."};
}

void sidebar_detail::unavailable_rows(RowBuild& build, ui::Id list, const LibraryGroup& group, std::uint32_t depth) {
  using namespace sidebar_detail;
  for (const GroupEntry& entry : group.entries) {
    const std::string_view last = last_part(entry.path);
    if (last == kRecycleBinName) continue;
    const std::string name = entry.group ? std::string(last) : section_display_name(entry.path);
    TreeRowSpec spec;
    if (entry.group)
      spec.icon = draw::icons::kSectionGroup;
    else if (entry.not_downloaded)
      spec.icon = draw::icons::kDownloading;
    else
      spec.icon = rgb_to_rgba(kDefaultSectionColour);
    spec.label = name;
    spec.depth = depth;
    spec.dim = true;
    const ui::Id id = ui::ui_id_pair_with(list, "unavailable", entry.path);
    const TreeRowResponse row = tree_row(build.state.ui, id, spec);
    note_item(build, id, spec, row);
    if (!row.response.clicked) continue;
    build.action = unavailable_notice(entry, name);
  }
}

namespace sidebar_detail {

void footer_row(RowBuild& build, std::string_view key, std::string_view label, std::string_view icon,
                SidebarAction action) {
  TreeRowSpec spec;
  spec.icon = icon;
  spec.label = label;
  const TreeRowResponse row = tree_row(build.state.ui, ui::ui_id(build.state.ui, key), spec);
  if (row.response.clicked) build.action = std::move(action);
}

// The header; while `expanded`, one row and tree per notebook in a clipping column, and the footer.
// `header_clickable` makes the header itself take clicks; `toggle_last` puts the toggle's room after the
// title.
void notebook_list(RowBuild& build, bool header_clickable, bool expanded, bool toggle_last) {
  AppState& state = build.state;
  ui::UiContext& ui = state.ui;
  ui::NodeStyle header;
  header.width = ui::SizeSpec::fill(1);
  header.height = ui::SizeSpec::fixed(kHeaderHeight);
  header.padding = {6, 5};
  header.gap = 6;
  if (header_clickable) header.flags = ui::node_flag::clickable;
  ui::ui_add_node(ui, ui::ui_id(ui, "sidebar header"), header);
  // The window body's own toggle lies over this room.
  ui::NodeStyle toggle;
  toggle.width = ui::SizeSpec::fixed(22);
  toggle.height = ui::SizeSpec::fixed(22);
  if (!toggle_last) (void)ui::ui_leaf(ui, ui::IdKey::of("toggle"), toggle);
  ui::NodeStyle title;
  title.text = "Notebooks";
  title.text_color = ui.theme.muted_text;
  title.width = ui::SizeSpec::fill(1);
  title.height = ui::SizeSpec::fixed(22);
  title.role = ui::access_role::Label;
  (void)ui::ui_leaf(ui, ui::IdKey::of("title"), title);
  if (toggle_last) (void)ui::ui_leaf(ui, ui::IdKey::of("toggle"), toggle);
  ui::ui_pop(ui);
  if (!expanded) return;

  ui::NodeStyle list;
  list.width = ui::SizeSpec::fill(1);
  list.height = ui::SizeSpec::fill(1);
  list.padding = {4, 2};
  list.direction = ui::kDirectionColumn;
  list.flags = ui::node_flag::scrollable | ui::node_flag::clip_children;
  list.role = ui::access_role::Tree;
  const ui::Id notebooks = ui::ui_id(ui, "notebooks");
  build.list = notebooks;
  ui::ui_add_node(ui, notebooks, list);
  if (ui::AccessNode* node = ui::ui_node_access(ui, notebooks)) node->label = std::string("Notebooks");
  for (std::size_t index = 0; index < build.notebooks.size(); ++index) {
    const LibraryHandle& notebook = build.notebooks[index];
    if (!notebook) continue;
    const std::string key = sidebar_key(notebook->path, "");
    const bool folded = state.sidebar.folded.contains(key);
    const std::string* unavailable = unavailable_text(*notebook);
    TreeRowSpec spec;
    spec.icon = draw::icons::kNotebook;
    spec.label = notebook->name;
    spec.dim = unavailable != nullptr;
    spec.bold = state.sidebar.unread.contains(key);
    spec.fold = folded ? FoldState::Folded : FoldState::Unfolded;
    const ui::Id id = ui::ui_id_indexed(notebooks, "notebook", index);
    const TreeRowResponse row = tree_row(ui, id, spec);
    note_item(build, id, spec, row, key);
    // A notebook on a server that could not be reached is connected to again; its arrow still folds it.
    if (unavailable != nullptr && notebook->path.size() > 5 && notebook->path.starts_with("smb://") &&
        parse_smb_location(notebook->path) && row.response.clicked)
      build.action = sidebar_action::ReconnectServer{notebook->path};
    else if (row.response.clicked || row.fold_clicked)
      build.action = sidebar_action::ToggleFold{key};
    if (row.response.context_click)
      build.action = sidebar_action::NotebookMenu{menu_target(TargetKind::Notebook, *notebook, "", notebook->name),
                                                  *row.response.context_click};
    const LibraryGroup* root = library_root(*notebook);
    if (root == nullptr || unavailable != nullptr) continue;  // a lone section, or nothing to list
    if (const std::optional<ui::Id> rows = open_folding_list(ui, ui::ui_id_indexed(notebooks, "notebook rows", index), folded)) {
      section_tree(build, *rows, index, *notebook, *root, 1);
      close_folding_list(ui);
    }
  }
  ui::ui_pop(ui);

  ui::NodeStyle footer;
  footer.width = ui::SizeSpec::fill(1);
  footer.height = ui::SizeSpec::fit_children();
  footer.direction = ui::kDirectionColumn;
  footer.padding = {4, 6};
  ui::ui_add_node(ui, ui::ui_id(ui, "footer"), footer);
  footer_row(build, "new", "New Notebook", draw::icons::kNewNotebook, sidebar_action::FooterNew{});
  footer_row(build, "open", "Open Existing", draw::icons::kOpen, sidebar_action::FooterOpen{});
  footer_row(build, "options", "Options", draw::icons::kMenu, sidebar_action::FooterOptions{});
  ui::ui_pop(ui);
}

}  // namespace sidebar_detail

// ---------------------------------------------------------------------------------------------
// The sidebar declared and its action run
// ---------------------------------------------------------------------------------------------

void run_sidebar_action(AppState& state, const SidebarAction& chosen) {
  const auto menu = [&](const auto& asked) { open_context_menu(state, asked.target, asked.at); };
  std::visit(onestore::overloaded{
                 menu,
                 [&](const sidebar_action::SectionClick& click) {
                   if (state.sidebar.drag.moved || click.notebook >= state.open_libraries.size()) return;
                   state.outcomes.emplace_back(action::Library{
                       library_action::OpenSection{state.open_libraries[click.notebook]->path, click.path}});
                 },
                 [&](const sidebar_action::ToggleFold& toggle) {
                   if (!state.sidebar.folded.erase(toggle.key)) state.sidebar.folded.insert(toggle.key);
                 },
                 [&](const sidebar_action::FooterNew&) { state.outcomes.emplace_back(action::CreateNotebook{}); },
                 [&](const sidebar_action::FooterOpen&) { state.outcomes.emplace_back(action::ChooseNotebookToOpen{}); },
                 [&](const sidebar_action::FooterOptions&) { open_options(state); },
                 [&](const sidebar_action::ReconnectServer& reconnect) {
                   state.outcomes.emplace_back(action::ShowServerDialog{reconnect.location});
                 },
                 [&](const sidebar_action::FinishRename& end) { rename_page(state, end.outcome == kRenameCommitted); },
                 [&](const sidebar_action::ShowNotice& notice) {
                   show_message_detached(MessageKind::Warning, notice.title, notice.text);
                 },
             },
             chosen);
  request_redraw(state);
}

ui::Id sidebar_header_id() {
  return ui::ui_id_with(ui::ui_id_with(ui::ui_id_with(body_id(), "sidebar"), "rows"), "sidebar header");
}

void build_sidebar(AppState& state, float width) {
  using namespace sidebar_detail;
  // Nothing to list, and no toggle either; a closed sidebar takes no room beside its neighbours.
  if (state.single_page || width <= 0) {
    state.sidebar.drag = SectionDrag{};
    return;
  }
  ui::UiContext& ui = state.ui;
  ui::NodeStyle outer;
  outer.width = ui::SizeSpec::fixed(width);
  outer.height = ui::SizeSpec::fill(1);
  outer.flags = ui::node_flag::clip_children;
  const ui::Id sidebar = ui::ui_id(ui, "sidebar");
  ui::ui_add_node(ui, sidebar, outer);
  // A column of the full width, so that the rows slide rather than squeeze while the width animates.
  ui::NodeStyle column;
  column.width = ui::SizeSpec::fixed(kSidebarRowsWidth);
  column.height = ui::SizeSpec::fill(1);
  column.direction = ui::kDirectionColumn;
  column.role = ui::access_role::Region;
  const ui::Id rows_id = ui::ui_id(ui, "rows");
  ui::ui_add_node(ui, rows_id, column);
  if (ui::AccessNode* node = ui::ui_node_access(ui, rows_id)) node->label = std::string("Notebooks");

  const std::span<const LibraryHandle> notebooks = state.open_libraries;
  state.sidebar.unread = unread_markers(state);
  state.sidebar.drop_indicator.reset();
  RowBuild build{state, notebooks, std::nullopt, {}, {}, std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, 0};
  const auto current = std::ranges::find(notebooks, state.open_library);
  if (state.open_library && current != notebooks.end() && state.library &&
      state.library->path == state.open_library->path && state.library->current < state.library->sections.size()) {
    build.current_notebook = static_cast<std::size_t>(current - notebooks.begin());
    build.current_section = state.library->sections[shown_section_index(*state.library)].path;
  }
  notebook_list(build, state.draws_own_frame, width > 0.5f, state.navigation_bar_right);
  take_tree_step(build);
  show_focused_row(build);
  ui::ui_pop(ui);  // rows

  // The held row.
  SectionDrag& drag = state.sidebar.drag;
  if (build.pressed && build.pressed->began && drag.phase == SectionDragPhase::None) {
    const SidebarRow& row = build.pressed->row;
    drag = SectionDrag{};
    drag.phase = SectionDragPhase::Pressed;
    drag.press = ui.pointer_position;
    drag.grab = ui.pointer_position.y - row.rect.y0;
    drag.path = row.path;
    drag.group = row.group;
    drag.notebook = row.notebook;
    drag.id = row.id;
    drag.source_parent = parent_of(row.path);
    // The row declared after it in its group, whichever kind: where its gap opens when it is lifted.
    const auto own = std::ranges::find(build.rows, row.path, &SidebarRow::path);
    for (auto next = own == build.rows.end() ? own : own + 1; next != build.rows.end(); ++next)
      if (parent_of(next->path) == drag.source_parent) {
        drag.start_anchor = next->path;
        break;
      }
  }
  std::optional<LibraryAction> dropped;
  if (drag.phase != SectionDragPhase::None) {
    if (drag.notebook >= notebooks.size()) {
      drag = SectionDrag{};  // the list changed under the held row
    } else {
      // A row lands only among the rows of its own notebook.
      std::vector<SidebarRow> own;
      for (const SidebarRow& row : build.rows)
        if (row.notebook == drag.notebook) own.push_back(row);
      if (step_section_drag(drag, SectionDragInput{ui.pointer_position, ui.pressed.has_value()}))
        drag.target = DropTarget{drag.source_parent, drag.start_anchor, false};
      if (drag.phase == SectionDragPhase::Lifted && !drag.drop) {
        if (auto target = drop_target_at(own, drag.path, ui.pointer_position.y)) drag.target = std::move(target);
        // The image of the row follows the pointer, once the row has left its place.
        if (build.dragged) {
          const std::optional<ui::Rect> at = ui::ui_last_rect(ui, sidebar);
          ui::NodeStyle lifted;
          lifted.width = ui::SizeSpec::fixed(kSidebarRowsWidth - 8);
          lifted.height = ui::SizeSpec::fixed(kSidebarRowHeight);
          lifted.flags = ui::node_flag::overlay;
          lifted.overlay_offset = {4, ui.pointer_position.y - drag.grab - (at ? at->y0 : 0)};
          lifted.shadow_color = ui::Rgba{0, 0, 0, 0.3f};
          // See-through, so that the tint of the group it would go into shows under it.
          const ui::Rgba& back = ui.theme.background;
          lifted.background = ui::Rgba{back.r, back.g, back.b, 0.6f};
          lifted.radius = 4;
          ui::ui_add_node(ui, ui::ui_id(ui, "lifted"), lifted);
          TreeRowSpec look;
          if (build.dragged->swatch)
            look.icon = *build.dragged->swatch;
          else
            look.icon = draw::icons::kSectionGroup;
          look.label = build.dragged->label;
          look.depth = build.dragged->depth;
          (void)tree_row(ui, drag.id, look);
          ui::ui_pop(ui);
        }
        ui::ui_repaint_after(ui, std::chrono::milliseconds(16));
      }
      if (drag.drop && notebooks[drag.notebook]) dropped = section_drop_action(drag, own, notebooks[drag.notebook]->path);
    }
  }
  ui::ui_pop(ui);  // sidebar

  if (build.action) run_sidebar_action(state, *build.action);
  if (dropped) {
    state.outcomes.emplace_back(action::Library{std::move(*dropped)});
    request_redraw(state);
  }
  if (drag.drop) drag = SectionDrag{};
}

}  // namespace quillmere
