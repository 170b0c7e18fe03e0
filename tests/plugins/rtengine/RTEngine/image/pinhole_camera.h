// Small cameras for the engine's camera-ray tests: a pinhole at the origin
// looking down -z over a width x height image, through the core's
// ray-by-ray packet fill; and one that fills only the rays of its packets,
// leaving the colour weights and the survival scale as it found them.
#pragma once

#include <vector>

#include "lumo/render_interfaces.h"

namespace rtcamera {

class PinholeCamera : public LUtils::LumoCamera {
public:
  PinholeCamera(int w, int h) : width(w), height(h) {}
  int getScreenRay(double x, double y, double, float, float, LUtils::CameraRay &ray, double &mn, double &mx,
                   LUtils::Vector *differentials, LUtils::Color &) override {
    ray.origin = LUtils::Vector(0.0f, 0.0f, 0.0f);
    ray.direction = LUtils::Vector(float((x - width / 2.0) / width), float((height / 2.0 - y) / width), -1.0f);
    mn = 0.0;
    mx = 1e18;
    if (differentials)
      for (int k = 0; k < 4; ++k) differentials[k] = LUtils::Vector(float(k), 0.0f, 0.0f);
    return 1;
  }
  int getScreenRays(LUtils::CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU,
                    const float *lensV, int differentials) override {
    lens.assign(lensU, lensU + packet.count);
    lens.insert(lens.end(), lensV, lensV + packet.count);
    return LUtils::fillScreenRays(*this, packet, xs, ys, lensU, lensV, differentials);
  }

  int width, height;
  // The lens numbers of the last packet, u then v.
  std::vector<float> lens;
};

class RaysOnlyCamera : public PinholeCamera {
public:
  using PinholeCamera::PinholeCamera;
  int getScreenRays(LUtils::CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU,
                    const float *lensV, int differentials) override {
    LUtils::CameraRayPacket rays = packet;
    rays.survival = nullptr;
    for (auto &f : rays.factors) f = nullptr;
    return PinholeCamera::getScreenRays(rays, xs, ys, lensU, lensV, differentials);
  }
};

} // namespace rtcamera
