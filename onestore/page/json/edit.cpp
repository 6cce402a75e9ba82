#include "onestore/page/json/edit.hpp"

namespace onestore {

json::JsonResult<json::Value> edit_to_value(const Edit& edit) { return json::to_value(edit); }

json::JsonResult<Edit> read_edit(const json::Value& value) { return json::from_value<Edit>(value); }

}  // namespace onestore
