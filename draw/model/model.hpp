// The drawing library's shared records and colour conversions: everything the renderer, the PDF writer,
// the picture decoder, the icon rasterizer and the text-editing helpers agree on. Includes nothing else
// of the drawing library.
#pragma once

#include "draw/model/colour.hpp"
#include "draw/model/frame.hpp"
#include "draw/model/geometry.hpp"
#include "draw/model/glyph_source.hpp"
#include "draw/model/icon_palette.hpp"
#include "draw/model/render_error.hpp"
#include "draw/model/rgba_image.hpp"
#include "draw/model/ui_key.hpp"
