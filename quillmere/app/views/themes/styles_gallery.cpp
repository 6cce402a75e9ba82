// The ribbon's Styles gallery and the preview text the gallery and the Theme dialog draw styles with.
#include <algorithm>
#include <array>
#include <string>

#include "canvas/canvas.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "quillmere/app/services/themes/themes.hpp"

namespace quillmere {

namespace styles_gallery_detail {

constexpr std::array<std::string_view, 3> kScopeTexts = {"This Page\u2026", "This Section\u2026", "This Notebook\u2026"};

// A "#RRGGBB" text as a stored colour (0xBBGGRR); none for anything else.
std::optional<std::uint32_t> six_digit_colour(const std::optional<std::string>& text) {
  if (!text || text->size() != 7 || (*text)[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const char c = (*text)[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
  }
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

}  // namespace styles_gallery_detail

using namespace styles_gallery_detail;

float style_preview_size(const notebook::ThemeStyle& style, float largest) {
  return std::clamp(style.size * 1.2f, 10.0f, std::max(largest, 10.0f));
}

void style_preview_text(ui::UiContext& ctx, std::string_view key, std::string_view text,
                        const notebook::ThemeStyle& style, float largest) {
  ui::NodeStyle s;
  s.width = ui::SizeSpec::fill(1, 0);
  s.height = ui::SizeSpec::content();
  s.text = text;
  s.font_size = style_preview_size(style, largest);
  s.font_family = style.font;
  s.bold = style.bold ? 1 : 0;
  s.italic = style.italic ? 1 : 0;
  s.wrap = ui::WrapMode::Ellipsize;
  // Dark text stays readable on a dark window: the colour's lightness mirrored to the window's side.
  if (const std::optional<std::uint32_t> colour = six_digit_colour(style.color))
    s.text_color = canvas::contrast_color(ctx.theme.background, colorref_to_rgba(*colour));
  (void)ui::ui_leaf(ctx, ui::IdKey::of(key), s);
}

std::optional<Command> styles_gallery(ui::UiContext& ctx, ui::Id popup, const ui::Placement& placement,
                                      const notebook::Theme& theme, std::optional<std::string_view> current_style) {
  if (!ui::ui_popup_is_open(ctx, popup)) return std::nullopt;
  const GalleryGroup groups[] = {{theme.name, notebook::kStyleSlotCount, 1, 240, 34}, {"Theme", 3, 1, 240, 24}};
  std::vector<std::size_t> marked;
  if (current_style) {
    for (std::size_t i = 0; i < notebook::kStyleSlotCount; ++i)
      if (notebook::kStyleSlots[i].key == *current_style) marked.push_back(i);
  }
  const std::optional<std::size_t> chosen =
      gallery_popup(ctx, popup, placement, groups, marked, [&](ui::UiContext& c, std::size_t item) {
        if (item >= notebook::kStyleSlotCount) {
          ui::NodeStyle s;
          s.width = ui::SizeSpec::fill();
          s.height = ui::SizeSpec::fill();
          s.text = kScopeTexts[item - notebook::kStyleSlotCount];
          (void)ui::ui_leaf(c, ui::IdKey::of("scope"), s);
          return;
        }
        const notebook::StyleSlot& slot = notebook::kStyleSlots[item];
        const auto style = theme.styles.find(std::string(slot.key));
        if (style == theme.styles.end()) return;
        style_preview_text(c, "preview", slot.label, style->second, 24);
      });
  if (!chosen) return std::nullopt;
  if (*chosen < notebook::kStyleSlotCount) return Command::style(*chosen);
  return Command::theme(static_cast<ThemeScope>(*chosen - notebook::kStyleSlotCount));
}

}  // namespace quillmere
