// The "print" dialog: what to print or export as PDF and how (the pages, the paper, its orientation,
// scaling to the paper's width, the footer). One dialog serves both: printing ("Print", "Print…") and
// exporting ("Export as PDF", "Export…"). Confirming hands a job on; the sheets themselves are laid
// out, drawn and printed or written by the job, away from the UI thread.
//
// The choices of the last confirmed dialog are remembered for the rest of the run (not in the settings),
// and the next dialog opens with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/services/jobs/print_job.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/state/print_state.hpp"
#include "quillmere/desktop/printing.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

inline constexpr std::array<std::string_view, 4> kPrintRangeLabels{"Current Page", "Page Group", "Current Section",
                                                                   "Current Notebook"};

struct PaperEntry {
  std::string_view label;
  PaperSize size;  // portrait, points
};
inline constexpr std::array<PaperEntry, 8> kPaperSizes{{
    {"Letter", {612, 792}},
    {"Tabloid", {792, 1224}},
    {"Legal", {612, 1008}},
    {"Executive", {522, 756}},
    {"A3", {841.89f, 1190.55f}},
    {"A4", {595.276f, 841.89f}},
    {"B4 (JIS)", {728.5f, 1031.81f}},
    {"B5 (JIS)", {515.91f, 728.5f}},
}};
// The entry whose width and height both lie within 1.0 point of the paper's; none for a size of no entry.
std::optional<std::size_t> paper_entry_for(PaperSize paper);
// What the paper size combo shows: that entry's label, or "Other" for a size of no entry.
std::string_view paper_entry_label(PaperSize paper);

inline constexpr std::array<std::string_view, 2> kOrientationLabels{"Portrait", "Landscape"};

// The footer's four entries for the section shown (its display name, empty with none).
std::array<std::string, 4> footer_entries(std::string_view section_name);

// The page group of the page at `index` among pages of these levels, as [first, end): from the nearest
// page at or before it whose level is below 2 (the page itself when none is) up to the next page after
// that one whose level is below 2.
std::pair<std::size_t, std::size_t> page_group_range(std::span<const std::uint32_t> levels, std::size_t index);
// The keys of the pages the range takes from the section's list, in list order.
std::vector<onestore::ExGuid> pages_in_range(std::span<const onestore::PageListEntry> pages, onestore::ExGuid open_page,
                                             PrintRange range);

// The open page's title as the shown section lists it; empty with none.
std::string open_page_title(const AppState& state);
// The name the save dialog suggests: the title as a file name ("Untitled" when nothing is left of it),
// a full stop and the extension.
std::string suggested_file_name(std::string_view title, std::string_view extension);

// The job for the confirmed choices: the pages from the open section, the title, for export the path
// asked for with the save dialog (none when that is cancelled). Fails with the text a "Couldn't print"
// message shows.
[[nodiscard]] std::expected<std::optional<PrintJob>, std::string> make_print_job(AppState& state,
                                                                                 const PrintDialogState& confirmed);

// One frame of the dialog.
void print_dialog(AppState& state);

}  // namespace quillmere
