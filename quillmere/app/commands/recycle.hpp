// The notebook's recycle bin as the window reaches it: whether the shown section lies in it, whether the
// notebook has anything there, the Recycle Bin command that goes into the bin and back out, and Empty
// Recycle Bin asked for and confirmed.
//
// What stays true:
// - The bin opens on a worker job, as any section does: the window goes on drawing while its sections
//   are opened one by one to find the first that holds a page.
// - Emptying runs on the notebook's section-file job, and only after the user said so; Cancel changes
//   nothing.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

inline constexpr const char* kEmptyBinQuestion = "Are you sure you want to empty the Recycle Bin for this notebook?";
inline constexpr const char* kEmptyBinDetail = "Its pages and sections are deleted for good.";
inline constexpr const char* kEmptyBinContinue = "Empty Recycle Bin";
inline constexpr const char* kEmptyBinFailed = "Couldn't empty the Recycle Bin";

inline constexpr const char* kRecycleBinRestoreText = "To restore a page or section, right-click it and choose Restore To.";
inline constexpr const char* kRecycleBinPurgeText = "Content here is deleted after 60 days.";

// The bar over the pages of a section in the recycle bin: the same pale amber in light and dark themes,
// two lines of near-black text, no buttons (restoring is on the items' menus).
void recycle_bin_bar(ui::UiContext& ui);

// A section is open and its path, as its notebook lists it, has a recycle-bin component.
[[nodiscard]] bool in_recycle_bin(const AppState& state);

// The notebook lists at least one section in its recycle bin.
[[nodiscard]] bool has_recycle_bin_sections(const Library& library);

// Out of the bin to the notebook's first section while a section of the bin is shown (nothing when the
// notebook has none outside it); otherwise a job that opens the bin's first section with a page, or
// fails with "The Recycle Bin is empty.".
void open_recycle_bin(AppState& state, const LibraryHandle& library);

// Asks before anything goes; on Continue the emptying is queued for the next frame.
void confirm_empty_recycle_bin(AppState& state, const LibraryHandle& library);

// The queued emptying: the notebook read anew and the bin emptied on its section-file job.
[[nodiscard]] std::expected<void, std::string> empty_recycle_bin_files(AppState& state,
                                                                       const library_action::EmptyRecycleBin& request);

}  // namespace quillmere
