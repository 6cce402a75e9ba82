// The builders of the structural edits of text: a text range replaced by paragraphs of text (typing,
// pasting, deleting, line breaks), two paragraphs joined, the indentation of selected paragraphs changed.
// Builders only read the document; they return a splice for the caller to validate and apply.
//
// Rules on positions the builders add to those of the document:
//   - a position strictly inside hidden text (the characters on both sides in hidden runs) is refused
//     when a range crosses structure;
//   - a paragraph is not split where it would split a hyperlink (splits_hyperlink);
//   - a change between two positions does not cut an object placeholder (U+FFFC) or an equation
//     (U+FDD0 opens and U+FDEF closes one inside math runs) (range_cuts_object).
// Every refusal is UnsupportedContent, InvalidRange or InvalidStructure, and nothing changes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "canvas/document/document.hpp"

namespace canvas {

// What a builder that may find nothing to do returns: a splice, or nothing (std::nullopt).
using MaybeSplice = std::optional<DocumentSplice>;

// The range replaced by the texts (at least one): the first continues the paragraph where the range
// starts, each further one becomes a paragraph of its own, and the text after the range's end continues
// the last. A range within one list takes the plain path; one that crosses containers or a table is cut
// from a temporary document and then takes the plain path there. `start_style` is the style format of
// the paragraph where the range starts: the rest of another paragraph joined onto it takes joined_runs.
EditResult<DocumentSplice> replace_in_document(const OutlineDocument& document, const TextRange& range,
                                               std::vector<FormattedText> texts, const Format& start_style);

// The runs of a paragraph's text as they continue another paragraph whose style format is `style`, the
// store's join rule: what the style sets is undone (its flags false, its colours automatic), so the
// joined text looks as it did under its own paragraph; alignment left, no spacing of their own.
FormattedText joined_runs(const FormattedText& rest, const Format& style);

// The second leaf's text appended to the first's, when the second directly follows it in its list (or,
// for a collapsed first, follows its hidden subtree) and no object placeholder or equation is cut.
// `style` is the first paragraph's style format: the appended runs are joined_runs.
EditResult<MaybeSplice> join_paragraphs(const OutlineDocument& document, std::uint64_t first,
                                        std::uint64_t second, const Format& style);

// Positions start..end (end exclusive) of a container's list one level deeper or shallower, with their
// subtrees; nothing to do when no selected root moves.
MaybeSplice change_indentation(std::span<const PageParagraph> paragraphs, const Container& container,
                               std::uint64_t start, std::uint64_t end, bool deeper);

// The position just after the last descendant of paragraph `position` (inside the list).
std::uint64_t subtree_end(std::span<const PageParagraph> paragraphs, std::uint64_t position);
// The position of the paragraph's previous sibling, skipping `excluded` identities; none when it has none.
std::optional<std::uint64_t> previous_sibling(std::span<const PageParagraph> paragraphs, std::uint64_t position,
                                              const std::set<ExGuid>& excluded);

EditResult<bool> splits_hyperlink(const FormattedText& text, std::uint32_t offset);
EditResult<bool> range_cuts_object(const FormattedText& start_text, std::uint32_t start_offset,
                                   const FormattedText& end_text, std::uint32_t end_offset);

// Copies of the paragraphs from `from` on that follow a change, while each has a parent: a parent that was
// removed gives way to the paragraph that takes its children (the child one level below it); a parent that
// moved by a level shift moves the child by the same. Ends at the first paragraph neither applies to;
// the result holds the copies up to the last one that changed. A level past 32 bits: InvalidStructure.
EditResult<std::vector<PageParagraph>> reparent_followers(std::span<const PageParagraph> paragraphs, std::uint64_t from,
                                                          const std::map<ExGuid, const PageParagraph*>& adopters,
                                                          std::map<ExGuid, std::int64_t> shifts);

}  // namespace canvas
