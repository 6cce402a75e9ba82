#include "quillmere/app/views/dialogs/save_as.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/views/dialogs/choice_row.hpp"
#include "quillmere/app/views/dialogs/print_dialog.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/jobs/print_job.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/library/display_names.hpp"
#include "quillmere/app/services/library/entry_names.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/desktop/printing.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/library/opening.hpp"
#include "quillmere/library/package_files.hpp"

namespace quillmere {

std::span<const SaveFormat> save_formats(SaveScope scope) {
  if (scope == SaveScope::Notebook) return kPackageFormats;
  return kSectionFormats;
}

std::vector<SaveScope> offered_scopes(bool section_open, bool has_section_path, bool is_notebook) {
  std::vector<SaveScope> scopes;
  if (section_open) scopes.push_back(SaveScope::Page);
  if (has_section_path) scopes.push_back(SaveScope::Section);
  if (is_notebook) scopes.push_back(SaveScope::Notebook);
  return scopes;
}

namespace save_as_detail {

const char* scope_name(SaveScope scope) {
  switch (scope) {
    case SaveScope::Page:
      return "page";
    case SaveScope::Section:
      return "section";
    case SaveScope::Notebook:
      return "notebook";
  }
  return "";
}

PrintRange export_range(SaveScope scope) {
  switch (scope) {
    case SaveScope::Page:
      return PrintRange::CurrentPage;
    case SaveScope::Section:
      return PrintRange::CurrentSection;
    case SaveScope::Notebook:
      return PrintRange::CurrentNotebook;
  }
  return PrintRange::CurrentPage;
}

}  // namespace save_as_detail

std::expected<void, std::string> confirm_save_as(AppState& state, const SaveAsDialogState& confirmed) {
  using namespace save_as_detail;
  const std::span<const SaveFormat> formats = save_formats(confirmed.scope);
  const SaveFormat& format = formats[std::min(confirmed.format, formats.size() - 1)];
  if (format.extension == "pdf") {
    open_print_dialog(state, true);
    state.dialogs.print.dialog->choices.range = export_range(confirmed.scope);
    return {};
  }
  if (auto committed = commit_page_edit(state); !committed) {
    std::fprintf(stderr, "%s\n", committed.error().c_str());
    return {};
  }
  if (!confirmed.notebook) return std::unexpected(std::string("No notebook is open"));
  const ShownLibrary& notebook = *confirmed.notebook;
  SaveAsJob job;
  job.scope = confirmed.scope;
  job.extension = std::string(format.extension);
  job.notebook = confirmed.notebook;
  job.author = state.user_name;
  job.cache_root = state.cache_dir.string();
  const bool open_one = state.library && state.library->path == notebook.path && state.section_view;
  if (LibraryHandle open = find_open_library(state, notebook.path)) job.library = std::move(open);
  if (open_one) {
    job.open_section = library_section_path(notebook, state.section_view->path);
    job.handle = state.section_view->section;
    job.open_page = state.section_view->current_page;
  }
  std::string title;
  switch (confirmed.scope) {
    case SaveScope::Page: {
      if (!open_one || !state.canvas) return std::unexpected(std::string("No page is open"));
      auto page = canvas::editor_page_model(state.canvas->editor);
      if (!page) return std::unexpected(canvas::display_text(page.error()));
      job.page = std::make_shared<const onestore::Page>(std::move(*page));
      title = open_page_title(state);
      break;
    }
    case SaveScope::Section:
      title = section_display_name(confirmed.section_path.value_or(""));
      break;
    case SaveScope::Notebook:
      title = notebook_display_name(state.cache_dir, notebook.path);
      break;
  }
  const std::vector<FileFilter> filter{{std::string(format.label), {"*." + job.extension}}};
  const std::optional<std::filesystem::path> chosen =
      choose_save_path("Save As", suggested_file_name(title, job.extension), "Save", filter);
  if (!chosen) return {};
  job.path = with_default_extension(*chosen, job.extension).string();
  // The copy is a notebook's entry (a section file or a package), so its name is held to what a notebook
  // folder takes; a save dialog's path can end in anything the file system allows.
  if (const std::string name = std::filesystem::path(job.path).filename().string(); refused_entry_name(name))
    return std::unexpected("\u201C" + name + "\u201D can\u2019t be used as a file name. Choose another name.");
  job.folder = job.path.substr(0, job.path.rfind('/') == std::string::npos ? 0 : job.path.rfind('/'));
  if (confirmed.section_path)
    if (const std::optional<std::size_t> at = section_index(notebook, *confirmed.section_path))
      job.section = notebook.sections[*at];
  if (confirmed.scope == SaveScope::Section && !job.section)
    return std::unexpected("The section " + confirmed.section_path.value_or("") + " is not in the notebook");
  hand_on_save_as_job(state.proxy, std::move(job));
  return {};
}

namespace save_as_detail {

std::expected<std::vector<std::uint8_t>, std::string> failed(const notebook::NotebookError& error) {
  return std::unexpected(notebook::to_string(error));
}

// The notebook read afresh: through the window's library when it has one (a notebook on a share reads
// over its share), else from its folder.
notebook::NotebookResult<notebook::Notebook> fresh_notebook(const SaveAsJob& job) {
  if (job.library) return open_notebook_session(*job.library);
  return notebook::list_notebook_folder(job.notebook->path, job.cache_root);
}

// The section's file as a notebook read afresh reads it, through its storage.
std::expected<std::vector<std::uint8_t>, std::string> stored_section_file(const SaveAsJob& job) {
  auto notebook = fresh_notebook(job);
  if (!notebook) return failed(notebook.error());
  auto bytes = notebook::read_section_file(*notebook, job.section->path);
  if (!bytes) return failed(bytes.error());
  return std::move(*bytes);
}

std::expected<std::vector<std::uint8_t>, std::string> loose_section_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("Couldn't read " + path);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::unexpected("Couldn't read " + path);
  return bytes;
}

std::expected<std::vector<std::uint8_t>, std::string> section_copy(const SaveAsJob& job) {
  if (!job.section) return std::unexpected(std::string("No section is chosen"));
  std::optional<std::vector<std::uint8_t>> bytes;
  if (job.handle && job.open_section == job.section->path) bytes = open_section_image(*job.handle);
  if (!bytes) {
    // A loose section's library is the file itself.
    auto read = job.notebook->kind == ShownLibraryKind::LooseSection ? loose_section_file(job.notebook->path)
                                                                     : stored_section_file(job);
    if (!read) return std::unexpected(std::move(read.error()));
    bytes = std::move(*read);
  }
  auto image = notebook::copy_section_image(std::move(*bytes));
  if (!image) return failed(image.error());
  return std::move(*image);
}

std::expected<std::vector<std::uint8_t>, std::string> notebook_package(const SaveAsJob& job) {
  auto notebook = fresh_notebook(job);
  if (!notebook) return failed(notebook.error());
  std::optional<OpenPackageSection> open;
  if (job.handle && job.open_section) open.emplace(OpenPackageSection{*job.open_section, *job.handle});
  auto files = collect_package_files(*notebook, library_tree(notebook->tree), open);
  if (!files) return failed(files.error());
  auto package = notebook::build_package(std::move(*files));
  if (!package) return failed(package.error());
  return std::move(*package);
}

}  // namespace save_as_detail

std::expected<std::vector<std::uint8_t>, std::string> save_as_image(const SaveAsJob& job) {
  using namespace save_as_detail;
  if (job.scope == SaveScope::Page) {
    if (!job.page) return std::unexpected(std::string("No page is open"));
    auto image = notebook::page_section_image(*job.page, std::filesystem::path(job.path).filename().string(),
                                              std::nullopt, job.author);
    if (!image) return failed(image.error());
    return std::move(*image);
  }
  if (!job.notebook) return std::unexpected(std::string("No notebook is open"));
  if (job.scope == SaveScope::Notebook) return notebook_package(job);
  return section_copy(job);
}

std::expected<void, std::string> export_package(const SaveAsJob& job) {
  auto image = save_as_image(job);
  if (!image) return std::unexpected(std::move(image.error()));
  return write_bytes_atomically(job.path, *image);
}

void hand_on_save_as_job(const EventProxy& proxy, SaveAsJob job) {
  trace_action("save-as", {{"scope", save_as_detail::scope_name(job.scope)},
                           {"extension", job.extension},
                           {"path", job.path},
                           {"folder", job.folder},
                           {"section", job.section ? job.section->path : std::string()},
                           {"page", job.page && job.open_page ? onestore::ex_guid_text(*job.open_page) : std::string()}});
  // The job may hold the open section's handle past the window's switch away from it; its last holder
  // closes it then.
  spawn_detached([proxy, job = std::move(job)] { (void)proxy.post(continuation_event(continuation::CopySaved{export_package(job)})); });
}

void save_as_dialog(AppState& state) {
  ui::UiContext& ui = state.ui;
  const ui::Id popup = save_as_popup_id();
  const DialogFrame frame{popup, "Save As", 360, {}};
  constexpr float kComboWidth = 200;
  std::vector<SaveScope> scopes;
  if (const std::optional<SaveAsDialogState>& record = state.dialogs.save_as) {
    const bool is_notebook = record->notebook && record->notebook->kind == ShownLibraryKind::NotebookFolder;
    scopes = offered_scopes(state.section_view.has_value(), record->section_path.has_value(), is_notebook);
  }
  ChoiceRow scope_row, format_row;
  std::optional<SaveAsDialogState> confirmed;
  const bool open = run_dialog(
      ui, state.dialogs.save_as, frame,
      [&](SaveAsDialogState& record, float u) {
        (void)u;
        const bool offered = std::ranges::find(scopes, record.scope) != scopes.end();
        const std::string_view scope = offered ? kSaveScopeLabels[static_cast<std::size_t>(record.scope)]
                                       : scopes.empty() ? std::string_view()
                                                        : kSaveScopeLabels[static_cast<std::size_t>(scopes[0])];
        scope_row = choice_row(ui, popup, "scope", "Save current", scope, kComboWidth);
        const std::span<const SaveFormat> formats = save_formats(record.scope);
        format_row = choice_row(ui, popup, "format", "Format", formats[std::min(record.format, formats.size() - 1)].label,
                                kComboWidth);
        dialog_button_row(ui);
        const bool cancel = dialog_button(ui, "cancel", "Cancel", false);
        const bool go = dialog_button(ui, "go", "Save As\u2026", true);
        ui::ui_pop(ui);
        return cancel ? DialogClick::Dismiss : go ? DialogClick::Confirm : DialogClick::None;
      },
      [&](SaveAsDialogState& record) {
        confirmed = record;
        return DialogStep::Close;
      });
  // The menus float at the root, above the dialog.
  if (open && state.dialogs.save_as) {
    SaveAsDialogState& record = *state.dialogs.save_as;
    std::vector<std::string_view> labels;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < scopes.size(); ++i) {
      labels.push_back(kSaveScopeLabels[static_cast<std::size_t>(scopes[i])]);
      if (scopes[i] == record.scope) current = i;
    }
    if (auto chosen = choice_menu(ui, scope_row, labels, current.value_or(0))) {
      record.scope = scopes[*chosen];
      record.format = 0;
    }
    labels.clear();
    for (const SaveFormat& format : save_formats(record.scope)) labels.push_back(format.label);
    if (auto chosen = choice_menu(ui, format_row, labels, record.format)) record.format = *chosen;
  }
  if (!confirmed) return;
  // A scope the row did not offer is saved as the one it showed.
  if (std::ranges::find(scopes, confirmed->scope) == scopes.end() && !scopes.empty()) {
    confirmed->scope = scopes[0];
    confirmed->format = 0;
  }
  if (auto saved = confirm_save_as(state, *confirmed); !saved)
    show_message_detached(MessageKind::Warning, "Couldn't save", saved.error());
}

}  // namespace quillmere
