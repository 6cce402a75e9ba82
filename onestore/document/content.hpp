// The readers of the content kinds (rich text, styles, lists, tables, cells, pictures, attachments, ink
// and embedded files), which decode_kind's dispatch calls; their layouts are described in content.cpp.
#pragma once

#include "onestore/document/kinds.hpp"
#include "onestore/document/payloads.hpp"
#include "onestore/document/readers.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/support/error.hpp"

namespace onestore::document_detail {

// Each reads its kind's properties from the root set.
Result<Kind> read_rich_text(ObjectProperties& props);
Result<Kind> read_style(ObjectProperties& props);
Result<Kind> read_list(ObjectProperties& props);
Result<Kind> read_table(ObjectProperties& props);
Result<Kind> read_cell(ObjectProperties& props);
Result<Kind> read_image(ObjectProperties& props);
Result<Kind> read_attachment(ObjectProperties& props);
Result<Kind> read_ink(ObjectProperties& props);
Result<Kind> read_ink_data(ObjectProperties& props);
Result<Kind> read_ink_stroke(ObjectProperties& props);
Result<Kind> read_ink_style(ObjectProperties& props);
Result<kind::File> read_file(const object_data::FileData& data, const PayloadSource& payloads);

}  // namespace onestore::document_detail
