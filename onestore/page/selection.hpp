// The text of a stored rich-text object with the formatting a reader sees, straight from a decoded
// revision without building the page model: its runs over the formats inherited from its paragraph, the
// paragraph's style, enclosing outline groups, table cells and tables, and the outline.
//
// `parents` maps an object to the objects that hold it as a child, built by the caller from the same
// revision (reachable_objects_from gives it).
#pragma once

#include <map>
#include <vector>

#include "onestore/document/decode.hpp"
#include "onestore/page/text/text.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

using ParentsIndex = std::map<ExGuid, std::vector<ExGuid>>;

Result<Paragraph> resolve_text_selection(const DecodedRevision& revision, const ParentsIndex& parents, const ExGuid& id);
Result<Format> inherited_format(const DecodedRevision& revision, const ParentsIndex& parents, const ExGuid& id);

}  // namespace onestore
