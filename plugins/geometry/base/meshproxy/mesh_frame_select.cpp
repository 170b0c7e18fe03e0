// Frame selection of the mesh proxies.
#include "plugins/geometry/base/meshproxy/mesh_frame_select.h"

#include <cmath>

namespace LUtils {

namespace {

double clampFrame(double x, int n) {
  if (x >= n) x = n - 1;
  if (x < 0) x = 0;
  return x;
}

} // namespace

MeshFrameChoice selectMeshFrame(double t, int n, int playback, float speed, float offset) {
  if (n <= 1) return {0.0, 1.0f};
  double x = t * double(speed) + double(offset);
  // A scene's NaN or infinite speed or offset shows frame 0 rather than
  // handing the reader a frame number no integer can hold.
  if (!std::isfinite(x)) x = 0.0;
  switch (playback) {
  case meshPlaybackOnce: return {clampFrame(x, n), speed};
  case meshPlaybackStill: return {std::isfinite(offset) ? clampFrame(double(offset), n) : 0.0, 0.0f};
  case meshPlaybackPingPong: {
    // Forward over 0 .. n - 1, back over n - 1 .. 0, repeating both ways.
    const double period = 2.0 * (n - 1);
    double p = std::fmod(x, period);
    if (p < 0) p += period;
    if (p >= period) p = 0;
    if (p <= n - 1) return {p, speed};
    return {period - p, -speed};
  }
  default: {
    double r = std::fmod(x, double(n));
    if (r < 0) r += n;
    // A tiny negative remainder rounds up to n itself.
    if (r >= n) r = 0;
    return {r, speed};
  }
  }
}

} // namespace LUtils
