// What the point lights read and write of a shading context and of the
// render's sequence, named once: the shading point and its two normals,
// differentials, hit kind and face tag; the render options and the
// sequence's sampling services.
#pragma once

#include <cstdint>

#include "lumo/lumo_context.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/dmc_sampler.h"

namespace LumoTextures {

using LUtils::LumoContext;
using LUtils::Vector;

inline Vector lightShadePoint(const LumoContext &rc) { return rc.hitPoint; }
// The shading normal before and after bump mapping.
inline Vector unbumpedNormal(const LumoContext &rc) { return rc.normal; }
inline Vector bumpedNormalOf(const LumoContext &rc) { return rc.bumpedNormal; }
// Two low bits; 2 means the point takes no shadow bias.
inline int hitKindBits(const LumoContext &rc) { return rc.hitKind & 3; }
// The face the point lies on, which its shadow rays skip.
inline uint64_t intersectionTag(const LumoContext &rc) { return rc.hit.hitTag; }

inline LUtils::LumoSequenceData *sequenceOf(const LumoContext &rc) { return rc.sequenceData; }

// The render's shadow switch; on without sequence data.
inline bool renderShadowsOn(const LUtils::LumoSequenceData *sd) {
  return !sd || sd->params.options.light_doShadows != 0;
}
// GI rays lose specular light when reflective caustics are off or the
// caustics engine takes them.
inline bool giDropsSpecular(const LUtils::LumoSequenceData *sd) {
  return sd && (!sd->params.gi.reflect_caustics || sd->params.caustics.on);
}
inline bool motionBlurOn(const LUtils::LumoSequenceData *sd) { return sd && sd->params.moblur.on != 0; }

// The sequence's factor on a light's estimated intensity before the cut-off
// test, 1 without sequence data.
inline float lightCutoffFactor(const LUtils::LumoSequenceData *sd) { return sd ? sd->cutoffFactor : 1.0f; }
// The sequence's DMC sampler, or null.
inline LUtils::DMCSampler *dmcSamplerOf(const LUtils::LumoSequenceData *sd) { return sd ? sd->dmcSampler : nullptr; }
// A new sampler identifier for a light at renderBegin; 0 without sequence data.
inline int newLightSamplerId(LUtils::LumoSequenceData *sd) { return sd ? int(sd->newSamplerId()) : 0; }

} // namespace LumoTextures
