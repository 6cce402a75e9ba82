#include "onestore/page/error.hpp"

#include <sstream>

#include "onestore/support/overloaded.hpp"

namespace onestore {

const char* message(PageModelError error) {
  switch (error) {
    case PageModelError::InvalidRange:
      return "Text range is outside the paragraph or splits a surrogate pair";
    case PageModelError::TextTooLong:
      return "Text exceeds the UTF-16 offset range";
    case PageModelError::InvalidStructure:
      return "This outline has duplicate objects or broken paragraph links";
    case PageModelError::UnsupportedContent:
      return "This paragraph contains content the text editor cannot edit";
    case PageModelError::Identity:
      return "System random source failed";
  }
  return "System random source failed";
}

void fmt_page_edit_error(const PageEditError& error, std::ostream& out) {
  std::visit(overloaded{
                 [&](const page_edit_error::NotOnPage& e) { out << ex_guid_text(e.id) << " is not on the page"; },
                 [&](const page_edit_error::AlreadyExists& e) { out << ex_guid_text(e.id) << " already exists"; },
                 [&](const page_edit_error::Fixed& e) { out << e.text; },
                 [&](const page_edit_error::Owned& e) { out << e.text; },
                 [&](const page_edit_error::Store& e) { fmt_store_error(e.error, out); },
             },
             error);
}

std::string to_string(const PageEditError& error) {
  std::ostringstream out;
  fmt_page_edit_error(error, out);
  return out.str();
}

}  // namespace onestore
