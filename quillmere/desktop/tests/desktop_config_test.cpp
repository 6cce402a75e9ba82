// The desktop's texts as the program reads them: button layouts, KDE's configuration files and the
// popup style and title-bar colours made from them, GNOME's popup style, KWin's corner radius, the
// desktop's name, GTK theme names, the portal settings that change the appearance, the author name
// from the password entry, and the Documents folder the user's folders file names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "draw/draw.hpp"
#include "quillmere/desktop/appearance.hpp"
#include "quillmere/desktop/desktop_services.hpp"
#include "quillmere/desktop/desktop_paths.hpp"
#include "quillmere/desktop/desktop_watch.hpp"
#include "quillmere/desktop/kde_config.hpp"
#include "quillmere/desktop/tests/private_bus.hpp"

namespace {
namespace desktop_config_test {

using quillmere::desktop_testing::environment;

TEST(ButtonLayout, KeepsTheThreeButtonsInOrderAcrossBothSides) {
  struct Case {
    std::string layout;
    std::vector<std::string> buttons;
  };
  const std::vector<Case> cases = {
      {"appmenu:minimize,maximize,close", {"minimize", "maximize", "close"}},
      {"close,minimize:", {"close", "minimize"}},
      {":close", {"close"}},
      {"close:maximize", {"close", "maximize"}},
      {"icon,menu:spacer,close", {"close"}},
      {"appmenu:", {}},
      {"", {}},
      {"Close,minimise, maximize", {}},  // names are exact
      {",,close,,", {"close"}},
      {"close,minimize,maximize:", {"close", "minimize", "maximize"}},
      {":", {}},
      {"close:close", {"close", "close"}},
  };
  for (const Case& c : cases) EXPECT_EQ(quillmere::parse_button_layout(c.layout), c.buttons) << c.layout;
}

TEST(KdeConfig, SectionsAndKeysReadPlainlyLaterTextsWinning) {
  const std::vector<std::string> texts = {
      "top=level\n"
      "[WM]\r\n"
      "  activeBackground = 71,80,87 \n"
      "activeFont[$e]=Noto Sans,10\n"
      "# a=comment\n"
      "no equals sign\n"
      "[Colors:Header][Inactive]\n"
      "BackgroundNormal=1,2,3\n"
      "[]\n"
      "empty=section\n"
      "[unclosed\n"
      "key=a=b\n",
      // The second text starts with no section again; its keys replace the first's one by one.
      "top=again\n[WM]\nactiveBackground=1,1,1\n",
  };
  const quillmere::IniMap expected = {
      {{"", "top"}, "again"},
      {{"WM", "activeBackground"}, "1,1,1"},
      {{"WM", "activeFont[$e]"}, "Noto Sans,10"},
      {{"WM", "# a"}, "comment"},
      {{"Colors:Header][Inactive", "BackgroundNormal"}, "1,2,3"},
      {{"", "empty"}, "section"},
      {{"", "key"}, "a=b"},
  };
  EXPECT_EQ(quillmere::parse_desktop_ini(texts), expected);
}

// The fixture's configuration folders: a system one under XDG_CONFIG_DIRS and the user's.
struct KdeFolders {
  std::filesystem::path root = quillmere::desktop_testing::make_temporary_folder();
  std::filesystem::path system = root / "xdg";
  std::filesystem::path other_system = root / "xdg-other";
  std::filesystem::path user = root / "config";
  KdeFolders() {
    for (const auto& folder : {system, other_system, user}) std::filesystem::create_directories(folder);
  }
  ~KdeFolders() { std::filesystem::remove_all(root); }
  quillmere::EnvLookup env() const {
    return environment({{"XDG_CONFIG_DIRS", system.string() + ":" + other_system.string()},
                        {"XDG_CONFIG_HOME", user.string()}});
  }
  static void write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }
};

TEST(KdeConfig, TheUsersFileWinsKeyByKeyOverTheSystemsInOrder) {
  const KdeFolders folders;
  KdeFolders::write(folders.other_system / "kdeglobals", "[General]\nfont=Other,9\nwidgetStyle=Fusion\n");
  KdeFolders::write(folders.system / "kdeglobals", "[General]\nfont=System,11\nColorScheme=BreezeLight\n");
  KdeFolders::write(folders.user / "kdeglobals", "[General]\nColorScheme=BreezeDark\n");
  const auto texts = quillmere::kde_config_files(folders.env(), "kdeglobals");
  ASSERT_EQ(texts.size(), 3u);
  const quillmere::IniMap map = quillmere::parse_desktop_ini(texts);
  // The first folder of the list outranks the second; the user's outranks both.
  EXPECT_EQ(*quillmere::ini_value(map, "General", "font"), "System,11");
  EXPECT_EQ(*quillmere::ini_value(map, "General", "widgetStyle"), "Fusion");
  EXPECT_EQ(*quillmere::ini_value(map, "General", "ColorScheme"), "BreezeDark");
  EXPECT_EQ(quillmere::ini_value(map, "General", "missing"), nullptr);
  EXPECT_TRUE(quillmere::kde_config_files(folders.env(), "kwinrc").empty());
}

TEST(KdeConfig, TheUsersFolderFromXdgConfigHomeElseTheHomes) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::filesystem::path> folder;
  };
  const std::vector<Case> cases = {
      {{{"XDG_CONFIG_HOME", "/srv/config"}, {"HOME", "/home/ann"}}, "/srv/config"},
      {{{"XDG_CONFIG_HOME", "config"}, {"HOME", "/home/ann"}}, "/home/ann/.config"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/ann"}}, "/home/ann/.config"},
      {{{"HOME", "/home/ann"}}, "/home/ann/.config"},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(quillmere::user_config_folder(environment(c.env)), c.folder);
}

TEST(KdeConfig, ColoursAreThreeDecimalBytesOrHexadecimal) {
  struct Case {
    std::string text;
    std::optional<draw::LinearRgba> colour;
  };
  const std::vector<Case> cases = {
      {"71,80,87", draw::srgb8_to_linear(71, 80, 87)},
      {" 255 , 0 ,10", draw::srgb8_to_linear(255, 0, 10)},
      {"10,20,30,128", draw::srgb8_to_linear(10, 20, 30)},
      {"10,20", std::nullopt},
      {"10,20,30,40,50", draw::srgb8_to_linear(10, 20, 30)},
      {"256,0,0", std::nullopt},
      {"-1,0,0", std::nullopt},
      {"#475057", draw::srgb8_to_linear(0x47, 0x50, 0x57)},
      {"10,,30", std::nullopt},
      {"10,20,30x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(quillmere::parse_kde_color(c.text), c.colour) << c.text;
}

draw::LinearRgba srgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return draw::srgb8_to_linear(r, g, b); }

// The fixture's KDE configuration of a dark scheme, as a user who picked Breeze Dark has it.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(QUILLMERE_TESTDATA) + "/desktop/kde/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KdeTitlebar, HeaderColoursElseTheWindowManagersElseBreezesOnlyForTheirMode) {
  struct Case {
    std::string name;
    std::string kdeglobals;
    bool dark;
    std::optional<quillmere::TitlebarColors> colours;
  };
  const std::string header = "[Colors:Header]\nBackgroundNormal=40,44,48\n";
  const std::string inactive = "[Colors:Header][Inactive]\nBackgroundNormal=30,33,36\n";
  const std::string wm = "[WM]\nactiveBackground=227,229,231\ninactiveBackground=239,240,241\n";
  const std::vector<Case> cases = {
      {"header and its inactive section", header + inactive + wm, true,
       quillmere::TitlebarColors{srgb(40, 44, 48), srgb(30, 33, 36)}},
      {"a header without an inactive section", header, true,
       quillmere::TitlebarColors{srgb(40, 44, 48), srgb(40, 44, 48)}},
      {"a dark header in light mode", header + wm, false, std::nullopt},
      {"the window manager's pair", wm, false, quillmere::TitlebarColors{srgb(227, 229, 231), srgb(239, 240, 241)}},
      {"an active colour alone", "[WM]\nactiveBackground=#e3e5e7\n", false,
       quillmere::TitlebarColors{srgb(227, 229, 231), srgb(227, 229, 231)}},
      {"a malformed header falls to the window manager's", "[Colors:Header]\nBackgroundNormal=40,44\n" + wm, false,
       quillmere::TitlebarColors{srgb(227, 229, 231), srgb(239, 240, 241)}},
      {"nothing: Breeze's light pair", "", false, quillmere::TitlebarColors{srgb(222, 224, 226), srgb(239, 240, 241)}},
      {"nothing in dark mode", "", true, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> texts = {c.kdeglobals};
    EXPECT_EQ(quillmere::kde_titlebar_colors_from(quillmere::parse_desktop_ini(texts), c.dark), c.colours) << c.name;
  }
}

TEST(KdeTitlebar, TheFixturesHeaderColours) {
  const std::vector<std::string> globals = {fixture("kdeglobals")};
  const quillmere::IniMap map = quillmere::parse_desktop_ini(globals);
  EXPECT_EQ(quillmere::kde_titlebar_colors_from(map, true),
            (quillmere::TitlebarColors{srgb(36, 39, 43), srgb(41, 44, 48)}));
  EXPECT_EQ(quillmere::kde_titlebar_colors_from(map, false), std::nullopt);
}

TEST(KdeTitlebar, GnomesAreFixedAndOtherDesktopsHaveNone) {
  const auto env = environment({{"XDG_CONFIG_HOME", "/nonexistent"}, {"XDG_CONFIG_DIRS", "/nonexistent"}});
  using quillmere::DesktopKind;
  EXPECT_EQ(quillmere::kde_titlebar_colors(true, DesktopKind::Gnome, env),
            (quillmere::TitlebarColors{srgb(48, 48, 48), srgb(36, 36, 36)}));
  EXPECT_EQ(quillmere::kde_titlebar_colors(false, DesktopKind::Gnome, env),
            (quillmere::TitlebarColors{srgb(235, 235, 235), srgb(250, 250, 250)}));
  EXPECT_EQ(quillmere::kde_titlebar_colors(false, DesktopKind::Kde, env),
            (quillmere::TitlebarColors{srgb(222, 224, 226), srgb(239, 240, 241)}));
  EXPECT_EQ(quillmere::kde_titlebar_colors(false, DesktopKind::Other, env), std::nullopt);
  EXPECT_EQ(quillmere::desktop_popup_style(false, DesktopKind::Other, nullptr, env), std::nullopt);
}

TEST(ColourMixing, TruncatesTowardZeroAndCapsEachChannel) {
  using quillmere::ColorValue;
  EXPECT_EQ(quillmere::mix_colors({32, 35, 38}, {20, 22, 24}, 0.3f), (ColorValue{28, 31, 33}));
  EXPECT_EQ(quillmere::mix_colors({0, 0, 0}, {255, 255, 255}, 0.5f), (ColorValue{127, 127, 127}));
  EXPECT_EQ(quillmere::mix_colors({250, 0, 10}, {255, 255, 0}, 2.0f), (ColorValue{255, 255, 0}));
  EXPECT_EQ(quillmere::mix_colors({10, 20, 30}, {10, 20, 30}, 0.7f), (ColorValue{10, 20, 30}));
}

TEST(KdePopupStyle, TheSchemesColoursFontAndAnimation) {
  const std::vector<std::string> globals = {fixture("kdeglobals")};
  const std::vector<std::string> kwinrc = {fixture("kwinrc")};
  ASSERT_FALSE(globals[0].empty()) << "no fixture";
  const ui::PopupStyle style =
      quillmere::kde_popup_style(quillmere::parse_desktop_ini(globals), quillmere::parse_desktop_ini(kwinrc), true);
  // Breeze Dark's window (41,44,48), text (252,252,252), view (20,22,24) and focus (61,174,233).
  EXPECT_EQ(style.fill, srgb(34, 37, 40));            // window 30 % of the way to the view
  EXPECT_EQ(style.border, srgb(83, 85, 88));          // window 20 % of the way to the text
  EXPECT_EQ(style.text, srgb(252, 252, 252));
  EXPECT_EQ(style.muted_text, srgb(186, 187, 188));   // the panel 70 % to the text
  EXPECT_EQ(style.disabled_text, srgb(110, 112, 114));
  EXPECT_EQ(style.highlight, srgb(42, 78, 97));       // the panel 30 % to the focus colour
  EXPECT_EQ(style.rule, style.border);
  EXPECT_EQ(style.highlight_border, srgb(89, 185, 235));
  ASSERT_EQ(style.shadows.size(), 2u);
  EXPECT_FLOAT_EQ(style.shadows[0].color.a, 1 - srgb(199, 199, 199).r);
  EXPECT_EQ(style.shadows[0].blur, 20);
  EXPECT_EQ(style.shadows[1].offset_y, 2);
  // The fixture's animation factor of 0.5 with fading popups.
  EXPECT_EQ(style.animation, ui::PopupAnimation::Custom);
  EXPECT_FLOAT_EQ(style.open_duration, 0.075f);
  EXPECT_FLOAT_EQ(style.close_duration, 0.3f);
  // "Noto Sans,11,…": 11 points.
  EXPECT_FLOAT_EQ(style.text_size, 11 * 4 / 3.0f);
  EXPECT_EQ(style.row_height, 26);
  EXPECT_EQ(style.padding, 4);
  EXPECT_EQ(style.row_padding, 9);
}

TEST(KdePopupStyle, DefaultsWhereTheFilesSayNothingOrTheOtherMode) {
  struct Case {
    std::string name;
    std::string kdeglobals;
    std::string kwinrc;
    bool dark;
    draw::LinearRgba fill;
    float text_size;
    ui::PopupAnimation animation;
  };
  const float ten_points = 40 / 3.0f;
  const std::vector<Case> cases = {
      {"nothing, light", "", "", false, srgb(243, 244, 245), ten_points, ui::PopupAnimation::Custom},
      {"nothing, dark", "", "", true, srgb(28, 31, 33), ten_points, ui::PopupAnimation::Custom},
      // A white window background in dark mode: all four colours are the dark defaults.
      {"a light scheme in dark mode",
       "[Colors:Window]\nBackgroundNormal=255,255,255\nForegroundNormal=0,0,0\n[Colors:View]\nBackgroundNormal=200,0,0\n",
       "", true, srgb(28, 31, 33), ten_points, ui::PopupAnimation::Custom},
      {"a font of ten points", "[General]\nfont=Noto Sans,10,-1,5,50,0,0,0,0,0\n", "", false, srgb(243, 244, 245),
       ten_points, ui::PopupAnimation::Custom},
      {"a font without a size", "[General]\nfont=Noto Sans\n", "", false, srgb(243, 244, 245), ten_points,
       ui::PopupAnimation::Custom},
      {"a font of a size that is no number", "[General]\nfont=Noto Sans,big\n", "", false, srgb(243, 244, 245),
       ten_points, ui::PopupAnimation::Custom},
      {"no animation at all", "[KDE]\nAnimationDurationFactor=0\n", "[Plugins]\nfadingpopupsEnabled=true\n", false,
       srgb(243, 244, 245), ten_points, ui::PopupAnimation::None},
      {"fading turned off", "", "[Plugins]\nfadingpopupsEnabled=false\n", false, srgb(243, 244, 245), ten_points,
       ui::PopupAnimation::None},
      {"a factor that is no number", "[KDE]\nAnimationDurationFactor=slow\n", "", false, srgb(243, 244, 245),
       ten_points, ui::PopupAnimation::Custom},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> globals = {c.kdeglobals}, kwinrc = {c.kwinrc};
    const ui::PopupStyle style =
        quillmere::kde_popup_style(quillmere::parse_desktop_ini(globals), quillmere::parse_desktop_ini(kwinrc), c.dark);
    EXPECT_EQ(style.fill, c.fill) << c.name;
    EXPECT_FLOAT_EQ(style.text_size, c.text_size) << c.name;
    EXPECT_EQ(style.animation, c.animation) << c.name;
    if (c.animation == ui::PopupAnimation::None) {
      EXPECT_EQ(style.open_duration, 0) << c.name;
    } else {
      EXPECT_FLOAT_EQ(style.open_duration, 0.15f) << c.name;
      EXPECT_FLOAT_EQ(style.close_duration, 0.6f) << c.name;
    }
  }
}

TEST(GnomePopupStyle, AdwaitasColoursAtTheInterfaceFontsSize) {
  struct Case {
    std::optional<std::string> font;
    float points;
  };
  const std::vector<Case> cases = {
      {"Cantarell 12", 12}, {"Noto Sans Bold 10.5", 10.5f}, {std::nullopt, 11}, {"Cantarell", 11}, {"Cantarell big", 11},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(quillmere::gnome_popup_style(c.font, false).text_size, c.points * 4 / 3) << c.font.value_or("none");
  const ui::PopupStyle light = quillmere::gnome_popup_style(std::nullopt, false);
  EXPECT_EQ(light.fill, srgb(255, 255, 255));
  EXPECT_EQ(light.border, srgb(219, 219, 219));  // 14 % toward black
  EXPECT_EQ(light.text, srgb(51, 51, 55));       // 80 % toward (0, 0, 6)
  EXPECT_EQ(light.highlight_border, std::nullopt);
  const ui::PopupStyle dark = quillmere::gnome_popup_style(std::nullopt, true);
  EXPECT_EQ(dark.fill, srgb(54, 54, 58));
  EXPECT_EQ(dark.text, srgb(255, 255, 255));
  EXPECT_EQ(dark.muted_text, srgb(164, 164, 166));  // 55 % toward white
  EXPECT_EQ(dark.animation, ui::PopupAnimation::None);
  EXPECT_EQ(dark.corner_radius, 15);
  EXPECT_EQ(dark.row_height, 32);
  ASSERT_EQ(dark.shadows.size(), 2u);
  EXPECT_EQ(dark.shadows[1].spread, 3);
}

TEST(KWinRadius, VersionFieldsAsKWinWritesThem) {
  const quillmere::IniMap none;
  struct Case {
    std::string support;
    float radius;
  };
  const std::string breeze = "Plugin: org.kde.breeze\nborderSize: 0\nsmallSpacing: 2\n";
  const std::vector<Case> cases = {
      {"KWin version: 6.5.0\n" + breeze, 5},
      {"KWin version: +6.5\r\n" + breeze, 5},
      {"KWin version: 6.10.1\n" + breeze, 5},
      {"KWin version: 6.4.90\n" + breeze, 0},
      {"KWin version: 5.27.11\n" + breeze, 0},
      {"KWin version: 6\n" + breeze, 0},
      {"KWin version: six.five\n" + breeze, 0},
      {"KWin version:6.5\n" + breeze, 0},
      {"KWin version: 6.5\nPlugin: org.kde.breeze\nborderSize: 0\nsmallSpacing: wide\n", 0},
      {"KWin version: 6.5\nPlugin: org.kde.breeze\nborderSize: 0\n", 0},
      {"KWin version: 6.5\nPlugin: org.kde.breeze \nborderSize: 0\nsmallSpacing: 2\n", 0},
      // The first line of a field counts.
      {"KWin version: 6.5\nPlugin: org.kde.breeze\nborderSize: 0\nsmallSpacing: 2\nsmallSpacing: 4\n", 5},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(quillmere::kwin_radius_from(c.support, none), c.radius) << c.support;
}

TEST(DesktopKinds, KdeBeforeGnomeWhereverEachStands) {
  using quillmere::DesktopKind;
  const std::vector<std::pair<std::optional<std::string>, DesktopKind>> cases = {
      {"KDE", DesktopKind::Kde},         {"ubuntu:KDE", DesktopKind::Kde},      {"KDE:GNOME", DesktopKind::Kde},
      {"GNOME:KDE", DesktopKind::Kde},   {"ubuntu:GNOME", DesktopKind::Gnome}, {"GNOME", DesktopKind::Gnome},
      {"gnome", DesktopKind::Other},     {"kde", DesktopKind::Other},          {"X-KDE", DesktopKind::Other},
      {"GNOME-Classic:GNOME", DesktopKind::Gnome}, {"XFCE", DesktopKind::Other}, {"", DesktopKind::Other},
      {std::nullopt, DesktopKind::Other},
  };
  for (const auto& [value, kind] : cases)
    EXPECT_EQ(quillmere::desktop_kind_of(value), kind) << value.value_or("(unset)");
}

TEST(GtkThemeNames, TheDarkVariantAfterAColon) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Adwaita:dark", true}, {"Adwaita-dark", false}, {"Adwaita", false},  {"Adwaita:light", false},
      {"darkness", false},    {"Dark", false},        {"Arc-Dark", false}, {"", false},
  };
  for (const auto& [name, dark] : cases) EXPECT_EQ(quillmere::gtk_theme_is_dark(name), dark) << name;
}

TEST(SettingChanges, EveryKeyOfTheAppearanceNamespaces) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"org.freedesktop.appearance", true},        {"org.kde.kdeglobals", true},
      {"org.kde.kdeglobals.General", true},        {"org.kde.kdeglobal", false},
      {"org.freedesktop.appearance.extra", false}, {"org.gnome.desktop.interface", false},
      {"org.gnome.desktop.wm.preferences", false}, {"", false},
  };
  for (const auto& [name_space, alters] : cases) EXPECT_EQ(quillmere::alters_appearance(name_space), alters) << name_space;
}

TEST(AuthorName, TheFullNameElseTheLoginElseUser) {
  struct Case {
    const char* name;
    std::optional<std::string> gecos, login, user;
    std::string author;
  };
  const std::vector<Case> cases = {
      {"a full name and a room", "Ann Smith,Room 12,,", "ann", "someone", "Ann Smith"},
      {"three commas only", ",,,", "ann", "someone", "ann"},
      {"blanks before the comma", "  ,x", "ann", std::nullopt, "ann"},
      {"kept untrimmed", " Ann ", "ann", std::nullopt, " Ann "},
      {"invalid UTF-8 replaced", "Ren\xe9", "rene", std::nullopt, "Ren\xef\xbf\xbd"},
      {"no GECOS field", std::nullopt, "ann", "someone", "ann"},
      {"no entry", std::nullopt, std::nullopt, "someone", "someone"},
      {"USER not UTF-8", std::nullopt, std::nullopt, "\xff", ""},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(quillmere::author_name_from(c.gecos, c.login, c.user), c.author) << c.name;
}

TEST(DesktopPaths, TheDocumentsFolderIsTheUserFoldersFilesFirstUsableLineElseTheHomes) {
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("quillmere-user-dirs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(config);
  struct Case {
    const char* what;
    std::optional<std::string> file;  // user-dirs.dirs, none for no file
    std::optional<std::filesystem::path> documents;
  };
  const std::vector<Case> cases = {
      {"under the home", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "/home/ann/Papers"},
      {"absolute", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\r\n", "/srv/docs"},
      {"unquoted and padded", "XDG_DOCUMENTS_DIR=  /srv/docs  \n", "/srv/docs"},
      {"the home's slashes dropped", "XDG_DOCUMENTS_DIR=\"$HOME//Papers\"", "/home/ann/Papers"},
      {"a relative value passed over", "XDG_DOCUMENTS_DIR=\"Papers\"\nXDG_DOCUMENTS_DIR=\"/srv/b\"\n", "/srv/b"},
      {"a comment is no line", "#XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/home/ann/Documents"},
      {"nor one with blanks first", "  XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/home/ann/Documents"},
      {"no usable line", "XDG_DOCUMENTS_DIR=\"\"\n", "/home/ann/Documents"},
      {"not UTF-8", "XDG_DOCUMENTS_DIR=\"/srv/\xff\"\n", "/home/ann/Documents"},
      {"no file", std::nullopt, "/home/ann/Documents"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(config / "user-dirs.dirs");
    if (c.file) std::ofstream(config / "user-dirs.dirs", std::ios::binary) << *c.file;
    EXPECT_EQ(quillmere::documents_dir(environment({{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", config.string()}})),
              c.documents)
        << c.what;
  }
  EXPECT_EQ(quillmere::documents_dir(environment({{"XDG_CONFIG_HOME", config.string()}})), std::nullopt) << "no home";
  std::filesystem::remove_all(config);
}

}  // namespace desktop_config_test
}  // namespace
