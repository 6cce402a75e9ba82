// The page template designs the application offers: a fixed table of 68 designs, each a display name and
// one to three pieces of built-in art, found by display name.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "canvas/template/template_art.hpp"

namespace canvas {

// The whole table, in its fixed order; it never changes at run time.
std::span<const TemplateDesign> template_designs();

// The first design whose display name equals `name` byte for byte (case matters); none when no design does.
std::optional<TemplateDesign> find_template_design(std::string_view name);

}  // namespace canvas
