// The toolkit's text: fonts, shaping with fallback (one style or several), the shaped-text cache,
// measuring, line breaking, wrapping and ellipsizing, positions and selections for text editing, and the
// shaped text the renderer draws through its glyph-source interface.
#pragma once

#include "ui/text/font_data.hpp"
#include "ui/text/lines.hpp"
#include "ui/text/selection.hpp"
#include "ui/text/shaped_text.hpp"
#include "ui/text/styled_text.hpp"
#include "ui/text/text_context.hpp"
#include "ui/text/text_key.hpp"
