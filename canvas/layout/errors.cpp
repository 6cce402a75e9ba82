#include "canvas/layout/errors.hpp"

#include <array>

namespace canvas {
namespace errors_detail {

constexpr std::array<std::string_view, 9> kLayoutNames = {
    "InvalidWidth",   "InvalidFontSize", "InvalidSourceRange", "InvalidFontMetrics",        "InvalidIndentation",
    "InvalidSpacing", "InvalidList",     "UnsupportedContent", "UnsupportedSubstituteFont",
};

constexpr std::string_view kEditNames[] = {"InvalidRange", "TextTooLong", "InvalidStructure", "UnsupportedContent",
                                           "Identity"};

constexpr std::string_view kInvalidGeometry = "The page contains invalid object dimensions or positions.";

}  // namespace errors_detail

std::string_view layout_error_name(LayoutError error) {
  return errors_detail::kLayoutNames.at(static_cast<std::size_t>(error));
}

std::string display_text(LayoutError error) {
  if (error == LayoutError::UnsupportedSubstituteFont) return "Choose an Arimo, Carlito, Tinos or Cousine font file.";
  return "Text layout failed: " + std::string(layout_error_name(error));
}

std::string display_text(const EditorError& error) {
  return std::visit(
      onestore::overloaded{
          [](const editor_error::Edit& e) { return std::string(onestore::message(e.error)); },
          [](const editor_error::Layout& e) { return display_text(e.error); },
          [](const editor_error::InvalidGeometry&) { return std::string(errors_detail::kInvalidGeometry); },
      },
      error);
}

std::string display_text(const PageError& error) {
  return std::visit(
      onestore::overloaded{
          [](const page_error::Layout& e) { return display_text(e.error); },
          [](const page_error::Editor& e) { return display_text(e.error); },
          [](const page_error::MissingOutline&) {
            return std::string("An editable outline is missing from this page.");
          },
          [](const page_error::MissingImage&) { return std::string("An image is missing its data or dimensions."); },
          [](const page_error::InvalidGeometry&) { return std::string(errors_detail::kInvalidGeometry); },
      },
      error);
}

std::string debug_text(LayoutError error) { return std::string(layout_error_name(error)); }

std::string debug_text(const EditorError& error) {
  return std::visit(onestore::overloaded{
                        [](const editor_error::Edit& e) {
                          return "Edit(" + std::string(errors_detail::kEditNames[static_cast<std::size_t>(e.error)]) +
                                 ")";
                        },
                        [](const editor_error::Layout& e) { return "Layout(" + debug_text(e.error) + ")"; },
                        [](const editor_error::InvalidGeometry&) { return std::string("InvalidGeometry"); },
                    },
                    error);
}

std::string debug_text(const PageError& error) {
  return std::visit(onestore::overloaded{
                        [](const page_error::Layout& e) { return "Layout(" + debug_text(e.error) + ")"; },
                        [](const page_error::Editor& e) { return "Editor(" + debug_text(e.error) + ")"; },
                        [](const page_error::MissingOutline&) { return std::string("MissingOutline"); },
                        [](const page_error::MissingImage&) { return std::string("MissingImage"); },
                        [](const page_error::InvalidGeometry&) { return std::string("InvalidGeometry"); },
                    },
                    error);
}

std::ostream& operator<<(std::ostream& out, LayoutError error) { return out << display_text(error); }
std::ostream& operator<<(std::ostream& out, const EditorError& error) { return out << display_text(error); }
std::ostream& operator<<(std::ostream& out, const PageError& error) { return out << display_text(error); }

}  // namespace canvas
