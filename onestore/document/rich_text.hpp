// Rich text as styled runs: each run of a RichText object with its effective format and, for link text,
// its target; and the field-by-field format merges behind it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "onestore/document/decode.hpp"
#include "onestore/document/kinds.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

struct StyledRun {
  Format format;
  std::string_view text;                 // a view into the document
  std::optional<std::string_view> link;  // the hyperlink target of visible link text
};

Result<std::vector<StyledRun>> decode_rich_text(const DocumentRevision& revision, const ExGuid& id);
// a over b, field by field.
Format merge_format(const Format& a, const Format& b);
// What a sets differently from b.
Format format_difference(const Format& a, const Format& b);

}  // namespace onestore
