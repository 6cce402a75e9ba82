// The window's title, kept in step with the shown section and page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

// The title, or "Untitled page" when it is empty.
std::string title_or_untitled(std::string_view title);
// The title of a shown section: the page's title ("Untitled page" when it is empty), the recycle-bin
// suffix, " · " and the section's file name; without a page shown, the file name and the suffix.
std::string section_title(std::string_view section_path, std::optional<std::string_view> page_title);
// A temporary page's title from its title outline's text: the first line trimmed ("Untitled" when
// empty) and " · Temporary page".
std::string temporary_page_title(std::string_view title_text);

// The title the window should have now; none when it is to stay as it is (a temporary page whose
// title outline is not the active one).
std::optional<std::string> window_title(const AppState& state);
// Sets the title when it differs from the window's.
void update_window_title(AppState& state);

}  // namespace quillmere
