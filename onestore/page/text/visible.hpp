// What a reader sees of a stored text: object placeholders (U+FDDF) and hyperlink field codes removed; and
// a text's page-title form.
#pragma once

#include <string>
#include <string_view>

namespace onestore {

// Every U+FDDF removed; one that opens a hyperlink field code (HYPERLINK, a space, a quoted target) is
// removed with the code and its target.
std::string visible_text(std::string_view text);

// The part before the first U+000D, made visible and trimmed of white space, cut before the first
// character that 255 UTF-16 units precede (and trimmed again when cut). May be empty.
std::string title_text(std::string_view text);

}  // namespace onestore
