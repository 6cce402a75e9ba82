// Attached files and recordings: added with their payloads and preview icons, and their names, source
// paths and icon sizes changed.
#pragma once

#include <optional>

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"

namespace onestore {

// Adds `attachment` as the only content of `container` (a new paragraph), or at the end of the page's objects.
OpResult add_attachment(const PageOpContext& context, const Attachment& attachment,
                        const std::optional<ExGuid>& container);

OpResult apply_attachment(const PageOpContext& context, const page_op::Attachment& op);

}  // namespace onestore
