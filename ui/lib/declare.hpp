// Node declaration: a style becomes a node of this frame's list, hooked under its parent and pushed on
// the parent stack; texts are shaped here, so the caller's strings need only outlive the call.
#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include "ui/lib/context.hpp"

namespace ui {

// Declares the node and pushes it; the caller declares its children and pops it. Floating nodes hang
// under the root wherever they are declared.
Id ui_add_node(UiContext& ctx, Id id, const NodeStyle& style);

// The opening progress (0..1) of the popup `id` for a node of `placement`; absent when it is not open.
std::optional<float> ui_popup_progress(UiContext& ctx, Id id, const Placement& placement);

struct TextExtent {
  float width = 0;
  float height = 0;
};
// The size of `text` at the theme's text size in the default face.
TextExtent ui_text_width(UiContext& ctx, std::string_view text);

// How long `id` has been continuously active (zero when it is not, or has just become so).
Duration ui_active_time(UiContext& ctx, Id id, bool active);

// The opening progress of a popup opened at `opened_at`, by its placement kind and the popup style's
// animation (Modal and Centered 0.24 s and others 0.16 s, both eased out cubically; mode 2 linear over
// its own duration; mode 1 at once); `running` tells whether it is still opening. Absent for an
// animation mode that has no opening effect.
struct OpeningProgress {
  float value = 1;
  bool running = false;
};
std::optional<OpeningProgress> popup_opening(Instant opened_at, Instant now, std::int32_t kind,
                                             const PopupStyle& style);

}  // namespace ui
