// Read-only services over a section cache: the recovery export and the cache's counts.
//
// A recovery archive is a page-for-page copy of the cache's main database at one instant, made through
// SQLite's online backup on the connection that holds the cache, with journal mode DELETE (no log of its
// own) and application_id 0x4F4E4552 in place of the cache's, so opening it as a cache fails with "Not a
// notebook cache". It is written as ".onestore-recovery-" and six random characters in the target's
// folder, synchronized, moved into place and the folder synchronized; a failed export leaves no
// temporary file and changes neither the cache nor the target.
#pragma once

#include <cstdint>
#include <string>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/sqlite/sqlite.hpp"

namespace notebook {

struct CacheStatistics {
  std::int64_t edits = 0;
  std::int64_t attempted_edits = 0;
  std::int64_t receipts = 0;
  std::int64_t base_length = 0;
  std::int64_t remote_length = 0;
  std::int64_t assets = 0;
  std::int64_t asset_bytes = 0;
  friend bool operator==(const CacheStatistics&, const CacheStatistics&) = default;
};

// The caller holds the cache so that no write interleaves. With `replace` false an existing target is
// AlreadyExists.
NotebookResult<void> export_recovery_copy(Connection& cache, const std::string& target, bool replace);

NotebookResult<CacheStatistics> cache_statistics(Connection& cache);

}  // namespace notebook
