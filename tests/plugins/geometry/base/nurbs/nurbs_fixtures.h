// What the NURBS math and tessellation tests share: a component-wise
// comparison of homogeneous points, a bilinear patch of four given corners,
// an exact quarter cylinder, chord-distance measures and a triangle recorder.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugins/geometry/base/nurbs/flatness_evaluator.h"
#include "plugins/geometry/base/nurbs/nurbs_curve_data.h"
#include "plugins/geometry/base/nurbs/nurbs_surface_data.h"
#include "plugins/geometry/base/nurbs/tess_callbacks.h"

namespace nurbs_fixtures {

inline void expectNearPoint(const LUtils::HomogeneousPoint &a, const LUtils::HomogeneousPoint &b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
  EXPECT_NEAR(a.w, b.w, tol);
}

// Degree 1 in both directions; pij is the corner at u = i, v = j.
inline LUtils::NurbsSurfaceData bilinearPatch(const LUtils::HomogeneousPoint &p00, const LUtils::HomogeneousPoint &p01,
                                              const LUtils::HomogeneousPoint &p10,
                                              const LUtils::HomogeneousPoint &p11) {
  LUtils::NurbsSurfaceData s;
  s.allocate(1, 1, 2, 2, false, false);
  s.cvs[0][0] = p00;
  s.cvs[0][1] = p01;
  s.cvs[1][0] = p10;
  s.cvs[1][1] = p11;
  return s;
}

// u: a quarter circle of radius 1 about the z axis (degree 2, rational),
// v: the height 0..2 (degree 1).
inline LUtils::NurbsSurfaceData quarterCylinder() {
  const double h = std::sqrt(0.5);
  const double arc[3][3] = {{1, 0, 1}, {1, 1, h}, {0, 1, 1}};
  LUtils::NurbsSurfaceData s;
  s.allocate(2, 1, 3, 2, false, false);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      const double w = arc[i][2];
      s.cvs[i][j] = LUtils::HomogeneousPoint(arc[i][0] * w, arc[i][1] * w, 2.0 * j * w, w);
    }
  return s;
}

// Distance of c from the line through a and b; with homogeneous, each point
// is (x/z, y/z) of a trim curve first.
struct ChordDistance : LUtils::FlatnessEvaluator {
  explicit ChordDistance(bool homogeneous = false) : homogeneous(homogeneous) {}
  float evaluate(const Vector &a, const Vector &b, const Vector &c) override {
    ++calls;
    auto pt = [this](const Vector &p) {
      return homogeneous ? Vector(p.x / p.z, p.y / p.z, 0.0f) : p;
    };
    const Vector pa = pt(a), pb = pt(b), pc = pt(c);
    const Vector ab = pb - pa, ac = pc - pa;
    const float len = ab.length();
    if (len < 1e-12f) return ac.length();
    return crossf(ab, ac).length() / len;
  }
  bool homogeneous;
  long calls = 0;
};

inline LUtils::NurbsCurveData trimCurve(int degree, std::vector<Vector> cvs, std::vector<double> knots) {
  LUtils::NurbsCurveData c;
  c.degree = degree;
  c.cvs = std::move(cvs);
  c.knotVector = std::move(knots);
  return c;
}

struct PlaneTriangle {
  LUtils::Point2d p[3];
};

// Keeps every emitted triangle in order.
struct TriangleRecorder : LUtils::TriCallback {
  void emitTriangle(const LUtils::Point2d &a, const LUtils::Point2d &b, const LUtils::Point2d &c) override {
    tris.push_back({{a, b, c}});
  }
  std::vector<PlaneTriangle> tris;
};

inline double signedArea(const PlaneTriangle &t) { return 0.5 * LUtils::orient(t.p[0], t.p[1], t.p[2]); }

} // namespace nurbs_fixtures
