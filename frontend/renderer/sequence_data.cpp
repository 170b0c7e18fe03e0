// The front end's sequence and frame records and its intersection shader.
#include "frontend/renderer/sequence_data.h"

namespace TmkLumoCore {

using namespace LUtils;

// Answers interface queries for a render sequence, forwards render and frame events to the
// exclusion and override stores, sets the starting values of the sequence and frame records, and
// applies object exclusion after shading. A query yields the base sub-object that matches the id,
// converted by static_cast because the bases lie at different addresses. The intersection shader
// finds the exclusion host through the same query, starting from the sequence data of the ray's
// context.
PluginInterface *SequenceData::newInterface(uint64_t id) {
  switch (id) {
  case EXT_KEL_SEQUENCE_ENV:
  case EXT_SDATA_BGMAP: return static_cast<KelSequenceDataEnvironment *>(this);
  case EXT_SDATA_OUTPUT_CHANNELS: return static_cast<SequenceDataOutputChannels *>(this);
  case EXT_SDATA_OUTPUT_OPTIONS: return static_cast<SequenceDataOutputOptions *>(this);
  case EXT_SDATA_UNITSINFO: return static_cast<SequenceDataUnitsInfo *>(this);
  case EXT_ENVIRONMENT_OVERRIDABLE: return static_cast<EnvironmentOverridableInterface *>(this);
  case EXT_OBJECT_EXCLUSION_HOST: return static_cast<ObjectExclusionHostInterface *>(this);
  case EXT_LUMORENDERER_SCENEACCESS: return static_cast<LumoRendererSceneAccess *>(this);
  default: return LumoSequenceData::newInterface(id);
  }
}

void SequenceData::renderBegin(LumoRenderer *r) {
  // The qualified names call each base's own version; a plain virtual call would come back to this
  // override.
  ObjectExclusionHostInterface::renderBegin(r);
  EnvironmentOverridableInterface::renderBegin(r);
}

void SequenceData::renderEnd(LumoRenderer *r) {
  ObjectExclusionHostInterface::renderEnd(r);
  EnvironmentOverridableInterface::renderEnd(r);
}

void SequenceData::frameBegin(LumoRenderer *r) {
  ObjectExclusionHostInterface::frameBegin(r);
  EnvironmentOverridableInterface::frameBegin(r);
}

void SequenceData::frameEnd(LumoRenderer *r) {
  ObjectExclusionHostInterface::frameEnd(r);
  EnvironmentOverridableInterface::frameEnd(r);
}

void SequenceData::reset() {
  progress = nullptr;
  globalLightManager = nullptr;
  distributedRenderer = nullptr;
  threadManager = nullptr;
  intersectionShader = nullptr;
  imageOutput = nullptr;
  threadCount = 0;
  startTime = 0.0;
  endTime = 0.0;
  // Replaces the whole parameter set, so the four values below have to be assigned after it.
  params = LumoParams();
  params.moblur.geom_samples = 2;
  params.moblur.low_samples = 2;
  params.image_sampler.subdivision_threshold = 0.1f;
  params.dmc_sampler.adaptive_threshold = 0.01f;
}

FrameData::FrameData() {
  t = frameStart = frameEnd = 0.0;
  currentFrame = 0;
  camToWorld = Transform(1);
  // Derived from camToWorld; code that changes one matrix has to update the other to keep them
  // inverse.
  worldToCam = camToWorld.inverse();
  // 45 degrees in radians, about 0.785.
  fov = 3.1415927f * 45.0f / 180.0f;
  nearRange = 0.0f;
  farRange = 1e18f;
  focal_dist = 1.0f;
  aperture = 0.2f;
  dof_rotation = 0.0f;
  clippingPlanes = 0;
  clipNear = 0.0f;
  clipFar = 1e18f;
  projType = 0;
  zoomFractor = 1.0f;
  infiniteProj = 0;
  height = 0.0f;
  auto_fit = 1;
  dist = 1.0f;
  curve = 1.0f;
  orthoAdjustToScene = 0;
  ambient = Color(0.0f);
  background = Color(0.5f);
  globalLightLevel = Color(1.0f);
  lumoGIBackground = Color(0.5f);
  lumoRRBackground = Color(0.5f);
  lumoRefractBackground = Color(0.5f);
  rgn_left = rgn_width = rgn_top = rgn_height = 0.0f;
  img_width = img_height = bmp_width = bmp_height = 0;
  r_left = r_width = r_top = r_height = 0;
  devAspect = 1.0f;
  fieldMask = 3;
  fieldOrder = 0;
  firstField = 0;
  dark_mult = 1.0f;
  bright_mult = 1.0f;
}

ObjectExclusionHostInterface *exclusionHostOf(LumoContext &rc) {
  LumoSequenceData *sd = rc.sequenceData;
  // SequenceData answers this id with exactly this sub-object, which makes the downcast valid; a
  // null answer stays null.
  return sd ? static_cast<ObjectExclusionHostInterface *>(sd->newInterface(EXT_OBJECT_EXCLUSION_HOST)) : nullptr;
}

void TormakIntersectionShader::shade(LumoContext &rc) {
  LumoIntersectionShader::shade(rc);
  // Exclusion is looked up for the parent's context, so a ray without a parent, or a hit without
  // an object id, has nothing to check.
  if (!rc.hitObjectId || !rc.parent) return;
  ObjectExclusionHostInterface *host = exclusionHostOf(rc);
  if (!host) return;
  ObjectExclusionInterface *ex = host->lookup(*rc.parent);
  if (ex && ex->isExcluded(rc, rc.hitObjectId)) ex->shadeExcluded(rc, rc.hitObjectId);
}

TormakIntersectionShader &TormakIntersectionShader::instance() {
  // Built on the first call; C++ guarantees a single construction even when several threads arrive
  // together.
  static TormakIntersectionShader shader;
  return shader;
}

} // namespace TmkLumoCore
