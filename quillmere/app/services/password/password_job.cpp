// The password job's thread side; see the header.
#include "quillmere/app/services/password/password_job.hpp"

#include <algorithm>
#include <cstdio>

#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/undo/notebook_jobs.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/library/opening.hpp"

namespace quillmere {

PasswordRewrite notebook_password_rewrite() {
  return [](notebook::Notebook& notebook, std::string_view section, std::optional<std::string_view> password,
            const std::optional<notebook::SectionKey>& current) {
    return notebook::set_section_password(notebook, section, password, current);
  };
}

namespace password_job_detail {

// Every handle's queued edits published, then its worker stopped; the handles let go. One object held
// twice (the view's and the table's) is stopped once.
std::expected<void, std::string> stop_handles(std::vector<std::shared_ptr<notebook::Section>>& handles) {
  std::erase(handles, nullptr);
  std::ranges::sort(handles);
  handles.erase(std::ranges::unique(handles).begin(), handles.end());
  std::expected<void, std::string> stopped;
  for (const std::shared_ptr<notebook::Section>& handle : handles) {
    if (auto published = wait_for_publication(*handle); !published && stopped) stopped = published;
    close_section(*handle);
  }
  handles.clear();
  return stopped;
}

}  // namespace password_job_detail

PasswordReport carry_out_password_job(PasswordJob& job) {
  PasswordReport report{job.request.notebook, job.request.section, {}, nullptr};
  const auto rewritten = [&]() -> std::expected<void, std::string> {
    if (auto stopped = password_job_detail::stop_handles(job.handles); !stopped) return stopped;
    auto notebook = notebook::list_notebook_folder(job.request.notebook, job.cache_dir);
    if (!notebook) return std::unexpected(notebook::to_string(notebook.error()));
    std::optional<std::string_view> password;
    if (job.request.password) password = job.request.password->view();
    const PasswordRewrite& rewrite = job.rewrite ? job.rewrite : notebook_password_rewrite();
    // A cache another holder still has for a moment (the background engine's step, a section being
    // closed) is waited for as every writer of a section waits.
    auto written = notebook::retry_opening([&] { return rewrite(*notebook, job.request.section, password, job.request.current); });
    if (!written) return std::unexpected(notebook::to_string(written.error()));
    return {};
  };
  report.outcome = rewritten();
  // Done with the password: its buffer is wiped now, not whenever the job's record goes.
  job.request.password.reset();
  if (job.open) {
    if (auto rebuilt = reread_library(*job.open)) {
      report.rebuilt = std::move(*rebuilt);
      // The window lets go of the old notebook once it takes up the new one; its kept sections close
      // here, where waiting for them costs no frame.
      close_kept_sections(*job.open);
    } else {
      std::fprintf(stderr, "Couldn't read %s again: %s\n", job.open->path.c_str(), rebuilt.error().c_str());
    }
  }
  return report;
}

notebook::NotebookResult<notebook::SectionKey> section_key_for(const std::string& notebook, std::string_view section,
                                                              std::string_view password, const std::string& cache_dir) {
  auto listed = notebook::list_notebook_folder(notebook, cache_dir);
  if (!listed) return std::unexpected(std::move(listed.error()));
  return notebook::unlock_section_caches(*listed, section, password);
}

UnlockReport carry_out_unlock_job(UnlockJob& job) {
  UnlockReport report{job.notebook, job.section, nullptr, std::nullopt, std::nullopt};
  const auto opened = [&]() -> notebook::NotebookResult<std::shared_ptr<notebook::Section>> {
    auto key = section_key_for(job.notebook, job.section, job.password.view(), job.cache_dir);
    // Done with the password: the key is all the opening needs.
    job.password.wipe();
    if (!key) return std::unexpected(std::move(key.error()));
    auto section = notebook::retry_opening([&]() -> notebook::NotebookResult<notebook::Section> {
      auto notebook = notebook::list_notebook_folder(job.notebook, job.cache_dir);
      if (!notebook) return std::unexpected(std::move(notebook.error()));
      // The listing knows no colour of a locked section; its file keeps one under the password. A file
      // whose colour cannot be read fails the open below the same way.
      if (auto read = notebook::read_unlocked_section(*notebook, job.section, *key); read && read->color)
        report.colour = stored_color_to_rgb(*read->color);
      return notebook::open_notebook_section(*notebook, job.section, *key, job.events);
    });
    if (!section) return std::unexpected(std::move(section.error()));
    report.key = std::move(*key);
    return std::make_shared<notebook::Section>(std::move(*section));
  };
  report.opened = opened();
  job.password.wipe();
  return report;
}

}  // namespace quillmere
