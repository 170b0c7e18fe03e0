// DisplacementNormalShader: tangent frame, bump and tilt.
#include "plugins/geometry/base/displacement/displacement_normal_shader.h"

#include "lumo/lumo_context.h"
#include "lumo/shading/bump.h"
#include "plugins/geometry/base/displacement/displacement_mesh_shader.h"

namespace LUtils {

namespace {

constexpr float kTiltEpsilon = 1e-6f;

// t without its part along n; unit length unless it (nearly) vanishes.
Vector perpendicularTo(const Vector &t, const Vector &n) {
  const double along = double(t.x) * n.x + double(t.y) * n.y + double(t.z) * n.z;
  Vector p = t - n * float(along);
  const float l = p.length();
  if (l >= kTiltEpsilon) p = p / l;
  return p;
}

} // namespace

void DisplacementNormalShader::shade(LumoContext &rc) {
  const Vector n = rc.normal;
  const float s = displacementPixelSize(rc);
  rc.differences[0] = perpendicularTo(rc.dPdu, n) * s;
  rc.differences[1] = perpendicularTo(rc.dPdv, n) * s;
  rc.differences[2] = rc.differences[3] = Vector(0.0f, 0.0f, 0.0f);

  Vector b(0.0f, 0.0f, 0.0f);
  if (params->colorTexture) b = getAutoBump(rc, params->colorTexture, 0);
  else if (params->floatTexture) b = getAutoBump(rc, params->floatTexture, 0);
  const Vector r = b * params->amount;
  // N x (-r) in double, added as floats.
  const double cx = -(double(n.y) * r.z - double(n.z) * r.y), cy = -(double(n.z) * r.x - double(n.x) * r.z),
               cz = -(double(n.x) * r.y - double(n.y) * r.x);
  const Vector p = n + Vector(float(cx), float(cy), float(cz));
  const float lp = p.length();
  result = lp > kTiltEpsilon ? p * (n.length() / lp) : n;
}

} // namespace LUtils
