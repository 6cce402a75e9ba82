// The page canvas: a page's outlines as documents changed by checked, invertible splices, their text
// laid out in lines with the canvas's fonts, and drawn as the drawing library's frame records. It reads
// the page model of the store library.
#pragma once

#include "canvas/layout/errors.hpp"
#include "canvas/layout/fonts.hpp"
#include "canvas/layout/text_layout.hpp"
#include "draw/model/model.hpp"
