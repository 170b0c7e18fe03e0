// A packet's ray arrays.
#include "plugins/rtengine/RTEngine/packets/ray_packet.h"

#include <cmath>

namespace LUtils {

namespace {
// Copies a ray's shading context into the packet's per-axis and per-channel arrays, keeping
// inverse directions finite for zero components.
constexpr double kInverseLimit = 1e18;
}

double clampedInverse(float d) {
  const double inv = 1.0 / double(d);
  return inv > kInverseLimit ? kInverseLimit : inv < -kInverseLimit ? -kInverseLimit : inv;
}

void RayPacket::copyRay(int j) {
  RTRay &ray = rays[j];
  for (int a = 0; a < 3; ++a) {
    origin[a][j] = ray.rayOrigin[a];
    direction[a][j] = ray.rawDirection[a];
    // signbit also marks -0.0 as negative, which a test for below zero would miss; this matches
    // its clamped inverse of -1e18.
    directionSign[a][j] = std::signbit(ray.rawDirection[a]) ? 1 : 0;
    inverseDirection[a][j] = clampedInverse(ray.rawDirection[a]);
  }
  hit[j] = 0;
  flags[j] = ray.rayFlags;
  ray.traced = 0;
  hitDistance[j] = ray.farT;
  nearDistance[j] = ray.nearT;
  farDistance[j] = ray.farT;
  excludedTag[j] = ray.excludedTag;
  for (int c = 0; c < 3; ++c) {
    contribution[c][j] = ray.contribution[c];
    throughput[c][j] = ray.throughput[c];
  }
}

} // namespace LUtils
