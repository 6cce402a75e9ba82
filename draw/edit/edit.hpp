// The text-editing input rules the toolkit's text field and the page canvas share: editing keys,
// multi-clicks and the blinking caret. They hold no state beyond what the caller passes in.
#pragma once

#include "draw/edit/caret.hpp"
#include "draw/edit/clicks.hpp"
#include "draw/edit/motion.hpp"
