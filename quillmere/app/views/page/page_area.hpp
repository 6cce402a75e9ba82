// The page area: the root-level node "page" where the canvas is drawn, and everything the body does
// with it each frame: the template offer of a blank page, the page's scroll bars, the note of a mail
// task under the pointer, the canvas's window focus, the recording card, and the node's input handed
// to the canvas (positions made page-relative and scaled to pixels; a read-only page takes only the
// keys that move about).
//
// Every canvas call's outcome is recorded in the state (record_outcome); nothing here acts behind the
// frame's back.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/frame_palette.hpp"
#include "quillmere/app/state/ids.hpp"

namespace quillmere {

inline constexpr std::string_view kTextMenuKey = "text-menu";
inline constexpr ui::Rgba kPageScrollBarColour{0.18f, 0.18f, 0.18f, 0.45f};

// Declares "page" under the current parent (the page column) and does the page's work of the frame.
// A failure (the format painter's, the recording's) ends the page's work and is the frame's.
[[nodiscard]] std::expected<void, std::string> build_page_area(AppState& state, const FramePalette& palette);

// The shown page is an earlier version, a conflict page or lies in the recycle bin; false with no section.
bool page_is_read_only(const AppState& state);
// The keys a read-only page still takes: those that move about the page.
bool moves_about(const draw::UiKey& key);

// The node's input of this frame handed to the canvas; `origin` is the page's top-left in points.
[[nodiscard]] std::expected<void, std::string> route_page_input(AppState& state, const ui::UiResponse& response,
                                                                ui::Point origin, bool read_only);

// What a choice of the template offer does in a mode: the next mode, whether the page's offer is
// dismissed, and whether the choice goes onto the page.
struct TemplateOfferStep {
  TemplateMode mode = TemplateMode::Band;
  bool dismiss = false;
  bool apply = false;
  friend bool operator==(const TemplateOfferStep&, const TemplateOfferStep&) = default;
};
TemplateOfferStep template_offer_step(TemplateMode mode, const TemplateChoice& choice);

// Where the blank-page offer hangs: a point in page units below the page's one blank outline; none
// when the page has text or the offer has no place.
std::optional<draw::Point> blank_page_anchor(const canvas::PageCanvas& canvas);

}  // namespace quillmere
