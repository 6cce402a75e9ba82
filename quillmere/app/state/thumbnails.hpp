// The art of template thumbnails, drawn once per design and light or dark page and kept until the
// program ends: a gallery declares every design's tile each frame.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "draw/draw.hpp"

namespace quillmere {

// A design's art drawn for a preview: each picture at ((x + 72) × scale, (y + 40) × scale), sized as
// the renderer drew it times the scale. The renderer draws at scale × `factor` pixels a point, at the
// art's own size when it has none (its drawing's × 0.75); art it does not know is left out.
struct PlacedArt {
  draw::RgbaImage image;
  float x = 0, y = 0, width = 0, height = 0;  // preview units
};

// Keyed by the design's name and whether the page is dark.
using TemplateThumbnails = std::map<std::pair<std::string, bool>, std::vector<PlacedArt>>;

}  // namespace quillmere
