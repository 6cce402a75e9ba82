#include "quillmere/desktop/kde_config.hpp"

#include <fstream>
#include <iterator>

#include "draw/draw.hpp"
#include "quillmere/desktop/file_texts.hpp"

namespace quillmere {

namespace kde_config_detail {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// "Key[$e]" → "Key"; "Name[de]" stays.
std::string_view drop_markers(std::string_view key) {
  while (key.size() >= 4 && key.back() == ']') {
    const auto open = key.rfind("[$");
    if (open == std::string_view::npos) break;
    key = trim(key.substr(0, open));
  }
  return key;
}

const std::string* find(const KdeConfig& config, std::string_view group, std::string_view key) {
  const auto g = config.find(group);
  if (g == config.end()) return nullptr;
  const auto k = g->second.find(key);
  return k == g->second.end() ? nullptr : &k->second;
}

std::optional<draw::LinearRgba> color(const KdeConfig& config, std::string_view group, std::string_view key) {
  const std::string* value = find(config, group, key);
  if (value == nullptr) return std::nullopt;
  return parse_kde_color(*value);
}

bool mode_fits(const KdeConfig& globals, bool dark) {
  const auto scheme_dark = kde_scheme_is_dark(globals);
  return !scheme_dark || *scheme_dark == dark;
}

}  // namespace kde_config_detail

KdeConfig parse_kde_config(std::string_view text) {
  using namespace kde_config_detail;
  KdeConfig config;
  std::string group;
  bool bad_group = false;  // the keys under an unclosed "[" line belong to no group read here
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      bad_group = line.back() != ']';
      if (!bad_group) group = std::string(line.substr(1, line.size() - 2));
      continue;
    }
    const auto equals = line.find('=');
    if (bad_group || equals == std::string_view::npos) continue;
    const std::string_view key = drop_markers(trim(line.substr(0, equals)));
    if (key.empty()) continue;
    config[group].insert_or_assign(std::string(key), std::string(trim(line.substr(equals + 1))));
  }
  return config;
}

std::optional<draw::LinearRgba> parse_kde_color(std::string_view value) {
  const std::optional<ColorValue> colour = parse_color_value(value);
  if (!colour) return std::nullopt;
  return draw::srgb8_to_linear(colour->red, colour->green, colour->blue);
}

std::optional<std::filesystem::path> user_config_file(const EnvLookup& env, std::string_view name) {
  if (const auto config = env("XDG_CONFIG_HOME"); config && !config->empty() && config->front() == '/')
    return std::filesystem::path(*config) / name;
  if (const auto home = env("HOME"); home && !home->empty()) return std::filesystem::path(*home) / ".config" / name;
  return std::nullopt;
}

KdeConfig read_kde_config(const std::filesystem::path& path) {
  std::error_code error;
  // A configuration file is a few kilobytes; anything far larger is not one.
  if (!std::filesystem::is_regular_file(path, error)) return {};
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > (1u << 20)) return {};
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) return {};
  return parse_kde_config(text);
}

std::optional<bool> kde_scheme_is_dark(const KdeConfig& globals) {
  const auto window = kde_config_detail::color(globals, "Colors:Window", "BackgroundNormal");
  if (!window) return std::nullopt;
  // Relative luminance below that of middle grey (CIE L* 50).
  const float luminance = 0.2126f * window->r + 0.7152f * window->g + 0.0722f * window->b;
  return luminance < 0.184f;
}

std::optional<TitlebarColors> titlebar_colors_from(const KdeConfig& globals, bool dark) {
  using kde_config_detail::color;
  if (!kde_config_detail::mode_fits(globals, dark)) return std::nullopt;
  const auto active = color(globals, "WM", "activeBackground");
  const auto inactive = color(globals, "WM", "inactiveBackground");
  if (!active || !inactive) return std::nullopt;
  return TitlebarColors{*active, *inactive};
}

std::optional<DesktopPalette> palette_from(const KdeConfig& globals, bool dark) {
  using kde_config_detail::color;
  if (!kde_config_detail::mode_fits(globals, dark)) return std::nullopt;
  const auto window = color(globals, "Colors:Window", "BackgroundNormal");
  const auto window_text = color(globals, "Colors:Window", "ForegroundNormal");
  const auto view = color(globals, "Colors:View", "BackgroundNormal");
  const auto view_text = color(globals, "Colors:View", "ForegroundNormal");
  const auto focus = color(globals, "Colors:View", "DecorationFocus");
  const auto hover = color(globals, "Colors:View", "DecorationHover");
  if (!window || !window_text || !view || !view_text || !focus || !hover) return std::nullopt;
  return DesktopPalette{*window, *window_text, *view, *view_text, *focus, *hover};
}

std::optional<float> border_size_width(std::string_view name) {
  // The default decoration's widths: multiples of its small spacing of 2 pixels.
  struct Size {
    std::string_view name;
    float width;
  };
  static constexpr std::array<Size, 9> kSizes = {{{"None", 0},
                                                  {"NoSides", 0},
                                                  {"Tiny", 2},
                                                  {"Normal", 4},
                                                  {"Large", 6},
                                                  {"VeryLarge", 8},
                                                  {"Huge", 10},
                                                  {"VeryHuge", 12},
                                                  {"Oversized", 20}}};
  for (const Size& size : kSizes)
    if (size.name == name) return size.width;
  return std::nullopt;
}

}  // namespace quillmere
