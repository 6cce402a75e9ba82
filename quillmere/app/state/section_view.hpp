// A section loaded for the window: everything it needs to show the section, filled by
// `load_section_pages` on a worker thread (or on the UI thread for a section it already has open).
// It lives beside the window's older `SectionView` until the window moves onto it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

using LibraryHandle = std::shared_ptr<Library>;

struct LoadedSection {
  std::shared_ptr<notebook::Section> section;
  LibraryHandle library;
  std::vector<SectionListing> entries;  // of the section's group, as the library lists them
  std::size_t index = 0;  // of this section among `entries`
  std::vector<onestore::PageListEntry> pages;
  std::optional<onestore::ExGuid> page;  // the page chosen to show; none for a section without pages
  std::vector<onestore::PageConflicts> conflicts;
  std::vector<onestore::PageVersions> versions;
  std::optional<notebook::SyncObservation> sync;
};

// The key the section is filed under: the library's path, a line feed, the section's path.
std::string loaded_section_key(const LoadedSection& loaded);

}  // namespace quillmere
