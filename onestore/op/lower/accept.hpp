// The differences no page operation can express, refused before any operation is produced.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> check_page_change(const Page& before, const Page& after, const IndexedPage& before_index,
                               const IndexedPage& after_index);

}  // namespace onestore
