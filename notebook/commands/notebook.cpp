#include "notebook/commands/notebook.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <utility>

#include "notebook/cache/replicas.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/section_services.hpp"
#include "notebook/discover/held.hpp"
#include "notebook/discover/listing_file.hpp"
#include "notebook/local/folder_listing.hpp"
#include "notebook/share/folder_listing.hpp"
#include "notebook/share/notebook_storage.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/create.hpp"

namespace notebook {
namespace {

std::string_view last_component(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string in_group(std::string_view group, std::string_view name) {
  return group.empty() ? std::string(name) : std::string(group) + "/" + std::string(name);
}

// Lookup order: a group's sections, then each of its groups in turn.
template <class Visit>
const DiscoveredFolder* walk_groups(const DiscoveredFolder& group, Visit& visit) {
  if (visit(group)) return &group;
  for (const DiscoveredFolder& child : group.groups) {
    if (const DiscoveredFolder* found = walk_groups(child, visit)) return found;
  }
  return nullptr;
}

template <class Each>
void each_section(const DiscoveredFolder& group, Each& each) {
  for (const DiscoveredSection& section : group.sections) each(group, section);
  for (const DiscoveredFolder& child : group.groups) each_section(child, each);
}

// The readable sections of each location their caches lie under, in location order.
struct CachedSection {
  const DiscoveredSection* section;
  onestore::Guid document;
};
std::map<std::string, std::vector<CachedSection>> sections_by_location(const Notebook& notebook) {
  std::map<std::string, std::vector<CachedSection>> locations;
  const std::string root = notebook.storage->location();
  auto each = [&](const DiscoveredFolder&, const DiscoveredSection& section) {
    if (const auto* readable = std::get_if<section_state::Readable>(&section.state)) {
      locations[section_location(root, SectionEntry{section.path, true, section.copy})].push_back(
          CachedSection{&section, readable->document});
    }
  };
  each_section(notebook.tree, each);
  return locations;
}

bool file_exists(const std::string& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0;
}

// The first 1024 bytes of the section file: the ones discovery recorded, else read now.
std::optional<std::vector<std::uint8_t>> section_header(Notebook& notebook, const DiscoveredSection& section) {
  const auto record = notebook.listings.snapshot.find(section.path);
  if (record != notebook.listings.snapshot.end() && record->second.header) return record->second.header;
  auto bytes = notebook.storage->read_limited(section.path, kNotebookDiscoveryLimits.max_file_bytes);
  if (!bytes || bytes->size() < 1024) return std::nullopt;
  bytes->resize(1024);
  return std::move(*bytes);
}

// Moves the section's cache into `target` from the first older place that holds one it may take. A busy
// cache is passed over; any other failed move stops the opening.
NotebookResult<void> adopt_older_cache(Notebook& notebook, const CachedSection& cached, const std::string& folder,
                                       const std::string& target, std::optional<std::vector<std::string>>& replicas) {
  const std::string name = std::filesystem::path(target).filename().string();
  auto move = [&](const std::string& from) -> NotebookResult<bool> {
    auto moved = move_cache_files(from, target);
    if (moved) return true;
    if (moved.error().kind == IoErrorKind::ResourceBusy || moved.error().kind == IoErrorKind::WouldBlock) return false;
    return notebook_fail(moved.error());
  };
  // Older forms of the program kept caches here; whatever schema they have, the cache's opening converts.
  for (const std::string& place : {notebook.cache_root, notebook.cache_root + "/smb"}) {
    const std::string candidate = place + "/" + name;
    if (cache_file_kind(candidate) != CacheFileKind::Cache) continue;
    auto taken = move(candidate);
    if (!taken) return std::unexpected(std::move(taken.error()));
    if (*taken) return {};
  }
  std::optional<std::vector<std::uint8_t>> header;
  bool header_read = false;
  // Listed once per opening, when the first section needs it.
  if (!replicas) replicas = read_replica_root(notebook.cache_root);
  for (const std::string& replica : *replicas) {
    if (replica == folder) continue;
    const std::string candidate = replica + "/" + name;
    if (cache_file_kind(candidate) != CacheFileKind::Cache) continue;
    // Another folder's cache is this section's only while its base is the file as it is now.
    std::optional<CacheSummary> summary;
    {  // closed again before the move
      auto db = connect_cache(candidate);
      if (db) {
        if (auto read = read_cache_summary(*db)) summary = std::move(*read);
      }
    }
    if (!summary) continue;
    if (!header_read) {
      header = section_header(notebook, *cached.section);
      header_read = true;
    }
    if (!header || summary->base.header != *header) continue;
    auto taken = move(candidate);
    if (!taken) return std::unexpected(std::move(taken.error()));
    if (!*taken) continue;
    remove_empty_replica(replica);
    return {};
  }
  return {};
}

// Each location's replica folder made, and each of its sections' caches that is not there looked for.
NotebookResult<void> place_caches(Notebook& notebook) {
  std::optional<std::vector<std::string>> replicas;
  for (const auto& [location, sections] : sections_by_location(notebook)) {
    auto folder = create_replica_dir(notebook.cache_root, location);
    if (!folder) return notebook_fail(folder.error());
    for (const CachedSection& cached : sections) {
      const std::string target = cache_file_path(*folder, cached.document);
      if (file_exists(target)) continue;
      if (auto adopted = adopt_older_cache(notebook, cached, *folder, target, replicas); !adopted) return adopted;
    }
  }
  return {};
}

// Discovery over the notebook's storage with the notebook's listings, which it gives back unchanged on
// failure and replaced on success.
NotebookResult<DiscoveredFolder> discover_tree(NotebookStorage& storage, Listings& listings) {
  FolderDiscovery discovery(Listings{std::move(listings.snapshot), {}}, kNotebookDiscoveryLimits);
  auto discovered = storage.discover(discovery);
  listings = std::move(discovery.listings());
  if (!discovered) return std::unexpected(std::move(discovered.error()));
  if (!discovery.tree()) return notebook_fail(IoErrorKind::Other, "Discovery gave no tree");
  return *discovery.tree();
}

// The entries the table of contents in `image` lists, for the removals that keep its names unique.
NotebookResult<std::vector<TocReference>> listed_entries(std::span<const std::uint8_t> image) {
  auto store = onestore::parse_store(image);
  if (!store) return notebook_fail(store.error());
  auto held = held_of_store(*store, true);
  if (!held) return notebook_fail(held.error());
  const auto* toc = std::get_if<held::Toc>(&*held);
  if (!toc) return notebook_fail(onestore::Error{0, "Choose a table-of-contents file"});
  return toc->unresolved;
}

}  // namespace

NotebookResult<Notebook> open_notebook(std::unique_ptr<NotebookStorage> storage, std::string_view cache_root,
                                       std::optional<std::string> local_folder) {
  if (auto made = make_folders(listings_folder(cache_root)); !made) return notebook_fail(made.error());
  Notebook notebook;
  notebook.cache_root = std::string(cache_root);
  notebook.local_folder = std::move(local_folder);
  notebook.storage = std::move(storage);
  notebook.listing_file = listing_file_path(cache_root, notebook.storage->location());
  notebook.listings.snapshot = read_listing_file(notebook.listing_file);
  auto tree = discover_tree(*notebook.storage, notebook.listings);
  if (!tree) return std::unexpected(std::move(tree.error()));
  notebook.tree = std::move(*tree);
  // Every cache is opened inside its replica folder, so each is there before any section opens.
  if (auto placed = place_caches(notebook); !placed) return std::unexpected(std::move(placed.error()));
  save_listing_file(notebook);
  clear_stale_caches(notebook);
  list_notebook_sections(notebook);
  return notebook;
}

NotebookResult<Notebook> list_notebook_folder(std::string_view folder, std::string_view cache_root) {
  auto canonical = canonical_path(std::string(folder));
  if (!canonical) return notebook_fail(canonical.error());
  return open_notebook(std::make_unique<LocalFolder>(*canonical), cache_root, *canonical);
}

NotebookResult<Notebook> open_share_notebook(std::shared_ptr<smb::ShareConnection> connection,
                                             std::string_view folder, std::string_view cache_root) {
  auto checked = share_folder(connection, folder);
  if (!checked) return notebook_fail(checked.error());
  const std::string replicas = section_replica_path(cache_root, checked->location());
  auto storage = std::make_unique<ShareFolder>(checked->base(), replicas, std::move(connection));
  return open_notebook(std::move(storage), cache_root, std::nullopt);
}

NotebookResult<Notebook> open_offline_share_notebook(std::string_view address, std::string_view share,
                                                     std::string_view folder, std::string_view cache_root) {
  auto base = share_folder_base(folder);
  if (!base) return notebook_fail(base.error());
  // A connection without session or runtime: every exchange on it fails with NotConnected.
  smb::ShareTree tree;
  tree.share = std::string(share);
  tree.unc_path = "\\\\" + std::string(smb::server_name_of(address)) + "\\" + std::string(share);
  auto connection = std::make_shared<smb::ShareConnection>(std::string(address), std::move(tree),
                                                           smb::Timeout::of(std::chrono::seconds(10)), nullptr, nullptr);
  auto probe = std::make_unique<ShareFolder>(*base, std::nullopt, connection);
  const std::string replicas = section_replica_path(cache_root, probe->location());
  Notebook notebook;
  notebook.cache_root = std::string(cache_root);
  notebook.storage = std::make_unique<ShareFolder>(*base, replicas, std::move(connection));
  notebook.listing_file = listing_file_path(cache_root, notebook.storage->location());
  notebook.listings.snapshot = read_listing_file(notebook.listing_file);
  if (notebook.listings.snapshot.empty()) {
    return notebook_fail(IoErrorKind::NotConnected, "Nothing of this notebook was kept on this computer");
  }
  SnapshotDiscoverySource source(notebook.listings.snapshot);
  Listings next{notebook.listings.snapshot, {}};
  auto discovered = discover_notebook(source, next, kNotebookDiscoveryLimits);
  if (!discovered) return std::unexpected(NotebookError(discovery_failure(discovered.error())));
  notebook.tree = std::move(*discovered);
  notebook.listings = std::move(next);
  // The caches stay where the last opening put them; none is moved or cleared until the share is back.
  list_notebook_sections(notebook);
  return notebook;
}

NotebookResult<void> check_entry_name(std::string_view name, bool group) {
  if (!onestore::is_valid_entry_name(name)) return notebook_fail(IoErrorKind::InvalidInput, kChooseEntryName);
  if (discovery_passes_over(name, group)) return notebook_fail(IoErrorKind::InvalidInput, kChooseVisibleName);
  return {};
}

NotebookResult<const DiscoveredSection*> find_section(const Notebook& notebook, std::string_view path) {
  const DiscoveredSection* found = nullptr;
  auto visit = [&](const DiscoveredFolder& group) {
    for (const DiscoveredSection& section : group.sections) {
      if (section.path == path) {
        found = &section;
        return true;
      }
    }
    return false;
  };
  walk_groups(notebook.tree, visit);
  if (!found) return notebook_fail(IoErrorKind::NotFound, "No section at " + std::string(path));
  return found;
}

NotebookResult<const DiscoveredFolder*> find_group(const Notebook& notebook, std::string_view path) {
  auto visit = [&](const DiscoveredFolder& group) { return group.path == path; };
  const DiscoveredFolder* found = walk_groups(notebook.tree, visit);
  if (!found) return notebook_fail(IoErrorKind::NotFound, "No section group at " + std::string(path));
  return found;
}

NotebookResult<GroupToc> group_toc(Notebook& notebook, std::string_view group) {
  auto found = find_group(notebook, group);
  if (!found) return std::unexpected(std::move(found.error()));
  if ((*found)->toc) return GroupToc{in_group(group, (*found)->toc->filename), (*found)->toc->identity};
  const std::string path = in_group(group, kTocFileName);
  auto there = notebook.storage->exists(path);
  if (!there) return std::unexpected(std::move(there.error()));
  std::vector<std::uint8_t> bytes;
  if (*there) {
    auto read = notebook.storage->read_section(path);
    if (!read) return std::unexpected(std::move(read.error()));
    bytes = std::move(*read);
  } else {
    auto image = onestore::create_toc_image(kTocFileName, {});
    if (!image) return notebook_fail(image.error());
    if (auto made = notebook.storage->create_new(path, *image); !made) return std::unexpected(std::move(made.error()));
    bytes = std::move(*image);
  }
  auto header = onestore::parse_store_header(bytes);
  if (!header) return notebook_fail(header.error());
  if (!header->is_toc) return notebook_fail(onestore::Error{0, "Choose a table-of-contents file"});
  return GroupToc{path, header->guidFile};
}

namespace {

std::optional<onestore::Guid> listed_identity(const DiscoveredFolder& group, std::string_view name) {
  // A copy's entry is the one its folder's table of contents gives its name; the tree keeps the
  // references it could not place, and the entries it placed carry their identity on the section.
  for (const TocReference& reference : group.unresolved) {
    if (reference.filename && onestore::ascii_iequal(*reference.filename, name)) return reference.file;
  }
  for (const DiscoveredSection& section : group.sections) {
    if (!section.copy && onestore::ascii_iequal(last_component(section.path), name)) return section.identity;
  }
  return std::nullopt;
}

}  // namespace

TocIdentity toc_entry_of(const DiscoveredFolder& group, const DiscoveredSection& section) {
  TocIdentity entry{std::string(last_component(section.path)), section.identity, section.copy};
  if (section.copy) entry.identity = group.toc ? listed_identity(group, entry.name) : std::nullopt;
  return entry;
}

NotebookResult<TocIdentity> child_toc_entry(const Notebook& notebook, std::string_view parent, std::string_view child) {
  auto group = find_group(notebook, parent);
  if (!group) return std::unexpected(std::move(group.error()));
  for (const DiscoveredSection& section : (*group)->sections) {
    if (last_component(section.path) == child) return toc_entry_of(**group, section);
  }
  for (const DiscoveredFolder& sub : (*group)->groups) {
    if (last_component(sub.path) != child) continue;
    if (!sub.toc) break;
    return TocIdentity{std::string(child), sub.toc->identity, false};
  }
  return notebook_fail(IoErrorKind::NotFound, "No entry " + std::string(child) + " in " + std::string(parent));
}

std::string section_replica_dir(const Notebook& notebook, const DiscoveredSection& section) {
  return notebook::section_replica_dir(notebook.cache_root, notebook.storage->location(),
                                       SectionEntry{section.path, true, section.copy});
}

NotebookResult<std::string> section_cache_path(Notebook& notebook, std::string_view path) {
  auto section = find_section(notebook, path);
  if (!section) return std::unexpected(std::move(section.error()));
  const std::string folder = section_replica_dir(notebook, **section);
  if (const auto* readable = std::get_if<section_state::Readable>(&(*section)->state)) {
    return cache_file_path(folder, readable->document);
  }
  // Without a decoded record the document identity is read from the file itself.
  auto bytes = notebook.storage->read_section(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto store = onestore::parse_store(*bytes);
  if (!store) return notebook_fail(store.error());
  auto revisions = onestore::read_revisions(*store);
  if (!revisions) return notebook_fail(revisions.error());
  return cache_file_path(folder, revisions->root.guid);
}

NotebookResult<std::vector<std::uint8_t>> read_section_file(Notebook& notebook, std::string_view path) {
  auto section = find_section(notebook, path);
  if (!section) return std::unexpected(std::move(section.error()));
  return notebook.storage->read_section(path);
}

NotebookResult<std::vector<std::uint8_t>> read_group_toc(Notebook& notebook, std::string_view group) {
  auto found = find_group(notebook, group);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!(*found)->toc) return notebook_fail(IoErrorKind::NotFound, "No table of contents in " + std::string(group));
  return notebook.storage->read_section(in_group(group, (*found)->toc->filename));
}

NotebookResult<bool> group_lists(Notebook& notebook, const DiscoveredFolder& group, const onestore::Guid& identity) {
  if (!group.toc) return false;
  auto bytes = read_group_toc(notebook, group.path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return toc_lists_guid(*bytes, identity);
}

NotebookResult<void> apply_toc_edits(Notebook& notebook, std::string_view toc_path,
                                     std::span<const onestore::TocEdit> edits) {
  auto image = notebook.storage->read_section(toc_path);
  if (!image) return std::unexpected(std::move(image.error()));
  auto known = listed_entries(*image);
  if (!known) return std::unexpected(std::move(known.error()));
  // An added or renamed entry takes the place of one that has its name in another case; the edits are
  // checked against the list as it stands after each, so every name is removed once.
  std::vector<onestore::TocEdit> batch;
  batch.reserve(edits.size());
  std::vector<TocReference> listed = std::move(*known);
  auto make_room = [&](std::string_view name, const onestore::Guid& identity) {
    std::erase_if(listed, [&](const TocReference& entry) {
      if (!entry.filename || !onestore::ascii_iequal(*entry.filename, name) || entry.file == identity) return false;
      batch.push_back(onestore::toc_edit::RemoveEntry{entry.file});
      return true;
    });
  };
  for (const onestore::TocEdit& edit : edits) {
    std::visit(onestore::overloaded{
                   [&](const onestore::toc_edit::AddEntry& add) {
                     make_room(add.name, add.identity);
                     listed.push_back(TocReference{add.name, add.identity, 0});
                   },
                   [&](const onestore::toc_edit::RenameEntry& rename) {
                     make_room(rename.name, rename.identity);
                     for (TocReference& entry : listed) {
                       if (entry.file == rename.identity) entry.filename = rename.name;
                     }
                   },
                   [&](const onestore::toc_edit::RemoveEntry& remove) {
                     std::erase_if(listed, [&](const TocReference& entry) { return entry.file == remove.identity; });
                   },
                   [&](const onestore::toc_edit::ChangeIdentity& change) {
                     for (TocReference& entry : listed) {
                       if (entry.file == change.identity) entry.file = change.new_identity;
                     }
                   },
                   [](const onestore::toc_edit::SetColor&) {},
                   [](const onestore::toc_edit::ReorderEntries&) {},
               },
               edit);
    batch.push_back(edit);
  }
  auto transaction = onestore::edit_toc(*image, batch);
  if (!transaction) return notebook_fail(transaction.error());
  if (!*transaction) return {};
  return notebook.storage->commit(toc_path, **transaction);
}

NotebookResult<void> edit_group_toc(Notebook& notebook, std::string_view group,
                                    std::span<const onestore::TocEdit> edits) {
  auto toc = group_toc(notebook, group);
  if (!toc) return std::unexpected(std::move(toc.error()));
  return apply_toc_edits(notebook, toc->path, edits);
}

NotebookResult<void> refresh_notebook(Notebook& notebook) {
  // A failed discovery hands the snapshot back as it was; the bytes read last time stay too.
  auto prefetched = std::move(notebook.listings.prefetched);
  auto tree = discover_tree(*notebook.storage, notebook.listings);
  if (!tree) {
    notebook.listings.prefetched = std::move(prefetched);
    return std::unexpected(std::move(tree.error()));
  }
  notebook.tree = std::move(*tree);
  save_listing_file(notebook);
  clear_stale_caches(notebook);
  return {};
}

void save_listing_file(const Notebook& notebook) {
  // Only a record of what was read: a file that cannot be written costs reads at the next opening.
  (void)write_listing_file(notebook.listing_file, notebook.listings.snapshot);
}

std::vector<StaleCache> find_stale_caches(const Notebook& notebook) {
  struct Candidate {
    const DiscoveredSection* section;
    std::span<const std::uint8_t> header;
  };
  std::map<std::string, std::vector<Candidate>> folders;  // replica folder -> its sections, in tree order
  std::set<std::string> own_caches;
  std::vector<std::string> order;
  const std::string root = notebook.storage->location();
  auto each = [&](const DiscoveredFolder&, const DiscoveredSection& section) {
    const std::string folder = notebook::section_replica_dir(notebook.cache_root, root,
                                                             SectionEntry{section.path, true, section.copy});
    if (const auto* readable = std::get_if<section_state::Readable>(&section.state)) {
      own_caches.insert(cache_file_path(folder, readable->document));
    }
    const auto record = notebook.listings.snapshot.find(section.path);
    if (record == notebook.listings.snapshot.end() || !record->second.header) return;
    if (!onestore::parse_store_header(*record->second.header)) return;
    auto [at, fresh] = folders.try_emplace(folder);
    if (fresh) order.push_back(folder);
    at->second.push_back(Candidate{&section, *record->second.header});
  };
  each_section(notebook.tree, each);

  std::vector<StaleCache> stale;
  for (const std::string& folder : order) {
    auto entries = list_local_folder(folder, "", kNotebookDiscoveryLimits.max_entries);
    if (!entries) continue;
    for (const FolderEntry& entry : *entries) {
      if (entry.kind != EntryKind::File || !entry.name.ends_with(".sqlite")) continue;
      const std::string path = folder + "/" + entry.name;
      if (own_caches.contains(path)) continue;
      auto db = connect_cache(path);
      if (!db) continue;
      auto summary = read_cache_summary(*db);
      if (!summary) continue;
      auto cached = onestore::parse_store_header(summary->base.header);
      if (!cached) continue;
      const std::span<const std::uint8_t> cached_ancestry(summary->base.header.data() + 128, 20);
      for (const Candidate& candidate : folders[folder]) {
        const std::span<const std::uint8_t> ancestry = candidate.header.subspan(128, 20);
        if (!std::ranges::equal(ancestry, cached_ancestry) || candidate.section->identity == cached->guidFile) continue;
        stale.push_back(StaleCache{path, std::move(*summary), candidate.section->path});
        break;
      }
    }
  }
  return stale;
}

void clear_stale_caches(const Notebook& notebook) {
  for (const StaleCache& cache : find_stale_caches(notebook)) {
    // Queued edits wait for the section's unlocking to be folded into its current cache.
    if (cache.summary.edits == 0) (void)remove_idle_cache(cache.path);
  }
}

void list_notebook_sections(Notebook& notebook) {
  notebook.cache_summaries.clear();
  const std::string root = notebook.storage->location();
  auto each = [&](const DiscoveredFolder&, const DiscoveredSection& section) {
    const auto* readable = std::get_if<section_state::Readable>(&section.state);
    if (!readable) return;
    const std::string path = cache_file_path(
        notebook::section_replica_dir(notebook.cache_root, root, SectionEntry{section.path, true, section.copy}),
        readable->document);
    if (!file_exists(path)) return;
    auto db = connect_cache(path);
    if (!db) return;
    if (auto summary = read_cache_summary(*db)) notebook.cache_summaries.emplace(section.path, std::move(*summary));
  };
  each_section(notebook.tree, each);
}

std::vector<WatchListItem> take_watch_list(Notebook& notebook) {
  std::map<std::string, std::vector<std::uint8_t>> prefetched = std::exchange(notebook.listings.prefetched, {});
  std::vector<const DiscoveredSection*> readable;
  auto each = [&](const DiscoveredFolder&, const DiscoveredSection& section) {
    if (std::holds_alternative<section_state::Readable>(section.state)) readable.push_back(&section);
  };
  each_section(notebook.tree, each);
  std::vector<WatchListItem> watched;
  watched.reserve(readable.size());
  for (const DiscoveredSection* section : readable) {
    WatchListItem item{section->path, std::nullopt, std::nullopt, std::nullopt};
    if (auto cache = section_cache_path(notebook, section->path)) item.cache_path = std::move(*cache);
    if (auto bytes = prefetched.extract(section->path)) {
      const std::size_t head = std::min<std::size_t>(bytes.mapped().size(), 1024);
      item.header = EditSnapshot{{bytes.mapped().begin(), bytes.mapped().begin() + head}, bytes.mapped().size()};
      item.bytes = std::move(bytes.mapped());
    }
    watched.push_back(std::move(item));
  }
  return watched;
}

void index_notebook_tree(const DiscoveredFolder& group, NotebookTreeIndex& index) {
  std::vector<std::string> children;
  children.reserve(group.sections.size() + group.groups.size());
  for (const DiscoveredSection& section : group.sections) {
    index.sections.insert_or_assign(section.path, std::string(last_component(section.path)));
    children.push_back(section.path);
  }
  for (const DiscoveredFolder& child : group.groups) {
    children.push_back(child.path);
    index_notebook_tree(child, index);
  }
  index.groups.insert_or_assign(group.path, std::move(children));
}

std::optional<SectionProbe> section_probe(const Notebook& notebook, const DiscoveredSection& section) {
  const auto record = notebook.listings.snapshot.find(section.path);
  if (record == notebook.listings.snapshot.end() || !record->second.header) return std::nullopt;
  if (record->second.header->size() != 1024) return std::nullopt;
  return SectionProbe{EditSnapshot{*record->second.header, record->second.length}, section_replica_dir(notebook, section)};
}

}  // namespace notebook
