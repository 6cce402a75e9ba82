// What the window remembers of what the user has seen: per notebook whether its unread changes are
// shown, per section the time up to which its changes count as seen and its unread pages, and the page
// shown now. Reading, writing and marking it are read_state.hpp's, which also gives the file's form.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
// A section's 16-byte key in its notebook (a library key).
using ReadSectionKey = std::array<std::uint8_t, 16>;
// The page last recorded as shown: its notebook's path, its section's key and the page.
struct ReadPlace {
  std::string notebook;
  ReadSectionKey section{};
  onestore::ExGuid page;
  friend bool operator==(const ReadPlace&, const ReadPlace&) = default;
};
struct ReadState {
  std::filesystem::path path;  // none: nothing is written (snapshots, tests)
  std::map<std::string, ReadNotebook> notebooks;
  // Not written: every run starts with no page shown and nothing registered.
  std::optional<ReadPlace> current;
  bool current_page_unread = false;  // the shown page was marked unread while shown
  std::vector<std::weak_ptr<const void>> registered;  // the open notebooks whose sections were registered
  // The notebooks (by location) whose files were read for what changed while they were closed: once a
  // run, as later changes arrive through their sections' notices.
  std::set<std::string, std::less<>> snapshots_read;
};

}  // namespace quillmere
