// Attenuation, soft-shadow box, beam factors, areas and projector mappings of
// the MaxTex lights.
#include "plugins/textures/TexMax/max_light_shapes.h"

#include <cmath>

#include "plugins/lights/base/light_math.h"

namespace LumoTextures {

// Constant-initialised, so it is filled before any descriptor is built.
constexpr BoxFace boxFaces[6] = {
    {{-0.5f, -0.5f, -0.5f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{-0.5f, -0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{-0.5f, -0.5f, -0.5f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{-0.5f, 0.5f, -0.5f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{-0.5f, -0.5f, -0.5f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{0.5f, -0.5f, -0.5f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
};

// An overflowing quotient is replaced as well as a zero divisor: 1e30 / 1e-30 answers 1e18. For b
// = 0 the sign bits decide, so 1 / -0 answers -1e18.
float finiteRatio(float a, float b) {
  if (b != 0.0f) {
    const float r = a / b;
    if (std::isfinite(r)) return r;
    return std::signbit(r) ? -1e18f : 1e18f;
  }
  if (a == 0.0f) return 0.0f;
  return std::signbit(a) != std::signbit(b) ? -1e18f : 1e18f;
}

float distAtten(const DistanceFalloff &f, float d) {
  float a = 1.0f;
  if (f.nearAtten) {
    if (f.nearStart > d) return 0.0f;
    // The strict comparisons keep the divisor above 0: with nearStart equal to nearEnd, a d that
    // passed the line before cannot be below nearEnd. The far ramp is guarded in the same way.
    if (f.nearEnd > d) a = smoothStep((d - f.nearStart) / (f.nearEnd - f.nearStart));
  }
  if (f.farAtten) {
    if (d > f.farEnd) return 0.0f;
    if (d > f.farStart) a *= smoothStep((f.farEnd - d) / (f.farEnd - f.farStart));
  }
  if (f.decayType != 0 && d >= 1e-6f) {
    // Decay only ever dims, since k counts only below 1. With decayStart 10 and d = 40, k is 0.25:
    // type 2 multiplies by 0.0625, the other nonzero types by 0.25. The distance test keeps d = 0
    // out of the division.
    const float k = f.decayStart / d;
    if (k < 1.0f) {
      a *= k;
      if (f.decayType == 2) a *= k;
    }
  }
  return a;
}

bool boxFaceWeights(const Vector &s, float weight[6], float cumul[6]) {
  float sum = 0.0f;
  for (int i = 0; i < 6; ++i) {
    // The edges of a face are unit axes, so each dot product picks one size and the product is the
    // face's area. Sizes (1, 1, 2) give 1, 1, 2, 2, 2, 2, and after normalising the running sums
    // are 0.1, 0.2, 0.4, 0.6, 0.8, 1.
    weight[i] = float(double(dotf(boxFaces[i].u, s)) * double(dotf(boxFaces[i].v, s)));
    sum += weight[i];
    cumul[i] = sum;
  }
  const float total = cumul[5];
  // Written as a negation so that a NaN total is refused too.
  if (!(total > 0.0f) || !std::isfinite(total)) {
    for (int i = 0; i < 6; ++i) weight[i] = cumul[i] = 0.0f;
    return false;
  }
  for (int i = 0; i < 6; ++i) {
    weight[i] /= total;
    cumul[i] /= total;
  }
  return true;
}

// One sample value gives both the face and the place on it. With the sums 0.1, 0.2, 0.4 and so on,
// u = 0.3 stops at face 2 with s = (0.4 - 0.3) / 0.2 = 0.5. The search ends at face 5, so a u
// above a last sum rounded below 1 still gets a face.
int chooseBoxFace(const float weight[6], const float cumul[6], float u, float &s) {
  int i = 0;
  if (!(u <= cumul[0])) {
    i = 1;
    while (i < 5 && !(u <= cumul[i])) ++i;
  }
  s = weight[i] > 0.0f ? (cumul[i] - u) / weight[i] : 0.0f;
  return i;
}

Vector boxPoint(int face, float s, float v, const Vector &size) {
  const BoxFace &f = boxFaces[face];
  return LUtils::mul(f.o + f.u * s + f.v * v, size);
}

namespace {

// J's rows (u, v, w) by light-space x, y, z, times invM: the columns of the
// result are the derivatives along world x, y and z.
Transform projectorResult(const float j[3][3], const Matrix &invM, float u, float v) {
  const Matrix jm(Vector(j[0][0], j[1][0], j[2][0]), Vector(j[0][1], j[1][1], j[2][1]),
                  Vector(j[0][2], j[1][2], j[2][2]));
  return Transform(jm * invM, Vector(u, v, 0.0f));
}

} // namespace

Transform cubeProjection(const Vector &q, const Matrix &invM) {
  struct FaceAxes {
    int a0, a1;
    float s0, s1, s2;
  };
  static constexpr FaceAxes faces[6] = {
      {2, 1, 1.0f, 1.0f, -1.0f}, {2, 1, -1.0f, 1.0f, 1.0f},  {0, 2, 1.0f, 1.0f, -1.0f},
      {0, 2, 1.0f, -1.0f, 1.0f}, {0, 1, -1.0f, 1.0f, -1.0f}, {0, 1, 1.0f, 1.0f, 1.0f},
  };
  // Ties go to the earlier axis, x before y before z. The table holds the positive and then the
  // negative face of each axis, so q = (2, 1, 0) takes entry 0 and maps to u = 0.5, v = 0.75.
  int k = std::fabs(q.y) > std::fabs(q.x) ? 1 : 0;
  if (std::fabs(q.z) > std::fabs(q[k])) k = 2;
  const float c = q[k];
  const FaceAxes &fa = faces[2 * k + (c < 0.0f ? 1 : 0)];
  const float m = std::fabs(c);
  float j[3][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  j[2][k] = fa.s2;
  if (!(m > 0.0f)) return projectorResult(j, invM, 0.5f, 0.5f);
  const float u = 0.5f + 0.5f * fa.s0 * q[fa.a0] / m;
  const float v = 0.5f + 0.5f * fa.s1 * q[fa.a1] / m;
  const float m2 = m * m;
  j[0][fa.a0] = 0.5f * fa.s0 / m;
  // m is above 0 here, but its square can underflow to 0, as that of 1e-30 does in a float;
  // finiteRatio keeps the quotient finite.
  j[0][k] = finiteRatio(0.5f * fa.s0 * q[fa.a0], m2);
  j[1][fa.a1] = 0.5f * fa.s1 / m;
  j[1][k] = finiteRatio(0.5f * fa.s1 * q[fa.a1], m2);
  return projectorResult(j, invM, u, v);
}

float rectBeamFactor(float x, float y, float hotspot, float fallsize) {
  const float ax = std::fabs(x), ay = std::fabs(y);
  if (ax > 1.0f || ay > 1.0f) return 0.0f;
  // A beam of no size has no ramp; a ramp of no width is never entered.
  const float r = fallsize > 0.0f ? hotspot / fallsize : 1.0f;
  const bool bx = ax > r, by = ay > r;
  if (!bx && !by) return 1.0f;
  // At least one coordinate lies between r and 1 here, so 1 - r is above 0. With r = 0.5, (0.75,
  // 0.2) gives f = 0.5, while at the corner (0.75, 0.75) the two ramps multiply to 0.25.
  const float xs = (ax - r) / (1.0f - r), ys = (ay - r) / (1.0f - r);
  const float f = bx && by ? (1.0f - xs) * (1.0f - ys) : (bx ? 1.0f - xs : 1.0f - ys);
  return smoothStep(f);
}

float directLightArea(float fallsize) {
  // Keeps the conversion from dividing by almost nothing.
  if (fallsize < 1e-6f) return 1.0f;
  return fallsize * fallsize * 9.869605f;
}

Transform spotProjection(const Vector &q, float beamU, float beamV, const Matrix &invM) {
  const float du = beamU * q.z, dv = beamV * q.z;
  // Points in front of the light have a negative z, and the minus sign makes up for it: q = (1, 0,
  // -2) with beamU = 1 gives u = 0.75.
  const float u = 0.5f - 0.5f * finiteRatio(q.x, du);
  const float v = 0.5f - 0.5f * finiteRatio(q.y, dv);
  float j[3][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  j[0][0] = finiteRatio(-0.5f, du);
  j[0][2] = finiteRatio(0.5f * q.x, du * q.z);
  j[1][1] = finiteRatio(-0.5f, dv);
  j[1][2] = finiteRatio(0.5f * q.y, dv * q.z);
  return projectorResult(j, invM, u, v);
}

Transform directProjection(const Vector &q, float beamU, float beamV, const Matrix &invM) {
  // Depth plays no part: x = -beamU maps to 0 and x = beamU to 1 at any z.
  const float u = 0.5f + 0.5f * finiteRatio(q.x, beamU);
  const float v = 0.5f + 0.5f * finiteRatio(q.y, beamV);
  const float j[3][3] = {
      {finiteRatio(0.5f, beamU), 0.0f, 0.0f}, {0.0f, finiteRatio(0.5f, beamV), 0.0f}, {0.0f, 0.0f, 1.0f}};
  return projectorResult(j, invM, u, v);
}

} // namespace LumoTextures
