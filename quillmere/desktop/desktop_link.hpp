// The form in which the desktop hands a page link to other programs: the section file's address with
// the page's part after "#".
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// "onenote:///", the section file's path with every space written "%20", "#", and the part of the
// store's own page link (`onestore::page_link`) between its leading "onenote:#" and its "&base-path=";
// nothing after the "#" for a link not of that shape.
std::string desktop_page_link(std::string_view section_file, std::string_view page_link);

}  // namespace quillmere
