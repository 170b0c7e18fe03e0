// The packet form of camera ray generation, ray by ray.
#include "lumo/render_interfaces.h"

namespace LUtils {

// Rays are generated one by one. A ray the camera refuses still has its slots written and does not
// stop the loop; it only turns the result to 0. The packet's null arrays are skipped, but xs, ys,
// lensU and lensV need count entries each.
int fillScreenRays(LumoCamera &camera, CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU,
                   const float *lensV, int differentials) {
  packet.marker = 1;
  int all = 1;
  for (int i = 0; i < packet.count; ++i) {
    CameraRay ray;
    double mn = 0.0, mx = 1e18;
    Color colour(1.0f);
    // Four vectors belong to each ray, so ray 2 gets entries 8 to 11.
    Vector *d = differentials && packet.differentials ? packet.differentials + 4 * i : nullptr;
    if (!camera.getScreenRay(xs[i], ys[i], 0.0, lensU[i], lensV[i], ray, mn, mx, d, colour)) all = 0;
    if (packet.origins) packet.origins[i] = ray.origin;
    if (packet.directions) packet.directions[i] = ray.direction;
    if (packet.minDistances) packet.minDistances[i] = mn;
    if (packet.maxDistances) packet.maxDistances[i] = mx;
    for (int k = 0; k < 3; ++k)
      if (float *f = packet.factors[k]) f[i] = colour[k];
    if (packet.survival) packet.survival[i] = 1.0f;
  }
  return all;
}

} // namespace LUtils
