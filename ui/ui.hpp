// The toolkit: an immediate-mode widget toolkit with state kept per identity. Each frame the caller
// pushes input, declares a tree of nodes and ends the frame; the toolkit lays the tree out, paints it
// into layers of the drawing library's frame records and keeps the focus order and the accessibility
// tree. It knows nothing of notebooks.
#pragma once

#include "draw/model/model.hpp"
#include "ui/access/access.hpp"
#include "ui/access/focus.hpp"
#include "ui/layout/layout.hpp"
#include "ui/lib/lib.hpp"
#include "ui/paint/batches.hpp"
#include "ui/paint/paint.hpp"
#include "ui/paint/popup_transform.hpp"
#include "ui/shell/frame_end.hpp"
// The widgets and the popups.
#include "ui/popup/filter_list.hpp"
#include "ui/popup/fuzzy.hpp"
#include "ui/popup/menu.hpp"
#include "ui/popup/menu_row.hpp"
#include "ui/popup/note.hpp"
#include "ui/popup/panel.hpp"
#include "ui/popup/pickers.hpp"
#include "ui/popup/rows.hpp"
#include "ui/popup/scrolled_list.hpp"
#include "ui/widgets/key.hpp"
#include "ui/widgets/key_chord.hpp"
#include "ui/widgets/scroll_bar.hpp"
#include "ui/widgets/tab_strip.hpp"
#include "ui/widgets/text_field.hpp"
#include "ui/widgets/tooltip.hpp"
