#include "quillmere/app/services/jobs/page_reads.hpp"

#include <algorithm>
#include <utility>

#include "quillmere/app/services/sync/sync_notifier.hpp"
#include "quillmere/app/services/undo/undo_op.hpp"
#include "quillmere/library/open_section.hpp"

namespace quillmere {

namespace page_reads_detail {

using ReadStep = std::expected<std::optional<ReadPage>, notebook::NotebookError>;

ReadStep read_from(const notebook::Section& section, const onestore::ExGuid& id) {
  auto page = notebook::load_page(section, id);
  if (!page) return std::unexpected(std::move(page.error()));
  return ReadPage{id, std::move(*page)};
}

// A failed read of a page the section still lists is a failure; one of a page gone since it was asked
// for (deleted by another program, say) leaves that page out.
ReadStep unless_gone(const notebook::Section& section, const onestore::ExGuid& id, notebook::NotebookError failed) {
  auto listed = notebook::list_section_pages(section);
  if (!listed) return std::unexpected(std::move(listed.error()));
  if (std::ranges::find(*listed, id, &onestore::PageListEntry::page) == listed->end()) return std::nullopt;
  return std::unexpected(std::move(failed));
}

std::expected<PrintedSection, std::string> printed_section(std::string path, const std::shared_ptr<const notebook::Section>& section) {
  auto listed = notebook::list_section_pages(*section);
  if (!listed) return std::unexpected(notebook::to_string(listed.error()));
  std::vector<onestore::ExGuid> ids;
  ids.reserve(listed->size());
  for (const onestore::PageListEntry& entry : *listed) ids.push_back(entry.page);
  std::optional<notebook::NotebookError> failed;
  std::vector<ReadPage> pages = read_pages(std::move(ids), section, failed).collect();
  if (failed) return std::unexpected(notebook::to_string(*failed));
  return PrintedSection{std::move(path), nonblank_pages(std::move(pages))};
}

}  // namespace page_reads_detail

using namespace page_reads_detail;

Walk<ReadPage, notebook::NotebookError> print_page_reads(std::vector<onestore::ExGuid> pages,
                                                         std::shared_ptr<const notebook::Section> section,
                                                         std::optional<HeldPage> held,
                                                         std::optional<notebook::NotebookError>& failure) {
  return walk_each(
      std::move(pages),
      [section = std::move(section), held = std::move(held)](const onestore::ExGuid& id) mutable -> ReadStep {
        if (held && held->id == id && held->page) {
          // Used up: the same page asked for again is the stored one.
          ReadPage read{id, *held->page};
          held.reset();
          return read;
        }
        return read_from(*section, id);
      },
      failure);
}

Walk<ReadPage, notebook::NotebookError> read_pages(std::vector<onestore::ExGuid> pages,
                                                   std::shared_ptr<const notebook::Section> section,
                                                   std::optional<notebook::NotebookError>& failure) {
  return walk_each(
      std::move(pages),
      [section = std::move(section)](const onestore::ExGuid& id) -> ReadStep {
        ReadStep read = read_from(*section, id);
        if (!read) return unless_gone(*section, id, std::move(read.error()));
        return read;
      },
      failure);
}

std::vector<ReadPage> nonblank_pages(std::vector<ReadPage> pages) {
  std::erase_if(pages, [](const ReadPage& read) { return is_blank_page(read.page); });
  return pages;
}

Walk<PrintedSection, std::string> print_sections(std::vector<std::string> paths, LibraryHandle library,
                                                 std::optional<OpenSectionHandle> shown,
                                                 std::optional<std::string>& failure) {
  return walk_each(
      std::move(paths),
      [library = std::move(library), shown = std::move(shown)](
          const std::string& path) mutable -> std::expected<std::optional<PrintedSection>, std::string> {
        if (shown && shown->path == path) {
          const std::shared_ptr<const notebook::Section> section = std::move(shown->section);
          shown.reset();
          return printed_section(path, section);
        }
        if (!library) return std::unexpected(std::string("The notebook is no longer open"));
        auto opened =
            open_library_section(*library, path, sync_events(silent_notifier(sync_target::SilentKind::PageReads)));
        if (!opened) return std::unexpected(std::move(opened.error().text));
        const auto section = std::make_shared<notebook::Section>(std::move(*opened));
        auto printed = printed_section(path, section);
        // Read for printing is used as any other open: the next open of the path takes it up again.
        keep_open_section(*library, path, std::move(*section));
        if (!printed) return std::unexpected(std::move(printed.error()));
        return std::move(*printed);
      },
      failure);
}

}  // namespace quillmere
