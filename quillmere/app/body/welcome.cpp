#include "quillmere/app/body/welcome.hpp"

#include <algorithm>

#include "draw/render/icon/builtin_icons.hpp"

namespace quillmere {

std::vector<WelcomeRow> welcome_rows(bool desktop_entry_installed) {
  std::vector<WelcomeRow> rows{
      {"new", draw::icons::kNewNotebook, "New Notebook", action::Welcome{WelcomeAction::NewNotebook}},
      {"open", draw::icons::kOpen, "Open Existing", action::Welcome{WelcomeAction::OpenExisting}},
      {"server", draw::icons::kServer, "Open Notebook from Server\xE2\x80\xA6", action::Welcome{WelcomeAction::OpenServer}},
  };
  if (!desktop_entry_installed)
    rows.push_back({"install", draw::icons::kInstall, "Install Quillmere",
                    action::Welcome{WelcomeAction::InstallDesktopEntry}});
  return rows;
}

draw::Point empty_view_origin(float width, float height) {
  return {(width - kEmptyViewWidth) * 0.5f, std::max(height * 0.4f - 60, 0.0f)};
}

void empty_view(AppState& state, const FramePalette& palette, ui::Id id, ui::Rgba background,
                std::string_view title, std::span<const WelcomeRow> rows) {
  ui::UiContext& ui = state.ui;
  const std::optional<ui::Rect> last = ui::ui_last_rect(ui, id);
  const draw::Point origin = last ? empty_view_origin(last->x1 - last->x0, last->y1 - last->y0) : draw::Point{0, 0};

  ui::NodeStyle outer;
  outer.width = ui::SizeSpec::fill(1);
  outer.height = ui::SizeSpec::fill(1);
  outer.background = background;
  outer.direction = ui::kDirectionColumn;
  ui::ui_add_node(ui, id, outer);

  ui::NodeStyle content;
  content.width = ui::SizeSpec::fixed(kEmptyViewWidth);
  content.height = ui::SizeSpec::fit_children();
  content.direction = ui::kDirectionColumn;
  content.gap = 10;
  content.offset = origin;
  ui::ui_add_node(ui, ui::ui_id(ui, "content"), content);

  ui::NodeStyle heading;
  heading.text = title;
  heading.width = ui::SizeSpec::fill(1);
  heading.height = ui::SizeSpec::fixed(28);
  heading.font_size = ui.theme.text_size * 1.4f;
  heading.bold = 1;
  (void)ui::ui_leaf(ui, ui::IdKey::of("title"), heading);

  const ActionRecord* chosen = nullptr;
  for (const WelcomeRow& row : rows) {
    if (!row.action) break;
    ui::NodeStyle style;
    style.text = row.label;
    style.icon = row.icon;
    style.width = ui::SizeSpec::fill(1);
    style.height = ui::SizeSpec::fixed(40);
    style.padding = {12, 12};
    style.radius = 6;
    style.background = palette.tab;
    style.hover_background = ui::color_mix_35(ui.theme);
    style.text_color = ui.theme.strong_text;
    style.role = ui::access_role::Button;
    style.flags = ui::node_flag::clickable | ui::node_flag::focusable;
    if (ui::ui_leaf(ui, ui::IdKey::of(row.key), style).clicked) chosen = &*row.action;
  }
  // The saved servers' rows go here.
  ui::ui_pop(ui);
  ui::ui_pop(ui);
  if (chosen != nullptr) state.outcomes.push_back(*chosen);
}

}  // namespace quillmere
