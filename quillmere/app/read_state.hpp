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

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "onestore/onestore.hpp"

namespace quillmere {

struct ReadSection {
  std::uint32_t read = 0;       // seconds since 1980-01-01 UTC
  std::set<onestore::ExGuid> unread;  // in identity order: GUID bytes, then the number
  friend bool operator==(const ReadSection&, const ReadSection&) = default;
};
struct ReadNotebook {
  bool hidden = false;  // unread changes not shown
  std::map<std::string, ReadSection> sections;  // by section key (32 hex digits)
  friend bool operator==(const ReadNotebook&, const ReadNotebook&) = default;
};
struct ReadState {
  std::filesystem::path path;  // none: nothing is written (snapshots, tests)
  std::map<std::string, ReadNotebook> notebooks;
};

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

}  // namespace quillmere
