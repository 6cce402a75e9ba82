// The readers of the content kinds (rich text, styles, lists, tables, cells, pictures, attachments, ink
// and embedded files), which decode_kind's dispatch calls; their layouts are described in content.cpp.
#pragma once

#include "onestore/document/kinds.hpp"
#include "onestore/document/payloads.hpp"
#include "onestore/document/readers.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/support/error.hpp"

namespace onestore::document_detail {

// Each reads its kind's properties from the root set into a default value of the kind.
Result<void> read_rich_text(ObjectProperties& props, kind::RichText& rich);
Result<void> read_style(ObjectProperties& props, kind::Style& style);
Result<void> read_list(ObjectProperties& props, kind::List& list);
Result<void> read_table(ObjectProperties& props, kind::Table& table);
Result<void> read_cell(ObjectProperties& props, kind::Cell& cell);
Result<void> read_image(ObjectProperties& props, kind::Image& image);
Result<void> read_attachment(ObjectProperties& props, kind::Attachment& attachment);
Result<void> read_ink(ObjectProperties& props, kind::Ink& ink);
Result<void> read_ink_data(ObjectProperties& props, kind::InkData& data);
Result<void> read_ink_stroke(ObjectProperties& props, kind::InkStroke& stroke);
Result<void> read_ink_style(ObjectProperties& props, kind::InkStyle& style);
Result<kind::File> read_file(const object_data::FileData& data, const PayloadSource& payloads);

}  // namespace onestore::document_detail
