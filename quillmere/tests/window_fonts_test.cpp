// Every page of every section the tests hold opens and draws in a real window, whatever faces the
// system's fonts hand for fallback: under the machine's own configuration, and under one whose fallback
// list puts a Type 1 face, a colour bitmap face and a variable face before any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "draw/picture/picture.hpp"
#include "notebook/notebook.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace window_fonts_test {

using namespace quillmere::testing;

// Installed by scripts/install-deps: fonts-urw-base35 (Type 1), fonts-noto-color-emoji (CBDT bitmap
// strikes), fonts-inter-variable (a variable face).
constexpr const char* kType1 = "/usr/share/fonts/type1/urw-base35";
constexpr const char* kType1Legacy = "/usr/share/fonts/X11/Type1";
constexpr const char* kBitmap = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr const char* kVariable = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

// The titles of a section's pages the notebook library loads; a page it does not load is reported and
// passed over (its verdict is tested with the store library).
std::vector<std::string> page_titles(const std::string& section, const std::string& cache) {
  auto opened = notebook::open_standalone_section(section, cache, std::nullopt, nullptr);
  if (!opened) {
    ADD_FAILURE() << section << ": " << notebook::to_string(opened.error());
    return {};
  }
  auto pages = notebook::list_section_pages(*opened);
  if (!pages) return {};
  std::vector<std::string> titles;
  for (const onestore::PageListEntry& entry : *pages) {
    if (notebook::load_page(*opened, entry.page))
      titles.push_back(entry.title);
    else
      std::cout << section << " / " << entry.title << ": not loaded\n";
  }
  return titles;
}

class WindowFonts : public WindowProgram {
 protected:
  // A configuration whose every pattern asks first for the Type 1, bitmap and variable families, with
  // only the Type 1 copies of the URW faces, so that what no requested face covers comes from them.
  std::string fallback_first_config() {
    std::string conf = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const char* dir : {kType1, kType1Legacy}) conf += "  <dir>" + std::string(dir) + "</dir>\n";
    conf += "  <dir>" + fs::path(kBitmap).parent_path().string() + "</dir>\n";
    conf += "  <dir>" + fs::path(kVariable).parent_path().string() + "</dir>\n";
    conf += "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n";
    conf += "  <cachedir>" + path("fontconfig") + "</cachedir>\n";
    conf += "  <match target=\"pattern\">\n    <edit name=\"family\" mode=\"prepend\" binding=\"strong\">\n";
    for (const char* family : {"Standard Symbols PS", "Nimbus Sans", "Noto Color Emoji", "Inter"})
      conf += "      <string>" + std::string(family) + "</string>\n";
    conf += "    </edit>\n  </match>\n</fontconfig>\n";
    return make_file("fonts.conf", conf);
  }
};

TEST_F(WindowFonts, EveryPageOpensAndDrawsWithAnyFallbackFaces) {
  for (const char* file : {kBitmap, kVariable}) ASSERT_TRUE(fs::exists(file)) << file << " (scripts/install-deps)";
  ASSERT_TRUE(fs::exists(std::string(kType1) + "/StandardSymbolsPS.t1"));
  std::vector<std::string> sections;
  for (const auto& entry : fs::directory_iterator(QUILLMERE_TESTDATA))
    if (entry.path().extension() == ".one") sections.push_back(entry.path().string());
  std::sort(sections.begin(), sections.end());
  ASSERT_FALSE(sections.empty());
  const std::string pinned = fallback_first_config();
  const struct {
    const char* name;
    std::optional<std::string> fontconfig_file;
  } configurations[] = {{"fallback first", pinned}, {"the system's", std::nullopt}};
  int shot = 0;
  int pages = 0;
  for (const auto& configuration : configurations) {
    for (const std::string& original : sections) {
      // A copy, so that nothing the program writes reaches the test data.
      const std::string section = path(fs::path(original).filename().string());
      fs::copy_file(original, section, fs::copy_options::overwrite_existing);
      const std::vector<std::string> titles = page_titles(section, path("cache"));
      pages += static_cast<int>(titles.size());
      for (const std::string& title : titles) {
        SCOPED_TRACE(std::string(configuration.name) + ": " + original + ": " + title);
        const std::string shot_path = path("shot" + std::to_string(++shot));
        const Outcome outcome =
            run({"--page", section, title, "--screenshot", shot_path},
                on_screen({{"FONTCONFIG_FILE", configuration.fontconfig_file}}), std::chrono::seconds(120));
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const draw::testing::Image image = png(shot_path + "-light.png");
        EXPECT_EQ(image.width, 1280u);
        EXPECT_EQ(image.height, 800u);
      }
    }
  }
  EXPECT_GE(pages, 12);  // the sample's six, under each configuration
}

}  // namespace window_fonts_test
}  // namespace
