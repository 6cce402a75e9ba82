// The visitor helper for dispatch over the toolkit's variants: the drawing library's.
#pragma once

#include "draw/model/overloaded.hpp"

namespace ui {

using draw::overloaded;

}  // namespace ui
