// The heads of the jobs that open a section of a library: a location, a server, a section at a page, a
// new notebook, the recycle bin, and what is shown after pages are deleted.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "quillmere/app/services/content.hpp"
#include "quillmere/app/services/profile.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/sync/sync_notifier.hpp"

namespace quillmere {

namespace section_jobs_detail {

// The sections a notebook opens at when none is asked for, in the order it lists them: the recycle bin
// and protected sections left out (a protected one waits for its password).
std::vector<std::string> opening_candidates(const Library& library) {
  std::vector<std::string> paths = sections_outside_recycle_bin(library);
  std::erase_if(paths, [&](const std::string& path) { return section_is_protected(library, path); });
  return paths;
}

// Steps shared by the location and server heads once the library is there. The wanted section opens
// when the library lists it; otherwise the first section that opens with a page, else the first that
// opens at all, one that cannot be opened passed over. A notebook without sections is shown alone, with
// its notice.
SectionReadResult open_chosen_section(const LibraryHandle& library, const std::optional<std::string>& wanted,
                                      const SectionEvents& events) {
  if (const std::string* text = unavailable_text(*library)) return std::unexpected(*text);
  if (wanted && library_has_section(*library, *wanted)) return open_and_load(library, *wanted, events, std::nullopt);
  std::vector<std::string> candidates;
  if (std::holds_alternative<library_content::SingleSection>(library->content)) candidates.push_back(library->path);
  else candidates = opening_candidates(*library);
  if (candidates.empty()) {
    if (const std::optional<std::string> first = first_listed_section(*library))
      return open_and_load(library, *first, events, std::nullopt);
    return section_read::LibraryOnly{library};
  }
  std::optional<SectionReadResult> empty;
  std::string last_failure;
  for (const std::string& path : candidates) {
    SectionReadResult read = open_and_load(library, path, events, std::nullopt);
    if (!read) {
      last_failure = std::move(read.error());
      continue;
    }
    const auto* opened = std::get_if<section_read::Section>(&*read);
    if (opened == nullptr || !opened->section->pages.empty()) return read;
    if (!empty) empty = std::move(read);
  }
  if (empty) return std::move(*empty);
  return std::unexpected(std::move(last_failure));
}

template <class Head, class Request>
void run_head(WorkerJob job, Request request, Head head, std::string_view failure_title = kJobFailedTitle) {
  SectionReadResult read = head(request);
  // Handles the request held go before the page is laid out; the read keeps what it needs.
  { Request released = std::move(request); }
  finish_section_job(std::move(job), std::move(read), failure_title);
}

// Why a new notebook cannot be made at `folder`, which is absolute; none when nothing stands in the way.
// Nothing already there is taken over: a notebook, a section or any other file keeps what it holds.
std::optional<std::string> new_notebook_obstacle(const std::filesystem::path& folder) {
  std::error_code failed;
  const std::filesystem::file_status status = std::filesystem::symlink_status(folder, failed);
  if (std::filesystem::exists(status)) {
    bool notebook = false;
    if (std::filesystem::is_directory(status))
      for (const auto& entry : std::filesystem::directory_iterator(folder, failed))
        if (entry.path().extension() == ".onetoc2") notebook = true;
    return (notebook ? "There is already a notebook at " : "There is already a file or folder at ") + folder.string() +
           ". Choose another name.";
  }
  // The nearest folder above that is there must be a folder, not a file.
  std::filesystem::path above = folder.parent_path();
  while (!std::filesystem::exists(std::filesystem::status(above, failed)) && above != above.parent_path())
    above = above.parent_path();
  const std::filesystem::file_status parent = std::filesystem::status(above, failed);
  if (std::filesystem::exists(parent) && !std::filesystem::is_directory(parent))
    return above.string() + " is a file, not a folder.";
  return std::nullopt;
}

}  // namespace section_jobs_detail

SectionEvents notebook_change_events(EventProxy proxy) { return sync_events(event_loop_notifier(std::move(proxy))); }

SectionReadResult open_and_load(const LibraryHandle& library, const std::string& path, const SectionEvents& events,
                                std::optional<onestore::ExGuid> wanted) {
  if (!library) return std::unexpected(std::string(kSectionNotInNotebook));
  const JobInstant start = JobClock::now();
  auto opened = open_library_section(*library, path, events);
  if (!opened) return std::unexpected(std::move(opened.error().text));
  profile_log("switch section open", start);
  return load_opened(std::make_shared<notebook::Section>(std::move(*opened)), library, path, wanted);
}

SectionReadResult load_opened(std::shared_ptr<notebook::Section> section, const LibraryHandle& library,
                              const std::string& path, std::optional<onestore::ExGuid> wanted) {
  auto listed = load_section(std::move(section), library, path);
  if (!listed) return std::unexpected(std::move(listed.error()));
  // A section without pages is shown all the same, with nothing on its page: the window gives it its
  // notice, and a new page can be added there.
  if ((*listed)->pages.empty()) return section_read::Section{std::move(*listed), onestore::Page{}};
  auto loaded = load_chosen_page(std::move(*listed), wanted);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  return section_read::Section{std::move(loaded->section), std::move(loaded->page)};
}

SectionReadResult open_location_head(OpenLocationRequest& request) {
  if (request.prepare) {
    auto ready = request.prepare();
    if (!ready) return std::unexpected(std::move(ready.error()));
    request.location = ready->string();
  }
  if (!request.library) {
    // A section file of a notebook opens through its notebook; one on its own is its own library.
    const std::optional<OpenTarget> target =
        request.location.starts_with("smb://") ? std::nullopt : classify_open_path(request.location);
    if (const auto* folder = target ? std::get_if<open_target::NotebookFolder>(&*target) : nullptr) {
      request.location = folder->folder.string();
      if (!request.section_path) request.section_path = folder->section;
    }
    std::error_code ignored;
    std::filesystem::create_directories(request.cache_dir, ignored);
    request.library = std::make_shared<Library>(
        target && std::holds_alternative<open_target::LooseSection>(*target)
            ? library_for_path(request.location, request.cache_dir)
            : build_mounted_share_library(request.location, request.cache_dir, desktop_opening_world(request.prompt)));
    start_library(request.library);
  }
  return section_jobs_detail::open_chosen_section(request.library, request.section_path, request.events);
}

void open_location_job(WorkerJob job, OpenLocationRequest request) {
  section_jobs_detail::run_head(std::move(job), std::move(request), [](OpenLocationRequest& r) {
    SectionReadResult read = open_location_head(r);
    if (read) return read;
    // Said with the file named: the path may have come from a dialog, a second start or the command
    // line while the window shows something else.
    std::fprintf(stderr, "Cannot open %s: %s\n", r.location.c_str(), read.error().c_str());
    return SectionReadResult(std::unexpected(cannot_open_text(r.location, read.error())));
  });
}

SectionReadResult open_server_head(OpenServerRequest& request) {
  if (!request.library) {
    auto built = build_server_library(request.location, request.parsed, request.credentials, request.cache_dir);
    if (!built) return std::unexpected(std::move(built.error()));
    request.library = std::make_shared<Library>(std::move(*built));
    start_library(request.library);
  }
  return section_jobs_detail::open_chosen_section(request.library, request.section_path, request.events);
}

void open_server_job(WorkerJob job, OpenServerRequest request) {
  section_jobs_detail::run_head(std::move(job), std::move(request),
                                [](OpenServerRequest& r) { return open_server_head(r); });
}

SectionReadResult open_section_at_head(const OpenSectionAtRequest& request) {
  if (request.unlocked) return load_opened(request.unlocked, request.library, request.section_path, request.page);
  return open_and_load(request.library, request.section_path, request.events, request.page);
}

void open_section_at_job(WorkerJob job, OpenSectionAtRequest request) {
  section_jobs_detail::run_head(std::move(job), std::move(request),
                                [](OpenSectionAtRequest& r) { return open_section_at_head(r); });
}

std::expected<std::string, std::string> absolute_folder(std::string_view folder, const std::filesystem::path& current) {
  if (folder.empty()) return std::unexpected(std::string(kEmptyPathNotAbsolute));
  const std::filesystem::path given(folder);
  const std::filesystem::path joined = given.is_absolute() ? given : current / given;
  std::filesystem::path kept;
  for (const std::filesystem::path& part : joined) {
    if (part == ".") continue;
    kept /= part;
  }
  std::string text = kept.string();
  // A trailing separator leaves an empty last part behind.
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return valid_utf8(text);
}

SectionReadResult new_notebook_head(const NewNotebookRequest& request) {
  std::error_code failed;
  std::filesystem::path current;
  if (request.folder.empty() || std::filesystem::path(request.folder).is_relative()) {
    current = std::filesystem::current_path(failed);
    if (failed) return std::unexpected(failed.message());
  }
  auto folder = absolute_folder(request.folder, current);
  if (!folder) return std::unexpected(std::move(folder.error()));
  if (std::optional<std::string> obstacle = section_jobs_detail::new_notebook_obstacle(*folder))
    return std::unexpected(std::move(*obstacle));
  const std::filesystem::path parent = std::filesystem::path(*folder).parent_path();
  std::filesystem::create_directories(parent, failed);
  if (failed) return std::unexpected("Cannot create the folder " + parent.string() + ": " + failed.message());
  auto created = notebook::create_notebook(*folder, request.cache_dir, kNewNotebookColor, request.first_page);
  if (!created) return std::unexpected(notebook::to_string(created.error()));
  auto library = std::make_shared<Library>(library_from_notebook(*folder, std::move(*created), request.cache_dir));
  const std::optional<std::string> first = first_listed_section(*library);
  if (!first) return std::unexpected(std::string(kNewNotebookHasNoSection));
  return open_and_load(library, *first, request.events, std::nullopt);
}

void new_notebook_job(WorkerJob job, NewNotebookRequest request) {
  section_jobs_detail::run_head(std::move(job), std::move(request),
                                [](NewNotebookRequest& r) { return new_notebook_head(r); }, kNewNotebookFailedTitle);
}

SectionReadResult recycle_bin_head(const RecycleBinRequest& request) {
  if (!request.library) return std::unexpected(std::string(kRecycleBinEmpty));
  for (const std::string& path : request.candidates) {
    auto opened = open_library_section(*request.library, path, request.events);
    if (!opened) return std::unexpected(std::move(opened.error().text));
    auto pages = notebook::list_section_pages(*opened);
    if (!pages) return std::unexpected(notebook::to_string(pages.error()));
    if (!pages->empty()) {
      auto loaded = load_section_pages(std::make_shared<notebook::Section>(std::move(*opened)), request.library,
                                       path, std::nullopt);
      if (!loaded) return std::unexpected(std::move(loaded.error()));
      return section_read::Section{std::move(loaded->section), std::move(loaded->page)};
    }
    if (auto closed = notebook::take_section_result(*opened); closed && !*closed)
      return std::unexpected(notebook::to_string(closed->error()));
  }
  return std::unexpected(std::string(kRecycleBinEmpty));
}

void recycle_bin_job(WorkerJob job, RecycleBinRequest request) {
  section_jobs_detail::run_head(std::move(job), std::move(request),
                                [](RecycleBinRequest& r) { return recycle_bin_head(r); });
}

std::vector<onestore::ExGuid> pages_leaving(const PageRemoval& removal) {
  if (const auto* pages = std::get_if<page_removal::Pages>(&removal)) return pages->pages;
  const auto& move = std::get<page_removal::Move>(removal);
  if (move.into_open_target) return {};
  return {move.page};
}

SectionReadResult delete_pages_head(const DeletePagesRequest& request) {
  if (!request.library || !request.section) return std::unexpected(std::string("The section thread stopped"));
  if (auto deleted = delete_pages_in_section(*request.library, *request.section, request.removal, request.ops,
                                             request.events);
      !deleted)
    return std::unexpected(std::move(deleted.error()));
  const std::vector<onestore::ExGuid> gone = pages_leaving(request.removal);
  std::optional<onestore::ExGuid> shown;
  if (std::find(gone.begin(), gone.end(), request.current) == gone.end())
    shown = request.current;
  else if (request.neighbour)
    shown = request.neighbour;
  if (shown) {
    auto page = query_section_object(*request.section, *shown);
    if (!page) return std::unexpected(std::move(page.error()));
    return section_read::Page{std::move(*page), *shown};
  }
  const std::optional<std::string> first = first_listed_section(*request.library);
  if (!first) return std::unexpected(std::string(kNotebookHasNoSections));
  return open_and_load(request.library, *first, request.events, std::nullopt);
}

void delete_pages_job(WorkerJob job, DeletePagesRequest request) {
  section_jobs_detail::run_head(std::move(job), std::move(request),
                                [](DeletePagesRequest& r) { return delete_pages_head(r); });
}

void section_file_job(WorkerJob job, CarriedHead head) {
  finish_section_job(std::move(job), head ? head() : std::unexpected(std::string(kNotAvailableYet)));
}

SectionReadResult history_step_head(HistoryStepRequest& request) {
  auto outcome = carry_out_history_step(request.inputs, request.op, request.report.direction);
  std::optional<onestore::ExGuid> show = request.inputs.shown;
  std::optional<std::string> failure;
  if (!outcome) failure = outcome.error();
  if (outcome && *outcome) show = (*outcome)->show;
  request.report.outcome = std::move(outcome);
  // The window counts the step as done whatever happened; a loop that has ended takes nothing.
  (void)request.proxy.post(user_event::JobDone{
      [report = std::make_shared<HistoryJobReport>(std::move(request.report))](AppState& state) {
        return finish_history_job(state, std::move(*report));
      }});
  if (failure) return std::unexpected(std::move(*failure));
  if (!show || !request.inputs.section) return std::unexpected(std::string("No page to show"));
  auto page = query_section_object(*request.inputs.section, *show);
  if (!page) return std::unexpected(std::move(page.error()));
  return section_read::Page{std::move(*page), *show};
}

void history_step_job(WorkerJob job, HistoryStepRequest request) {
  section_jobs_detail::run_head(std::move(job), std::move(request),
                                [](HistoryStepRequest& r) { return history_step_head(r); });
}

// --- Spawners ---

bool spawn_sidebar_job(WorkerState& workers, const SidebarContext& context, std::string location,
                       std::optional<std::string> section_path, FolderPreparation prepare) {
  LibraryHandle listed;
  for (const LibraryHandle& library : context.libraries) {
    if (library && library->path == location && !unavailable_text(*library)) {
      listed = library;
      break;
    }
  }
  if (context.shown && context.shown->path == location &&
      (!section_path || (context.shown_section && *section_path == *context.shown_section)))
    return false;
  spawn_section_job(workers,
                    OpenLocationRequest{context.events, std::move(listed), std::move(location), context.cache_dir,
                                        std::move(section_path), std::move(prepare), PasswordPrompt::Allowed},
                    &open_location_job);
  return true;
}

void spawn_server_open_job(WorkerState& workers, OpenServerRequest request) {
  spawn_section_job(workers, std::move(request), &open_server_job);
}

void spawn_open_section_at_job(WorkerState& workers, OpenSectionAtRequest request) {
  spawn_section_job(workers, std::move(request), &open_section_at_job);
}

}  // namespace quillmere
