// The print dialog's record: the choices it shows (the pages, the paper, its orientation, scaling to
// the paper's width, the footer) and whether it prints or exports as PDF, with the choices of the last
// confirmed dialog, remembered for the rest of the run. And its opener.
#pragma once

#include <cstdint>
#include <optional>

#include "quillmere/desktop/printing.hpp"

namespace quillmere {

struct AppState;

enum class PrintRange : std::uint8_t { CurrentPage, PageGroup, CurrentSection, CurrentNotebook };

struct PrintChoices {
  PaperSize paper = kA4Paper;  // portrait
  PrintRange range = PrintRange::CurrentPage;
  std::uint8_t footer = 0;       // 0 to 3, in the order of `footer_entries`
  std::uint8_t orientation = 0;  // 0 portrait, 1 landscape
  bool fit_width = true;         // "Scale content to paper width"
  friend bool operator==(const PrintChoices&, const PrintChoices&) = default;
};

enum class PrintMode : std::uint8_t { Print, Export };

struct PrintDialogState {
  PrintChoices choices;
  PrintMode mode = PrintMode::Print;
};

// The dialog's record (absent while it is closed) and the choices of the last confirmed one (absent
// before the first confirmation of the run).
struct PrintDialogs {
  std::optional<PrintDialogState> dialog;
  std::optional<PrintChoices> remembered;
};

// What the dialog opens with: the remembered choices, where printing shows a remembered "Current
// Notebook" as "Current Page"; else the locale's paper, "Current Page", footer 0, portrait, fit width.
PrintDialogState opening_print_state(const std::optional<PrintChoices>& remembered, PrintMode mode,
                                     PaperSize locale_paper);
// Fills the record from `opening_print_state` with the locale's paper and opens the popup.
void open_print_dialog(AppState& state, bool export_pdf);

}  // namespace quillmere
