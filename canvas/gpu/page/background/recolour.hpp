// Template art recoloured for a dark page: every six-digit colour of the SVG text is moved in Oklab
// between the view's background and text colours, so white paper becomes the page and black ink
// becomes the text's lightness, the background's hue laid over everything.
#pragma once

#include <string>
#include <string_view>

#include "draw/model/colour.hpp"

namespace canvas {

// The text with each "#" and six hexadecimal digits (either case) that no ASCII letter or digit
// follows replaced by its recoloured form in lowercase; every other character kept.
std::string recolour_art(std::string_view svg, draw::LinearRgba background, draw::LinearRgba text);

}  // namespace canvas
