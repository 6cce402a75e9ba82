// Rewriting a grown section file whole, in the background. Each publication appends a transaction and
// leaves the copies it superseded where they are, so a section typed into for long grows far past what
// its content needs. When the file is over kRewriteFloor bytes and more than kRewriteGrowth times what a
// whole rewrite of it gives, the synchronization worker writes it again (rewrite_section_in_place: every
// identity and every labelled revision, and so every page version, kept; a protected section under its
// own key, which its cache holds while it is unlocked) and puts the new image in place of the old one;
// the section owner then takes the new image as its base, as it takes a file another program changed.
//
// What stays true:
// - Only a section with nothing queued, sealed or in flight, whose file is still the cache's base, is
//   rewritten; the synchronization owner lock is held throughout, so no pass publishes meanwhile, and
//   on a share so is the file's publication turn, so that this program's other writers wait. Edits
//   queued while the new image is made stop the rewrite before the file is touched.
// - The replacement is crash-safe. A local file (replace_local_file) is renamed over: a kill at any step
//   leaves either the old file or the new one, whole. On a share (replace_whole_share_file) the old file
//   is renamed aside before the new one takes its name; a kill between the two leaves it aside, whole,
//   and the storage's next look puts it back. A kill after the new one is in place and before the owner
//   took it leaves the cache on the old base; the next pass then finds the file changed and rebases the
//   queue onto it, which loses nothing, since the content is the same.
// - Another writer holding the file (its lock, or on a share its open for writing) or having changed it
//   since the base: nothing replaced.
// - A rewrite is made to see whether one is due at most once each time the file outgrows kRewriteGrowth
//   times the last one's size (RewriteWatch), so a file that stays under the threshold costs one
//   snapshot a look.
#pragma once

#include <cstdint>
#include <optional>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/owner/owner.hpp"

namespace notebook {

inline constexpr std::uint64_t kRewriteFloor = 1u << 20;
inline constexpr std::uint64_t kRewriteGrowth = 4;

// What the worker keeps between looks: the size the last rewrite made gave (0: none made yet).
struct RewriteWatch {
  std::uint64_t whole = 0;
};

// Whether a file of `length` bytes is due for a look: over the floor and more than kRewriteGrowth times
// the last rewrite's size.
bool rewrite_due(std::uint64_t length, const RewriteWatch& watch);

struct SectionRewritten {
  std::uint64_t before = 0;  // the file's length before
  std::uint64_t after = 0;   // and after
  friend bool operator==(const SectionRewritten&, const SectionRewritten&) = default;
};

// The file rewritten when it is due; none when it is not, or when something queued or another writer
// holds it back (a later look tries again). Failures: Io WouldBlock while a pass runs; RemoteIo from
// the turn, the snapshot or the read; Document or Protected from making the new image (a protected
// section whose cache holds no key is one); Remote from the replacement with how far it got; the owner's
// rebase failures. A failure is recorded in the watch as a rewrite of the file's own size, so that it
// is not tried again until the file has grown past the threshold once more.
NotebookResult<std::optional<SectionRewritten>> rewrite_grown_section(const SectionCache& cache, SectionStorage& storage,
                                                                      RewriteWatch& watch);

}  // namespace notebook
