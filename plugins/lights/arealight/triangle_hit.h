// The record of a hit on one triangle of an area light's visible surface,
// filled the same way for every light whose surface is triangles.
#pragma once

#include "lumo/geometry/intersection_data.h"
#include "lumo/shading/shade_data.h"
#include "lumo/shading/shadeable.h"

namespace LumoTextures {

// One triangle as the light registered it: its first corner, the edges from
// it to the other two and its unit normal.
struct LightTriangle {
  LUtils::Vector p0, e1, e2, normal;
};

// The hit of prim at dist on face `face` of the light's generator, shaded by
// `shading` with shade data `data`; w1, w2 the weights of corners 1 and 2.
void fillLightTriangleHit(LUtils::Shadeable *shading, LumoSDK::LumoShadeData *data, LUtils::GenericPrimitive *prim,
                          int face, double dist, const LUtils::Vector &point, float w1, float w2,
                          const LightTriangle &tri, LUtils::IntersectionData &hit);

} // namespace LumoTextures
