// The ribbon's groups, their folded menus and the popups their controls open.
//
// Index: the lists of the menus; the group frame (panels, dividers, the two forms); the controls of
// the full forms; the popups; the ribbon in order; gathering the inputs from the application state.
#include "quillmere/app/views/menus/ribbon.hpp"

#include <algorithm>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/views/menus/dropdown.hpp"
#include "quillmere/app/views/shell/menu_rows.hpp"
#include "quillmere/app/views/menus/panels.hpp"
#include "quillmere/app/views/shell/tag_icons.hpp"
#include "quillmere/app/views/sync/sync_popup.hpp"

namespace quillmere {

namespace ribbon_detail {

namespace icons = draw::icons;
using menu_entry::CommandEntry;
using menu_entry::PopupEntry;
using menu_entry::Separator;

// ---------------------------------------------------------------------------------------------------
// The lists of the menus

void append(std::vector<MenuEntry>& to, std::initializer_list<MenuEntry> entries) {
  to.insert(to.end(), entries.begin(), entries.end());
}

void more_insert_list(std::vector<MenuEntry>& to) {
  append(to, {CommandEntry{Command::ScreenClipping}, CommandEntry{Command::Attachment},
              CommandEntry{Command::InsertSpace}, CommandEntry{Command::Time}, CommandEntry{Command::DateTime},
              CommandEntry{Command::Symbol}, CommandEntry{Command::RecordAudio}, CommandEntry{Command::RecordVideo}});
}
void drawing_tool_list(std::vector<MenuEntry>& to) {
  append(to, {CommandEntry{Command::SelectType}, PopupEntry{Command::Pen, "pen"}, CommandEntry{Command::Eraser},
              CommandEntry{Command::Lasso}});
}
void shape_list(std::vector<MenuEntry>& to) {
  append(to, {CommandEntry{Command::shape(ShapeKind::Line)}, CommandEntry{Command::shape(ShapeKind::Arrow)},
              CommandEntry{Command::shape(ShapeKind::Rectangle)},
              CommandEntry{Command::shape(ShapeKind::Ellipse), "Oval"}, Separator{},
              CommandEntry{Command::SnapToGrid}});
}
void view_list(std::vector<MenuEntry>& to) {
  append(to, {CommandEntry{Command::Sidebar}, CommandEntry{Command::PageList}, CommandEntry{Command::PagesMatchTheme},
              CommandEntry{Command::FullPageView}, Separator{}, CommandEntry{Command::HideSpelling},
              CommandEntry{Command::Spelling}});
}
void tag_list(std::vector<MenuEntry>& to, std::span<const canvas::NoteTag> tags) {
  for (std::size_t i = 0; i < tags.size(); ++i) to.push_back(menu_entry::TagEntry{tags[i], i});
  append(to, {Separator{}, CommandEntry{Command::CustomizeTags}, CommandEntry{Command::RemoveTags}, Separator{},
              CommandEntry{Command::FindTags}});
}
std::vector<MenuEntry> script_list() {
  return {CommandEntry{Command::toggle(ToggleKind::Strikethrough)}, CommandEntry{Command::toggle(ToggleKind::Subscript)},
          CommandEntry{Command::toggle(ToggleKind::Superscript)}, Separator{},
          CommandEntry{Command::ClearFormatting}};
}
std::vector<MenuEntry> align_list() {
  return {CommandEntry{Command::align(AlignKind::Left)}, CommandEntry{Command::align(AlignKind::Center)},
          CommandEntry{Command::align(AlignKind::Right)}, Separator{}, CommandEntry{Command::Outdent},
          CommandEntry{Command::Indent}};
}

// ---------------------------------------------------------------------------------------------------
// The group frame

// The order groups fold in as the ribbon narrows: the lowest first.
struct GroupSpec {
  std::string_view key;
  std::uint32_t fold_priority;
};

struct Frame {
  ui::UiContext& ctx;
  const RibbonInputs& in;
  const FramePalette& palette;
  std::optional<CommandItem> result;
  // The controls that open root popups, for anchoring them.
  std::vector<std::pair<std::string_view, ui::Id>> anchors;

  CommandState state(const Command& c) const { return in.states(c); }
  void take(std::optional<CommandItem> action) {
    if (action) result = std::move(action);
  }
  void take(std::optional<Command> command) {
    if (command) result = command_item::Command{*command};
  }
  void anchor(std::string_view key, ui::Id id) { anchors.emplace_back(key, id); }
  ui::Placement placement(std::string_view key) const {
    for (const auto& [k, id] : anchors)
      if (k == key) {
        if (const std::optional<ui::Rect> r = ui::ui_last_rect(ctx, id); r && r->x1 > r->x0) return popup_below(ctx, r);
      }
    return {ui::placement_kind::Below, {}};
  }
};

bool panels(const ui::UiTheme& theme) { return theme.group.a > 0 && !theme.plain_groups; }

void open_group(Frame& f, std::string_view key, std::optional<std::uint32_t> fold_priority) {
  const ui::UiTheme& theme = f.ctx.theme;
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fit_children();
  s.height = ui::SizeSpec::fixed(kButtonSize + 4);
  s.padding = {2, 2};
  s.gap = 2;
  s.collapse = fold_priority;
  s.role = ui::access_role::Group;
  if (panels(theme)) {
    s.background = theme.group;
    s.border_color = theme.group_border;
    s.radius = 4;
    s.padding = {4, 2};
  }
  (void)ui::ui_add_node(f.ctx, ui::ui_id(f.ctx, key), s);
}

void open_row(Frame& f, std::string_view key) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fit_children();
  s.height = ui::SizeSpec::fixed(kButtonSize);
  s.gap = 2;
  (void)ui::ui_add_node(f.ctx, ui::ui_id(f.ctx, key), s);
  group_divider(f.ctx, f.palette);
}

void close(Frame& f) { ui::ui_pop(f.ctx); }

// The folded form: one drop-down, or nothing for groups that vanish.
void folded(Frame& f, const std::optional<DropdownFace>& face, std::span<const MenuEntry> entries) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fit_children();
  s.height = ui::SizeSpec::fixed(kButtonSize);
  (void)ui::ui_add_node(f.ctx, ui::ui_id(f.ctx, "folded"), s);
  if (face) f.take(dropdown_button(f.ctx, "menu", *face, entries, f.in.states));
  close(f);
}

// ---------------------------------------------------------------------------------------------------
// The controls of the full forms

void command(Frame& f, const Command& c) { f.take(command_button(f.ctx, c, f.state(c))); }

// The big button with a label's menu part; greyed, a face that opens nothing.
void big_menu_button(Frame& f, std::string_view key, const Command& c, std::optional<ui::Rgba> bar = std::nullopt,
                     IconLayers icon = {}) {
  if (icon.empty()) icon = command_icon(c);
  const CommandState st = f.state(c);
  const ui::Id id = ui::ui_id(f.ctx, key);
  f.anchor(key, id);
  if (st.enabled) {
    if (menu_button(f.ctx, id, face_label(command_label(c)), icon, bar, st.checked().value_or(false), popup_id(key))
            .clicked) {
      f.result = command_item::Command{c};
    }
    set_toggle_state(f.ctx, ui::ui_id_with(id, "button"), st.checked());
  } else {
    (void)icon_arrow_button(f.ctx, id, icon);
  }
  command_tooltip(f.ctx, c);
}

// The icon-and-arrow face whose whole face opens the popup of `key`.
void split(Frame& f, std::string_view key, const Command& c, std::optional<std::string_view> tooltip = std::nullopt) {
  const CommandState st = f.state(c);
  const ui::Id id = ui::ui_id(f.ctx, key);
  f.anchor(key, id);
  const IconLayers icon = command_icon(c);
  if (st.enabled) {
    (void)split_button(f.ctx, id, icon, st.checked().value_or(false), popup_id(key));
  } else {
    (void)icon_arrow_button(f.ctx, id, icon);
  }
  if (tooltip) {
    ui::ui_tooltip(f.ctx, *tooltip, "", std::nullopt);
  } else {
    command_tooltip(f.ctx, c);
  }
}

void tag_buttons(Frame& f) {
  const std::size_t shown = std::min<std::size_t>(f.in.tags.size(), 3);
  const std::vector<TagMenuItem> items = tag_menu_items(std::span(f.in.tags).first(shown), f.in.states);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TagMenuItem& item = items[i];
    const CommandState st = f.state(item.command);
    const ui::Id id = control_id(f.ctx, "tag", i);
    if (!item.disabled) {
      if (icon_button(f.ctx, id, item.icon, st.checked().value_or(false)).clicked)
        f.result = command_item::Command{item.command};
      set_toggle_state(f.ctx, id, st.checked());
    } else {
      (void)greyed_icon_button(f.ctx, id, item.icon, st.checked());
    }
    ui::ui_tooltip(f.ctx, item.label, item.shortcut, std::nullopt);
  }
}

void zoom_level(Frame& f) {
  const ui::Id id = ui::ui_id(f.ctx, "level");
  if (text_label(f.ctx, id, f.in.zoom).clicked) f.result = command_item::Command{Command::ActualSize};
  command_tooltip(f.ctx, Command::ActualSize);
  if (ui::AccessNode* access = ui::ui_node_access(f.ctx, id)) access->value = f.in.zoom;
}

// ---------------------------------------------------------------------------------------------------
// The popups

constexpr NamedColour kHighlights[] = {
    {"Yellow", 0x00FFFF}, {"Bright Green", 0x00FF00}, {"Turquoise", 0xFFFF00}, {"Pink", 0xFF00FF},
    {"Blue", 0xFF0000},   {"Red", 0x0000FF},          {"Dark Blue", 0x800000}, {"Teal", 0x808000},
    {"Green", 0x008000},  {"Violet", 0x800080},       {"Dark Red", 0x000080},  {"Dark Yellow", 0x008080},
    {"Gray 50%", 0x808080}, {"Gray 25%", 0xC0C0C0},   {"Black", 0x000000},
};
constexpr NamedColour kFontColours[] = {
    {"White, Background 1", 0xFFFFFF}, {"Black, Text 1", 0x000000},   {"Tan, Background 2", 0xE1ECEE},
    {"Dark Blue, Text 2", 0x7D491F},   {"Blue, Accent 1", 0xBD814F},  {"Red, Accent 2", 0x4D50C0},
    {"Olive Green, Accent 3", 0x59BB9B}, {"Purple, Accent 4", 0xA26480}, {"Aqua, Accent 5", 0xC6AC4B},
    {"Orange, Accent 6", 0x4696F7},    {"Dark Red", 0x0000C0},        {"Red", 0x0000FF},
    {"Orange", 0x00C0FF},              {"Yellow", 0x00FFFF},          {"Light Green", 0x50D092},
    {"Green", 0x50B000},               {"Light Blue", 0xF0B000},      {"Blue", 0xC07000},
    {"Dark Blue", 0x602000},           {"Purple", 0xA03070},
};

// A swatch grid's choice: none for the no-colour cell, else the COLORREF of the swatch chosen.
std::optional<std::optional<std::uint32_t>> colour_grid(Frame& f, std::string_view key, std::string_view none_label,
                                                        std::span<const NamedColour> colours) {
  return colour_picker_popup(f.ctx, popup_id(key), f.placement(key), none_label, colours, 5);
}

void paste_options(Frame& f) {
  const ui::MenuItem rows[] = {
      ui::MenuItem{.label = "Paste Options", .heading = true},
      ui::MenuItem{.label = "Keep Source Formatting", .disabled = true},
      ui::MenuItem{.label = "Merge Formatting", .disabled = true},
      ui::MenuItem{.label = "Keep Text Only"},
      ui::MenuItem{.label = "Picture", .disabled = true},
  };
  if (ui::ui_menu_popup(f.ctx, popup_id("paste"), f.placement("paste"), rows)) {
    f.result = command_item::Command{Command::Paste};
  }
}

void font_list(Frame& f) {
  const ui::Id popup = popup_id("font");
  if (!ui::ui_popup_is_open(f.ctx, popup)) return;
  std::vector<FontMenuRecord> records;
  const std::vector<FontLabel> standard =
      f.in.standard_fonts.empty() ? font_menu_labels(nullptr) : f.in.standard_fonts;
  for (const FontLabel& font : standard) records.push_back({std::string(font.name), font.label});
  if (!f.in.recent_fonts.empty()) records.push_back({std::nullopt, "Recent"});
  for (const std::string& family : f.in.recent_fonts) records.push_back({family, family});
  for (const std::string& family : f.in.further_fonts) records.push_back({family, family});
  const std::vector<ui::MenuItem> rows = font_menu_rows(records, f.in.font.value_or(""));
  if (const std::optional<std::size_t> chosen = ui::ui_menu_popup(f.ctx, popup, f.placement("font"), rows, "Font")) {
    if (records[*chosen].face) f.result = command_item::FontName{*records[*chosen].face};
  }
}

void size_list(Frame& f) {
  const ui::Id popup = popup_id("size");
  if (!ui::ui_popup_is_open(f.ctx, popup)) return;
  const std::vector<float> sizes = offered_sizes(ui::ui_popup_query(f.ctx, popup).value_or(""));
  std::vector<std::string> labels;
  for (float s : sizes) labels.push_back(size_text(s));
  std::vector<ui::MenuItem> rows;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const bool current = f.in.size && *f.in.size == sizes[i];
    rows.push_back(ui::MenuItem{.label = labels[i], .current = current});
  }
  // A typed number is a size, not a filter: its mode's prefix is the whole query, so every offered
  // size stays listed with the typed one among them.
  const std::string typed = ui::ui_popup_query(f.ctx, popup).value_or("");
  std::vector<ui::FilterMode> modes;
  if (typed_size(typed)) modes.push_back({typed, rows});
  modes.push_back({"", rows});
  const ui::Placement at = f.placement("size");
  if (const std::optional<ui::FilterChoice> chosen =
          ui::ui_filter_list(f.ctx, popup, ui::access_role::Menu, at, modes, "Font Size", ui::menu_width(f.ctx, at, rows),
                             ui::ui_popup_style(f.ctx.theme).row_height)) {
    f.result = command_item::FontSize{sizes[chosen->item]};
    return;
  }
  // The frame the number was typed in still filtered by it; start the list afresh for the next.
  const std::string now_typed = ui::ui_popup_query(f.ctx, popup).value_or("");
  if (now_typed != typed && typed_size(now_typed)) {
    if (ui::PopupEntry* entry = ui::ui_popup_entry(f.ctx, popup)) entry->highlighted.reset();
    f.ctx.list_scrolls.erase(ui::ui_id_with(popup, "rows"));
  }
}

// A list gallery's choice as a list style: recent cells name a library row, then None, then the library.
std::optional<CommandItem> list_choice(std::optional<std::size_t> item, std::span<const std::uint64_t> recent,
                                        command_item::ListStyleKind kind) {
  if (!item) return std::nullopt;
  if (*item < recent.size()) return command_item::ListStyle{kind, recent[*item]};
  if (*item == recent.size()) return command_item::ListStyle{command_item::ListStyleKind::None, 0};
  return command_item::ListStyle{kind, *item - recent.size() - 1};
}

std::size_t pen_index(const RibbonInputs& in) { return static_cast<std::size_t>(std::min<std::uint64_t>(in.toolbar.pen, 14)); }

void popups(Frame& f) {
  paste_options(f);
  f.take(styles_gallery(f.ctx, popup_id("styles"), f.placement("styles"), f.in.theme, f.in.style));
  font_list(f);
  size_list(f);
  if (const auto chosen = colour_grid(f, "highlight", "No Color", kHighlights)) {
    f.result = command_item::HighlightColor{*chosen};
  }
  if (const auto chosen = colour_grid(f, "color", "Automatic", kFontColours)) {
    f.result = command_item::TextColor{*chosen};
  }
  // The library cell of the list style in force: after the recent cells and None.
  const auto in_force = [&](canvas::ListChoiceKind kind, std::size_t recent) -> std::optional<std::size_t> {
    if (f.in.list.kind != kind) return std::nullopt;
    return recent + 1 + static_cast<std::size_t>(f.in.list.index);
  };
  const auto& bullets = f.in.toolbar.bullets;
  f.take(list_choice(bullet_gallery(f.ctx, popup_id("bullets"), f.placement("bullets"), bullets,
                                    in_force(canvas::ListChoiceKind::Bullet, bullets.size()), f.in.bullet_glyphs),
                     bullets, command_item::ListStyleKind::Bullet));
  const auto& numbering = f.in.toolbar.numbering;
  f.take(list_choice(numbering_gallery(f.ctx, popup_id("numbering"), f.placement("numbering"), numbering,
                                       in_force(canvas::ListChoiceKind::Numbering, numbering.size())),
                     numbering, command_item::ListStyleKind::Number));
  if (ui::ui_popup_is_open(f.ctx, popup_id("table"))) {
    if (const auto size = ui::ui_table_picker(f.ctx, popup_id("table"), f.placement("table"), {10, 8})) {
      f.result = command_item::TableSize{size->rows, size->columns};
    }
  }
  if (const auto pen = pen_gallery(f.ctx, popup_id("pen"), f.placement("pen"), f.in.pens, pen_index(f.in))) {
    f.result = command_item::PenChoice{*pen};
  }
  f.take(page_color_panel(f.ctx, popup_id("page color"), f.placement("page color"), f.in.page_colour,
                          f.in.rule_lines));
}

// ---------------------------------------------------------------------------------------------------
// The ribbon in order

void navigate(Frame& f) {
  open_group(f, "navigate", 10);
  open_row(f, "full");
  for (Command c : {Command::Back, Command::Forward, Command::Undo, Command::Redo}) command(f, c);
  close(f);
  const MenuEntry entries[] = {CommandEntry{Command::Redo}, Separator{}, CommandEntry{Command::Back},
                               CommandEntry{Command::Forward}};
  folded(f, dropdown_face::CommandFace{Command::Undo}, entries);
  close(f);
}

void clipboard(Frame& f) {
  open_group(f, "clipboard", 9);
  open_row(f, "full");
  big_menu_button(f, "paste", Command::Paste);
  for (Command c : {Command::Cut, Command::Copy, Command::FormatPainter}) command(f, c);
  close(f);
  const MenuEntry entries[] = {CommandEntry{Command::Cut}, CommandEntry{Command::Copy},
                               CommandEntry{Command::FormatPainter}, Separator{}, PopupEntry{Command::Paste, "paste"}};
  folded(f, dropdown_face::CommandFace{Command::Paste}, entries);
  close(f);
}

void font(Frame& f) {
  open_group(f, "font", std::nullopt);
  group_divider(f.ctx, f.palette);
  std::string styles_tip = "Styles";
  if (f.in.style) {
    if (const std::optional<std::string_view> name = style_name(*f.in.style)) styles_tip = "Styles: " + std::string(*name);
  }
  split(f, "styles", Command::Styles, styles_tip);
  const ui::Id family = ui::ui_id(f.ctx, "font");
  f.anchor("font", family);
  font_family_box(f.ctx, family, f.in.font.value_or(""), popup_id("font"));
  const ui::Id size = ui::ui_id(f.ctx, "size");
  f.anchor("size", size);
  combo_box(f.ctx, size, "Font Size", f.in.size ? size_text(*f.in.size) : "", 44, popup_id("size"));
  for (ToggleKind k : {ToggleKind::Bold, ToggleKind::Italic, ToggleKind::Underline}) command(f, Command::toggle(k));
  close(f);
}

void character(Frame& f) {
  open_group(f, "character", 8);
  open_row(f, "full");
  big_menu_button(f, "highlight", Command::Highlight);
  const std::optional<std::uint32_t> font_colour = f.in.toolbar.font_color;
  big_menu_button(f, "color", Command::FontColor, font_colour ? colorref_to_rgba(*font_colour) : f.ctx.theme.text);
  const std::vector<MenuEntry> script = script_list();
  f.take(dropdown_button(f.ctx, "script", dropdown_face::Labelled{"Text Effects", icons::kTextEffects}, script,
                         f.in.states));
  close(f);
  std::vector<MenuEntry> entries = {PopupEntry{Command::Highlight, "highlight"}, CommandEntry{Command::FontColor},
                                    PopupEntry{Command::FontColor, "color"}, Separator{}};
  append(entries, {CommandEntry{Command::toggle(ToggleKind::Strikethrough)},
                   CommandEntry{Command::toggle(ToggleKind::Subscript)},
                   CommandEntry{Command::toggle(ToggleKind::Superscript)}, Separator{},
                   CommandEntry{Command::ClearFormatting}});
  folded(f, dropdown_face::CommandFace{Command::Highlight}, entries);
  close(f);
}

void paragraph(Frame& f) {
  open_group(f, "paragraph", 7);
  open_row(f, "full");
  big_menu_button(f, "bullets", Command::Bullets);
  big_menu_button(f, "numbering", Command::Numbering);
  std::string_view align_icon = icons::kAlignLeft;
  const std::pair<AlignKind, std::string_view> aligns[] = {
      {AlignKind::Left, icons::kAlignLeft}, {AlignKind::Center, icons::kAlignCenter}, {AlignKind::Right, icons::kAlignRight}};
  for (const auto& [kind, icon] : aligns) {
    if (f.state(Command::align(kind)).checked().value_or(false)) {
      align_icon = icon;
      break;
    }
  }
  const std::vector<MenuEntry> align = align_list();
  f.take(dropdown_button(f.ctx, "align", dropdown_face::Labelled{"Alignment", align_icon}, align, f.in.states));
  close(f);
  std::vector<MenuEntry> entries = {PopupEntry{Command::Bullets, "bullets"}, CommandEntry{Command::Numbering},
                                    PopupEntry{Command::Numbering, "numbering"}, Separator{}};
  for (const MenuEntry& e : align) entries.push_back(e);
  folded(f, dropdown_face::CommandFace{Command::Bullets}, entries);
  close(f);
}

void tags(Frame& f) {
  open_group(f, "tags", 5);
  std::vector<MenuEntry> list;
  tag_list(list, f.in.tags);
  open_row(f, "full");
  tag_buttons(f);
  f.take(dropdown_button(f.ctx, "tags", dropdown_face::Menu{"More Tags"}, list, f.in.states));
  close(f);
  if (f.in.tags.empty()) {
    folded(f, dropdown_face::Menu{"Tags"}, list);
  } else {
    folded(f, dropdown_face::TagFace{0, f.in.tags.front()}, list);
  }
  close(f);
}

void insert(Frame& f) {
  open_group(f, "insert", 4);
  open_row(f, "full");
  split(f, "table", Command::Table);
  for (Command c : {Command::Picture, Command::Link, Command::Date, Command::Equation}) command(f, c);
  std::vector<MenuEntry> more;
  more_insert_list(more);
  more.push_back(Separator{});
  drawing_tool_list(more);
  more.push_back(Separator{});
  shape_list(more);
  f.take(dropdown_button(f.ctx, "more", dropdown_face::Menu{"More Insert Options"}, more, f.in.states));
  close(f);
  std::vector<MenuEntry> entries = {PopupEntry{Command::Table, "table"}, CommandEntry{Command::Picture},
                                    CommandEntry{Command::Link}, CommandEntry{Command::Date},
                                    CommandEntry{Command::Equation}, Separator{}};
  entries.insert(entries.end(), more.begin(), more.end());
  folded(f, dropdown_face::Labelled{"Insert", icons::kInsert}, entries);
  close(f);
}

// "files" and "recording" come from one list; Screen Clipping never stands on the ribbon.
void files_and_recording(Frame& f) {
  struct Pair {
    std::string_view key;
    std::array<std::optional<Command>, 2> commands;
    std::uint32_t fold_priority;
  };
  const Pair pairs[] = {{"files", {Command::ScreenClipping, Command::Attachment}, 3},
                        {"recording", {Command::RecordAudio, Command::RecordVideo}, 2}};
  for (const Pair& p : pairs) {
    open_group(f, p.key, p.fold_priority);
    open_row(f, "full");
    for (const MenuEntry& entry : command_menu_items(p.commands))
      if (const std::optional<Command> c = entry_command(entry)) command(f, *c);
    close(f);
    folded(f, std::nullopt, {});
    close(f);
  }
}

void draw_group(Frame& f) {
  open_group(f, "draw", 1);
  open_row(f, "full");
  command(f, Command::SelectType);
  const std::size_t pen = pen_index(f.in);
  const std::optional<std::uint32_t> pen_colour = f.in.pens[pen].colour;
  big_menu_button(f, "pen", Command::Pen, pen_colour ? std::optional(colorref_to_rgba(*pen_colour)) : std::nullopt);
  command(f, Command::Eraser);
  command(f, Command::Lasso);
  std::vector<MenuEntry> shapes;
  shape_list(shapes);
  f.take(dropdown_button(f.ctx, "shapes", dropdown_face::LabelledWithState{"Shapes", icons::kShapes}, shapes,
                         f.in.states));
  close(f);
  folded(f, std::nullopt, {});
  close(f);
}

void spacer_and_sync(Frame& f) {
  ui::NodeStyle space;
  space.width = ui::SizeSpec::fill(1, 0);
  space.height = ui::SizeSpec::fixed(1);
  (void)ui::ui_add_node(f.ctx, ui::ui_id(f.ctx, "space"), space);
  ui::ui_pop(f.ctx);
  if (f.in.section_open) sync_status_button(f.ctx, f.in.sync);
}

void view(Frame& f) {
  open_group(f, "view", 6);
  open_row(f, "full");
  split(f, "page color", Command::PageColor);
  command(f, Command::ZoomOut);
  zoom_level(f);
  command(f, Command::ZoomIn);
  std::vector<MenuEntry> list;
  view_list(list);
  f.take(dropdown_button(f.ctx, "view", dropdown_face::Menu{"More View Options"}, list, f.in.states));
  close(f);
  std::vector<MenuEntry> entries = {CommandEntry{Command::ZoomIn}, CommandEntry{Command::ZoomOut},
                                    CommandEntry{Command::ActualSize}, Separator{},
                                    PopupEntry{Command::PageColor, "page color"}, Separator{}};
  entries.insert(entries.end(), list.begin(), list.end());
  folded(f, dropdown_face::Labelled{"View", icons::kView}, entries);
  close(f);
}

}  // namespace ribbon_detail

std::span<const NamedColour> font_colours() { return ribbon_detail::kFontColours; }

void group_divider(ui::UiContext& ctx, const FramePalette& palette) {
  (void)palette;
  if (ribbon_detail::panels(ctx.theme)) return;
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fixed(1);
  s.height = ui::SizeSpec::fixed(16);
  s.offset = {0, 3};
  s.background = ctx.theme.border;
  (void)ui::ui_add_node(ctx, ui::ui_id(ctx, "divider"), s);
  ui::ui_pop(ctx);
}

std::optional<CommandItem> declare_ribbon(ui::UiContext& ctx, const RibbonInputs& inputs,
                                           const FramePalette& palette) {
  using namespace ribbon_detail;
  Frame f{ctx, inputs, palette, std::nullopt, {}};
  navigate(f);
  clipboard(f);
  font(f);
  character(f);
  paragraph(f);
  tags(f);
  insert(f);
  files_and_recording(f);
  draw_group(f);
  spacer_and_sync(f);
  view(f);
  popups(f);
  return f.result;
}

void build_ribbon(AppState& app, const FramePalette& palette) {
  RibbonInputs in;
  const canvas::SelectionFormat format = current_selection_format(app);
  in.font = format.font;
  if (format.size_uniform) in.size = format.size;
  in.style = format.style;
  in.list = format.list;
  if (ui::ui_popup_is_open(app.ui, popup_id("styles"))) in.theme = current_theme(app);
  CommandStates states;
  command_state(app, states, format);
  in.states = [&states](const Command& c) { return cached_command_state(states, c); };
  if (app.canvas) {
    in.zoom = zoom_text(app.canvas->zoom, app.canvas->scale);
    in.page_colour = app.canvas->editor.color;
    in.rule_lines = app.canvas->editor.rule_lines;
  }
  const std::array<canvas::PenPreset, 15> pens = current_pens(app);
  for (std::size_t i = 0; i < pens.size(); ++i) in.pens[i] = {pens[i].color, pens[i].width, pens[i].highlighter};
  in.tags = user_tags(app.settings);
  in.toolbar = app.settings.toolbar;
  in.recent_fonts = app.settings.recent_fonts;
  in.standard_fonts = font_menu_labels(app.fonts.get());
  if (ui::ui_popup_is_open(app.ui, popup_id("font"))) {
    in.further_fonts = font_list_families(builtin_font_families(), {app.font_families});
    in.further_fonts.erase(in.further_fonts.begin(),
                           in.further_fonts.begin() + static_cast<std::ptrdiff_t>(builtin_font_families().size()));
  }
  if (app.fonts && ui::ui_popup_is_open(app.ui, popup_id("bullets")))
    for (const canvas::format_gallery::BulletEntry& entry : canvas::format_gallery::kBullets)
      in.bullet_glyphs.push_back(canvas::displayed_font_text(*app.fonts, entry.font, entry.text));
  in.section_open = app.section_view.has_value();
  if (in.section_open) {
    SyncLook look = sync_button_look(app);
    in.sync = {std::move(look.title), update_text(app.sync.update), look.icon};
  }
  if (std::optional<CommandItem> action = declare_ribbon(app.ui, in, palette)) {
    app.outcomes.push_back(action::Run{std::move(*action)});
    request_redraw(app);
  }
}

}  // namespace quillmere
