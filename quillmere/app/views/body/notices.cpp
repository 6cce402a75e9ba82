#include "quillmere/app/views/body/notices.hpp"

#include <algorithm>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/views/body/welcome.hpp"

namespace quillmere {

NoticeCard notice_card_place(float column_width, float column_height) {
  const float width = std::min(column_width, 380.0f);
  return {(column_width - width) * 0.5f, 0.2f * column_height, width};
}

bool shows_no_sections(const AppState& state) {
  return state.sectionless && !state.section_view && !state.locked_section;
}

void build_no_sections(AppState& state, const FramePalette& palette) {
  const SectionlessNotebook& notebook = *state.sectionless;
  std::vector<WelcomeRow> rows;
  if (!notebook.fetching)
    rows.push_back({"new", draw::icons::kNewNotebook, "New Section",
                    action::Library{library_action::NewSection{notebook.path, "", ""}}});
  const std::string_view title =
      notebook.fetching ? "Downloading from iCloud Drive\xE2\x80\xA6" : "No sections in this notebook";
  empty_view(state, palette, ui::ui_id(state.ui, "no sections"), palette.top, title, rows);
}

bool shows_no_pages(const AppState& state) {
  return state.section_view && !state.single_page && !state.section_view->current_page &&
         state.section_view->pages.empty();
}

void build_no_pages(AppState& state, const FramePalette& palette) {
  const std::vector<WelcomeRow> rows{{"new", draw::icons::kNewPage, "New Page", action::Run{Command::NewPage}}};
  empty_view(state, palette, ui::ui_id(state.ui, "no pages"), palette.top, "No pages in this section", rows);
}

bool shows_locked_notice(const AppState& state) {
  return state.locked_section && !state.section_view && !state.workers.pending_since;
}

void build_locked_notice(AppState& state, const FramePalette& palette) {
  ui::UiContext& ui = state.ui;
  const ui::Id backdrop = ui::ui_id(ui, "locked");
  const ui::Id card = ui::ui_id_with(ui::kRootId, "locked-notice");
  const std::optional<ui::Rect> last = ui::ui_last_rect(ui, backdrop);
  const NoticeCard place = last ? notice_card_place(last->x1 - last->x0, last->y1 - last->y0) : NoticeCard{0, 0, 380};

  ui::NodeStyle dim;
  dim.width = ui::SizeSpec::fill(1);
  dim.height = ui::SizeSpec::fill(1);
  dim.background = ui::color_mix(palette.top, palette.edge, 0.6f);
  dim.direction = ui::kDirectionColumn;
  ui::ui_add_node(ui, backdrop, dim);

  ui::NodeStyle notice;
  notice.width = ui::SizeSpec::fixed(place.width);
  notice.height = ui::SizeSpec::fit_children();
  notice.offset = {place.x, place.y};
  notice.padding = {16, 16};
  notice.gap = 12;
  notice.radius = 8;
  notice.background = ui.theme.popup_background;
  notice.hover_background = ui::color_mix(ui.theme.popup_background, ui.theme.focus, 0.12f);
  notice.border_color = ui.theme.border;
  notice.role = ui::access_role::Button;
  notice.flags = ui::node_flag::clickable;  // Enter or Space on the focused card clicks it
  ui::ui_add_node(ui, card, notice);
  if (ui::AccessNode* node = ui::ui_node_access(ui, card))
    node->label = std::string("This section is password protected. Unlock it");
  ui::NodeStyle icon;
  icon.icon = draw::icons::kLock;
  icon.width = ui::SizeSpec::content();
  icon.height = ui::SizeSpec::content();
  icon.text_color = ui.theme.text;
  (void)ui::ui_leaf(ui, ui::IdKey::of("icon"), icon);
  ui::NodeStyle words;
  words.width = ui::SizeSpec::fill(1);
  words.height = ui::SizeSpec::fit_children();
  words.direction = ui::kDirectionColumn;
  words.gap = 14;
  ui::ui_add_node(ui, ui::ui_id(ui, "words"), words);
  const float u = dialog_unit(ui);
  dialog_text(ui, "title", "This section is password protected.", true, u);
  dialog_text(ui, "how", "Click here or press ENTER to unlock this section.", false, u);
  ui::ui_pop(ui);
  ui::ui_pop(ui);
  ui::ui_pop(ui);

  if (!ui::ui_response(ui, card).clicked) return;
  PasswordDialogState dialog;
  dialog.section = state.locked_section->path;
  dialog.notebook = state.locked_section->notebook;
  enter_password_mode(dialog, PasswordMode::Unlock);
  state.password_dialog = std::move(dialog);
  ui::ui_open_popup(ui, ui::ui_id_with(ui::kRootId, "password"));
}

}  // namespace quillmere
