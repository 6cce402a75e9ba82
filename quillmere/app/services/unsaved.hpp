// A change of the page on screen that could not be saved: the user's text is not lost. It goes to the
// clipboard — or, when no clipboard took it, into a recovery file of the user's, named in the message —
// and the page returns to what was last saved. When the text could be kept nowhere, the page is left as
// it is, showing the text, and the failure is the result, said in the window too (once for each text).
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "canvas/canvas.hpp"
#include "quillmere/app/services/walk.hpp"

namespace quillmere {

struct AppState;

// Each outline's text in the editor's order, one per request: its elements' texts in walk order (table
// cells' paragraphs included, an element without text an empty line) joined with line feeds; the title
// and outlines of only white space are passed over. The editor outlives the walk.
[[nodiscard]] Walk<std::string> next_text_block(const canvas::PageEditor& editor);
// The page's text: each outline's paragraphs joined with line feeds, in the editor's order, the title
// and outlines of only white space left out, joined with a blank line between them.
[[nodiscard]] std::string page_texts(const canvas::PageEditor& editor);

[[nodiscard]] std::expected<void, std::string> report_unsaved_change(AppState& state, std::string_view message);

// Writes the text as a new file in the first folder of these that takes it: "Recovered changes" in the
// cache folder, then in the user's data folder (XDG_DATA_HOME, else ~/.local/share) under "Quillmere".
[[nodiscard]] std::expected<std::filesystem::path, std::string> keep_recovered_text(
    const std::filesystem::path& cache_dir, std::string_view section, std::string_view text);

}  // namespace quillmere
