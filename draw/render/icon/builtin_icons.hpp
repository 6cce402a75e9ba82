// Icons the program carries, as layers of the icon format (see icon.hpp). The texts live for the whole
// program, so caches may borrow them.
//
// The interface icons share one look: outlines in currentColor, 1.25 wide on the half-unit grid so
// they stay crisp at 16 and 32 pixels, and one colour of their own (a solid or a two-stop gradient)
// only where the object has one: a marker's yellow, a record dot's red, a padlock's gold. Letters are
// paths, never text. Each constant is named after what it depicts.
//
// Sections, in order: note tags; editing; navigation and view; insert; recording and playback; ink
// and shapes; text formatting; menus; notebooks and files; page and window.
#pragma once

#include <string_view>

namespace draw::icons {

// ---------------------------------------------------------------------------------------------
// Note tags
// ---------------------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------------------------

// Undo: an arrow turning back to the left.
inline constexpr std::string_view kUndo =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M5.5 3L2.5 6L5.5 9M2.5 6H9.5a3.5 3.5 0 0 1 0 7H6.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Redo: the undo arrow mirrored.
inline constexpr std::string_view kRedo =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M10.5 3L13.5 6L10.5 9M13.5 6H6.5a3.5 3.5 0 0 0 0 7H9.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Cut: scissors, blades up.
inline constexpr std::string_view kCut =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M6.1 9.9L11.5 2M9.9 9.9L4.5 2" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M2.25 11.5a2.25 2.25 0 1 0 4.5 0a2.25 2.25 0 1 0 -4.5 0z" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M9.25 11.5a2.25 2.25 0 1 0 4.5 0a2.25 2.25 0 1 0 -4.5 0z" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Copy: a page in front of another.
inline constexpr std::string_view kCopy =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 10.5V2.5a1 1 0 0 1 1 -1H9.5a1 1 0 0 1 1 1V3.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M6.5 5.5h6a1 1 0 0 1 1 1v7a1 1 0 0 1 -1 1h-6a1 1 0 0 1 -1 -1v-7a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Paste: a clipboard with a page on it.
inline constexpr std::string_view kPaste =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="board" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#e3b77a"/>)svg"
    R"svg(<stop offset="1" stop-color="#b57d3c"/></linearGradient></defs>)svg"
    R"svg(<path d="M3.5 3.5h7a1 1 0 0 1 1 1v9a1 1 0 0 1 -1 1h-7a1 1 0 0 1 -1 -1v-9a1 1 0 0 1 1 -1z")svg"
    R"svg( fill="url(#board)" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M5.5 2.5H8.5V4.5H5.5z" fill="currentColor" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M8 7.5h5a0.5 0.5 0 0 1 0.5 0.5v6a0.5 0.5 0 0 1 -0.5 0.5h-5a0.5 0.5 0 0 1 -0.5 -0.5v-6)svg"
    R"svg(a0.5 0.5 0 0 1 0.5 -0.5z" fill="#ffffff" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M9.5 10H11.5M9.5 12H11.5" fill="none" stroke="currentColor" stroke-width="1"/></svg>)svg";

// Format painter: a paint roller, its roller yellow.
inline constexpr std::string_view kFormatPainter =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="roller" x1="0" y1="0" x2="0" y2="100%"><stop offset="0")svg"
    R"svg( stop-color="#fff06a"/><stop offset="1" stop-color="#f6c915"/></linearGradient></defs>)svg"
    R"svg(<path d="M3.5 2.5h7a1 1 0 0 1 1 1v2a1 1 0 0 1 -1 1h-7a1 1 0 0 1 -1 -1v-2a1 1 0 0 1 1 -1z")svg"
    R"svg( fill="url(#roller)" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M11.5 4.5H13.5V8.5H7.5V10.5" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M6.5 10.5H8.5V14.5H6.5z" fill="currentColor" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Spelling: a letter with a green check mark.
inline constexpr std::string_view kSpelling =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M1.5 9.5L4.5 2L7.5 9.5M2.7 6.75H6.3" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M7 11.25L9.5 13.75L14.5 7.75" fill="none" stroke="#23913f" stroke-width="1.75"/></svg>)svg";

// Clear formatting: a letter and an eraser.
inline constexpr std::string_view kClearFormatting =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="rubber" x1="0" y1="0" x2="0" y2="100%"><stop offset="0")svg"
    R"svg( stop-color="#f9a3bf"/><stop offset="1" stop-color="#e25a86"/></linearGradient></defs>)svg"
    R"svg(<path d="M2 12.5L6 2.5L10 12.5M3.4 9H8.6" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M11.5 7.5L15 11L12.5 13.5L9 10Z" fill="url(#rubber)" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// ---------------------------------------------------------------------------------------------
// Navigation and view
// ---------------------------------------------------------------------------------------------

// Back through the history: a left arrow in a ring.
inline constexpr std::string_view kBack =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M1.5 8a6.5 6.5 0 1 0 13 0a6.5 6.5 0 1 0 -13 0z" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M8.5 5L5.5 8L8.5 11M5.5 8H11" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Forward through the history: a right arrow in a ring.
inline constexpr std::string_view kForward =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M1.5 8a6.5 6.5 0 1 0 13 0a6.5 6.5 0 1 0 -13 0z" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M7.5 5L10.5 8L7.5 11M10.5 8H5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Back out of a view: a plain left arrow.
inline constexpr std::string_view kBackArrow =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M13.5 7.5H2.5M7 3L2.5 7.5L7 12" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Zoom in: a magnifying glass with a plus.
inline constexpr std::string_view kZoomIn =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2 6.5a4.5 4.5 0 1 0 9 0a4.5 4.5 0 1 0 -9 0z" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M9.9 9.9L13.75 13.75" fill="none" stroke="currentColor" stroke-width="2"/>)svg"
    R"svg(<path d="M4.5 6.5H8.5M6.5 4.5V8.5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Zoom out: a magnifying glass with a minus.
inline constexpr std::string_view kZoomOut =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2 6.5a4.5 4.5 0 1 0 9 0a4.5 4.5 0 1 0 -9 0z" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M9.9 9.9L13.75 13.75" fill="none" stroke="currentColor" stroke-width="2"/>)svg"
    R"svg(<path d="M4.5 6.5H8.5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Search: a magnifying glass.
inline constexpr std::string_view kSearch =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2 6.5a4.5 4.5 0 1 0 9 0a4.5 4.5 0 1 0 -9 0z" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M9.9 9.9L13.75 13.75" fill="none" stroke="currentColor" stroke-width="2"/></svg>)svg";

// The view menu: an eye.
inline constexpr std::string_view kView =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M1.5 8C3 5 5.3 3.5 8 3.5S13 5 14.5 8C13 11 10.7 12.5 8 12.5S3 11 1.5 8Z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M5.75 8a2.25 2.25 0 1 0 4.5 0a2.25 2.25 0 1 0 -4.5 0z" fill="currentColor"/></svg>)svg";

// Page colour: a page with a coloured face.
inline constexpr std::string_view kPageColor =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="face" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#ffe9a8"/>)svg"
    R"svg(<stop offset="1" stop-color="#f7a86b"/></linearGradient><linearGradient)svg"
    R"svg( id="drop" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#62a8f0"/><stop offset="1")svg"
    R"svg( stop-color="#2a6cc4"/></linearGradient></defs>)svg"
    R"svg(<path d="M4.5 1.5H9.5L12.5 4.5V13.5a1 1 0 0 1 -1 1H4.5a1 1 0 0 1 -1 -1V2.5a1 1 0 0 1 1 -1z")svg"
    R"svg( fill="url(#face)" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M9.5 1.5V4.5H12.5" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M12 8C12 8 14.25 10.6 14.25 12.25a2.25 2.25 0 0 1 -4.5 0C9.75 10.6 12 8 12 8Z")svg"
    R"svg( fill="url(#drop)" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// ---------------------------------------------------------------------------------------------
// Insert
// ---------------------------------------------------------------------------------------------

// The insert menu: a plus in a box.
inline constexpr std::string_view kInsert =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M4 2.5h8a1.5 1.5 0 0 1 1.5 1.5v8a1.5 1.5 0 0 1 -1.5 1.5h-8a1.5 1.5 0 0 1 -1.5 -1.5v-8)svg"
    R"svg(a1.5 1.5 0 0 1 1.5 -1.5z" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M5 8H11M8 5V11" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Table: a grid with a coloured header row.
inline constexpr std::string_view kTable =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="header" x1="0" y1="0" x2="0" y2="100%"><stop offset="0")svg"
    R"svg( stop-color="#62a8f0"/><stop offset="1" stop-color="#2a6cc4"/></linearGradient></defs>)svg"
    R"svg(<path d="M3.5 2.5H12.5a1 1 0 0 1 1 1V6.5H2.5V3.5a1 1 0 0 1 1 -1z" fill="url(#header)"/>)svg"
    R"svg(<path d="M3.5 2.5h9a1 1 0 0 1 1 1v9a1 1 0 0 1 -1 1h-9a1 1 0 0 1 -1 -1v-9a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M2.5 6.5H13.5M2.5 10H13.5M6.5 6.5V13.5M9.5 6.5V13.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Picture: a framed landscape of sky, hills and sun.
inline constexpr std::string_view kPicture =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#cfe8ff"/>)svg"
    R"svg(<stop offset="1" stop-color="#84bdf2"/></linearGradient><linearGradient)svg"
    R"svg( id="hill" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#6fcf72"/><stop offset="1")svg"
    R"svg( stop-color="#2f8f3a"/></linearGradient></defs>)svg"
    R"svg(<path d="M2.5 2.5h11a1 1 0 0 1 1 1v9a1 1 0 0 1 -1 1h-11a1 1 0 0 1 -1 -1v-9a1 1 0 0 1 1 -1z")svg"
    R"svg( fill="url(#sky)" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M2.2 12.8L6 8L8.5 10.5L10.5 8.5L13.8 12.8z" fill="url(#hill)"/>)svg"
    R"svg(<path d="M9.25 5.75a1.5 1.5 0 1 0 3 0a1.5 1.5 0 1 0 -3 0z" fill="#f5b400"/></svg>)svg";

// Screen clipping: the corners of a selection around a clip.
inline constexpr std::string_view kScreenClipping =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="clip" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#62a8f0"/>)svg"
    R"svg(<stop offset="1" stop-color="#2a6cc4"/></linearGradient></defs>)svg"
    R"svg(<path d="M1.5 5V2.5a1 1 0 0 1 1 -1H5M11 1.5H13.5a1 1 0 0 1 1 1V5M14.5 11V13.5a1 1 0 0 1 -1 1H11M5 14.5)svg"
    R"svg(H2.5a1 1 0 0 1 -1 -1V11" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M5.25 4.5h5.5a0.75 0.75 0 0 1 0.75 0.75v5.5a0.75 0.75 0 0 1 -0.75 0.75h-5.5)svg"
    R"svg(a0.75 0.75 0 0 1 -0.75 -0.75v-5.5a0.75 0.75 0 0 1 0.75 -0.75z" fill="url(#clip)"/></svg>)svg";

// Attached file: a paper clip.
inline constexpr std::string_view kAttachment =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M10.5 6V11.5a3 3 0 0 1 -6 0V4.5a2 2 0 0 1 4 0V11a1 1 0 0 1 -2 0V6" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Link: two links of a chain.
inline constexpr std::string_view kLink =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M6.5 5H5a3 3 0 0 0 0 6H6.5M9.5 5H11a3 3 0 0 1 0 6H9.5M5.5 8H10.5" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Insert space: arrows pushing apart from a line.
inline constexpr std::string_view kInsertSpace =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M1.5 7.5H14.5" fill="none" stroke="#3b8de6" stroke-width="1.25"/>)svg"
    R"svg(<path d="M7.5 5.5V1.5M5.5 3.5L7.5 1.5L9.5 3.5M7.5 9.5V13.5M5.5 11.5L7.5 13.5L9.5 11.5" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Equation: the letter pi.
inline constexpr std::string_view kEquation =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 4.5H13.5M5.5 4.5V11.5a1 1 0 0 1 -1 1M10.5 4.5V11.5a1 1 0 0 0 1 1" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.5"/></svg>)svg";

// Symbol: the letter omega.
inline constexpr std::string_view kSymbol =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 13.5H6V12A4.5 4.5 0 1 1 10 12V13.5H13.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.5"/></svg>)svg";

// Date: a calendar sheet.
inline constexpr std::string_view kDate =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="head" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#f46a63"/>)svg"
    R"svg(<stop offset="1" stop-color="#cf2f2f"/></linearGradient></defs>)svg"
    R"svg(<path d="M3.5 2.5H12.5a1 1 0 0 1 1 1V6H2.5V3.5a1 1 0 0 1 1 -1z" fill="url(#head)"/>)svg"
    R"svg(<path d="M3.5 2.5h9a1 1 0 0 1 1 1v9a1 1 0 0 1 -1 1h-9a1 1 0 0 1 -1 -1v-9a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M5.5 1V4M10.5 1V4" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M4 7.5H6V9H4zM7 7.5H9V9H7zM10 7.5H12V9H10zM4 10.5H6V12H4zM7 10.5H9V12H7z")svg"
    R"svg( fill="currentColor"/></svg>)svg";

// Time: a clock face.
inline constexpr std::string_view kTime =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M1.5 8a6.5 6.5 0 1 0 13 0a6.5 6.5 0 1 0 -13 0z" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M8 4.5V8L10.5 9.5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Date and time: a calendar with a clock in front.
inline constexpr std::string_view kDateTime =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="head" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#f46a63"/>)svg"
    R"svg(<stop offset="1" stop-color="#cf2f2f"/></linearGradient><linearGradient)svg"
    R"svg( id="dial" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#62a8f0"/><stop offset="1")svg"
    R"svg( stop-color="#2a6cc4"/></linearGradient></defs>)svg"
    R"svg(<path d="M2.5 2.5H10.5a1 1 0 0 1 1 1V5.5H1.5V3.5a1 1 0 0 1 1 -1z" fill="url(#head)"/>)svg"
    R"svg(<path d="M2.5 2.5h8a1 1 0 0 1 1 1v8a1 1 0 0 1 -1 1h-8a1 1 0 0 1 -1 -1v-8a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M4.5 1V4M8.5 1V4" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M3 7H5V8.5H3zM6 7H8V8.5H6zM3 10H5V11.5H3z" fill="currentColor"/>)svg"
    R"svg(<path d="M7 11.25a4.25 4.25 0 1 0 8.5 0a4.25 4.25 0 1 0 -8.5 0z" fill="url(#dial)"/>)svg"
    R"svg(<path d="M11.25 8.75V11.25L12.75 12.5" fill="none" stroke="#ffffff" stroke-width="1.25"/></svg>)svg";

// ---------------------------------------------------------------------------------------------
// Recording and playback
// ---------------------------------------------------------------------------------------------

// Record audio: a microphone and a red record dot.
inline constexpr std::string_view kRecordAudio =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="dot" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#f46a63"/>)svg"
    R"svg(<stop offset="1" stop-color="#cf2f2f"/></linearGradient></defs>)svg"
    R"svg(<path d="M7 1.5a2 2 0 0 1 2 2V7.5a2 2 0 0 1 -4 0V3.5a2 2 0 0 1 2 -2z" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M3 7.5a4 4 0 0 0 8 0M7 11.5V14.5M4.5 14.5H9.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M10.25 3.5a2.25 2.25 0 1 0 4.5 0a2.25 2.25 0 1 0 -4.5 0z" fill="url(#dot)"/></svg>)svg";

// Record video: a camera with a red record dot.
inline constexpr std::string_view kRecordVideo =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="dot" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#f46a63"/>)svg"
    R"svg(<stop offset="1" stop-color="#cf2f2f"/></linearGradient></defs>)svg"
    R"svg(<path d="M2.5 4.5h7a1 1 0 0 1 1 1v5a1 1 0 0 1 -1 1h-7a1 1 0 0 1 -1 -1v-5a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M10.5 7L14.5 4.5V11.5L10.5 9" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M4 8a2 2 0 1 0 4 0a2 2 0 1 0 -4 0z" fill="url(#dot)"/></svg>)svg";

// Play: a triangle pointing right.
inline constexpr std::string_view kPlay =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M5 3.5V12.5L12.5 8Z" fill="currentColor" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Pause: two bars.
inline constexpr std::string_view kPause =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M4.5 3.5H6.5V12.5H4.5zM9.5 3.5H11.5V12.5H9.5z" fill="currentColor" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Stop: a square.
inline constexpr std::string_view kStop =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M4.5 4.5H11.5V11.5H4.5z" fill="currentColor" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// ---------------------------------------------------------------------------------------------
// Ink and shapes
// ---------------------------------------------------------------------------------------------

// Select and type: a pointer beside a text cursor.
inline constexpr std::string_view kSelectType =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 1.5V11.5L4.75 9.5L6.25 12.75L7.75 12.05L6.25 8.9H9.25z" fill="currentColor")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M12.5 4.5V12.5M11 4.5H14M11 12.5H14" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(</svg>)svg";

// Pen: a pen writing down to the left.
inline constexpr std::string_view kPen =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="barrel" x1="0" y1="0" x2="0" y2="100%"><stop offset="0")svg"
    R"svg( stop-color="#62a8f0"/><stop offset="1" stop-color="#2a6cc4"/></linearGradient></defs>)svg"
    R"svg(<path d="M2.5 13.5L3.5 10L10.5 3L13 5.5L6 12.5Z" fill="url(#barrel)" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M9 4.5L11.5 7" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Eraser: a block with a pink rubber end.
inline constexpr std::string_view kEraser =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="rubber" x1="0" y1="0" x2="0" y2="100%"><stop offset="0")svg"
    R"svg( stop-color="#f9a3bf"/><stop offset="1" stop-color="#e25a86"/></linearGradient></defs>)svg"
    R"svg(<path d="M6.25 5.75L10.25 9.75L7 13H5L2.5 10.5Z" fill="url(#rubber)" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M6.25 5.75L9.5 2.5L13.5 6.5L10.25 9.75M7 13H13.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Lasso selection: a loop of rope with its tail.
inline constexpr std::string_view kLasso =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M8 2.5C11.6 2.5 14 4.3 14 6.5S11.3 10.5 8 10.5S2 8.7 2 6.5S4.4 2.5 8 2.5Z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M4.5 9.7C3.6 10.6 3.8 11.8 4.8 12.3S6.2 13.8 5.2 14.8" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Line shape.
inline constexpr std::string_view kShapeLine =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M3 13L13 3" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Arrow shape.
inline constexpr std::string_view kShapeArrow =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M3 13L13 3M7.5 3H13V8.5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Rectangle shape.
inline constexpr std::string_view kShapeRectangle =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 3.5H13.5V12.5H2.5z" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Ellipse shape.
inline constexpr std::string_view kShapeEllipse =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M14 8A6 4.5 0 1 1 2 8A6 4.5 0 1 1 14 8z" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// The shapes gallery: a square and a coloured circle.
inline constexpr std::string_view kShapes =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="disc" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#62a8f0"/>)svg"
    R"svg(<stop offset="1" stop-color="#2a6cc4"/></linearGradient></defs>)svg"
    R"svg(<path d="M2.5 6.5H9.5V13.5H2.5z" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M6.75 5.5a3.75 3.75 0 1 0 7.5 0a3.75 3.75 0 1 0 -7.5 0z" fill="url(#disc)")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// ---------------------------------------------------------------------------------------------
// Text formatting
// ---------------------------------------------------------------------------------------------

// Bold: a heavy capital B.
inline constexpr std::string_view kBold =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M4 2.5H8.75C11 2.5 12 3.6 12 5.25C12 6.4 11.4 7.2 10.5 7.6C11.8 8 12.5 9 12.5 10.4)svg"
    R"svg(C12.5 12.3 11.2 13.5 8.75 13.5H4ZM6.25 4.3H8.5C9.3 4.3 9.75 4.75 9.75 5.45C9.75 6.15 9.3 6.65 8.5 6.65)svg"
    R"svg(H6.25ZM6.25 8.4H8.7C9.7 8.4 10.2 8.95 10.2 10.05C10.2 11.15 9.7 11.7 8.7 11.7H6.25Z")svg"
    R"svg( fill="currentColor" fill-rule="evenodd"/></svg>)svg";

// Italic: a slanted capital I.
inline constexpr std::string_view kItalic =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M7 2.5H12.5V4.25H10.6L7.2 11.75H9V13.5H3.5V11.75H5.4L8.8 4.25H7Z" fill="currentColor"/></svg>)svg";

// Underline: a capital U over a rule.
inline constexpr std::string_view kUnderline =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M4.5 2.5V7.5a3.5 3.5 0 0 0 7 0V2.5" fill="none" stroke="currentColor" stroke-width="1.75"/>)svg"
    R"svg(<path d="M3 13H13V14.5H3z" fill="currentColor"/></svg>)svg";

// Strikethrough: a capital S struck through.
inline constexpr std::string_view kStrikethrough =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M11.5 4.25C11 3.2 9.8 2.5 8 2.5C5.8 2.5 4.5 3.6 4.5 5.1C4.5 8.2 11.75 7 11.75 10.6)svg"
    R"svg(C11.75 12.4 10.2 13.5 8 13.5C6 13.5 4.7 12.7 4.2 11.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.5"/>)svg"
    R"svg(<path d="M2 8H14" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Subscript: x with a lowered 2.
inline constexpr std::string_view kSubscript =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 3.5L8.5 10.5M8.5 3.5L2.5 10.5" fill="none" stroke="currentColor" stroke-width="1.5"/>)svg"
    R"svg(<path d="M10.25 11.25C10.4 10.5 11 10 11.9 10C12.9 10 13.5 10.6 13.5 11.4C13.5 12.6 11.9 13.3 10.25 15)svg"
    R"svg(H13.75" fill="none" stroke="#3b8de6" stroke-width="1.1"/></svg>)svg";

// Superscript: x with a raised 2.
inline constexpr std::string_view kSuperscript =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 5.5L8.5 12.5M8.5 5.5L2.5 12.5" fill="none" stroke="currentColor" stroke-width="1.5"/>)svg"
    R"svg(<path d="M10.25 2.25C10.4 1.5 11 1 11.9 1C12.9 1 13.5 1.6 13.5 2.4C13.5 3.6 11.9 4.3 10.25 6H13.75")svg"
    R"svg( fill="none" stroke="#3b8de6" stroke-width="1.1"/></svg>)svg";

// Highlight: a marker over a yellow stroke.
inline constexpr std::string_view kHighlight =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="ink" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#fff06a"/>)svg"
    R"svg(<stop offset="1" stop-color="#f6c915"/></linearGradient></defs>)svg"
    R"svg(<path d="M1.5 13H14.5V15.5H1.5z" fill="url(#ink)"/>)svg"
    R"svg(<path d="M10 1.5L14 5.5L9 10.5L5 6.5Z" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M5 6.5L9 10.5L7 12.5H4L3.5 12V8Z" fill="url(#ink)" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(</svg>)svg";

// Font colour: a capital A over a red bar.
inline constexpr std::string_view kFontColor =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="bar" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#f46a63"/>)svg"
    R"svg(<stop offset="1" stop-color="#cf2f2f"/></linearGradient></defs>)svg"
    R"svg(<path d="M3.5 11L8 2L12.5 11M5 8H11" fill="none" stroke="currentColor" stroke-width="1.5"/>)svg"
    R"svg(<path d="M2 12.5H14V15H2z" fill="url(#bar)"/></svg>)svg";

// Text effects: a capital A with a gradient face.
inline constexpr std::string_view kTextEffects =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="glyph" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#7fb2ff"/>)svg"
    R"svg(<stop offset="1" stop-color="#8a3fd1"/></linearGradient></defs>)svg"
    R"svg(<path d="M6.6 2.5H9.4L13.5 13.5H11L10.05 10.8H5.95L5 13.5H2.5ZM6.6 8.8H9.4L8 4.8Z" fill="url(#glyph)")svg"
    R"svg( stroke="currentColor" stroke-width="0.75" fill-rule="evenodd"/></svg>)svg";

// Styles: a capital and a small letter.
inline constexpr std::string_view kStyles =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M1.5 13L5 3L8.5 13M2.75 9.5H7.25" fill="none" stroke="currentColor" stroke-width="1.4"/>)svg"
    R"svg(<path d="M10 8.2C10.3 7.5 11 7 11.9 7C13.1 7 13.8 7.6 13.8 8.8V13M13.8 10.2C13.3 9.9 12.6 9.8 12 9.8)svg"
    R"svg(C10.7 9.8 9.8 10.5 9.8 11.5C9.8 12.4 10.5 13 11.5 13C12.6 13 13.4 12.3 13.8 11.5" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Bulleted list: dots before lines.
inline constexpr std::string_view kBullets =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M1.75 3.5a1.25 1.25 0 1 0 2.5 0a1.25 1.25 0 1 0 -2.5 0zM1.75 7.5a1.25 1.25 0 1 0 2.5 0)svg"
    R"svg(a1.25 1.25 0 1 0 -2.5 0zM1.75 11.5a1.25 1.25 0 1 0 2.5 0a1.25 1.25 0 1 0 -2.5 0z" fill="currentColor"/>)svg"
    R"svg(<path d="M6.5 3.5H13.5M6.5 7.5H13.5M6.5 11.5H13.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Numbered list: 1, 2, 3 before lines.
inline constexpr std::string_view kNumbering =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 2.75L3.5 2V5.5M2 6.9C2.2 6.4 2.6 6.1 3.1 6.1C3.7 6.1 4.2 6.5 4.2 7.1C4.2 7.9 3 8.4 2 9.5)svg"
    R"svg(H4.5M2 10.4C2.3 10.2 2.7 10.1 3.1 10.1C3.8 10.1 4.3 10.5 4.3 11C4.3 11.5 3.8 11.7 3.2 11.7)svg"
    R"svg(C3.9 11.7 4.4 12 4.4 12.5C4.4 13 3.9 13.4 3.1 13.4C2.6 13.4 2.2 13.3 1.9 13.1" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1"/>)svg"
    R"svg(<path d="M6.5 3.5H13.5M6.5 7.5H13.5M6.5 11.5H13.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Align left.
inline constexpr std::string_view kAlignLeft =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 3.5H13.5M2.5 6.5H9.5M2.5 9.5H13.5M2.5 12.5H9.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Align centre.
inline constexpr std::string_view kAlignCenter =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 3.5H13.5M4.5 6.5H11.5M2.5 9.5H13.5M4.5 12.5H11.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Align right.
inline constexpr std::string_view kAlignRight =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 3.5H13.5M6.5 6.5H13.5M2.5 9.5H13.5M6.5 12.5H13.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// Increase indent: lines pushed right by an arrow.
inline constexpr std::string_view kIndent =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 3.5H13.5M7.5 6.5H13.5M7.5 9.5H13.5M2.5 12.5H13.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M2.5 5.5L5 8L2.5 10.5Z" fill="currentColor" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Decrease indent: lines pulled left by an arrow.
inline constexpr std::string_view kOutdent =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 3.5H13.5M7.5 6.5H13.5M7.5 9.5H13.5M2.5 12.5H13.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M5 5.5L2.5 8L5 10.5Z" fill="currentColor" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Find tags: a tag and a magnifying glass.
inline constexpr std::string_view kFindTags =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="tag" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#ffd457"/>)svg"
    R"svg(<stop offset="1" stop-color="#f29a0c"/></linearGradient></defs>)svg"
    R"svg(<path d="M3.5 2.5H7L11 6.5L6.5 11L2.5 7V3.5a1 1 0 0 1 1 -1z" fill="url(#tag)" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M4 4.9a0.9 0.9 0 1 0 1.8 0a0.9 0.9 0 1 0 -1.8 0z" fill="currentColor"/>)svg"
    R"svg(<path d="M8.75 11.25a2.5 2.5 0 1 0 5 0a2.5 2.5 0 1 0 -5 0z" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M13.1 13.1L14.75 14.75" fill="none" stroke="currentColor" stroke-width="1.75"/></svg>)svg";

// ---------------------------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------------------------

// A menu of more commands: three lines.
inline constexpr std::string_view kMenu =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 3.5H13.5M2.5 7.5H13.5M2.5 11.5H13.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// A row that opens a submenu: a small right chevron.
inline constexpr std::string_view kSubmenuArrow =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M6.5 4.5L10 8L6.5 11.5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// A button that opens a list: a small down chevron.
inline constexpr std::string_view kDropdownArrow =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M5 6.5L8 9.5L11 6.5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// ---------------------------------------------------------------------------------------------
// Notebooks and files
// ---------------------------------------------------------------------------------------------

// The list of notebooks: a notebook in front of another.
inline constexpr std::string_view kNotebookList =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="cover" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#a27be3"/>)svg"
    R"svg(<stop offset="1" stop-color="#6437b0"/></linearGradient></defs>)svg"
    R"svg(<path d="M6.5 3.5V2.5a1 1 0 0 1 1 -1H13.5a1 1 0 0 1 1 1V11.5a1 1 0 0 1 -1 1H11.5" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path class="accent" d="M3.5 3.5h7a1 1 0 0 1 1 1v9a1 1 0 0 1 -1 1h-7a1 1 0 0 1 -1 -1v-9a1 1 0 0 1 1 -1)svg"
    R"svg(z" fill="url(#cover)" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M5.75 5.5H9.25V7.5H5.75z" fill="#ffffff" fill-opacity="0.85"/>)svg"
    R"svg(<path d="M1.5 6.5H3.5M1.5 9H3.5M1.5 11.5H3.5" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(</svg>)svg";

// A notebook: a cover with a label and the rings of its spine.
inline constexpr std::string_view kNotebook =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="cover" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#a27be3"/>)svg"
    R"svg(<stop offset="1" stop-color="#6437b0"/></linearGradient></defs>)svg"
    R"svg(<path class="accent" d="M4.5 1.5h8a1 1 0 0 1 1 1v11a1 1 0 0 1 -1 1h-8a1 1 0 0 1 -1 -1v-11a1 1 0 0 1 1 -1z")svg"
    R"svg( fill="url(#cover)" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M7 4H11V6H7z" fill="#ffffff" fill-opacity="0.85"/>)svg"
    R"svg(<path d="M2 4.5H4.5M2 8H4.5M2 11.5H4.5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// A section group: a closed folder.
inline constexpr std::string_view kSectionGroup =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="back" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#ffdc85"/>)svg"
    R"svg(<stop offset="1" stop-color="#f0b23e"/></linearGradient></defs>)svg"
    R"svg(<path d="M1.5 3.5a1 1 0 0 1 1 -1H6L7.5 4H13.5a1 1 0 0 1 1 1V12.5a1 1 0 0 1 -1 1H2.5a1 1 0 0 1 -1 -1Z")svg"
    R"svg( fill="url(#back)" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M1.5 6.5H14.5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Still downloading: a cloud with an arrow pointing down.
inline constexpr std::string_view kDownloading =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M5 11.5H4.5a2.5 2.5 0 0 1 -0.3 -4.98a3.9 3.9 0 0 1 7.5 -0.5a2.5 2.5 0 0 1 0.3 5.48H11" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M8 7.5V13.5M5.5 11L8 13.5L10.5 11" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// New notebook: a notebook with a plus.
inline constexpr std::string_view kNewNotebook =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="cover" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#a27be3"/>)svg"
    R"svg(<stop offset="1" stop-color="#6437b0"/></linearGradient><linearGradient)svg"
    R"svg( id="badge" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#54c270"/><stop offset="1")svg"
    R"svg( stop-color="#218a3e"/></linearGradient></defs>)svg"
    R"svg(<path class="accent" d="M4.5 1.5h7a1 1 0 0 1 1 1v11a1 1 0 0 1 -1 1h-7a1 1 0 0 1 -1 -1v-11)svg"
    R"svg(a1 1 0 0 1 1 -1z" fill="url(#cover)" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M6.75 3.5H10.25V5.5H6.75z" fill="#ffffff" fill-opacity="0.85"/>)svg"
    R"svg(<path d="M2.5 4.5H4.5M2.5 8H4.5M2.5 11.5H4.5" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M8.5 12a3.5 3.5 0 1 0 7 0a3.5 3.5 0 1 0 -7 0z" fill="url(#badge)"/>)svg"
    R"svg(<path d="M10.25 12H13.75M12 10.25V13.75" fill="none" stroke="#ffffff" stroke-width="1.25"/></svg>)svg";

// New page: a page with a plus.
inline constexpr std::string_view kNewPage =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="badge" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#54c270"/>)svg"
    R"svg(<stop offset="1" stop-color="#218a3e"/></linearGradient></defs>)svg"
    R"svg(<path d="M4.5 1.5H9.5L12.5 4.5V13.5a1 1 0 0 1 -1 1H4.5a1 1 0 0 1 -1 -1V2.5a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M9.5 1.5V4.5H12.5" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M8.5 12a3.5 3.5 0 1 0 7 0a3.5 3.5 0 1 0 -7 0z" fill="url(#badge)"/>)svg"
    R"svg(<path d="M10.25 12H13.75M12 10.25V13.75" fill="none" stroke="#ffffff" stroke-width="1.25"/></svg>)svg";

// Open: an opened folder.
inline constexpr std::string_view kOpen =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="back" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#f2c45e"/>)svg"
    R"svg(<stop offset="1" stop-color="#d99a2b"/></linearGradient><linearGradient)svg"
    R"svg( id="front" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#ffdc85"/><stop offset="1")svg"
    R"svg( stop-color="#f0b23e"/></linearGradient></defs>)svg"
    R"svg(<path d="M1.5 3.5a1 1 0 0 1 1 -1H6L7.5 4H12.5a1 1 0 0 1 1 1V12.5H2.5a1 1 0 0 1 -1 -1Z")svg"
    R"svg( fill="url(#back)" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M2.5 12.5L4.5 7.5H15L13.5 12.5Z" fill="url(#front)" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/></svg>)svg";

// A server: two stacked units with lights.
inline constexpr std::string_view kServer =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M3.5 2.5h9a1 1 0 0 1 1 1v2a1 1 0 0 1 -1 1h-9a1 1 0 0 1 -1 -1v-2a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M3.5 9.5h9a1 1 0 0 1 1 1v2a1 1 0 0 1 -1 1h-9a1 1 0 0 1 -1 -1v-2a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M8.5 4.5H11.5M8.5 11.5H11.5" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M4 4.5a1 1 0 1 0 2 0a1 1 0 1 0 -2 0zM4 11.5a1 1 0 1 0 2 0a1 1 0 1 0 -2 0z" fill="#35c25a"/>)svg"
    R"svg(</svg>)svg";

// Install: an arrow down into a tray.
inline constexpr std::string_view kInstall =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 10.5V12.5a1 1 0 0 0 1 1H11.5a1 1 0 0 0 1 -1V10.5" fill="none" stroke="currentColor")svg"
    R"svg( stroke-width="1.25"/>)svg"
    R"svg(<path d="M7.5 2V10M4.5 7L7.5 10L10.5 7" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// A locked section: a padlock with a golden body.
inline constexpr std::string_view kLock =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="body" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#f8d46a"/>)svg"
    R"svg(<stop offset="1" stop-color="#d6951c"/></linearGradient></defs>)svg"
    R"svg(<path d="M5.5 7V5a2.5 2.5 0 0 1 5 0V7" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M4.5 7h7a1 1 0 0 1 1 1v5.5a1 1 0 0 1 -1 1h-7a1 1 0 0 1 -1 -1v-5.5a1 1 0 0 1 1 -1z")svg"
    R"svg( fill="url(#body)" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M8 9.25a1.1 1.1 0 0 1 0.6 2.05V12.5H7.4V11.3A1.1 1.1 0 0 1 8 9.25z" fill="#5c3d00"/></svg>)svg";

// A warning: an amber triangle with a dark exclamation mark.
inline constexpr std::string_view kWarning =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<defs><linearGradient id="amber" x1="0" y1="0" x2="0" y2="100%"><stop offset="0" stop-color="#ffd457"/>)svg"
    R"svg(<stop offset="1" stop-color="#f29a0c"/></linearGradient></defs>)svg"
    R"svg(<path d="M8 2L14.5 13.5H1.5Z" fill="url(#amber)" stroke="#c27a00" stroke-width="1.25"/>)svg"
    R"svg(<path d="M8 5.75V9.25" fill="none" stroke="#3b2600" stroke-width="1.75"/>)svg"
    R"svg(<path d="M7 11.5a1 1 0 1 0 2 0a1 1 0 1 0 -2 0z" fill="#3b2600"/></svg>)svg";

// ---------------------------------------------------------------------------------------------
// Page and window
// ---------------------------------------------------------------------------------------------

// The page list is shown: a window with its side panel filled.
inline constexpr std::string_view kPageListShown =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M10.5 2.5H13.5a1 1 0 0 1 1 1V12.5a1 1 0 0 1 -1 1H10.5Z" fill="currentColor"/>)svg"
    R"svg(<path d="M2.5 2.5h11a1 1 0 0 1 1 1v9a1 1 0 0 1 -1 1h-11a1 1 0 0 1 -1 -1v-9a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M10.5 2.5V13.5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// The page list is hidden: the side panel only outlined.
inline constexpr std::string_view kPageListHidden =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M2.5 2.5h11a1 1 0 0 1 1 1v9a1 1 0 0 1 -1 1h-11a1 1 0 0 1 -1 -1v-9a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M10.5 2.5V13.5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Minimize the window.
inline constexpr std::string_view kMinimize =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M4 8H12" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Maximize the window.
inline constexpr std::string_view kMaximize =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M5.5 4.5h5a1 1 0 0 1 1 1v5a1 1 0 0 1 -1 1h-5a1 1 0 0 1 -1 -1v-5a1 1 0 0 1 1 -1z" fill="none")svg"
    R"svg( stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Restore the window from maximized: a square with a second one behind it.
inline constexpr std::string_view kRestore =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M4.5 6.5H9.5V11.5H4.5Z" fill="none" stroke="currentColor" stroke-width="1.25"/>)svg"
    R"svg(<path d="M6.5 4.5H11.5V9.5" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

// Close.
inline constexpr std::string_view kClose =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)svg"
    R"svg(<path d="M4 4L12 12M12 4L4 12" fill="none" stroke="currentColor" stroke-width="1.25"/></svg>)svg";

}  // namespace draw::icons
