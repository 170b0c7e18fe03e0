// fillLightTriangleHit: the hit record of an area light's triangle.
#include "plugins/lights/arealight/triangle_hit.h"

namespace LumoTextures {

// Copies a triangle and the hit found on it into an intersection record, using the flat triangle
// normal for both the shading and the geometric normal.
void fillLightTriangleHit(LUtils::Shadeable *shading, LumoSDK::LumoShadeData *data, LUtils::GenericPrimitive *prim,
                          int face, double dist, const LUtils::Vector &point, float w1, float w2,
                          const LightTriangle &tri, LUtils::IntersectionData &hit) {
  hit.primitive = prim;
  hit.shadeData = shading;
  hit.shadeInstance = nullptr;
  hit.lumoShadeData = data;
  hit.volume = nullptr;
  hit.zero = 0;
  hit.primitiveIndex = face;
  hit.distance = dist;
  hit.point = point;
  hit.normal = hit.gnormal = tri.normal;
  hit.faceIndex = face;
  // The three weights sum to 1: w1 = 0.25 and w2 = 0.5 leave 0.25 for the first corner.
  hit.weights[0] = 1.0f - w1 - w2;
  hit.weights[1] = w1;
  hit.weights[2] = w2;
  // The rows are one corner and two edges, not three corners; component 1 of e1 lands at index 4.
  const LUtils::Vector *rows[3] = {&tri.p0, &tri.e1, &tri.e2};
  for (int i = 0; i < 3; ++i)
    for (int a = 0; a < 3; ++a) hit.baseTriangle[3 * i + a] = (*rows[i])[a];
}

} // namespace LumoTextures
