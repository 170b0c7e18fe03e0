// How the BRDF models prepare the child contexts of their own rays and write
// the context's shading result, over the core's shading context.
#pragma once

#include "lumo/lumo_context.h"
#include "lumo/lumo_params.h"
#include "lumo/sequence_data.h"
#include "utils/math/math.h"

namespace LUtils {

// The far end of a child ray: the float 1e18 held as a double.
constexpr double childRayFar = double(1e18f);

// Whether the global light manager gathers GI at the context's point (the
// diffuse model then weights light samples by the power heuristic).
bool isGatheringPoint(const LumoContext &rc);

// A child for a BRDF's own rays: spawned with dims, filter, flags and normal,
// its direction differentials cleared, its ray from the parent's hit point
// over [0, 1e18]. Null when the core gives none.
LumoContext *newBRDFChild(const LumoContext &rc, int dims, const Color &filter, int flags, const Vector &normal);

// Points the child's ray along the unit direction dir from the parent's hit
// point over [0, 1e18].
void setChildRay(const LumoContext &rc, LumoContext &child, const Vector &dir);

// The parent's two direction differentials (zero without differentials).
void parentDirectionDifferentials(const LumoContext &rc, Vector out[2]);

// The result transparency, alpha max(0, 1 - transparency) and alpha
// transparency of a surface of that transparency.
void writeResultTransparency(LumoContext &rc, const Color &transparency);

class LumoRenderer;

// A new identifier of the render's deterministic sampler for a model's rays
// (0 without sequence data); called at renderBegin.
int newBRDFSamplerId(LumoRenderer *renderer);

// The render options of the context's sequence; the defaults without one.
// In line: every BSDF made asks for them.
extern const LumoParams defaultRenderParams;
inline const LumoParams &renderParams(const LumoContext &rc) {
  return rc.sequenceData ? rc.sequenceData->params : defaultRenderParams;
}

} // namespace LUtils
