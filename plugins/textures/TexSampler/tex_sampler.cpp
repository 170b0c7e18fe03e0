// The outputs of TexSampler, each a direct read of the shading context or of
// the frame data.
#include "plugins/textures/TexSampler/tex_sampler.h"

#include <cmath>
#include <initializer_list>

#include "lumo/frame_data.h"
#include "lumo/lumo_context.h"
#include "lumo/plugin_renderer.h"
#include "lumo/renderer.h"
#include "lumo/shading/shade_data.h"

namespace LumoTextures {

namespace {

constexpr float samplerUnbounded = 1e18f;

// Each component of a unit vector lies in [-1, 1]. The box is looser than the sphere of unit
// vectors, as its corners have length of about 1.73.
void unitCube(Vector &min, Vector &max) {
  min = Vector(-1.0f, -1.0f, -1.0f);
  max = Vector(1.0f, 1.0f, 1.0f);
}

// Without a frame or frame data the result is the identity, so the camera-space outputs then
// return world-space values.
Transform worldToCamOf(const SamplerFrame *frame, const LumoContext &rc) {
  const LUtils::LumoFrameData *fd = frame ? frame->frameData(rc) : nullptr;
  return fd ? fd->worldToCam : Transform(1);
}

} // namespace

// The renderer in the shading context wins; the one stored by frameBegin() serves only when the
// context has none. With neither, the result is null, which callers have to check.
const LUtils::LumoFrameData *SamplerFrame::frameData(const LumoContext &rc) const {
  LUtils::LumoRenderer *r = rc.renderer ? static_cast<LUtils::LumoRenderer *>(rc.renderer) : renderer;
  return r ? r->getFrameData() : nullptr;
}

Vector PointTex::getTexVector(const LumoContext &rc) { return rc.hitPoint; }
void PointTex::getTexVectorBounds(Vector &min, Vector &max) {
  min = Vector(-samplerUnbounded, -samplerUnbounded, -samplerUnbounded);
  max = Vector(samplerUnbounded, samplerUnbounded, samplerUnbounded);
}
// A point takes the whole transform, offset included. For an unrotated camera at (0, 0, 10), the
// world origin becomes (0, 0, -10).
Vector PointCameraTex::getTexVector(const LumoContext &rc) { return worldToCamOf(frame, rc) * rc.hitPoint; }

Vector NormalTex::getTexVector(const LumoContext &rc) { return rc.normal; }
void NormalTex::getTexVectorBounds(Vector &min, Vector &max) { unitCube(min, max); }
// A direction takes only the matrix, since adding the camera offset would bend it. The result
// isn't normalized again, so it keeps unit length only if the matrix does.
Vector NormalCameraTex::getTexVector(const LumoContext &rc) { return worldToCamOf(frame, rc).m * rc.normal; }
Vector GNormalTex::getTexVector(const LumoContext &rc) { return rc.gnormal; }
Vector ViewTex::getTexVector(const LumoContext &rc) { return rc.unitDirection; }

Transform CamToWorldTex::getTexTransform(const LumoContext &rc) {
  const LUtils::LumoFrameData *fd = frame ? frame->frameData(rc) : nullptr;
  return fd ? fd->camToWorld : Transform(1);
}

float FrameTimeTex::getTexFloat(const LumoContext &rc) {
  const LUtils::LumoFrameData *fd = frame ? frame->frameData(rc) : nullptr;
  // Without frame data the time reads as 0, which can't be told apart from a real time of 0.
  return fd ? float(fd->t) : 0.0f;
}
void FrameTimeTex::getTexFloatBounds(float &min, float &max) {
  min = -samplerUnbounded;
  max = samplerUnbounded;
}

float RayTimeTex::getTexFloat(const LumoContext &rc) { return float(rc.rayTime); }
void RayTimeTex::getTexFloatBounds(float &min, float &max) {
  // The value is passed on without clamping, so these bounds hold only while rayTime stays within
  // 0 to 1.
  min = 0.0f;
  max = 1.0f;
}

float FacingRatioTex::getTexFloat(const LumoContext &rc) {
  const Vector &n = rc.normal, &d = rc.unitDirection;
  // Summed in double and rounded once to float. The sign is then dropped, so both sides of a
  // surface give the same ratio: normal (0, 0, 1) and direction (0, 0.6, -0.8) give 0.8. Nothing
  // is normalized here, so the result is a cosine only for unit vectors.
  const double dot = double(n.x) * double(d.x) + double(n.y) * double(d.y) + double(n.z) * double(d.z);
  return std::fabs(float(dot));
}
void FacingRatioTex::getTexFloatBounds(float &min, float &max) {
  min = -1.0f;
  max = 1.0f;
}

float FlippedNormalTex::getTexFloat(const LumoContext &rc) { return rc.backSide ? 1.0f : 0.0f; }
void FlippedNormalTex::getTexFloatBounds(float &min, float &max) {
  min = 0.0f;
  max = 1.0f;
}

// The interface belongs to the shade data and is not released.
int MtlIDTex::getTexInt(const LumoContext &rc) {
  auto *data = static_cast<LUtils::PluginBase *>(rc.hitSurfaceData);
  LUtils::PluginInterface *i = data ? data->newInterface(LUtils::EXT_SURFACE_INFO) : nullptr;
  // The ID is compared before the cast because the static_cast itself checks nothing. A result of
  // 0 therefore also stands for a hit without surface data or without this interface.
  if (!i || i->getInterfaceID() != LUtils::EXT_SURFACE_INFO) return 0;
  return static_cast<LumoSDK::SurfaceInfoInterface *>(i)->getSurfaceMtlID(rc);
}

TexSampler::TexSampler(LUtils::LumoPluginDesc *desc) : LumoPlugin(desc) {
  using Vectors = std::initializer_list<SamplerVectorOutput *>;
  using Floats = std::initializer_list<SamplerFloatOutput *>;
  // The outputs share one SamplerFrame by pointer, so frameBegin() updates them all with a single
  // assignment. The lists are split by base type; camToWorld fits neither and is set on its own.
  // materialId is left out, as it reads only the shading context.
  for (SamplerVectorOutput *o : Vectors{&point, &pointCamera, &normal, &normalCamera, &gnormal, &viewDir})
    o->frame = &frame;
  for (SamplerFloatOutput *o : Floats{&frameTimeOut, &rayTime, &facingRatio, &flippedNormal}) o->frame = &frame;
  camToWorld.frame = &frame;
}

void TexSampler::params(LumoSDK::Params<TexSampler> p) {
  using T = TexSampler;
  // Here too the published name can differ from the member: frameTimeOut appears as "frame_time"
  // and materialId as "material_id".
  p.output("point", &T::point, "The shading point in world space");
  p.output("pointCamera", &T::pointCamera, "The shading point in camera space");
  p.output("normal", &T::normal, "The smooth normal in world space");
  p.output("normalCamera", &T::normalCamera, "The smooth normal in camera space");
  p.output("gnormal", &T::gnormal, "The geometric normal in world space");
  p.output("camToWorld", &T::camToWorld, "The transformation from camera to world space");
  p.output("view_dir", &T::viewDir, "The viewing direction");
  p.output("frame_time", &T::frameTimeOut, "The current frame (image) time");
  p.output("ray_time", &T::rayTime, "The ray time within the motion blur interval");
  p.output("facing_ratio", &T::facingRatio, "The cosine of the angle between the normal and the viewing direction");
  p.output("material_id", &T::materialId, "The surface material id, if the surface supports it");
  p.output("flipped_normal", &T::flippedNormal,
           "Zero if the face is front facing and one if it is backfacing the camera");
}

void TexSampler::frameBegin(LUtils::LumoRenderer *renderer) {
  LumoPlugin::frameBegin(renderer);
  // Stores the fallback that SamplerFrame::frameData() uses for contexts without a renderer. The
  // pointer is borrowed and is replaced at the next frame begin.
  frame.renderer = renderer;
}

} // namespace LumoTextures
