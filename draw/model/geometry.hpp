// Points and rectangles of the frame's records, in layer units or device pixels as the record says.
#pragma once

namespace draw {

struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// x0, y0 is the top-left corner; an inverted rectangle (x1 < x0 or y1 < y0) is invalid for readers.
struct Rectangle {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

}  // namespace draw
