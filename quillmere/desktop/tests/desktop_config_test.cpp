// The desktop's texts as the program reads them: button layouts, KDE's configuration files and their
// colours, the desktop's name, GTK theme names, the portal settings that change the appearance, and the
// Documents folder the user's folders file names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "draw/draw.hpp"
#include "quillmere/desktop/appearance.hpp"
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
  };
  for (const Case& c : cases) EXPECT_EQ(quillmere::parse_button_layout(c.layout), c.buttons) << c.layout;
}

TEST(KdeConfig, GroupsKeysMarkersAndComments) {
  const auto config = quillmere::parse_kde_config(
      "# a comment\n"
      "top=level\n"
      "[WM]\r\n"
      "  activeBackground = 71,80,87 \n"
      "activeFont[$e]=Noto Sans,10\n"
      "Name[de]=Fenster\n"
      "no equals sign\n"
      "=no key\n"
      "[Colors:Window][Inactive]\n"
      "BackgroundNormal=1,2,3\n"
      "[WM]\n"
      "activeBackground=1,1,1\n"
      "[unclosed\n"
      "key=value\n");
  const quillmere::KdeConfig expected = {
      {"", {{"top", "level"}}},
      {"WM", {{"activeBackground", "1,1,1"}, {"activeFont", "Noto Sans,10"}, {"Name[de]", "Fenster"}}},
      {"Colors:Window][Inactive", {{"BackgroundNormal", "1,2,3"}}},
  };
  EXPECT_EQ(config, expected);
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

// A kdeglobals of a scheme whose window background is the given colour.
std::string kdeglobals(const std::string& window, bool with_wm = true) {
  std::string text = "[Colors:Window]\nBackgroundNormal=" + window +
                     "\nForegroundNormal=20,20,20\n[Colors:View]\nBackgroundNormal=250,250,250\n"
                     "ForegroundNormal=30,30,30\nDecorationFocus=61,174,233\nDecorationHover=147,206,233\n";
  if (with_wm) text += "[WM]\nactiveBackground=71,80,87\ninactiveBackground=239,240,241\n";
  return text;
}

TEST(KdeConfig, ColoursOnlyForTheModeOfTheScheme) {
  const quillmere::TitlebarColors titlebar{draw::srgb8_to_linear(71, 80, 87), draw::srgb8_to_linear(239, 240, 241)};
  struct Case {
    std::string name;
    std::string text;
    bool dark;
    bool titlebar;
    bool palette;
  };
  const std::vector<Case> cases = {
      {"light scheme, light mode", kdeglobals("239,240,241"), false, true, true},
      {"light scheme, dark mode", kdeglobals("239,240,241"), true, false, false},
      {"dark scheme, dark mode", kdeglobals("49,54,59"), true, true, true},
      {"dark scheme, light mode", kdeglobals("49,54,59"), false, false, false},
      {"no window colours: either mode", "[WM]\nactiveBackground=71,80,87\ninactiveBackground=239,240,241\n", true,
       true, false},
      {"no title-bar group", kdeglobals("239,240,241", false), false, false, true},
      {"one title-bar colour", "[WM]\nactiveBackground=71,80,87\n", false, false, false},
      {"malformed title-bar colour", "[WM]\nactiveBackground=71,80\ninactiveBackground=1,2,3\n", false, false, false},
      {"empty file", "", false, false, false},
  };
  for (const Case& c : cases) {
    const auto config = quillmere::parse_kde_config(c.text);
    const auto colours = quillmere::titlebar_colors_from(config, c.dark);
    EXPECT_EQ(colours.has_value(), c.titlebar) << c.name;
    if (colours) {
      EXPECT_EQ(*colours, titlebar) << c.name;
    }
    const auto palette = quillmere::palette_from(config, c.dark);
    EXPECT_EQ(palette.has_value(), c.palette) << c.name;
    if (palette) {
      EXPECT_EQ(palette->view, draw::srgb8_to_linear(250, 250, 250)) << c.name;
      EXPECT_EQ(palette->focus, draw::srgb8_to_linear(61, 174, 233)) << c.name;
    }
  }
}

TEST(KdeConfig, TheUsersFileIsFoundOnlyOnKde) {
  const auto folder = quillmere::desktop_testing::make_temporary_folder();
  std::filesystem::create_directories(folder / "config");
  std::ofstream(folder / "config" / "kdeglobals") << kdeglobals("239,240,241");
  std::filesystem::create_directories(folder / "home" / ".config");
  std::ofstream(folder / "home" / ".config" / "kdeglobals") << kdeglobals("49,54,59");
  const std::string config = (folder / "config").string();
  const std::string home = (folder / "home").string();
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    bool kde;
    std::optional<bool> dark_scheme;  // which file was read: none when neither
  };
  const std::vector<Case> cases = {
      {"XDG_CONFIG_HOME first", {{"XDG_CONFIG_HOME", config}, {"HOME", home}}, true, false},
      {"HOME/.config without it", {{"HOME", home}}, true, true},
      {"a relative XDG_CONFIG_HOME is not used", {{"XDG_CONFIG_HOME", "config"}, {"HOME", home}}, true, true},
      {"an empty one neither", {{"XDG_CONFIG_HOME", ""}, {"HOME", home}}, true, true},
      {"no home", {}, true, std::nullopt},
      {"a folder without the file", {{"XDG_CONFIG_HOME", folder.string()}}, true, std::nullopt},
      {"not KDE", {{"XDG_CONFIG_HOME", config}, {"HOME", home}}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto env = environment(c.env);
    for (const bool dark : {false, true}) {
      const bool expected = c.dark_scheme && *c.dark_scheme == dark;
      EXPECT_EQ(quillmere::kde_titlebar_colors(dark, c.kde, env).has_value(), expected) << c.name << " dark " << dark;
      EXPECT_EQ(quillmere::desktop_palette(dark, c.kde, env).has_value(), expected) << c.name << " dark " << dark;
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(DesktopNames, KdeIsOneEntryOfTheList) {
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {"KDE", true},    {"ubuntu:KDE", true},   {"KDE:GNOME", true}, {"GNOME", false},      {"kde", false},
      {"X-KDE", false}, {"KDEX:Plasma", false}, {"", false},         {std::nullopt, false},
  };
  for (const auto& [value, kde] : cases) EXPECT_EQ(quillmere::names_kde(value), kde) << value.value_or("(unset)");
}

TEST(GtkThemeNames, DarkVariantsOfBothSpellings) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Adwaita:dark", true}, {"Adwaita-dark", true}, {"Adwaita", false},  {"Adwaita:light", false},
      {"darkness", false},    {"Dark", false},        {"Arc-Dark", false}, {"", false},
  };
  for (const auto& [name, dark] : cases) EXPECT_EQ(quillmere::gtk_theme_is_dark(name), dark) << name;
}

TEST(SettingChanges, OnlyWhatTheProgramShows) {
  using quillmere::AppearanceChange;
  struct Case {
    std::string name_space;
    std::string key;
    std::optional<AppearanceChange> change;
  };
  const std::vector<Case> cases = {
      {"org.freedesktop.appearance", "color-scheme", AppearanceChange::ColorScheme},
      {"org.freedesktop.appearance", "accent-color", std::nullopt},
      {"org.gnome.desktop.interface", "gtk-theme", AppearanceChange::ColorScheme},
      {"org.gnome.desktop.interface", "font-name", AppearanceChange::Font},
      {"org.gnome.desktop.interface", "text-scaling-factor", AppearanceChange::Font},
      {"org.gnome.desktop.interface", "clock-format", std::nullopt},
      {"org.gnome.desktop.wm.preferences", "button-layout", AppearanceChange::ButtonLayout},
      {"org.gnome.desktop.wm.preferences", "color-scheme", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quillmere::classify_setting_change(c.name_space, c.key), c.change) << c.name_space << " " << c.key;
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
