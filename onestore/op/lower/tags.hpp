// Changed note tags, collapse states, outline positions and widths as operations.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

// The tags of one target (a paragraph, text, table, picture or file) made equal to `after`: one Tags
// operation with the whole list after and, once each in order of first reference, the definitions of
// `definitions` its tags name; nothing when the lists are equal. A tag naming no definition there is
// carried without one.
Result<void> lower_tags(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                        const ExGuid& target, std::span<const Tag> after, std::span<const Tag> before);
// The tags of every paragraph after the edit, then those of its content object when the content kept its
// kind (text, table, picture or file; ink and unsupported content hold none).
Result<void> lower_paragraph_tags(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                  const IndexedPage& after);
// Collapse states of every paragraph, then position and width of the outlines that were on the page before
// (new outlines arrive with theirs; the title's outlines keep theirs).
Result<void> lower_outline_states(LoweringContext& context, const SortedMap<ExGuid, const Outline*>& before,
                                  const IndexedPage& after);

}  // namespace onestore
