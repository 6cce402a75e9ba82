// The page canvas: a page's outlines as documents changed by checked, invertible splices, their text
// laid out in lines with the canvas's fonts, and drawn as the drawing library's frame records. It reads
// the page model of the store library.
//
//   document    the outline document (paragraphs numbered by element index, lookups, walks), its
//               splices and their inverses, the builders of text replacement, joins and indentation,
//               drawing extents and text from spans, copies of paragraphs and page objects
//   layout      the canvas's errors, its fonts and substitutes, text laid out in lines
//   outline     list numbers, symbol fonts, run restyling; paragraph, outline and table layout, layout
//               reuse, partial layouts spliced in and the resumed walk after an edit; outline drawing
//   date        the page's date and time block
//   template    the pictures of a page template's art
//   gpu/page    background: template art recognised, rendered and written; picture: a page opened for
//               the view with its picture set and the picture thread; the page drawn as primitives
//   interaction the page canvas the application holds: the open page, its view and its input
//   editor      the page editor: a page opened for editing, checked edits with their inverses, undo and
//               redo, the caret and the pointer, and the page operations recorded for the store
#pragma once

#include "canvas/document/document.hpp"
#include "canvas/document/edits.hpp"
#include "canvas/document/extent.hpp"
#include "canvas/document/spans.hpp"
#include "canvas/document/splice.hpp"
#include "canvas/document/copies.hpp"
#include "canvas/document/validate.hpp"
#include "canvas/document/walk.hpp"

#include "canvas/layout/contrast.hpp"
#include "canvas/layout/errors.hpp"
#include "canvas/layout/fonts.hpp"
#include "canvas/layout/text_layout.hpp"

#include "canvas/outline/drawing.hpp"
#include "canvas/outline/equation_content.hpp"
#include "canvas/outline/numbering.hpp"
#include "canvas/outline/outline.hpp"
#include "canvas/outline/paragraph.hpp"
#include "canvas/outline/relayout.hpp"
#include "canvas/outline/restyle.hpp"
#include "canvas/outline/reuse.hpp"
#include "canvas/outline/symbols.hpp"
#include "canvas/outline/update.hpp"

#include "canvas/date/date.hpp"
#include "canvas/template/designs.hpp"
#include "canvas/template/template_art.hpp"

#include "canvas/editor/object_identities.hpp"
#include "canvas/editor/change_highlight.hpp"
#include "canvas/editor/caret.hpp"
#include "canvas/editor/caret_layout.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/format/apply.hpp"
#include "canvas/editor/format/galleries.hpp"
#include "canvas/editor/format/state.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/grid_lines.hpp"
#include "canvas/editor/insert.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/note_tags.hpp"
#include "canvas/editor/object_edits.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/outline_split.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/page_model.hpp"
#include "canvas/editor/page_date.hpp"
#include "canvas/editor/page_objects.hpp"
#include "canvas/editor/pictures.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/editor/records.hpp"
#include "canvas/editor/recording/recording.hpp"
#include "canvas/editor/reload.hpp"
#include "canvas/editor/typing.hpp"
#include "canvas/editor/widening.hpp"

#include "canvas/gpu/page/background/art.hpp"
#include "canvas/gpu/page/background/art_table.hpp"
#include "canvas/gpu/page/background/result_cell.hpp"
#include "canvas/gpu/page/picture/page_pictures.hpp"
#include "canvas/gpu/page/picture/picture_jobs.hpp"
#include "canvas/gpu/page/picture/picture_readiness.hpp"
#include "canvas/gpu/page/page_drawing.hpp"
#include "canvas/gpu/page/rule_lines.hpp"
#include "canvas/gpu/tag_art/tag_picture.hpp"
#include "canvas/interaction/accessibility/accessibility.hpp"
#include "canvas/interaction/gestures.hpp"
#include "canvas/interaction/hit_test.hpp"
#include "canvas/interaction/page_canvas.hpp"
#include "canvas/interaction/pointer.hpp"
#include "canvas/interaction/spelling.hpp"
#include "canvas/interaction/view.hpp"
#include "canvas/gpu/page/outline_drawing.hpp"
#include "canvas/gpu/page/page_drawing.hpp"
#include "canvas/gpu/page/paragraph_drawing.hpp"
#include "canvas/print/print_layout.hpp"
#include "canvas/search/find.hpp"
#include "canvas/search/index.hpp"
#include "canvas/search/matching.hpp"
#include "canvas/search/page_text.hpp"
#include "canvas/search/spell_checker.hpp"
#include "canvas/search/spelling_cache.hpp"
#include "canvas/search/spelling_service.hpp"
#include "canvas/search/spelling_words.hpp"
#include "canvas/gpu/page/page_marks.hpp"
#include "canvas/gpu/page/space_tool.hpp"
#include "canvas/interaction/page_primitives.hpp"
#include "canvas/interaction/commands.hpp"
#include "canvas/interaction/keys.hpp"
#include "canvas/interaction/page_frame.hpp"
#include "canvas/interaction/page_commands.hpp"
#include "canvas/editor/space/space.hpp"

#include "draw/model/model.hpp"
