// The print and PDF export job: on a worker thread the pages are read from their sections, laid out
// for paper and written as one PDF; the UI thread then hands a print's PDF to the desktop
// (quillmere/desktop/print_portal.hpp) or reports what failed. An export writes its file on the worker
// and carries nothing back.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere/app/dialogs/print_dialog.hpp"
#include "quillmere/app/jobs/worker.hpp"
#include "quillmere/app/user_event.hpp"

namespace quillmere {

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

}  // namespace quillmere
