// What the print and save dialogs ask of the desktop before a job starts: the paper the user's locale
// prints on, a document title made into a file name, and the extension a chosen path is given.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// A sheet in points, portrait.
struct PaperSize {
  float width = 0;
  float height = 0;
  friend bool operator==(const PaperSize&, const PaperSize&) = default;
};
inline constexpr PaperSize kLetterPaper{612, 792};
inline constexpr PaperSize kA4Paper{595.276f, 841.89f};

// The territory of a locale name, its modifier ("@…") and codeset (".…") cut off first: the part after
// the first '_' up to the next ("en_US.UTF-8" gives "US", "de_DE@euro" "DE", "en_" the empty text); none
// when it has no '_' ("C", "POSIX", "en").
std::optional<std::string_view> locale_territory(std::string_view locale);
// Letter for the territories that print on it (the United States and the Americas that follow them, and
// the Philippines) and for a locale without a territory; A4 for every other, a territory that is not two
// letters, and one written in lower case.
PaperSize paper_size_for_locale(std::string_view locale);
// The paper of the locale in force for paper: LC_ALL, else LC_PAPER, else LANG (the first one set and
// not empty).
PaperSize default_paper_size();

// A title as a file name's base: `title_file_name` (a dash for each character a file name cannot hold
// or that trips up file managers, a space for each control character), then spaces and full stops
// trimmed from both ends (no hidden file, no "." or "..") and the result cut to 200 bytes on a
// character boundary. Empty when nothing is left; the caller puts "Untitled" in its place.
std::string file_name_for_title(std::string_view title);
// The base of the file a document of this title is printed or exported to: `file_name_for_title`, or
// "Untitled" when nothing is left of the title.
std::string print_file_title(std::string_view title);

// The path with ".<extension>" appended when its file name has no extension; one that has any keeps it.
std::filesystem::path with_default_extension(std::filesystem::path path, std::string_view extension);

}  // namespace quillmere
