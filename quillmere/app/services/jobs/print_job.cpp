#include "quillmere/app/services/jobs/print_job.hpp"

#include <charconv>
#include <optional>
#include <utility>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/jobs/page_reads.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/desktop/print_portal.hpp"
#include "quillmere/desktop/printing.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/start/environment.hpp"
#include "quillmere/watch/replace_file.hpp"

namespace quillmere {

namespace print_job_detail {

constexpr const char* kLayoutFailed = "Page layout failed";

std::vector<onestore::Page> pages_of(std::vector<ReadPage> reads) {
  std::vector<onestore::Page> pages;
  pages.reserve(reads.size());
  for (ReadPage& read : reads) pages.push_back(std::move(read.page));
  return pages;
}

std::expected<std::vector<canvas::PrintPage>, std::string> print_groups(const PrintJob& job,
                                                                         const LibraryHandle& library) {
  if (!job.section) return std::unexpected(std::string("No section is open"));
  std::optional<notebook::NotebookError> failed;
  std::vector<ReadPage> read =
      print_page_reads(job.pages, job.section, HeldPage{job.open_page, job.page}, failed).collect();
  if (failed) return std::unexpected(notebook::to_string(*failed));
  if (job.whole) read = nonblank_pages(std::move(read));
  canvas::PrintPage open{job.section_name, pages_of(std::move(read))};
  std::vector<canvas::PrintPage> groups;
  if (job.sections.empty()) {
    groups.push_back(std::move(open));
    return groups;
  }

  // The open section is read through its own handle above; opening it through the library as well
  // would wait for it as for a busy section.
  std::vector<std::string> others;
  for (const std::string& path : job.sections)
    if (path != job.section_path) others.push_back(path);
  std::optional<std::string> failure;
  std::vector<PrintedSection> opened = print_sections(std::move(others), library, std::nullopt, failure).collect();
  if (failure) return std::unexpected(std::move(*failure));
  std::size_t next = 0;
  bool open_placed = false;
  for (const std::string& path : job.sections) {
    if (path == job.section_path) {
      if (!open_placed) groups.push_back(std::move(open));
      open_placed = true;
      continue;
    }
    PrintedSection& section = opened[next++];
    groups.push_back(canvas::PrintPage{section_display_name(section.path), pages_of(std::move(section.pages))});
  }
  return groups;
}

std::expected<std::vector<std::uint8_t>, std::string> lay_out(std::vector<canvas::PrintPage> groups, const PrintJob& job,
                                                              const LayoutHandle& layout) {
  if (!layout) return std::unexpected(std::string(kLayoutFailed));
  auto guard = [&] {
    const LayoutTurn turn;
    return layout->lock();
  }();
  if (guard.poisoned() || !guard->fonts) return std::unexpected(std::string(kLayoutFailed));
  const canvas::LayoutContext context{*guard->fonts, guard->inline_content};
  const canvas::PrintOptions options{job.paper.width, job.paper.height, job.footer, job.fit_width};
  auto pdf = canvas::lay_out_print_pages(std::move(groups), context, options, canvas::print_content_drawing());
  if (!pdf) return std::unexpected(canvas::display_text(pdf.error()));
  return std::move(*pdf);
}

std::expected<std::optional<std::vector<std::uint8_t>>, std::string> carried(const PrintJob& job,
                                                                             const LayoutHandle& layout,
                                                                             const LibraryHandle& library) {
  auto groups = print_groups(job, library);
  if (!groups) return std::unexpected(std::move(groups.error()));
  auto pdf = lay_out(std::move(*groups), job, layout);
  if (!pdf) return std::unexpected(std::move(pdf.error()));
  if (!job.output) return std::move(*pdf);
  if (auto written = write_bytes_atomically(*job.output, *pdf); !written)
    return std::unexpected(std::move(written.error()));
  return std::nullopt;
}

}  // namespace print_job_detail

PrintOutcome run_print_job(const PrintJob& job, const LayoutHandle& layout, const LibraryHandle& library) {
  PrintOutcome outcome{printed::Exported{job.output.value_or("")}, job.title,
                       job.export_pdf ? kCouldNotExport : kCouldNotPrint};
  auto done = print_job_detail::carried(job, layout, library);
  if (!done) {
    outcome.result = printed::Failed{std::move(done.error())};
  } else if (*done) {
    outcome.result = printed::Pdf{std::move(**done)};
  }
  return outcome;
}

std::expected<std::filesystem::path, std::string> write_print_pdf(std::span<const std::uint8_t> bytes,
                                                                  std::string_view title,
                                                                  const std::filesystem::path& folder) {
  if (auto made = create_private_directories(folder); !made)
    return std::unexpected("Couldn't write " + folder.string() + ": " + made.error());
  const std::filesystem::path path = claim_print_file(folder, print_file_title(title));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Only the user reads what may be pages of a protected section.
  if (auto written = replace_file(path, text, 0600); !written) {
    remove_print_file(path);
    return std::unexpected("Couldn't write " + path.string() + ": " + written.error());
  }
  return path;
}

std::expected<void, std::string> start_print(std::span<const std::uint8_t> bytes, std::string_view title,
                                             const std::filesystem::path& folder) {
  auto path = write_print_pdf(bytes, title, folder);
  if (!path) return std::unexpected(std::move(path.error()));
  return start_print_thread(std::move(*path), std::string(title));
}

std::filesystem::path print_folder(const std::filesystem::path& cache_dir) { return cache_dir / "Printing"; }

namespace print_job_detail {

// The shortest text that reads back as the same float.
std::string points_text(float value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

}  // namespace print_job_detail

void hand_on_print_job(AppState& state, PrintJob job) {
  using print_job_detail::points_text;
  const auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
  trace_action("print", {{"pages", std::to_string(job.pages.size())},
                         {"output", job.output.value_or("")},
                         {"paper", points_text(job.paper.width) + "x" + points_text(job.paper.height)},
                         {"footer", std::to_string(job.footer)},
                         {"fit_width", flag(job.fit_width)},
                         {"whole", flag(job.whole)},
                         {"export", flag(job.export_pdf)},
                         {"title", job.title},
                         {"sections", std::to_string(job.sections.size())}});
  spawn_detached([proxy = state.proxy, layout = state.workers.layout, library = state.open_library,
                  job = std::move(job)] { (void)proxy.post(continuation_event(continuation::Printed{run_print_job(job, layout, library)})); });
}

std::expected<void, std::string> write_bytes_atomically(const std::filesystem::path& path,
                                                        std::span<const std::uint8_t> bytes) {
  std::filesystem::path partial = path;
  partial += ".partial";
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto replaced = replace_file(path, text, partial); !replaced)
    return std::unexpected("Couldn't write " + path.string() + ": " + replaced.error());
  return {};
}

}  // namespace quillmere
