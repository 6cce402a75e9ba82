// Character formatting of stored rich text. A rich text keeps its formatting as runs, each naming a
// paragraph style object (JCID 0x0012004D) that holds the run's character properties:
//   Bold 0x08001C04, Italic 0x08001C05, Underline 0x08001C06, Strike 0x08001C07, Superscript 0x08001C08,
//   Subscript 0x08001C09, Hidden 0x08001E16, Hyperlink 0x08001E14, HyperlinkLabel 0x08001E19, Math
//   0x08003401 (Booleans, the value in bit 31); Font 0x1C001C0A (UTF-16LE, one zero unit); FontSize
//   0x10001C0B (u16 half points); Color 0x14001C0C and Highlight 0x14001C0D (red, green, blue, 0; none is
//   00 00 00 FF); Language 0x14001C3B (u32).
// format_text splits the runs at the range's ends, gives each run inside the range a style with the
// changes (a new object, or its old one when nothing changed), and rewrites the text's run ends
// (0x1C001E12) and run styles (0x24001E13). Runs that had one style and lie on the same side of the range
// share one result; neighbouring runs are never merged.
#pragma once

#include <cstdint>
#include <span>

#include "onestore/edit/edit.hpp"
#include "onestore/page/op/edit.hpp"

namespace onestore {

// Sets the attributes of `set` and then removes those of `clear` (clearing wins) over the units `start`
// to `end` of `target`. `override_fields` lets the range hold equations, embedded objects and U+FFFC (the
// clearing a paragraph style does). Changes: the new style objects ({a fresh random GUID, 1} each), the
// text, and every object above it stamped with the edit time; none when every run keeps its style.
// Failures at 0: "Select a text range and at least one formatting attribute", "Font names must be
// nonempty and contain no NUL", "Font size must be 6 to 130 points in half-point increments",
// "Equations are written through the page model", "Specify each formatting attribute once", "Text cannot
// be both superscript and subscript", "Select a rich-text object", "Generated title fields cannot be
// formatted as ordinary text", "The format range splits a surrogate pair or exceeds the text", "Select
// characters, or an empty paragraph's insertion style", "This format range contains a field or embedded
// data", "This text object contains associated run objects", "Formatting boundaries cannot split
// preserved run data", "Missing text style" (a run naming a style the revision does not store); and those
// of editable_page_of, decode_rich_text, edit_time_now, the property editing, random_guid and
// update_object_properties.
Result<ObjectChanges> format_text(const WorkingRevision& revision, const ExGuid& target, std::uint32_t start,
                                  std::uint32_t end, std::span<const FormatValue> set,
                                  std::span<const FormatAttribute> clear, bool override_fields);

}  // namespace onestore
