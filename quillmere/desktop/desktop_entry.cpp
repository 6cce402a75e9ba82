#include "quillmere/desktop/desktop_entry.hpp"

#include <fstream>
#include <system_error>

#include "quillmere/watch/replace_file.hpp"

namespace quillmere {

namespace desktop_entry_detail {

// The Exec argument quoted, then escaped once more as a string value: inside the quotes '"', '`',
// '$' and '\' take a backslash, and every backslash of the result is doubled.
std::string quoted_argument(std::string_view path) {
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

}  // namespace desktop_entry_detail

std::filesystem::path desktop_entry_file(const std::filesystem::path& applications, std::string_view app_id) {
  return applications / (std::string(app_id) + ".desktop");
}

std::expected<std::string, std::string> desktop_entry_text(const std::filesystem::path& executable,
                                                           std::string_view app_id) {
  const std::string& path = executable.native();
  for (const char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return std::unexpected("The program's path " + path + " cannot go into a desktop entry");
  std::string text = "[Desktop Entry]\nType=Application\nName=Quillmere\nComment=Notebooks of pages, sections and notes\n";
  text += "Exec=" + desktop_entry_detail::quoted_argument(path) + " %F\n";
  text += "Icon=" + std::string(app_id) + "\n";
  text += "Terminal=false\nCategories=Office;\nStartupWMClass=" + std::string(app_id) + "\n";
  return text;
}

bool desktop_entry_installed(const std::filesystem::path& file) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(file, ignored);
}

std::expected<void, std::string> install_desktop_entry(const std::filesystem::path& file,
                                                       const std::filesystem::path& executable,
                                                       std::string_view app_id) {
  auto text = desktop_entry_text(executable, app_id);
  if (!text) return std::unexpected(text.error());
  const auto failed = [&](const std::string& why) {
    return std::unexpected("Couldn't install the desktop entry " + file.string() + ": " + why);
  };
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return failed(error.message());
  std::filesystem::path partial = file;
  partial += ".partial";
  if (auto replaced = replace_file(file, *text, partial); !replaced) return failed(replaced.error());
  return {};
}

std::expected<void, std::string> uninstall_desktop_entry(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::remove(file, error);
  if (error) return std::unexpected("Couldn't remove the desktop entry " + file.string() + ": " + error.message());
  return {};
}

std::expected<std::filesystem::path, std::string> running_executable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected("Couldn't find the program's own file: " + error.message());
  return path;
}

}  // namespace quillmere
