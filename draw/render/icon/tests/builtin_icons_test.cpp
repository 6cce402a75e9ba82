// The program's own icons: each one draws at the sizes the interface asks for, stays inside its box,
// takes the caller's colour where the theme needs it, and differs from every other. The whole set is
// also held against two contact sheets, one per theme, that were looked at when they were accepted;
// run with QUILLMERE_WRITE_REFERENCES=1 to write them again (then look at both before committing).
#include "draw/render/icon/builtin_icons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/render/icon/icon.hpp"
#include "draw/render/icon/tests/reference_picture.hpp"

namespace draw {
namespace {
namespace builtin_icons_test {

struct NamedIcon {
  std::string_view name;
  std::string_view text;
};

// In the order of the contact sheets.
const std::vector<NamedIcon>& all_icons() {
  static const std::vector<NamedIcon> table = {
      {"ToDoBox", icons::kToDoBox},
      {"CheckMark", icons::kCheckMark},
      {"Star", icons::kStar},
      {"Undo", icons::kUndo},
      {"Redo", icons::kRedo},
      {"Cut", icons::kCut},
      {"Copy", icons::kCopy},
      {"Paste", icons::kPaste},
      {"FormatPainter", icons::kFormatPainter},
      {"Spelling", icons::kSpelling},
      {"ClearFormatting", icons::kClearFormatting},
      {"Back", icons::kBack},
      {"Forward", icons::kForward},
      {"BackArrow", icons::kBackArrow},
      {"ZoomIn", icons::kZoomIn},
      {"ZoomOut", icons::kZoomOut},
      {"Search", icons::kSearch},
      {"View", icons::kView},
      {"PageColor", icons::kPageColor},
      {"Insert", icons::kInsert},
      {"Table", icons::kTable},
      {"Picture", icons::kPicture},
      {"ScreenClipping", icons::kScreenClipping},
      {"Attachment", icons::kAttachment},
      {"Link", icons::kLink},
      {"InsertSpace", icons::kInsertSpace},
      {"Equation", icons::kEquation},
      {"Symbol", icons::kSymbol},
      {"Date", icons::kDate},
      {"Time", icons::kTime},
      {"DateTime", icons::kDateTime},
      {"RecordAudio", icons::kRecordAudio},
      {"RecordVideo", icons::kRecordVideo},
      {"Play", icons::kPlay},
      {"Pause", icons::kPause},
      {"Stop", icons::kStop},
      {"SelectType", icons::kSelectType},
      {"Pen", icons::kPen},
      {"Eraser", icons::kEraser},
      {"Lasso", icons::kLasso},
      {"ShapeLine", icons::kShapeLine},
      {"ShapeArrow", icons::kShapeArrow},
      {"ShapeRectangle", icons::kShapeRectangle},
      {"ShapeEllipse", icons::kShapeEllipse},
      {"Shapes", icons::kShapes},
      {"Bold", icons::kBold},
      {"Italic", icons::kItalic},
      {"Underline", icons::kUnderline},
      {"Strikethrough", icons::kStrikethrough},
      {"Subscript", icons::kSubscript},
      {"Superscript", icons::kSuperscript},
      {"Highlight", icons::kHighlight},
      {"FontColor", icons::kFontColor},
      {"TextEffects", icons::kTextEffects},
      {"Styles", icons::kStyles},
      {"Bullets", icons::kBullets},
      {"Numbering", icons::kNumbering},
      {"AlignLeft", icons::kAlignLeft},
      {"AlignCenter", icons::kAlignCenter},
      {"AlignRight", icons::kAlignRight},
      {"Indent", icons::kIndent},
      {"Outdent", icons::kOutdent},
      {"FindTags", icons::kFindTags},
      {"Menu", icons::kMenu},
      {"SubmenuArrow", icons::kSubmenuArrow},
      {"DropdownArrow", icons::kDropdownArrow},
      {"NotebookList", icons::kNotebookList},
      {"Notebook", icons::kNotebook},
      {"SectionGroup", icons::kSectionGroup},
      {"Downloading", icons::kDownloading},
      {"NewNotebook", icons::kNewNotebook},
      {"NewPage", icons::kNewPage},
      {"Open", icons::kOpen},
      {"Server", icons::kServer},
      {"Install", icons::kInstall},
      {"Lock", icons::kLock},
      {"Warning", icons::kWarning},
      {"PageListShown", icons::kPageListShown},
      {"PageListHidden", icons::kPageListHidden},
      {"Minimize", icons::kMinimize},
      {"Maximize", icons::kMaximize},
      {"Restore", icons::kRestore},
      {"Close", icons::kClose},
  };
  return table;
}

LinearRgb linear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const LinearRgba c = srgb8_to_linear(r, g, b);
  return {c.r, c.g, c.b};
}

IconImage draw_one(std::string_view text, std::uint32_t size, LinearRgb colour) {
  const std::array<std::string_view, 1> layers{text};
  return parse_icon_svg(layers, size, colour, {});
}

std::uint8_t alpha_at(const IconImage& image, std::uint32_t x, std::uint32_t y) {
  return image.pixels[(std::size_t{y} * image.width + x) * 4 + 3];
}

TEST(BuiltinIcons, EveryIconDrawsAtSixteenAndThirtyTwoPixels) {
  for (const NamedIcon& icon : all_icons()) {
    for (const std::uint32_t size : {16u, 32u}) {
      const IconImage image = draw_one(icon.text, size, linear(0x20, 0x20, 0x20));
      ASSERT_EQ(image.pixels.size(), std::size_t{size} * size * 4) << icon.name;
      std::uint32_t covered = 0;
      for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) covered += alpha_at(image, x, y) >= 128 ? 1 : 0;
      }
      EXPECT_GE(covered, size / 2) << icon.name << " at " << size;
    }
  }
}

// A shape that runs off the 16 × 16 box is cut off square by the raster's edge.
TEST(BuiltinIcons, NothingIsCutOffByTheEdgeOfTheBox) {
  constexpr std::uint32_t kSize = 32;
  for (const NamedIcon& icon : all_icons()) {
    const IconImage image = draw_one(icon.text, kSize, linear(0x20, 0x20, 0x20));
    std::uint32_t cut = 0;
    for (std::uint32_t at = 0; at < kSize; ++at) {
      for (const auto& [x, y] : {std::array{at, 0u}, std::array{at, kSize - 1}, std::array{0u, at},
                                 std::array{kSize - 1, at}}) {
        cut += alpha_at(image, x, y) >= 128 ? 1 : 0;
      }
    }
    EXPECT_EQ(cut, 0u) << icon.name << ": pixels more than half covered on the outermost ring";
  }
}

// Outlines in currentColor are what keeps an icon legible on a dark theme; only the icons drawn wholly
// in colours of their own may ignore it.
TEST(BuiltinIcons, OutlinesTakeTheCallersColour) {
  const std::vector<std::string_view> own_colours = {"ToDoBox", "CheckMark", "Star", "Warning"};
  for (const NamedIcon& icon : all_icons()) {
    const IconImage dark = draw_one(icon.text, 16, linear(0, 0, 0));
    const IconImage light = draw_one(icon.text, 16, linear(0xff, 0xff, 0xff));
    const bool follows = dark.pixels != light.pixels;
    const bool exempt = std::find(own_colours.begin(), own_colours.end(), icon.name) != own_colours.end();
    EXPECT_EQ(follows, !exempt) << icon.name;
  }
}

// Two names drawn alike are one icon copied where another was meant.
TEST(BuiltinIcons, NoTwoIconsLookAlike) {
  std::vector<IconImage> images;
  for (const NamedIcon& icon : all_icons()) images.push_back(draw_one(icon.text, 32, linear(0x20, 0x20, 0x20)));
  for (std::size_t a = 0; a < images.size(); ++a) {
    for (std::size_t b = a + 1; b < images.size(); ++b) {
      EXPECT_NE(images[a].pixels, images[b].pixels) << all_icons()[a].name << " and " << all_icons()[b].name;
    }
  }
}

struct Sheet {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

constexpr std::uint32_t kIconSize = 32;
constexpr std::uint32_t kCell = 40;
constexpr std::uint32_t kColumns = 10;

// Every icon at 32 pixels in a grid, laid over the theme's background as the window would show it.
Sheet contact_sheet(std::array<std::uint8_t, 3> background, std::array<std::uint8_t, 3> ink) {
  const std::size_t count = all_icons().size();
  Sheet sheet;
  sheet.width = kColumns * kCell;
  sheet.height = static_cast<std::uint32_t>((count + kColumns - 1) / kColumns) * kCell;
  sheet.rgba.resize(std::size_t{sheet.width} * sheet.height * 4);
  for (std::size_t at = 0; at < sheet.rgba.size(); at += 4) {
    sheet.rgba[at] = background[0];
    sheet.rgba[at + 1] = background[1];
    sheet.rgba[at + 2] = background[2];
    sheet.rgba[at + 3] = 255;
  }
  constexpr std::uint32_t kInset = (kCell - kIconSize) / 2;
  for (std::size_t index = 0; index < count; ++index) {
    const IconImage image = draw_one(all_icons()[index].text, kIconSize, linear(ink[0], ink[1], ink[2]));
    const std::uint32_t left = static_cast<std::uint32_t>(index % kColumns) * kCell + kInset;
    const std::uint32_t top = static_cast<std::uint32_t>(index / kColumns) * kCell + kInset;
    for (std::uint32_t y = 0; y < kIconSize; ++y) {
      for (std::uint32_t x = 0; x < kIconSize; ++x) {
        const std::uint8_t* source = image.pixels.data() + (std::size_t{y} * kIconSize + x) * 4;
        std::uint8_t* target = sheet.rgba.data() + (std::size_t{top + y} * sheet.width + left + x) * 4;
        const float a = static_cast<float>(source[3]) / 255.0f;
        for (std::size_t channel = 0; channel < 3; ++channel) {
          target[channel] = static_cast<std::uint8_t>(
              std::lround(static_cast<float>(source[channel]) * a + static_cast<float>(target[channel]) * (1.0f - a)));
        }
      }
    }
  }
  return sheet;
}

TEST(BuiltinIcons, ContactSheetsMatchTheAcceptedPictures) {
  struct Theme {
    const char* file;
    std::array<std::uint8_t, 3> background;
    std::array<std::uint8_t, 3> ink;
  };
  const std::vector<Theme> themes = {
      {"contact-light.png", {0xff, 0xff, 0xff}, {0x3a, 0x3a, 0x3a}},
      {"contact-dark.png", {0x1e, 0x1e, 0x20}, {0xd4, 0xd4, 0xd4}},
  };
  const std::filesystem::path folder = std::filesystem::path(QUILLMERE_TESTDATA) / "icons";
  for (const Theme& theme : themes) {
    const Sheet sheet = contact_sheet(theme.background, theme.ink);
    const std::string path = (folder / theme.file).string();
    if (testing::writing_references()) {
      std::filesystem::create_directories(folder);
      testing::write_reference(path, sheet.width, sheet.height, sheet.rgba);
      continue;
    }
    const std::optional<std::size_t> differing =
        testing::pixels_off_reference(path, sheet.width, sheet.height, sheet.rgba);
    ASSERT_TRUE(differing) << theme.file;
    // A redrawn icon moves far more pixels than this allows.
    EXPECT_LE(*differing, sheet.rgba.size() / 4 / 4000) << theme.file;
  }
}

}  // namespace builtin_icons_test
}  // namespace
}  // namespace draw
