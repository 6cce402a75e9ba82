// The save-as dialog's record: the notebook it works on, the section it was opened for, what is saved
// (the page, the section or the notebook) and in which format. And its opener.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "quillmere/app/state/library_state.hpp"

namespace quillmere {

struct AppState;

enum class SaveScope : std::uint8_t { Page, Section, Notebook };

struct SaveAsDialogState {
  std::optional<std::string> section_path;  // the section it was opened for, as the notebook names it
  std::shared_ptr<const ShownLibrary> notebook;  // the notebook it works on
  std::size_t format = 0;                   // in `save_formats(scope)`
  SaveScope scope = SaveScope::Page;
};

// Replaces any open dialog's record (releasing its notebook) with one for `notebook`, the section path
// given or else the current section's (none while no section is open), the first format and `scope`,
// and opens the popup.
void open_save_as_dialog(AppState& state, std::shared_ptr<const ShownLibrary> notebook,
                         std::optional<std::string> section_path, SaveScope scope);

}  // namespace quillmere
