#include "quillmere/app/commands/appearance.hpp"

#include "quillmere/desktop/appearance.hpp"

#include <cstdlib>
#include <string>

namespace quillmere {

ui::UiTheme make_ui_theme(bool dark, bool /*light_pages*/) {
  // The page area's colours are the canvas's (page_colors); the toolkit theme is the window's alone.
  ui::UiTheme theme = dark ? ui::theme_dark() : ui::theme_light();
  // Popups and menus look like the desktop's own where it says how; elsewhere the toolkit derives them.
  theme.popup_style = desktop_popup_style(dark);
  return theme;
}

bool scheme_is_dark(ColorScheme scheme) {
  if (scheme == ColorScheme::Light) return false;
  if (scheme == ColorScheme::Dark) return true;
  return desktop_prefers_dark();
}

void apply_theme(AppState& state, bool dark) {
  state.dark = dark;
  state.ui.theme = make_ui_theme(dark, state.settings.light_pages);
  // The desktop's title-bar colours suit an opaque window only: over the translucent frame the program
  // draws itself the theme's own tone stays.
  const std::optional<TitlebarColors> colors = state.draws_own_frame ? std::nullopt : kde_titlebar_colors(dark);
  if (colors) {
    state.titlebar = *colors;
  } else {
    const ui::Rgba tone = state.ui.theme.background_tone3;
    state.titlebar = TitlebarColors{{tone.r, tone.g, tone.b, tone.a}, {tone.r, tone.g, tone.b, tone.a}};
  }
}

void apply_color_scheme(AppState& state) {
  const ColorScheme scheme = state.settings.color_scheme;
  if (state.window) {
    if (scheme == ColorScheme::Light)
      state.window->set_theme(false);
    else if (scheme == ColorScheme::Dark)
      state.window->set_theme(true);
    else
      state.window->set_theme(std::nullopt);
  }
  apply_theme(state, scheme_is_dark(scheme));
}

}  // namespace quillmere
