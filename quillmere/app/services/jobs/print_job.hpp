// The print and PDF export job: on a worker thread the pages are read from their sections, laid out
// for paper and written as one PDF; the UI thread then hands a print's PDF to the desktop
// (quillmere/desktop/print_portal.hpp) or reports what failed. An export writes its file on the worker
// and carries nothing back.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/services/jobs/worker.hpp"
#include "quillmere/app/state/user_event.hpp"
#include "quillmere/desktop/printing.hpp"

namespace quillmere {

struct AppState;

inline constexpr const char* kCouldNotPrint = "Couldn't print";
inline constexpr const char* kCouldNotExport = "Couldn't export the PDF";
// The notice of an export that wrote its file.
inline constexpr const char* kExportedTitle = "Exported as PDF";

namespace printed {
struct Failed {
  std::string text;
};
struct Pdf {
  std::vector<std::uint8_t> bytes;
};
// An export's file, written whole.
struct Exported {
  std::string path;
};
}  // namespace printed

// What the job carries back: the file an export wrote, a failure, or a print's PDF; the document's
// title, and the title of the message a failure is shown under.
struct PrintOutcome {
  std::variant<printed::Exported, printed::Failed, printed::Pdf> result;
  std::string title;
  std::string failure_title;
};

// What a confirmed dialog hands to the job.
struct PrintJob {
  std::shared_ptr<const onestore::Page> page;  // the open page as the editor holds it
  onestore::ExGuid open_page;                  // its identity
  std::vector<onestore::ExGuid> pages;
  std::optional<std::string> output;  // the PDF file when exporting; none when printing
  PaperSize paper;                    // landscape already turned
  std::uint8_t footer = 0;
  bool fit_width = true;
  bool whole = false;  // a whole section or notebook
  bool export_pdf = false;
  std::string title;
  std::vector<std::string> sections;  // the notebook's, for "Current Notebook"
  std::string notebook;               // the open notebook's path (the section file for a loose one)
  std::shared_ptr<notebook::Section> section;
  std::string section_path;  // the open section's, as `sections` names it
  std::string section_name;  // its display name, the name of its pages' group
};

// The job's work, on its worker thread:
// 1. the pages read (the open page as the editor holds it, the others from its section), the blank ones
//    left out of a whole section or notebook: the open section's group, named after it;
// 2. for a notebook one group per section in order: the open one is that group, every other is opened
//    through the library and printed whole without its blank pages;
// 3. laid out and written as one PDF under the layout lock ("Page layout failed" when it is poisoned);
// 4. an export's file written (replaced whole or left as it was).
// The first failure ends the job with its text.
[[nodiscard]] PrintOutcome run_print_job(const PrintJob& job, const LayoutHandle& layout, const LibraryHandle& library);

// The PDF of a print written into `folder` (made private to the user when missing) under the title's
// file name with ".pdf", noted for removal once printed. Fails with "Couldn't write <path>: " and the
// system's text, and leaves no file then.
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_print_pdf(std::span<const std::uint8_t> bytes,
                                                                                 std::string_view title,
                                                                                 const std::filesystem::path& folder);
// The PDF written (`write_print_pdf`) and handed to the print thread.
[[nodiscard]] std::expected<void, std::string> start_print(std::span<const std::uint8_t> bytes, std::string_view title,
                                                           const std::filesystem::path& folder);

// The print folder of the program's cache folder.
[[nodiscard]] std::filesystem::path print_folder(const std::filesystem::path& cache_dir);

// Hands the job on: its record traced, then the job run on a worker (`run_print_job`) with the
// window's layout handle and open notebook, its completion posted to the state's proxy.
void hand_on_print_job(AppState& state, PrintJob job);

// Writes the bytes beside `path` under the extension "partial" and renames them over it, so that a
// failure leaves `path` as it was. Whatever held the partial name is unlinked first, never written
// through (a link, a second name of another file).
[[nodiscard]] std::expected<void, std::string> write_bytes_atomically(const std::filesystem::path& path,
                                                                      std::span<const std::uint8_t> bytes);

}  // namespace quillmere
