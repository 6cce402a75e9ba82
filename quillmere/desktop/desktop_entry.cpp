#include "quillmere/desktop/desktop_entry.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "quillmere/watch/replace_file.hpp"

namespace quillmere {

namespace desktop_entry_detail {

// The entry the program installs; Exec and Icon are written for the installation.
constexpr std::string_view kEntryTemplate[] = {
    "[Desktop Entry]",
    "Type=Application",
    "Name=Quillmere",
    "GenericName=Note Taking",
    "Comment=Type and draw notes in notebooks",
    "Exec=quillmere %F",
    "Icon=quillmere",
    "Terminal=false",
    "Categories=Office;",
    "MimeType=application/onenote;",
};

// The length of the UTF-8 sequence at `at`, or 0 when none starts there.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4                                   ? 4
                                                                                                : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and code points past U+10FFFF.
  const unsigned char second = byte(at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

// The path inside the Exec key's double quotes. Quoting asks a backslash before '"', '`', '$' and '\';
// the key's string escaping then doubles every backslash; '%' is doubled so it starts no field code.
std::string escaped_executable(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = sequence_length(path, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    const char c = path[i];
    if (length == 1 && c == '%') out += "%%";
    else if (length == 1 && c == '\\') out += "\\\\\\\\";
    else if (length == 1 && (c == '"' || c == '`' || c == '$')) out += std::string("\\\\") + c;
    else out.append(path.substr(i, length));
    i += length;
  }
  return out;
}

bool utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace desktop_entry_detail

std::string rewrite_desktop_entry_line(const DesktopEntryContext& context, std::string_view line) {
  const std::size_t equals = line.find('=');
  const std::string_view key = line.substr(0, equals);
  if (equals == std::string_view::npos || (key != "Exec" && key != "Icon")) return std::string(line) + "\n";
  if (key == "Icon") return "Icon=" + context.icon + "\n";
  const std::string_view value = line.substr(equals + 1);
  const std::size_t space = value.find(' ');
  const std::string_view rest = space == std::string_view::npos ? std::string_view() : value.substr(space + 1);
  return "Exec=\"" + desktop_entry_detail::escaped_executable(context.executable) + "\" " + std::string(rest) + "\n";
}

std::filesystem::path desktop_entry_file(const std::filesystem::path& applications, std::string_view app_id) {
  return applications / (std::string(app_id) + ".desktop");
}

std::expected<std::string, std::string> desktop_entry_text(const std::filesystem::path& executable,
                                                           std::string_view app_id, std::string_view icon) {
  const std::string& path = executable.native();
  const bool control = std::ranges::any_of(path, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  if (control || !desktop_entry_detail::utf8(path))
    return std::unexpected("The program's path " + path + " cannot go into a desktop entry");
  const DesktopEntryContext context{path, std::string(icon.empty() ? app_id : icon)};
  std::string text;
  for (const std::string_view line : desktop_entry_detail::kEntryTemplate) text += rewrite_desktop_entry_line(context, line);
  text += "StartupWMClass=" + std::string(app_id) + "\n";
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
