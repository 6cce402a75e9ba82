// Stand-in until the picture thread exists.
#include "canvas/gpu/page/picture/picture_jobs.hpp"

namespace canvas {

bool picture_jobs(PagePictures&, const PageEditor*, PageArea, draw::LinearRgba, draw::LinearRgba, const WakeHandle&,
                  float) {
  return true;
}

}  // namespace canvas
