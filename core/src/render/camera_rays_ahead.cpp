// A render thread's camera rays traced ahead of their samples by packets.
#include "core/src/render/camera_rays_ahead.h"

#include "core/src/raytrace/core_ray_server.h"
#include "core/src/render/image_size.h"
#include "lumo/plugin_renderer.h"

namespace LUtils {

CameraRaysAhead::CameraRaysAhead(LumoPluginRenderer &renderer, int thread, bool moblur)
    : renderer_(renderer), thread_(thread) {
  LumoSequenceData *sd = renderer.getSequenceData();
  CoreRayServer *server = renderer.getCoreRayServer();
  // A camera plug-in's rays (a lens, a shutter of its own) and moving rays
  // are its samples' alone: only the pinhole's are known ahead.
  if (!renderer.tracesCameraRaysAhead() || moblur || !sd || sd->camera || !server ||
      renderer.getRayServer() != server || !server->tracesAhead() || frameImageSize(renderer.getFrameData()).width <= 0)
    return;
  server_ = server;
  rays_.resize(kWindow);
}

void CameraRaysAhead::query(float x, float y, RayHit &ray) const {
  // Without an image size (which `on` rules out) an empty ray, answered by
  // nothing.
  if (!renderer_.pinholeCameraQuery(x, y, thread_, ray))
    ray.init(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f), 0.0, 0.0, 0.0f, thread_);
}

void CameraRaysAhead::trace(int n) { server_->traceAhead(rays_.data(), n); }

ArmedCameraRay::ArmedCameraRay(LumoPluginRenderer &renderer, const LumoContext &rc, const RayHit *ray)
    : renderer_(ray ? &renderer : nullptr), thread_(rc.getRenderThreadIndex()) {
  if (renderer_) renderer_->armCameraRay(thread_, ray);
}

ArmedCameraRay::~ArmedCameraRay() {
  if (renderer_) renderer_->armCameraRay(thread_, nullptr);
}

} // namespace LUtils
