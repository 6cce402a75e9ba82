// Folders of this user's own for files the program makes and hands to other programs (copies of attached
// files, recordings being made): under XDG_RUNTIME_DIR when that is a 0700 folder of the user's, else
// the cache folder (XDG_CACHE_HOME, or ~/.cache), never the shared temporary folder, where another user
// could make the folder first or plant a link where a file will be written.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere {

// "WHAT PATH: " and the system's text of the error.
[[nodiscard]] std::string system_error_text(std::string_view what, const std::filesystem::path& path, int error);

// An open descriptor, closed at scope end.
struct OwnedFd {
  int fd = -1;
  explicit OwnedFd(int f) : fd(f) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();
};

// The folder opened without following a link, and only when it is a folder the user owns that nobody
// else can reach into; with `tighten`, a folder of the user's that others can reach is closed to them.
[[nodiscard]] std::expected<void, std::string> check_own_folder(const std::filesystem::path& path, bool tighten);

// The named folder in the private place, made 0700 when missing; refused when it is a link, another
// user's, or cannot be made or closed to others.
[[nodiscard]] std::expected<std::filesystem::path, std::string> private_folder(std::string_view name);

// A new empty file (0600) of the folder, made exclusively and never through a link: "STEM.EXT", or
// "STEM-1.EXT" and on when that name is taken, up to 99.
[[nodiscard]] std::expected<std::filesystem::path, std::string> create_private_file(const std::filesystem::path& folder,
                                                                                   std::string_view stem,
                                                                                   std::string_view extension);

}  // namespace quillmere
