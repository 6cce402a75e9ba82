#include "quillmere/app/services/jobs/section_pages.hpp"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "quillmere/app/services/undo/filetime.hpp"

namespace quillmere {

namespace section_pages_detail {

std::string text_of(const notebook::NotebookError& error) {
  if (std::holds_alternative<notebook::notebook_error::Document>(error.value)) {
    std::fprintf(stderr, "Reading a section: %s\n", notebook::to_string(error).c_str());
    return kSectionUnreadable;
  }
  return notebook::to_string(error);
}

// One edit of the section operations, stamped now.
onestore::Edit stamped_edit(std::vector<onestore::SectionOp> ops) {
  onestore::Edit edit{filetime_now(), {}};
  for (onestore::SectionOp& op : ops) edit.ops.emplace_back(onestore::op::Section{std::move(op)});
  return edit;
}

std::expected<void, std::string> submit(const notebook::Section& section, std::vector<onestore::SectionOp> ops) {
  auto submitted = notebook::submit_edit(section, "", stamped_edit(std::move(ops)));
  if (!submitted) return std::unexpected(text_of(submitted.error()));
  return {};
}

// The section operation that puts the stored page, changed by `ops`, into a section as a new page.
std::expected<onestore::SectionOp, std::string> page_with_ops(onestore::Page page, const std::vector<onestore::PageOp>& ops) {
  for (const onestore::PageOp& op : ops) {
    if (auto resolved = onestore::resolve_page_op(page, op); !resolved) return std::unexpected(onestore::to_string(resolved.error()));
  }
  auto import = notebook::copy_import_op(page, "");
  if (!import) return std::unexpected(onestore::to_string(import.error()));
  return std::move(*import);
}

}  // namespace section_pages_detail

std::string_view section_group(std::string_view section_path) {
  const std::size_t slash = section_path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : section_path.substr(0, slash);
}

std::expected<std::unique_ptr<LoadedSection>, std::string> load_section(std::shared_ptr<notebook::Section> section,
                                                                      LibraryHandle library, std::string section_path) {
  using section_pages_detail::text_of;
  if (!library) return std::unexpected(std::string(kSectionNotInNotebook));
  std::vector<SectionListing> group_entries = library_sections(*library, section_group(section_path));
  const auto entry = std::find_if(group_entries.begin(), group_entries.end(),
                                  [&](const SectionListing& e) { return e.path == section_path; });
  if (entry == group_entries.end()) return std::unexpected(std::string(kSectionNotInNotebook));
  const std::size_t index = static_cast<std::size_t>(entry - group_entries.begin());
  if (!section) return std::unexpected(std::string("The section thread stopped"));

  auto pages = notebook::list_section_pages(*section);
  if (!pages) return std::unexpected(text_of(pages.error()));
  auto conflicts = notebook::section_metadata(*section);
  if (!conflicts) return std::unexpected(text_of(conflicts.error()));
  auto versions = notebook::page_versions(*section);
  if (!versions) return std::unexpected(text_of(versions.error()));
  auto sync = notebook::sync_observation(*section);
  if (!sync) return std::unexpected(text_of(sync.error()));
  return std::make_unique<LoadedSection>(LoadedSection{
      std::move(section), std::move(library), std::move(group_entries), index,
      std::move(*pages), std::nullopt, std::move(*conflicts), std::move(*versions), std::move(*sync)});
}

std::expected<LoadedPage, std::string> load_chosen_page(std::unique_ptr<LoadedSection> loaded,
                                                       std::optional<onestore::ExGuid> wanted) {
  const std::vector<onestore::PageListEntry>& pages = loaded->pages;
  if (pages.empty()) return std::unexpected(std::string(kSectionHasNoPages));
  onestore::ExGuid chosen = pages.front().page;
  if (wanted && std::any_of(pages.begin(), pages.end(),
                            [&](const onestore::PageListEntry& p) { return p.page == *wanted; }))
    chosen = *wanted;
  auto stored = notebook::load_page(*loaded->section, chosen);
  if (!stored) return std::unexpected(section_pages_detail::text_of(stored.error()));
  loaded->page = chosen;
  return LoadedPage{std::move(loaded), std::move(*stored)};
}

std::expected<LoadedPage, std::string> load_section_pages(std::shared_ptr<notebook::Section> section,
                                                        LibraryHandle library, std::string section_path,
                                                        std::optional<onestore::ExGuid> wanted) {
  auto loaded = load_section(std::move(section), std::move(library), std::move(section_path));
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  return load_chosen_page(std::move(*loaded), wanted);
}

std::expected<void, std::string> delete_pages_in_section(const Library& library, const notebook::Section& section,
                                                       const PageRemoval& removal, std::vector<onestore::PageOp> ops,
                                                       SectionEvents events) {
  using namespace section_pages_detail;
  if (const auto* pages = std::get_if<page_removal::Pages>(&removal)) {
    if (pages->pages.empty()) return {};
    return submit(section, {onestore::section_op::Delete{pages->pages}});
  }
  const auto& move = std::get<page_removal::Move>(removal);
  auto stored = notebook::load_page(section, move.page);
  if (!stored) return std::unexpected(text_of(stored.error()));
  auto target = open_library_section(library, move.target, std::move(events));
  if (!target) return std::unexpected(std::move(target.error().text));
  auto op = page_with_ops(std::move(*stored), ops);
  if (!op) return std::unexpected(std::move(op.error()));
  std::vector<onestore::SectionOp> target_ops;
  target_ops.push_back(std::move(*op));
  auto put = submit(*target, std::move(target_ops));
  // The page leaves here only once the target is closed and its queue holds the page.
  if (auto closed = notebook::take_section_result(*target); closed && !*closed && put)
    put = std::unexpected(text_of(closed->error()));
  if (!put) return put;
  if (move.into_open_target) return {};
  return submit(section, {onestore::section_op::Delete{{move.page}}});
}

}  // namespace quillmere
