// The X11 desktop's scale. Apart from the other headers, so that Xlib's macros meet none of them.
#pragma once

#include <string_view>

namespace quillmere::event_loop_detail {

// The desktop's scale that X resources (the RESOURCE_MANAGER text) give: Xft.dpi / 96, or 1 when it
// is missing or not a positive number.
float xft_scale(std::string_view resources);
// That scale of the display DISPLAY names.
float x11_desktop_scale();

}  // namespace quillmere::event_loop_detail
