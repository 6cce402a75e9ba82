// Opening a library's sections: from its single file, its local notebook folder or its share, reusing a
// recently kept section, opening a protected one with the key unlocked earlier in the run, and waiting
// out short contention for a section's files (every 50 ms, up to 30 s after the start).
//
// What stays true:
// - `kept` holds at most three sections, newest first, no two of one path. One pushed out is closed on a
//   thread of its own, never on the caller's: closing joins the section's threads.
// - `unlocked` is locked only inside its lookups, `kept` only for one removal or insertion (and while
//   `close_kept_sections` closes); nothing holds both.
// - Each successful open hands the caller a section of its own, which it keeps or closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

inline constexpr const char* kSectionProtected = "The section is password protected";

enum class OpenSectionErrorKind : std::uint8_t {
  Protected,    // protected and not unlocked in this run
  Unavailable,  // the library could not be reached; the text is its own
  Notebook,     // the notebook library's failure
  Io,           // the cache folder could not be made
};
struct OpenSectionError {
  OpenSectionErrorKind kind = OpenSectionErrorKind::Notebook;
  std::string text;
  friend bool operator==(const OpenSectionError&, const OpenSectionError&) = default;
};

// "Work offline", one switch for the whole process: every section opened and every engine started takes
// it; read without locking.
void set_work_offline(bool offline);
[[nodiscard]] bool work_offline();

// What the section's worker calls when its content or state changes (posts to the event loop).
using SectionEvents = std::function<void()>;

// The section at `path` (relative to the notebook, or the library path of a single section), opened or
// taken from `kept`; busy failures tried again every 50 ms until 30 s after the start.
[[nodiscard]] std::expected<notebook::Section, OpenSectionError> open_library_section(const Library& library,
                                                                                    std::string_view path,
                                                                                    SectionEvents events);
// The same, busy failures tried again until `patience` has gone since the start (zero: once).
[[nodiscard]] std::expected<notebook::Section, OpenSectionError> open_library_section_within(
    const Library& library, std::string_view path, SectionEvents events, std::chrono::steady_clock::duration patience);
// The same without waiting on a busy section; the opened section goes to `kept`.
[[nodiscard]] std::expected<void, OpenSectionError> preopen_library_section(const Library& library,
                                                                          std::string_view path,
                                                                          SectionEvents events);

// The unlocked key of the section, cloned; none when it is not unlocked (or the map is poisoned).
[[nodiscard]] std::optional<UnlockedSection> open_section_handle(const Library& library, std::string_view path);
// Stored under the section's key in place of an earlier one; dropped for a section the library lacks.
void remember_unlocked_section(const Library& library, std::string_view path, UnlockedSection section);
// The unlocked section's last use set to now; nothing for one not unlocked.
void touch_library_section(const Library& library, std::string_view path);
// Taken out of `unlocked`: the section is locked again. Whether it was unlocked.
bool forget_unlocked_section(const Library& library, std::string_view path);

// Kept for the next open of the path, newest first; what falls out is closed on a thread of its own.
void keep_open_section(const Library& library, std::string path, notebook::Section section);
// Taken out of `kept`, if it is there.
[[nodiscard]] std::optional<notebook::Section> take_kept_section(const Library& library, std::string_view path);
// Every kept section closed, on the caller's thread.
void close_kept_sections(const Library& library);
// The section's worker stopped and joined; a failed synchronization is the line
// "Synchronization stopped: <error>" on standard error.
void close_section(notebook::Section& section);
// Each section's worker and owner stopped in order; a failed synchronization reported on standard error.
void close_sections(std::vector<notebook::Section> sections);
// The body that closes the sections pushed out of `kept`.
void close_displaced_sections(std::vector<notebook::Section> sections);
// Sections the window has let go closed on a thread of their own, since closing waits for their
// workers. One that someone else still holds (a job reading it) is only let go: its last holder's drop
// stops it.
void close_left_sections(std::vector<std::shared_ptr<notebook::Section>> handles);

}  // namespace quillmere
