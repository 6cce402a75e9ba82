// What the page links, the link dialog and the page's text menu keep in the application state between
// frames: plain records, read and changed by links.hpp, link_dialog.hpp and text_menu.hpp; and the
// dialog's opener.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "onestore/onestore.hpp"
#include "ui/ui.hpp"

namespace quillmere {

// The link dialog's fields; absent while the dialog is closed. A page picked in its list fills the
// fields in the frame it is clicked and is not kept.
struct LinkDialogState {
  std::string text;     // "Text to display:"
  std::string address;  // "Address:"
  std::string search;   // the filter of the page list
};

// The text menu's target as the secondary click found it, the spelling suggestions for its finding
// (asked once, when the menu opens) and where it opens.
struct TextMenuState {
  canvas::ContextTarget target;
  std::vector<std::string> suggestions;
  ui::Point anchor;
};

struct LinkState {
  std::optional<LinkDialogState> dialog;
  std::optional<TextMenuState> text_menu;
};

struct AppState;

// The link dialog opened over the link at the selection (empty fields when there is none); nothing for
// a selection across paragraphs.
void open_link_popup(AppState& state);

}  // namespace quillmere
