#include "quillmere/app/views/dialogs/unpack.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/views/dialogs/notebook_properties.hpp"
#include "quillmere/app/services/library/notebook_changes.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/library/entry_names.hpp"
#include "quillmere/library/smb_location.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace unpack_detail {

constexpr std::string_view kWarningTitle = kCouldntUnpack;

std::string colour_text(std::optional<std::uint32_t> colour) {
  if (!colour) return {};
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(*colour & 0xFFFFFF));
  return text;
}

// The colour the combo box names.
std::string_view shown_colour(const UnpackDialogState& record) {
  if (!record.colour_chosen) return "As packaged";
  return notebook_colour_name(record.colour).value_or("");
}

void folder_row(ui::UiContext& ui, const UnpackDialogState& record, bool& browse) {
  ui::NodeStyle row;
  row.width = ui::SizeSpec::fill(1);
  row.height = ui::SizeSpec::fit_children();
  row.gap = 8;
  ui::ui_add_node(ui, ui::ui_id(ui, "folder"), row);
  ui::NodeStyle text;
  text.text = record.folder;
  text.width = ui::SizeSpec::fill(1);
  text.height = ui::SizeSpec::fixed(24);
  text.wrap = ui::WrapMode::Ellipsize;
  text.text_color = ui.theme.muted_text;
  (void)ui::ui_leaf(ui, ui::IdKey::of("path"), text);
  browse = text_button(ui, ui::ui_id(ui, "browse"), "Browse\u2026").clicked;
  ui::ui_pop(ui);
}

}  // namespace unpack_detail

using namespace unpack_detail;

std::string unpack_full_path(const UnpackDialogState& record) {
  const std::string_view name = trim_white_space(record.name);
  std::string full = record.folder;
  if (!full.ends_with('/')) full += '/';
  full += name;
  return full;
}

void take_browsed_path(UnpackDialogState& record, std::string_view chosen) {
  const std::size_t slash = chosen.rfind('/');
  if (slash == chosen.npos) {
    record.name = chosen;
    return;
  }
  record.name = chosen.substr(slash + 1);
  record.folder = slash == 0 ? std::string("/") : std::string(chosen.substr(0, slash));
}

std::expected<UnpackJob, std::string> confirm_unpack(const UnpackDialogState& record,
                                                     const std::filesystem::path& cache_dir) {
  const std::string name(trim_white_space(record.name));
  if (refused_entry_name(name)) return std::unexpected(std::string("Give the notebook a name."));
  const std::string full = unpack_full_path(record);
  std::error_code error;
  if (std::filesystem::symlink_status(full, error).type() != std::filesystem::file_type::not_found)
    return std::unexpected(full + " already exists. Choose another name or path.");
  UnpackJob job{record.package, full, name, std::nullopt, cache_dir};
  if (record.colour_chosen) job.colour = record.colour;
  return job;
}

std::expected<std::string, std::string> unpack_notebook(const UnpackJob& job) {
  // The package is read whole, so only a regular file within the unpacking limit is read at all (a FIFO
  // would block the job, a device or a huge file would fill the memory).
  std::error_code error;
  const auto status = std::filesystem::status(job.package, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return std::unexpected(job.package + " is not a file");
  if (const auto size = std::filesystem::file_size(job.package, error); !error && size > notebook::kPackageLimit)
    return std::unexpected(job.package + " is too large to unpack");
  std::ifstream in(job.package, std::ios::binary);
  if (!in) return std::unexpected("Couldn't read " + job.package);
  const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::unexpected("Couldn't read " + job.package);
  auto reader = notebook::open_package(image, notebook::kPackageLimit);
  if (!reader) return std::unexpected(notebook::to_string(reader.error()));
  // Made absolute before anything is written, so that what is unpacked and what is opened afterwards
  // are the same folder whatever the working folder does meanwhile.
  if (job.target.empty()) return std::unexpected(std::string(kEmptyPathNotAbsolute));
  const std::string target = std::filesystem::absolute(job.target, error).string();
  if (error) return std::unexpected(error.message());
  if (auto unpacked = notebook::unpack_package(*reader, target); !unpacked)
    return std::unexpected(notebook::to_string(unpacked.error()));
  if (job.colour) {
    std::error_code ignored;
    std::filesystem::create_directories(job.cache_dir, ignored);
    if (auto coloured = colour_notebook_folder(target, job.cache_dir, *job.colour); !coloured)
      return std::unexpected(std::move(coloured.error()));
  }
  return target;
}

void start_unpack_job(const EventProxy& proxy, UnpackJob job) {
  spawn_detached([proxy, job = std::move(job)] {
    (void)proxy.post(continuation_event(continuation::PackageUnpacked{unpack_notebook(job)}));
  });
}

void unpack_dialog(AppState& state) {
  ui::UiContext& ui = state.ui;
  const ui::Id popup = unpack_popup_id();
  const ui::Id fields[] = {unpack_name_id()};
  const DialogFrame frame{popup, "Unpack Notebook", 420, fields};
  const ui::Id menu = ui::ui_id_with(popup, "colors");
  ui::Id combo = 0;
  bool browse = false;
  (void)run_dialog(
      ui, state.dialogs.unpack, frame,
      [&](UnpackDialogState& record, float u) {
        const FieldStyle field{ui.theme.field_background, ui.theme.border, std::nullopt};
        text_field_row(ui, field, unpack_name_id(), record.name, "Name:", u);
        combo = notebook_colour_row(ui, shown_colour(record), menu, u);
        dialog_label(ui, "Path:", u);
        folder_row(ui, record, browse);
        dialog_hint(ui, "full", "Full path: " + unpack_full_path(record), ui.theme.muted_text, u);
        dialog_button_row(ui);
        const bool cancel = dialog_button(ui, "cancel", "Cancel", false);
        const bool create = dialog_button(ui, "create", "Create", true);
        ui::ui_pop(ui);
        return cancel ? DialogClick::Dismiss : create ? DialogClick::Confirm : DialogClick::None;
      },
      [&](UnpackDialogState& record) {
        std::expected<UnpackJob, std::string> job = confirm_unpack(record, state.cache_dir);
        if (!job) {
          show_message_detached(MessageKind::Warning, std::string(kWarningTitle), std::move(job.error()));
          return DialogStep::Stay;
        }
        trace_action("unpack", {{"package", job->package},
                                {"target", job->target},
                                {"name", job->name},
                                {"colour", colour_text(job->colour)}});
        start_unpack_job(state.proxy, std::move(*job));
        return DialogStep::Close;
      });
  std::optional<UnpackDialogState>& record = state.dialogs.unpack;
  if (!record) return;
  // The menu floats at the root, above the dialog it was opened from.
  if (const std::optional<std::uint32_t> chosen = notebook_colour_menu(ui, shown_colour(*record), combo, menu)) {
    record->colour_chosen = true;
    record->colour = *chosen;
  }
  if (browse)
    if (std::optional<std::filesystem::path> chosen =
            choose_save_path("Unpack Notebook", trim_white_space(record->name), "Choose", {}))
      take_browsed_path(*record, chosen->string());
}

}  // namespace quillmere
