// What the NURBS math tests share: a component-wise comparison of
// homogeneous points and a bilinear patch of four given corners.
#pragma once

#include <gtest/gtest.h>

#include "plugins/geometry/base/nurbs/nurbs_surface_data.h"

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

} // namespace nurbs_fixtures
