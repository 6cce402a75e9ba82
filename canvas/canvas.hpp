// The page canvas: a page's outlines as documents changed by checked, invertible splices, their text
// laid out in lines with the canvas's fonts, and drawn as the drawing library's frame records. It reads
// the page model of the store library.
//
//   document    the outline document (paragraphs numbered by element index, lookups, walks), its
//               splices and their inverses, the builders of text replacement, joins and indentation,
//               drawing extents and text from spans
#pragma once

#include "canvas/document/document.hpp"
#include "canvas/document/edits.hpp"
#include "canvas/document/extent.hpp"
#include "canvas/document/spans.hpp"
#include "canvas/document/splice.hpp"
#include "canvas/document/validate.hpp"
#include "canvas/document/walk.hpp"

#include "canvas/layout/errors.hpp"
#include "canvas/layout/fonts.hpp"
#include "canvas/layout/text_layout.hpp"
#include "draw/model/model.hpp"
