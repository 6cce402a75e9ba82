#include "quillmere/app/views/links/link_dialog.hpp"

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/services/links/links.hpp"

namespace quillmere {

namespace link_dialog_detail {

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// The page list: a clipped, scrolled column of one row per listed page; the page clicked, if any.
std::optional<onestore::ExGuid> page_rows(ui::UiContext& ui, const std::vector<const onestore::PageListEntry*>& pages) {
  const ui::UiTheme& theme = ui.theme;
  ui::NodeStyle list;
  list.width = ui::SizeSpec::fill(1);
  list.height = ui::SizeSpec::fixed(150);
  list.direction = ui::kDirectionColumn;
  list.background = theme.field_background;
  list.border_color = theme.border;
  list.radius = 4;
  list.padding = {2, 2};
  list.flags = ui::node_flag::scrollable | ui::node_flag::clip_children;
  list.role = ui::access_role::ListBox;
  ui::ui_add_node(ui, link_dialog_id("pages"), list);
  std::optional<onestore::ExGuid> picked;
  for (const onestore::PageListEntry* page : pages) {
    ui::NodeStyle row;
    row.text = page->title.empty() ? std::string_view("Untitled page") : std::string_view(page->title);
    row.width = ui::SizeSpec::fill(1);
    row.height = ui::SizeSpec::fixed(24);
    row.padding = {8, 4};
    row.radius = 3;
    row.wrap = ui::WrapMode::Ellipsize;
    row.hover_background = ui::color_mix_35(theme);
    row.flags = ui::node_flag::clickable;
    row.role = ui::access_role::ListBoxOption;
    const std::string key = onestore::link::guid_text(page->page) + "," + std::to_string(page->page.n);
    if (ui::ui_leaf(ui, ui::IdKey::of(key), row).clicked) picked = page->page;
  }
  ui::ui_pop(ui);
  return picked;
}

// A picked page's link in the address; the title too when no text was typed.
std::expected<void, std::string> pick_page(AppState& state, LinkDialogState& dialog, const onestore::ExGuid& page) {
  auto linkable = linkable_page(state, page);
  if (!linkable) return std::unexpected(std::move(linkable.error()));
  dialog.address = onestore::page_link(linkable->section, state.section_view->path,
                                       onestore::link_target::Page{linkable->identity, linkable->title});
  if (dialog.text.empty()) dialog.text = linkable->title;
  request_redraw(state);
  return {};
}

}  // namespace link_dialog_detail

ui::Id link_page_row_id(const onestore::ExGuid& page) {
  return ui::ui_id_with(link_dialog_id("pages"), onestore::link::guid_text(page) + "," + std::to_string(page.n));
}

std::vector<const onestore::PageListEntry*> link_page_matches(std::span<const onestore::PageListEntry> pages,
                                                              std::string_view search) {
  // Compared in UTF-16: holding the search is the same in either form, and the lower case is ICU's.
  const std::u16string wanted = onestore::full_lower_case(search);
  std::vector<const onestore::PageListEntry*> shown;
  for (const onestore::PageListEntry& page : pages) {
    if (shown.size() == kLinkPageMatches) break;
    if (onestore::full_lower_case(page.title).find(wanted) != std::u16string::npos) shown.push_back(&page);
  }
  return shown;
}

std::expected<void, std::string> build_link_dialog(AppState& state) {
  using namespace link_dialog_detail;
  ui::UiContext& ui = state.ui;
  const ui::Id fields[] = {link_dialog_id("text"), link_dialog_id("address")};
  const DialogFrame frame{link_popup_id(), "Link", 420, fields, false};
  std::optional<onestore::ExGuid> picked;
  run_dialog(
      ui, state.links.dialog, frame,
      [&](LinkDialogState& dialog, float u) {
        const FieldStyle style{ui.theme.field_background, ui.theme.border, std::nullopt};
        text_field_row(ui, style, link_dialog_id("text"), dialog.text, "Text to display:", u);
        text_field_row(ui, style, link_dialog_id("address"), dialog.address, "Address:", u);
        text_field_row(ui, style, link_dialog_id("search"), dialog.search, "Or pick a location in the notebook:", u,
                       "Search by text in title");
        static const std::vector<onestore::PageListEntry> kNoPages;
        const std::vector<onestore::PageListEntry>& pages = state.section_view ? state.section_view->pages : kNoPages;
        picked = page_rows(ui, link_page_matches(pages, dialog.search));
        dialog_button_row(ui);
        const bool confirming = dialog_button(ui, "ok", "OK", true);
        const bool dismissed = dialog_button(ui, "cancel", "Cancel", false);
        ui::ui_pop(ui);
        return dismissed ? DialogClick::Dismiss : confirming ? DialogClick::Confirm : DialogClick::None;
      },
      [&](LinkDialogState& dialog) {
        if (blank(dialog.address) || !state.canvas) return DialogStep::Stay;
        record_outcome(state, canvas::apply_link_dialog(*state.canvas, dialog.address, dialog.text));
        return DialogStep::Close;
      });
  if (picked && state.links.dialog && state.section_view)
    return pick_page(state, *state.links.dialog, *picked);
  return {};
}

}  // namespace quillmere
