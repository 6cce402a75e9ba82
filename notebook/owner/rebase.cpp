// The rebase of the working cache: the cache read under the mutex, the merge runs repeated without it
// until no conflicting page is one the remote already holds as the local side has it, the conflict copies
// applied to the merged section (or their pages set aside), a recovery archive written when anything was
// set aside, then the cache rewritten in one transaction.
#include "notebook/owner/rebase.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "notebook/cache/base.hpp"
#include "notebook/cache/queue.hpp"
#include "notebook/cache/recovery.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/working.hpp"
#include "notebook/merge/conflict.hpp"
#include "notebook/merge/merge.hpp"
#include "notebook/merge/order.hpp"
#include "notebook/owner/shown.hpp"
#include "onestore/page/open.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"

namespace notebook {

using onestore::ExGuid;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr const char* kUncertainAttempt = "An uncertain attempt is never rebased";
constexpr const char* kNoBaseImage = "The cache has no base image";
constexpr const char* kAnotherDocument = "Remote snapshot belongs to another document";

// What the rebase reads of the cache before it lets the mutex go.
struct RebaseInput {
  Bytes base;
  Bytes next;  // the image the queue is rebased onto
  std::vector<QueuedEdit> queued;
};

NotebookResult<RebaseInput> read_rebase_input(SectionShared& shared, std::optional<Bytes> image) {
  auto lock = lock_cache_owner_mutex(shared.cache_owner);
  if (!lock) return std::unexpected(lock.error());
  Connection& db = lock->db();
  auto attempted = query_int64(db, "SELECT EXISTS(SELECT 1 FROM batches WHERE attempted=1)");
  if (!attempted) return notebook_fail(attempted.error());
  if (*attempted != 0) return notebook_fail(IoErrorKind::InvalidInput, kUncertainAttempt);
  auto base = read_image(db, ImageTable::Base);
  if (!base) return std::unexpected(base.error());
  if (!*base) return notebook_fail(IoErrorKind::InvalidData, kNoBaseImage);
  RebaseInput input;
  input.base = std::move(**base);
  if (image) {
    input.next = std::move(*image);
  } else {
    auto remote = read_image(db, ImageTable::Remote);
    if (!remote) return std::unexpected(remote.error());
    input.next = *remote ? std::move(**remote) : input.base;
  }
  auto queued = read_queued_edits(db, shared.key, std::nullopt);
  if (!queued) return std::unexpected(queued.error());
  input.queued = std::move(*queued);
  recall_started(shared.typing, input.queued);
  return input;
}

// The local side of the conflicting pages: the working section, built the first time a merge run meets a
// conflict, the pages it has (listed, or conflict pages of listed ones), and their models as asked for.
class LocalPages {
 public:
  explicit LocalPages(SectionShared& shared) : shared_(shared) {}

  // The models of the conflicting pages the working section has.
  NotebookResult<std::map<ExGuid, onestore::Page>> models_of(const std::map<ExGuid, ConflictingPage>& conflicts) {
    std::map<ExGuid, onestore::Page> models;
    if (conflicts.empty()) return models;
    if (auto built = build(); !built) return std::unexpected(built.error());
    for (const auto& [page, _] : conflicts) {
      if (!held_.contains(page)) continue;
      auto cached = models_.find(page);
      if (cached == models_.end()) {
        auto model = onestore::open_page_model(working_->section, page);
        if (!model) return notebook_fail(model.error());
        cached = models_.emplace(page, std::move(*model)).first;
      }
      models.emplace(page, cached->second);
    }
    return models;
  }

  // Only once models_of met a conflict.
  onestore::OpenSection& section() { return working_->section; }

 private:
  NotebookResult<void> build() {
    if (working_) return {};
    {
      auto lock = lock_cache_owner_mutex(shared_.cache_owner);
      if (!lock) return std::unexpected(lock.error());
      auto working = build_working_section(lock->db(), shared_.key);
      if (!working) return std::unexpected(working.error());
      working_.emplace(std::move(*working));
    }
    auto listed = page_order(working_->section);
    if (!listed) return notebook_fail(listed.error());
    for (const PageLevel& entry : *listed) held_.insert(entry.page);
    auto conflict_pages = pages_listed_with_metadata(working_->section);
    if (!conflict_pages) return notebook_fail(conflict_pages.error());
    held_.insert(conflict_pages->begin(), conflict_pages->end());
    return {};
  }

  SectionShared& shared_;
  std::optional<WorkingSection> working_;
  std::set<ExGuid> held_;
  std::map<ExGuid, onestore::Page> models_;
};

// The merged section with the merge's outcome, and the local models of its conflicting pages.
struct MergedQueue {
  onestore::OpenSection section;
  MergeOutcome outcome;
  std::map<ExGuid, onestore::Page> local;
};

// Merges until no conflicting page is one whose local version the remote holds already; those pages join
// `left_out` and the merge runs again on a fresh copy of the new image. Each run leaves out at least one
// more page, and a left-out page never conflicts again, so the loop ends. `first` is the new image opened
// and not yet merged: the first run's section. The new image is opened unmerged for comparing only once a
// run meets a conflicting page the local side has.
NotebookResult<MergedQueue> merge_queue(SectionShared& shared, onestore::OpenSection& base, onestore::OpenSection first,
                                        const Bytes& next, const std::vector<QueuedEdit>& queued, LocalPages& local,
                                        std::set<ExGuid>& left_out) {
  std::optional<onestore::OpenSection> merged(std::move(first));
  std::optional<onestore::OpenSection> remote;
  const auto open_next = [&](std::optional<onestore::OpenSection>& section) -> NotebookResult<void> {
    auto opened = open_cached_image(next, shared.key);
    if (!opened) return std::unexpected(opened.error());
    section.emplace(std::move(*opened));
    return {};
  };
  for (;;) {
    if (!merged) {
      if (auto opened = open_next(merged); !opened) return std::unexpected(opened.error());
    }
    auto outcome = merge_page_edits(base, *merged, queued, left_out);
    if (!outcome) return std::unexpected(outcome.error());
    auto models = local.models_of(outcome->conflicts);
    if (!models) return std::unexpected(models.error());
    if (!models->empty() && !remote) {
      if (auto opened = open_next(remote); !opened) return std::unexpected(opened.error());
    }
    std::set<ExGuid> same;
    for (const auto& [page, model] : *models) {
      if (same_page_model(*remote, page, model)) same.insert(page);
    }
    if (same.empty()) return MergedQueue{std::move(*merged), std::move(*outcome), std::move(*models)};
    left_out.insert(same.begin(), same.end());
    merged.reset();
  }
}

// The pages written over join the merge's conflicting pages, so that each gets its conflict copy.
NotebookResult<void> keep_written_over(MergedQueue& merged, LocalPages& local, const std::set<ExGuid>& pages) {
  std::map<ExGuid, ConflictingPage> added;
  for (const ExGuid& page : pages) {
    if (!merged.outcome.conflicts.contains(page)) added.emplace(page, ConflictingPage{});
  }
  auto models = local.models_of(added);
  if (!models) return std::unexpected(models.error());
  for (auto& [page, model] : *models) {
    merged.outcome.conflicts.emplace(page, std::move(added.at(page)));
    merged.local.emplace(page, std::move(model));
  }
  return {};
}

// The conflict copies, each a new queued edit under the page's author, and the pages that got none.
struct Preserved {
  std::vector<std::pair<std::string, onestore::Edit>> copies;
  std::vector<SetAsidePage> set_aside;  // ascending by page
  std::vector<std::int64_t> edits;      // their conflicting edits, ascending
};

// The conflict copies of the merged queue's conflicting pages that the local side has, in ExGuid order,
// applied to the merged section. A copy that cannot be made or is refused sets its page aside, so long as
// the merged section is still sound: one page that no copy can hold must not keep the others from the
// file.
NotebookResult<Preserved> preserve_conflicts(MergedQueue& merged, LocalPages& local) {
  Preserved preserved;
  std::set<std::int64_t> edits;
  for (const auto& [page, conflict] : merged.outcome.conflicts) {
    const auto model = merged.local.find(page);
    if (model == merged.local.end()) continue;  // the local side deleted it: nothing of its own to keep
    auto edit = preserve_conflicting_page(merged.section, local.section(), merged.outcome.moved, page, model->second,
                                          conflict.author, conflict.objects, next_filetime(), std::nullopt);
    if (!edit) {
      if (merged.section.failed) return std::unexpected(edit.error());
      preserved.set_aside.push_back(SetAsidePage{page, model->second.title, to_string(edit.error())});
      edits.insert(conflict.edits.begin(), conflict.edits.end());
      continue;
    }
    preserved.copies.emplace_back(conflict.author, std::move(*edit));
  }
  preserved.edits.assign(edits.begin(), edits.end());
  return preserved;
}

// By conflicting page, the time of the last queued edit that conflicted on it.
std::map<ExGuid, std::uint64_t> last_conflicting_edits(const MergeOutcome& outcome, const std::vector<QueuedEdit>& queued) {
  std::map<ExGuid, std::uint64_t> times;
  for (const auto& [page, conflict] : outcome.conflicts) {
    for (const QueuedEdit& edit : queued) {
      if (!conflict.edits.contains(edit.id)) continue;
      std::uint64_t& time = times[page];
      time = std::max(time, edit.edit.at);
    }
  }
  return times;
}

// The set-aside record of the rebase, its archive named beside the cache file; none when nothing was set
// aside.
std::optional<SetAside> set_aside_of(Connection& db, Preserved& preserved) {
  if (preserved.set_aside.empty()) return std::nullopt;
  const char* cache_path = sqlite3_db_filename(db.handle(), "main");
  return SetAside{set_aside_archive_path(cache_path ? cache_path : "", next_filetime()),
                  std::move(preserved.set_aside), std::move(preserved.edits)};
}

// Whether `edit` is one the rebase set aside and left without an operation: it leaves the queue, its
// archived outcome saying where it went.
bool leaves_queue(const RebasedEdit& edit, const std::optional<SetAside>& set_aside) {
  return set_aside && edit.ops.empty() && std::ranges::binary_search(set_aside->edits, edit.id);
}

// Every queued edit into one new open batch, the rebased ones rewritten, the copies appended, the new
// image as the base: in the caller's transaction.
NotebookResult<void> rewrite_queue(Connection& db, const std::optional<SectionKey>& key, const Bytes& next,
                                   const MergeOutcome& outcome,
                                   const std::vector<std::pair<std::string, onestore::Edit>>& copies,
                                   const std::optional<SetAside>& set_aside) {
  if (auto written = write_image_chunks(db, ImageTable::Base, next); !written) return written;
  if (auto cleared = clear_image_table(db, ImageTable::Remote); !cleared) return std::unexpected(cleared.error());
  if (auto made = db.exec("INSERT INTO batches DEFAULT VALUES"); !made) return notebook_fail(made.error());
  const std::int64_t batch = sqlite3_last_insert_rowid(db.handle());
  for (const char* sql : {"UPDATE edits SET batch=?1", "DELETE FROM batches WHERE id<>?1"}) {
    auto statement = db.cached(sql);
    if (!statement) return notebook_fail(statement.error());
    if (auto bound = (*statement)->bind(1, batch); !bound) return notebook_fail(bound.error());
    if (auto ran = (*statement)->run(); !ran) return notebook_fail(ran.error());
  }
  const std::string archived = set_aside ? set_aside_text(*set_aside, !key) : std::string();
  for (const RebasedEdit& rebased : outcome.rebased) {
    if (leaves_queue(rebased, set_aside)) {
      if (auto moved = archive_queued_edit(db, rebased.id, archived); !moved) return moved;
      continue;
    }
    const onestore::Edit edit{rebased.at, rebased.ops};
    if (auto rewritten = rewrite_queued_edit(db, key, rebased.id, edit); !rewritten) return rewritten;
  }
  for (const auto& [author, edit] : copies) {
    if (auto inserted = insert_queued_edit(db, key, std::nullopt, batch, author, edit); !inserted) {
      return std::unexpected(inserted.error());
    }
  }
  auto remaining = count_queued_edits(db);
  if (!remaining) return std::unexpected(remaining.error());
  if (*remaining == 0) {
    if (auto deleted = db.exec("DELETE FROM batches"); !deleted) return notebook_fail(deleted.error());
  }
  if (auto collected = collect_payload_garbage(db); !collected) return std::unexpected(collected.error());
  return commit_cache(db);
}

// Whether the image's revisions of `space` hold the revision the base has of it.
bool holds_base_revision(const onestore::Revisions& revisions, const onestore::OpenSection& base, const ExGuid& space) {
  const auto state = base.spaces.find(space);
  if (state == base.spaces.end() || !state->second.current) return true;
  const auto held = revisions.object_spaces.find(space);
  return held != revisions.object_spaces.end() && held->second.revisions.contains(*state->second.current);
}

// The pages of the base that the new image holds without the base's revision of them and with other
// content: another program wrote over the file from a copy older than the base, and what reached the file
// since (our published edits among it) would be gone without a word. Each is kept as a conflict copy of
// the page as we have it. A page the image lacks altogether was deleted there when the image's page list
// comes from ours; when it does not, the writer never saw the page, and it is brought back.
NotebookResult<std::set<ExGuid>> pages_written_over(const Bytes& next, onestore::OpenSection& base,
                                                    onestore::OpenSection& remote) {
  std::set<ExGuid> pages;
  auto store = onestore::parse_store(next);
  if (!store) return notebook_fail(store.error());
  auto revisions = onestore::read_revisions(*store);
  if (!revisions) return notebook_fail(revisions.error());
  auto listed = page_order(base);
  if (!listed) return notebook_fail(listed.error());
  const bool list_from_ours = holds_base_revision(*revisions, base, base.root);
  for (const PageLevel& entry : *listed) {
    if (!revisions->object_spaces.contains(entry.page)) {
      if (!list_from_ours) pages.insert(entry.page);
      continue;
    }
    if (holds_base_revision(*revisions, base, entry.page)) continue;
    auto model = onestore::open_page_model(base, entry.page);
    if (!model) return notebook_fail(model.error());
    if (!same_page_model(remote, entry.page, *model)) pages.insert(entry.page);
  }
  return pages;
}

// The object spaces whose revision differs between the two maps, and the left-out pages, ascending.
std::vector<ExGuid> rebase_reply(const SpaceRevisions& before, const SpaceRevisions& after,
                                 const std::set<ExGuid>& left_out) {
  std::set<ExGuid> reply = left_out;
  for (const auto& [space, revision] : before) {
    const auto found = after.find(space);
    if (found == after.end() || found->second != revision) reply.insert(space);
  }
  for (const auto& [space, _] : after) {
    if (!before.contains(space)) reply.insert(space);
  }
  return {reply.begin(), reply.end()};
}

}  // namespace

bool same_page_model(const onestore::OpenSection& section, const ExGuid& page, const onestore::Page& model) {
  auto held = onestore::open_page_model(section, page);
  if (!held) return false;
  const auto fields = [](const onestore::Page& p) {
    return std::tie(p.title, p.created, p.margin_origin, p.rtl, p.color, p.rule_lines, p.objects, p.definitions);
  };
  return fields(*held) == fields(model);
}

NotebookResult<RebaseReply> rebase_working_cache(SectionShared& shared, std::optional<Bytes> image) {
  auto input = read_rebase_input(shared, std::move(image));
  if (!input) return std::unexpected(input.error());

  // Without the mutex from here until the rewrite. The new image must open as this section before it
  // can become the base; its revisions are taken before the first merge run changes it.
  auto base = open_cached_image(input->base, shared.key);
  if (!base) return std::unexpected(base.error());
  auto remote = open_cached_image(input->next, shared.key);
  if (!remote) return std::unexpected(remote.error());
  if (base->root != remote->root) return notebook_fail(IoErrorKind::InvalidInput, kAnotherDocument);
  const SpaceRevisions before = space_revisions(*base);
  const SpaceRevisions after = space_revisions(*remote);

  auto written_over = pages_written_over(input->next, *base, *remote);
  if (!written_over) return std::unexpected(written_over.error());

  LocalPages local(shared);
  std::set<ExGuid> left_out;
  auto merged = merge_queue(shared, *base, std::move(*remote), input->next, input->queued, local, left_out);
  if (!merged) return std::unexpected(merged.error());
  if (auto kept = keep_written_over(*merged, local, *written_over); !kept) return std::unexpected(kept.error());
  auto preserved = preserve_conflicts(*merged, local);
  if (!preserved) return std::unexpected(preserved.error());

  auto lock = lock_cache_owner_mutex(shared.cache_owner);
  if (!lock) return std::unexpected(lock.error());
  Connection& db = lock->db();
  // The archive holds the queue as it was queued, so it is written before the rewrite changes anything.
  std::optional<SetAside> set_aside = set_aside_of(db, *preserved);
  if (set_aside) {
    if (auto exported = export_recovery_copy(db, set_aside->archive, false); !exported) {
      return std::unexpected(exported.error());
    }
  }
  const auto unwritten = [&](NotebookError error) -> NotebookResult<RebaseReply> {
    rollback_if_open(db);
    std::error_code ignored;  // an archive of a cache left as it was only repeats what the cache holds
    if (set_aside) std::filesystem::remove(set_aside->archive, ignored);
    return std::unexpected(std::move(error));
  };
  if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) return unwritten(NotebookError(begun.error()));
  if (auto rewritten = rewrite_queue(db, shared.key, input->next, merged->outcome, preserved->copies, set_aside);
      !rewritten) {
    return unwritten(std::move(rewritten.error()));
  }
  start_conflict_runs(shared.conflict_runs, preserved->copies, last_conflicting_edits(merged->outcome, input->queued));
  carry_typing_over_rebase(shared.typing, merged->section, merged->outcome);
  return RebaseReply{rebase_reply(before, after, left_out), std::move(set_aside)};
}

}  // namespace notebook
