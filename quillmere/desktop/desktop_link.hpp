// The two address texts between a page's links and the desktop: the form in which a page link is handed
// to other programs, and the address the desktop's opener gets for a link that leads outside.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// "onenote:///", the section file's path with every space written "%20" (nothing else escaped), "#", and
// the part of the store's page link (`onestore::page_link` with an empty base path) between its leading
// "onenote:#" and its closing "&base-path="; nothing after the "#" for a link not of that shape.
[[nodiscard]] std::string page_link_text(std::string_view section_file, std::string_view page_link);

// An address the opener can open: a Windows share path ("\\server\share\...") as "smb://server/share/...",
// an address that names its scheme (letters, digits, "+", "-" or "." before a first ":" at position 2 or
// later) as it is, anything else as a web address ("http://" before it).
[[nodiscard]] std::string normalize_link_address(std::string_view address);

}  // namespace quillmere
