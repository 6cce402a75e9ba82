// The working section rebuilt from the cache: the base image opened, each sealed batch's transaction
// replayed in id order, then the open batch's edits applied in id order. The batches are read whole
// before any is replayed, so a malformed sealed text fails the build before anything is applied; the
// open batch must be the last one, since sealing always closes the oldest batch first.
#include "notebook/cache/working.hpp"

#include <memory>
#include <string>
#include <utility>

#include "notebook/cache/base.hpp"
#include "notebook/cache/queue.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/wire.hpp"

namespace notebook {

namespace {

constexpr const char* kSelectBatches = "SELECT id, sealed FROM batches ORDER BY id";

// One batches row: open (no sealed text), or sealed with its transaction or none.
struct CachedBatch {
  std::int64_t id = 0;
  bool open = false;
  std::optional<onestore::Transaction> transaction;
};

NotebookResult<std::vector<CachedBatch>> read_batches(Connection& db) {
  auto select = db.cached(kSelectBatches);
  if (!select) return notebook_fail(select.error());
  auto& statement = **select;
  std::vector<CachedBatch> batches;
  for (;;) {
    auto row = statement.step();
    if (!row) return notebook_fail(row.error());
    if (!*row) break;
    auto id = statement.column_int64(0);
    if (!id) return notebook_fail(id.error());
    auto sealed = statement.column_text(1);
    if (!sealed) return notebook_fail(sealed.error());
    CachedBatch batch{*id, !*sealed, std::nullopt};
    if (*sealed) {
      auto transaction = onestore::read_transaction_json(**sealed);
      if (!transaction) return std::unexpected(stored_json_failure(transaction.error()));
      batch.transaction = std::move(*transaction);
    }
    batches.push_back(std::move(batch));
  }
  return batches;
}

// The open batch's edits applied in id order, each under its author.
NotebookResult<void> apply_open_batch(Connection& db, const std::optional<SectionKey>& key, std::int64_t batch,
                                      WorkingSection& working) {
  auto edits = read_queued_edits(db, key, batch);
  if (!edits) return std::unexpected(edits.error());
  for (const QueuedEdit& queued : *edits) {
    auto applied = onestore::apply_ops(working.section, queued.author, queued.edit);
    if (!applied) {
      return notebook_fail(IoErrorKind::InvalidData, "Queued edit " + std::to_string(queued.id) +
                                                         " no longer applies: " + onestore::to_string(applied.error()));
    }
    for (const auto& space : spaces_of_edit(queued.edit, working.section.root)) working.touched_spaces.insert(space);
  }
  return {};
}

}  // namespace

NotebookResult<onestore::OpenSection> open_cached_image(std::vector<std::uint8_t> image,
                                                        const std::optional<SectionKey>& key) {
  auto arena = std::make_shared<onestore::ClearArena>();
  if (key) return lift(onestore::open_protected_section_image(std::move(arena), std::move(image), *key));
  return lift(onestore::open_section_image(std::move(arena), std::move(image)));
}

NotebookResult<WorkingSection> build_working_section(Connection& db, const std::optional<SectionKey>& key) {
  auto image = read_base_image(db);
  if (!image) return std::unexpected(image.error());
  auto section = open_cached_image(std::move(*image), key);
  if (!section) return std::unexpected(section.error());
  auto batches = read_batches(db);
  if (!batches) return std::unexpected(batches.error());

  WorkingSection working{std::move(*section), std::nullopt, {}};
  for (const CachedBatch& batch : *batches) {
    if (working.open_batch) return notebook_fail(IoErrorKind::InvalidData, "A cached batch follows the open batch");
    if (batch.open) {
      if (auto applied = apply_open_batch(db, key, batch.id, working); !applied) return std::unexpected(applied.error());
      working.open_batch = batch.id;
    } else if (batch.transaction) {
      if (auto replayed = onestore::replay_transaction(working.section, *batch.transaction); !replayed) {
        return notebook_fail(replayed.error());
      }
    }
  }
  return working;
}

NotebookResult<std::vector<std::uint8_t>> working_section_image(Connection& db, const std::optional<SectionKey>& key) {
  auto working = build_working_section(db, key);
  if (!working) return std::unexpected(working.error());
  // The transaction itself is not kept: the image with the pending revision is the answer.
  if (auto committed = onestore::commit_section(working->section); !committed) return notebook_fail(committed.error());
  return onestore::current_image(working->section);
}

}  // namespace notebook
