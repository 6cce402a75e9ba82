#include "quillmere/app/services/jobs/jobs.hpp"

namespace quillmere {

SectionReadResult open_page_head(const SectionQuery& request) {
  auto page = query_section_thread(request);
  if (!page) return std::unexpected(std::move(page.error()));
  return section_read::Page{std::move(*page), request.page};
}

void open_page_job(WorkerJob job, SectionQuery request) {
  SectionReadResult read = open_page_head(request);
  request.section.reset();  // the section is released before the page is laid out
  finish_section_job(std::move(job), std::move(read));
}

SectionReadResult page_version_head(const PageVersionRequest& request) {
  if (!request.section) return std::unexpected(std::string("The section thread stopped"));
  auto version = notebook::load_page_version(*request.section, request.page, request.version);
  if (!version) return std::unexpected(notebook::to_string(version.error()));
  std::optional<onestore::Page> earlier;
  if (request.following) {
    auto following = notebook::load_page_version(*request.section, request.page, *request.following);
    if (!following) return std::unexpected(notebook::to_string(following.error()));
    earlier = std::move(*following);
  }
  return section_read::PageVersion{std::move(*version), request.page, request.version, std::move(earlier)};
}

void page_version_job(WorkerJob job, PageVersionRequest request) {
  SectionReadResult read = page_version_head(request);
  request.section.reset();
  finish_section_job(std::move(job), std::move(read));
}

void spawn_open_page_job(WorkerState& workers, SectionQuery request) {
  spawn_section_job(workers, std::move(request), &open_page_job);
}

void spawn_page_version_job(WorkerState& workers, PageVersionRequest request) {
  spawn_section_job(workers, std::move(request), &page_version_job);
}

std::optional<onestore::ExGuid> remembered_page(const LastPages& last_pages, std::string_view key) {
  const auto found = last_pages.find(key);
  if (found == last_pages.end()) return std::nullopt;
  return found->second;
}

}  // namespace quillmere
