// The recycle bin: made whole on first use, the deleted-pages section filled and emptied, the bin emptied
// and purged. Every file change goes through the notebook's storage, so a bin on a share takes the same
// path as a local one.
#include "notebook/commands/recycle.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "notebook/cache/schema.hpp"
#include "notebook/cache/section_services.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/pages/placement.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/create.hpp"

namespace notebook {

namespace {

std::string recycled_path(std::string_view name) { return std::string(kRecycleBinFolder) + "/" + std::string(name); }

std::string_view last_path_component(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_deleted_pages(std::string_view path) { return onestore::ascii_iequal(last_path_component(path), kDeletedPagesFile); }

// The guidFile of a store file, once the whole file parses.
NotebookResult<onestore::Guid> stored_identity(std::span<const std::uint8_t> bytes) {
  auto store = onestore::parse_store(bytes);
  if (!store) return notebook_fail(store.error());
  return store->header.guidFile;
}

// Whether the table of contents at `toc_path` lists `identity`, read as it is on disk now.
NotebookResult<bool> toc_lists(Notebook& notebook, std::string_view toc_path, const onestore::Guid& identity) {
  auto bytes = notebook.storage->read_section(toc_path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return toc_lists_guid(*bytes, identity);
}

// The file at `path` listed in the table of contents `toc` under `name` unless it is listed already:
// stamped with the table of contents as its ancestor first, so that a listed file always records it.
// Whether it had to be listed.
NotebookResult<bool> list_once(Notebook& notebook, const GroupToc& toc, std::string_view path, std::string_view name,
                               const onestore::Guid& identity, bool group) {
  auto listed = toc_lists(notebook, toc.path, identity);
  if (!listed) return std::unexpected(std::move(listed.error()));
  if (*listed) return false;
  if (auto stamped = notebook.storage->set_ancestor(path, toc.identity, name); !stamped) {
    return std::unexpected(std::move(stamped.error()));
  }
  const onestore::TocEdit add = onestore::toc_edit::AddEntry{std::string(name), identity, group};
  if (auto added = apply_toc_edits(notebook, toc.path, std::span(&add, 1)); !added) {
    return std::unexpected(std::move(added.error()));
  }
  return true;
}

onestore::Op delete_pages_op(std::vector<onestore::ExGuid> pages) {
  return onestore::op::Section{onestore::section_op::Delete{std::move(pages)}};
}

// The page spaces of `pages` that `chosen` picks, in page order and once each.
template <class Chosen>
std::vector<onestore::ExGuid> chosen_spaces(const std::vector<PageSummary>& pages, Chosen chosen) {
  std::vector<onestore::ExGuid> spaces;
  for (const PageSummary& page : pages) {
    if (chosen(page) && std::ranges::find(spaces, page.space) == spaces.end()) spaces.push_back(page.space);
  }
  return spaces;
}

// 1980-01-01, where Time32 counts from, as a FILETIME.
constexpr std::uint64_t kTime32EpochFiletime = 119600064000000000ull;
constexpr std::uint64_t kFiletimeTicksPerSecond = 10000000;

// When a page of the deleted-pages section entered the bin. Pages this program wrote carry it as the
// creation FILETIME of their metadata, which their copies into the bin set to the time of deletion; a
// page whose node stores its own Time32 stamp (another writer's) is judged by that, as it stands.
std::optional<std::uint32_t> entered_bin(const PageSummary& page) {
  if (page.created || !page.page.created) return page.created;
  const std::uint64_t filetime = *page.page.created;
  if (filetime < kTime32EpochFiletime) return 0;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>((filetime - kTime32EpochFiletime) / kFiletimeTicksPerSecond, 0xFFFFFFFF));
}

// The bin's own sections, in listed order, copies included or not.
std::vector<std::string> bin_sections(const DiscoveredFolder& bin, bool with_copies) {
  std::vector<std::string> paths;
  for (const DiscoveredSection& section : bin.sections) {
    if (with_copies || !section.copy) paths.push_back(section.path);
  }
  return paths;
}

}  // namespace

bool is_expired(std::optional<std::uint32_t> stamp, std::uint32_t now) {
  if (!stamp) return false;
  const std::uint32_t age = *stamp > now ? 0 : now - *stamp;
  return age > kRecycleBinKeepSeconds;
}

NotebookResult<GroupToc> ensure_recycle_bin(Notebook& notebook) {
  for (const SkippedEntry& skipped : notebook.tree.skipped) {
    if (skipped.path == kRecycleBinFolder) return notebook_fail(IoErrorKind::PermissionDenied, skipped.message);
  }
  NotebookStorage& storage = *notebook.storage;

  std::string toc_path = recycled_path(kTocFileName);
  if (auto bin = find_group(notebook, kRecycleBinFolder); bin && (*bin)->toc) {
    toc_path = recycled_path((*bin)->toc->filename);
  } else {
    auto toc_there = storage.exists(toc_path);
    if (!toc_there) return std::unexpected(std::move(toc_there.error()));
    if (!*toc_there) {
      auto folder_there = storage.exists(kRecycleBinFolder);
      if (!folder_there) return std::unexpected(std::move(folder_there.error()));
      if (!*folder_there) {
        if (auto made = storage.create_folder(kRecycleBinFolder); !made) return std::unexpected(std::move(made.error()));
      }
      auto image = onestore::create_toc_image(kTocFileName, {});
      if (!image) return notebook_fail(image.error());
      if (auto written = storage.create_new(toc_path, *image); !written) {
        return std::unexpected(std::move(written.error()));
      }
      // On a share the bin is kept out of sight of the notebook's other users; locally this does nothing.
      if (auto hidden = storage.hide(kRecycleBinFolder); !hidden) return std::unexpected(std::move(hidden.error()));
    }
  }

  auto bytes = storage.read_section(toc_path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto identity = stored_identity(*bytes);
  if (!identity) return std::unexpected(std::move(identity.error()));
  const GroupToc bin{std::move(toc_path), *identity};

  auto root = group_toc(notebook, "");
  if (!root) return std::unexpected(std::move(root.error()));
  if (auto listed = list_once(notebook, *root, bin.path, kRecycleBinFolder, bin.identity, true); !listed) {
    return std::unexpected(std::move(listed.error()));
  }
  return bin;
}

NotebookResult<void> move_pages_to_deleted_pages(Notebook& notebook, std::span<const onestore::Page> pages,
                                                 std::string_view author) {
  auto bin = ensure_recycle_bin(notebook);
  if (!bin) return std::unexpected(std::move(bin.error()));
  NotebookStorage& storage = *notebook.storage;
  const std::string path = recycled_path(kDeletedPagesFile);

  auto there = storage.exists(path);
  if (!there) return std::unexpected(std::move(there.error()));
  if (!*there) {
    auto image = onestore::create_section_image(kDeletedPagesFile, kDeletedPagesColor);
    if (!image) return notebook_fail(image.error());
    if (auto written = storage.create_new(path, *image); !written) return std::unexpected(std::move(written.error()));
  }
  auto bytes = storage.read_section(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto identity = stored_identity(*bytes);
  if (!identity) return std::unexpected(std::move(identity.error()));
  auto listed = list_once(notebook, *bin, path, kDeletedPagesFile, *identity, false);
  if (!listed) return std::unexpected(std::move(listed.error()));
  if (*listed) {
    // The stamp changed the header: the edit must start from the file as it is now.
    bytes = storage.read_section(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
  }

  // A copy keeps its page's identity, by which it is taken out again, but is stamped with the time it
  // entered the bin: purging ages it from then, so an old page deleted today is kept its sixty days.
  const std::uint64_t entered = next_filetime();
  std::vector<onestore::Op> ops;
  ops.reserve(pages.size());
  for (const onestore::Page& page : pages) {
    auto import = import_page_op(page, std::string(author));
    if (!import) return notebook_fail(import.error());
    auto& copy = std::get<onestore::section_op::Import>(*import);
    if (copy.creation.kept) {
      const onestore::Guid page_identity = copy.creation.kept->first;
      auto stamped = onestore::keep_page_identity(std::move(copy.creation), page_identity, entered);
      if (!stamped) return notebook_fail(stamped.error());
      copy.creation = std::move(*stamped);
    }
    ops.push_back(onestore::op::Section{std::move(*import)});
  }
  if (auto edited = edit_section_file(notebook, path, std::move(*bytes), author, std::move(ops)); !edited) {
    return edited;
  }
  return refresh_notebook(notebook);
}

NotebookResult<void> remove_deleted_pages(Notebook& notebook, std::span<const onestore::Guid> identities) {
  const std::string path = recycled_path(kDeletedPagesFile);
  auto there = notebook.storage->exists(path);
  if (!there) return std::unexpected(std::move(there.error()));
  if (!*there) return {};
  auto bytes = notebook.storage->read_section(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto pages = open_section_snapshot(*bytes);
  if (!pages) return std::unexpected(std::move(pages.error()));

  const std::set<onestore::Guid> wanted(identities.begin(), identities.end());
  std::vector<onestore::ExGuid> chosen = chosen_spaces(*pages, [&](const PageSummary& page) {
    return page.page.identity && wanted.contains(*page.page.identity);
  });
  if (chosen.empty()) return {};
  std::vector<onestore::Op> ops{delete_pages_op(std::move(chosen))};
  if (auto edited = edit_section_file(notebook, path, std::move(*bytes), "", std::move(ops)); !edited) return edited;
  return refresh_notebook(notebook);
}

NotebookResult<void> empty_recycle_bin(Notebook& notebook) {
  auto bin = find_group(notebook, kRecycleBinFolder);
  if (!bin) return {};
  // The tree is replaced by the refresh at the end: the paths are taken out of it first.
  for (const std::string& path : bin_sections(**bin, false)) {
    if (!is_deleted_pages(path)) {
      if (auto removed = notebook.storage->remove(path); !removed) return removed;
      continue;
    }
    auto bytes = notebook.storage->read_section(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(*bytes));
    if (!section) return notebook_fail(section.error());
    auto pages = onestore::list_pages(*section);
    if (!pages) return notebook_fail(pages.error());
    if (pages->empty()) continue;
    std::vector<onestore::ExGuid> all;
    for (const onestore::PageListEntry& page : *pages) {
      if (std::ranges::find(all, page.page) == all.end()) all.push_back(page.page);
    }
    std::vector<onestore::Op> ops{delete_pages_op(std::move(all))};
    if (auto edited = edit_open_section(notebook, path, *section, "", std::move(ops)); !edited) return edited;
  }
  return refresh_notebook(notebook);
}

NotebookResult<std::uint64_t> purge_recycle_bin(Notebook& notebook, std::uint32_t now) {
  auto bin = find_group(notebook, kRecycleBinFolder);
  if (!bin) return 0;
  std::uint64_t count = 0;
  const auto old = [now](const PageSummary& page) { return is_expired(page.created, now); };
  for (const std::string& path : bin_sections(**bin, true)) {
    auto bytes = notebook.storage->read_section(path);
    // What cannot be listed cannot be judged: it stays, whether it is no store or one that does not open.
    const IoError* io = bytes ? nullptr : bytes.error().io();
    if (io && io->kind == IoErrorKind::InvalidData) continue;
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto pages = open_section_snapshot(*bytes);
    if (!pages) continue;
    if (!is_deleted_pages(path)) {
      if (pages->empty() || !std::ranges::all_of(*pages, old)) continue;
      if (auto removed = notebook.storage->remove(path); !removed) return std::unexpected(std::move(removed.error()));
      ++count;
      continue;
    }
    std::vector<onestore::ExGuid> expired =
        chosen_spaces(*pages, [now](const PageSummary& page) { return is_expired(entered_bin(page), now); });
    if (expired.empty()) continue;
    const std::size_t deleted = expired.size();
    std::vector<onestore::Op> ops{delete_pages_op(std::move(expired))};
    if (auto edited = edit_section_file(notebook, path, std::move(*bytes), "", std::move(ops)); !edited) {
      return std::unexpected(std::move(edited.error()));
    }
    count += deleted;
  }
  if (count != 0) {
    if (auto refreshed = refresh_notebook(notebook); !refreshed) return std::unexpected(std::move(refreshed.error()));
  }
  return count;
}

}  // namespace notebook
