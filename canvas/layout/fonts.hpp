// The canvas's fonts: one context per canvas holding the toolkit's text context (font collection,
// loaded font files, shaping scratch state and its cache of shaped texts), the faces whose line metrics
// come from their hhea table, and the substitutes: metric-compatible open faces registered under the
// names of four families notebook pages often name and Linux systems rarely have.
//
//   substitute family in the file   registered under   condition
//   "Carlito"                       "Calibri"
//   "Arimo"                         "Arial"             head and hhea whole, unitsPerEm not 0, ascender
//                                                       above 0, descender not above 0; measured by hhea
//   "Tinos"                         "Times New Roman"
//   "Cousine"                       "Courier New"
//
// At start-up each of the four families the system lacks gets the program's built-in faces of its
// substitute; a user's file (--substitute-font) of a family replaces the built-in faces of that family,
// and further files of the same family join it (the built-in faces leave the collection). The family
// is the file's name table's id 16, else id 1, compared byte for byte.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/layout/errors.hpp"
#include "ui/text/text.hpp"

namespace canvas {

// One face the collection holds for a substitute.
struct RegisteredFace {
  std::string family;  // the collection's family the face is registered under
  std::uint32_t face_index = 0;
  std::uint16_t width = 5;  // OS/2 usWidthClass; 5 normal
  std::uint16_t weight = 400;
  bool italic = false;
  std::uint64_t identity = 0;  // of its font data
  friend bool operator==(const RegisteredFace&, const RegisteredFace&) = default;
};

struct SubstituteEntry {
  std::vector<RegisteredFace> faces;
  std::string substitute;  // "Carlito", "Arimo", "Tinos" or "Cousine"
  bool built_in = false;
};

// Font bytes handed to the collection with the identity a process-wide counter gave them: a user's
// file owned, a built-in face viewed where the program holds it.
struct CanvasFontData {
  ui::FontView bytes;
  std::uint64_t identity = 0;
};
CanvasFontData new_font_data(ui::FontView bytes);

// Whether the system's fonts (fontconfig, asked through the toolkit) hold a family of this name.
using SystemFamilies = std::function<bool(std::string_view family)>;

namespace fonts_detail {
// Vertical metrics of one face in font units, read once per face and kept.
struct FaceMetrics {
  bool readable = false;
  bool colour = false;
  std::uint8_t rule = 4;  // the first rule of the canvas's run metrics that applies: 1 to 4
  float ascent_units = 0;
  float descent_units = 0;
  float units_per_em = 0;
};
}  // namespace fonts_detail

class CanvasFonts {
 public:
  CanvasFonts();
  CanvasFonts(CanvasFonts&&) noexcept = default;
  CanvasFonts& operator=(CanvasFonts&&) noexcept = default;
  CanvasFonts(const CanvasFonts&) = delete;
  CanvasFonts& operator=(const CanvasFonts&) = delete;

  ui::TextContext text;
  // Asks whether the system has a family; made once with the context.
  SystemFamilies system_has;
  std::optional<bool> has_cambria_math;  // asked on first need
  // The answers of `system_has` so far, by family: asked once each, not once per layout.
  std::map<std::string, bool, std::less<>> system_families;
  std::set<std::uint64_t> hhea_faces;    // identities of font data measured by hhea
  std::map<std::string, SubstituteEntry> substitutes;

  // Every font data registered with the collection, in order, with the family it went under.
  struct Registration {
    CanvasFontData data;
    std::string family;
  };
  std::vector<Registration> registrations;

  // The styled-text cache of the text context is kept by generation: a generation is this many
  // layouts (probes included), and a shaped item not used in this generation or the one before is let
  // go.
  static constexpr std::uint64_t kLayoutsPerGeneration = 4096;
  std::uint64_t layouts = 0;
  std::uint64_t generation = 0;

  // Metrics of the faces met so far, by the identity of the shaping layer's font data and the face
  // index; emptied when the hhea set changes.
  std::map<std::pair<std::uint64_t, std::uint32_t>, fonts_detail::FaceMetrics> face_metrics;
  // Identities of registered font data by the address of their bytes.
  std::unordered_map<const std::uint8_t*, std::uint64_t> identities;
};

bool system_has_family(std::string_view family);
// `fonts.system_has(family)`, asked once per family and context.
bool context_has_family(CanvasFonts& fonts, std::string_view family);

// A new context with the built-in faces of every family the system lacks.
CanvasFonts register_font_substitutes();
CanvasFonts register_font_substitutes(const SystemFamilies& system_has);

// Registers one substitute face; the result is the family it went under ("Calibri", "Arial",
// "Times New Roman" or "Courier New"). UnsupportedSubstituteFont for bytes that hold no font, a face
// without a family name or a family other than the four; InvalidFontMetrics for an Arimo face without
// usable head and hhea tables. Only the replacing of built-in faces happens before a later failure.
[[nodiscard]] std::expected<std::string, LayoutError> register_substitute_face(CanvasFonts& fonts,
                                                                               const CanvasFontData& data,
                                                                               bool built_in);
// A user's file: as register_substitute_face, not built in.
[[nodiscard]] std::expected<std::string, LayoutError> register_substitute_font(CanvasFonts& fonts, ui::FontBytes bytes);

// The entry of exactly that name (case-sensitive), or null.
const SubstituteEntry* find_font_substitute(const CanvasFonts& fonts, std::string_view family);

}  // namespace canvas
