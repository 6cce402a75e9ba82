// The names the user gave notebooks, kept per location in "display-names.json" in the cache folder,
// outside the notebooks themselves: a JSON object from a library's path to its display name.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

inline constexpr std::string_view kDisplayNamesFile = "display-names.json";
// Held (flock) while the file is read, changed and replaced, so two processes cannot lose a name.
inline constexpr std::string_view kDisplayNamesLock = "display-names.lock";

struct Library;

// Empty when the file is missing, unreadable or not an object of strings.
std::map<std::string, std::string> read_display_names(const std::filesystem::path& file);
// The name stored for the path (byte-equal), read afresh.
std::optional<std::string> stored_display_name(const std::filesystem::path& cache_dir, std::string_view path);
// The file written with the path's new name: beside it as "display-names.partial", renamed over it; a
// failure leaves the old file.
[[nodiscard]] std::expected<void, std::string> store_display_name(const std::filesystem::path& cache_dir,
                                                                  std::string_view path, std::string_view name);
// The same for the library's path, in its cache directory.
[[nodiscard]] std::expected<void, std::string> store_display_name(const Library& library, std::string_view name);
// The text of the file for the names: one member a line, two spaces in, members in byte order, no line
// end after the closing brace; "{}" for none.
std::string display_names_text(const std::map<std::string, std::string>& names);

// The name a place's notebook is shown under when none is stored: for a server location the last
// folder of its path (else its share), decoded ("Team%20Notebook" is "Team Notebook"); for a local path
// its last component ("/" itself for the root).
[[nodiscard]] std::string location_display_name(std::string_view path);
// The name a notebook is shown under: the stored one, else location_display_name.
std::string notebook_display_name(const std::filesystem::path& cache_dir, std::string_view path);

}  // namespace quillmere
