// A state file replaced so that a crash at any moment leaves either the old file or the whole new one:
// the bytes go to a sibling ("partial"), which is flushed to disk, renamed over the file, and then the
// folder is flushed so that the rename itself survives a power cut.
//
// What stays true:
// - The file's name never points at a torn or empty file: before the rename it is the old file, after
//   it the new one, already on disk.
// - Whatever holds the partial name (a copy a crash left, a link, another name of some file) is unlinked
//   and the partial file made afresh, never written through.
// - A failure before the rename removes the partial file and leaves the old file as it was.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere {

// The moments a replacement passes, in order; a test hook may stop the process at each.
enum class ReplaceStep : std::uint8_t { Written, Synced, Renamed, FolderSynced };

// Called after each step with the file being replaced. Only tests set it (to kill the process there);
// nullptr removes it.
using ReplaceHook = void (*)(ReplaceStep step, const std::filesystem::path& file);
void set_replace_hook(ReplaceHook hook);

// The sibling of the default form: the file's extension replaced by "partial" (settings.json beside
// settings.partial; a name without an extension gains it).
[[nodiscard]] std::filesystem::path partial_beside(const std::filesystem::path& file);

// Replaces `file` with `bytes` through `partial`, which must lie in the same folder. The error is the
// failed step's system text ("No such file or directory"); callers name the file.
[[nodiscard]] std::expected<void, std::string> replace_file(const std::filesystem::path& file, std::string_view bytes,
                                                            const std::filesystem::path& partial, mode_t mode = 0666);
// The same through partial_beside(file).
[[nodiscard]] std::expected<void, std::string> replace_file(const std::filesystem::path& file, std::string_view bytes,
                                                            mode_t mode = 0666);

}  // namespace quillmere
