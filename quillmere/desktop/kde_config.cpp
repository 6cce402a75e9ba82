#include "quillmere/desktop/kde_config.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

namespace quillmere {

namespace kde_config_detail {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

// A configuration file is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kLargestFile = 1u << 20;

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > kLargestFile) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<ColorValue> colour(const IniMap& map, std::string_view section, std::string_view key) {
  const std::string* value = ini_value(map, section, key);
  if (value == nullptr) return std::nullopt;
  return parse_color_value(*value);
}

draw::LinearRgba linear(ColorValue c) { return draw::srgb8_to_linear(c.red, c.green, c.blue); }

bool is_dark(ColorValue c) { return luminance(linear(c)) < kDarkLuminance; }

// Black at the opacity that darkens white to the grey level `grey`.
draw::LinearRgba shadow_black(std::uint8_t grey) { return {0, 0, 0, 1 - draw::srgb8_to_linear(grey, grey, grey).r}; }

void set_metrics(ui::PopupStyle& style, const std::array<float, 7>& metrics) {
  style.corner_radius = metrics[0];
  style.padding = metrics[1];
  style.row_height = metrics[2];
  style.row_radius = metrics[3];
  style.row_padding = metrics[4];
  style.separator_height = metrics[5];
  style.rule_inset = metrics[6];
}

// Whole numbers of a version field, an optional '+' first.
std::optional<int> version_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The rest of the first line that begins with "<name>: ".
std::optional<std::string_view> support_field(std::string_view text, std::string_view name) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() >= name.size() + 2 && line.starts_with(name) && line.substr(name.size(), 2) == ": ")
      return line.substr(name.size() + 2);
  }
  return std::nullopt;
}

}  // namespace kde_config_detail

using namespace kde_config_detail;

IniMap parse_desktop_ini(std::span<const std::string> texts) {
  IniMap map;
  for (const std::string& whole : texts) {
    std::string_view text = whole;
    std::string section;
    while (!text.empty()) {
      const auto end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
      line = trim(line);
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        section = std::string(line.substr(1, line.size() - 2));
        continue;
      }
      const auto equals = line.find('=');
      if (equals == std::string_view::npos) continue;
      map.insert_or_assign({section, std::string(trim(line.substr(0, equals)))},
                           std::string(trim(line.substr(equals + 1))));
    }
  }
  return map;
}

const std::string* ini_value(const IniMap& map, std::string_view section, std::string_view key) {
  const auto found = map.find(std::pair<std::string, std::string>(section, key));
  return found == map.end() ? nullptr : &found->second;
}

std::optional<draw::LinearRgba> parse_kde_color(std::string_view value) {
  const std::optional<ColorValue> parsed = parse_color_value(value);
  if (!parsed) return std::nullopt;
  return linear(*parsed);
}

std::optional<std::filesystem::path> user_config_folder(const EnvLookup& env) {
  if (const auto config = env("XDG_CONFIG_HOME"); config && !config->empty() && config->front() == '/')
    return std::filesystem::path(*config);
  if (const auto home = env("HOME"); home && !home->empty()) return std::filesystem::path(*home) / ".config";
  return std::nullopt;
}

std::optional<std::filesystem::path> user_config_file(const EnvLookup& env, std::string_view name) {
  if (auto folder = user_config_folder(env)) return *folder / name;
  return std::nullopt;
}

std::vector<std::string> kde_config_files(const EnvLookup& env, std::string_view name) {
  std::string dirs = env("XDG_CONFIG_DIRS").value_or("");
  if (dirs.empty()) dirs = "/etc/xdg";
  std::vector<std::filesystem::path> folders;
  std::string_view rest = dirs;
  for (;;) {
    const auto colon = rest.find(':');
    folders.emplace_back(std::string(rest.substr(0, colon)));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  std::ranges::reverse(folders);
  if (const auto user = user_config_folder(env)) folders.push_back(*user);
  std::vector<std::string> texts;
  for (const std::filesystem::path& folder : folders)
    if (auto text = read_text(folder / name)) texts.push_back(std::move(*text));
  return texts;
}

float luminance(const draw::LinearRgba& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

ColorValue mix_colors(ColorValue a, ColorValue b, float t) {
  const auto channel = [t](std::uint8_t x, std::uint8_t y) {
    const float mixed = static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t;
    return static_cast<std::uint8_t>(std::clamp(std::trunc(mixed), 0.0f, 255.0f));
  };
  return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue)};
}

std::optional<TitlebarColors> kde_titlebar_colors_from(const IniMap& kdeglobals, bool dark) {
  ColorValue active{222, 224, 226};
  ColorValue inactive{239, 240, 241};
  if (const auto header = colour(kdeglobals, "Colors:Header", "BackgroundNormal")) {
    active = *header;
    inactive = colour(kdeglobals, "Colors:Header][Inactive", "BackgroundNormal").value_or(*header);
  } else if (const auto wm = colour(kdeglobals, "WM", "activeBackground")) {
    active = *wm;
    inactive = colour(kdeglobals, "WM", "inactiveBackground").value_or(*wm);
  }
  if (is_dark(active) != dark) return std::nullopt;
  return TitlebarColors{linear(active), linear(inactive)};
}

TitlebarColors gnome_titlebar_colors(bool dark) {
  if (dark) return {linear({48, 48, 48}), linear({36, 36, 36})};
  return {linear({235, 235, 235}), linear({250, 250, 250})};
}

std::optional<float> parse_config_float(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ui::PopupStyle kde_popup_style(const IniMap& kdeglobals, const IniMap& kwinrc, bool dark) {
  const ColorValue default_background = dark ? ColorValue{32, 35, 38} : ColorValue{239, 240, 241};
  const ColorValue default_text = dark ? ColorValue{252, 252, 252} : ColorValue{35, 38, 41};
  const ColorValue default_view = dark ? ColorValue{20, 22, 24} : ColorValue{255, 255, 255};
  const ColorValue default_accent{61, 174, 233};
  ColorValue background = colour(kdeglobals, "Colors:Window", "BackgroundNormal").value_or(default_background);
  ColorValue text = colour(kdeglobals, "Colors:Window", "ForegroundNormal").value_or(default_text);
  ColorValue view = colour(kdeglobals, "Colors:View", "BackgroundNormal").value_or(default_view);
  ColorValue accent = colour(kdeglobals, "Colors:View", "DecorationFocus").value_or(default_accent);
  // A light scheme's colours in a dark interface (or the reverse) would be unreadable.
  if (is_dark(background) != dark) {
    background = default_background;
    text = default_text;
    view = default_view;
    accent = default_accent;
  }
  const ColorValue panel = mix_colors(background, view, 0.3f);
  const ColorValue border = mix_colors(background, text, 0.2f);
  ui::PopupStyle style;
  style.shadows = {ui::Shadow{shadow_black(199), 20, 5, 0}, ui::Shadow{shadow_black(224), 10, 2, 0}};
  style.fill = linear(panel);
  style.border = linear(border);
  style.text = linear(text);
  style.muted_text = linear(mix_colors(panel, text, 0.7f));
  style.disabled_text = linear(mix_colors(panel, text, 0.35f));
  style.highlight = linear(mix_colors(panel, accent, 0.3f));
  style.rule = linear(border);
  style.highlight_border = linear(mix_colors(accent, text, 0.15f));

  const std::string* factor_text = ini_value(kdeglobals, "KDE", "AnimationDurationFactor");
  const float factor = (factor_text ? parse_config_float(*factor_text) : std::nullopt).value_or(1.0f);
  const std::string* fading = ini_value(kwinrc, "Plugins", "fadingpopupsEnabled");
  if (factor > 0 && (fading == nullptr || *fading != "false")) {
    style.animation = ui::PopupAnimation::Custom;
    style.open_duration = 0.15f * factor;
    style.close_duration = 0.6f * factor;
  } else {
    style.animation = ui::PopupAnimation::None;
  }

  style.text_size = 40.0f / 3.0f;
  if (const std::string* font = ini_value(kdeglobals, "General", "font")) {
    const auto comma = font->find(',');
    if (comma != std::string::npos) {
      const std::string_view size = std::string_view(*font).substr(comma + 1);
      if (const auto points = parse_config_float(size.substr(0, size.find(',')))) style.text_size = *points * 4 / 3;
    }
  }
  set_metrics(style, {5, 4, 26, 5, 9, 7, 5});
  return style;
}

ui::PopupStyle gnome_popup_style(const std::optional<std::string>& font_name, bool dark) {
  float points = 11;
  if (font_name) {
    if (const auto space = font_name->rfind(' '); space != std::string::npos)
      points = parse_config_float(std::string_view(*font_name).substr(space + 1)).value_or(11.0f);
  }
  const ColorValue base = dark ? ColorValue{54, 54, 58} : ColorValue{255, 255, 255};
  const ColorValue target = dark ? ColorValue{255, 255, 255} : ColorValue{0, 0, 6};
  const float s = dark ? 1.0f : 0.8f;
  ui::PopupStyle style;
  style.shadows = {ui::Shadow{shadow_black(232), 5, 1, 1}, ui::Shadow{shadow_black(242), 14, 2, 3}};
  style.fill = linear(base);
  style.border = linear(mix_colors(base, {0, 0, 0}, 0.14f));
  style.text = linear(mix_colors(base, target, s));
  style.muted_text = linear(mix_colors(base, target, 0.55f * s));
  style.disabled_text = linear(mix_colors(base, target, 0.5f * s));
  style.highlight = linear(mix_colors(base, target, 0.1f * s));
  style.rule = linear(mix_colors(base, target, 0.15f * s));
  style.animation = ui::PopupAnimation::None;
  style.text_size = points * 4 / 3;
  set_metrics(style, {15, 6, 32, 9, 12, 13, 0});
  return style;
}

float kwin_radius_from(std::string_view support_information, const IniMap& breezerc) {
  const auto version = support_field(support_information, "KWin version");
  if (!version) return 0;
  const auto dot = version->find('.');
  if (dot == std::string_view::npos) return 0;
  const std::string_view after = version->substr(dot + 1);
  const auto major = version_number(version->substr(0, dot));
  const auto minor = version_number(after.substr(0, after.find('.')));
  if (!major || !minor) return 0;
  const std::string* rounded = ini_value(breezerc, "Common", "RoundedCorners");
  const bool rounded_off = rounded != nullptr && *rounded == "false";
  // Breeze rounds its frame's corners from KWin 6.5 on.
  if (!((*major == 6 && *minor > 4) || *major >= 7)) return 0;
  if (support_field(support_information, "Plugin") != "org.kde.breeze") return 0;
  if (support_field(support_information, "borderSize") != "0" || rounded_off) return 0;
  const auto spacing = support_field(support_information, "smallSpacing");
  const auto small = spacing ? parse_config_float(*spacing) : std::nullopt;
  return small ? *small * 2.5f : 0;
}

}  // namespace quillmere
