// The shading context taking a hit record: normals, back side, tangents, the
// differentials moved to the hit, and a miss.
#include <gtest/gtest.h>

#include <cmath>

#include "lumo/lumo_context.h"

using namespace LUtils;

namespace {

void ExpectVector(const Vector &got, const Vector &want, float tol, const char *what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " [" << k << "]";
}

// A hit record on the plane z = 0 at distance t of a ray from (0, 0, 4).
IntersectionData PlaneHit(const Vector &gnormal, double t) {
  IntersectionData rec;
  rec.distance = t;
  rec.point = Vector(0.5f, 0.25f, 0.0f);
  rec.normal = gnormal * 3.0f;
  rec.gnormal = gnormal;
  const float tri[9] = {0, 0, 0, 2, 0, 0, 0, 3, 0};
  for (int i = 0; i < 9; ++i) rec.baseTriangle[i] = tri[i];
  rec.faceIndex = 7;
  rec.weights[0] = 0.25f;
  return rec;
}

TEST(HitContext, HitTakesTheRecordAndMovesTheDifferentialsOntoTheSurface) {
  // Raw direction (0, 0, -2): unit (0, 0, -1), the hit 4 units away at t = 2.
  const Vector diff[4] = {{1, 0, 0}, {0, 1, 0}, {0.1f, 0, 0.2f}, {0, 0.3f, -0.1f}};
  struct Case {
    Vector gnormal;
    int type;
    int backSide;
    Vector dPdx, dPdy;
  } cases[] = {
      // Projected onto z = 0 along the ray: p - dir (p.N / N.dir).
      {{0, 0, 2}, 1, 0, {1.4f, 0, 0}, {0, 2.2f, 0}},
      {{0, 0, -1}, 1, 1, {1.4f, 0, 0}, {0, 2.2f, 0}},
      // Carried along the ray without projection: dP + t dD.
      {{0, 0, 1}, 2, 0, {1.4f, 0, 0.8f}, {0, 2.2f, -0.4f}},
  };
  for (const Case &c : cases) {
    LumoContext rc;
    rc.clear();
    rc.setRay(0, 0, Vector(0, 0, 4), Vector(0, 0, -2), 0, 0.0, 0.0, 1e18, diff, 1.0f);
    rc.flipped = 1;
    const IntersectionData rec = PlaneHit(c.gnormal, 2.0);
    EXPECT_EQ(rc.finishHit(c.type, &rec, 0), c.type);
    EXPECT_EQ(rc.hitType, c.type);
    EXPECT_EQ(rc.flipped, 0);
    EXPECT_EQ(rc.backSide, c.backSide);
    EXPECT_EQ(rc.hitDistance, 2.0);
    EXPECT_EQ(rc.hit.faceIndex, 7);
    EXPECT_EQ(rc.hit.weights[0], 0.25f);
    ExpectVector(rc.hitPoint, rec.point, 0.0f, "point");
    ExpectVector(rc.gnormal, c.gnormal / c.gnormal.length(), 1e-6f, "geometric normal");
    ExpectVector(rc.normal, c.gnormal / c.gnormal.length(), 1e-6f, "shading normal");
    ExpectVector(rc.dPdu, Vector(2, 0, 0), 0.0f, "dPdu from the first edge");
    ExpectVector(rc.dPdv, Vector(0, 3, 0), 0.0f, "dPdv from the second edge");
    ExpectVector(rc.hitDiff[0], c.dPdx, 1e-5f, "dP/dx");
    ExpectVector(rc.hitDiff[1], c.dPdy, 1e-5f, "dP/dy");
  }
}

TEST(HitContext, GrazingHitStaysFiniteAndRecordTangentsWin) {
  const Vector diff[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
  LumoContext rc;
  rc.clear();
  rc.setRay(0, 0, Vector(0, 0, 0), Vector(1, 0, 0), 0, 0.0, 0.0, 1e18, diff, 1.0f);
  IntersectionData rec = PlaneHit(Vector(1e-9f, 1, 0), 1.0);
  rec.dPdu = Vector(0, 0, 5);
  rc.finishHit(1, &rec, 0);
  // N.dir is far below 1e-4, which stands in for it: dP/dy = (0,1,0) - dir * 1e4.
  EXPECT_TRUE(std::isfinite(rc.hitDiff[1].x));
  EXPECT_NEAR(rc.hitDiff[1].x, -1e4f, 1.0f);
  ExpectVector(rc.dPdu, Vector(0, 0, 5), 0.0f, "tangent from the record");
}

TEST(HitContext, MissLeavesThePointAtTheFarEndFacingTheRay) {
  LumoContext rc;
  rc.clear();
  rc.setRay(0, 0, Vector(1, 2, 3), Vector(0, 2, 0), 0, 0.0, 0.0, 10.0, nullptr, 1.0f);
  const IntersectionData rec = PlaneHit(Vector(0, 0, 1), 2.0);
  rc.finishHit(1, &rec, 0);
  EXPECT_EQ(rc.finishHit(0), 0);
  EXPECT_EQ(rc.hitType, 0);
  EXPECT_EQ(rc.currentObject, nullptr);
  EXPECT_EQ(rc.hitDistance, 10.0);
  ExpectVector(rc.hitPoint, Vector(1, 22, 3), 0.0f, "far end");
  ExpectVector(rc.normal, Vector(0, -1, 0), 0.0f, "shading normal");
  ExpectVector(rc.gnormal, Vector(0, -1, 0), 0.0f, "geometric normal");
  EXPECT_EQ(rc.backSide, 0);
  EXPECT_EQ(rc.hit.faceIndex, 0) << "the record of the last hit is dropped";
}

} // namespace
