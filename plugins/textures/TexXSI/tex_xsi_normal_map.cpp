// The normal map's decoding, its tangent frame and its bounds.
#include "plugins/textures/TexXSI/tex_xsi_normal_map.h"

#include <cmath>

#include "plugins/textures/base/shading_point.h"

namespace LumoTextures {

namespace {

// Vectors shorter than this have no direction to keep and stay as they are.
constexpr float shortestFrameAxis = 1e-12f;

Vector unitOrSelf(const Vector &v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector comes back as zero, so a missing direction adds nothing instead of spreading
  // NaN.
  return len >= shortestFrameAxis ? v / len : v;
}

Vector cross(const Vector &a, const Vector &b) {
  return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

} // namespace

void TexXSINormalMap::params(LumoSDK::Params<TexXSINormalMap> p) {
  using T = TexXSINormalMap;
  MappedTexture::params(p);
  p.add("xsi_color", &T::color, "Color or Texture");
  p.add("tangents", &T::tangents, "Vertex color map");
  p.add("dir_tex", &T::dirTex, "Direction texture of type (r, 0, 0)");
  p.add("TangentsAreUnbiased", &T::tangentsAreUnbiased, 0, "Unbiased Tangents");
}

AColor TexXSINormalMap::evalColorUVW(const LumoContext &rc, const Vector &) {
  // The flag governs all three inputs, not just the tangents. Biased values go from 0..1 to -1..1,
  // so 0.75 becomes (0.75 - 0.5) * 2 = 0.5.
  const float s = tangentsAreUnbiased ? 1.0f : 2.0f, o = tangentsAreUnbiased ? 0.0f : 0.5f;
  auto decode = [&](const LUtils::Color &c) {
    return Vector((c.r - o) * s, (c.g - o) * s, (c.b - o) * s);
  };
  const Vector M = color ? decode(color->getTexColor(rc).color) : Vector(0.0f, 0.0f, 0.0f);
  Vector T = tangents ? decode(tangents->getTexColor(rc).color) : Vector(0.0f, 0.0f, 0.0f);
  const float D = dirTex ? (dirTex->getTexColor(rc).color.r - o) * s : 1.0f;
  ObjectShadeInstance *object = objectMapping(rc);
  if (object) {
    Vector t;
    T = object->worldToObjectVector(t, rc, T);
  }
  const Vector N = unitOrSelf(rc.normal);
  // When T is zero, as without a tangent map, B is zero too and only N * M.z remains.
  const Vector B = unitOrSelf(cross(rc.normal, T));
  T = unitOrSelf(T);
  // D scales both tangent directions but not the normal part, so D = -1 reverses the tilt and
  // keeps the side it faces.
  Vector R = T * (M.x * D) + B * (M.y * D) + N * M.z;
  if (object) {
    Vector r;
    R = object->objectToWorldVector(r, rc, R);
  }
  // Components may be negative and are not rescaled to unit length.
  return AColor(R.x, R.y, R.z, 0.0f);
}

void TexXSINormalMap::colorBoundsUVW(AColor &min, AColor &max) {
  // An input that is not set counts with the full range 0 to 1.
  AColor lo1(0.0f, 0.0f, 0.0f, 0.0f), hi1(1.0f, 1.0f, 1.0f, 1.0f), lo2 = lo1, hi2 = hi1;
  if (color) color->getTexColorBounds(lo1, hi1);
  if (tangents) tangents->getTexColorBounds(lo2, hi2);
  min = channelMin(lo1, lo2);
  max = channelMax(hi1, hi2);
}

} // namespace LumoTextures
