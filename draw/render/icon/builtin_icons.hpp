// Icons the program carries, as layers of the icon format (see icon.hpp). The texts live for the whole
// program, so caches may borrow them.
#pragma once

#include <string_view>

namespace draw::icons {

// The note tag of a to-do item: a box whose face takes the theme's accent.
inline constexpr std::string_view kToDoBox =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="face" x1="0" y1="0" x2="0" y2="100%">)svg"
    R"svg(<stop offset="0" stop-color="#6aa7e8"/><stop offset="1" stop-color="#2f6db5"/></linearGradient></defs>)svg"
    R"svg(<path class="accent" d="M3 2.5h10a0.5 0.5 0 0 1 0.5 0.5v10a0.5 0.5 0 0 1 -0.5 0.5h-10a0.5 0.5 0 0 1 -0.5 -0.5v-10a0.5 0.5 0 0 1 0.5 -0.5z" fill="url(#face)" stroke="#1d4f8c"/>)svg"
    R"svg(<path d="M4.5 4.5h7v7h-7z" fill="#ffffff" fill-opacity="0.85"/></svg>)svg";

// The layer a completed tag draws over its symbol.
inline constexpr std::string_view kCheckMark =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path class="badge" d="M4 8.5l2.75 2.75l5.5 -6.5" fill="none" stroke="#23913f" stroke-width="2"/></svg>)svg";

// The "important" star, its face in the theme's highlight.
inline constexpr std::string_view kStar =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<linearGradient id="gold" gradientUnits="userSpaceOnUse" x1="8" y1="1" x2="8" y2="15">)svg"
    R"svg(<stop offset="0%" stop-color="#ffe066"/><stop offset="100%" stop-color="#f0a000"/></linearGradient>)svg"
    R"svg(<path class="highlight" d="M8 1.2l2.1 4.3l4.7 0.7l-3.4 3.3l0.8 4.7l-4.2 -2.2l-4.2 2.2l0.8 -4.7l-3.4 -3.3l4.7 -0.7z" )svg"
    R"svg(fill="url(#gold)" stroke="#b36b00" stroke-width="0.8" fill-rule="evenodd"/></svg>)svg";

}  // namespace draw::icons
