// Frame rendering: the renderer, the frame loop, the glyph, icon and path atlas and the primitive
// geometry it turns layers into.
#pragma once

#include "draw/render/atlas.hpp"
#include "draw/render/atlas_primitives.hpp"
#include "draw/font/glyph_raster.hpp"
#include "draw/render/pictures.hpp"
#include "draw/render/primitive_geometry.hpp"
#include "draw/render/quad.hpp"
#include "draw/render/render_frame.hpp"
#include "draw/render/renderer.hpp"
