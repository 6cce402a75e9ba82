// The sidebar.
//
// Index
//   the unread markers
//   the drag's rules (pure): siblings, the gap closed, the drop target, the steps, the drop's change
//   the row builder: header, notebook blocks, group and section rows, footer
//   the sidebar declared and its action run
#include "quillmere/app/sidebar/sidebar.hpp"

#include <algorithm>
#include <cmath>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/app_state.hpp"
#include "quillmere/app/body/frame_palette.hpp"
#include "quillmere/app/dialogs/options.hpp"
#include "quillmere/app/menus/menu_rows.hpp"
#include "quillmere/app/navigation/rename.hpp"
#include "quillmere/app/page/page_rows.hpp"
#include "quillmere/app/shell/controls.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace sidebar_detail {

constexpr float kIndent = 14;
constexpr float kHeaderHeight = 28;

// The group a path lies in; none for the notebook's top level.
std::optional<std::string> parent_group(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return std::string(path.substr(0, slash));
}

bool lies_below(std::string_view path, std::string_view group) {
  return path.size() > group.size() && path.starts_with(group) && path[group.size()] == '/';
}

std::string marker_key(std::string_view notebook, std::string_view inside) {
  std::string key(notebook);
  key.push_back('\n');
  key.append(inside);
  return key;
}

}  // namespace sidebar_detail

UnreadMarkers unread_markers(const ReadState& reads, std::span<const LibraryHandle> notebooks) {
  using namespace sidebar_detail;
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
        markers.insert(marker_key(notebook->path, section.path));
        // Each enclosing group, from the innermost out; a leading '/' separates nothing.
        for (std::size_t slash = section.path.find_last_of('/'); slash != std::string::npos && slash > 0;
             slash = section.path.find_last_of('/', slash - 1))
          markers.insert(marker_key(notebook->path, std::string_view(section.path).substr(0, slash)));
        markers.insert(marker_key(notebook->path, ""));
      }
  }
  return markers;
}

UnreadMarkers unread_markers(const AppState& state) {
  return unread_markers(state.reads, std::span(&state.open_library, state.open_library ? 1 : 0));
}

std::vector<std::string> sibling_section_paths(std::span<const SidebarRow> rows, const std::optional<std::string>& group,
                                               std::string_view dragged) {
  std::vector<std::string> paths;
  for (const SidebarRow& row : rows)
    if (!row.group && row.path != dragged && sidebar_detail::parent_group(row.path) == group) paths.push_back(row.path);
  return paths;
}

std::vector<SidebarRow> rows_without_lifted(std::span<const SidebarRow> rows, const SectionDrag& drag) {
  std::vector<SidebarRow> closed;
  for (const SidebarRow& row : rows) {
    if (drag.phase != SectionDragPhase::Lifted) {
      closed.push_back(row);
      continue;
    }
    // The lifted row itself is not in the list: a drop never lands before or after itself.
    if (row.path == drag.path && !row.group) continue;
    SidebarRow moved = row;
    if (row.top >= drag.row_top - 0.5f) {
      moved.top -= drag.row_height;
      moved.bottom -= drag.row_height;
    }
    closed.push_back(std::move(moved));
  }
  return closed;
}

std::optional<SidebarDropTarget> sidebar_drop_target(std::span<const SidebarRow> rows, float y) {
  using namespace sidebar_detail;
  if (rows.empty()) return std::nullopt;
  std::size_t at = rows.size() - 1;  // below every row: the last
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (y < rows[i].bottom) {
      at = i;
      break;
    }
  const SidebarRow& row = rows[at];
  const float quarter = (row.bottom - row.top) / 4;
  if (row.group && y >= row.top + quarter && y < row.bottom - quarter) return SidebarDropTarget{row.path, std::nullopt, true};
  SidebarDropTarget target{parent_group(row.path), std::nullopt, false};
  if (y < row.top + 2 * quarter) {
    target.anchor = row.path;
    return target;
  }
  for (std::size_t i = at + 1; i < rows.size(); ++i) {
    if (lies_below(rows[i].path, row.path)) continue;
    if (parent_group(rows[i].path) == target.group) target.anchor = rows[i].path;
    break;  // the next row outside the row's own rows is its next sibling, or the group has ended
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

std::optional<LibraryAction> section_drop_action(const SectionDrag& drag, std::span<const SidebarRow> rows,
                                                 const std::string& notebook) {
  if (drag.phase != SectionDragPhase::Lifted || !drag.moved) return std::nullopt;
  // A group's sections come before its groups, so a section put before a group goes to the sections' end.
  std::optional<std::string> anchor = drag.anchor;
  if (anchor && std::ranges::any_of(rows, [&](const SidebarRow& row) { return row.group && row.path == *anchor; }))
    anchor.reset();
  if (drag.target_group == drag.source_group && anchor == drag.start_anchor) return std::nullopt;
  if (drag.target_group == drag.source_group) {
    std::vector<std::string> order = sibling_section_paths(rows, drag.target_group, drag.path);
    const auto before = anchor ? std::ranges::find(order, *anchor) : order.end();
    order.insert(before, drag.path);
    return library_action::ReorderSections{notebook, drag.target_group.value_or(""), std::move(order)};
  }
  return library_action::MoveSection{notebook, drag.path, drag.target_group.value_or(""), anchor};
}

namespace sidebar_detail {

// One row as the row builder shows it.
struct RowModel {
  std::string_view label;
  std::uint32_t depth = 0;  // 0 the notebook, 1 the top level inside it
  std::optional<bool> collapsed;  // none: a section, which does not fold
  std::optional<ui::Rgba> chip;   // a section's colour
  bool selected = false;
  bool unread = false;
  bool tinted = false;  // a held section would go into this group
  RenameState* rename = nullptr;
};

struct RowResult {
  ui::UiResponse response;
  bool fold_clicked = false;
  std::uint8_t rename = kRenameEditing;
};

// Declares one row: indent, fold button (or its room), colour chip, label, unread marker.
RowResult sidebar_row(ui::UiContext& ui, ui::Id id, const RowModel& model) {
  const ui::UiTheme& theme = ui.theme;
  RowResult result;
  result.response = ui::ui_response(ui, id);
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fixed(kSidebarRowsWidth);
  style.height = ui::SizeSpec::fixed(kSidebarRowHeight);
  style.padding = {4 + kIndent * static_cast<float>(model.depth), 2};
  style.gap = 4;
  style.radius = 4;
  if (model.selected) style.background = ui::Rgba{theme.focus.r, theme.focus.g, theme.focus.b, 0.22f};
  if (model.tinted) style.background = ui::Rgba{theme.focus.r, theme.focus.g, theme.focus.b, 0.3f};
  style.hover_background = style.background ? *style.background : ui::Rgba{theme.text.r, theme.text.g, theme.text.b, 0.08f};
  style.flags = ui::node_flag::clickable | ui::node_flag::focusable;
  style.role = ui::access_role::TreeItem;
  ui::ui_add_node(ui, id, style);
  if (ui::AccessNode* node = ui::ui_node_access(ui, id)) {
    node->label = std::string(model.label);
    node->selected = model.selected;
    if (model.collapsed) node->expanded = !*model.collapsed;
    if (model.unread) node->description = "Unread changes";
  }
  if (model.collapsed) {
    const std::string_view icon = *model.collapsed ? draw::icons::kSubmenuArrow : draw::icons::kDropdownArrow;
    const ui::Id fold = ui::ui_id_with(id, "fold");
    result.fold_clicked = icon_button(ui, fold, std::span(&icon, 1), false).clicked;
    if (ui::AccessNode* node = ui::ui_node_access(ui, fold)) node->label = *model.collapsed ? "Expand" : "Collapse";
  } else {
    ui::NodeStyle room;
    room.width = ui::SizeSpec::fixed(kButtonSize);
    room.height = ui::SizeSpec::fixed(1);
    (void)ui::ui_leaf(ui, ui::IdKey::of("fold"), room);
  }
  if (model.chip) {
    ui::NodeStyle chip;
    chip.width = ui::SizeSpec::fixed(10);
    chip.height = ui::SizeSpec::fixed(10);
    chip.radius = 2;
    chip.offset = {0, (kSidebarRowHeight - 4 - 10) / 2};  // level with the label's middle
    chip.background = *model.chip;
    (void)ui::ui_leaf(ui, ui::IdKey::of("icon"), chip);
  }
  const float used = 4 + kIndent * static_cast<float>(model.depth) + kButtonSize + (model.chip ? 14 : 0) + 24;
  if (model.rename != nullptr) {
    result.rename = rename_field(ui, FramePalette{}, model.rename->field, std::max(kSidebarRowsWidth - used, 40.0f));
  } else {
    ui::NodeStyle label;
    label.text = model.label;
    label.bold = model.depth == 0 || model.unread ? 1 : 0;
    label.wrap = ui::WrapMode::Ellipsize;
    label.width = ui::SizeSpec::fill(1);
    label.height = ui::SizeSpec::fixed(kSidebarRowHeight - 4);
    (void)ui::ui_leaf(ui, ui::IdKey::of("label"), label);
  }
  if (model.unread) {
    ui::NodeStyle dot;
    dot.width = ui::SizeSpec::fixed(7);
    dot.height = ui::SizeSpec::fixed(7);
    dot.radius = 3.5f;
    dot.background = theme.focus;
    (void)ui::ui_leaf(ui, ui::IdKey::of("unread"), dot);
  }
  ui::ui_pop(ui);
  return result;
}

// A section row pressed this frame: what the drag starts from.
struct PressedRow {
  std::string path;
  LibraryKey key{};
  std::size_t notebook = 0;
  float top = 0;
};

// What the row builder works from and what it found.
struct RowBuild {
  AppState& state;
  std::span<const LibraryHandle> notebooks;
  const UnreadMarkers& markers;
  std::optional<std::size_t> current_notebook;
  std::string current_section;
  std::vector<SidebarRow> rows;  // the section and group rows, for the drag
  std::optional<SidebarAction> action;
  std::optional<PressedRow> pressed;
  std::optional<std::string> lifted_label;
  std::optional<ui::Rgba> lifted_chip;
  float next_top = 0;  // where the next row's top lies, window points
};

ui::Id row_id(ui::Id block, std::string_view path) { return ui::ui_id_pair_with(block, "row", path); }

ui::Rgba section_chip(const LibrarySection& section) {
  std::optional<std::uint32_t> colour;
  if (const auto* listed = std::get_if<section_state::Listed>(&section.state)) colour = listed->color;
  return rgb_to_rgba(section_tab_colour(colour));
}

RenameState* sidebar_rename(AppState& state, const std::string& notebook, const std::string& path) {
  if (!state.rename) return nullptr;
  const auto* section = std::get_if<rename_target::Section>(&state.rename->target);
  if (section == nullptr || section->in_tabs || section->notebook != notebook || section->path != path) return nullptr;
  return &*state.rename;
}

void context_target(RowBuild& build, const ui::UiResponse& response, TargetKind kind, const Library& notebook,
                    std::string path, std::string name) {
  if (!response.context_click) return;
  build.action = sidebar_action::ContextMenu{NavigationTarget{kind, notebook.path, std::move(path), std::nullopt, std::move(name)},
                                             *response.context_click};
}

void section_rows(RowBuild& build, ui::Id block, std::size_t index, const Library& notebook, const LibraryGroup& group,
                  std::uint32_t depth);

void group_row(RowBuild& build, ui::Id block, std::size_t index, const Library& notebook, const LibraryGroup& group,
               std::uint32_t depth) {
  const std::string name = group.path.substr(group.path.find_last_of('/') + 1);
  const bool collapsed = build.state.sidebar.collapsed_paths.contains(group.path);
  RowModel model;
  model.label = name;
  model.depth = depth;
  model.collapsed = collapsed;
  model.unread = build.markers.contains(sidebar_detail::marker_key(notebook.path, group.path));
  const SectionDrag& drag = build.state.sidebar.drag;
  model.tinted = drag.phase == SectionDragPhase::Lifted && drag.notebook == index && drag.into_group &&
                 drag.target_group == group.path;
  // A group is renamed in its row as a section is.
  model.rename = sidebar_rename(build.state, notebook.path, group.path);
  const RowResult row = sidebar_row(build.state.ui, row_id(block, group.path), model);
  build.rows.push_back({group.path, build.next_top, build.next_top + kSidebarRowHeight, depth, true});
  build.next_top += kSidebarRowHeight;
  if (row.rename != kRenameEditing) build.action = sidebar_action::CommitRename{row.rename == kRenameCommitted};
  if (model.rename == nullptr && (row.response.clicked || row.fold_clicked))
    build.action = sidebar_action::ToggleCollapsed{group.path};
  context_target(build, row.response, TargetKind::Group, notebook, group.path, name);
  if (!collapsed) section_rows(build, block, index, notebook, group, depth + 1);
}

void section_rows(RowBuild& build, ui::Id block, std::size_t index, const Library& notebook, const LibraryGroup& group,
                  std::uint32_t depth) {
  const SectionDrag& drag = build.state.sidebar.drag;
  const bool this_notebook = build.current_notebook == index;
  for (const LibrarySection& section : group.sections) {
    if (std::holds_alternative<section_state::Unresolved>(section.state)) continue;
    std::optional<std::string> stored;
    if (const auto* listed = std::get_if<section_state::Listed>(&section.state)) stored = listed->name;
    const std::string name = section_display_name(section.path, stored);
    const bool lifted = drag.phase == SectionDragPhase::Lifted && drag.notebook == index && drag.path == section.path;
    build.rows.push_back({section.path, build.next_top, build.next_top + kSidebarRowHeight, depth, false});
    const float top = build.next_top;
    build.next_top += kSidebarRowHeight;
    if (lifted) {
      // Declared under "lifted" instead, with the same identity, so that the press stays with it.
      build.lifted_label = name;
      build.lifted_chip = section_chip(section);
      continue;
    }
    RowModel model;
    model.label = name;
    model.depth = depth;
    model.chip = section_chip(section);
    model.selected = this_notebook && section.path == build.current_section;
    model.unread = build.markers.contains(sidebar_detail::marker_key(notebook.path, section.path));
    model.rename = sidebar_rename(build.state, notebook.path, section.path);
    const RowResult row = sidebar_row(build.state.ui, row_id(block, section.path), model);
    if (row.rename != kRenameEditing) build.action = sidebar_action::CommitRename{row.rename == kRenameCommitted};
    if (model.rename != nullptr) continue;
    if (row.response.clicked) build.action = sidebar_action::SelectSection{section.path, index};
    if (row.response.press_began) build.pressed = PressedRow{section.path, section.key, index, top};
    context_target(build, row.response, TargetKind::Section, notebook, section.path, name);
  }
  for (const LibraryGroup& child : group.groups) {
    if (child.path == notebook::kRecycleBinFolder) continue;  // reached through the Recycle Bin command
    group_row(build, block, index, notebook, child, depth);
  }
}

void footer_row(RowBuild& build, std::string_view key, std::string_view label, std::string_view icon,
                SidebarAction action) {
  ui::UiContext& ui = build.state.ui;
  const ui::Id id = ui::ui_id(ui, key);
  const ui::UiResponse response = ui::ui_response(ui, id);
  ui::NodeStyle style;
  style.width = ui::SizeSpec::fixed(kSidebarRowsWidth);
  style.height = ui::SizeSpec::fixed(kSidebarRowHeight);
  style.padding = {8, 2};
  style.gap = 8;
  style.radius = 4;
  style.hover_background = ui::Rgba{ui.theme.text.r, ui.theme.text.g, ui.theme.text.b, 0.08f};
  style.flags = ui::node_flag::clickable | ui::node_flag::focusable;
  style.role = ui::access_role::Button;
  ui::ui_add_node(ui, id, style);
  if (ui::AccessNode* node = ui::ui_node_access(ui, id)) node->label = std::string(label);
  ui::NodeStyle glyph;
  glyph.width = ui::SizeSpec::fixed(16);
  glyph.height = ui::SizeSpec::fixed(16);
  glyph.icon = icon;
  glyph.text_color = ui.theme.text;
  (void)ui::ui_leaf(ui, ui::IdKey::of("icon"), glyph);
  ui::NodeStyle text;
  text.text = label;
  text.width = ui::SizeSpec::fill(1);
  text.height = ui::SizeSpec::fixed(kSidebarRowHeight - 4);
  (void)ui::ui_leaf(ui, ui::IdKey::of("label"), text);
  ui::ui_pop(ui);
  if (response.clicked) build.action = std::move(action);
}

// The header, one block of rows per notebook in a scrolling column, the footer.
void sidebar_rows(RowBuild& build) {
  ui::UiContext& ui = build.state.ui;
  ui::NodeStyle header;
  header.width = ui::SizeSpec::fill(1);
  header.height = ui::SizeSpec::fixed(kHeaderHeight);
  header.gap = 6;
  ui::ui_add_node(ui, ui::ui_id(ui, "sidebar header"), header);
  // The window body's own toggle lies over this room, at the body's corner.
  ui::NodeStyle toggle;
  toggle.width = ui::SizeSpec::fixed(kHeaderHeight);
  toggle.height = ui::SizeSpec::fixed(kHeaderHeight);
  (void)ui::ui_leaf(ui, ui::IdKey::of("toggle"), toggle);
  ui::NodeStyle title;
  title.text = "Notebooks";
  title.bold = 1;
  title.text_color = ui.theme.muted_text;
  title.width = ui::SizeSpec::fill(1);
  title.height = ui::SizeSpec::fixed(kHeaderHeight);
  title.role = ui::access_role::Label;
  (void)ui::ui_leaf(ui, ui::IdKey::of("title"), title);
  ui::ui_pop(ui);

  ui::NodeStyle list;
  list.width = ui::SizeSpec::fill(1);
  list.height = ui::SizeSpec::fill(1);
  list.direction = ui::kDirectionColumn;
  list.flags = ui::node_flag::scrollable | ui::node_flag::clip_children;
  list.role = ui::access_role::Tree;
  const ui::Id notebooks = ui::ui_id(ui, "notebooks");
  ui::ui_add_node(ui, notebooks, list);
  if (ui::AccessNode* node = ui::ui_node_access(ui, notebooks)) node->label = std::string("Notebooks");
  for (std::size_t index = 0; index < build.notebooks.size(); ++index) {
    const LibraryHandle& notebook = build.notebooks[index];
    if (!notebook) continue;
    ui::NodeStyle block_style;
    block_style.width = ui::SizeSpec::fill(1);
    block_style.height = ui::SizeSpec::fit_children();
    block_style.direction = ui::kDirectionColumn;
    const ui::Id block = ui::ui_id_indexed(notebooks, "notebook rows", index);
    ui::ui_add_node(ui, block, block_style);
    // Where the block's first row lay last frame: the rows' places are counted from it.
    ui::NodeStyle top;
    top.width = ui::SizeSpec::fixed(1);
    top.height = ui::SizeSpec::fixed(0);
    (void)ui::ui_leaf(ui, ui::IdKey::of("top"), top);
    const std::optional<ui::Rect> marker = ui::ui_last_rect(ui, ui::ui_id_with(block, "top"));
    build.next_top = (marker ? marker->y0 : 0) + kSidebarRowHeight;

    const bool collapsed = build.state.sidebar.collapsed_paths.contains(notebook->path);
    RowModel model;
    model.label = notebook->name;
    model.collapsed = collapsed;
    model.unread = build.markers.contains(sidebar_detail::marker_key(notebook->path, ""));
    const RowResult row = sidebar_row(ui, ui::ui_id_with(block, "notebook"), model);
    const std::string* unavailable = unavailable_text(*notebook);
    if (row.response.clicked || row.fold_clicked) {
      // A notebook on a server that could not be reached is connected to again; any other folds.
      if (unavailable != nullptr && notebook->path.starts_with("smb://") && parse_smb_location(notebook->path))
        build.action = sidebar_action::ConnectServer{notebook->path};
      else
        build.action = sidebar_action::ToggleCollapsed{notebook->path};
    }
    context_target(build, row.response, TargetKind::Notebook, *notebook, "", notebook->name);
    const LibraryGroup* root = library_root(*notebook);
    if (!collapsed && root != nullptr) section_rows(build, block, index, *notebook, *root, 1);
    if (!collapsed && root == nullptr && unavailable == nullptr) {
      // A section file on its own: its one row.
      LibrarySection loose{notebook->path, section_state::Listed{}, {}, 0};
      LibraryGroup only;
      only.sections.push_back(std::move(loose));
      section_rows(build, block, index, *notebook, only, 1);
    }
    ui::ui_pop(ui);
  }
  ui::ui_pop(ui);

  ui::NodeStyle footer;
  footer.width = ui::SizeSpec::fill(1);
  footer.height = ui::SizeSpec::fit_children();
  footer.direction = ui::kDirectionColumn;
  footer.padding = {0, 4};
  ui::ui_add_node(ui, ui::ui_id(ui, "footer"), footer);
  footer_row(build, "new", "New Notebook", draw::icons::kNewNotebook, sidebar_action::StartNewNotebook{});
  footer_row(build, "open", "Open Existing", draw::icons::kOpen, sidebar_action::OpenExisting{});
  footer_row(build, "options", "Options", draw::icons::kMenu, sidebar_action::ShowOptions{});
  ui::ui_pop(ui);
}

}  // namespace sidebar_detail

void run_sidebar_action(AppState& state, const SidebarAction& chosen) {
  std::visit(onestore::overloaded{
                 [&](const sidebar_action::SelectSection& select) {
                   if (state.sidebar.drag.moved || !state.open_library || select.notebook != 0) return;
                   state.outcomes.emplace_back(
                       action::Library{library_action::OpenSection{state.open_library->path, select.section}});
                 },
                 [&](const sidebar_action::ToggleCollapsed& toggle) {
                   if (!state.sidebar.collapsed_paths.erase(toggle.path)) state.sidebar.collapsed_paths.insert(toggle.path);
                 },
                 [&](const sidebar_action::StartNewNotebook&) { state.outcomes.emplace_back(action::CreateNotebook{}); },
                 [&](const sidebar_action::OpenExisting&) { state.outcomes.emplace_back(action::ChooseNotebookToOpen{}); },
                 [&](const sidebar_action::ConnectServer& connect) {
                   state.outcomes.emplace_back(action::ShowServerDialog{connect.location});
                 },
                 [&](const sidebar_action::ShowOptions&) { open_options(state); },
                 [&](const sidebar_action::ContextMenu& menu) { open_context_menu(state, menu.target, menu.at); },
                 [&](const sidebar_action::CommitRename& end) { rename_page(state, end.commit); },
                 [&](const sidebar_action::ShowMessage& message) {
                   show_message_detached(MessageKind::Warning, message.title, message.text);
                 },
             },
             chosen);
  request_redraw(state);
}

void build_sidebar(AppState& state, float width) {
  using namespace sidebar_detail;
  // Nothing to list, and no toggle either; a folded sidebar takes no room beside its neighbours.
  if (state.single_page || width <= 0.5f) {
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
  ui::NodeStyle column;
  column.width = ui::SizeSpec::fixed(kSidebarRowsWidth);
  column.height = ui::SizeSpec::fill(1);
  column.direction = ui::kDirectionColumn;
  column.role = ui::access_role::Region;
  const ui::Id rows_id = ui::ui_id(ui, "rows");
  ui::ui_add_node(ui, rows_id, column);
  if (ui::AccessNode* node = ui::ui_node_access(ui, rows_id)) node->label = std::string("Notebooks");

  const std::span<const LibraryHandle> notebooks(&state.open_library, state.open_library ? 1 : 0);
  const UnreadMarkers markers = unread_markers(state);
  RowBuild build{state, notebooks, markers, std::nullopt, {}, {}, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, 0};
  if (state.open_library && state.library && state.library->path == state.open_library->path &&
      state.library->current < state.library->sections.size()) {
    build.current_notebook = 0;
    build.current_section = state.library->sections[shown_section_index(*state.library)].path;
  }
  sidebar_rows(build);
  ui::ui_pop(ui);  // rows

  // The held section row.
  SectionDrag& drag = state.sidebar.drag;
  if (build.pressed && drag.phase == SectionDragPhase::None) {
    drag = SectionDrag{};
    drag.phase = SectionDragPhase::Pressed;
    drag.press = ui.pointer_position;
    drag.grab = ui.pointer_position.y - build.pressed->top;
    drag.path = build.pressed->path;
    drag.key = build.pressed->key;
    drag.notebook = build.pressed->notebook;
    drag.source_group = parent_group(drag.path);
    drag.row_top = build.pressed->top;
    drag.row_height = kSidebarRowHeight;
    const std::vector<std::string> siblings = sibling_section_paths(build.rows, drag.source_group, "");
    const auto own = std::ranges::find(siblings, drag.path);
    if (own != siblings.end() && own + 1 != siblings.end()) drag.start_anchor = *(own + 1);
    drag.target_group = drag.source_group;
    drag.anchor = drag.start_anchor;
  }
  std::optional<LibraryAction> dropped;
  if (drag.phase != SectionDragPhase::None) {
    if (drag.notebook >= notebooks.size()) {
      drag = SectionDrag{};  // the list changed under the held row
    } else {
      (void)step_section_drag(drag, SectionDragInput{ui.pointer_position, ui.pressed.has_value()});
      const float lifted_top = ui.pointer_position.y - drag.grab;
      if (drag.phase == SectionDragPhase::Lifted && !drag.drop) {
        const std::vector<SidebarRow> closed = rows_without_lifted(build.rows, drag);
        if (auto target = sidebar_drop_target(closed, lifted_top + kSectionDropProbe)) {
          drag.target_group = target->group;
          drag.anchor = target->anchor;
          drag.into_group = target->into_group_row;
        }
        const std::optional<ui::Rect> at = ui::ui_last_rect(ui, sidebar);
        ui::NodeStyle lifted;
        lifted.width = ui::SizeSpec::fixed(kSidebarRowsWidth);
        lifted.height = ui::SizeSpec::fixed(kSidebarRowHeight);
        lifted.flags = ui::node_flag::overlay;
        lifted.overlay_offset = {0, lifted_top - (at ? at->y0 : 0)};
        lifted.shadow_color = ui::Rgba{0, 0, 0, 0.3f};
        // See-through, so that the tint of the group it would go into shows under it.
        lifted.background = ui::Rgba{ui.theme.background.r, ui.theme.background.g, ui.theme.background.b, 0.6f};
        lifted.radius = 4;
        ui::ui_add_node(ui, ui::ui_id(ui, "lifted"), lifted);
        const std::string label = build.lifted_label ? *build.lifted_label : section_display_name(drag.path);
        RowModel model;
        model.label = label;
        model.depth = 1;
        model.chip = build.lifted_chip;
        (void)sidebar_row(ui, row_id(ui::ui_id_indexed(ui::ui_id_with(rows_id, "notebooks"), "notebook rows", drag.notebook),
                                     drag.path),
                          model);
        ui::ui_pop(ui);
        ui::ui_repaint_after(ui, std::chrono::milliseconds(16));
      }
      if (drag.drop && notebooks[drag.notebook]) dropped = section_drop_action(drag, build.rows, notebooks[drag.notebook]->path);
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
