// Paragraph formats of a rich text (alignment, direction, spacing and language) and the paragraph style a
// rich text refers to: the values written, the style objects made from a style definition, and styles
// put on, moved between and read from the stored objects.
//
// Paragraph properties of a rich text, each written only when its field is given, in this order:
//   0x0C003477  alignment, 1 byte: 0 left, 1 center, 2 right
//   0x08003476  right-to-left, a Boolean (the value in bit 31)
//   0x1400342E  space before, 0x1400342F space after, 0x14003430 exact line spacing: 32-bit floats in
//               half inches (points / 36, in single precision), accepted from 0 to 27777.777 (1,000,000
//               points) and finite
//   0x14001C3B  language identifier, u32
// Layout alignment of a rich text, 0x14001C3E (in its parent) and 0x14001C84 (itself), u32 each: bits 0
// to 2 hold the horizontal alignment, 1 left, 2 center, 3 right (the paragraph alignment plus one); the
// other bits are other layout settings and are kept. A paragraph alignment written brings both along.
//
// A paragraph style object (JCID 0x0012004D) made from a style definition holds, in this order: the next
// style's name 0x1C00348A (UTF-16LE, no terminator) when given, the definition's character attributes
// (encode_character_format), the style's name 0x1C00345A when given, then the alignment and the three
// spacings of its format as above but without range checks. A rich text names its style in 0x2000342C,
// one reference.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "onestore/document/definition.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/section/section.hpp"

namespace onestore {

// A rich text and those of its alignment and spacing properties (0x0C003477, 0x1400342E, 0x1400342F,
// 0x14003430, in that order) that it stores with its style's very value, so that a style change can take
// them out with the style.
struct StyledParagraphProperties {
  ExGuid object;
  std::vector<std::uint32_t> ids;
  friend bool operator==(const StyledParagraphProperties&, const StyledParagraphProperties&) = default;
};

// The given fields of `fields` (its paragraph is not looked at) as property values, in the order above;
// none given, none returned. Failures at 0, with nothing returned: "Paragraph alignment must be left,
// center or right" (above 2), "Paragraph spacing is outside the document range".
Result<std::vector<PropertyUpdate>> encode_paragraph_format(const page_op::Paragraph& fields);

// Writes paragraph property values into a rich text of an editable page, its layout alignment kept in
// step with an alignment among them, and stamps it and everything above it. The failures of
// editable_page_of and of the edit stamp, "Object does not contain editable properties", "Invalid
// paragraph layout alignment" (a stored layout alignment that is not four bytes), the property editors'.
Result<ObjectChanges> write_paragraph_format(const WorkingRevision& working, const ExGuid& text,
                                             std::span<const PropertyUpdate> values);

// The property values of the style object of a paragraph style definition. "A paragraph style must be a
// style definition" for a definition of another kind.
Result<std::vector<PropertyUpdate>> encode_style_definition(const Definition& definition);

// Points a rich text at `style`, first making the style object from `definition` when the page does not
// store it; a stored style is used as it stands. No stamps. "A paragraph references a missing style
// definition" (no definition for a style to make), "A paragraph style must be a style definition" (a
// definition of another kind, or a stored object that is not a style), and the editors' failures.
Result<ObjectChanges> set_paragraph_style(const WorkingRevision& working, const ExGuid& text, const ExGuid& style,
                                          const Definition* definition);

// Moves every rich text of style `from` to style `into` (made from `definition` when not stored), taking
// out of each the properties `kept` records for it. Nothing when no rich text uses `from`.
Result<ObjectChanges> restyle_paragraphs(const WorkingRevision& working, const ExGuid& from, const ExGuid& into,
                                         const Definition& definition,
                                         std::span<const StyledParagraphProperties> kept);

// The root properties of a property set, by identifier (bit 31 ignored); the values view `bytes`. The
// parser's failures.
Result<std::map<std::uint32_t, PropertyEntry>> root_properties(ByteView bytes);

// The root properties of a stored style, by identifier (bit 31 ignored), as they lie in the stored set:
// the values view the working revision. "A paragraph references a missing style definition" for a style
// the page does not store (a dangling reference of a damaged section), "A style holds no properties" for
// one without an editable property set, and the parser's failures.
Result<std::map<std::uint32_t, PropertyEntry>> style_properties(const std::map<ExGuid, StoredObject>& objects,
                                                                const ExGuid& style);

// Writes paragraph property values into a rich text and applies the changes.
OpResult apply_paragraph_op(const PageOpContext& context, const ExGuid& text, std::span<const PropertyUpdate> values);

// A Paragraph operation: the given fields into the rich text of the paragraph; none given, nothing written.
OpResult apply_paragraph_format(const PageOpContext& context, const page_op::Paragraph& op);

}  // namespace onestore
