#include "canvas/layout/contrast.hpp"

#include <mutex>

#include "canvas/document/note_tags.hpp"

namespace canvas {
namespace contrast_detail {

constexpr std::uint16_t kTagShapes = 100;

// The colours of the built-in tag pictures, by shape.
constexpr const char* kPalette[] = {"#3f78c9", "#d9452b", "#2f9a4a", "#e6a700", "#8a4fbf", "#d86d1f"};

std::string svg(const std::string& body) {
  return R"x(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)x" + body + "</svg>";
}

// The normal and the ticked picture of one shape: check boxes are boxes in their colour that fill with
// a white tick; the others are stars, flags, dots, diamonds and exclamation marks in their colour, which
// a tick greys out.
// A circle as two arcs, the icon format's paths having no circle element.
std::string circle(float cx, float cy, float r) {
  const auto n = [](float v) { return std::to_string(v); };
  return "M" + n(cx - r) + " " + n(cy) + "A" + n(r) + " " + n(r) + " 0 1 0 " + n(cx + r) + " " + n(cy) + "A" + n(r) +
         " " + n(r) + " 0 1 0 " + n(cx - r) + " " + n(cy) + "Z";
}

// One shape's outline path in its colour, at the given fill opacity.
std::string shape_body(std::uint16_t shape, const std::string& colour, const std::string& opacity) {
  const std::string paint = R"x(" fill=")x" + colour + R"x(" fill-opacity=")x" + opacity +
                            R"x(" stroke="#000000" stroke-opacity="0.25" stroke-width="0.6"/>)x";
  switch (shape == 13 ? 0 : shape % 5) {
    case 0:
      return R"x(<path d="M8 1L10 6H15L11 9.2L12.6 14.6L8 11.4L3.4 14.6L5 9.2L1 6H6Z)x" + paint;
    case 1:
      return R"x(<path d="M4 1.5V14.5" stroke="#5a5a5a" stroke-width="1.2"/><path d="M4.6 2H13L10.8 5.2L13 8.4H4.6Z)x" +
             paint;
    case 2:
      return R"x(<path d=")x" + circle(8, 8, 5.5f) + paint;
    case 3:
      return R"x(<path d="M8 1.5L14.5 8L8 14.5L1.5 8Z)x" + paint;
    default:
      return R"x(<path d=")x" + circle(8, 8, 6.5f) + paint +
             R"x(<path d="M8 3.8V9" stroke="#ffffff" stroke-width="1.8"/><path d=")x" + circle(8, 11.6f, 1.1f) +
             R"x(" fill="#ffffff"/>)x";
  }
}

// The normal and the ticked picture of one shape: check boxes are boxes in their colour that fill with
// a white tick; the other shapes (stars, flags, dots, diamonds, exclamation marks) fade under a green
// tick.
std::pair<std::string, std::string> shape_pictures(std::uint16_t shape) {
  const std::string colour = kPalette[shape % std::size(kPalette)];
  if (is_checkbox_shape(shape)) {
    const std::string box = R"x(<path d="M2.5 2.5H13.5V13.5H2.5Z" fill="#ffffff" stroke=")x" + colour +
                            R"x(" stroke-width="1.2"/>)x";
    const std::string ticked = R"x(<path d="M2 2H14V14H2Z" fill=")x" + colour +
                               R"x("/><path d="M4.3 8.2L7 10.9L11.9 4.8" fill="none" stroke="#ffffff" stroke-width="1.8"/>)x";
    return {svg(box), svg(ticked)};
  }
  const std::string tick = R"x(<path d="M3.8 8.4L6.8 11.2L12.4 4.6" fill="none" stroke="#2f7d32" stroke-width="2.2"/>)x";
  return {svg(shape_body(shape, colour, "1")), svg(shape_body(shape, colour, "0.4") + tick)};
}

struct ArtTable {
  std::vector<std::vector<std::string>> normal;
  std::vector<std::vector<std::string>> ticked;
  std::vector<std::string> generic;
};

const ArtTable& art_table() {
  static std::once_flag once;
  static ArtTable table;
  std::call_once(once, [] {
    for (std::uint16_t shape = 0; shape < kTagShapes; ++shape) {
      auto [normal, ticked] = shape_pictures(shape);
      table.normal.push_back({std::move(normal)});
      table.ticked.push_back({std::move(ticked)});
    }
    table.generic = {svg(
        R"x(<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#8fb4e3"/>)x"
        R"x(<stop offset="1" stop-color="#5b87c4"/></linearGradient></defs>)x"
        R"x(<path d="M1.5 3.5H10.5L14.5 8L10.5 12.5H1.5Z" fill="url(#g)" stroke="#40689e" stroke-width="1"/>)x"
        R"x(<path d=")x" + circle(10, 8, 1.2f) + R"x(" fill="#ffffff"/>)x")};
  });
  return table;
}

}  // namespace contrast_detail

draw::LinearRgba theme_tint(draw::LinearRgba c, const ThemeColors& theme) {
  const float t = 1 - (c.r + c.g + c.b) / 3;
  return {c.r * theme.page.r + t * theme.ink.r, c.g * theme.page.g + t * theme.ink.g,
          c.b * theme.page.b + t * theme.ink.b, c.a};
}

draw::LinearRgba colorref_to_linear(std::uint32_t colorref) {
  return draw::srgb8_to_linear(draw::packed_red(colorref), draw::packed_green(colorref), draw::packed_blue(colorref));
}

draw::LinearRgba contrast_color(draw::LinearRgba reference, draw::LinearRgba colour) {
  const draw::OkLab lab = draw::linear_srgb_to_oklab(colour.r, colour.g, colour.b);
  const draw::OkLab back = draw::linear_srgb_to_oklab(reference.r, reference.g, reference.b);
  const float d = 1 - lab.l;
  const float l = back.l < 0.5f ? back.l + d : back.l - d;
  const draw::LinearRgb out = draw::oklab_to_linear_srgb(l, lab.a, lab.b);
  return {out.r, out.g, out.b, colour.a};
}

draw::LinearRgba rule_line_color(std::uint32_t colorref, draw::LinearRgba background) {
  draw::LinearRgba line = contrast_color(background, colorref_to_linear(colorref));
  line.a = 1;
  return line;
}

ThemeColors contrast_theme_colors(const ThemeColors& theme, std::optional<std::uint32_t> page_color) {
  if (!page_color) return theme;
  return {contrast_color(theme.page, colorref_to_linear(*page_color)), theme.ink};
}

std::array<PenPreset, 15> default_pens(draw::LinearRgb accent) {
  const float hue = draw::linear_to_hue(accent.r, accent.g, accent.b);
  const draw::EncodedRgb pen = draw::hsl_to_encoded(hue, 0.6f, 0.45f);
  const std::uint32_t accent_pen = std::uint32_t{draw::round8(pen.r)} | std::uint32_t{draw::round8(pen.g)} << 8 |
                                   std::uint32_t{draw::round8(pen.b)} << 16;
  constexpr std::uint32_t red = 0x241CED, blue = 0xBB6531, green = 0x367D17, grey = 0x808080;
  return {{{accent_pen, 35, false},
           {std::nullopt, 35, false},
           {red, 35, false},
           {blue, 35, false},
           {green, 35, false},
           {grey, 35, false},
           {0x00FFFF, 70, true},
           {0xFFFF00, 70, true},
           {std::nullopt, 50, false},
           {red, 50, false},
           {blue, 50, false},
           {green, 50, false},
           {grey, 50, false},
           {0x00FF00, 70, true},
           {0xFF00FF, 70, true}}};
}

const std::vector<std::string>& tag_art(std::uint32_t code) {
  const contrast_detail::ArtTable& table = contrast_detail::art_table();
  const std::uint32_t shape = code >> 16;
  if (shape >= table.normal.size()) return table.generic;
  const bool ticked = (code & kTagCodeTicked) && !(code & kTagCodeBuiltIn);
  return ticked ? table.ticked[shape] : table.normal[shape];
}

std::size_t tag_art_shapes() { return contrast_detail::kTagShapes; }

const std::vector<std::string>& tag_art_for(std::span<const CustomTagArt> custom, std::string_view label,
                                            std::uint32_t code) {
  if ((code & 0xFF) != kTagCodeBuiltIn) {
    const std::uint32_t shape = code >> 16;
    for (const CustomTagArt& art : custom) {
      if (art.shape == shape && art.label == label) return (code & kTagCodeTicked) ? art.completed : art.normal;
    }
  }
  return tag_art(code);
}

}  // namespace canvas
