#include "notebook/commands/structure.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "notebook/cache/base.hpp"
#include "notebook/cache/replicas.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/section_services.hpp"
#include "onestore/document/decode.hpp"
#include "onestore/page/build.hpp"
#include "onestore/page/link/link.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/reprotect.hpp"
#include "onestore/section/toc.hpp"
#include "onestore/support/text.hpp"
#include "onestore/write/create.hpp"

namespace notebook {
namespace {

using onestore::TocEdit;

// The identity a table of contents lists a file under: its guidFile.
NotebookResult<onestore::Guid> listed_identity(std::span<const std::uint8_t> image) {
  auto header = onestore::parse_store_header(image);
  if (!header) return notebook_fail(header.error());
  return header->guidFile;
}

NotebookResult<void> edit_one(Notebook& notebook, std::string_view group, TocEdit edit) {
  return edit_group_toc(notebook, group, std::span<const TocEdit>(&edit, 1));
}

// Every section of the tree in lookup order: a group's sections, then its groups.
void collect_sections(const DiscoveredFolder& folder, std::vector<const DiscoveredSection*>& out) {
  for (const DiscoveredSection& section : folder.sections) out.push_back(&section);
  for (const DiscoveredFolder& group : folder.groups) collect_sections(group, out);
}

// The object space of the first page of the section image whose page identity is `page`.
NotebookResult<std::optional<onestore::ExGuid>> find_linked_page(std::span<const std::uint8_t> image,
                                                                 const onestore::Guid& page) {
  auto store = onestore::parse_store(image);
  if (!store) return notebook_fail(store.error());
  auto revisions = onestore::read_revisions(*store);
  if (!revisions) return notebook_fail(revisions.error());
  auto document = onestore::decode_document(*revisions);
  if (!document) return notebook_fail(document.error());
  auto pages = onestore::section_pages(*document);
  if (!pages) return notebook_fail(pages.error());
  for (const onestore::SectionPage& listed : *pages) {
    auto revision = onestore::active_root_object(*document, listed.space);
    if (!revision) return notebook_fail(revision.error());
    if (onestore::page_identity(**revision) == page) return std::optional(listed.space);
  }
  return std::optional<onestore::ExGuid>{};
}

// Refuses the change while the section's cache holds edits not yet published to its file.
NotebookResult<void> require_no_queued_edits(const std::string& cache_path) {
  std::error_code error;
  const bool present = std::filesystem::exists(cache_path, error);
  if (error) return notebook_fail(io_error_kind_of_errno(error.value()), error.message());
  if (!present) return {};
  auto db = connect_cache(cache_path);
  if (!db) return std::unexpected(std::move(db.error()));
  auto summary = read_cache_summary(*db);
  if (!summary) return std::unexpected(std::move(summary.error()));
  if (summary->edits > 0) return notebook_fail(IoErrorKind::WouldBlock, "Edits to the section wait to be published");
  return {};
}

bool is_section_file(const Notebook& notebook, std::string_view path) { return find_section(notebook, path).has_value(); }

// Whether the group already has a section or group of this name with only the ASCII letters folded. The
// table of contents matches names that way, so a second one would push the first one's entry out, even
// where the file system tells the two names apart.
bool holds_name(const DiscoveredFolder& group, std::string_view name) {
  const auto named = [&](const std::string& path) { return onestore::ascii_iequal(split_location(path).second, name); };
  return std::ranges::any_of(group.sections, named, &DiscoveredSection::path) ||
         std::ranges::any_of(group.groups, named, &DiscoveredFolder::path);
}

constexpr const char* kNameTaken = "The group already holds an entry of that name";

}  // namespace

std::string password_change_temp_path(std::string_view section_path) {
  const auto [folder, name] = split_location(section_path);
  return location_text(folder, "." + name + ".quillmere");
}

NotebookResult<void> move_entry(Notebook& notebook, std::string_view path, std::string_view destination) {
  const auto [parent, name] = split_location(path);
  auto entry = child_toc_entry(notebook, parent, name);
  if (!entry) return std::unexpected(std::move(entry.error()));
  // The tree tells a section from a group: a group folder may well have a name ending in ".one".
  const bool section = is_section_file(notebook, path);
  auto from = find_group(notebook, parent);
  if (!from) return std::unexpected(std::move(from.error()));
  auto target = find_group(notebook, destination);
  if (!target) return std::unexpected(std::move(target.error()));
  const std::string moved = location_text(destination, entry->name);

  if (destination == parent) return notebook_fail(IoErrorKind::InvalidInput, "The entry is already in that group");
  if (path == kRecycleBinFolder) return notebook_fail(IoErrorKind::InvalidInput, "The recycle bin cannot be moved");
  if (!section && (destination == path || destination.starts_with(std::string(path) + "/"))) {
    return notebook_fail(IoErrorKind::InvalidInput, "A section group cannot be moved into itself");
  }
  auto taken = notebook.storage->exists(moved);
  if (!taken) return std::unexpected(std::move(taken.error()));
  if (*taken || holds_name(**target, entry->name)) return notebook_fail(IoErrorKind::InvalidInput, kNameTaken);

  // The group's own table of contents is what records where the group now lies.
  std::string stamped = moved;
  if (!section) {
    auto group = find_group(notebook, path);
    if (!group) return std::unexpected(std::move(group.error()));
    stamped = location_text(moved, (*group)->toc ? (*group)->toc->filename : std::string(kTocFileName));
  }

  auto toc = group_toc(notebook, destination);
  if (!toc) return std::unexpected(std::move(toc.error()));
  if (auto renamed = notebook.storage->rename(path, moved); !renamed) return renamed;
  if (!entry->copy) {
    if (auto done = notebook.storage->set_ancestor(stamped, toc->identity, entry->name); !done) return done;
    if (entry->identity) {
      auto added = edit_one(notebook, destination, onestore::toc_edit::AddEntry{entry->name, *entry->identity, !section});
      if (!added) return added;
    }
  }
  if (entry->identity) {
    auto listed = group_lists(notebook, **from, *entry->identity);
    if (!listed) return std::unexpected(std::move(listed.error()));
    if (*listed) {
      if (auto removed = edit_one(notebook, parent, onestore::toc_edit::RemoveEntry{*entry->identity}); !removed) {
        return removed;
      }
    }
  }
  return refresh_notebook(notebook);
}

NotebookResult<std::string> create_section_group(Notebook& notebook, std::string_view parent, std::string_view name) {
  auto group = find_group(notebook, parent);
  if (!group) return std::unexpected(std::move(group.error()));
  if (auto checked = check_entry_name(name, true); !checked) return std::unexpected(std::move(checked.error()));
  if (holds_name(**group, name)) return notebook_fail(IoErrorKind::AlreadyExists, kNameTaken);
  auto toc = group_toc(notebook, parent);
  if (!toc) return std::unexpected(std::move(toc.error()));

  const std::string folder = location_text(parent, name);
  if (auto made = notebook.storage->create_folder(folder); !made) return std::unexpected(std::move(made.error()));
  auto image = onestore::create_toc_image(kTocFileName, {});
  if (!image) return notebook_fail(image.error());
  const std::string toc_path = location_text(folder, kTocFileName);
  if (auto written = notebook.storage->create_new(toc_path, *image); !written) {
    return std::unexpected(std::move(written.error()));
  }
  if (auto stamped = notebook.storage->set_ancestor(toc_path, toc->identity, name); !stamped) {
    return std::unexpected(std::move(stamped.error()));
  }
  auto identity = listed_identity(*image);
  if (!identity) return std::unexpected(std::move(identity.error()));
  if (auto added = edit_one(notebook, parent, onestore::toc_edit::AddEntry{std::string(name), *identity, true}); !added) {
    return std::unexpected(std::move(added.error()));
  }
  if (auto refreshed = refresh_notebook(notebook); !refreshed) return std::unexpected(std::move(refreshed.error()));
  return folder;
}

NotebookResult<std::optional<onestore::SectionProtection>> set_section_password(
    Notebook& notebook, std::string_view path, std::optional<std::string_view> password,
    const std::optional<onestore::SectionProtection>& current) {
  auto section = find_section(notebook, path);
  if (!section) return std::unexpected(std::move(section.error()));
  auto cache_path = section_cache_path(notebook, path);
  if (!cache_path) return std::unexpected(std::move(cache_path.error()));
  if (auto idle = require_no_queued_edits(*cache_path); !idle) return std::unexpected(std::move(idle.error()));

  auto image = notebook.storage->read_section(path);
  if (!image) return std::unexpected(std::move(image.error()));
  std::optional<onestore::SectionProtection> protection;
  if (password) {
    auto made = onestore::new_section_protection(*password);
    if (!made) return notebook_fail(made.error());
    protection = std::move(*made);
  }
  auto rewritten = onestore::rewrite_protected_section(*image, current, protection);
  if (!rewritten) return notebook_fail(rewritten.error());

  const std::string temp = password_change_temp_path(path);
  auto left = notebook.storage->exists(temp);
  if (!left) return std::unexpected(std::move(left.error()));
  if (*left) {
    if (auto removed = notebook.storage->remove(temp); !removed) return std::unexpected(std::move(removed.error()));
  }
  if (auto written = notebook.storage->create_new(temp, *rewritten); !written) {
    return std::unexpected(std::move(written.error()));
  }
  if (image->size() < onestore::kHeaderSize) {
    return notebook_fail(onestore::Error{0, "Truncated revision-store header"});
  }
  // The file read above, by its header and its length: another writer's file is never replaced.
  const EditSnapshot read{std::vector<std::uint8_t>(image->begin(), image->begin() + onestore::kHeaderSize),
                          image->size()};
  if (auto replaced = notebook.storage->replace(path, read, temp); !replaced) {
    // The failure that counts is the replacement's; a temporary file left behind is removed next time.
    (void)notebook.storage->remove(temp);
    return std::unexpected(std::move(replaced.error()));
  }
  if (auto removed = remove_cache_files(*cache_path); !removed) return notebook_fail(std::move(removed.error()));

  const std::string folder = split_location(path).first;
  auto group = find_group(notebook, folder);
  if (!group) return std::unexpected(std::move(group.error()));
  const TocIdentity entry = toc_entry_of(**group, **section);
  auto listed = entry.identity ? group_lists(notebook, **group, *entry.identity) : NotebookResult<bool>(false);
  if (!listed) return std::unexpected(std::move(listed.error()));
  if (*listed) {
    auto identity = listed_identity(*rewritten);
    if (!identity) return std::unexpected(std::move(identity.error()));
    if (*identity != *entry.identity) {
      auto changed = edit_one(notebook, folder, onestore::toc_edit::ChangeIdentity{*entry.identity, *identity});
      if (!changed) return std::unexpected(std::move(changed.error()));
    }
  }
  if (auto refreshed = refresh_notebook(notebook); !refreshed) return std::unexpected(std::move(refreshed.error()));
  return protection;
}

NotebookResult<void> reorder_group(Notebook& notebook, std::string_view group, std::span<const std::string> paths) {
  for (const std::string& path : paths) {
    if (split_location(path).first != group) {
      return notebook_fail(IoErrorKind::InvalidInput, "Only the group's own entries can be reordered");
    }
  }
  onestore::toc_edit::ReorderEntries order;
  for (const std::string& path : paths) {
    auto entry = child_toc_entry(notebook, group, split_location(path).second);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (entry->identity) order.identities.push_back(*entry->identity);
  }
  if (auto edited = edit_one(notebook, group, std::move(order)); !edited) return edited;
  return refresh_notebook(notebook);
}

NotebookResult<void> set_notebook_color(Notebook& notebook, std::uint32_t color) {
  auto toc = group_toc(notebook, "");
  if (!toc) return std::unexpected(std::move(toc.error()));
  const TocEdit edit = onestore::toc_edit::SetColor{color};
  if (auto edited = apply_toc_edits(notebook, toc->path, std::span(&edit, 1)); !edited) return edited;
  return refresh_notebook(notebook);
}

NotebookResult<std::optional<NotebookLinkTarget>> resolve_notebook_link(Notebook& notebook, std::string_view link) {
  const auto parsed = onestore::parse_page_link(link);
  if (!parsed) return std::optional<NotebookLinkTarget>{};
  std::vector<const DiscoveredSection*> sections;
  collect_sections(notebook.tree, sections);
  const auto linked = [&](const DiscoveredSection* section) { return section->identity == parsed->section.guid; };
  // The linked file first, then its copies (which are not the file the user opens), then the rest.
  const auto rank = [&](const DiscoveredSection* section) { return linked(section) ? (section->copy ? 1 : 0) : 2; };
  std::ranges::stable_sort(sections, {}, rank);

  if (!parsed->page) {
    if (sections.empty() || !linked(sections.front())) return std::optional<NotebookLinkTarget>{};
    return std::optional(NotebookLinkTarget{sections.front()->path, std::nullopt});
  }
  for (const DiscoveredSection* section : sections) {
    auto image = notebook.storage->read_section(section->path);
    if (!image) return std::unexpected(std::move(image.error()));
    auto page = find_linked_page(*image, parsed->page->guid);
    if (!page) return std::unexpected(std::move(page.error()));
    if (*page) return std::optional(NotebookLinkTarget{section->path, **page});
  }
  return std::optional<NotebookLinkTarget>{};
}

}  // namespace notebook
