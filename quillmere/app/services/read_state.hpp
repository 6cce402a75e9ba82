// What the user has seen of each notebook, kept in "read.json" in the cache folder: per notebook whether
// its unread changes are shown, and per section the time up to which its changes count as seen and its
// unread pages. Only the UI thread reads or writes it; the whole file is written on each change, as
// compact JSON through "read.partial", flushed and renamed over it.
//
//   {"notebooks": {PATH: {"hidden": BOOL, "sections": {KEY: {"read": TIME32, "unread": [PAGE, ...]}}}}}
//
// PATH is the notebook's location text, KEY the section's 16-byte key as 32 lower-case hex digits, TIME32
// seconds since 1980-01-01 UTC (0 to 4294967295), PAGE a page identity text ("{GUID},n"). Each record
// (the root "Reads", a notebook's "Section", a section's "Kept") is an object, keys in any order, or an
// array of its values in that order; "hidden" may be missing (false), every other key is required. Keys
// not named here are skipped at every level; a key given twice in a record is refused, while a path or
// section key given twice keeps the later value; a page listed twice is held once.
//
// Anything else (a missing key, a number out of range, a page that is not an identity text, text after
// the root) reads as no state at all, quietly; the refused file is kept as "read.json.bad" before the
// next write replaces it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/read_marks.hpp"
#include "quillmere/library/opening.hpp"  // time32_now

namespace quillmere {

// The state kept in `cache_dir`; an empty one when the file is missing or not of the form above (then
// kept as "read.json.bad").
[[nodiscard]] ReadState load_read_state(const std::filesystem::path& cache_dir);
// The notebooks of a whole read.json text, or the reader's failure with its line and column.
[[nodiscard]] std::expected<std::map<std::string, ReadNotebook>, std::string> parse_read_state(std::string_view text);
// The state written over the file; a failure is one line on standard error, the state kept.
void write_read_state(const ReadState& state);
// The file's text of the state. A path that is not UTF-8 is written with U+FFFD for each bad sequence.
[[nodiscard]] std::string read_state_json(const ReadState& state);

// Whether the notebook's unread changes are shown: unless its entry hides them.
[[nodiscard]] bool shows_unread(const ReadState& state, std::string_view notebook);
// Show Unread Changes: the notebook's flag flipped (an entry made, hiding them, when it has none), then
// the file written.
void toggle_show_unread(ReadState& state, const std::string& notebook);

// --- Lookups ---

// Seconds since 1980-01-01 UTC of a Unix time, clamped to 0 .. 4294967295.
[[nodiscard]] std::uint32_t time32_of_unix(std::int64_t unix_seconds);
// The key as the file names it: 32 lower-case hex digits.
[[nodiscard]] std::string read_section_key_text(const ReadSectionKey& key);

// The section's state; none when the notebook has no entry or hides its unread changes, or the section
// has none.
[[nodiscard]] const ReadSection* notebook_read_state(const ReadState& state, std::string_view notebook,
                                                     const ReadSectionKey& section);
// The section's state for changing, made when missing (the notebook's entry too): a new section counts
// everything up to `now` as seen. `created` is set when it was made.
ReadSection& section_read_state_mut(ReadState& state, const std::string& notebook, const ReadSectionKey& section,
                                    std::uint32_t now = time32_now(), bool* created = nullptr);

// The unread set.
[[nodiscard]] bool page_is_unread(const ReadSection& section, const onestore::ExGuid& page);
// Whether the set changed.
bool mark_page_unread(ReadSection& section, const onestore::ExGuid& page);
bool mark_page_read(ReadSection& section, const onestore::ExGuid& page);
[[nodiscard]] std::set<onestore::ExGuid> unread_page_set(const ReadSection& section);

}  // namespace quillmere
