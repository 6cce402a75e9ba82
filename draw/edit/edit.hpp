// The text-editing input rules the toolkit's text field and the page canvas share: editing keys,
// multi-clicks, the blinking caret and which typed text is inserted. They hold no state beyond what the
// caller passes in.
#pragma once

#include "draw/edit/caret.hpp"
#include "draw/edit/clicks.hpp"
#include "draw/edit/motion.hpp"
#include "draw/edit/typed_text.hpp"
