// A render thread's camera rays traced ahead of their samples by packets.
#include "core/src/render/camera_rays_ahead.h"

#include "core/src/raytrace/core_ray_server.h"
#include "lumo/plugin_renderer.h"

namespace LUtils {

CameraRaysAhead::CameraRaysAhead(LumoPluginRenderer &renderer, int thread, bool moblur) {
  LumoSequenceData *sd = renderer.getSequenceData();
  CoreRayServer *server = renderer.getCoreRayServer();
  // A camera plug-in's rays (a lens, a shutter of its own) and moving rays
  // are its samples' alone: only the pinhole's are known ahead.
  if (!renderer.tracesCameraRaysAhead() || moblur || !sd || sd->camera || !server ||
      renderer.getRayServer() != server || !server->tracesAhead() || !renderer.pinhole(pinhole_) ||
      !renderer.pinholeCameraQuery(0.0f, 0.0f, thread, fresh_))
    return;
  server_ = server;
  rays_.resize(kWindow);
  positions_.resize(kWindow);
}

void CameraRaysAhead::trace(int n) { server_->traceAhead(rays_.data(), n); }

} // namespace LUtils
