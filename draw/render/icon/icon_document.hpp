// One icon layer read as XML: its elements in document order, each with its attributes as written and
// its depth below the root, so the descendants of an element are the elements after it that lie
// deeper. Icon layers are program data; a text that is not well-formed XML, or whose root has no
// viewBox of exactly "0 0 16 16", ends the program (icon_data_broken).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace draw::icon {

struct IconElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::size_t depth = 0;  // 0 for the root

  // The attribute's value, or null when the element does not carry it.
  const std::string* attribute(std::string_view attribute_name) const;
};

struct IconDocument {
  std::vector<IconElement> elements;  // the root first
};

// Ends the program over icon data that breaks the icon format, naming the rule on standard error.
[[noreturn]] void icon_data_broken(std::string_view what);

IconDocument parse_icon_document(std::string_view text);

}  // namespace draw::icon
