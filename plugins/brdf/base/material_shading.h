// The shading cycle of the material plug-ins: a sampler of their own BSDF
// part answers a shadow ray with its transparency and any other ray with the
// direct light followed by the rest of the sampler's shading.
#pragma once

#include "lumo/shading/bsdf_interface.h"

namespace LUtils {

class LumoContext;

// Shades the context with s (not null), then gives s back to provider.
void shadeWithSampler(LumoContext &rc, BSDFInterface &provider, BSDFSampler *s);
// The result of a material without a base: black and opaque.
void shadeNoBase(LumoContext &rc);

} // namespace LUtils
