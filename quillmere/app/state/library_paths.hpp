// Where a shown section file lies in its notebook: the section path the library names it by.
#pragma once

#include <string>

#include "quillmere/app/state/library_state.hpp"

namespace quillmere {

// The library's section path of a shown section file: relative to the notebook folder, or the file.
std::string library_section_path(const ShownLibrary& library, const std::string& shown_file);
// The same within the notebook folder `notebook`, whether or not it is the one shown.
std::string notebook_section_path(const std::string& notebook, const std::string& shown_file);

}  // namespace quillmere
