// Points and rectangles in map units, as doubles: for drawing only.  No
// decision about the geometry is ever taken on them (geometry/exact.h
// decides).
#ifndef VARNEK_GEOMETRY_POINT_H
#define VARNEK_GEOMETRY_POINT_H

namespace varnek::geometry {

struct Point {
  double x = 0, y = 0;
};

struct Bounds {
  double left = 0, bottom = 0, right = 0, top = 0;
};

}  // namespace varnek::geometry

#endif
