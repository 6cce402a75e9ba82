// The failure kinds of the page model: PageModelError, one byte without data shown through a fixed message
// per kind, for the text and identity operations; and PageEditError, the failure of page edits that the
// notebook side carries in its own results and shows with fmt_page_edit_error.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

enum class PageModelError : std::uint8_t { InvalidRange, TextTooLong, InvalidStructure, UnsupportedContent, Identity };

const char* message(PageModelError error);
// The kind's message as a store failure at byte 0.
inline Error store_error(PageModelError error) { return Error{0, message(error)}; }

namespace page_edit_error {
struct NotOnPage {
  ExGuid id;
  friend bool operator==(const NotOnPage&, const NotOnPage&) = default;
};
struct AlreadyExists {
  ExGuid id;
  friend bool operator==(const AlreadyExists&, const AlreadyExists&) = default;
};
// A message of the program's own, fixed text.
struct Fixed {
  const char* text = "";
  friend bool operator==(const Fixed& a, const Fixed& b) { return std::string_view(a.text) == b.text; }
};
// A message made while the edit ran.
struct Owned {
  std::string text;
  friend bool operator==(const Owned&, const Owned&) = default;
};
struct Store {
  Error error;
  friend bool operator==(const Store&, const Store&) = default;
};
}  // namespace page_edit_error

using PageEditError = std::variant<page_edit_error::NotOnPage, page_edit_error::AlreadyExists,
                                   page_edit_error::Fixed, page_edit_error::Owned, page_edit_error::Store>;

// NotOnPage: the identity's text and " is not on the page"; AlreadyExists: " already exists"; the two
// messages unchanged; Store: the store failure's display.
void fmt_page_edit_error(const PageEditError& error, std::ostream& out);
std::string to_string(const PageEditError& error);

}  // namespace onestore
