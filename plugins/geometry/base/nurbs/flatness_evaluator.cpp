// The pixel-deviation and trim-curve flatness measures.
#include "plugins/geometry/base/nurbs/flatness_evaluator.h"

#include <cmath>

#include "lumo/frame_data.h"
#include "plugins/geometry/base/nurbs/nurbs_surface_evaluator.h"

namespace LUtils {

namespace {

// Chords shorter than this have no usable direction.
constexpr float kShortestChord = 1e-6f;

} // namespace

// Drops c perpendicularly onto the unbounded line through a and b, then takes the angle at the
// camera of a right triangle with legs dist and h. The viewing direction thus plays no part. With
// dist 10, h 0.01, a field of view of 1 and 1000 pixels across, the result is about 1 pixel.
float ProjectedPixelLengthEvaluator::evaluate(const Vector &a, const Vector &b, const Vector &c) {
  const Vector ab = b - a;
  const float len = ab.length();
  Vector foot;
  if (len >= kShortestChord) {
    const Vector d = ab / len;
    const float t = dotf(d, c - a);
    foot = a + d * t;
  } else {
    foot = (a + b) * 0.5f;
  }
  const float dist = (foot - frameData->camToWorld.offs).length();
  const float h = (c - foot).length();
  const double dd = dist, hh = h;
  const float cosA = float(dd / std::sqrt(dd * dd + hh * hh));
  const float angle = std::acos(cosA);
  return angle / frameData->fov * float(frameData->img_width);
}

float TrimsFlatnessEvaluator::evaluate(const Vector &a, const Vector &b, const Vector &c) {
  auto toSurface = [this](const Vector &p) {
    const double u = double(p.y / p.z);
    const double v = double(p.x / p.z);
    return dehomogenizeChecked(evaluator->evalPoint(u, v));
  };
  // The chord is measured between lifted points, so a trim curve straight in the plane still
  // counts as bent where the surface curves.
  const Vector pa = toSurface(a), pb = toSurface(b), pc = toSurface(c);
  return inner->evaluate(pa, pb, pc);
}

} // namespace LUtils
