// The sphere light's surface: its 800 triangles, the records of their hits,
// its shading and ids.
#include <cmath>

#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/ray_hit.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/render_services.h"
#include "plugins/lights/LightSphere/sphere_light.h"
#include "plugins/lights/arealight/triangle_hit.h"

namespace LumoTextures {

namespace {

constexpr float kSurfacePi = 3.1415927f;

} // namespace

// Quad k = 20j + i of band j and segment i is the triangles 2k + 1 (E, D, B)
// and 2k + 2 (E, B, A) after the first reserved id, so every face has its
// own id and the first id stays the generator's.
void SphereLight::compileGeometry(LumoRenderer *renderer) {
  if (!enabled) return;
  LUtils::RayServerInterface *rs = LUtils::getRayServer(renderer);
  if (!rs) return;
  constexpr int n = SphereLightGeomGen::bands;
  const int first = rs->reserveTags(2 * n * n + 1);
  geomGen.firstIndex = first;
  auto vertex = [this](float theta, float phi) {
    return centre + Vector(std::cos(theta) * std::cos(phi), std::cos(theta) * std::sin(phi), std::sin(theta)) * radius;
  };
  for (int j = 0; j < n; ++j) {
    const float t0 = float(j) / n * kSurfacePi - kSurfacePi / 2, t1 = float(j + 1) / n * kSurfacePi - kSurfacePi / 2;
    for (int i = 0; i < n; ++i) {
      const float p0 = float(i) / n * 2.0f * kSurfacePi, p1 = float(i + 1) / n * 2.0f * kSurfacePi;
      const Vector a = vertex(t0, p0), b = vertex(t1, p0), d = vertex(t1, p1), e = vertex(t0, p1);
      const Vector tri[2][3] = {{e, d, b}, {e, b, a}};
      const int k = n * j + i;
      for (int h = 0; h < 2; ++h) {
        LightTriangle &f = geomGen.faces[2 * k + h];
        f.p0 = tri[h][0];
        f.e1 = tri[h][1] - tri[h][0];
        f.e2 = tri[h][2] - tri[h][0];
        const Vector m = LUtils::crossf(f.e1, f.e2);
        const float len = m.length();
        f.normal = len > 0.0f ? m / len : Vector(0.0f, 0.0f, 0.0f);
        float c[9];
        for (int v = 0; v < 3; ++v)
          for (int x = 0; x < 3; ++x) c[3 * v + x] = tri[h][v][x];
        rs->addTriangle(&geomGen, first + 2 * k + h + 1, c);
      }
    }
  }
}

int SphereLightGeomGen::fill(LUtils::GenericPrimitive *prim, int hitID, double dist, float w1, float w2,
                             LUtils::IntersectionData &hit) {
  const int face = hitID - firstIndex - 1;
  if (face < 0 || face >= triangles) return 0;
  const LightTriangle &f = faces[face];
  fillLightTriangleHit(this, this, prim, face, dist, f.p0 + f.e1 * w1 + f.e2 * w2, w1, w2, f, hit);
  return 1;
}

int SphereLightGeomGen::fillHit(const LUtils::RayHit &ray, LUtils::IntersectionData &hit) {
  return fill(ray.hitPrim, ray.hitID, ray.hitDist, ray.w1, ray.w2, hit);
}

int SphereLightGeomGen::fillHitBundle(const LUtils::RayBundle &rays, LUtils::IntersectionData &hit) {
  const int i = rays.current;
  return fill(rays.hitPrim[i], rays.hitID[i], rays.hitDist[i], rays.w1[i], rays.w2[i], hit);
}

} // namespace LumoTextures
