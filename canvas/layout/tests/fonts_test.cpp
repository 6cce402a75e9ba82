#include "canvas/layout/fonts.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "canvas/layout/builtin_fonts.hpp"
#include "canvas/layout/font_tables.hpp"
#include "canvas/layout/tests/layout_fixture.hpp"

namespace {
namespace fonts_test {

using canvas::CanvasFonts;
using canvas::LayoutError;

ui::FontBytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
}

ui::FontBytes built_in(std::string_view family, std::string_view style) {
  for (const auto& face : canvas::built_in_faces()) {
    if (face.family == family && face.style == style) {
      return std::make_shared<const std::vector<std::uint8_t>>(face.bytes.begin(), face.bytes.end());
    }
  }
  ADD_FAILURE() << family << " " << style;
  return std::make_shared<const std::vector<std::uint8_t>>();
}

// Only the families named are on the system.
canvas::SystemFamilies system_with(std::vector<std::string> families) {
  return [families](std::string_view family) {
    return std::find(families.begin(), families.end(), family) != families.end();
  };
}

TEST(BuiltInFaces, AreSixteenFacesOfTheFourSubstitutesNamedInTheirFiles) {
  const auto faces = canvas::built_in_faces();
  ASSERT_EQ(faces.size(), 16u);
  const char* families[] = {"Carlito", "Arimo", "Tinos", "Cousine"};
  const char* styles[] = {"Regular", "Bold", "Italic", "Bold Italic"};
  for (std::size_t i = 0; i < faces.size(); ++i) {
    EXPECT_EQ(faces[i].family, families[i / 4]);
    EXPECT_EQ(faces[i].style, styles[i % 4]);
    const auto tables = canvas::font_tables::read_tables(faces[i].bytes);
    ASSERT_TRUE(tables) << faces[i].family << " " << faces[i].style;
    EXPECT_EQ(canvas::font_tables::family_name(*tables), faces[i].family);
    EXPECT_GT(faces[i].bytes.size(), 200'000u);
  }
}

TEST(FontSubstitutes, EveryMissingFamilyGetsTheBuiltInFacesOfItsSubstitute) {
  const CanvasFonts& fonts = canvas::testing::shared_fonts();
  const struct {
    const char* family;
    const char* substitute;
  } cases[] = {{"Calibri", "Carlito"}, {"Arial", "Arimo"}, {"Times New Roman", "Tinos"}, {"Courier New", "Cousine"}};
  for (const auto& c : cases) {
    const canvas::SubstituteEntry* entry = canvas::find_font_substitute(fonts, c.family);
    ASSERT_NE(entry, nullptr) << c.family;
    EXPECT_EQ(entry->substitute, c.substitute);
    EXPECT_TRUE(entry->built_in);
    ASSERT_EQ(entry->faces.size(), 4u);
    EXPECT_EQ(entry->faces[0].weight, 400);
    EXPECT_FALSE(entry->faces[0].italic);
    EXPECT_EQ(entry->faces[3].weight, 700);
    EXPECT_TRUE(entry->faces[3].italic);
    for (const auto& face : entry->faces) EXPECT_EQ(face.family, c.family);
  }
  EXPECT_EQ(canvas::find_font_substitute(fonts, "calibri"), nullptr);
  EXPECT_EQ(canvas::find_font_substitute(fonts, "Carlito"), nullptr);
  // Only the Arimo faces are measured by hhea.
  EXPECT_EQ(fonts.hhea_faces.size(), 4u);
  for (const auto& face : canvas::find_font_substitute(fonts, "Arial")->faces) {
    EXPECT_TRUE(fonts.hhea_faces.contains(face.identity));
  }
}

TEST(FontSubstitutes, AFamilyTheSystemHasGetsNoEntry) {
  const CanvasFonts fonts =
      canvas::register_font_substitutes(system_with({"Calibri", "Times New Roman", "Courier New"}));
  EXPECT_EQ(canvas::find_font_substitute(fonts, "Calibri"), nullptr);
  ASSERT_NE(canvas::find_font_substitute(fonts, "Arial"), nullptr);
  EXPECT_EQ(fonts.substitutes.size(), 1u);
}

TEST(FontSubstitutes, TheSystemsFamiliesAreAskedOfFontconfig) {
  // The pinned setup of the tests has Noto and DejaVu, and none of the four.
  EXPECT_TRUE(canvas::system_has_family("DejaVu Sans"));
  EXPECT_FALSE(canvas::system_has_family("Calibri"));
  EXPECT_FALSE(canvas::system_has_family("Arial"));
}

TEST(FontSubstitutes, AUserFileReplacesTheBuiltInFacesOfItsFamilyAndLaterFilesJoinIt) {
  CanvasFonts fonts = canvas::register_font_substitutes(system_with({}));
  const auto bold = canvas::register_substitute_font(fonts, built_in("Carlito", "Bold"));
  ASSERT_TRUE(bold);
  EXPECT_EQ(*bold, "Calibri");
  const canvas::SubstituteEntry* entry = canvas::find_font_substitute(fonts, "Calibri");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->built_in);
  ASSERT_EQ(entry->faces.size(), 1u);
  EXPECT_EQ(entry->faces[0].weight, 700);
  ASSERT_TRUE(canvas::register_substitute_font(fonts, built_in("Carlito", "Italic")));
  entry = canvas::find_font_substitute(fonts, "Calibri");
  ASSERT_EQ(entry->faces.size(), 2u);
  EXPECT_TRUE(entry->faces[1].italic);
  // The other families keep their built-in faces; the collection holds 12 + 2 files.
  EXPECT_TRUE(canvas::find_font_substitute(fonts, "Arial")->built_in);
  EXPECT_EQ(fonts.registrations.size(), 14u);

  // A user's Arimo joins the hhea set in place of the built-in ones.
  ASSERT_TRUE(canvas::register_substitute_font(fonts, built_in("Arimo", "Regular")));
  EXPECT_EQ(fonts.hhea_faces.size(), 1u);
  EXPECT_TRUE(fonts.hhea_faces.contains(canvas::find_font_substitute(fonts, "Arial")->faces[0].identity));
}

TEST(FontSubstitutes, FilesOfOtherFamiliesAndOtherDataAreRefusedAndChangeNothing) {
  CanvasFonts fonts = canvas::register_font_substitutes(system_with({}));
  const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '\n'};
  const struct {
    const char* name;
    ui::FontBytes bytes;
  } cases[] = {
      {"another family", read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")},
      {"a text file", std::make_shared<const std::vector<std::uint8_t>>(text)},
      {"nothing", std::make_shared<const std::vector<std::uint8_t>>()},
  };
  for (const auto& c : cases) {
    const auto registered = canvas::register_substitute_font(fonts, c.bytes);
    ASSERT_FALSE(registered) << c.name;
    EXPECT_EQ(registered.error(), LayoutError::UnsupportedSubstituteFont) << c.name;
    EXPECT_EQ(canvas::display_text(registered.error()), "Choose an Arimo, Carlito, Tinos or Cousine font file.");
  }
  EXPECT_EQ(fonts.registrations.size(), 16u);
  EXPECT_TRUE(canvas::find_font_substitute(fonts, "Calibri")->built_in);
}

TEST(FontSubstitutes, AnArimoFileWithoutUsableLineMetricsIsRefused) {
  CanvasFonts fonts = canvas::register_font_substitutes(system_with({}));
  const struct {
    const char* name;
    std::size_t field;  // in hhea
    std::int16_t value;
  } cases[] = {{"ascender 0", 4, 0}, {"descender above 0", 6, 10}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = *built_in("Arimo", "Regular");
    const auto tables = canvas::font_tables::read_tables(bytes);
    ASSERT_TRUE(tables);
    const std::size_t at = static_cast<std::size_t>(tables->hhea.data() - bytes.data()) + c.field;
    bytes[at] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(c.value) >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(c.value);
    const auto registered =
        canvas::register_substitute_font(fonts, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
    ASSERT_FALSE(registered) << c.name;
    EXPECT_EQ(registered.error(), LayoutError::InvalidFontMetrics) << c.name;
  }
  // Refused before anything changed: the built-in Arimo faces stay.
  EXPECT_TRUE(canvas::find_font_substitute(fonts, "Arial")->built_in);
  EXPECT_EQ(fonts.hhea_faces.size(), 4u);
}

}  // namespace fonts_test
}  // namespace
