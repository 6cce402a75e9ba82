// The operations that bring a stored page's paragraph styles to a set of named definitions (a page
// theme): one Restyle per stored style definition whose name is one of the keys and which does not
// already hold what the named definition sets.
//
// A stored definition already holds a named one when the kinds are equal and every attribute the named
// definition sets is stored with that value (spacing compared after the store's half-inch round trip,
// which is what a restyle would store). Attributes the named definition leaves unset are not looked at:
// a page read back after its restyle gives no further operation.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "onestore/page/error.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/support/result.hpp"

namespace onestore {

// In the page's order of definitions (by identity); each restyled definition gets a new identity. Fails
// only when no identity can be drawn.
[[nodiscard]] Expected<std::vector<PageOp>, PageModelError> restyle_ops(
    const Page& page, const std::map<std::string, Definition>& named);

// Whether `stored` already holds what `wanted` sets.
[[nodiscard]] bool definition_holds(const Definition& stored, const Definition& wanted);

}  // namespace onestore
