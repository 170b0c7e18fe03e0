// The renderer's ray hooks, which every render thread calls at once: the
// camera ray through an image position, the shading of hits and misses, and
// LumoCore::traceRay, the core's trace through the hooks.
#include <cmath>

#include "core/src/render/image_size.h"
#include "core/src/shading/render_elements.h"
#include "core/src/shading/shading_core.h"
#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/ray_hit.h"
#include "lumo/geometry/render_services.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_channel.h"
#include "lumo/render_interfaces.h"
#include "lumo/shading/shadeable.h"

namespace LUtils {

Color LumoPluginRenderer::getEnvironment(LumoContext &rc) {
  const ShadeResult kept = rc.shadeResult;
  LumoChannelWriter *writer = rc.channelWriter;
  rc.channelWriter = nullptr;
  shadeEnvironment(rc);
  const Color c = rc.shadeResult.color;
  rc.shadeResult = kept;
  rc.channelWriter = writer;
  return c;
}

float LumoPluginRenderer::pinholeTangent(float fov) { return std::tan(fov > 0.0f ? fov * 0.5f : 0.3926991f); }

bool LumoPluginRenderer::pinhole(Pinhole &p) const {
  const LumoFrameData *fd = frameData;
  const ImageSize size = frameImageSize(fd);
  if (size.width <= 0) return false;
  // A horizontal field of view.
  const float half = fd->fov == pinholeFov ? pinholeHalfTan : pinholeTangent(fd->fov);
  p.scale = 2.0f * half / float(size.width);
  p.halfWidth = 0.5f * float(size.width);
  p.halfHeight = 0.5f * float(size.height);
  p.camToWorld = &fd->camToWorld;
  return true;
}

bool LumoPluginRenderer::pinholeScreenRay(float x, float y, Vector &origin, Vector &direction) const {
  // Pinhole's arithmetic, set up for the one ray (a copy of the set-up would
  // cost the ray a fifth more).
  const LumoFrameData *fd = frameData;
  const ImageSize size = frameImageSize(fd);
  if (size.width <= 0) return false;
  const float half = fd->fov == pinholeFov ? pinholeHalfTan : pinholeTangent(fd->fov);
  const float s = 2.0f * half / float(size.width);
  const Vector cam((x - 0.5f * float(size.width)) * s, (0.5f * float(size.height) - y) * s, -1.0f);
  origin = fd->camToWorld.offs;
  direction = fd->camToWorld.m * cam;
  return true;
}

namespace {

// The range of a camera ray that no camera plug-in narrows.
constexpr double kCameraNear = 0.0, kCameraFar = 1e18;

} // namespace

bool LumoPluginRenderer::pinholeCameraQuery(float x, float y, int thread, RayHit &ray) const {
  Vector origin, direction;
  if (!pinholeScreenRay(x, y, origin, direction)) return false;
  // As findIntersection makes it from the context traceScreenRay set up.
  ray.init(origin, direction, kCameraNear, kCameraFar, 0.0f, thread);
  return true;
}

int LumoPluginRenderer::traceScreenRay(LumoContext &rc, float x, float y, double time) {
  CameraRay ray;
  double nearDist = kCameraNear, farDist = kCameraFar;
  Color weight(1.0f);
  LumoSequenceData *sd = sequenceData;
  LumoFrameData *fd = frameData;
  // Cameras and samplers see the time as a fraction of the shutter.
  double shutter = 0.0;
  if (moblurOn && fd && fd->frameEnd != fd->frameStart)
    shutter = (time - fd->frameStart) / (fd->frameEnd - fd->frameStart);
  if (sd && sd->camera) {
    // A lens sample per image position, spread by the plastic constant's
    // sequence so neighbouring samples differ.
    const float lensU = float(std::fmod(x * 0.7548776662466927 + y * 0.5698402909980532, 1.0));
    const float lensV = float(std::fmod(x * 0.5698402909980532 + y * 0.7548776662466927, 1.0));
    if (!sd->camera->getScreenRay(x, y, shutter, lensU, lensV, ray, nearDist, farDist, nullptr, weight)) {
      rc.rayResult.reset(1);
      return 0;
    }
    weight *= sd->camera->getColorMultiplier();
  } else if (const RayHit *ahead = armedCameraRayAt(rc, x, y)) {
    // The image loop made this very ray by pinholeCameraQuery when it traced
    // it ahead.
    ray.origin = ahead->origin;
    ray.direction = ahead->direction;
  } else {
    pinholeScreenRay(x, y, ray.origin, ray.direction);
  }
  LumoCameraSampler *sampler = sd ? static_cast<LumoCameraSampler *>(sd->cameraSampler) : nullptr;
  // Without motion blur the frame's fixed camera is where the camera is.
  if (sampler && moblurOn) sampler->transformRay(ray.origin, ray.direction, shutter);
  // The context carries the shutter fraction: moving geometry and keyframed
  // parameters read the ray's time as a fraction of the frame's interval.
  rc.setRay(0, 0, ray.origin, ray.direction, LumoContext::flagCamera, shutter, nearDist, farDist, nullptr, 1.0f);
  if (sampler) {
    sampler->initRayContext(rc);
    sampler->traceCamera(rc);
  }
  const int hit = traceRay(rc);
  if (!(weight == Color(1.0f))) {
    rc.rayResult.color *= weight;
    if (rc.channelWriter) rc.channelWriter->scaleLight(weight);
  }
  return hit;
}

int LumoPluginRenderer::imagePosition(const Vector &p, float xy[2]) {
  LumoSequenceData *sd = sequenceData;
  if (sd && sd->camera) {
    if (!sd->camera->canMapToScreen()) return 0;
    sd->camera->mapScreenPoint(p, xy);
    return 1;
  }
  const ImageSize size = frameImageSize(frameData);
  const Vector c = worldToCam * p;
  if (size.width <= 0 || !(c.z < 0.0f)) return 0;
  // The inverse of traceScreenRay's pinhole.
  const float s = 2.0f * pinholeHalfTan / float(size.width);
  xy[0] = c.x / (-c.z * s) + 0.5f * size.width;
  xy[1] = 0.5f * size.height - c.y / (-c.z * s);
  return 1;
}

void LumoPluginRenderer::resetResult(LumoContext &rc) { rc.shadeResult.reset(1); }

void LumoPluginRenderer::shadeEnvironment(LumoContext &rc) {
  rc.shadeResult.transparency = Color(1.0f);
  rc.shadeResult.color2 = Color(0.0f);
  rc.shadeResult.color3 = Color(1.0f);
  rc.shadeResult.color = frameData ? frameData->background : Color(0.0f);
  if (rc.channelWriter && !(rc.rayFlags & LumoContext::flagGI))
    rc.channelWriter->writeColor(aliasBackground, rc.shadeResult.color);
}

// The depth of a hit: its distance along the ray, negative in front. The
// camera-space depth of the ZDepth channel is the hit's own (hitChannels).
void LumoPluginRenderer::setDefaultRenderChannels(LumoContext &rc) {
  if (rc.channelWriter && rc.hitType != 0)
    rc.channelWriter->writeFloat(aliasZDepth, -float(rc.hitDistance) * rc.rawDirection.length());
}
void LumoPluginRenderer::shadeRayResult(LumoContext &rc) { rc.rayResult = rc.shadeResult; }
int LumoPluginRenderer::traceRay(LumoContext &rc) { return LumoCore::traceRay(rc); }
void LumoPluginRenderer::setDefaultAtmosphericChannels(LumoContext &) {}

double LumoPluginRenderer::getTimeInFrames(double t) {
  if (!frameData) return t;
  const double len = frameData->frameEnd - frameData->frameStart;
  return len != 0.0 ? (t - frameData->frameStart) / len : 0.0;
}

void LumoIntersectionShader::shade(LumoContext &rc) { shadeHit(rc); }

int LumoCore::traceRay(LumoContext &rc) {
  LumoPluginRenderer *r = rc.renderer;
  if (!r) return 0;
  // Shadow rays pass transparent surfaces and only collect what gets through.
  if (rc.rayFlags & LumoContext::flagShadow) return shading::traceShadowRay(rc);
  rc.nextStamp();
  if (r->findIntersection(rc)) {
    if (rc.rayLevel == 0 && shading::keptOf(rc, shading::hitAliases)) shading::hitChannels(rc);
    LumoSequenceData *sd = r->getSequenceData();
    if (sd && sd->intersectionShader) sd->intersectionShader->shade(rc);
    else shadeHit(rc);
    r->setDefaultRenderChannels(rc);
    r->shadeRayResult(rc);
    shading::applyMedium(rc);
    return 1;
  }
  r->shadeEnvironment(rc);
  r->shadeRayResult(rc);
  shading::applyMedium(rc);
  return 0;
}

} // namespace LUtils
