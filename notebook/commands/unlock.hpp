// Unlocking a protected section: the password is checked against the section file, then the stale caches
// of the section (left by earlier files of it, their queued edits sealed under the key) are folded into
// the section's own cache and deleted, so that no queued edit is lost. The key is the answer; the caller
// reopens the section with it.
//
// What stays true:
// - A wrong password, or a section that is not protected, changes nothing and opens no cache. So does a
//   section without stale caches: its own cache is opened only when there is something to fold into it.
// - A stale cache is folded whole or not at all: its pending edits are queued in the section's cache by
//   one owner job in one transaction, and only then are its files removed. A failure before that leaves
//   both caches as they were, so unlocking again folds every edit exactly once.
// - A stale cache that does not open, or whose edits the section's cache refuses, stays on disk untouched
//   and the unlock goes on; any other failure ends it, with the caches handled before it folded and gone.
#pragma once

#include <string_view>

#include "notebook/cache/schema.hpp"
#include "notebook/commands/notebook.hpp"
#include "notebook/discover/tree.hpp"
#include "notebook/errors/notebook_error.hpp"

namespace notebook {

// The key of the section at `path`, its stale caches folded into its own cache. Failures: find_section's
// and the storage's read (Io), Protected for a wrong password or a section the key cannot be unlocked
// from (one without protection included), and those of naming, opening and writing the caches; a stale
// cache's files that cannot be removed after its fold are Io.
NotebookResult<SectionKey> unlock_section_caches(Notebook& notebook, std::string_view path,
                                                 std::string_view password);

// What the protected section at `path` holds under its key, as a clear section is listed: its name,
// colour and document identity, read from its file. Failures: find_section's, the storage's read (Io),
// and Protected for a key that does not open the file or a root space that does not decode.
NotebookResult<section_state::Readable> read_unlocked_section(Notebook& notebook, std::string_view path,
                                                             const SectionKey& key);

}  // namespace notebook
