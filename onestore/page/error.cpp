#include "onestore/page/error.hpp"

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

}  // namespace onestore
