// Note tags as laid out with their paragraphs: the spoken description of a paragraph's tags (the page's
// accessibility tree gives one to each tagged paragraph), the names of the 143 icon shapes it falls back
// on, and the searches for the to-do check box and the mail-task icon under a point. The records, the
// built-in list and the stored definitions are canvas/document/note_tags.hpp.
//
// A laid-out tag (`TagIcon`) has its x in the outline's coordinates and its y from its paragraph's top;
// `own_shape` marks a mail task, `ticked` a completed tag, `dimmed` a disabled one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/document/note_tags.hpp"
#include "canvas/outline/paragraph.hpp"
#include "canvas/outline/queries.hpp"
#include "draw/model/geometry.hpp"

namespace canvas {

// The name of an icon shape, 1 to 143; none for any other code.
std::optional<std::string_view> note_tag_shape_name(std::uint16_t shape);

// One text per tag, in order: its name (the label; else "Mail task" for a mail task, the shape's name,
// or "Tag"), then ", completed" or, for an unfinished check box, ", incomplete" (a mail task has no
// status), then ", disabled" for a disabled tag.
std::vector<std::string> describe_tags(std::span<const TagIcon> tags);

// The first to-do check box, paragraphs and their tags in order, whose square (where it is drawn, the
// tag column's width left of its laid-out place) holds the page point, the outline at `origin`: the tag,
// its paragraph, its x and its top within the outline.
std::optional<CheckboxHit> check_box_at(const OutlineLayout& layout, draw::Point origin, draw::Point point);
// The window rectangle (page point × zoom + scroll) of the first mail-task icon whose square holds the
// page point, whatever its shape.
std::optional<draw::Rectangle> mail_task_at(std::span<const ParagraphLayout> paragraphs, draw::Point origin,
                                            draw::Point point, float zoom, draw::Point scroll);

}  // namespace canvas
