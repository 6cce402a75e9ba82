#include "quillmere/app/views/dialogs/print_dialog.hpp"

#include <charconv>
#include <cmath>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/dialog_rows.hpp"
#include "quillmere/app/views/dialogs/choice_row.hpp"
#include "quillmere/app/commands/helpers.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/jobs/print_job.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/library/display_names.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

std::optional<std::size_t> paper_entry_for(PaperSize paper) {
  for (std::size_t i = 0; i < kPaperSizes.size(); ++i)
    if (std::abs(kPaperSizes[i].size.width - paper.width) <= 1.0f &&
        std::abs(kPaperSizes[i].size.height - paper.height) <= 1.0f)
      return i;
  return std::nullopt;
}

std::string_view paper_entry_label(PaperSize paper) {
  const std::optional<std::size_t> entry = paper_entry_for(paper);
  return entry ? kPaperSizes[*entry].label : std::string_view("Other");
}

std::array<std::string, 4> footer_entries(std::string_view section_name) {
  const std::string name(section_name);
  return {name + " Page (number)", "Page (number)", name, "(none)"};
}

std::pair<std::size_t, std::size_t> page_group_range(std::span<const std::uint32_t> levels, std::size_t index) {
  if (index >= levels.size()) return {index, index};
  // A subpage with no page above level 2 before it heads its own group.
  std::size_t first = index;
  for (std::size_t at = index + 1; at-- > 0;)
    if (levels[at] < 2) {
      first = at;
      break;
    }
  std::size_t end = first + 1;
  while (end < levels.size() && levels[end] >= 2) ++end;
  return {first, end};
}

std::vector<onestore::ExGuid> pages_in_range(std::span<const onestore::PageListEntry> pages, onestore::ExGuid open_page,
                                             PrintRange range) {
  std::vector<onestore::ExGuid> keys;
  if (range == PrintRange::CurrentSection || range == PrintRange::CurrentNotebook) {
    for (const onestore::PageListEntry& entry : pages) keys.push_back(entry.page);
    return keys;
  }
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < pages.size() && !at; ++i)
    if (pages[i].page == open_page) at = i;
  if (range == PrintRange::CurrentPage || !at) return {open_page};
  std::vector<std::uint32_t> levels;
  for (const onestore::PageListEntry& entry : pages) levels.push_back(entry.level);
  const auto [first, end] = page_group_range(levels, *at);
  for (std::size_t i = first; i < end; ++i) keys.push_back(pages[i].page);
  return keys;
}

std::string open_page_title(const AppState& state) {
  if (!state.section_view) return {};
  for (const onestore::PageListEntry& entry : state.section_view->pages)
    if (entry.page == state.section_view->current_page) return entry.title;
  return {};
}

std::string suggested_file_name(std::string_view title, std::string_view extension) {
  return print_file_title(title) + "." + std::string(extension);
}

namespace print_dialog_detail {

// The print range, paper size, orientation and footer rows: each a choice row over its entries.
struct PrintRows {
  ChoiceRow range, paper, orientation, footer;
};

}  // namespace print_dialog_detail

std::expected<std::optional<PrintJob>, std::string> make_print_job(AppState& state, const PrintDialogState& confirmed) {
  using namespace print_dialog_detail;
  if (!state.section_view || !state.section_view->current_page) return std::unexpected(std::string("No section is open"));
  if (!state.canvas) return std::unexpected(std::string("No page is open"));
  auto page = canvas::editor_page_model(state.canvas->editor);
  if (!page) return std::unexpected(canvas::display_text(page.error()));
  const SectionView& view = *state.section_view;
  const PrintChoices& choices = confirmed.choices;
  PrintJob job;
  job.page = std::make_shared<const onestore::Page>(std::move(*page));
  job.pages = pages_in_range(view.pages, *view.current_page, choices.range);
  switch (choices.range) {
    case PrintRange::CurrentPage:
    case PrintRange::PageGroup:
      job.title = open_page_title(state);
      break;
    case PrintRange::CurrentSection:
      job.title = section_display_name(view.path);
      break;
    case PrintRange::CurrentNotebook:
      job.title = notebook_display_name(state.cache_dir, view.notebook.empty() ? view.path : view.notebook);
      break;
  }
  job.export_pdf = confirmed.mode == PrintMode::Export;
  if (job.export_pdf) {
    const std::vector<FileFilter> pdf{{"PDF", {"*.pdf"}}};
    const std::optional<std::filesystem::path> chosen =
        choose_save_path("Export as PDF", suggested_file_name(job.title, "pdf"), "Export", pdf);
    if (!chosen) return std::nullopt;
    job.output = with_default_extension(*chosen, "pdf").string();
  }
  if (choices.range == PrintRange::CurrentNotebook && state.open_library)
    job.sections = notebook_print_sections(*state.open_library);
  job.paper = choices.orientation == 1 ? PaperSize{choices.paper.height, choices.paper.width} : choices.paper;
  job.footer = choices.footer;
  job.fit_width = choices.fit_width;
  job.whole = choices.range > PrintRange::PageGroup;
  job.notebook = view.notebook.empty() ? view.path : view.notebook;
  job.section = view.section;
  job.open_page = *view.current_page;
  job.section_path = state.library ? library_section_path(*state.library, view.path) : view.path;
  job.section_name = section_display_name(view.path);
  return job;
}

void print_dialog(AppState& state) {
  using namespace print_dialog_detail;
  ui::UiContext& ui = state.ui;
  const ui::Id popup = print_popup_id();
  const bool exporting = state.dialogs.print.dialog && state.dialogs.print.dialog->mode == PrintMode::Export;
  const DialogFrame frame{popup, exporting ? "Export as PDF" : "Print", 340, {}};
  const std::string section_name = state.section_view ? section_display_name(state.section_view->path) : std::string();
  const std::array<std::string, 4> footers = footer_entries(section_name);
  constexpr float kComboWidth = 180;
  PrintRows rows;
  std::optional<PrintDialogState> confirmed;
  // No text field here takes Enter: pressed on the dialog itself, where the keyboard is once it opens,
  // it presses the confirming button. On one of its controls Enter is that control's.
  const ui::Id self[] = {popup};
  const bool enter = state.dialogs.print.dialog && take_dialog_enter(ui, self);
  const bool open = run_dialog(
      ui, state.dialogs.print.dialog, frame,
      [&](PrintDialogState& record, float u) {
        (void)u;
        PrintChoices& c = record.choices;
        rows.range = choice_row(ui, popup, "range", "Print range:", kPrintRangeLabels[static_cast<std::size_t>(c.range)],
                                kComboWidth);
        rows.paper = choice_row(ui, popup, "paper", "Paper size:", paper_entry_label(c.paper), kComboWidth);
        rows.orientation = choice_row(ui, popup, "orientation", "Orientation:", kOrientationLabels[c.orientation & 1],
                                      kComboWidth);
        if (check_box(ui, ui::ui_id(ui, "fit-width"), "Scale content to paper width", c.fit_width).clicked)
          c.fit_width = !c.fit_width;
        rows.footer = choice_row(ui, popup, "footer", "Footer:", footers[c.footer & 3], kComboWidth);
        dialog_button_row(ui);
        const bool cancel = dialog_button(ui, "cancel", "Cancel", false);
        const bool go = dialog_button(ui, "go", exporting ? "Export\u2026" : "Print\u2026", true);
        ui::ui_pop(ui);
        return cancel ? DialogClick::Dismiss : go || enter ? DialogClick::Confirm : DialogClick::None;
      },
      [&](PrintDialogState& record) {
        confirmed = record;
        return DialogStep::Close;
      });
  // The menus float at the root, above the dialog they were opened from.
  if (open && state.dialogs.print.dialog) {
    PrintChoices& c = state.dialogs.print.dialog->choices;
    const std::span<const std::string_view> ranges(kPrintRangeLabels.data(), exporting ? 4 : 3);
    if (auto chosen = choice_menu(ui, rows.range, ranges, static_cast<std::size_t>(c.range)))
      c.range = static_cast<PrintRange>(*chosen);
    std::array<std::string_view, kPaperSizes.size()> papers;
    for (std::size_t i = 0; i < papers.size(); ++i) papers[i] = kPaperSizes[i].label;
    if (auto chosen = choice_menu(ui, rows.paper, papers, paper_entry_for(c.paper))) c.paper = kPaperSizes[*chosen].size;
    if (auto chosen = choice_menu(ui, rows.orientation, kOrientationLabels, c.orientation & 1))
      c.orientation = static_cast<std::uint8_t>(*chosen);
    const std::array<std::string_view, 4> footer_labels{footers[0], footers[1], footers[2], footers[3]};
    if (auto chosen = choice_menu(ui, rows.footer, footer_labels, c.footer & 3))
      c.footer = static_cast<std::uint8_t>(*chosen);
  }
  if (!confirmed) return;
  // Kept even when the job then fails.
  state.dialogs.print.remembered = confirmed->choices;
  auto job = make_print_job(state, *confirmed);
  if (!job) {
    show_message_detached(MessageKind::Warning, "Couldn't print", job.error());
    return;
  }
  if (*job) hand_on_print_job(state, std::move(**job));
}

}  // namespace quillmere
