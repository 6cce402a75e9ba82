// The drawing library: colour conversions, the frame's display records that the toolkit and the page
// canvas produce, the GPU renderer that draws them and the PDF writer that writes them as pages,
// pictures decoded within fixed budgets, the built-in icon rasterizer, and the text-editing input
// rules the toolkit and the canvas share. It knows nothing of notebooks.
#pragma once

#include "draw/edit/edit.hpp"
#include "draw/model/model.hpp"
#include "draw/picture/picture.hpp"
#include "draw/render/icon/icon.hpp"
#include "draw/render/pdf/pdf.hpp"
#include "draw/render/render.hpp"
