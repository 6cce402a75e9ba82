// The page canvas: a page's outlines as documents changed by checked, invertible splices, their text
// laid out in lines with the canvas's fonts, and drawn as the drawing library's frame records. It reads
// the page model of the store library.
#pragma once

#include "draw/model/model.hpp"
