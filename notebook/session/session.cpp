// The three opening routes of a section and its handle's calls.
#include "notebook/session/session.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

#include "notebook/cache/base.hpp"
#include "notebook/cache/replicas.hpp"
#include "notebook/local/folder_listing.hpp"
#include "notebook/local/notebook_storage.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/smb/snapshot.hpp"
#include "onestore/page/versions.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"

namespace notebook {
namespace {

namespace fs = std::filesystem;

bool exists_at(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The document identity of a section image: the GUID of its root object space.
NotebookResult<onestore::Guid> document_identity(std::span<const std::uint8_t> image) {
  auto store = onestore::parse_store(image);
  if (!store) return notebook_fail(store.error());
  auto revisions = onestore::read_revisions(*store);
  if (!revisions) return notebook_fail(revisions.error());
  return revisions->root.guid;
}

// The section operations as one edit of the process's next edit time, queued under `author`.
NotebookResult<std::int64_t> submit_section_ops(const Section& section, std::string_view author,
                                                std::vector<onestore::SectionOp> ops) {
  onestore::Edit edit{next_filetime(), {}};
  for (onestore::SectionOp& op : ops) edit.ops.emplace_back(onestore::op::Section{std::move(op)});
  return submit_section_edit(*section.cache, author, std::move(edit));
}


using WorkerTarget = std::variant<std::string, ShareTarget>;

NotebookResult<Section> assemble(std::string location, SectionCache cache, WorkerTarget target,
                                 std::shared_ptr<const SectionNotifier> notifier, SteadyNow now) {
  // The last hold of the section's cache handle stops the cache's owner thread and joins it, so a section
  // dropped (or one whose opening failed here) leaves no thread behind and the cache free for the next
  // opener.
  std::shared_ptr<SectionCache> shared_cache(new SectionCache(std::move(cache)), [](SectionCache* held) {
    if (held->shared) stop_section_owner(*held->shared);
    delete held;
  });
  auto [sender, receiver] = fifo_channel<SectionEvent>();
  auto observer = std::make_shared<SyncObserver>();
  SyncHooks hooks{sender, observer, notifier};
  auto handle = std::visit(
      [&](auto&& where) {
        return register_sync_worker(*shared_cache, kSyncInterval, std::move(where), std::move(hooks), std::move(now),
                                    kPublicationSettle);
      },
      std::move(target));
  if (!handle) return notebook_fail(std::move(handle.error()));
  Section section{std::move(sender), std::move(location), std::move(shared_cache), std::move(notifier),
                  std::move(observer), std::move(receiver), nullptr, std::nullopt};
  section.worker.emplace(std::move(*handle));
  return section;
}

// A legacy place or another replica folder that may hold the section's cache from before.
struct Candidate {
  std::string path;
  std::optional<std::string> replica;  // the replica folder it lies in; none for a legacy place
};

std::vector<Candidate> relocation_candidates(std::string_view cache_root, const onestore::Guid& identity) {
  const std::string root(cache_root);
  std::vector<Candidate> candidates{{cache_file_path(root, identity), std::nullopt},
                                    {cache_file_path(root + "/smb", identity), std::nullopt}};
  std::error_code error;
  for (fs::directory_iterator it(fs::path(root) / "replicas", error), end; !error && it != end; it.increment(error)) {
    const std::string folder = it->path().string();
    candidates.push_back({cache_file_path(folder, identity), folder});
  }
  return candidates;
}

// Whether a candidate is taken over: a legacy cache unless it is busy; a replica folder's only when the
// file is the one it cached or a later generation of it.
bool selected(const Candidate& candidate, const EditSnapshot& file) {
  auto summary = [&]() -> NotebookResult<CacheSummary> {
    auto db = connect_cache(candidate.path);
    if (!db) return std::unexpected(std::move(db.error()));
    return read_cache_summary(*db);
  }();
  if (!summary) return !is_busy(summary.error()) && !candidate.replica;
  if (!candidate.replica) return true;
  return file.length >= 1024 && header_same_or_newer(file, summary->base);
}

// Moves the section's earlier cache into `target` when one is found; the first move ends the search.
NotebookResult<void> relocate_section_cache(std::string_view cache_root, const onestore::Guid& identity,
                                            std::span<const std::uint8_t> image, const std::string& target) {
  const std::size_t head = std::min<std::size_t>(image.size(), 1024);
  const EditSnapshot file{{image.begin(), image.begin() + head}, image.size()};
  for (const Candidate& candidate : relocation_candidates(cache_root, identity)) {
    if (candidate.path == target || !exists_at(candidate.path)) continue;
    // Whatever else lies under a cache's name (another program's file, a cache of a schema we do not
    // open) stays where it is: moved, it would stand where the section's cache belongs.
    if (cache_file_kind(candidate.path) != CacheFileKind::Cache) continue;
    if (!selected(candidate, file)) continue;
    if (auto moved = move_cache_files(candidate.path, target); !moved) return notebook_fail(std::move(moved.error()));
    if (candidate.replica) remove_empty_replica(*candidate.replica);
    return {};
  }
  return {};
}

}  // namespace

bool is_busy(const NotebookError& error) {
  const auto* database = std::get_if<notebook_error::Database>(&error.value);
  return database && database->error.kind == DatabaseError::Kind::Sqlite &&
         ((database->error.code & 0xff) == SQLITE_BUSY || (database->error.code & 0xff) == SQLITE_LOCKED);
}

bool passing_open_failure(const NotebookError& error) {
  const IoError* io = error.io();
  if (is_busy(error)) return true;
  if (!io) return false;
  // A teammate's lock on the file, a read torn by its publication or the file replaced under its path
  // while it was opened: each is over once the teammate's write is.
  return io->kind == IoErrorKind::AlreadyExists || io->kind == IoErrorKind::WouldBlock ||
         io->kind == IoErrorKind::ResourceBusy;
}

NotebookResult<Section> open_notebook_section(const Notebook& notebook, std::string_view name,
                                              std::optional<SectionKey> key,
                                              std::shared_ptr<const SectionNotifier> notifier, SteadyNow now) {
  auto entry = find_section(notebook, name);
  if (!entry) return std::unexpected(std::move(entry.error()));
  const DiscoveredSection& section = **entry;
  const std::string replica = section_replica_dir(notebook, section);
  if (!notebook.local_folder) return notebook_fail(IoErrorKind::Unsupported, kShareSectionRoute);

  auto canonical = lift(canonical_path(join_below(*notebook.local_folder, section.path)));
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  if (!lies_within(*notebook.local_folder, *canonical)) {
    return notebook_fail(IoErrorKind::PermissionDenied, "The section lies outside the notebook folder");
  }

  if (const auto* readable = std::get_if<section_state::Readable>(&section.state)) {
    const std::string cache_path = cache_file_path(replica, readable->document);
    if (exists_at(cache_path)) {
      auto cache = open_cache(cache_path, key);
      if (!cache) return std::unexpected(std::move(cache.error()));
      return resume_local_section(*canonical, std::move(*cache), *canonical, std::move(notifier), std::move(now));
    }
  }

  auto image = lift(read_local_file(*canonical));
  if (!image) return std::unexpected(std::move(image.error()));
  auto identity = document_identity(*image);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (auto made = make_folders(replica); !made) return notebook_fail(std::move(made.error()));
  auto cache = open_or_create_cache(cache_file_path(replica, *identity), *image, std::move(key));
  if (!cache) return std::unexpected(std::move(cache.error()));
  return assemble(*canonical, std::move(*cache), *canonical, std::move(notifier), std::move(now));
}

NotebookResult<SectionCache> open_section_cache(const std::string& path, std::optional<SectionKey> key,
                                                std::shared_ptr<const ServerShare> server, std::string_view location) {
  if (!exists_at(path)) {
    auto image = [&]() -> IoResult<std::vector<std::uint8_t>> {
      auto connection = connect_server_share(*server);
      if (!connection) return std::unexpected(std::move(connection.error()));
      return smb_read_file(**connection, location, kShareSectionLimit);
    }();
    if (!image) return notebook_fail(std::move(image.error()));
    if (auto created = create_cache(path, *image, key); !created) {
      const IoError* io = created.error().io();
      if (!io || io->kind != IoErrorKind::AlreadyExists) return std::unexpected(std::move(created.error()));
    }
  }
  return open_cache(path, std::move(key));
}

NotebookResult<Section> resume_smb(std::string location, SectionCache cache, std::uint64_t limit,
                                   std::shared_ptr<const ServerShare> server,
                                   std::shared_ptr<const SectionNotifier> notifier, SteadyNow now) {
  ShareTarget target{location, std::move(server), limit};
  return assemble(std::move(location), std::move(cache), std::move(target), std::move(notifier), std::move(now));
}

NotebookResult<Section> open_standalone_section(std::string_view path, std::string_view cache_root,
                                                std::optional<SectionKey> key,
                                                std::shared_ptr<const SectionNotifier> notifier, SteadyNow now) {
  auto canonical = lift(canonical_path(std::string(path)));
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  const std::string location = LocalFolder(*canonical).location();
  auto image = lift(read_local_file(*canonical));
  if (!image) return std::unexpected(std::move(image.error()));
  auto identity = document_identity(*image);
  if (!identity) return std::unexpected(std::move(identity.error()));
  auto replica = lift(create_replica_dir(cache_root, location));
  if (!replica) return std::unexpected(std::move(replica.error()));
  const std::string cache_path = cache_file_path(*replica, *identity);
  if (!exists_at(cache_path)) {
    if (auto relocated = relocate_section_cache(cache_root, *identity, *image, cache_path); !relocated) {
      return std::unexpected(std::move(relocated.error()));
    }
  }
  auto cache = open_or_create_cache(cache_path, *image, std::move(key));
  if (!cache) return std::unexpected(std::move(cache.error()));
  return assemble(*canonical, std::move(*cache), *canonical, std::move(notifier), std::move(now));
}

NotebookResult<Section> resume_local_section(std::string location, SectionCache cache, std::string target,
                                             std::shared_ptr<const SectionNotifier> notifier, SteadyNow now) {
  return assemble(std::move(location), std::move(cache), std::move(target), std::move(notifier), std::move(now));
}

std::optional<NotebookResult<void>> take_section_result(Section& section) {
  if (!section.worker) return std::nullopt;
  SyncWorkerHandle handle = std::move(*section.worker);
  section.worker.reset();
  return stop_sync_worker(std::move(handle));
}

void set_section_flag(Section& section, bool offline) {
  if (section.worker) set_worker_offline(section.worker->shared(), offline);
}

void section_request_wake(Section& section) {
  if (section.worker) request_worker_pass(section.worker->shared());
}

NotebookResult<std::vector<onestore::PageListEntry>> list_section_pages(const Section& section) {
  return query_section_state(*section.cache);
}
NotebookResult<onestore::Page> load_page(const Section& section, const onestore::ExGuid& page) {
  return query_section_object(*section.cache, page);
}
NotebookResult<onestore::DatedPage> load_dated_page(const Section& section, const onestore::ExGuid& page) {
  return query_dated_section_object(*section.cache, page);
}
NotebookResult<onestore::Page> load_page_version(const Section& section, const onestore::ExGuid& page,
                                                 const onestore::ExGuid& version) {
  return query_section_pair(*section.cache, page, version);
}
NotebookResult<std::vector<onestore::PageVersions>> page_versions(const Section& section) {
  return query_section_versions(*section.cache);
}
NotebookResult<std::vector<onestore::PageConflicts>> section_metadata(const Section& section) {
  return query_section_metadata(*section.cache);
}
NotebookResult<std::int64_t> submit_edit(const Section& section, std::string_view author, onestore::Edit edit,
                                         std::optional<ShownPage> shown) {
  return submit_section_edit(*section.cache, author, std::move(edit), std::move(shown));
}
NotebookResult<PostedEdit> post_edit(const Section& section, std::string_view author, onestore::Edit edit,
                                     std::optional<ShownPage> shown, std::function<void()> answered) {
  return send_section_edit(*section.cache, author, std::move(edit), std::move(shown), std::move(answered));
}
NotebookResult<std::int64_t> delete_pages(const Section& section, std::vector<onestore::ExGuid> pages) {
  return submit_section_ops(section, "", {onestore::section_op::Delete{std::move(pages)}});
}
NotebookResult<std::int64_t> delete_page_versions(const Section& section, std::vector<PageVersionList> pages) {
  std::vector<onestore::SectionOp> ops;
  for (PageVersionList& page : pages) {
    ops.emplace_back(onestore::section_op::DeleteVersions{page.page, std::move(page.versions)});
  }
  return submit_section_ops(section, "", std::move(ops));
}
NotebookResult<std::int64_t> restore_page_version(const Section& section, const onestore::ExGuid& page,
                                                  const onestore::ExGuid& version, std::string_view author) {
  auto op = onestore::restore_version_op(page, version);
  if (!op) return notebook_fail(op.error());
  return submit_section_ops(section, author, {std::move(*op)});
}
NotebookResult<std::vector<QueuedEdit>> queued_edits(const Section& section) {
  return read_section_queue(*section.cache);
}
NotebookResult<onestore::StoreHeader> base_header(const Section& section) {
  return read_section_base_header(*section.cache);
}
NotebookResult<std::optional<SyncObservation>> sync_observation(const Section& section) {
  return read_sync_observer(*section.observer);
}

}  // namespace notebook
