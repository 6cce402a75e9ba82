// The canvas's failures: LayoutError (text and outline layout), EditorError (an edit or a layout inside
// the editor) and PageError (building or drawing a page). Each is a value of a byte or two, copied
// freely, with a display text for the user and a debug form that names the variant, nested errors
// outermost first. All words come from the tables in errors.cpp; none carries a message of its own.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "onestore/onestore.hpp"

namespace canvas {

enum class LayoutError : std::uint8_t {
  InvalidWidth,
  InvalidFontSize,
  InvalidSourceRange,
  InvalidFontMetrics,
  InvalidIndentation,
  InvalidSpacing,
  InvalidList,
  UnsupportedContent,
  UnsupportedSubstituteFont,
};

// The page model's text edit error, carried unchanged.
using EditError = onestore::PageModelError;

namespace editor_error {
struct Edit {
  EditError error = EditError::InvalidRange;
  friend bool operator==(const Edit&, const Edit&) = default;
};
struct Layout {
  LayoutError error = LayoutError::InvalidWidth;
  friend bool operator==(const Layout&, const Layout&) = default;
};
struct InvalidGeometry {
  friend bool operator==(const InvalidGeometry&, const InvalidGeometry&) = default;
};
}  // namespace editor_error

using EditorError = std::variant<editor_error::Edit, editor_error::Layout, editor_error::InvalidGeometry>;

namespace page_error {
struct Layout {
  LayoutError error = LayoutError::InvalidWidth;
  friend bool operator==(const Layout&, const Layout&) = default;
};
struct Editor {
  EditorError error;
  friend bool operator==(const Editor&, const Editor&) = default;
};
struct MissingOutline {
  friend bool operator==(const MissingOutline&, const MissingOutline&) = default;
};
struct MissingImage {
  friend bool operator==(const MissingImage&, const MissingImage&) = default;
};
struct InvalidGeometry {
  friend bool operator==(const InvalidGeometry&, const InvalidGeometry&) = default;
};
}  // namespace page_error

using PageError = std::variant<page_error::Layout, page_error::Editor, page_error::MissingOutline,
                               page_error::MissingImage, page_error::InvalidGeometry>;

// The variant's name as the tables give it.
std::string_view layout_error_name(LayoutError error);

// What the user reads.
std::string display_text(LayoutError error);
std::string display_text(const EditorError& error);
std::string display_text(const PageError& error);

// The variant's name, then a payload's debug form in parentheses: "Editor(Layout(InvalidWidth))".
std::string debug_text(LayoutError error);
std::string debug_text(const EditorError& error);
std::string debug_text(const PageError& error);

// Streams write the display text, as a reference to a value displays as the value.
std::ostream& operator<<(std::ostream& out, LayoutError error);
std::ostream& operator<<(std::ostream& out, const EditorError& error);
std::ostream& operator<<(std::ostream& out, const PageError& error);

}  // namespace canvas
