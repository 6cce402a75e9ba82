#include "notebook/commands/create.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "notebook/cache/replicas.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/cache/section_services.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/toc.hpp"
#include "onestore/support/arena.hpp"
#include "onestore/write/create.hpp"

namespace notebook {
namespace {


}  // namespace

NotebookResult<std::string> create_section(Notebook& notebook, std::string_view group, std::string_view name,
                                           const onestore::PageCreation& first_page) {
  if (auto checked = check_entry_name(name, false); !checked) return std::unexpected(std::move(checked.error()));
  const std::string file_name = std::string(name) + std::string(kSectionExtension);

  auto folder = find_group(notebook, group);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::uint32_t color = palette_color((*folder)->sections.size());
  auto toc = group_toc(notebook, group);
  if (!toc) return std::unexpected(std::move(toc.error()));

  auto image = lift(onestore::create_section_image(file_name, color));
  if (!image) return std::unexpected(std::move(image.error()));
  // The first page is part of the file from its first byte: no reader ever sees the section empty.
  std::vector<onestore::Op> ops{onestore::op::Section{onestore::section_op::Create{first_page}}};
  auto transaction = edit_section_image(*image, first_page.author, std::move(ops));
  if (!transaction) return std::unexpected(std::move(transaction.error()));
  if (*transaction) {
    if (auto applied = lift(onestore::apply_transaction(**transaction, *image)); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
  }

  std::string path = location_text(group, file_name);
  if (auto created = notebook.storage->create_new(path, *image); !created) {
    return std::unexpected(std::move(created.error()));
  }
  if (auto stamped = notebook.storage->set_ancestor(path, toc->identity, file_name); !stamped) {
    return std::unexpected(std::move(stamped.error()));
  }
  auto store = lift(onestore::parse_store(*image));
  if (!store) return std::unexpected(std::move(store.error()));
  const onestore::TocEdit add = onestore::toc_edit::AddEntry{file_name, store->header.guidFile, false};
  if (auto listed = edit_group_toc(notebook, group, std::span(&add, 1)); !listed) {
    return std::unexpected(std::move(listed.error()));
  }
  if (auto refreshed = refresh_notebook(notebook); !refreshed) return std::unexpected(std::move(refreshed.error()));
  return path;
}

NotebookResult<std::string> rename_notebook_item(Notebook& notebook, std::string_view path, std::string_view name) {
  auto [parent, item] = split_location(path);
  auto id = child_toc_entry(notebook, parent, item);
  if (!id) return std::unexpected(std::move(id.error()));
  // Whether the item is a section comes from the tree, not from its name: a group's folder may be
  // named "x.one".
  const bool section = find_section(notebook, path).has_value();
  if (auto checked = check_entry_name(name, !section); !checked) return std::unexpected(std::move(checked.error()));
  // A group's own table of contents keeps its file name through the rename; child_toc_entry found the
  // group only because that table was read.
  std::string group_toc_name(kTocFileName);
  if (!section) {
    auto group = find_group(notebook, path);
    if (group && (*group)->toc) group_toc_name = (*group)->toc->filename;
  }
  const std::string file_name = section ? std::string(name) + std::string(kSectionExtension) : std::string(name);
  std::string target = location_text(parent, file_name);
  // The bin is found by its folder's name: renamed, it would turn into an ordinary group, and a group
  // given its name would turn into the bin, whose sections are emptied and purged.
  if (path == kRecycleBinFolder) return notebook_fail(IoErrorKind::InvalidInput, kBinKeepsItsName);
  if (target == kRecycleBinFolder) return notebook_fail(IoErrorKind::InvalidInput, kBinNameTaken);

  auto taken = notebook.storage->exists(target);
  if (!taken) return std::unexpected(std::move(taken.error()));
  if (*taken) return notebook_fail(IoErrorKind::AlreadyExists);
  if (auto renamed = notebook.storage->rename(path, target); !renamed) {
    return std::unexpected(std::move(renamed.error()));
  }

  if (!id->copy) {
    auto toc = group_toc(notebook, parent);
    if (!toc) return std::unexpected(std::move(toc.error()));
    const std::string stamped_file = section ? target : location_text(target, group_toc_name);
    if (auto stamped = notebook.storage->set_ancestor(stamped_file, toc->identity, file_name); !stamped) {
      return std::unexpected(std::move(stamped.error()));
    }
  }
  if (id->identity) {
    // A section carries its identity whether or not its folder's table of contents lists it (a folder
    // without one gets an empty one above): an entry is renamed only where there is one.
    auto toc = group_toc(notebook, parent);
    if (!toc) return std::unexpected(std::move(toc.error()));
    auto bytes = notebook.storage->read_section(toc->path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto listed = toc_lists_guid(*bytes, *id->identity);
    if (!listed) return std::unexpected(std::move(listed.error()));
    if (*listed) {
      const onestore::TocEdit rename = onestore::toc_edit::RenameEntry{file_name, *id->identity};
      if (auto edited = edit_group_toc(notebook, parent, std::span(&rename, 1)); !edited) {
        return std::unexpected(std::move(edited.error()));
      }
    }
  }
  if (auto refreshed = refresh_notebook(notebook); !refreshed) return std::unexpected(std::move(refreshed.error()));
  return target;
}

NotebookResult<void> set_section_file_color(Notebook& notebook, std::string_view path,
                                            std::optional<std::uint32_t> color) {
  auto section = find_section(notebook, path);
  if (!section) return std::unexpected(std::move(section.error()));
  const std::string file = (*section)->path;
  // The section's worker may publish its queue between the read and the write, which then writes nothing
  // and says so; the colour is set again on the file as it now is, a few times at most.
  constexpr int kAttempts = 4;
  for (int attempt = 1;; ++attempt) {
    auto bytes = notebook.storage->read_section(file);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    std::vector<onestore::Op> ops{onestore::op::Section{onestore::section_op::Color{color}}};
    auto edited = edit_section_file(notebook, file, std::move(*bytes), "", std::move(ops));
    if (edited) break;
    const auto* remote = std::get_if<notebook_error::Remote>(&edited.error().value);
    const bool overtaken = remote != nullptr && remote->state == CommitState::NotCommitted &&
                           remote->error.kind == IoErrorKind::ResourceBusy;
    if (!overtaken || attempt == kAttempts) return edited;
  }
  return refresh_notebook(notebook);
}

NotebookResult<Notebook> create_notebook(std::string_view folder, std::string_view cache_root, std::uint32_t color,
                                         const onestore::PageCreation& first_page) {
  const std::string made(folder);
  if (::mkdir(made.c_str(), 0777) != 0) return notebook_fail(io_fail_errno("Cannot create the folder " + made).error());
  // The folder is this call's own: a notebook that could not be finished leaves nothing behind.
  const auto unmade = [&made](NotebookError error) -> NotebookResult<Notebook> {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
    return std::unexpected(std::move(error));
  };
  auto notebook = list_notebook_folder(made, cache_root);
  if (!notebook) return unmade(std::move(notebook.error()));
  const onestore::TocEdit colored = onestore::toc_edit::SetColor{color};
  if (auto set = edit_group_toc(*notebook, "", std::span(&colored, 1)); !set) return unmade(std::move(set.error()));
  if (auto refreshed = refresh_notebook(*notebook); !refreshed) return unmade(std::move(refreshed.error()));
  auto section = create_section(*notebook, "", kFirstSectionName, first_page);
  if (!section) return unmade(std::move(section.error()));
  return notebook;
}

}  // namespace notebook
