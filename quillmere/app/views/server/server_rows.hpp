// The labelled text rows of the server dialog: a label 110 points wide on the left, the field filling the
// rest of a row twice the text size tall, its children 8 apart. Every dialog's label column lines up
// because every row is made here. The fields' identities are fixed under the root key "server", so the
// dialog can focus them and take their Enter presses; the caller owns the texts, which the toolkit edits
// in place, and the field's look.
#pragma once

#include <string>
#include <string_view>

#include "quillmere/app/services/server/server_opening.hpp"
#include "ui/ui.hpp"

namespace quillmere::server_form {

inline constexpr float kLabelWidth = 110;

// Name, no placeholder, accessible name "Name".
void name_row(ui::UiContext& ui, std::string_view label, std::string& text, const ui::NodeStyle& field);
// The password, masked: only bullets are ever shown; accessible name "Password".
void password_row(ui::UiContext& ui, std::string_view label, std::string& text, const ui::NodeStyle& field);
// The domain, placeholder "Optional"; accessible name "Domain".
void domain_row(ui::UiContext& ui, std::string_view label, std::string& text, const ui::NodeStyle& field);
// The address, placeholder "smb://server/share"; accessible name "Server Address".
void address_row(ui::UiContext& ui, std::string_view label, std::string& text, const ui::NodeStyle& field);

}  // namespace quillmere::server_form
