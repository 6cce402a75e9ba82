// The operations that bring a stored page's paragraph styles to a theme's: one Restyle per stored style
// definition whose name is one of the theme's keys and which does not already hold what the theme's
// definition sets.
//
// A stored definition already holds a theme's when the kinds are equal and every attribute the theme's
// definition sets is stored with that value (spacing compared after the store's half-inch round trip,
// which is what a restyle would store). Attributes the theme leaves unset are not looked at, so a page
// read back after its restyle gives no further operation.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "onestore/onestore.hpp"

namespace quillmere {

// In the page's order of definitions (by identity); each restyled definition gets a new identity. Fails
// only when no identity can be drawn.
[[nodiscard]] onestore::Expected<std::vector<onestore::PageOp>, onestore::PageModelError> restyle_ops(
    const onestore::Page& page, const std::map<std::string, onestore::Definition>& themed);

// Whether `stored` already holds what `wanted` sets.
[[nodiscard]] bool definition_holds(const onestore::Definition& stored, const onestore::Definition& wanted);

}  // namespace quillmere
