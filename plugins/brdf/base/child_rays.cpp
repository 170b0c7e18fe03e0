// Child rays and shading results of the BRDF models.
#include "plugins/brdf/base/child_rays.h"

#include "lumo/render_interfaces.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/brdf/base/brdf_routines.h"

namespace LUtils {

// Prepares the child contexts that BRDF models trace through and writes the transparency results
// they share. newBRDFChild spawns a cleared child, and setChildRay aims it afterwards. Missing
// sequence data, light manager or differentials give false, zero or default options instead of a
// failure.
bool isGatheringPoint(const LumoContext &rc) {
  LumoGlobalLightManager *lm = rc.sequenceData ? rc.sequenceData->globalLightManager : nullptr;
  return lm && lm->isGatheringPoint(const_cast<LumoContext &>(rc));
}

LumoContext *newBRDFChild(const LumoContext &rc, int dims, const Color &filter, int flags, const Vector &normal) {
  LumoContext *child = const_cast<LumoContext &>(rc).newChildContext(dims, filter, flags, normal);
  if (!child) return nullptr;
  Vector *dd = child->directionDifferentials();
  dd[0] = dd[1] = Vector(0.0f, 0.0f, 0.0f);
  // No direction is set here; the model still has to aim the child, as through setChildRay.
  child->rayOrigin = rc.hitPoint;
  child->nearT = 0.0;
  child->farT = childRayFar;
  return child;
}

void setChildRay(const LumoContext &rc, LumoContext &child, const Vector &dir) {
  // The ids, flags, time, differentials and weight are the child's own, handed back unchanged;
  // origin, direction and range are what this call decides.
  child.setRay(child.ids[0], child.ids[1], rc.hitPoint, dir, child.rayFlags, child.rayTime, 0.0, childRayFar,
               child.rayDifferentials, child.rayWeight);
}

void parentDirectionDifferentials(const LumoContext &rc, Vector out[2]) {
  // Entries 2 and 3 are the direction pair, so the array must hold at least four vectors.
  const Vector *diff = static_cast<const Vector *>(rc.rayDifferentials);
  out[0] = diff ? diff[2] : Vector(0.0f, 0.0f, 0.0f);
  out[1] = diff ? diff[3] : Vector(0.0f, 0.0f, 0.0f);
}

void writeResultTransparency(LumoContext &rc, const Color &transparency) {
  rc.resultTransparency() = transparency;
  // A transparency of 0.3 gives alpha 0.7, and one above 1 gives 0.
  rc.resultAlpha() = opacityOf(transparency);
  rc.resultAlphaTransparency() = transparency;
}

int newBRDFSamplerId(LumoRenderer *renderer) {
  LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  return sd ? int(sd->newSamplerId()) : 0;
}

const LumoParams defaultRenderParams;

} // namespace LUtils
