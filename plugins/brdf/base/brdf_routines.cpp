// The shared BRDF routines.
#include "plugins/brdf/base/brdf_routines.h"

#include <cmath>

#include "utils/params/texture_interfaces.h"

namespace LUtils {

namespace {

// Scales the context's ray filter for one texture query and restores it.
class RayWeightScope {
public:
  // Scopes multiply when nested, and because the destructor restores the filter, leaving the block
  // early cannot leave it scaled.
  RayWeightScope(LumoContext &rc, float w) : context(rc), saved(rc.filter) { rc.filter = saved * w; }
  ~RayWeightScope() { context.filter = saved; }
  RayWeightScope(const RayWeightScope &) = delete;
  RayWeightScope &operator=(const RayWeightScope &) = delete;

private:
  LumoContext &context;
  Color saved;
};

} // namespace

float floatBlend(LumoContext &rc, TextureFloatInterface *tex, float fixed, float mult, float w) {
  if (!tex || w < 1e-12f) return fixed;
  float value;
  {
    RayWeightScope scope(rc, w);
    value = tex->getTexFloat(rc);
  }
  return (1.0f - w) * fixed + w * mult * value;
}

Color textureBlend(LumoContext &rc, TextureInterface &tex, const Color &fixed, float mult, float w) {
  AColor c;
  {
    RayWeightScope scope(rc, w);
    c = tex.getTexColor(rc);
  }
  float a = c.alpha;
  // The negated test also turns a NaN alpha into 0.
  if (!(a > 0.0f)) a = 0.0f;
  if (a > 1.0f) a = 1.0f;
  // Alpha only reduces the fixed colour: w = 0.5 and a = 0.5 keep 0.75 of it and add half of mult
  // times the texture colour, unscaled by a.
  return fixed * (1.0f - w * a) + c.color * (w * mult);
}

float glossinessToExponent(float g) {
  // At g = 1 the division below would be by zero. The -1 must not reach cosPowerLobe, which
  // divides by e + 1. For comparison, g = 0.75 gives 4^3.5 - 1 = 127.
  if (g > 0.9999f) return -1.0f;
  return 1.0f / std::pow(1.0f - g, 3.5f) - 1.0f;
}

float glossinessToRoughness(float g) { return (1.0f - g) * (1.0f - g); }

void arbitraryFrame(const Vector &n, Vector &u, Vector &v) {
  u = crossf(n, Vector(0.643782f, 0.98432f, 0.324632f));
  // The first product vanishes when n is parallel to its fixed vector; the second vector points
  // elsewhere, so one of them works.
  if (dotf(u, u) < 1e-12f) u = crossf(n, Vector(0.432902f, 0.43223f, 0.908953f));
  u = normalize(u);
  v = normalize(crossf(n, u));
}

Vector cosPowerLobe(float s1, float s2, float e) {
  const float cosT = std::pow(s1, 1.0f / (e + 1.0f));
  const float sin2 = 1.0f - cosT * cosT;
  const float sinT = sin2 > 0.0f ? std::sqrt(sin2) : 0.0f;
  const float phi = brdfTwoPi * s2;
  return Vector(std::cos(phi) * sinT, std::sin(phi) * sinT, cosT);
}

// Equals (e + 1) * cos^e for the direction cosPowerLobe makes from the same s1: e = 1 and s1 =
// 0.25 give a cosine of 0.5 and a result of 1.
float cosPowerProb(float s1, float e) { return (e + 1.0f) * std::pow(s1, e / (e + 1.0f)); }

float powerHeuristic(float pl, float pb) {
  const double l = double(pl) * pl, b = double(pb) * pb;
  const double sum = l + b;
  return sum > 0.0 ? float(l / sum) : 0.0f;
}

void reflectDifferentials(const Vector &newDir, const Vector &inDir, const Vector in[2], Vector out[2]) {
  Vector h = newDir - inDir;
  const float len = h.length();
  if (len >= 1e-6f) h = h / len;
  for (int k = 0; k < 2; ++k) out[k] = in[k] - h * (2.0f * dotf(in[k], h));
}

} // namespace LUtils
