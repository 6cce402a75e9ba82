// Template art made away from the UI thread: the pictures of page template designs are drawn and
// encoded by a job of their own, then put on the page by a completion, but only on the page that was
// shown when the job started; the user may have moved on meanwhile.
//
// Two uses: a template applied to the page (its pictures in place of the background, the page's colour
// and rule lines given up for the template's), and art placed as the page's background, keeping the
// page's colour and rule lines.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/state/page_state.hpp"
#include "quillmere/app/state/user_event.hpp"

namespace quillmere {

using TemplateArtResult = std::expected<std::vector<onestore::Image>, std::string>;

enum class TemplateArtUse : std::uint8_t { Apply, Place };

// Every design's pictures in order; the first design that fails ends it with that failure's text.
[[nodiscard]] TemplateArtResult make_template_art(std::span<const canvas::TemplateDesign> designs);

// The art made for the design of `page` put to its use, only while that page is still the one shown.
// `design` names the template applied, whose own content (the meeting notes') follows its art.
[[nodiscard]] user_event::JobDone template_art_completion(onestore::ExGuid page, TemplateArtUse use,
                                                          TemplateArtResult art, std::string design = {});

// Starts the job for the shown page: "No section is open" without a section, "No page is open" without
// a page. The completion comes back through the state's proxy.
[[nodiscard]] std::expected<void, std::string> start_template_art_job(AppState& state,
                                                                      std::vector<canvas::TemplateDesign> designs,
                                                                      TemplateArtUse use);

// The completions' work on the shown page. A failure to make the art answers its text. Applying saves
// the page's pending change first ("No section is open" when none is open by then), and then the content
// the template `design` brings of its own, as the section stores the page after its art.
[[nodiscard]] std::expected<void, std::string> apply_template_art(AppState& state, TemplateArtResult art,
                                                                  std::string_view design = {});
[[nodiscard]] std::expected<void, std::string> place_template_art(AppState& state, TemplateArtResult art);

inline constexpr const char* kTemplateNotAvailable = "That template is not available";

// Puts the chosen page colour on the page as one edit; a chosen design's art is made by a job whose
// completion applies it to the page, when the page is still shown (below). The other choices
// do nothing.
[[nodiscard]] std::expected<void, std::string> apply_template_choice(AppState& state, const TemplateChoice& choice);

}  // namespace quillmere
