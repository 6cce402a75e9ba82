// Edits set aside: the local side's conflicting edits of a page that could not be kept as a conflict page
// of it (no copy of the page could be made, or the section refused the copy). The rebase then keeps them
// in a recovery archive of the cache (cache/recovery.hpp), written beside the cache before the queue changes, so
// that it holds every queued edit as it was queued, and lets the rest of the queue go on to the file.
//
// What stays true: nothing is set aside unless its archive was written first; an edit the rebase left
// with no operation of its own leaves the queue and keeps the status text as its archived outcome, which
// for a protected section holds no page title (its queue rows are sealed, the archived table is not).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/support/identity.hpp"

namespace notebook {

struct SetAsidePage {
  onestore::ExGuid page;
  std::string title;   // as the local side has it
  std::string reason;  // why no conflict page holds it, as the store library words it
  friend bool operator==(const SetAsidePage&, const SetAsidePage&) = default;
};

struct SetAside {
  std::string archive;              // the recovery archive's path
  std::vector<SetAsidePage> pages;  // ascending by page
  std::vector<std::int64_t> edits;  // the queued edits whose operations on those pages conflicted, ascending
  friend bool operator==(const SetAside&, const SetAside&) = default;
};

// Where the archive of a rebase at `at` (a FILETIME) goes: beside the cache file.
std::string set_aside_archive_path(std::string_view cache_path, std::uint64_t at);

// What the user is told, in plain words: the pages by title and where their changes are kept. What a
// protected section's cache keeps in the clear names its pages by their count only (`titles` false).
std::string set_aside_text(const SetAside& set_aside, bool titles = true);

}  // namespace notebook
