// The PDF writer: laid-out sheets, each a list of the same RenderLayers the GPU draws, become the bytes
// of one PDF 1.7 file (subset Type0 fonts with ToUnicode maps, image XObjects, shared opacity states).
#pragma once

#include "draw/render/pdf/pdf_writer.hpp"
