// Conflict copies: the local version of a page on which the merge met conflicts, put into the merged
// section so that nothing the user wrote is lost. A page the remote kept gets a conflict page holding the
// local version, marked at the objects that conflicted; a page the remote deleted comes back as a new page
// with the local content, at the place and level it had locally.
//
// What stays true: the copy carries fresh identities and none of the local page's unsupported top-level
// objects; the merged section changes only by the one edit returned, applied all or nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include "notebook/errors/notebook_error.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// Applies the copy of `local_model` (the page `page` as the local side has it) to `merged` under `author`
// as one edit at `at`, and gives that edit. `local` is the section as the local side has it (only its page
// order is read); `moved` the pages the remote moved; `conflicting` the objects that met conflicts; a
// `fixed_guid` names the new page instead of a fresh one. Listing, copying and building the creation are
// Document failures; a refusal of the copy is Rejected.
NotebookResult<onestore::Edit> preserve_conflicting_page(onestore::OpenSection& merged, onestore::OpenSection& local,
                                                         const std::set<onestore::ExGuid>& moved,
                                                         const onestore::ExGuid& page,
                                                         const onestore::Page& local_model, std::string_view author,
                                                         const std::set<onestore::ExGuid>& conflicting,
                                                         std::uint64_t at,
                                                         const std::optional<onestore::Guid>& fixed_guid);

}  // namespace notebook
