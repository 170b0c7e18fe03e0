// CameraRaysAhead: a render thread's camera rays traced before their samples
// take them, by packets through the ray server's static triangles, each
// sample then finding its ray's answer there instead of walking the tree
// alone.
#pragma once

#include <cstdint>
#include <vector>

#include "lumo/geometry/ray_hit.h"
#include "lumo/plugin_renderer.h"

namespace LUtils {

class CoreRayServer;

// An answer traced ahead, and the image position its ray was made through
// (null: none).
struct CameraRayAnswer {
  const RayHit *ray = nullptr;
  float x = 0.0f, y = 0.0f;
};

// One per render thread and image, on that thread. The samples come in runs
// (the image loop's order of them within a row of pixels or a pixel), sample
// k of a run at the image position position(k, x, y) gives. Only the ray's
// walk moves ahead: each sample is shaded when and as it was, its camera
// ray traced through the renderer's hooks, and findIntersection takes the
// answer only for the very ray it was traced for (any hook that changes the
// ray, or a ray not the camera's, walks the tree as ever). Off, every answer
// is null.
class CameraRaysAhead {
public:
  // On where the camera rays are the frame's pinhole's (no camera plug-in,
  // no motion blur moving them) and the core's server traces packets.
  CameraRaysAhead(LumoPluginRenderer &renderer, int thread, bool moblur);
  CameraRaysAhead(const CameraRaysAhead &) = delete;
  CameraRaysAhead &operator=(const CameraRaysAhead &) = delete;

  bool on() const { return server_ != nullptr; }
  // A new run of samples: the answers traced for the last one are dropped.
  void restart() { first_ = count_ = 0; }
  // The answer for sample k of the current run (of `total` samples), traced
  // with those that follow it when k is past the ones traced; none when off.
  template <class Position> CameraRayAnswer answer(int64_t k, int64_t total, Position &&position) {
    if (!server_) return {};
    if (k < first_ || k >= first_ + count_) traceFrom(k, total, position);
    const size_t i = size_t(k - first_);
    return {&rays_[i], positions_[i].x, positions_[i].y};
  }

private:
  // Samples traced at once: enough for full packets across a row of pixels
  // at one sample each, few enough that their answers stay in the cache
  // until their samples come.
  static constexpr int kWindow = 128;

  // The rays of samples k on (a window of them) made and traced. Apart from
  // answer, which every sample calls.
  template <class Position> __attribute__((noinline)) void traceFrom(int64_t k, int64_t total, Position &position) {
    first_ = k;
    count_ = 0;
    const int64_t n = total - k < kWindow ? total - k : int64_t(kWindow);
    for (int64_t m = 0; m < n; m++) {
      Position2 &p = positions_[size_t(m)];
      position(k + m, p.x, p.y);
      // pinholeCameraQuery's ray through the position, made as it makes it.
      RayHit &ray = rays_[size_t(m)];
      ray = fresh_;
      pinhole_.ray(p.x, p.y, ray.origin, ray.direction);
    }
    trace(int(n));
    count_ = n;
  }
  void trace(int n);

  CoreRayServer *server_ = nullptr;
  // The frame's pinhole, and the camera ray pinholeCameraQuery makes but for
  // its origin and direction.
  LumoPluginRenderer::Pinhole pinhole_;
  RayHit fresh_;
  struct Position2 {
    float x, y;
  };
  std::vector<RayHit> rays_;
  std::vector<Position2> positions_;
  int64_t first_ = 0, count_ = 0;
};

// Arms an answer (none: nothing armed) for the camera ray of the sample the
// context's render thread takes now; disarmed when the guard goes, however
// the sample ends.
class ArmedCameraRay {
public:
  ArmedCameraRay(LumoPluginRenderer &renderer, const LumoContext &rc, const CameraRayAnswer &answer)
      : renderer_(answer.ray ? &renderer : nullptr), rc_(rc) {
    if (renderer_) renderer_->armCameraRay(rc, answer.ray, answer.x, answer.y);
  }
  ~ArmedCameraRay() {
    if (renderer_) renderer_->disarmCameraRay(rc_);
  }
  ArmedCameraRay(const ArmedCameraRay &) = delete;
  ArmedCameraRay &operator=(const ArmedCameraRay &) = delete;

private:
  LumoPluginRenderer *renderer_;
  const LumoContext &rc_;
};

} // namespace LUtils
