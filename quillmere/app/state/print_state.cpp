#include "quillmere/app/state/print_state.hpp"

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/ids.hpp"

namespace quillmere {

PrintDialogState opening_print_state(const std::optional<PrintChoices>& remembered, PrintMode mode,
                                     PaperSize locale_paper) {
  PrintDialogState opened{PrintChoices{}, mode};
  if (!remembered) {
    opened.choices.paper = locale_paper;
    return opened;
  }
  opened.choices = *remembered;
  // Printing offers no whole notebook.
  if (mode == PrintMode::Print && opened.choices.range == PrintRange::CurrentNotebook)
    opened.choices.range = PrintRange::CurrentPage;
  return opened;
}

void open_print_dialog(AppState& state, bool export_pdf) {
  state.dialogs.print.dialog = opening_print_state(state.dialogs.print.remembered,
                                                   export_pdf ? PrintMode::Export : PrintMode::Print,
                                                   default_paper_size());
  ui::ui_open_popup(state.ui, print_popup_id());
  request_redraw(state);
}

}  // namespace quillmere
