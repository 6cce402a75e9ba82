// What the user has seen of each notebook, kept in "read.json" in the cache folder: per notebook whether
// its unread changes are shown, and per section the time up to which its changes count as seen and its
// unread pages. Only the UI thread reads or writes it; the whole file is written on each change, through
// "read.partial" renamed over it.
//
// The file is read strictly: anything not of the form below (a missing field, a number out of range, a
// page that is not an identity text, text after the object) reads as no state at all, and the next
// write replaces it.
//
//   {"notebooks": {PATH: {"hidden": BOOL, "sections": {KEY: {"read": TIME32, "unread": [PAGE, ...]}}}}}
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace quillmere {

struct ReadSection {
  std::uint32_t read = 0;       // seconds since 1980-01-01 UTC
  std::set<std::string> unread;  // page identity texts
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

// The state kept in `cache_dir`; an empty one when the file is missing or not of the form above.
[[nodiscard]] ReadState load_read_state(const std::filesystem::path& cache_dir);
// The state written over the file; a failure is one line on standard error, the state kept.
void write_read_state(const ReadState& state);
// The file's text of the state.
[[nodiscard]] std::string read_state_json(const ReadState& state);

// Whether the notebook's unread changes are shown: unless its entry hides them.
[[nodiscard]] bool shows_unread(const ReadState& state, std::string_view notebook);
// Show Unread Changes: the notebook's flag flipped (an entry made, hiding them, when it has none), then
// the file written.
void toggle_show_unread(ReadState& state, const std::string& notebook);

}  // namespace quillmere
