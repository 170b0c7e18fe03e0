// The pixel-deviation measure against its closed form and the trim-curve
// measure against the surface points it stands for.
#include <gtest/gtest.h>

#include <cmath>

#include "lumo/frame_data.h"
#include "plugins/geometry/base/nurbs/flatness_evaluator.h"
#include "plugins/geometry/base/nurbs/nurbs_surface_evaluator.h"
#include "plugins/geometry/base/nurbs/tess_callbacks.h"
#include "tests/plugins/geometry/base/nurbs/nurbs_fixtures.h"

using namespace LUtils;

namespace flatness_evaluator_test {

LumoFrameData frameAtOrigin() {
  LumoFrameData fd;
  fd.fov = float(M_PI / 2);
  fd.img_width = 100;
  return fd;
}

// Records what it is asked.
struct Recorder : FlatnessEvaluator {
  float evaluate(const Vector &a, const Vector &b, const Vector &c) override {
    pa = a, pb = b, pc = c;
    return 1.5f;
  }
  Vector pa, pb, pc;
};

} // namespace flatness_evaluator_test

using namespace flatness_evaluator_test;

TEST(FlatnessEvaluator, PixelDeviationClosedForm) {
  const LumoFrameData fd = frameAtOrigin();
  ProjectedPixelLengthEvaluator e(&fd);
  const float got = e.evaluate(Vector(-1, 0, 10), Vector(1, 0, 10), Vector(0, 1, 10));
  EXPECT_NEAR(got, float(std::atan(0.1) / (M_PI / 2) * 100), 1e-4f);
  EXPECT_EQ(e.evaluate(Vector(-1, 0, 10), Vector(1, 0, 10), Vector(0.5f, 0, 10)), 0.0f);
  // A degenerate chord measures from its point.
  EXPECT_NEAR(e.evaluate(Vector(0, 0, 10), Vector(0, 0, 10), Vector(0, 1, 10)),
              float(std::atan(0.1) / (M_PI / 2) * 100), 1e-4f);
}

TEST(FlatnessEvaluator, TrimsMeasureTheSurfacePoints) {
  const NurbsSurfaceData s = nurbs_fixtures::bilinearPatch(HomogeneousPoint(0, 0, 0, 1), HomogeneousPoint(0, 4, 0, 1),
                                                           HomogeneousPoint(2, 0, 0, 1), HomogeneousPoint(2, 4, 0, 1));
  NurbsSurfaceEvaluator e;
  e.init(s);
  Recorder inner;
  TrimsFlatnessEvaluator t(&s, &e, &inner);
  // Plane points (x·w, y·w, w) with x along v and y along u.
  EXPECT_EQ(t.evaluate(Vector(0.5f, 0.25f, 0.5f), Vector(1, 1, 1), Vector(0, 0, 2)), 1.5f);
  EXPECT_EQ(inner.pa, Vector(1.0f, 4.0f, 0.0f)); // u = 0.5, v = 1
  EXPECT_EQ(inner.pb, Vector(2.0f, 4.0f, 0.0f));
  EXPECT_EQ(inner.pc, Vector(0.0f, 0.0f, 0.0f));
  TriCallback ignore;
  ignore.emitTriangle(Point2d(), Point2d(), Point2d());
}
