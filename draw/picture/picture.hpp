// Encoded pictures into RgbaImages within fixed budgets, the triangle resampler and base64 of data
// URLs. Nothing here touches the GPU; every function is safe on any thread.
#pragma once

#include "draw/picture/base64.hpp"
#include "draw/picture/decoder.hpp"
#include "draw/picture/resample.hpp"
