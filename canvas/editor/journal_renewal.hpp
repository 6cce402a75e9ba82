// Fresh identities for what an undo or a redo brings back to a page the store was handed.
//
// The store keeps what an operation unlinks (a join, a deletion, an outline's removal) and refuses its
// identities when an operation adds it again. So before a journal entry is replayed, what it brings back
// that the store holds (the stored page's, and what the operations taken since named) and the editor does
// not hold now takes fresh identities: a whole outline (its own identity and everything in it), a
// paragraph of any kind (its content's, its tables' rows, cells and cell paragraphs', its lists', the
// lists being copied under their new identities), an outline a split makes again, a picture, file or
// drawing of the page (a drawing's strokes and nested drawings too) and strokes put back into a drawing
// the editor holds. Every entry of both journals that names a renewed identity follows it, as do the
// deferred paragraphs and the page order's references to outlines. Identities the store never had stay,
// so a replay of changes not yet taken keeps its identities.
#pragma once

#include "canvas/editor/records.hpp"

namespace canvas {

[[nodiscard]] EditorStatus renew_returning_identities(PageEditor& editor, const JournalEntry& replayed);

}  // namespace canvas
