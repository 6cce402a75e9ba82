// The paragraphs of a shown page that are new or changed since an earlier state of it, marked with a
// light green tint for the outline drawing. A paragraph counts as unchanged only when the earlier state
// holds a paragraph of the same identity with the same plain text, byte for byte: a moved paragraph is
// unchanged, one whose formatting alone changed too, and one whose text came back under a new identity
// is new.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// The tint of a changed paragraph (a COLORREF, the same in either byte order).
inline constexpr std::uint32_t kChangedParagraphTint = 0xD6FFD6;

// The tint of a paragraph that holds a change synchronization could not merge: a light red.
inline constexpr std::uint32_t kConflictParagraphTint = 0xCCCCFF;

// Every text paragraph of the page's outlines, the title's included and those of table cells at any
// depth, with its identity and plain text, in outline then walk order.
std::vector<std::pair<ExGuid, std::string>> paragraph_text_entries(const PageEditor& editor);

// Marks the paragraphs of `shown` that `earlier` does not hold unchanged; without an earlier state every
// text paragraph. The earlier page is only read, and nothing of `shown` but its tints changes.
void highlight_page_changes(PageEditor& shown, const PageEditor* earlier);

// Marks the paragraphs named, by their own identity or their text object's, with `tint` in every
// outline of the page.
void tint_page_paragraphs(PageEditor& shown, std::span<const ExGuid> identities, std::uint32_t tint);

}  // namespace canvas
