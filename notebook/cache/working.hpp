// The working section: the cached base image with every sealed batch's transaction replayed onto it and
// every edit of the open batch applied, as the owner thread serves requests from it. The caller holds the
// cache-owner mutex for every call.
//
// The batches are read first, in id order; a batch after the open one is refused ("A cached batch follows
// the open batch"), a sealed transaction is replayed (a failure is Document), each open edit is applied
// under its author ("Queued edit <id> no longer applies: <refusal>", InvalidData).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "notebook/cache/schema.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/sqlite/sqlite.hpp"
#include "onestore/section/section.hpp"

namespace notebook {

struct WorkingSection {
  onestore::OpenSection section;
  std::optional<std::int64_t> open_batch;  // the batch with sealed NULL, when there is one
  std::set<onestore::ExGuid> touched_spaces;
};

// The image opened as a section, with the key when one is given (a failure is Protected) or in the
// clear (a failure is Document).
NotebookResult<onestore::OpenSection> open_cached_image(std::vector<std::uint8_t> image,
                                                        const std::optional<SectionKey>& key);
NotebookResult<WorkingSection> build_working_section(Connection& db, const std::optional<SectionKey>& key);
// The whole image of the section file as it would be with every queued edit.
NotebookResult<std::vector<std::uint8_t>> working_section_image(Connection& db, const std::optional<SectionKey>& key);

}  // namespace notebook
