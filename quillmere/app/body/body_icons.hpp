// The window body's icons: the window's own control buttons as they are drawn (strokes 1.25 wide in the
// text colour), and the artwork of the rows, tools and notices. Those of the second kind stand here
// until the built-in icon set carries them under the same names.
#pragma once

#include <string_view>

namespace quillmere::body_icons {

#define QUILLMERE_STROKE_ICON(name, d)                                                    \
  inline constexpr std::string_view name =                                                \
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d=")svg" d \
      R"svg(" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg"

QUILLMERE_STROKE_ICON(kMinimize, "M4 8L12 8");
QUILLMERE_STROKE_ICON(kMaximize, "M5.5 4.5H10.5A1 1 0 0 1 11.5 5.5V10.5A1 1 0 0 1 10.5 11.5H5.5A1 1 0 0 1 4.5 10.5V5.5A1 1 0 0 1 5.5 4.5Z");
QUILLMERE_STROKE_ICON(kRestore, "M4.5 6.5H9.5V11.5H4.5ZM6.5 4.5H11.5V9.5");
QUILLMERE_STROKE_ICON(kClose, "M4 4L12 12M12 4L4 12");
QUILLMERE_STROKE_ICON(kNotebookList, "M3 3.5H13M3 8H13M3 12.5H13");
QUILLMERE_STROKE_ICON(kSearch, "M7 2.5A4.5 4.5 0 1 1 6.99 2.5ZM10.2 10.2L13.5 13.5");
QUILLMERE_STROKE_ICON(kNewPage, "M4 2.5H9.5L12 5V13.5H4ZM8 7V11M6 9H10");
QUILLMERE_STROKE_ICON(kPageListShown, "M2.5 3.5H13.5V12.5H2.5ZM9.5 3.5V12.5");
QUILLMERE_STROKE_ICON(kPageListHidden, "M2.5 3.5H13.5V12.5H2.5Z");
QUILLMERE_STROKE_ICON(kBackArrow, "M13 8H3M7 4L3 8L7 12");
QUILLMERE_STROKE_ICON(kNewNotebook, "M3.5 2.5H11.5V13.5H3.5ZM5.5 2.5V13.5M8 8H11M9.5 6.5V9.5");
QUILLMERE_STROKE_ICON(kOpen, "M2.5 4.5H6.5L8 6H13.5V12.5H2.5Z");
QUILLMERE_STROKE_ICON(kServer, "M3 3H13V7H3ZM3 9H13V13H3ZM5 5H5.5M5 11H5.5");
QUILLMERE_STROKE_ICON(kInstall, "M8 2.5V10M5 7L8 10L11 7M3 13H13");
QUILLMERE_STROKE_ICON(kLock, "M4 7.5H12V13.5H4ZM5.5 7.5V5.5A2.5 2.5 0 0 1 10.5 5.5V7.5");

#undef QUILLMERE_STROKE_ICON

// An amber triangle with an exclamation mark.
inline constexpr std::string_view kWarning =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M8 1.5L15 14H1Z" fill="#f0b400" stroke="#b07800"/>)svg"
    R"svg(<path d="M8 6V9.5M8 11.5V11.6" fill="none" stroke="#202020" stroke-width="1.5"/></svg>)svg";

}  // namespace quillmere::body_icons
