// The parameter rows every scene node type starts with: its placement, what
// it places and how it is lit, ahead of the rows of its own.
#pragma once

#include "plugins/sdk/params.h"
#include "utils/math/transform.h"

namespace LUtils {

template <class N> void addNodePlacementParams(LumoSDK::Params<N> p) {
  p.add("transform", &N::transform, Transform(1));
  p.add("geometry", &N::geometry, EXT_STATIC_GEOM_SOURCE);
  p.add("material", &N::material, EXT_MATERIAL);
  p.add("volume", &N::volume, EXT_VOLUMETRIC);
  p.add("nsamples", &N::nsamples, 0, "Number of transform samples");
  p.add("lights", &N::lights, LumoSDK::pluginList(EXT_LIGHT));
  p.add("visible", &N::visible, true,
        "true if the object is renderable (visible) and false otherwise; it only makes sense to use this parameter if "
        "it is animated, or if another object depends on this node but it must not be rendered");
}

} // namespace LUtils
