// The accessibility roles the toolkit and its widgets give their nodes, as the style's `role` and the
// accessibility node's `role` hold them (255 in a style names none). The codes are the toolkit's own;
// the accessibility bridge maps them onto the platform's. Containers come first and text entries
// after them, so each group is one range.
#pragma once

#include <cstdint>

#include "ui/lib/records.hpp"

namespace ui {

namespace access_role {
// Containers: they hold other nodes, gather no label and take no actions.
inline constexpr std::uint8_t GenericContainer = 0;
inline constexpr std::uint8_t Pane = 1;
inline constexpr std::uint8_t List = 2;
inline constexpr std::uint8_t Menu = 3;
inline constexpr std::uint8_t AlertDialog = 4;
inline constexpr std::uint8_t Dialog = 5;
inline constexpr std::uint8_t Form = 6;
inline constexpr std::uint8_t Grid = 7;
inline constexpr std::uint8_t Group = 8;
inline constexpr std::uint8_t ListBox = 9;
inline constexpr std::uint8_t MenuBar = 10;
inline constexpr std::uint8_t RadioGroup = 11;
inline constexpr std::uint8_t Region = 12;
inline constexpr std::uint8_t ScrollView = 13;
inline constexpr std::uint8_t TabList = 14;
inline constexpr std::uint8_t Toolbar = 15;
inline constexpr std::uint8_t Tree = 16;
inline constexpr std::uint8_t Window = 17;
// Text entries: their shown text is their value, never their label.
inline constexpr std::uint8_t TextInput = 18;
inline constexpr std::uint8_t MultilineTextInput = 19;
inline constexpr std::uint8_t SearchInput = 20;
inline constexpr std::uint8_t ComboBox = 21;
inline constexpr std::uint8_t EditableComboBox = 22;
inline constexpr std::uint8_t SpinButton = 23;
// The rest.
inline constexpr std::uint8_t Label = 24;  // static text
inline constexpr std::uint8_t Button = 25;
inline constexpr std::uint8_t CheckBox = 26;
inline constexpr std::uint8_t RadioButton = 27;
inline constexpr std::uint8_t Tab = 28;
inline constexpr std::uint8_t MenuItem = 29;
inline constexpr std::uint8_t ListBoxOption = 30;
inline constexpr std::uint8_t TreeItem = 31;
inline constexpr std::uint8_t Image = 32;
inline constexpr std::uint8_t Link = 33;
inline constexpr std::uint8_t Tooltip = 34;
inline constexpr std::uint8_t Slider = 35;
inline constexpr std::uint8_t ProgressIndicator = 36;
inline constexpr std::uint8_t Canvas = 37;
inline constexpr std::uint8_t TextRun = 38;  // a piece of a text entry's text on one line
inline constexpr std::uint8_t Heading = 39;  // a heading row of a menu or list
inline constexpr std::uint8_t CheckMenuItem = 40;  // a menu item that is checked or not
// A text entry whose text is masked; after the rest so that the codes before it keep their values.
inline constexpr std::uint8_t PasswordInput = 41;
}  // namespace access_role

inline bool is_container_role(std::uint8_t role) { return role <= access_role::Window; }
// A password's bullets are its value, as any entry's text is: never its label.
inline bool is_text_entry_role(std::uint8_t role) {
  return (role >= access_role::TextInput && role <= access_role::SpinButton) || role == access_role::PasswordInput;
}

// The orientation of a composite widget whose members arrow keys move between: tab lists and toolbars
// lie horizontally, radio groups and trees vertically, unless the node says otherwise. None for any
// other role.
Orientation group_orientation(const AccessNode& node);

}  // namespace ui
