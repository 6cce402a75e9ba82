// The protected sections of an open notebook: which are listed as protected, which of them are unlocked
// (their handles in the library's open-section table), and locking them again, one, all, or those idle
// for too long. The background jobs filed under a section are withdrawn when it locks.
//
// The table's mutex is held only inside these functions, never while a handle is dropped: dropping a
// section joins its threads.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/state/library_state.hpp"

namespace quillmere {

using SteadyInstant = std::chrono::steady_clock::time_point;

// The key background jobs, remembered pages and pending page targets are filed under: the notebook's
// path, a line feed, the section's path.
std::string compose_key(std::string_view notebook, std::string_view section);

// Whether the notebook lists the section as protected by a password.
bool section_is_protected(const ShownLibrary& library, std::string_view path);
// Protected and not unlocked: the table holds no entry for it.
bool section_is_locked(const ShownLibrary& library, std::string_view path);
// The handle of the unlocked section, if it is.
std::shared_ptr<notebook::Section> open_section_handle(const ShownLibrary& library, std::string_view path);

// Keeps the handle of an unlocked section in the table (in place of one already there), as used `now`,
// with the colour its file keeps (0xRRGGBB).
void spawn_unlock_section(ShownLibrary& library, std::string path, std::shared_ptr<notebook::Section> handle,
                          SteadyInstant now, std::optional<std::uint32_t> color = std::nullopt);
// The colour the window shows for a section of the table's notebook (0xRRGGBB): the listing's, or for a
// protected section the one its file keeps while it is unlocked; none for a locked one.
std::optional<std::uint32_t> shown_section_colour(OpenSectionTable& table, std::string_view path,
                                                  const std::optional<std::uint32_t>& listed);
// The listing's sections with the colours the window shows for them.
std::vector<ShownSection> sections_as_shown(const ShownLibrary& library);
// Records that the section was worked in `now`; nothing for a section that is not unlocked.
void touch_library_section(ShownLibrary& library, std::string_view path, SteadyInstant now);
// The pages the window showed of an unlocked section it leaves unlocked; nothing for one not unlocked.
void remember_section_pages(ShownLibrary& library, std::string_view path, std::vector<onestore::ExGuid> pages);
// Takes the section's entry out of the table: it is locked again.
void forget_open_section(ShownLibrary& library, std::string_view path);
// Takes out the entry of that section, or every entry without a path; what was taken.
std::vector<OpenSectionEntry> close_section_handles(ShownLibrary& library, std::optional<std::string_view> path);
std::vector<OpenSectionEntry> close_section_handles(OpenSectionTable& table, std::optional<std::string_view> path);

// Locks every section of a notebook (not a section on its own) unlocked at least `lock_after` before
// `now`; `still_unlocked` is set when one unlocked more recently stays so. The paths locked, in table
// order. The entries taken go to `taken` when it is given (the caller closes their handles), else they
// are dropped here.
std::vector<std::string> lock_idle_sections(ShownLibrary& library, std::chrono::steady_clock::duration lock_after,
                                            bool& still_unlocked, SteadyInstant now,
                                            std::vector<OpenSectionEntry>* taken = nullptr);
// The same over a notebook's table, whether or not its notebook is shown.
std::vector<std::string> lock_idle_sections(OpenSectionTable& table, std::chrono::steady_clock::duration lock_after,
                                            bool& still_unlocked, SteadyInstant now,
                                            std::vector<OpenSectionEntry>* taken = nullptr);

// The listing of a notebook takes the table kept for its path; a notebook without one keeps the
// listing's from now on. A section on its own keeps its own table: nothing of it is protected.
void share_open_table(OpenSectionTables& tables, ShownLibrary& listing);

// Withdraws the jobs filed under `key` from both queues.
void post_to_job_queue(JobQueue& queue, std::string_view key);

}  // namespace quillmere
