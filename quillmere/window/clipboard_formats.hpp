// The forms other programs put files and HTML on the clipboard in, read into what a paste uses.
//
// A file list ("text/uri-list") is lines of URIs ending in CR LF (a bare LF is taken too); lines
// beginning with "#" are comments. The copied-files form of the file managers is the same list after a
// first line naming the action ("copy" or "cut"). Only file URIs on this machine become paths: no
// host or "localhost" before the path, "%XY" escapes decoded to their bytes; other URIs, URIs with a
// bad escape and paths with a zero byte are left out. Some programs end what they put with zero bytes,
// which are dropped.
//
// HTML is UTF-8, or UTF-16 in either byte order when it begins with a byte-order mark; a UTF-8 mark
// is dropped. Pure: safe on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

enum class FileListForm : std::uint8_t { UriList, CopiedFiles };

std::vector<std::filesystem::path> paths_from_file_list(std::string_view listed, FileListForm form);

// The HTML as UTF-8, or a failure naming what is wrong with its encoding; empty HTML is not a failure.
[[nodiscard]] std::expected<std::string, std::string> html_from_clipboard_bytes(std::span<const std::uint8_t> bytes);

}  // namespace quillmere
