// The objects page templates put on a page: the template's words in the template font, under an
// identity of their own so that two pages made from one template never share an object, and the
// operations that add them.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "onestore/onestore.hpp"

namespace quillmere {

inline constexpr std::string_view kTemplateFont = "Calibri";
inline constexpr float kTemplateFontSize = 11.0f;

// A text object holding `text` with `format`'s other properties, in the template font and size; its
// identity is drawn from `random` (the system's random source by default), whose failure is the result.
[[nodiscard]] std::expected<onestore::TextObject, onestore::Error> template_text_object(
    std::string text, onestore::Format format, const onestore::RandomSource& random = onestore::random_guid);

// Appends one operation per object, in order, adding each before `before` (at the end of the page when
// there is none), so that the objects keep their order among themselves.
void add_object_ops(std::vector<onestore::PageOp>& ops, std::vector<onestore::PageObject> objects,
                    std::optional<onestore::ExGuid> before = std::nullopt);

}  // namespace quillmere
