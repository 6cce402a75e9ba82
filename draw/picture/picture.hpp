// Encoded pictures into RgbaImages within fixed budgets, pictures written as PNG and JPEG, the
// triangle resampler, base64 of data URLs, and the system's SVG library opened on first use. Nothing
// here touches the GPU; every function is safe on any thread.
#pragma once

#include "draw/picture/base64.hpp"
#include "draw/picture/decoder.hpp"
#include "draw/picture/encoder.hpp"
#include "draw/picture/resample.hpp"
#include "draw/picture/svg_library.hpp"
