#include "canvas/layout/fonts.hpp"

#include <array>
#include <atomic>
#include <memory>

#include "canvas/layout/builtin_fonts.hpp"
#include "canvas/layout/font_tables.hpp"

namespace canvas {
namespace fonts_detail {

struct Substitution {
  std::string_view substitute;
  std::string_view family;
};
constexpr std::array<Substitution, 4> kSubstitutions = {{
    {"Carlito", "Calibri"},
    {"Arimo", "Arial"},
    {"Tinos", "Times New Roman"},
    {"Cousine", "Courier New"},
}};

std::atomic<std::uint64_t> next_identity{0};

bool arimo_metrics_usable(const font_tables::FontTables& tables) {
  const auto upem = font_tables::units_per_em(tables);
  return upem && *upem != 0 && tables.hhea.size() >= 36 && font_tables::read_s16(tables.hhea, 4) > 0 &&
         font_tables::read_s16(tables.hhea, 6) <= 0;
}

void remove_entry(CanvasFonts& fonts, const std::string& family) {
  const auto entry = fonts.substitutes.find(family);
  std::set<std::uint64_t> gone;
  for (const RegisteredFace& face : entry->second.faces) gone.insert(face.identity);
  fonts.substitutes.erase(entry);
  for (std::uint64_t identity : gone) fonts.hhea_faces.erase(identity);
  std::erase_if(fonts.registrations, [&](const CanvasFonts::Registration& r) {
    if (!gone.contains(r.data.identity)) return false;
    ui::ui_unregister_font(fonts.text, r.data.bytes.bytes());
    return true;
  });
  for (auto it = fonts.identities.begin(); it != fonts.identities.end();) {
    it = gone.contains(it->second) ? fonts.identities.erase(it) : std::next(it);
  }
  fonts.face_metrics.clear();
}

}  // namespace fonts_detail

CanvasFonts::CanvasFonts() : text(ui::new_text_context()), system_has(system_has_family) {}

CanvasFontData new_font_data(ui::FontView bytes) {
  return {std::move(bytes), fonts_detail::next_identity.fetch_add(1, std::memory_order_relaxed) + 1};
}

bool system_has_family(std::string_view family) { return ui::system_has_font_family(family); }

bool context_has_family(CanvasFonts& fonts, std::string_view family) {
  if (const auto known = fonts.system_families.find(family); known != fonts.system_families.end()) return known->second;
  const bool present = fonts.system_has && fonts.system_has(family);
  fonts.system_families.emplace(std::string(family), present);
  return present;
}

std::expected<std::string, LayoutError> register_substitute_face(CanvasFonts& fonts, const CanvasFontData& data,
                                                                 bool built_in) {
  const std::span<const std::uint8_t> bytes = data.bytes.bytes();
  const auto tables = font_tables::read_tables(bytes, 0);
  if (!tables) return std::unexpected(LayoutError::UnsupportedSubstituteFont);
  const auto name = font_tables::family_name(*tables);
  if (!name) return std::unexpected(LayoutError::UnsupportedSubstituteFont);
  const fonts_detail::Substitution* substitution = nullptr;
  for (const auto& s : fonts_detail::kSubstitutions) {
    if (s.substitute == *name) substitution = &s;
  }
  if (substitution == nullptr) return std::unexpected(LayoutError::UnsupportedSubstituteFont);
  const bool hhea = substitution->substitute == "Arimo";
  if (hhea && !fonts_detail::arimo_metrics_usable(*tables)) return std::unexpected(LayoutError::InvalidFontMetrics);
  const std::string family(substitution->family);

  if (const auto entry = fonts.substitutes.find(family);
      !built_in && entry != fonts.substitutes.end() && entry->second.built_in) {
    fonts_detail::remove_entry(fonts, family);
  }
  if (!ui::ui_register_font(fonts.text, data.bytes, family)) {
    return std::unexpected(LayoutError::UnsupportedSubstituteFont);
  }
  fonts.registrations.push_back({data, family});
  fonts.face_metrics.clear();
  fonts.identities[bytes.data()] = data.identity;
  if (hhea) fonts.hhea_faces.insert(data.identity);

  auto [entry, made] = fonts.substitutes.try_emplace(family);
  if (made) {
    entry->second.substitute = std::string(substitution->substitute);
    entry->second.built_in = built_in;
  }
  const std::uint32_t faces = font_tables::face_count(bytes);
  for (std::uint32_t index = 0; index < faces; ++index) {
    RegisteredFace face{.family = family, .face_index = index, .identity = data.identity};
    if (const auto face_tables = font_tables::read_tables(bytes, index); face_tables && face_tables->os2.size() >= 64) {
      face.weight = font_tables::read_u16(face_tables->os2, 4);
      face.width = font_tables::read_u16(face_tables->os2, 6);
      face.italic = (font_tables::read_u16(face_tables->os2, 62) & 1) != 0;
    }
    entry->second.faces.push_back(face);
  }
  return family;
}

std::expected<std::string, LayoutError> register_substitute_font(CanvasFonts& fonts, ui::FontBytes bytes) {
  return register_substitute_face(fonts, new_font_data(std::move(bytes)), false);
}

CanvasFonts register_font_substitutes(const SystemFamilies& system_has) {
  CanvasFonts fonts;
  fonts.system_has = system_has;
  // Arimo's faces end every list of faces, so that text shows (as missing-glyph boxes at worst) on a
  // system none of whose fonts serves.
  for (const BuiltInFace& face : built_in_faces()) {
    if (face.family != "Arimo") continue;
    if (!ui::ui_register_last_resort_font(fonts.text, ui::FontView::lifelong(face.bytes))) {
      onestore::end_on_broken("canvas fonts", "the registration of the built-in last resort failed");
    }
  }
  for (const auto& substitution : fonts_detail::kSubstitutions) {
    if (system_has(substitution.family)) continue;
    for (const BuiltInFace& face : built_in_faces()) {
      if (face.family != substitution.substitute) continue;
      // The built-in faces live in the program's read-only data: the collection views them in place.
      if (!register_substitute_face(fonts, new_font_data(ui::FontView::lifelong(face.bytes)), true)) {
        onestore::end_on_broken("canvas fonts", "the registration of the built-in substitutes failed");
      }
    }
  }
  return fonts;
}

CanvasFonts register_font_substitutes() { return register_font_substitutes(system_has_family); }

const SubstituteEntry* find_font_substitute(const CanvasFonts& fonts, std::string_view family) {
  const auto entry = fonts.substitutes.find(std::string(family));
  return entry == fonts.substitutes.end() ? nullptr : &entry->second;
}

}  // namespace canvas
