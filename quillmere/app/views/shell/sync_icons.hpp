// The sync status pictures: a light cloud with a badge in its lower right corner for each state, the
// offline cloud, the notebook and the chevrons of the release notes. 16 × 16, drawn as they are (not in
// the node's text colour).
#pragma once

#include <string_view>

namespace quillmere::sync_icons {

#define QUILLMERE_SYNC_CLOUD(top, bottom)                                                                  \
  R"svg(<defs><linearGradient id="cloud" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color=")svg" top \
  R"svg("/><stop offset="1" stop-color=")svg" bottom R"svg("/></linearGradient></defs>)svg"                  \
  R"svg(<path d="M4.2 12.5h7.3a3 3 0 0 0 .3-6a4 4 0 0 0-7.5-.8A3.3 3.3 0 0 0 4.2 12.5z" fill="url(#cloud)" )svg" \
  R"svg(stroke="#6b7686" stroke-width="1"/>)svg"

#define QUILLMERE_SYNC_BADGE(id, top, bottom)                                                                  \
  R"svg(<defs><linearGradient id=")svg" id R"svg(" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color=")svg" \
  top R"svg("/><stop offset="1" stop-color=")svg" bottom R"svg("/></linearGradient></defs>)svg"                 \
  R"svg(<path d="M8 11.75a3.75 3.75 0 1 0 7.5 0a3.75 3.75 0 1 0 -7.5 0z" fill="url(#)svg" id R"svg()" stroke="#ffffff" )svg" \
  R"svg(stroke-width="0.75"/>)svg"

inline constexpr std::string_view kUpToDate =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg" QUILLMERE_SYNC_CLOUD("#f4f6fa", "#aeb8c6")
        QUILLMERE_SYNC_BADGE("green", "#8fe39a", "#28a745")
    R"svg(<path d="M10 11.8l1.2 1.2l2.3-2.5" fill="none" stroke="#ffffff" stroke-width="1.2" stroke-linecap="round" )svg"
    R"svg(stroke-linejoin="round"/></svg>)svg";

inline constexpr std::string_view kSyncing =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg" QUILLMERE_SYNC_CLOUD("#f4f6fa", "#aeb8c6")
        QUILLMERE_SYNC_BADGE("blue", "#79c2ff", "#1f7cf0")
    R"svg(<path class="accent" d="M13.6 11.2a1.9 1.9 0 1 0-.5 1.9" fill="none" stroke="#ffffff" stroke-width="1.1" )svg"
    R"svg(stroke-linecap="round"/><path d="M13.9 9.6v1.8h-1.8z" fill="#ffffff"/></svg>)svg";

inline constexpr std::string_view kFailing =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg" QUILLMERE_SYNC_CLOUD("#f4f6fa", "#aeb8c6")
        QUILLMERE_SYNC_BADGE("red", "#ff8f80", "#f03b30")
    R"svg(<path d="M11.75 9.7v2.4" fill="none" stroke="#ffffff" stroke-width="1.3" stroke-linecap="round"/>)svg"
    R"svg(<path d="M11.05 13.6a0.7 0.7 0 1 0 1.4 0a0.7 0.7 0 1 0 -1.4 0z" fill="#ffffff"/></svg>)svg";

inline constexpr std::string_view kWarning =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg" QUILLMERE_SYNC_CLOUD("#f4f6fa", "#aeb8c6")
    R"svg(<defs><linearGradient id="amber" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#ffe27a"/>)svg"
    R"svg(<stop offset="1" stop-color="#f5a31a"/></linearGradient></defs>)svg"
    R"svg(<path d="M11.75 7.6L15.6 15H7.9z" fill="url(#amber)" stroke="#ffffff" stroke-width="0.75" stroke-linejoin="round"/>)svg"
    R"svg(<path d="M11.75 9.9v2.3" fill="none" stroke="#3b2600" stroke-width="1.2" stroke-linecap="round"/>)svg"
    R"svg(<path d="M11.2 13.55a0.55 0.55 0 1 0 1.1 0a0.55 0.55 0 1 0 -1.1 0z" fill="#3b2600"/></svg>)svg";

inline constexpr std::string_view kOffline =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg" QUILLMERE_SYNC_CLOUD("#e6e9ee", "#98a2b0")
    R"svg(<path d="M2.5 2.5L13.5 13.5" fill="none" stroke="#6b7686" stroke-width="1.3" stroke-linecap="round"/></svg>)svg";

#undef QUILLMERE_SYNC_BADGE
#undef QUILLMERE_SYNC_CLOUD

inline constexpr std::string_view kNotebook =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="cover" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#ffd27a"/>)svg"
    R"svg(<stop offset="1" stop-color="#e9a23b"/></linearGradient></defs>)svg"
    R"svg(<path d="M12.5 3h2v2.4h-2z" fill="#e5484d"/><path d="M12.5 6.3h2v2.4h-2z" fill="#30a46c"/>)svg"
    R"svg(<path d="M12.5 9.6h2v2.4h-2z" fill="#3e7bfa"/>)svg"
    R"svg(<path d="M3 1.5h9.5v13h-9.5z" fill="url(#cover)" stroke="#b87613" stroke-width="0.8"/>)svg"
    R"svg(<path d="M2 4h2.2M2 8h2.2M2 12h2.2" fill="none" stroke="#6b5a3a" stroke-width="1" stroke-linecap="round"/></svg>)svg";

inline constexpr std::string_view kChevronRight =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M6.75 5L9.75 8L6.75 11" fill="none" )svg"
    R"svg(stroke="currentColor" stroke-width="1.25" stroke-linecap="round" stroke-linejoin="round"/></svg>)svg";

}  // namespace quillmere::sync_icons
