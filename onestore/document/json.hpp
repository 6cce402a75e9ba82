// The JSON value form of the document kinds and of the records beside them (Layout, Format, MathObject,
// TextRun, Tag, FileDataReference); the encodings are described in json.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/read/files.hpp"
#include "onestore/support/json.hpp"

namespace onestore {

json::Value serialize_kind(const Kind& kind);
json::JsonResult<Kind> deserialize_kind(const json::Value& value);
json::Value serialize_shared_bytes(const std::optional<std::shared_ptr<const std::vector<std::uint8_t>>>& bytes);

json::Value serialize_layout(const Layout& layout);
json::JsonResult<Layout> deserialize_layout(const json::Value& value);
json::Value serialize_format(const Format& format);
json::JsonResult<Format> deserialize_format(const json::Value& value);
json::Value serialize_math_object(const MathObject& math);
json::JsonResult<MathObject> deserialize_math_object(const json::Value& value);
json::Value serialize_text_run(const TextRun& run);
json::JsonResult<TextRun> deserialize_text_run(const json::Value& value);
json::Value serialize_tag(const Tag& tag);
json::JsonResult<Tag> deserialize_tag(const json::Value& value);
json::Value serialize_file_data_reference(const FileDataReference& reference);
json::JsonResult<FileDataReference> deserialize_file_data_reference(const json::Value& value);

}  // namespace onestore
