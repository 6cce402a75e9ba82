// The application-menu entry installed into a data folder of the test's own, with the desktop's own
// cache programs run over it and the desktop asked what type each notebook file is; then uninstalled.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "draw/draw.hpp"
#include "quillmere/desktop/app_icon.hpp"
#include "quillmere/desktop/app_menu.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using desktop_testing::SavedVariable;
using desktop_testing::file_text;

class AppMenu : public desktop_testing::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    places = AppMenuPlaces{folder / "share", folder / "home", folder / "runtime", ""};
    fs::create_directories(folder / "downloads");
    fs::create_directories(places.runtime);
    program = folder / "downloads" / "quillmere-download";
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    set_app_menu_state(AppMenuState::NotInstalled);
  }

  // What the desktop says the file's type is, asked as GNOME asks (through gio, which reads the user's
  // MIME database; the generic way asks `file`, which knows nothing of the user's types).
  std::string queried_type(const fs::path& file) {
    const SavedVariable data("XDG_DATA_HOME", places.data.string());
    const SavedVariable dirs("XDG_DATA_DIRS", "/usr/share");
    const SavedVariable desktop("XDG_CURRENT_DESKTOP", "GNOME");
    auto ran = run_program({"/usr/bin/xdg-mime", "query", "filetype", file.string()});
    if (!ran || ran->status != 0) return "(xdg-mime failed)";
    std::string type = ran->output;
    while (type.ends_with('\n')) type.pop_back();
    return type;
  }

  AppMenuPlaces places;
  fs::path program;
};

TEST_F(AppMenu, InstalledWithItsEntryIconsAndTypeThenUninstalled) {
  for (const char* tool : {"/usr/bin/update-mime-database", "/usr/bin/update-desktop-database", "/usr/bin/xdg-mime"})
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is missing (scripts/install-deps installs it)";
  // Another program's icon in the shared theme folder, which the uninstall must leave.
  const fs::path other_icon = places.data / "icons/hicolor/48x48/apps/other.png";
  fs::create_directories(other_icon.parent_path());
  std::ofstream(other_icon) << "other";

  ASSERT_TRUE(install_app_menu_files(places, program).has_value());
  EXPECT_EQ(app_menu_state(), AppMenuState::Installed);

  const fs::path installed = places.home / ".local/bin/quillmere";
  EXPECT_EQ(file_text(installed), file_text(program));
  EXPECT_EQ(fs::status(installed).permissions(), fs::status(program).permissions());
  EXPECT_EQ(file_text(places.data / "applications/org.quillmere.Quillmere.desktop"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Quillmere\n"
            "GenericName=Note Taking\n"
            "Comment=Type and draw notes in notebooks\n"
            "Exec=\"" + installed.string() + "\" %F\n"
            "Icon=org.quillmere.Quillmere\n"
            "Terminal=false\n"
            "Categories=Office;\n"
            "MimeType=application/onenote;\n"
            "StartupWMClass=org.quillmere.Quillmere\n");
  const std::string package = file_text(places.data / "mime/packages/org.quillmere.Quillmere.xml");
  EXPECT_EQ(package.size(), 352u);
  EXPECT_EQ(package, mime_package_text());
  for (const std::uint32_t size : kAppIconSizes) {
    const std::string png = file_text(icon_path(places, size));
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
    const auto dimensions = draw::image_dimensions(bytes);
    ASSERT_TRUE(dimensions.has_value()) << size;
    EXPECT_EQ(*dimensions, (draw::PictureSize{size, size}));
  }
  const std::string largest = file_text(icon_path(places, 512));
  EXPECT_TRUE(std::ranges::equal(std::span(reinterpret_cast<const std::uint8_t*>(largest.data()), largest.size()),
                                 app_icon_png()))
      << "the built-in picture goes in unchanged at its own size";
  // The cache programs ran over the folders.
  EXPECT_NE(file_text(places.data / "mime/globs2").find("application/onenote:*.onetoc2"), std::string::npos);
  EXPECT_NE(file_text(places.data / "applications/mimeinfo.cache").find("application/onenote=org.quillmere.Quillmere.desktop"),
            std::string::npos);

  fs::create_directories(folder / "notebooks");
  const std::array<fs::path, 3> notebook_files{folder / "notebooks/Notes.one", folder / "notebooks/Open Notebook.onetoc2",
                                               folder / "notebooks/Shared.onepkg"};
  for (const fs::path& file : notebook_files) std::ofstream(file) << "made by hand\n";
  for (const fs::path& file : notebook_files) EXPECT_EQ(queried_type(file), "application/onenote") << file;

  // The next start finds the entry the install wrote.
  set_app_menu_state(AppMenuState::NotInstalled);
  check_app_menu_entry(places, false);
  EXPECT_EQ(app_menu_state(), AppMenuState::Installed);

  ASSERT_TRUE(uninstall_app_menu_files(places).has_value());
  EXPECT_EQ(app_menu_state(), AppMenuState::NotInstalled);
  for (const fs::path& gone : {installed, places.data / "applications/org.quillmere.Quillmere.desktop",
                               places.data / "mime/packages/org.quillmere.Quillmere.xml"})
    EXPECT_FALSE(fs::exists(gone)) << gone;
  for (const std::uint32_t size : kAppIconSizes) EXPECT_FALSE(fs::exists(icon_path(places, size))) << size;
  EXPECT_FALSE(fs::exists(places.data / "icons/hicolor/16x16")) << "a folder left empty goes";
  EXPECT_TRUE(fs::exists(other_icon)) << "a folder holding another program's icon stays";
  for (const fs::path& file : notebook_files) EXPECT_NE(queried_type(file), "application/onenote") << file;
  // A second uninstall finds nothing to remove and is no failure.
  EXPECT_TRUE(uninstall_app_menu_files(places).has_value());
}

TEST_F(AppMenu, TheInstalledCopyInstallsOverItselfWithoutCopying) {
  ASSERT_TRUE(install_app_menu_files(places, program).has_value());
  const fs::path installed = places.home / ".local/bin/quillmere";
  const auto inode = [](const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  const auto before = inode(installed);
  fs::remove(places.data / "mime/packages/org.quillmere.Quillmere.xml");
  ASSERT_TRUE(install_app_menu_files(places, installed).has_value());
  EXPECT_EQ(inode(installed), before) << "not copied over itself";
  EXPECT_TRUE(fs::exists(places.data / "mime/packages/org.quillmere.Quillmere.xml")) << "everything else rewritten";
  EXPECT_FALSE(fs::exists(places.home / ".local/bin/quillmere.partial"));
}

TEST_F(AppMenu, FailuresAreTheSystemsTextAndNothingElseIsTouched) {
  // No home or data folder: nothing can be placed.
  EXPECT_EQ(install_app_menu_files({"", places.home, "", ""}, program).error(), "entity not found");
  EXPECT_EQ(install_app_menu_files({places.data, "", "", ""}, program).error(), "entity not found");
  EXPECT_EQ(install_app_menu_files(places, folder / "no-such-program").error(), "No such file or directory");
  // A file where the program's folder would be.
  fs::create_directories(places.home / ".local");
  std::ofstream(places.home / ".local/bin") << "in the way";
  EXPECT_FALSE(install_app_menu_files(places, program).has_value());
  EXPECT_FALSE(fs::exists(places.data / "applications")) << "stopped at the first failure";
  EXPECT_EQ(app_menu_state(), AppMenuState::NotInstalled);
  EXPECT_EQ(write_desktop_file("entry.desktop", "x").error(), "entity not found");
}

TEST(AppMenuEntry, ThePortableProcessIdIsTheFirstMarkedLine) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> pid;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nX-Quillmere-Portable=4242\n", 4242},
      {"X-Quillmere-Portable= +17 \r\n", 17},
      {"X-Quillmere-Portable=-3\n", -3},
      {"X-Quillmere-Portable=12\nX-Quillmere-Portable=13\n", 12},
      {"X-Quillmere-Portable=twelve\nX-Quillmere-Portable=13\n", std::nullopt},
      {"X-Quillmere-Portable=2147483648\n", std::nullopt},
      {"X-Quillmere-Portable=\n", std::nullopt},
      {"X-Quillmere-Portable =5\nX-Quillmere-PortableX=6\n", std::nullopt},
      {"Name=Quillmere\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(portable_entry_pid(c.text), c.pid) << c.text;
}

// A process that has ended, for an entry whose writer is gone.
std::int32_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(AppMenu, TheStartUpCheckTellsTheStateAndKeepsThePortableEntryToItsProcess) {
  const fs::path entry = places.data / "applications/org.quillmere.Quillmere.desktop";
  const fs::path system = folder / "system";
  fs::create_directories(system / "applications");
  std::ofstream(system / "applications/org.quillmere.Quillmere.desktop") << "[Desktop Entry]\n";
  struct Case {
    std::string name;
    std::optional<std::string> user_entry;
    std::string system_dirs;
    bool window_takes_icon;
    AppMenuState state;
    bool entry_remains;
  };
  const std::string live = "[Desktop Entry]\nX-Quillmere-Portable=" + std::to_string(::getpid()) + "\n";
  const std::string gone = "[Desktop Entry]\nX-Quillmere-Portable=" + std::to_string(ended_process()) + "\n";
  const Case cases[] = {
      {"installed by the user", "[Desktop Entry]\n", "", true, AppMenuState::Installed, true},
      {"by the system", std::nullopt, (folder / "empty").string() + ":" + system.string(), true,
       AppMenuState::SystemInstalled, false},
      {"data dirs empty: the default folders", std::nullopt, "", true, AppMenuState::NotInstalled, false},
      {"a live instance's portable entry", live, "", true, AppMenuState::NotInstalled, true},
      {"a gone process's portable entry", gone, "", true, AppMenuState::NotInstalled, false},
      {"a gone process's entry beside the system's", gone, system.string(), true, AppMenuState::SystemInstalled, false},
  };
  for (const Case& c : cases) {
    fs::remove(entry);
    if (c.user_entry) {
      fs::create_directories(entry.parent_path());
      std::ofstream(entry) << *c.user_entry;
    }
    places.system_data_dirs = c.system_dirs;
    check_app_menu_entry(places, c.window_takes_icon);
    EXPECT_EQ(app_menu_state(), c.state) << c.name;
    EXPECT_EQ(fs::exists(entry), c.entry_remains) << c.name;
  }

  // A window that cannot hand its icon over gets a portable entry, its icon in the runtime folder.
  fs::remove(entry);
  places.system_data_dirs = (folder / "empty").string();
  check_app_menu_entry(places, false);
  EXPECT_EQ(app_menu_state(), AppMenuState::NotInstalled);
  const std::string text = file_text(entry);
  EXPECT_EQ(portable_entry_pid(text), ::getpid());
  EXPECT_NE(text.find("\nNoDisplay=true\n"), std::string::npos);
  EXPECT_NE(text.find("\nIcon=" + (places.runtime / "org.quillmere.Quillmere.png").string() + "\n"), std::string::npos);
  const std::string icon = file_text(places.runtime / "org.quillmere.Quillmere.png");
  EXPECT_TRUE(std::ranges::equal(std::span(reinterpret_cast<const std::uint8_t*>(icon.data()), icon.size()),
                                 app_icon_png()));
  remove_portable_entry(places, ::getpid() + 1);
  EXPECT_TRUE(fs::exists(entry)) << "another process's entry is left";
  remove_portable_entry(places, ::getpid());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(fs::exists(places.runtime / "org.quillmere.Quillmere.png"));
}

TEST(AppIcon, EverySizeScalesFromTheBuiltInPicture) {
  const draw::IconImage icon = decode_app_icon();
  EXPECT_EQ(icon.width, 512u);
  EXPECT_EQ(icon.height, 512u);
  ASSERT_EQ(icon.pixels.size(), 512u * 512u * 4u);
  EXPECT_EQ(icon.pixels[3], 0) << "the corner outside the rounded square is clear";
  EXPECT_EQ(icon.pixels[(256u * 512u + 256u) * 4u + 3u], 255) << "the middle is opaque";
  for (const std::uint32_t size : kAppIconSizes) {
    const draw::IconImage scaled = scaled_app_icon(icon, size);
    EXPECT_EQ(scaled.width, size);
    EXPECT_EQ(scaled.pixels.size(), std::size_t{size} * size * 4u) << size;
  }
  // The window is offered seven sizes, smallest first, each scaled from the same picture.
  const std::vector<draw::IconImage> offered = window_icon_images(icon);
  std::vector<std::uint32_t> sides;
  for (const draw::IconImage& image : offered) {
    sides.push_back(image.width);
    EXPECT_EQ(image.height, image.width);
    EXPECT_EQ(image.pixels, scaled_app_icon(icon, image.width).pixels) << image.width;
  }
  EXPECT_EQ(sides, (std::vector<std::uint32_t>{16, 24, 32, 48, 64, 128, 256}));
}

}  // namespace
}  // namespace quillmere
