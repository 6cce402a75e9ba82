// Changed levels, styles, lists, recording links and paragraph formats as operations.
//
// Each phase walks the paragraphs of the page after the edit (those outside settled outlines) and compares
// each with the paragraph of the same identity on the working page, found through the lowering's resolver,
// whose places outlive the phase. New paragraphs arrive from the structural phase as bare copies and get
// their properties here like any kept paragraph.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

// The working page's paragraphs by identity, each the first of its identity in document order (the one
// find_paragraph finds). It points into the page: built once per phase, it stays valid while the phase
// pushes operations that change paragraphs where they stand (levels, styles, lists, recording links,
// paragraph formats, tags, collapse states), never across one that moves or removes paragraphs.
Result<void> lower_paragraph_levels(LoweringContext& context, const IndexedPage& after);
Result<void> lower_paragraph_styles(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                    const IndexedPage& after);
Result<void> lower_paragraph_lists(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                   const IndexedPage& after);
Result<void> lower_paragraph_media(LoweringContext& context, const IndexedPage& after);
Result<void> lower_paragraph_formats(LoweringContext& context, const IndexedPage& after);

// The paragraph-level attributes a text takes on when it becomes `target`, as the Paragraph operation that
// sets them (its paragraph left unset): each field present changes, to its value. An attribute changes
// only when every run of the target agrees on it (no value counting as 0, false or 0.0) and some run of
// the current text differs; the language only when the target's runs all name the same one, so a language
// is never removed this way. Attributes the target's runs disagree on are left to the per-run formatting.
page_op::Paragraph paragraph_format_change(const Paragraph& current, const Paragraph& target);
// Whether the operation sets any attribute.
bool sets_paragraph_format(const page_op::Paragraph& change);

}  // namespace onestore
